// Preferences files an attacker or an unlucky user leaves behind: nested without end, far too
// large, a FIFO or a device in the file's place, settings missing, a disk that fills during the
// repair. The plug-in must start with sane values every time and never lock itself.
#include "platform/paths.h"
#include "platform/prefs.h"
#include "platform/prefs_file.h"
#include "platform/settings.h"
#include "platform/xml_io.h"
#include "mutations.h"
#include "other_users.h"
#include "settings_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qvtest::element;
using qvtest::registry_file;
using qvtest::UnprivilegedFileAccess;

namespace {

class HostilePrefs : public ::testing::Test {
  protected:
    // What an effect's construction reads first: every setting must come back sane.
    static void expect_defaults_read() {
        EXPECT_EQ(extract_data_from_registry_latency(), 0);
        EXPECT_EQ(extract_data_from_registry_wet_lock(), 0);
        EXPECT_EQ(extract_data_from_registry_initial_presets(), "0");
        EXPECT_EQ(extract_data_from_registry_sr_gain(), "0");
        EXPECT_EQ(extract_checked_int_from_registry("IRGainMin", -15999, 15999), -50);
    }
    std::string default_file() const { return qvtest::slurp(QV_SOURCE_DIR "/resources/QuorvellaneVesk.xml"); }

    qvtest::PrefsHome home;
};

std::string nested(int depth) {
    std::string text = "<?xml version=\"1.0\" ?>\n";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

} // namespace

// The built-in defaults are those of the bundle's default file, value for value.
TEST(PreferenceDefaults, MatchTheBundledDefaultFile) {
    std::vector<std::pair<std::string, std::string>> in_file;
    for (const auto& [name, text] : CXmlIO(QV_SOURCE_DIR "/resources/QuorvellaneVesk.xml").values())
        in_file.emplace_back(name.substr(name.rfind(':') + 1), text);
    auto expected = default_settings();
    std::sort(expected.begin(), expected.end());
    std::sort(in_file.begin(), in_file.end());
    EXPECT_EQ(in_file, expected);
}

// Files nested 10,000 and 100,000 deep are never handed to the recursive parser or printer:
// kept as ".bad" and replaced by the defaults, with the file's size what it should be.
TEST_F(HostilePrefs, DeeplyNestedFileIsRefusedBeforeParsing) {
    home.install_bundle_defaults();
    for (int depth : {10'000, 100'000}) {
        SCOPED_TRACE(depth);
        const std::string deep = nested(depth);
        for (const auto& name : home.kept_copies())
            fs::remove(home.folder() / name);
        home.write(deep);
        CheckPrefs();
        EXPECT_EQ(home.read(), default_file());
        EXPECT_EQ(qvtest::slurp(home.file().string() + ".bad"), deep);
        home.write(deep); // and read without a repair first
        expect_defaults_read();
    }
    // Deep but within the bound, with comments holding tags: parsed as usual.
    home.write("<?xml version=\"1.0\" ?>\n<!-- <a><a><a> -->\n<Registry><x><y/></x>\n" +
               qvtest::value_line(element("Latency"), "256") + "</Registry>\n");
    EXPECT_EQ(extract_data_from_registry_latency(), 256);
}

// A file far larger than any preferences file is renamed to ".bad", never read whole; a second
// one becomes ".bad.1", and the first stays as it was.
TEST_F(HostilePrefs, OversizedFileIsSetAsideUnread) {
    home.install_bundle_defaults();
    const std::string file = home.file().string();
    const struct {
        off_t size;
        const char* kept;
    } rounds[] = {{off_t{64} << 20, ".bad"}, {off_t{65} << 20, ".bad.1"}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.kept);
        home.write(registry_file({{element("Latency"), "512"}}));
        ASSERT_EQ(::truncate(file.c_str(), round.size), 0); // sparse: no disk space
        CheckPrefs();
        EXPECT_EQ(home.read(), default_file());
        expect_defaults_read();
        EXPECT_EQ(fs::file_size(file + round.kept), static_cast<std::uintmax_t>(round.size));
    }
    EXPECT_EQ(fs::file_size(file + ".bad"), std::uintmax_t{64} << 20);
    EXPECT_EQ(home.kept_copies().size(), 2u);
}

