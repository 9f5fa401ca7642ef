// Bank export, load and the program commands against a real effect.
#include "editor/frame/effect_adapter.h"
#include "effect_probe.h"
#include "editor/banks/bank_actions.h"
#include "editor/banks/bank_export.h"
#include "editor/banks/program_commands.h"
#include "effect_fixture.h"
#include "plugin/fxb_bank.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using editor::banks::BankActions;

// Reads the whole file as raw bytes, opened in binary mode so no byte is translated. A file that
// cannot be opened gives an empty vector, so a size check on the result fails rather than
// throwing.
std::vector<unsigned char> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Recent bank list held in memory with kListSize slots, all empty at the start. at() throws on a
// slot outside that range instead of writing past the vector. write_all applies each change
// through write, in the order given.
struct MemoryList : editor::banks::BankList {
    std::vector<std::string> entries = std::vector<std::string>(editor::banks::kListSize);
    std::string read(int slot) override { return entries.at(static_cast<std::size_t>(slot)); }
    void write(int slot, const std::string& path) override {
        entries.at(static_cast<std::size_t>(slot)) = path;
    }
    void write_all(const editor::banks::SlotChanges& changes) override {
        for (const auto& [slot, path] : changes)
            write(slot, path);
    }
};

// Each row pairs the name the user chose with the path export_path should give. ".fxb" is appended
// unless the name already ends in it, in any letter case: "bank.FXB" and ".fxb" stay as they are,
// "bank.fxp" becomes "bank.fxp.fxb", and an empty name stays empty.
TEST(BankExport, PathGetsTheExtension) {
    const std::pair<const char*, const char*> cases[] = {{"/home/u/bank", "/home/u/bank.fxb"},
                                                         {"/home/u/bank.FXB", "/home/u/bank.FXB"},
                                                         {"/home/u/bank.fxb", "/home/u/bank.fxb"},
                                                         {"a", "a.fxb"},
                                                         {"ab", "ab.fxb"},
                                                         {".fxb", ".fxb"},
                                                         {"/home/u/bank.fxp", "/home/u/bank.fxp.fxb"},
                                                         {"", ""}};
    for (const auto& [chosen, path] : cases)
        EXPECT_EQ(editor::banks::export_path(chosen), path) << chosen;
}

class BankFiles : public ::testing::Test {
  protected:
    // Names every program "Program N", counting from 1, and makes program index 3 ("Program 4")
    // current. Tests then check that exports, loads and swaps keep the current program where it
    // was.
    void SetUp() override {
        engine = &fixture.make();
        for (int i = 0; i < plugin::kNumPrograms; ++i)
            std::snprintf(engine->program(i).name(), 24, "Program %d", i + 1);
        engine->setProgram(3);
        adapter = editor::make_effect_adapter(*engine);
    }
    // Builds a fresh BankActions over the same adapter and recent list on each call, so an action
    // can be run more than once in one test. Files are looked up on disk through
    // default_file_exists.
    BankActions actions() { return BankActions(*adapter, recent, editor::banks::default_file_exists()); }

    qvtest::EffectFixture fixture;
    VST_Plugin* engine = nullptr;
    std::unique_ptr<editor::EffectForEditor> adapter; // the editor's view of it
    MemoryList recent;
};

