// Opening the editor writes the preferences file only for a setting that really changes, and
// then once: every write replaces the whole file and waits for the disk while the host's
// editor call waits. The writes are counted as the kernel reports them.
#include "editor/banks/bank_lists.h"
#include "editor_fixture.h"
#include "file_replacements.h"
#include "other_users.h"
#include "platform/settings.h"
#include "platform/xml_io.h"
#include "tests/platform/settings_fixture.h"

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

constexpr int kOpens = 5;

struct Case {
    const char* what;
    bool fresh_home;            // no preferences file before the effect is made
    std::vector<int> recent;    // bank numbers by entry, -1 for an empty entry; none stored when empty
    std::optional<int> removed; // the bank whose file is gone before the first open
    std::vector<int> after;     // the list after the opens
    int first_open_writes;
};

std::string bank_path(const qvtest::EffectFixture& fx, int n) {
    return (fx.dir().path() / "banks" / (std::to_string(n) + ".fxb")).string();
}

// The recent list as the editor reads it ("" for no entry).
std::vector<std::string> recent_list() {
    std::vector<std::string> entries;
    editor::banks::RecentBanksSetting recent;
    for (int n = 0; n < editor::banks::kListSize; ++n)
        entries.push_back(recent.read(n));
    return entries;
}

void run(const Case& c) {
    SCOPED_TRACE(c.what);
    qvtest::EffectFixture fx;
    if (c.fresh_home) fx.without_preferences_file();
    std::filesystem::create_directories(fx.dir().path() / "banks");
    for (std::size_t n = 0; n < c.recent.size(); ++n) {
        const int number = c.recent[n];
        if (number >= 0) std::ofstream(bank_path(fx, number)) << "x";
        fx.set("PresetRecent" + std::to_string(n), number >= 0 ? bank_path(fx, number) : "");
    }
    if (c.removed) std::filesystem::remove(bank_path(fx, *c.removed));
    const std::filesystem::path file = fx.preferences_file();
    std::filesystem::create_directories(file.parent_path());
    qvtest::FileReplacements writes(file);

    fx.make(&editor::make_editor);
    // A fresh home gets the default file, in one write.
    EXPECT_EQ(writes.take(), c.fresh_home ? 1 : 0) << "making the effect";
    SDEditor* editor = editor::sd_editor_of(fx.effect().getEditor());
    ASSERT_NE(editor, nullptr);
    for (int open = 0; open < kOpens; ++open) {
        ASSERT_TRUE(editor->open(nullptr));
        editor->close();
        EXPECT_EQ(writes.take(), open == 0 ? c.first_open_writes : 0) << "open " << open + 1;
    }
    fx.destroy();
    EXPECT_EQ(writes.take(), 0) << "closing the effect";

    std::vector<std::string> expected;
    for (const int number : c.after)
        expected.push_back(number >= 0 ? bank_path(fx, number) : "");
    EXPECT_EQ(recent_list(), expected);
}

} // namespace

// Only an entry that names a bank file that has gone is pruned, in one write; an empty entry
// is no entry and stays, and a home with nothing to prune (a fresh one too) is not written.
TEST(EditorOpenWrites, OpeningWritesThePreferencesOnlyToPruneAGoneBankAndThenOnce) {
    VSTGUI::setResourceFolderOverride(
        [] { return std::string(QV_BINARY_DIR) + "/QuorvellaneVesk.vst/Contents/Resources/"; });
    const std::vector<int> none(editor::banks::kListSize, -1);
    const Case cases[] = {
        {"a fresh home", true, {}, std::nullopt, none, 0},
        {"every recent entry empty", false, none, std::nullopt, none, 0},
        {"a full list of existing banks",
         false,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         std::nullopt,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         0},
        {"a full list, bank 3 gone",
         false,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         3,
         {0, 1, 2, 4, 5, 6, 7, 8, 9, -1},
         1},
        {"empty entries between, bank 2 gone",
         false,
         {0, -1, 2, 3, -1, 5, -1, -1, -1, -1},
         2,
         {0, -1, 3, -1, 5, -1, -1, -1, -1, -1},
         1},
    };
    for (const Case& c : cases)
        run(c);
    VSTGUI::setResourceFolderOverride({});
}