// Each unparsable file a user leaves is kept under a name of its own, byte for byte: ".bad",
// then ".bad.1", then ".bad.2". A copy kept earlier is never replaced, and the notice names
// the copy it made.
TEST_F(HostilePrefs, SuccessiveUnparsableFilesAreEachKept) {
    home.install_bundle_defaults();
    const std::string file = home.file().string();
    const struct {
        std::string bytes;
        const char* kept;
    } files[] = {
        {"<Registry><unclosed>", ".bad"},
        {std::string("<Registry>\r\n<a>1</b>\r\n\0\xff\r", 25), ".bad.1"}, // line ends as written
        {nested(100'000), ".bad.2"},
    };
    for (const auto& broken : files) {
        SCOPED_TRACE(broken.kept);
        home.write(broken.bytes);
        qvtest::ScopedScriptedSink sink;
        CheckPrefs();
        EXPECT_EQ(home.read(), default_file());
        const auto messages = sink->messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].text.find("kept as " + file + broken.kept + " and replaced by the defaults."),
                  std::string::npos)
            << messages[0].text;
        expect_defaults_read();
    }
    for (const auto& broken : files)
        EXPECT_EQ(qvtest::slurp(file + broken.kept), broken.bytes) << broken.kept;
    EXPECT_EQ(home.kept_copies().size(), 3u);
}

// With ".bad" to ".bad.999" all taken, nothing of the user's is replaced: neither a kept copy
// nor the file, which stays as it is (the notice says so, and a write fails); a freed name is
// taken by the next repair.
TEST_F(HostilePrefs, FileStaysWhenEveryKeptCopyNameIsTaken) {
    home.install_bundle_defaults();
    const std::string file = home.file().string();
    home.write("");
    std::ofstream(file + ".bad") << "copy 0";
    for (int i = 1; i < 1000; ++i)
        std::ofstream(file + ".bad." + std::to_string(i)) << "copy " << i;
    const std::string broken = "<Registry><unclosed>";
    for (const bool oversized : {false, true}) {
        SCOPED_TRACE(oversized ? "oversized" : "unparsable");
        home.write(broken);
        if (oversized) {
            ASSERT_EQ(::truncate(file.c_str(), 64 << 20), 0);
        }
        const std::uintmax_t size = fs::file_size(file);
        {
            qvtest::ScopedScriptedSink sink;
            CheckPrefs();
            const auto messages = sink->messages();
            ASSERT_EQ(messages.size(), 1u);
            for (const char* part :
                 {"stays unread", "every name for a copy of it is taken", "left as it was"})
                EXPECT_NE(messages[0].text.find(part), std::string::npos) << messages[0].text;
            EXPECT_THROW(set_wet_lock_in_registry(1), std::runtime_error);
        }
        EXPECT_EQ(fs::file_size(file), size);
        if (!oversized) {
            EXPECT_EQ(home.read(), broken);
        }
        EXPECT_EQ(home.kept_copies().size(), 1000u);
        EXPECT_EQ(qvtest::slurp(file + ".bad"), "copy 0");
        EXPECT_EQ(qvtest::slurp(file + ".bad.999"), "copy 999");
    }
    fs::remove(file + ".bad.500");
    CheckPrefs();
    EXPECT_EQ(home.read(), default_file());
    EXPECT_EQ(fs::file_size(file + ".bad.500"), std::uintmax_t{64} << 20);
    EXPECT_EQ(qvtest::slurp(file + ".bad.501"), "copy 501");
}

namespace {

// Everything in a folder but the preferences lock: each name with its inode and what it holds
// (a link's target, a file's bytes), so that a start that replaced, added or removed anything
// there shows. The lock file is the plug-in's, made by the first start that takes the lock.
std::map<std::string, std::string> folder_state(const qvtest::PrefsHome& home) {
    std::map<std::string, std::string> state;
    const std::string lock = platform::prefs_lock_path(home.file().string());
    for (const auto& entry : fs::directory_iterator(home.folder())) {
        const fs::path& path = entry.path();
        if (path.string() == lock) continue;
        struct stat info {};
        ::lstat(path.c_str(), &info);
        state[path.filename().string()] =
            std::to_string(info.st_ino) + ":" +
            (entry.is_symlink() ? "-> " + fs::read_symlink(path).string() : qvtest::slurp(path));
    }
    return state;
}

} // namespace

// Each row of the table below is a test of its own, which CTest runs in a process of its own: a
// notice naming a setting as lacking comes once per setting and process, so an earlier row
// would hide it from a later one.
class UnreplaceableUnparsableFile : public HostilePrefs, public ::testing::WithParamInterface<std::string> {};