TEST_F(BankFiles, ExportWritesTheBankAndLoadsItBack) {
    const fs::path chosen = fixture.dir().path() / "My Bank";
    ASSERT_TRUE(actions().export_bank_to(chosen.string()));
    const fs::path written = chosen.string() + ".fxb";
    const auto bytes = file_bytes(written);
    // The bank is 160 bytes ahead of the records plus 48 records of 2972 bytes: 160 + 48 × 2972 =
    // 160 + 142,656 = 142,816.
    ASSERT_EQ(bytes.size(), 142816u);
    const unsigned char header[32] = {'C', 'c', 'n', 'K', 0x00, 0x02, 0x2D, 0xD8, 'F', 'B', 'C',
                                      'h', 0,   0,   0,   1,    '8',  '3',  '3',  'p', 0,   0,
                                      0,   0,   0,   0,   0,    48,   0,    0,    0,   3};
    EXPECT_EQ(std::memcmp(bytes.data(), header, sizeof header), 0);
    // Bytes 32 to 155, between the compared header and the records size, must all be zero.
    EXPECT_TRUE(std::all_of(bytes.begin() + 32, bytes.begin() + 156, [](unsigned char b) { return b == 0; }));
    const unsigned char records_size[4] = {0x00, 0x02, 0x2D, 0x40}; // 142,656
    EXPECT_EQ(std::memcmp(bytes.data() + 156, records_size, 4), 0);
    for (int p = 0; p < plugin::kNumPrograms; ++p) {
        // Record p starts at byte 160 + p × 2972. Its name is at the start, then its body, then
        // two 32-bit fields at offsets 2964 and 2968, read in host byte order.
        const unsigned char* record = bytes.data() + 160 + p * 2972;
        std::int32_t version, current;
        std::memcpy(&version, record + 2964, 4);
        std::memcpy(&current, record + 2968, 4);
        EXPECT_EQ(version, 1300);
        EXPECT_EQ(current, 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(record), ("Program " + std::to_string(p + 1)).c_str());
    }
    // Loaded back through the engine, on the top of the recent banks, and program 4 again.
    EXPECT_EQ(recent.entries[0], written.string());
    EXPECT_EQ(engine->getProgram(), 3);
    // The folder must hold the written bank. Without this, the loop below would pass on an empty
    // folder without checking anything.
    EXPECT_EQ(fs::directory_iterator(fixture.dir().path()) == fs::directory_iterator(), false);
    // Any name containing ".fxb." counts here as a temporary file left beside the bank.
    for (const auto& entry : fs::directory_iterator(fixture.dir().path()))
        EXPECT_EQ(entry.path().string().find(".fxb."), std::string::npos)
            << "temporary left: " << entry.path();
}

TEST_F(BankFiles, DecliningOverwriteWritesNothing) {
    const fs::path target = fixture.dir().path() / "old.fxb";
    // The old file holds 8 bytes ("old bank"), so a size of 8 after the export shows that it was
    // not replaced.
    std::ofstream(target) << "old bank";
    fixture.sink().answer_next(false);
    EXPECT_FALSE(actions().export_bank_to(target.string()));
    EXPECT_EQ(fixture.messages_containing("Overwrite file?"), 1);
    EXPECT_EQ(file_bytes(target).size(), 8u);
}

// A write that fails part-way (here the file size limit, as a full disk would) leaves the old
// bank file as it was, loads nothing over the programs and says so.
TEST_F(BankFiles, FailedWriteLosesNothing) {
    const fs::path target = fixture.dir().path() / "kept.fxb";
    std::ofstream(target) << "the user's bank";
    // A name that differs from the saved one makes any load of the bank over the programs show up
    // in the check below.
    std::strcpy(engine->program(0).name(), "Unsaved edit");
    fixture.sink().answer_next(true); // overwrite
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // SIGXFSZ is ignored so that going past the limit makes the write fail with an error instead
    // of ending the test process.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // 4096 bytes is far below the 142,816 a bank needs, so the export fails part-way through the
    // write.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = actions().export_bank_to(target.string());
    // The limit and the signal handler are restored right after the call and before any check, so
    // later file writes in this test and the fixture run without the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(written);
    const auto bytes = file_bytes(target);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the user's bank");
    EXPECT_STREQ(engine->program(0).name(), "Unsaved edit");
    EXPECT_EQ(engine->getProgram(), 3);
    EXPECT_TRUE(recent.entries[0].empty());
    EXPECT_EQ(fixture.messages_containing("Cannot write bank file"), 1);
    // Only the user's original file may remain. Any second regular file is a partly written bank.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(fixture.dir().path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1) << "a temporary file was left";
}

