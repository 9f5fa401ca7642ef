// The effect under host abuse and hostile records: rates nobody expects, parameter values
// outside every range, indices outside the host's, damaged chunks and banks, failing saves.
// Each case asserts the sound behaviour: processing goes on (or comes back), output is finite,
// the user is told, nothing is lost.
#include "platform/settings.h"
#include "dsp/value_mappings.h"
#include "effect_probe.h"
#include "plugin/chunk_codec.h"
#include "plugin/fxb_bank.h"
#include "plugin/ir_preparation.h"
#include "plugin/lost_file_repair.h"
#include "plugin/parameter_table.h"
#include "support/effect_fixture.h"
#include "tools/irgen/irgen.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace qvtest;

namespace {

constexpr int kBlock = 256;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One block of a sine through the effect; the outputs start as garbage the effect must replace.
struct Block {
    std::vector<float> left, right;
};

Block process(VST_Plugin& effect) {
    std::vector<float> in_left(kBlock), in_right(kBlock);
    for (int i = 0; i < kBlock; ++i)
        in_left[static_cast<std::size_t>(i)] = in_right[static_cast<std::size_t>(i)] =
            0.5f * std::sin(0.05f * static_cast<float>(i));
    Block out{std::vector<float>(kBlock, kNaN), std::vector<float>(kBlock, kNaN)};
    float* ins[2] = {in_left.data(), in_right.data()};
    float* outs[2] = {out.left.data(), out.right.data()};
    effect.processReplacing(ins, outs, kBlock);
    return out;
}

bool finite(const Block& b) {
    const auto ok = [](float x) { return std::isfinite(x); };
    return std::all_of(b.left.begin(), b.left.end(), ok) && std::all_of(b.right.begin(), b.right.end(), ok);
}

bool silent(const Block& b) {
    const auto zero = [](float x) { return x == 0.0f; };
    return std::all_of(b.left.begin(), b.left.end(), zero) &&
           std::all_of(b.right.begin(), b.right.end(), zero);
}

std::vector<unsigned char> bank_chunk(VST_Plugin& effect) {
    void* data = nullptr;
    const int size = effect.getChunk(&data, false);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return {bytes, bytes + size};
}

} // namespace

// Host rates from 1 Hz to 9,999 Hz keep processing on; a rate that cannot work silences the
// blocks until a later rate works; nobody is told of a chorus they cannot hear.
TEST(HostileEffect, LowRatesNeverSwitchProcessingOffForGood) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    for (float rate : {8000.0f, 9999.0f, 1000.0f, 1.0f}) {
        SCOPED_TRACE(rate);
        f.sink().clear();
        e.setSampleRate(rate);
        EXPECT_TRUE(qvtest::probe(e).processing_enabled);
        EXPECT_FALSE(qvtest::probe(e).sample_rate_failed);
        EXPECT_EQ(f.messages_containing("chorus"), 0);
        EXPECT_EQ(f.messages_containing("stereo_delay"), 0);
        EXPECT_TRUE(finite(process(e)));
    }
    // Half a hertz is no rate to process at: silence, not the host's stale buffers...
    e.setSampleRate(0.5f);
    if (qvtest::probe(e).sample_rate_failed) {
        EXPECT_TRUE(silent(process(e)));
    }
    EXPECT_TRUE(finite(process(e)));
    // ...and a working rate brings processing back.
    e.setSampleRate(48000.0f);
    EXPECT_TRUE(qvtest::probe(e).processing_enabled);
    EXPECT_FALSE(qvtest::probe(e).sample_rate_failed);
    const Block back = process(e);
    EXPECT_TRUE(finite(back));
    EXPECT_FALSE(silent(back));
}