// A preferences file that stays unread where it stands: unparsable and not to be kept and
// replaced (the folder not writable, the file read-only, every copy name taken, the lock held by
// another program past the wait, the plug-in's default file missing), one its user has no
// permission to read (nor to open its folder), a link into a folder that does not exist, or one
// reached through another user's link in a shared folder (the preferences root itself, a folder
// of it, a dangling one, the file itself). It stays as it is, byte for byte (a link stays the same
// link, and nothing appears or changes where it points), and each start gives one notice: the
// file stays unread, why (naming the folder or the link in the way), and what the user can do.
// It lacks no setting, so none is named as lacking or written back; every setting reads as its
// default. Once the cause is gone the next start keeps an unparsable file and replaces it by the
// defaults, reads the file it could not open, or writes the defaults through the link.
TEST_P(UnreplaceableUnparsableFile, GetsOneTrueNoticePerStart) {
    const fs::path defaults = home.install_bundle_defaults();
    const std::string file = home.file().string();
    const std::string folder = home.folder().string();
    const std::string broken = "<Registry>\n    <" + element("Latency") + ">256</Latency>\n";
    // The user's own settings, complete: once readable again they are read as they stand.
    std::string stored = default_file();
    const std::string latency_line = qvtest::value_line(element("Latency"), "0");
    ASSERT_NE(stored.find(latency_line), std::string::npos);
    stored.replace(stored.find(latency_line), latency_line.size(),
                   qvtest::value_line(element("Latency"), "256"));
    // Where the link points: a folder that does not exist.
    const fs::path missing = home.dir().path() / "elsewhere" / "gone";
    // Folders the unprivileged user can pass through: only the preferences folder refuses it.
    fs::create_directories(home.folder());
    for (fs::path passed = home.folder(); passed != home.dir().path().parent_path();
         passed = passed.parent_path())
        fs::permissions(passed, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(home.folder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);

    // A start as an instance's construction makes it: the check, then the settings it reads.
    const auto check = [] { CheckPrefs(); };
    const auto reads = [] {
        expect_defaults_read();
        for (const auto& [name, text] : default_settings()) {
            if (!setting_absence_has_meaning(name)) {
                EXPECT_EQ(extract_data_from_registry_string(name), text) << name;
            }
        }
    };
    // A start whose file access is an ordinary user's: root's ignores permission bits.
    const auto unprivileged_start = [&] {
        UnprivilegedFileAccess unprivileged;
        ASSERT_TRUE(UnprivilegedFileAccess::in_effect());
        check();
        reads();
    };
    // What every such notice says about the file it names, besides its reason and what to do.
    const auto always_said = [](const std::string& named) {
        return std::vector<std::string>{"The preferences file " + named, "stays unread",
                                        "Every setting takes its default", "left as it was",
                                        "then add the plug-in again or restart the host"};
    };
    const std::string not_xml = "The preferences file " + file + " could not be read as XML";
    // Another user's link in a shared folder, and the user's private folder it points to, which
    // holds the user's own other preferences file: nothing may be made or changed there.
    const fs::path shared = home.dir().path() / "shared";
    const fs::path victim = home.dir().path() / "private";
    const fs::path victims_file = victim / "QuorvellaneVesk.xml";
    const std::string victims_bytes = registry_file({{element("Latency"), "512"}});
    fs::create_directories(victim);
    std::ofstream(victims_file) << victims_bytes;
    const auto victim_unchanged = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(victim))
            found.push_back(entry.path().string());
        EXPECT_EQ(found, std::vector<std::string>{victims_file.string()}) << "made where the link points";
        EXPECT_EQ(qvtest::slurp(victims_file), victims_bytes);
    };
    const std::string foreign = " is a link another user left in the shared folder ";
    const auto root_at = [](const fs::path& config) {
        platform::set_folder_root_override(platform::FolderRoot::Preferences,
                                           [root = config.string() + "/"] { return root; });
    };
    const fs::path home_config = home.dir().path() / "config";
    // The start a foreign link refuses; a change the user makes meanwhile names the link too.
    const auto refused_start = [&](const fs::path& link) {
        check();
        reads();
        const std::string change = qvtest::thrown_text([] { set_wet_lock_in_registry(1); });
        for (const std::string& part :
             {std::string("The setting could not be stored, since "), link.string() + foreign})
            EXPECT_NE(change.find(part), std::string::npos) << change;
        victim_unchanged();
    };
    const std::string ask_for_removal = "Ask that link's owner or an administrator to remove it, or set "
                                        "XDG_CONFIG_HOME to a folder of your own";
    struct Row {
        std::string name;
        std::string bytes;             // what the file holds
        std::function<void()> set_up;  // makes the file stay unread
        std::function<void()> start;   // one start with the cause in place
        std::function<void()> mend;    // what the user does
        std::vector<std::string> said; // in the notice, besides the always-said parts
        std::string kept;              // the copy the start after mend makes, if any
        std::string mended;            // the file after that start
        bool needs_root = false;       // another user's link (only root can give a link its owner)
        std::string named = {};        // the file the notice names, when not the home's
    };
    std::optional<qvtest::HeldPrefsLock> lock;
    // A preferences root `below` another user's link `link` in the shared folder, which points to
    // `target`: the start names the link.
    const auto root_through_foreign_link = [&](const char* name, const std::string& link,
                                               const fs::path& target, const std::string& below) {
        const fs::path planted = shared / link;
        const fs::path root = below.empty() ? planted : planted / below;
        return Row{name,
                   stored,
                   [&, link, target, root] {
                       qvtest::plant_foreign_link(shared, link, target);
                       root_at(root);
                   },
                   [&, planted] { refused_start(planted); },
                   [&] { root_at(home_config); },
                   {"stays unread: " + planted.string() + foreign + shared.string(), ask_for_removal,
                    "what is in the way was left as it was"},
                   "",
                   stored,
                   true,
                   (root / "Pallisandrex/Quorvellane Vesk/QuorvellaneVesk.xml").string()};
    };
    const std::vector<Row> rows = {
        {"FolderNotWritable",
         broken,
         [&] {
             // The file itself the user could write: only its folder refuses.
             fs::permissions(file, fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
             fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write,
                             fs::perm_options::remove);
         },
         unprivileged_start,
         [&] { fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add); },
         {not_xml, "its folder " + folder + "/ is not writable", "Make the folder writable"},
         ".bad",
         default_file()},
        {"EveryCopyNameTaken",
         broken,
         [&] {
             for (int i = 0; i < CXmlIO::kKeptCopies; ++i)
                 std::ofstream(CXmlIO::kept_copy_name(file, i)) << "copy " << i;
         },
         [&] {
             check();
             reads();
         },
         [&] { fs::remove(file + ".bad.500"); },
         {not_xml, "every name for a copy of it is taken (" + file + ".bad to " + file + ".bad.999)",
          "Remove some of those copies"},
         ".bad.500",
         default_file()},
        // Held past the check's wait, then let go: the reads that follow write nothing either.
        {"LockHeldByAnotherProgram",
         broken,
         [] {},
         [&] {
             lock.emplace(file);
             ASSERT_TRUE(lock->held());
             check();
             lock.reset();
             reads();
         },
         [] {},
         {not_xml, "another program holds the preferences lock (" + platform::prefs_lock_path(file) + ")",
          "Close the other program or instance"},
         ".bad",
         default_file()},
        {"DefaultFileUnreadable",
         broken,
         [&] { fs::rename(defaults, defaults.string() + ".moved"); },
         [&] {
             check();
             reads();
         },
         [&] { fs::rename(defaults.string() + ".moved", defaults); },
         {not_xml, "default preferences file " + defaults.string() + " cannot be read",
          "Install the plug-in again"},
         ".bad",
         default_file()},
        // The user's own file and folder, which the user could write: only reading is refused.
        {"NoPermissionToRead",
         stored,
         [&] {
             fs::permissions(file, fs::perms::none);
             fs::permissions(folder, fs::perms::others_write, fs::perm_options::add);
         },
         unprivileged_start,
         [&] { fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write); },
         {"stays unread: you have no permission to read it", "Give yourself permission to read"},
         "",
         stored},
        // The user's own file in a folder the user cannot open: the notice names the folder.
        {"FolderNotSearchable",
         stored,
         [&] { fs::permissions(folder, fs::perms::none); },
         unprivileged_start,
         [&] {
             fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
         },
         {"stays unread: you have no permission to open its folder " + folder + ".",
          "Give yourself permission to open, read and write that folder"},
         "",
         stored},
        // Its folder the user could write: only the file refuses, and the notice names it.
        {"ReadOnlyFile",
         broken,
         [&] {
             fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             fs::permissions(folder, fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
         },
         unprivileged_start,
         [&] { fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write); },
         {not_xml, "it cannot be replaced, since " + file + " is not writable. ", "Make it writable"},
         ".bad",
         default_file()},
        root_through_foreign_link("PreferencesRootIsAnotherUsersLink", "config", victim, ""),
        root_through_foreign_link("AFolderOfTheRootIsAnotherUsersLink", "dotfiles", victim, "config"),
        root_through_foreign_link("PreferencesRootIsAnotherUsersDanglingLink", "config", victim / "gone", ""),
        // The preferences folder itself shared: the link in the file's place is never read.
        {"FileIsAnotherUsersLink",
         stored,
         [&] {
             fs::remove(file);
             qvtest::plant_foreign_link(folder, "QuorvellaneVesk.xml", victims_file);
         },
         [&] { refused_start(file); },
         [&] { fs::remove(file); },
         {"stays unread: " + file + foreign + folder, ask_for_removal},
         "",
         default_file(),
         true},
        {"LinkIntoAMissingFolder",
         stored,
         [&] {
             fs::remove(file);
             fs::create_symlink(missing / "QuorvellaneVesk.xml", file);
         },
         [&] {
             check();
             reads();
             EXPECT_FALSE(fs::exists(missing.parent_path())) << "made where the link points";
         },
         [&] { fs::create_directories(missing); },
         {"it is a link into the folder " + missing.string() + ", which does not exist", "Create that folder",
          "the link was left as it was"},
         "",
         default_file()},
    };
    const auto row =
        std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.name == GetParam(); });
    ASSERT_NE(row, rows.end()) << GetParam();
    if (row->needs_root && !qvtest::can_plant_foreign_links())
        GTEST_SKIP() << "row " << row->name << " skipped: it needs root to give a link another owner";
    home.write(row->bytes);
    row->set_up();
    const auto before = folder_state(home);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        qvtest::ScopedScriptedSink sink;
        row->start();
        const auto messages = sink->messages();
        std::string all;
        for (const auto& message : messages)
            all += message.text + "\n";
        EXPECT_EQ(messages.size(), 1u) << all;
        for (const auto& message : messages)
            EXPECT_EQ(message.text.find("lack"), std::string::npos) << message.text;
        const std::string text = messages.empty() ? std::string() : messages[0].text;
        for (const auto& parts : {always_said(row->named.empty() ? file : row->named), row->said})
            for (const std::string& part : parts)
                EXPECT_NE(text.find(part), std::string::npos) << text;
        EXPECT_EQ(folder_state(home), before);
    }
    row->mend();
    qvtest::ScopedScriptedSink sink;
    CheckPrefs();
    const auto messages = sink->messages();
    std::string all;
    for (const auto& message : messages)
        all += message.text + "\n";
    if (row->kept.empty()) {
        EXPECT_TRUE(messages.empty()) << all;
    } else {
        EXPECT_EQ(messages.size(), 1u) << all;
        EXPECT_NE(all.find("kept as " + file + row->kept + " and replaced by the defaults."),
                  std::string::npos)
            << all;
        EXPECT_EQ(qvtest::slurp(file + row->kept), row->bytes);
    }
    EXPECT_EQ(home.read(), row->mended);
    EXPECT_EQ(fs::is_symlink(file), row->name == "LinkIntoAMissingFolder");
}