// An export that cannot go where the chosen name leads says why, naming what is in the way
// there: the missing folder a link points into (not the link's own folder), a FIFO a link
// names (left as it is). Nothing is written or loaded.
TEST_F(BankFiles, AnExportThatCannotBeWrittenSaysWhy) {
    // The folder is resolved first because the expected messages name it in resolved form.
    const fs::path folder = fs::canonical(fixture.dir().path());
    qvtest::make_fifo((folder / "fifo").string());
    const std::pair<const char*, std::string> rows[] = {
        {"missing/bank.fxb",
         "(there is no folder " + (folder / "missing").string() + "): Seen during bank export"},
        {"fifo",
         "(" + (folder / "fifo").string() + " is a FIFO, not a regular file): Seen during bank export"},
    };
    for (const auto& [target, said] : rows) {
        SCOPED_TRACE(target);
        // The link name always ends in ".fxb", so export_path leaves it unchanged. For example,
        // "missing/bank.fxb" gives "to bank.fxb.fxb" and "fifo" gives "to fifo.fxb".
        const fs::path link = folder / ("to " + fs::path(target).filename().string() + ".fxb");
        // A relative link target is resolved from the link's folder, so it leads to
        // folder/missing/bank.fxb or to folder/fifo.
        fs::create_symlink(target, link);
        // Clearing the sink makes the message count below belong to this row alone.
        fixture.sink().clear();
        EXPECT_FALSE(actions().export_bank_to(link.string()));
        EXPECT_EQ(fixture.messages_containing("Cannot write bank file: " + link.string() + " " + said), 1);
        EXPECT_TRUE(fs::is_symlink(link));
        // The export must not create the missing folder the link points into.
        EXPECT_FALSE(fs::exists(folder / "missing"));
        EXPECT_TRUE(fs::is_fifo(folder / "fifo"));
        EXPECT_TRUE(recent.entries[0].empty());
    }
}

TEST_F(BankFiles, LoadingAMissingOrShortFileChangesNothing) {
    const fs::path short_file = fixture.dir().path() / "short x64.fxb";
    // The 4-byte file is far shorter than a bank. Its name contains " x64", which adds the 32-bit
    // note to the message, so that note is counted once while the plain failure text is counted
    // for both loads.
    std::ofstream(short_file) << "CcnK";
    EXPECT_FALSE(actions().load(short_file.string()));
    EXPECT_FALSE(actions().load((fixture.dir().path() / "none.fxb").string()));
    EXPECT_EQ(fixture.messages_containing("32-bit (x86)"), 1);
    EXPECT_EQ(fixture.messages_containing("Preset bank file could not be loaded."), 2);
    EXPECT_TRUE(recent.entries[0].empty());
    EXPECT_STREQ(engine->program(0).name(), "Program 1");
}

TEST_F(BankFiles, FactoryBankComesFromTheLibraryFolder) {
    // No bank has been written to the factory path yet, so this first load fails.
    EXPECT_FALSE(actions().load_factory());
    EXPECT_EQ(fixture.messages_containing("Preset bank file could not be loaded."), 1);
    const std::string factory = plugin::bank::factory_bank_path();
    EXPECT_NE(factory.find("Audio/Impulse Responses/Pallisandrex/Quorvellane Vesk/Factory/"
                           "Quorvellane_Vesk_Initial_presets.fxb"),
              std::string::npos);
    fs::create_directories(fs::path(factory).parent_path());
    std::strcpy(engine->program(9).name(), "Factory ten");
    // Writes all 48 programs, with "Factory ten" at index 9, to the factory path. The name is then
    // changed so the load below shows that it restored the saved one.
    plugin::bank::write_bank_file(factory, {qvtest::probe(*engine).programs.get(), 48}, 0);
    std::strcpy(engine->program(9).name(), "Edited");
    EXPECT_TRUE(actions().load_factory());
    EXPECT_STREQ(engine->program(9).name(), "Factory ten");
    EXPECT_EQ(recent.entries[0], factory);
}