// Values a host, a chunk or a bank may hand in: clamped to 0..1 (an IR EQ band's Q down to the
// negative values a typed Q below 0.1 gives, as low as that of the smallest normal float Q),
// NaN the field's default, so the audio stays finite and the texts show what is used.
TEST(HostileEffect, ParameterValuesAreClampedWhereStoredAndUsed) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    e.setSampleRate(48000.0f);
    e.setParameter(plugin::kIR1Flt, 1.0f); // the IR1 EQ's first band plays its Q
    e.setParameter(plugin::kIR1Flt1, 1.0f);
    constexpr float kDefault = -2.0f;                                     // stands for "the field's default"
    const float lowest_q = q_to_unity(std::numeric_limits<float>::min()); // about -18.46
    struct Case {
        float given, stored, stored_q;
    };
    for (const Case& c :
         {Case{kNaN, kDefault, kDefault}, Case{INFINITY, 1.0f, 1.0f}, Case{-INFINITY, 0.0f, lowest_q},
          Case{1e30f, 1.0f, 1.0f}, Case{2.0f, 1.0f, 1.0f}, Case{-1.0f, 0.0f, -1.0f},
          Case{-0.1505f, 0.0f, -0.1505f}, Case{lowest_q, 0.0f, lowest_q}, Case{-19.0f, 0.0f, lowest_q},
          Case{-1e30f, 0.0f, lowest_q}, Case{0.25f, 0.25f, 0.25f}}) {
        SCOPED_TRACE(c.given);
        for (int index : {int{plugin::kGain}, int{plugin::kIRGain1}, int{plugin::kReverbMix1},
                          int{plugin::kIR1Q1}, int{plugin::kIR2Q5}}) {
            e.setParameter(index, c.given);
            const float stored = index == plugin::kIR1Q1 || index == plugin::kIR2Q5 ? c.stored_q : c.stored;
            const float expected = stored == kDefault ? plugin::program_field(index)->default_value : stored;
            EXPECT_EQ(e.getParameter(index), expected) << index;
        }
        char shown[64] = {}, expected[64] = {};
        e.getParameterDisplay(plugin::kGain, shown);
        e.setParameter(plugin::kGain, e.getParameter(plugin::kGain));
        e.getParameterDisplay(plugin::kGain, expected);
        EXPECT_STREQ(shown, expected);
        EXPECT_TRUE(finite(process(e)));
    }

    // The same values in a chunk: stored clamped, the chunk keeping its size and layout; a
    // typed Q below 0.1 loads as it was saved.
    std::vector<unsigned char> chunk = bank_chunk(e);
    const std::size_t gain_offset = plugin::program_field(plugin::kGain)->offset;
    const std::size_t ir_gain_offset = plugin::program_field(plugin::kIRGain1)->offset;
    const std::size_t q_offsets[] = {plugin::program_field(plugin::kIR1Q3)->offset,
                                     plugin::program_field(plugin::kIR2Q1)->offset};
    std::memcpy(chunk.data() + gain_offset, &kNaN, 4);
    const float huge = 1e30f, typed_q = q_to_unity(0.05f), below_every_q = -1e30f;
    std::memcpy(chunk.data() + ir_gain_offset, &huge, 4);
    std::memcpy(chunk.data() + q_offsets[0], &typed_q, 4);
    std::memcpy(chunk.data() + q_offsets[1], &below_every_q, 4);
    ASSERT_EQ(e.setChunk(chunk.data(), static_cast<int32>(chunk.size()), false), 1);
    EXPECT_EQ(e.program(0).get_float(gain_offset), plugin::program_field(plugin::kGain)->default_value);
    EXPECT_EQ(e.program(0).get_float(ir_gain_offset), 1.0f);
    EXPECT_EQ(e.program(0).get_float(q_offsets[0]), typed_q);
    EXPECT_EQ(e.program(0).get_float(q_offsets[1]), lowest_q);
    EXPECT_EQ(bank_chunk(e).size(), chunk.size());
    EXPECT_TRUE(finite(process(e)));
}

// Indices outside the index space, INT_MIN among them, change nothing (and overflow nowhere:
// the sanitizer build aborts on that).
TEST(HostileEffect, IndicesOutsideTheSpaceChangeNothing) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    const std::vector<unsigned char> before = bank_chunk(e);
    for (int index : {INT_MIN, INT_MIN + 1, -1, 324, 100000, INT_MAX}) {
        e.setParameter(index, 0.7f);
        EXPECT_EQ(e.getParameter(index), 0.0f);
        char text[64] = {};
        e.getParameterDisplay(index, text);
        e.getParameterName(index, text);
        e.getParameterLabel(index, text);
    }
    EXPECT_EQ(bank_chunk(e), before);
}