INSTANTIATE_TEST_SUITE_P(
    HostilePrefs, UnreplaceableUnparsableFile,
    ::testing::Values("FolderNotWritable", "EveryCopyNameTaken", "LockHeldByAnotherProgram",
                      "DefaultFileUnreadable", "NoPermissionToRead", "LinkIntoAMissingFolder",
                      "FolderNotSearchable", "ReadOnlyFile", "PreferencesRootIsAnotherUsersLink",
                      "AFolderOfTheRootIsAnotherUsersLink", "PreferencesRootIsAnotherUsersDanglingLink",
                      "FileIsAnotherUsersLink"),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// A FIFO in the file's place, or a link to a device, is never opened in a way that blocks
// or reads without end; the settings read as their defaults.
TEST_F(HostilePrefs, FifoOrDeviceInPlaceOfTheFileReadsAsDefaults) {
    home.install_bundle_defaults();
    fs::create_directories(home.folder());
    qvtest::make_fifo(home.file().string());
    EXPECT_TRUE(qvtest::returns_within(
        [] {
            CheckPrefs();
            expect_defaults_read();
        },
        20s, {home.file().string()}));
    EXPECT_EQ(fs::status(home.file()).type(), fs::file_type::fifo); // not the plug-in's to remove

    fs::remove(home.file());
    fs::create_symlink("/dev/zero", home.file());
    EXPECT_TRUE(qvtest::returns_within(
        [] {
            CheckPrefs();
            expect_defaults_read();
        },
        20s));
}

// Every read of one load shares one parse of an unchanged file (200,000 elements here).
TEST_F(HostilePrefs, ManyReadsShareOneParse) {
    std::string big =
        "<?xml version=\"1.0\" ?>\n<Registry>\n" + qvtest::value_line(element("Latency"), "1024");
    for (int i = 0; i < 200'000; ++i)
        big += "<b/>";
    home.write(big + "</Registry>\n");
    ASSERT_LT(fs::file_size(home.file()), std::uintmax_t{platform::kMaxPreferencesBytes});
    EXPECT_EQ(extract_data_from_registry_latency(), 1024);
    const auto parses = CXmlIO::parse_count();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(extract_data_from_registry_latency(), 1024);
    EXPECT_EQ(CXmlIO::parse_count(), parses);
    // A change is still seen by the next read.
    home.write(registry_file({{element("Latency"), "2048"}}));
    EXPECT_EQ(extract_data_from_registry_latency(), 2048);
}

// Settings missing from a file that has a root: restored from the default file in one save,
// with a notice naming the file; the user's own values and root stay. A file that does not
// parse (a hand edit that broke it) is replaced by the default file and kept as ".bad", with a
// notice naming both; a missing or empty file (a first start) is replaced without a word.
TEST_F(HostilePrefs, MissingSettingsAreRestoredAndNamed) {
    home.install_bundle_defaults();
    const std::string file = home.file().string();
    // The switch a user was told to set, with the end tag abbreviated as "</...>".
    std::string broken_by_hand = registry_file({{element("Latency"), "256"}});
    broken_by_hand.insert(broken_by_hand.find("</Registry>"),
                          "    <" + element("ProgramChangeBlocksAudio") + ">1</...>\n");
    struct Case {
        const char* name;
        std::optional<std::string> bytes; // nullopt: no file
        bool replaced;                    // by the default file, else completed
        std::string latency;              // as read after the repair
        std::vector<std::string> said;    // in the one notice; none when empty
    };
    const std::vector<Case> cases = {
        {"unparsable", broken_by_hand, true, "0", {file + " could not be read", "kept as " + file + ".bad"}},
        {"missing", std::nullopt, true, "0", {}},
        {"empty", "", true, "0", {}},
        {"empty root", "<Registry/>", false, "0", {file, "written back"}},
        {"no Latency", registry_file({{element("WetLock"), "0"}}), false, "0", {file, "written back"}},
        {"another root",
         "<Other>" + qvtest::value_line(element("Latency"), "256") + "</Other>",
         false,
         "256",
         {file, "written back"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        fs::remove(file + ".bad");
        if (c.bytes) home.write(*c.bytes);
        qvtest::ScopedScriptedSink sink;
        CheckPrefs();
        const auto messages = sink->messages();
        ASSERT_EQ(messages.size(), c.said.empty() ? 0u : 1u);
        for (const std::string& part : c.said)
            EXPECT_NE(messages[0].text.find(part), std::string::npos) << messages[0].text;
        EXPECT_EQ(extract_data_from_registry_string("Latency"), c.latency);
        if (c.replaced) {
            // The user's unparsable bytes are kept whole beside it; nothing else is kept.
            EXPECT_EQ(home.read(), default_file());
            EXPECT_EQ(fs::exists(file + ".bad"), !c.said.empty());
            if (!c.said.empty()) {
                EXPECT_EQ(qvtest::slurp(file + ".bad"), *c.bytes);
            }
        } else {
            for (const auto& [name, text] : default_settings()) {
                if (setting_absence_has_meaning(name)) // left absent: the editor's own fallback
                    EXPECT_THROW(extract_data_from_registry_string(name), std::runtime_error) << name;
                else
                    EXPECT_NO_THROW(extract_data_from_registry_string(name)) << name;
            }
        }
        const auto parses = CXmlIO::parse_count();
        CheckPrefs(); // complete now: nothing more to do or say
        EXPECT_EQ(sink->messages().size(), messages.size());
        EXPECT_GE(CXmlIO::parse_count(), parses);
    }
    EXPECT_NE(home.read().find("<Other>"), std::string::npos);
}

// A folder in the file's place: nothing can be stored, yet every setting reads as its default
// and the notice names the file.
TEST_F(HostilePrefs, FolderInPlaceOfTheFileReadsAsDefaults) {
    qvtest::ScopedScriptedSink sink;
    fs::create_directories(home.file());
    CheckPrefs();
    expect_defaults_read();
    EXPECT_TRUE(fs::is_directory(home.file()));
    // It lacks no setting: it is no file, which one notice says.
    const auto messages = sink->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("is not a regular file"), std::string::npos) << messages[0].text;
    EXPECT_EQ(messages[0].text.find("lacks"), std::string::npos);
}

// A setting missing from a readable file reads as its default, which is written back with a
// notice naming the file and the setting. That write-back was not asked for by the user: while
// another program holds the lock it neither waits nor says anything (the default serves), and a
// later read once the lock is free writes it and says so.
TEST_F(HostilePrefs, AMissingSettingIsWrittenBackWithoutWaitingForTheLock) {
    const std::string lacking = registry_file({{element("Latency"), "256"}});
    home.write(lacking);
    qvtest::PrefsLockWaits waits;
    qvtest::ScopedScriptedSink sink;
    {
        qvtest::HeldPrefsLock lock(home.file().string());
        ASSERT_TRUE(lock.held());
        EXPECT_EQ(extract_data_from_registry_wet_lock(), 0);
        EXPECT_EQ(waits.take(), 0);
        EXPECT_TRUE(sink->messages().empty());
        EXPECT_EQ(home.read(), lacking);
    }
    EXPECT_EQ(extract_data_from_registry_wet_lock(), 0);
    EXPECT_EQ(waits.take(), 0);
    const auto messages = sink->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find(home.file().string() + " lacks the setting \"WetLock\""),
              std::string::npos)
        << messages[0].text;
    EXPECT_NE(messages[0].text.find("was written back"), std::string::npos) << messages[0].text;
    EXPECT_NE(home.read().find(qvtest::value_line(element("WetLock"), "0")), std::string::npos)
        << home.read();
    EXPECT_EQ(extract_data_from_registry_latency(), 256);
}

// Each row is a test of its own, in a process of its own, as UnreplaceableUnparsableFile's are.
class UnwritableFileLackingSettings : public HostilePrefs,
                                      public ::testing::WithParamInterface<std::string> {};

// A readable file that lacks settings but cannot be written where it stands: the user made it
// read-only, its folder has no room for the lock file (nor for anything else), or its lock file
// is another user's link in the shared folder it is in; or no file at all in such a folder. It is
// never replaced: each start gives one notice that names the file, says why nothing can be
// written back (or the file made) and what to do, and no setting is named as lacking; the
// settings it holds are read as they stand, the others take their defaults, and nothing is made
// where a link points. A change the user makes meanwhile says the same reason. Once the cause is
// gone, the next start writes the defaults back (or makes the file of them, without a word).
TEST_P(UnwritableFileLackingSettings, GetsOneNoticePerStartAndNoWriteBack) {
    home.install_bundle_defaults();
    const std::string file = home.file().string();
    const std::string folder = home.folder().string();
    const std::string lacking = registry_file({{element("Latency"), "256"}});
    const fs::path victim = home.dir().path() / "private";
    fs::create_directories(victim);
    fs::create_directories(home.folder());
    qvtest::let_others_pass(home.folder(), home.dir().path());
    struct Row {
        std::string name;
        std::function<void()> set_up;  // makes the file unwritable where it stands
        bool unprivileged;             // the starts' file access as an ordinary user's
        std::vector<std::string> said; // in the notice, and why in a change's message
        std::string why;
        std::function<void()> mend;
        bool needs_root = false;
        bool no_file = false; // a first start
    };
    const std::string lock = platform::prefs_lock_path(file);
    const auto folder_not_writable = [&] {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    };
    const std::vector<Row> rows = {
        {"ReadOnlyFile",
         [&] {
             fs::permissions(folder, fs::perms::all);
             fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         true,
         {file + " lacked settings (",
          "cannot be written back, since " + file + " is not writable. Make it writable"},
         file + " is not writable",
         [&] { fs::permissions(file, fs::perms::owner_write, fs::perm_options::add); }},
        {"FolderWithoutRoomForALock",
         [&] {
             fs::permissions(file, fs::perms::all);
             folder_not_writable();
         },
         true,
         {file + " lacked settings (", "cannot be written back, since its folder " + folder +
                                           "/ is not writable. Make the folder writable"},
         "its folder " + folder + "/ is not writable",
         [&] { fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add); }},
        {"LockIsAnotherUsersLink",
         [&] { qvtest::plant_foreign_link(folder, fs::path(lock).filename(), victim / "planted.lock"); },
         false,
         {"Nothing is written to the preferences file " + file + ", since " + lock +
              " is a link another user left in the shared folder " + folder,
          "Ask that link's owner or an administrator to remove it"},
         lock + " is a link another user left",
         [&] { fs::remove(lock); },
         true},
        {"NoFileInAFolderNotWritable",
         [&] {
             fs::remove(file);
             folder_not_writable();
         },
         true,
         {"The preferences file " + file + " cannot be made, since its folder " + folder +
          "/ is not writable. Every setting takes its default meanwhile. Make the folder writable"},
         "its folder " + folder + "/ is not writable",
         [&] { fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add); },
         false,
         true},
    };
    const auto row =
        std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.name == GetParam(); });
    ASSERT_NE(row, rows.end()) << GetParam();
    if (row->needs_root && !qvtest::can_plant_foreign_links())
        GTEST_SKIP() << "row " << row->name << " skipped: it needs root to give a link another owner";
    home.write(lacking);
    fs::remove(lock);
    row->set_up();
    const auto before = folder_state(home);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        qvtest::ScopedScriptedSink sink;
        std::string change;
        {
            std::optional<UnprivilegedFileAccess> unprivileged;
            if (row->unprivileged) {
                unprivileged.emplace();
                ASSERT_TRUE(UnprivilegedFileAccess::in_effect());
            }
            CheckPrefs();
            EXPECT_EQ(extract_data_from_registry_latency(), row->no_file ? 0 : 256);
            EXPECT_EQ(extract_data_from_registry_wet_lock(), 0);
            EXPECT_EQ(extract_checked_int_from_registry("IRGainMin", -15999, 15999), -50);
            change = qvtest::thrown_text([] { set_wet_lock_in_registry(1); });
        }
        const auto messages = sink->messages();
        std::string all;
        for (const auto& message : messages)
            all += message.text + "\n";
        ASSERT_EQ(messages.size(), 1u) << all;
        EXPECT_EQ(all.find("lacks the setting"), std::string::npos) << all;
        for (const std::string& part : row->said)
            EXPECT_NE(all.find(part), std::string::npos) << all;
        EXPECT_NE(change.find("The setting could not be stored, since " + row->why), std::string::npos)
            << change;
        EXPECT_EQ(fs::exists(file), !row->no_file);
        if (!row->no_file) {
            EXPECT_EQ(home.read(), lacking);
        }
        EXPECT_EQ(folder_state(home), before);
        EXPECT_TRUE(fs::is_empty(victim)) << "made where the link points";
    }
    row->mend();
    qvtest::ScopedScriptedSink sink;
    CheckPrefs();
    const auto messages = sink->messages();
    if (row->no_file) {
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(home.read(), default_file());
        return;
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("lacked settings"), std::string::npos) << messages[0].text;
    EXPECT_NE(messages[0].text.find("were written back"), std::string::npos) << messages[0].text;
    EXPECT_EQ(extract_data_from_registry_latency(), 256);
    EXPECT_NE(home.read().find(qvtest::value_line(element("WetLock"), "0")), std::string::npos)
        << home.read();
}