TEST_F(BankFiles, SwapKeepsTheClipboardAndPasteWritesTheCopiedProgram) {
    VST_Plugin_Program clipboard;
    engine->setProgram(1);
    // Copies program index 1 ("Program 2") while it is current. swap_programs below must leave
    // that copy as it is.
    editor::banks::copy_program(*adapter, clipboard);
    engine->setProgram(3);
    // Swaps the current program, index 3, with index 7. The current index stays 3, so it now holds
    // "Program 8".
    editor::banks::swap_programs(*adapter, 7);
    EXPECT_EQ(engine->getProgram(), 3);
    EXPECT_STREQ(engine->program(3).name(), "Program 8");
    EXPECT_STREQ(engine->program(7).name(), "Program 4");
    EXPECT_STREQ(clipboard.name(), "Program 2");
    // The paste goes into the current program, index 3.
    editor::banks::paste_program(*adapter, clipboard);
    EXPECT_STREQ(engine->program(3).name(), "Program 2");
    // Compares bytes 24 to 2963: everything after the 24-byte name up to the fields at offset
    // 2964. This shows that the whole pasted body, not only the name, matches program index 1.
    EXPECT_EQ(std::memcmp(engine->program(3).bytes() + 24, engine->program(1).bytes() + 24, 2940), 0);
    // Index 48 is past the last program, so nothing is swapped and index 3 keeps the pasted
    // program.
    editor::banks::swap_programs(*adapter, 48); // no such program
    EXPECT_STREQ(engine->program(3).name(), "Program 2");
}

TEST_F(BankFiles, ClearAllAsksFirst) {
    fixture.sink().answer_next(false);
    // Declining the question leaves every program name as set up.
    EXPECT_FALSE(actions().clear_all_programs());
    EXPECT_STREQ(engine->program(5).name(), "Program 6");
    fixture.sink().answer_next(true);
    EXPECT_TRUE(actions().clear_all_programs());
    EXPECT_STRNE(engine->program(5).name(), "Program 6");
    // Clearing all programs makes index 0 current again.
    EXPECT_EQ(engine->getProgram(), 0);
}

TEST(ProgramNames, TypedNameIsBoundedAtACharacterBoundary) {
    struct Case {
        std::string typed, stored;
    };
    // The limit is 23 bytes plus a terminator. "\xC3\xA4" is a two-byte UTF-8 character: after 22
    // digits it would need bytes 23 and 24, so it is dropped whole; after 21 digits it fills bytes
    // 22 and 23, so it is kept.
    const Case cases[] = {
        {"Hall", "Hall"},
        {"12345678901234567890123", "12345678901234567890123"},
        {"123456789012345678901234567", "12345678901234567890123"},
        // A two-byte character across byte 23 is left out whole.
        {"1234567890123456789012\xC3\xA4xyz", "1234567890123456789012"},
        {"123456789012345678901\xC3\xA4xyz", "123456789012345678901\xC3\xA4"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const auto name = editor::banks::bounded_program_name(c.typed);
        // The last byte of the returned array is always a terminator, even for a 27-character
        // input.
        EXPECT_EQ(name.back(), 0);
        EXPECT_EQ(std::string(name.data()), c.stored) << c.typed;
    }
}

TEST_F(BankFiles, RenamingToItselfKeepsTheName) {
    // Renaming the current program to its own name leaves "Program 4".
    editor::banks::rename_current_to_itself(*adapter);
    EXPECT_STREQ(engine->current().name(), "Program 4");
    // The long name keeps its first 23 characters, ending in a space after "too".
    editor::banks::rename_current(*adapter, "A name that is far too long for the field");
    EXPECT_STREQ(engine->current().name(), "A name that is far too ");
}

} // namespace