// A path filling its whole 300-byte field is refused with a notice, never cut to the
// 299-character name of another file that happens to exist.
TEST(HostileEffect, UnterminatedPathIsRefusedNotCut) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    // A file whose path is the first 299 characters of the field.
    std::string folder = f.dir().str() + "/";
    while (folder.size() < 299 - 12)
        folder += "d/";
    std::filesystem::create_directories(folder);
    std::string other = folder;
    other.resize(299 - 4, 'x');
    other += ".wav";
    ASSERT_EQ(other.size(), 299u);
    std::ofstream(other) << "not an IR";
    std::vector<unsigned char> record(VST_Plugin_Program::kSize);
    plugin::chunk::load_record_bytes(e.program(0), record.data());
    std::memcpy(record.data() + VST_Plugin_Program::kIr1APath, other.data(), 299);
    record[VST_Plugin_Program::kIr1APath + 299] = 'v'; // no terminator anywhere in the field
    f.sink().clear();
    ASSERT_EQ(e.setChunk(record.data(), static_cast<int32>(record.size()), true), 1);
    EXPECT_STREQ(e.current().ir1_a_path(), "");
    EXPECT_EQ(f.messages_containing("longer than 299 characters"), 1);
}

// Without a display the only word of a missing IR file is the notice (stderr by default).
TEST(HostileEffect, MissingIrFileGivesANotice) {
    ScopedScriptedSink sink;
    TempDir dir;
    for (const std::string& missing : {dir.str() + "/gone.wav", dir.str()}) {
        sink->clear();
        irfile::InMemoryIr ir;
        ASSERT_TRUE(plugin::ir1_file_loader(missing, "", 48000, nullptr)(ir));
        const auto messages = sink->messages();
        ASSERT_EQ(messages.size(), 1u) << missing;
        EXPECT_NE(messages[0].text.find(missing), std::string::npos);
        EXPECT_NE(messages[0].text.find(missing == dir.str() ? "is not a regular file" : "not found"),
                  std::string::npos);
    }
}

// A rate the plug-in cannot use is told once, by its value, in plain words.
TEST(HostileEffect, ARefusedRateIsNamedInOneNotice) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    const struct {
        float rate;
        const char* shown;
    } cases[] = {{0.0f, "0 Hz"},
                 {-5.0f, "-5 Hz"},
                 {std::numeric_limits<float>::quiet_NaN(), "nan Hz"},
                 {std::numeric_limits<float>::infinity(), "inf Hz"},
                 {192001.0f, "192001 Hz"}};
    for (const auto& c : cases) {
        f.sink().clear();
        e.setSampleRate(c.rate);
        EXPECT_TRUE(finite(process(e)));
        const auto messages = f.sink().messages();
        ASSERT_EQ(messages.size(), 1u) << c.shown;
        EXPECT_NE(messages[0].text.find(std::string("Invalid sample rate reported: ") + c.shown + "."),
                  std::string::npos)
            << messages[0].text;
    }
}

// A bank of 0xFF bytes: every path of its 48 records fills its field. They are refused in one
// notice that counts them, not in 192.
TEST(HostileEffect, ABankOfBadRecordsGivesOneNoticeCountingThem) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    const std::size_t bank_size = bank_chunk(e).size();
    const std::vector<unsigned char> bad(bank_size, 0xFF);
    f.sink().clear();
    ASSERT_EQ(e.setChunk(const_cast<unsigned char*>(bad.data()), static_cast<int32>(bad.size()), false), 1);
    EXPECT_EQ(f.messages_containing("longer than 299 characters"), 1);
    EXPECT_EQ(f.messages_containing("192 IR paths longer than 299 characters were refused in 48 programs"),
              1);
    EXPECT_LE(f.sink().messages().size(), 3u);
    EXPECT_STREQ(e.program(47).ir1_a_path(), "");
}

// Programs that name a missing file are loaded again and again (program changes, editor
// openings): the user hears of each missing file once, and again only after it was back.
TEST(HostileEffect, AMissingIrFileIsReportedOnceUntilItChanges) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    const std::string gone = f.dir().str() + "/Gone.wav", other = f.dir().str() + "/Other.wav";
    for (int p : {0, 1})
        std::memcpy(e.program(p).ir1_a_path(), gone.c_str(), gone.size() + 1);
    std::memcpy(e.program(2).ir1_a_path(), other.c_str(), other.size() + 1);
    const auto load = [&](int p) {
        const unsigned before = probe(e).ir_swaps.load();
        e.setProgram(p);
        wait_until(
            [&] { return probe(e).ir_swaps.load() > before && !probe(e).program_change_pending.load(); });
    };
    f.sink().clear();
    for (int p : {0, 1, 0, 1, 0})
        load(p);
    EXPECT_EQ(f.messages_containing("not found: " + gone), 1);
    load(2);
    EXPECT_EQ(f.messages_containing("not found: " + other), 1);
    irgen::write_audio(gone, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, std::vector<float>(2000, 0.1f));
    load(0);
    std::filesystem::remove(gone);
    load(1);
    EXPECT_EQ(f.messages_containing("not found: " + gone), 2);
}