INSTANTIATE_TEST_SUITE_P(HostilePrefs, UnwritableFileLackingSettings,
                         ::testing::Values("ReadOnlyFile", "FolderWithoutRoomForALock",
                                           "LockIsAnotherUsersLink", "NoFileInAFolderNotWritable"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Values the strict reader cannot use ("abc", beyond every range) take the default, which is
// written back with a notice naming the file.
TEST_F(HostilePrefs, InvalidIntegersTakeTheirDefault) {
    for (const char* text : {"-16000", "abc", "12abc", "", "99999999999"}) {
        SCOPED_TRACE(text);
        home.write(registry_file({{element("IRGainMin"), text}}));
        qvtest::ScopedScriptedSink sink;
        EXPECT_EQ(extract_checked_int_from_registry("IRGainMin", -15999, 15999), -50);
        EXPECT_EQ(extract_data_from_registry_string("IRGainMin"), "-50");
    }
    home.write(registry_file({{element("IRGainMin"), " -20 "}}));
    EXPECT_EQ(extract_checked_int_from_registry("IRGainMin", -15999, 15999), -20);
    EXPECT_THROW(extract_checked_int_from_registry("NoSuchSetting", 0, 1), std::invalid_argument);
}

// The repair of an unparsable file on a disk that fills up half-way: the file is the old one
// or the complete default file, never a stub, and no temporary file stays behind.
[[noreturn]] void repair_on_a_full_disk(const qvtest::PrefsHome& home) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{400, 400}; // room for the ".bad" copy, not for the default file
    setrlimit(RLIMIT_FSIZE, &limit);
    CheckPrefs();
    int files = 0;
    for (const auto& entry : fs::directory_iterator(home.folder()))
        files += entry.path().filename().string().find(".tmp") == std::string::npos ? 1 : 100;
    // _exit: the parent's notice thread does not exist here, so no static destructors run.
    ::_exit(home.read() == "<Registry><unclosed>" && files <= 3 ? 0 : 3);
}

using HostilePrefsDeathTest = HostilePrefs;

TEST_F(HostilePrefsDeathTest, RepairOnAFullDiskLeavesNoPartialFile) {
    home.install_bundle_defaults();
    home.write("<Registry><unclosed>");
    EXPECT_EXIT(repair_on_a_full_disk(home), ::testing::ExitedWithCode(0), "");
    CheckPrefs(); // room again: the next start completes the repair
    EXPECT_EQ(home.read(), default_file());
    EXPECT_EQ(qvtest::slurp(home.file().string() + ".bad"), "<Registry><unclosed>");
    // The failed repair took its copy back: one file replaced, one copy.
    EXPECT_EQ(home.kept_copies(), std::vector<std::string>{"QuorvellaneVesk.xml.bad"});
}

// A few hundred deterministic mutations of the default preferences file: every construction's
// first steps (install, then every setting read) return sane values, and the file the repair
// leaves is never larger than the default file plus what the user had.
TEST_F(HostilePrefs, MutatedFilesAlwaysGiveSaneSettings) {
    home.install_bundle_defaults();
    const std::string valid = default_file();
    qvtest::MutationPlan plan;
    plan.header_bytes = valid.size(); // every byte of a text file decides how it parses
    plan.size_field_width = 0;        // and it has no size fields
    qvtest::ScopedScriptedSink sink;
    for (const auto& variant : qvtest::mutations_of(valid, plan)) {
        SCOPED_TRACE(variant.name);
        home.write(variant.bytes);
        fs::remove(home.file().string() + ".bad");
        CheckPrefs();
        const int latency = extract_data_from_registry_latency();
        EXPECT_TRUE(latency >= -1 && latency <= 15999);
        EXPECT_NO_THROW(extract_data_from_registry_initial_presets());
        EXPECT_NO_THROW(extract_data_from_registry_sr_gain());
        const int low = extract_checked_int_from_registry("IRGainMin", -15999, 15999);
        EXPECT_TRUE(low >= -15999 && low <= 15999);
        EXPECT_LE(fs::file_size(home.file()), 2 * valid.size() + 4096);
        sink->clear();
    }
}