// A prune that could not be stored (another program held the lock while the window opened)
// leaves the gone bank out of the menus all the same, and menu position n is entry n of what
// they show: removing the second entry shown after the lock frees removes bank 2, storing the
// list as shown. Without a change by the user, the next opening stores the pruned list.
TEST(EditorOpenWrites, APruneLeftUnstoredShowsThePrunedListAndALaterOpenStoresIt) {
    VSTGUI::setResourceFolderOverride(
        [] { return std::string(QV_BINARY_DIR) + "/QuorvellaneVesk.vst/Contents/Resources/"; });
    const struct {
        const char* what;
        bool user_removes_second_entry;
        std::vector<int> after;
        int writes_while_open, writes_at_next_open;
    } cases[] = {
        {"the second entry shown removed by the user", true, {0, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 1, 0},
        {"nothing done", false, {0, 2, -1, -1, -1, -1, -1, -1, -1, -1}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::EffectFixture fx;
        std::filesystem::create_directories(fx.dir().path() / "banks");
        for (int n = 0; n < 3; ++n) {
            if (n != 1) std::ofstream(bank_path(fx, n)) << "x";
            fx.set("PresetRecent" + std::to_string(n), bank_path(fx, n));
        }
        fx.make(&editor::make_editor);
        SDEditor* editor = editor::sd_editor_of(fx.effect().getEditor());
        ASSERT_NE(editor, nullptr);
        const std::filesystem::path file = fx.preferences_file();
        qvtest::FileReplacements writes(file);
        qvtest::PrefsLockWaits waits;

        std::optional<qvtest::HeldPrefsLock> lock(std::in_place, file.string());
        ASSERT_TRUE(lock->held());
        ASSERT_TRUE(editor->open(nullptr));
        lock.reset();
        EXPECT_EQ(waits.take(), 0);
        auto* menu = dynamic_cast<VSTGUI::COptionMenu*>(editor->control(editor::kTagRecentBanksMenu));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->getEntryText(0), std::string("0.fxb"));
        EXPECT_EQ(menu->getEntryText(1), std::string("2.fxb"));
        EXPECT_EQ(menu->getEntryText(2), std::string(editor::banks::kEmptyEntry));
        if (c.user_removes_second_entry) {
            VSTGUI::CControl* remove = editor->control(editor::kTagClearRecentMenu);
            remove->setValue(1.0f);
            editor->valueChanged(remove);
        }
        editor->close();
        EXPECT_EQ(writes.take(), c.writes_while_open);

        ASSERT_TRUE(editor->open(nullptr));
        editor->close();
        EXPECT_EQ(writes.take(), c.writes_at_next_open);
        std::vector<std::string> expected;
        for (const int number : c.after)
            expected.push_back(number >= 0 ? bank_path(fx, number) : "");
        EXPECT_EQ(recent_list(), expected);
    }
    VSTGUI::setResourceFolderOverride({});
}

// While another program holds the preferences lock, a start (the effect made with its editor, as
// a host makes it, and the window opened and closed) waits for the lock once, in the check that
// each start makes: what the start writes without the user asking (a default read for a missing
// setting, a latency or an IR gain range mended to valid ones, the compact window's pane state, a
// pruned recent bank, the wrapper host's first-run marker) is left for a later start. Once the
// lock is free, an open writes nothing into a file that stays unread, and closing the editor
// writes nothing the user did not change, so such a file is left as it was, byte for byte; a
// change the user made is stored, an unparsable file kept and replaced by the defaults first.
TEST(EditorPreferencesLock, AStartWaitsOnceAndTheCloseStoresOnlyWhatTheUserChanged) {
    VSTGUI::setResourceFolderOverride(
        [] { return std::string(QV_BINARY_DIR) + "/QuorvellaneVesk.vst/Contents/Resources/"; });
    const std::string unparsable = "<Registry><unclosed>";
    const struct {
        const char* what;
        std::string bytes;                     // the preferences file before the start
        bool user_shows_pane;                  // the user's change before the close
        std::vector<std::string> start_notice; // the parts of the start's one notice; none when empty
        bool wrapper_host = false;             // made by a host that wants the first-run advice
        bool lock_freed_before_open = false;   // the other program lets go between start and open
    } cases[] = {
        {"an unparsable file",
         unparsable,
         false,
         {"stays unread", "another program holds the preferences lock"}},
        {"a file lacking settings, its latency no valid one",
         qvtest::registry_file({{qvtest::element("Latency"), "300"}}),
         false,
         {}},
        {"an unparsable file, the pane shown by the user",
         unparsable,
         true,
         {"stays unread", "another program holds the preferences lock"}},
        {"a stored IR gain range to correct",
         qvtest::registry_file({{qvtest::element("IRGainMin"), "10"}, {qvtest::element("IRGainMax"), "5"}}),
         false,
         {}},
        {"a listed recent bank that is gone",
         qvtest::registry_file({{qvtest::element("PresetRecent0"), "/nonexistent/gone.fxb"}}),
         false,
         {}},
        {"the wrapper host, its first-run marker missing", qvtest::registry_file({}), false, {}, true},
        {"the wrapper host, an unparsable file, the lock freed before the open",
         unparsable,
         false,
         {"stays unread", "another program holds the preferences lock"},
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::EffectFixture fx;
        fx.without_preferences_file();
        const std::filesystem::path file = fx.preferences_file();
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << c.bytes;
        qvtest::PrefsLockWaits waits;
        std::optional<qvtest::HeldPrefsLock> lock(std::in_place, file.string());
        ASSERT_TRUE(lock->held());
        if (c.wrapper_host) {
            qvtest::fake_host().vendor = "FXpansion";
            qvtest::fake_host().product = "Vst2Rtas2";
        }

        fx.make(&editor::make_editor);
        ASSERT_EQ(fx.effect().host_kind().rtas_wrapper, c.wrapper_host);
        SDEditor* editor = editor::sd_editor_of(fx.effect().getEditor());
        ASSERT_NE(editor, nullptr);
        if (c.lock_freed_before_open) lock.reset();
        ASSERT_TRUE(editor->open(nullptr));
        editor->close();
        EXPECT_EQ(waits.take(), 1) << "the start and the open";
        EXPECT_TRUE(editor->lower_pane_hidden); // the compact window, as without the setting
        const auto notices = fx.sink().messages();
        std::string all;
        for (const auto& notice : notices)
            all += notice.text + "\n";
        ASSERT_EQ(notices.size(), c.start_notice.empty() ? 0u : 1u) << all;
        for (const std::string& part : c.start_notice)
            EXPECT_NE(notices[0].text.find(part), std::string::npos) << notices[0].text;

        lock.reset();
        qvtest::FileReplacements writes(file);
        if (c.user_shows_pane) editor->lower_pane_hidden = false;
        fx.destroy();
        EXPECT_EQ(waits.take(), 0) << "the close";
        if (!c.user_shows_pane) {
            EXPECT_EQ(writes.take(), 0) << "the close";
            EXPECT_EQ(qvtest::slurp(file), c.bytes);
            EXPECT_FALSE(std::filesystem::exists(CXmlIO::kept_copy_name(file.string(), 0)));
        } else {
            EXPECT_EQ(extract_data_from_registry_int("HideLowerPane"), 0);
            EXPECT_EQ(qvtest::slurp(CXmlIO::kept_copy_name(file.string(), 0)), c.bytes);
            EXPECT_EQ(fx.messages_containing("kept as " + CXmlIO::kept_copy_name(file.string(), 0)), 1);
        }
    }
    VSTGUI::setResourceFolderOverride({});
}

// Each row is a test of its own (a fresh effect and editor).
class UnstorableChange : public edtest::EditorFixture, public ::testing::WithParamInterface<std::string> {};

// A change the user makes while the preferences file's place refuses it (the file stays unread:
// it does not parse and cannot be kept and replaced, or its user may not read it; another program
// holds the lock past the wait) is not stored, and one message per change says so, why and what
// to do, never that processing stops: the effect goes on processing. So it is for a Settings
// page switch (the latency) and for the compact window's pane state, stored at the close.
TEST_P(UnstorableChange, SaysWhyOnceAndProcessingGoesOn) {
    struct Row {
        std::string name;
        std::function<void(const std::string& file)> cause;
        bool unprivileged;             // the changes made with an ordinary user's file access
        std::vector<std::string> said; // in each change's message
    };
    std::optional<qvtest::HeldPrefsLock> lock;
    const std::vector<Row> rows = {
        {"UnparsableAndEveryCopyNameTaken",
         [](const std::string& file) {
             std::ofstream(file, std::ios::binary | std::ios::trunc) << "<Registry><unclosed>";
             for (int i = 0; i < CXmlIO::kKeptCopies; ++i)
                 std::ofstream(CXmlIO::kept_copy_name(file, i)) << "copy " << i;
         },
         false,
         {"could not be read as XML, and it stays unread: it cannot be replaced, since every name for a copy",
          "Remove some of those copies"}},
        {"NoPermissionToRead",
         [](const std::string& file) { std::filesystem::permissions(file, std::filesystem::perms::none); },
         true,
         {"stays unread: you have no permission to read it",
          "Give yourself permission to read and write it"}},
        {"LockHeldByAnotherProgram",
         [&](const std::string& file) {
             lock.emplace(file);
             ASSERT_TRUE(lock->held());
         },
         false,
         {"another program holds the preferences lock", "Close the other program or instance"}},
    };
    const auto row =
        std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.name == GetParam(); });
    ASSERT_NE(row, rows.end()) << GetParam();
    open();
    const std::filesystem::path file = fx.preferences_file();
    qvtest::let_others_pass(file.parent_path(), fx.dir().path());
    row->cause(file.string());
    const std::string before = qvtest::slurp(file);
    const auto said_once = [&](const std::string& context) {
        const auto messages = fx.sink().messages();
        std::string all;
        for (const auto& message : messages)
            all += message.text + "\n";
        EXPECT_EQ(fx.messages_containing(context), 1) << all;
        EXPECT_EQ(fx.messages_containing("The setting could not be stored, since "), 1) << all;
        for (const std::string& part : row->said)
            EXPECT_EQ(fx.messages_containing(part), 1) << part << "\n" << all;
        EXPECT_EQ(fx.messages_containing("Processing will be disabled"), 0) << all;
        fx.sink().clear();
    };
    fx.sink().clear();
    {
        std::optional<qvtest::UnprivilegedFileAccess> unprivileged;
        if (row->unprivileged) {
            unprivileged.emplace();
            ASSERT_TRUE(qvtest::UnprivilegedFileAccess::in_effect());
        }
        user_sets(put_control(editor::kTagLatencyMenu), 1.0f); // 128 samples
        said_once(": Seen during latency switch");
        EXPECT_TRUE(effect().is_processing());
        editor->lower_pane_hidden = !editor->lower_pane_hidden;
        fx.destroy();
        said_once(": Seen while storing the window's size");
    }
    lock.reset();
    EXPECT_EQ(qvtest::slurp(file), before);
}

INSTANTIATE_TEST_SUITE_P(EditorPreferences, UnstorableChange,
                         ::testing::Values("UnparsableAndEveryCopyNameTaken", "NoPermissionToRead",
                                           "LockHeldByAnotherProgram"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// On a home where no bank was ever stored in the lists, an "Empty" entry of the recent banks
// and favourites menus is no entry: choosing it loads nothing, reports nothing and writes
// nothing.
class BankMenus : public edtest::EditorFixture {};

TEST_F(BankMenus, ChoosingAnEntryNeverStoredDoesNothing) {
    open();
    qvtest::FileReplacements writes(fx.preferences_file());
    const std::string name = program().name();
    for (int entry : {0, 9}) {
        user_sets(editor->control(editor::kTagRecentBanksMenu), static_cast<float>(entry));
        user_sets(editor->control(editor::kTagUserBankMenu), static_cast<float>(entry));
    }
    EXPECT_EQ(program().name(), name);
    for (const auto& message : fx.sink().messages())
        ADD_FAILURE() << message.text;
    EXPECT_EQ(writes.take(), 0);
}