// A bank with 54 lost paths and one search folder: the folder is walked once, and every path
// found as the search would.
TEST(HostileEffect, LostFileSearchWalksEachFolderOncePerBank) {
    EffectFixture f;
    TempDir search;
    f.set("SearchDir0", search.str());
    VST_Plugin& e = f.make();
    for (int i = 0; i < 20; ++i)
        search.write("deep" + std::to_string(i % 4) + "/IRs/other" + std::to_string(i) + ".txt");
    search.write("b/IRs/Hall7.wav");
    std::vector<VST_Plugin_Program> programs(48);
    for (int k = 0; k < 54; ++k) {
        char* field = k % 2 ? programs[static_cast<std::size_t>(k % 48)].ir1_b_path()
                            : programs[static_cast<std::size_t>(k % 48)].ir2_a_path();
        const std::string lost = "/old/machine/IRs/Hall" + std::to_string(k) + ".wav";
        std::memset(field, 0, VST_Plugin_Program::kPathSize);
        std::memcpy(field, lost.data(), lost.size());
    }
    bool ask = false; // no panel
    std::vector<std::string> folders;
    plugin::LostFileRepair repair(folders, ask);
    for (const auto& p : programs)
        repair.expect_lost_files(p);
    for (auto& p : programs)
        repair.repair_program(p);
    EXPECT_EQ(repair.folder_walks(), 1);
    EXPECT_EQ(std::string(programs[7].ir1_b_path()), (search.path() / "b/IRs/Hall7.wav").string());
    (void)e;
}

// A search folder far larger than one walk may read (as /usr is): the walk reads at most its
// budget of entries, also inside setChunk, and says once where it stopped.
TEST(HostileEffect, LostFileSearchStopsAtItsBudgetAndSaysWhere) {
    EffectFixture f;
    TempDir search;
    const std::size_t budget = platform::kLostFileSearchBudget.entries;
    constexpr std::size_t kParts = 8;
    for (std::size_t p = 0; p < kParts; ++p)
        std::filesystem::create_directories(search.path() / ("part" + std::to_string(p)) / "IRs");
    for (std::size_t i = 0; i < budget + budget / 4; ++i)
        std::ofstream(search.path() / ("part" + std::to_string(i % kParts)) / "IRs" /
                      ("f" + std::to_string(i) + ".wav"));
    f.set("SearchDir0", search.str());
    VST_Plugin& e = f.make();
    const std::string lost = "/old/machine/IRs/Lost.wav";
    const std::string stopped = "stopped in \"" + search.str() + "/part";

    VST_Plugin_Program program;
    std::memcpy(program.ir1_a_path(), lost.c_str(), lost.size() + 1);
    bool ask = false;
    std::vector<std::string> folders;
    f.sink().clear();
    plugin::LostFileRepair repair(folders, ask);
    repair.expect_lost_files(program);
    repair.repair_program(program);
    // The walk also stops at its time budget, which a busy machine can reach first: how far
    // it got below the entry budget depends on the machine's speed.
    EXPECT_LE(repair.entries_read(), budget);
    EXPECT_GT(repair.entries_read(), 0u);
    EXPECT_EQ(f.messages_containing(stopped), 1);

    std::vector<unsigned char> record(VST_Plugin_Program::kSize);
    plugin::chunk::load_record_bytes(program, record.data());
    f.sink().clear();
    ASSERT_EQ(e.setChunk(record.data(), static_cast<int32>(record.size()), true), 1);
    EXPECT_EQ(f.messages_containing(stopped), 1);
}

// A bank save that fails half-way (the file-size limit standing in for a full disk) leaves the
// bank already there whole.
[[noreturn]] void save_bank_past_the_limit(const std::string& path) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<VST_Plugin_Program> programs(48);
    bool thrown = false;
    try {
        plugin::bank::write_bank_file(path, programs, 0);
    } catch (const std::runtime_error&) {
        thrown = true;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::_exit(thrown && now == "the bank in use" ? 0 : 3);
}

TEST(HostileEffectDeathTest, FailedBankSaveKeepsTheOldBank) {
    TempDir dir;
    const std::string path = dir.write("in_use.fxb", "the bank in use").string();
    EXPECT_EXIT(save_bank_past_the_limit(path), ::testing::ExitedWithCode(0), "");
}
