// Programs, chunks and bank files through the whole effect (its IR thread runs): round trips,
// the acceptance of sizes, damaged banks, lost files found on load, a chunk set while audio
// runs, the factory bank at start-up, and the export of the rendered response.
#include "platform/file_panels.h"
#include "effect_probe.h"
#include "plugin/fxb_bank.h"
#include "plugin/parameter_table.h"
#include "support/channel_wav.h"
#include "support/effect_fixture.h"
#include "tools/factorygen/factory_content.h"
#include "tools/irgen/irgen.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <future>
#include <condition_variable>
#include <fstream>
#include <latch>
#include <random>
#include <string>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <thread>
#include <vector>

using namespace qvtest;

namespace {

constexpr std::size_t kRecord = 2972;
constexpr std::size_t kBank = 48 * kRecord;

std::vector<unsigned char> bank_chunk(VST_Plugin& effect) {
    void* data = nullptr;
    const int size = effect.getChunk(&data, false);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return {bytes, bytes + size};
}

std::vector<unsigned char> live_bytes(VST_Plugin& effect) {
    std::vector<unsigned char> bytes(kBank);
    for (int p = 0; p < 48; ++p)
        std::memcpy(bytes.data() + static_cast<std::size_t>(p) * kRecord, effect.program(p).bytes(), kRecord);
    return bytes;
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(ChunkEffect, BankRoundTripOnAFreshInstance) {
    std::vector<unsigned char> saved;
    {
        EffectFixture fixture;
        VST_Plugin& a = fixture.make();
        for (int p = 0; p < 48; ++p) {
            std::snprintf(a.program(p).name(), 24, "Saved %d", p);
            a.program(p).set_parameter(plugin::kGain, static_cast<float>(p) / 50.0f);
        }
        a.setProgram(5);
        saved = bank_chunk(a);
        ASSERT_EQ(saved.size(), kBank);

        void* one = nullptr;
        ASSERT_EQ(a.getChunk(&one, true), 2972);
        EXPECT_EQ(std::memcmp(one, a.program(5).bytes(), kRecord), 0);
        EXPECT_NE(one, static_cast<void*>(a.program(5).bytes())); // a copy of the effect's own
    }
    EffectFixture fixture;
    VST_Plugin& b = fixture.make();
    ASSERT_EQ(b.setChunk(saved.data(), static_cast<int>(saved.size()), false), 1);
    EXPECT_EQ(b.getProgram(), 5); // the program stored in record 0
    for (int p = 0; p < 48; ++p) {
        EXPECT_EQ(std::string(b.program(p).name()), "Saved " + std::to_string(p));
        EXPECT_FLOAT_EQ(b.program(p).get_parameter(plugin::kGain), static_cast<float>(p) / 50.0f);
    }
    char name[32] = {};
    EXPECT_TRUE(b.getProgramNameIndexed(0, 47, name));
    EXPECT_STREQ(name, "Saved 47");
    EXPECT_FALSE(b.getProgramNameIndexed(0, 48, name));
}

TEST(ChunkEffect, RefusedSizesChangeNothing) {
    EffectFixture fixture;
    VST_Plugin& effect = fixture.make();
    effect.setProgram(3);
    const auto before = live_bytes(effect);
    std::vector<unsigned char> junk(kBank + 200, 0x5A);
    for (const int size : {0, 2971, 2973, 142655, 142657, 142816}) {
        for (const bool preset : {false, true})
            EXPECT_EQ(effect.setChunk(junk.data(), size, preset), 0) << size << " " << preset;
    }
    EXPECT_EQ(effect.setChunk(junk.data(), 2972, false), 0); // one record without the preset flag
    EXPECT_EQ(effect.setChunk(junk.data(), 142656, true), 0);
    EXPECT_EQ(effect.setChunk(nullptr, 142656, false), 0);
    EXPECT_EQ(live_bytes(effect), before);
    EXPECT_EQ(effect.getProgram(), 3);
}

TEST(ChunkEffect, DamagedBankLoadsSafely) {
    EffectFixture fixture;
    VST_Plugin& effect = fixture.make();
    std::vector<unsigned char> bank = bank_chunk(effect);
    const std::int32_t bad_current = 1000;
    std::memcpy(bank.data() + VST_Plugin_Program::kCurrentProgram, &bad_current, 4);
    const float nan = std::nanf("");
    for (int p = 0; p < 48; ++p) {
        unsigned char* r = bank.data() + static_cast<std::size_t>(p) * kRecord;
        std::memset(r, 'N', VST_Plugin_Program::kNameSize); // no terminator
        std::memset(r + VST_Plugin_Program::kIr1APath, 'P', VST_Plugin_Program::kPathSize);
        for (const auto& field : plugin::program_fields())
            if (field.type == plugin::FieldType::F32) std::memcpy(r + field.offset, &nan, 4);
    }
    ASSERT_EQ(effect.setChunk(bank.data(), static_cast<int>(bank.size()), false), 1);
    EXPECT_EQ(effect.getProgram(), 0);
    char text[64] = {};
    for (int p = 0; p < 48; ++p) {
        EXPECT_EQ(effect.program(p).name()[23], '\0');
        EXPECT_EQ(effect.program(p).ir1_a_path()[299], '\0');
        ASSERT_TRUE(effect.getProgramNameIndexed(0, p, text));
        EXPECT_EQ(std::strlen(text), 23u);
    }
    for (int i = 0; i < 101; ++i)
        effect.getParameterDisplay(i, text);
    // Audio still runs (no IR to hear, nothing to crash on).
    std::vector<float> l(512, 0.1f), r(512, 0.1f);
    float* io[2] = {l.data(), r.data()};
    effect.setSampleRate(48000.0f);
    effect.processReplacing(io, io, 512);
}

TEST(ChunkEffect, BankFileSizes) {
    EffectFixture fixture;
    VST_Plugin& effect = fixture.make();
    auto programs = std::make_unique<VST_Plugin_Program[]>(48);
    std::strcpy(programs[7].name(), "From file");
    programs[0].set_current_program(7);
    const std::string path = (fixture.dir().path() / "bank.fxb").string();
    plugin::bank::write_bank_file(path, {programs.get(), 48}, 7);
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::size_t size : {142815u, 142817u, 142819u, 142818u, 142816u}) {
        std::vector<unsigned char> sized = bytes;
        sized.resize(size, 0);
        const std::string file = (fixture.dir().path() / ("b" + std::to_string(size) + ".fxb")).string();
        write_file(file, sized);
        EXPECT_EQ(effect.set_chunk_from_file(file.c_str()), size == 142816u || size == 142818u) << size;
    }
    EXPECT_EQ(effect.getProgram(), 7);
    EXPECT_STREQ(effect.program(7).name(), "From file");
    EXPECT_FALSE(effect.set_chunk_from_file((fixture.dir().path() / "none.fxb").c_str()));
}

TEST(ChunkEffect, LostFilesAreFoundAndTheUserAskedOncePerBankLoad) {
    EffectFixture fixture;
    qvtest::ScopedScriptedPanels panels; // every panel cancelled
    VST_Plugin& effect = fixture.make();
    // The factory IR folder is in the folder list from construction on.
    const std::string factory = (fixture.dir().path() / "library" / factorygen::kFactoryFolder).string();
    std::filesystem::create_directories(factory);
    write_file(factory + "hall.wav", {'R', 'I', 'F', 'F'});
    std::vector<unsigned char> bank = bank_chunk(effect);
    auto set_path = [&](int p, std::size_t offset, const std::string& path) {
        std::memset(bank.data() + static_cast<std::size_t>(p) * kRecord + offset, 0, 300);
        std::memcpy(bank.data() + static_cast<std::size_t>(p) * kRecord + offset, path.data(), path.size());
    };
    set_path(0, VST_Plugin_Program::kIr1APath, "/elsewhere/hall.wav");
    set_path(1, VST_Plugin_Program::kIr1APath, "/elsewhere/missing-1.wav");
    set_path(2, VST_Plugin_Program::kIr1BPath, "/elsewhere/missing-2.wav");
    ASSERT_EQ(effect.setChunk(bank.data(), static_cast<int>(bank.size()), false), 1);
    EXPECT_EQ(std::string(effect.program(0).ir1_a_path()), factory + "hall.wav");
    EXPECT_STREQ(effect.program(1).ir1_a_path(), "/elsewhere/missing-1.wav");
    EXPECT_EQ(panels->asked(), 1u); // cancelled once: the second lost file is not asked for
    ASSERT_EQ(effect.setChunk(bank.data(), static_cast<int>(bank.size()), false), 1);
    EXPECT_EQ(panels->asked(), 2u); // the next bank load asks again
}

// A host's chunk load and the editor's bank load on two threads at once: each repairs its
// lost files with the folders it found, and the folders the user chose are kept once.
TEST(ChunkEffect, TwoLoadsAtOnceRepairWithoutSharingTheirFolderList) {
    EffectFixture fixture;
    qvtest::ScopedScriptedPanels panels;
    VST_Plugin& effect = fixture.make();
    const std::string chosen = (fixture.dir().path() / "chosen").string();
    std::filesystem::create_directories(chosen);
    write_file(chosen + "/hall.wav", {'R', 'I', 'F', 'F'});
    panels->set_otherwise(chosen + "/hall.wav");
    std::vector<unsigned char> bank = bank_chunk(effect);
    for (int p = 0; p < 48; ++p) {
        const std::string lost = "/elsewhere/" + std::to_string(p) + "/hall.wav";
        unsigned char* field =
            bank.data() + static_cast<std::size_t>(p) * kRecord + VST_Plugin_Program::kIr1APath;
        std::memset(field, 0, 300);
        std::memcpy(field, lost.data(), lost.size());
    }
    const std::size_t folders_before = qvtest::probe(effect).folder_list.size();
    std::vector<std::thread> loads;
    for (int t = 0; t < 2; ++t)
        loads.emplace_back([&] {
            for (int i = 0; i < 3; ++i)
                effect.setChunk(bank.data(), static_cast<int>(bank.size()), false);
        });
    for (auto& load : loads)
        load.join();
    for (int p = 0; p < 48; ++p)
        EXPECT_EQ(std::string(effect.program(p).ir1_a_path()), chosen + "/hall.wav");
    EXPECT_EQ(qvtest::probe(effect).folder_list.size(), folders_before + 1);
}

// The parameter values a load applies as they stand: every 0..1 float but the mix and its lock.
std::vector<const plugin::ProgramField*> marked_fields() {
    std::vector<const plugin::ProgramField*> fields;
    for (const plugin::ProgramField& field : plugin::program_fields())
        if (field.index >= 0 && field.type == plugin::FieldType::F32 && field.range &&
            field.range->lowest == 0.0f && field.range->highest == 1.0f && field.index != plugin::kMixLock &&
            field.index != plugin::kReverbMix1 && field.index != plugin::kWetLockIg)
            fields.push_back(&field);
    return fields;
}

// A bank whose programs tell themselves apart: every marked value is base + p/100 in program p,
// and record 0 selects `current`.
std::vector<unsigned char> marked_bank(VST_Plugin& effect, float base, std::int32_t current) {
    std::vector<unsigned char> bank = bank_chunk(effect);
    for (int p = 0; p < 48; ++p) {
        const float value = base + static_cast<float>(p) / 100.0f;
        for (const plugin::ProgramField* field : marked_fields())
            std::memcpy(bank.data() + static_cast<std::size_t>(p) * kRecord + field->offset, &value, 4);
    }
    std::memcpy(bank.data() + VST_Plugin_Program::kCurrentProgram, &current, 4);
    return bank;
}

// Two host threads hand over two different banks at the same moment: the bank read back is one
// of them, whole (a replay that followed the other load's current program wrote one bank's
// values into the other's records).
TEST(ChunkEffect, TwoBanksLoadedAtOnceLeaveOneOfThemWhole) {
    EffectFixture fixture;
    VST_Plugin& effect = fixture.make();
    std::vector<unsigned char> banks[2] = {marked_bank(effect, 0.0f, 3), marked_bank(effect, 0.5f, 5)};
    std::vector<unsigned char> expected[2];
    for (int b = 0; b < 2; ++b) {
        ASSERT_EQ(effect.setChunk(banks[b].data(), static_cast<int>(kBank), false), 1);
        expected[b] = bank_chunk(effect);
    }
    for (int pair = 0; pair < 30; ++pair) {
        std::latch start(2);
        std::vector<std::thread> loads;
        for (auto& bank : banks)
            loads.emplace_back([&] {
                start.arrive_and_wait();
                effect.setChunk(bank.data(), static_cast<int>(kBank), false);
            });
        for (auto& load : loads)
            load.join();
        const std::vector<unsigned char> got = bank_chunk(effect);
        ASSERT_TRUE(got == expected[0] || got == expected[1]) << "pair " << pair;
    }
}

// A rate change applies the current program again: beside a bank load on another thread it
// applies the program that stands once it may load, never one it read before the bank's load
// and so undoes it.
TEST(ChunkEffect, ARateChangeBesideABankLoadKeepsTheBanksProgram) {
    EffectFixture fixture;
    VST_Plugin& effect = fixture.make();
    std::vector<unsigned char> first = marked_bank(effect, 0.0f, 3);
    std::vector<unsigned char> second = marked_bank(effect, 0.5f, 5);
    for (int round = 0; round < 100; ++round) {
        ASSERT_EQ(effect.setChunk(first.data(), static_cast<int>(kBank), false), 1);
        std::latch start(2);
        std::thread rate([&] {
            start.arrive_and_wait();
            effect.setSampleRate(round % 2 == 0 ? 48000.0f : 44100.0f);
        });
        std::thread load([&] {
            start.arrive_and_wait();
            effect.setChunk(second.data(), static_cast<int>(kBank), false);
        });
        rate.join();
        load.join();
        ASSERT_EQ(effect.getParameter(plugin::kProgramSelect) * 47.0f, 5.0f) << "round " << round;
    }
}

// A host's UI thread selects programs while its automation moves the program-select parameter:
// every program keeps its own values.
TEST(ChunkEffect, ProgramsSelectedOnTwoThreadsKeepTheirValues) {
    EffectFixture fixture;
    VST_Plugin& effect = fixture.make();
    std::vector<unsigned char> bank = marked_bank(effect, 0.0f, 0);
    ASSERT_EQ(effect.setChunk(bank.data(), static_cast<int>(kBank), false), 1);
    const std::vector<unsigned char> before = live_bytes(effect);
    std::latch start(2);
    std::thread ui([&] {
        start.arrive_and_wait();
        for (int i = 0; i < 40; ++i)
            effect.setProgram(2 * (i % 24));
    });
    std::thread automation([&] {
        start.arrive_and_wait();
        for (int i = 0; i < 40; ++i)
            effect.setParameter(plugin::kProgramSelect, static_cast<float>(2 * (i % 24) + 1) / 47.0f);
    });
    ui.join();
    automation.join();
    const std::vector<unsigned char> after = live_bytes(effect);
    for (int p = 0; p < 48; ++p)
        for (const plugin::ProgramField* field : marked_fields()) {
            const std::size_t at = static_cast<std::size_t>(p) * kRecord + field->offset;
            ASSERT_EQ(std::memcmp(after.data() + at, before.data() + at, 4), 0)
                << "program " << p << ", " << plugin::program_field_name(*field);
        }
}

// Names read by the host while banks load and the current program is renamed: each is one
// whole name, never a mix of two.
TEST(ChunkEffect, ProgramNamesReadBesideLoadsAreWhole) {
    EffectFixture fixture;
    VST_Plugin& effect = fixture.make();
    // Every word of the two banks' names differs; the rename is shorter than both.
    const std::string names[3] = {std::string(23, 'a'), std::string(11, 'b'), std::string(7, 'c')};
    std::vector<unsigned char> banks[2] = {bank_chunk(effect), bank_chunk(effect)};
    for (int b = 0; b < 2; ++b)
        for (int p = 0; p < 48; ++p) {
            unsigned char* field = banks[b].data() + static_cast<std::size_t>(p) * kRecord;
            std::memset(field, 0, VST_Plugin_Program::kNameSize);
            std::memcpy(field, names[b].data(), names[b].size());
        }
    ASSERT_EQ(effect.setChunk(banks[0].data(), static_cast<int>(kBank), false), 1);
    std::atomic<bool> loading{true};
    std::thread loads([&] {
        std::string rename = names[2];
        for (int i = 0; i < 40 && loading; ++i) {
            effect.setChunk(banks[i % 2].data(), static_cast<int>(kBank), false);
            effect.setProgramName(rename.data());
        }
        loading = false;
    });
    auto whole = [&](const char* text) {
        return std::find(std::begin(names), std::end(names), std::string(text)) != std::end(names);
    };
    std::string torn;
    while (loading && torn.empty()) {
        char text[32] = {};
        effect.getProgramName(text);
        if (!whole(text)) torn = text;
        for (int p = 0; p < 48 && torn.empty(); ++p) {
            effect.getProgramNameIndexed(0, p, text);
            if (!whole(text)) torn = text;
        }
    }
    loading = false;
    loads.join();
    EXPECT_EQ(torn, "");
}

// ---- A host's edits and reads beside a bank load, through the effect record as a host makes
// them.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true; // a load costs a hundred times as much
#else
constexpr bool kUnderSanitizer = false;
#endif

// A bank for the rounds below: marked_bank's values (base + p/100 in program p), names that tell
// bank and program apart ("A3"), each program's mix marked as well, and the mix lock as `mix_lock`
// says with a locked mix of the bank's own.
std::vector<unsigned char> host_round_bank(VST_Plugin& effect, char letter, float base, std::int32_t current,
                                           bool mix_lock) {
    std::vector<unsigned char> bank = marked_bank(effect, base, current);
    const std::size_t mix = plugin::program_field(plugin::kReverbMix1)->offset;
    for (int p = 0; p < 48; ++p) {
        unsigned char* record = bank.data() + static_cast<std::size_t>(p) * kRecord;
        std::memset(record, 0, VST_Plugin_Program::kNameSize);
        std::snprintf(reinterpret_cast<char*>(record), VST_Plugin_Program::kNameSize, "%c%d", letter, p);
        const float own_mix = base + 0.01f + static_cast<float>(p) / 100.0f;
        std::memcpy(record + mix, &own_mix, 4);
    }
    const float lock = mix_lock ? 1.0f : 0.0f, locked_mix = base + 0.25f;
    std::memcpy(bank.data() + plugin::program_field(plugin::kMixLock)->offset, &lock, 4);
    std::memcpy(bank.data() + VST_Plugin_Program::kLockedMix, &locked_mix, 4);
    return bank;
}

struct HostView {
    AEffect* effect;
    intptr load(std::vector<unsigned char>& bank) const {
        return effect->dispatcher(effect, vst::effSetChunk, 0, static_cast<intptr>(bank.size()), bank.data(),
                                  0.0f);
    }
    std::vector<unsigned char> saved_bank() const {
        void* data = nullptr;
        const auto size = effect->dispatcher(effect, vst::effGetChunk, 0, 0, &data, 0.0f);
        const auto* bytes = static_cast<const unsigned char*>(data);
        return {bytes, bytes + size};
    }
    std::string program_name() const {
        char name[32] = {};
        effect->dispatcher(effect, vst::effGetProgramName, 0, 0, name, 0.0f);
        return name;
    }
    void rename(const char* name) const {
        char field[32] = {};
        std::snprintf(field, sizeof field, "%s", name);
        effect->dispatcher(effect, vst::effSetProgramName, 0, 0, field, 0.0f);
    }
};

// The programs whose records differ between two banks, as "3 5".
std::string differing_programs(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    std::string programs;
    for (std::size_t p = 0; p < 48; ++p)
        if (std::memcmp(a.data() + p * kRecord, b.data() + p * kRecord, kRecord) != 0)
            programs += (programs.empty() ? "" : " ") + std::to_string(p);
    return programs;
}

// A host edits the current program while another of its threads loads a bank whose current
// program is another: the bank it saves afterwards is one of the two orders of the two calls,
// "edit, then load" (the edit went into the bank loaded over) or "load, then edit" (into the new
// current program), never the edit in the new bank's program at the old current index. The
// editor's edits of the current program (its menus, paste and clear) are held to the same. The edit
// comes at a random moment of the load; the rounds load each bank over the other in turn (over
// the bank the round before left, its current program perhaps edited, which a bank load replaces
// whole).
TEST(ChunkEffect, AHostsEditBesideABankLoadIsOneOfTheTwoOrders) {
    struct HostEdit {
        const char* what;
        bool mix_lock;
        void (*edit)(AEffect*, VST_Plugin&);
    };
    static char host_name[] = "Host's name";
    const HostEdit edits[] = {
        {"setParameter(Gain)", false,
         [](AEffect* e, VST_Plugin&) { e->setParameter(e, plugin::kGain, 0.987f); }},
        {"effSetProgramName", false,
         [](AEffect* e, VST_Plugin&) { e->dispatcher(e, vst::effSetProgramName, 0, 0, host_name, 0.0f); }},
        {"setParameter(ReverbMix1), the mix lock on", true,
         [](AEffect* e, VST_Plugin&) { e->setParameter(e, plugin::kReverbMix1, 0.987f); }},
        {"the editor's edit of the current program", false,
         [](AEffect*, VST_Plugin& fx) {
             fx.edit_program(std::nullopt, [](VST_Plugin_Program& r) {
                 r.set_float(plugin::program_field(plugin::kGain)->offset, 0.987f);
             });
         }},
    };
    // About one round in a hundred lands the edit between a load's stores and its choice of the
    // current program.
    constexpr int kRounds = kUnderSanitizer ? 120 : 1000;
    using Clock = std::chrono::steady_clock;
    for (const HostEdit& edit : edits) {
        SCOPED_TRACE(edit.what);
        EffectFixture fixture;
        VST_Plugin& effect = fixture.make();
        const HostView host{effect.getAeffect()};
        std::vector<unsigned char> banks[2] = {host_round_bank(effect, 'A', 0.0f, 3, edit.mix_lock),
                                               host_round_bank(effect, 'B', 0.5f, 5, edit.mix_lock)};
        // Each direction's two serial outcomes, made on this instance, and the time of one load;
        // the last leaves the bank the first round loads over.
        struct Direction {
            int from, to;
            std::vector<unsigned char> edit_then_load, load_then_edit;
        };
        Direction directions[2] = {{1, 0, {}, {}}, {0, 1, {}, {}}};
        Clock::duration load_time{};
        for (Direction& d : directions) {
            host.load(banks[d.from]);
            edit.edit(host.effect, effect);
            ASSERT_EQ(host.load(banks[d.to]), 1);
            d.edit_then_load = host.saved_bank();
            host.load(banks[d.from]);
            const auto start = Clock::now();
            host.load(banks[d.to]);
            load_time = std::max(load_time, Clock::now() - start);
            edit.edit(host.effect, effect);
            d.load_then_edit = host.saved_bank();
            ASSERT_NE(d.edit_then_load, d.load_then_edit)
                << "the edit changes nothing: the test shows nothing";
        }
        std::mt19937 rng(38);
        std::uniform_int_distribution<Clock::rep> wait(0, load_time.count());
        for (int round = 0; round < kRounds; ++round) {
            const Direction& d = directions[round % 2];
            const Clock::duration edit_after{wait(rng)};
            std::latch start(2);
            std::thread loader([&] {
                start.arrive_and_wait();
                host.load(banks[d.to]);
            });
            std::thread editor([&] {
                start.arrive_and_wait();
                const auto until = Clock::now() + edit_after;
                while (Clock::now() < until) {
                }
                edit.edit(host.effect, effect);
            });
            loader.join();
            editor.join();
            const std::vector<unsigned char> saved = host.saved_bank();
            if (saved != d.edit_then_load && saved != d.load_then_edit) {
                ADD_FAILURE() << "round " << round << ": programs differing from \"edit, then load\": "
                              << differing_programs(saved, d.edit_then_load) << "; from \"load, then edit\": "
                              << differing_programs(saved, d.load_then_edit);
                break;
            }
        }
    }
}

// What a host reads of the current program while another of its threads loads two banks in turn
// (their current programs differ) is one whole bank's: the current program's gain and name of
// one of them, never the other bank's program at the old index.
TEST(ChunkEffect, ReadsBesideBankLoadsAreOneWholeBanks) {
    EffectFixture fixture;
    VST_Plugin& effect = fixture.make();
    const HostView host{effect.getAeffect()};
    std::vector<unsigned char> banks[2] = {host_round_bank(effect, 'A', 0.0f, 3, false),
                                           host_round_bank(effect, 'B', 0.5f, 5, false)};
    const float gains[2] = {0.0f + 3.0f / 100.0f, 0.5f + 5.0f / 100.0f}; // as marked_bank marks them
    const std::string names[2] = {"A3", "B5"};
    ASSERT_EQ(host.load(banks[0]), 1);
    std::atomic<bool> loading{true};
    std::thread loads([&] {
        for (int i = 1; i <= (kUnderSanitizer ? 60 : 200) && loading; ++i)
            host.load(banks[i % 2]);
        loading = false;
    });
    std::string odd_gain, odd_name; // the first read of neither bank
    while (loading && (odd_gain.empty() || odd_name.empty())) {
        const float gain = host.effect->getParameter(host.effect, plugin::kGain);
        if (gain != gains[0] && gain != gains[1] && odd_gain.empty()) odd_gain = std::to_string(gain);
        const std::string name = host.program_name();
        if (name != names[0] && name != names[1] && odd_name.empty()) odd_name = name;
    }
    loading = false;
    loads.join();
    EXPECT_EQ(odd_gain, "");
    EXPECT_EQ(odd_name, "");
}

// A host's audio thread sets and reads Gain while another of its threads is held inside the
// record lock: in a bank load between its stores and its choice of the current program, in
// getChunk's copy, in a rename. Both calls return while the hold lasts (calls that waited for it
// would return only after it); the read gives the value set back, another value read is the one
// from before the held call (never the new bank's program at the old index), and once the hold
// ends the bank is the serial order "held call, then edit". The held thread's bank and the
// audio thread's value change from round to round.
TEST(ChunkEffect, AudioThreadParameterCallsReturnWhileAHostThreadHoldsTheRecordLock) {
    struct HeldCall {
        const char* what;
        void (*call)(const HostView&, std::vector<unsigned char>& bank);
    };
    const HeldCall held_calls[] = {
        {"a bank load's stores",
         [](const HostView& host, std::vector<unsigned char>& bank) { host.load(bank); }},
        {"getChunk's copy",
         [](const HostView& host, std::vector<unsigned char>&) { (void)host.saved_bank(); }},
        {"a rename", [](const HostView& host, std::vector<unsigned char>&) { host.rename("Held rename"); }},
    };
    constexpr int kRounds = 6;
    for (const HeldCall& held_call : held_calls) {
        SCOPED_TRACE(held_call.what);
        EffectFixture fixture;
        VST_Plugin& effect = fixture.make();
        const HostView host{effect.getAeffect()};
        AEffect* audio = host.effect;
        std::vector<unsigned char> banks[2] = {host_round_bank(effect, 'A', 0.0f, 3, false),
                                               host_round_bank(effect, 'B', 0.5f, 5, false)};
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            std::vector<unsigned char>& from = banks[round % 2];
            std::vector<unsigned char>& to = banks[1 - round % 2];
            const float edit = round % 2 == 0 ? 0.75f : 0.25f;
            ASSERT_EQ(host.load(from), 1);
            held_call.call(host, to);
            audio->setParameter(audio, plugin::kGain, edit);
            const std::vector<unsigned char> held_call_then_edit = host.saved_bank();

            ASSERT_EQ(host.load(from), 1);
            const float other_before = audio->getParameter(audio, plugin::kIRGain1);
            qvtest::RecordLockHold hold(effect);
            hold.start([&] { held_call.call(host, to); });
            float read_back = -1.0f, other = -1.0f;
            auto calls = std::async(std::launch::async, [&] {
                audio->setParameter(audio, plugin::kGain, edit);
                read_back = audio->getParameter(audio, plugin::kGain);
                other = audio->getParameter(audio, plugin::kIRGain1);
            });
            // A bound only so that calls that wait for the hold end the test instead of hanging it.
            const bool returned_while_held =
                calls.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            hold.release();
            hold.join();
            calls.wait();
            ASSERT_TRUE(returned_while_held) << "the audio thread's calls waited for the hold";
            EXPECT_EQ(read_back, edit);
            EXPECT_EQ(other, other_before);
            const std::vector<unsigned char> saved = host.saved_bank();
            EXPECT_EQ(saved, held_call_then_edit) << "programs differing from \"held call, then edit\": "
                                                  << differing_programs(saved, held_call_then_edit);
        }
    }
}

TEST(ChunkEffect, SetChunkWhileAudioRuns) {
    EffectFixture fixture;
    VST_Plugin& effect = fixture.make();
    effect.setSampleRate(48000.0f);
    std::vector<unsigned char> bank = bank_chunk(effect);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> l(256), r(256);
        float* in[2] = {l.data(), r.data()};
        std::vector<float> ol(256), orr(256);
        float* out[2] = {ol.data(), orr.data()};
        for (int i = 0; !done; ++i) {
            l[0] = r[0] = (i % 2) ? 1.0f : -1.0f;
            effect.processReplacing(in, out, 256);
        }
    });
    for (int i = 0; i < 20; ++i) {
        const std::int32_t current = i % 48;
        std::memcpy(bank.data() + VST_Plugin_Program::kCurrentProgram, &current, 4);
        EXPECT_EQ(effect.setChunk(bank.data(), static_cast<int>(bank.size()), false), 1);
        EXPECT_EQ(effect.setChunk(bank.data() + kRecord * 3, 2972, true), 1);
        void* data = nullptr;
        EXPECT_EQ(effect.getChunk(&data, false), static_cast<int>(kBank));
    }
    done = true;
    audio.join();
}

// A host thread automates the stretch (each value prepares the IR again) a thousand times a
// second, faster than the IR is prepared, while another loads banks, as chunks and as bank files (the
// editor's road), and selects programs: no load waits for the preparations, and the last bank wins, its
// records and its IR (the two banks' IR files differ in bit depth).
TEST(ChunkEffect, LoadsNeverWaitForPreparationsWhileAutomationRuns) {
    // Holds the IR thread just after a hand-over while `holding`; made before the effect, so
    // that it outlives the IR thread.
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        bool holding = false, held = false;
    } hold;
    EffectFixture fixture;
    VST_Plugin& effect = fixture.make();
    qvtest::probe(effect).ir1_handover_observer = [&hold](const float* const*, int) {
        std::unique_lock lock(hold.mutex);
        if (!hold.holding) return;
        hold.held = true;
        hold.changed.notify_all();
        hold.changed.wait(lock, [&] { return !hold.holding; });
    };
    auto noise = [](unsigned seed) {
        irgen::NoiseIr spec;
        spec.seconds = 1.0;
        spec.seed = seed;
        return irgen::decaying_noise_ir(spec);
    };
    const std::string pcm16 = (fixture.dir().path() / "pcm16.wav").string();
    const std::string float32 = (fixture.dir().path() / "float32.wav").string();
    irgen::write_audio(pcm16, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, noise(1));
    irgen::write_audio(float32, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, noise(2));
    std::vector<unsigned char> banks[2] = {bank_chunk(effect), bank_chunk(effect)};
    for (int b = 0; b < 2; ++b) {
        unsigned char* first = banks[b].data();
        const std::string& ir = b == 0 ? pcm16 : float32;
        std::memcpy(first + VST_Plugin_Program::kIr1APath, ir.c_str(), ir.size() + 1);
        const float on = 1.0f;
        std::memcpy(first + plugin::program_field(plugin::kIROnOff1)->offset, &on, 4);
        std::snprintf(reinterpret_cast<char*>(first + static_cast<std::size_t>(b + 1) * kRecord), 24,
                      "Bank %d", b);
    }
    const std::string bank_file = (fixture.dir().path() / "float32.fxb").string();
    write_file(bank_file, std::vector<unsigned char>(160, 0)); // the reader skips the header
    std::ofstream(bank_file, std::ios::app | std::ios::binary)
        .write(reinterpret_cast<const char*>(banks[1].data()), static_cast<std::streamsize>(kBank));
    // Each bank as it reads once loaded (the loads bring records up to date).
    std::vector<unsigned char> loaded[2];
    for (int b = 0; b < 2; ++b) {
        ASSERT_EQ(effect.setChunk(banks[b].data(), static_cast<int>(kBank), false), 1);
        loaded[b] = live_bytes(effect);
    }
    effect.setSampleRate(48000.0f);

    // Loads while the IR thread is held in the middle of a pass (just after a hand-over): each
    // returns while it is held. A load that waited for the pass would never return; the bound
    // below only keeps such a fault from hanging the run.
    {
        {
            std::lock_guard lock(hold.mutex);
            hold.holding = true;
        }
        effect.setParameter(plugin::kLength1, 0.4f);
        bool held = false;
        {
            std::unique_lock lock(hold.mutex);
            held = hold.changed.wait_for(lock, std::chrono::seconds(20), [&] { return hold.held; });
            hold.holding = held;
        }
        ASSERT_TRUE(held);
        auto loads = std::async(std::launch::async, [&] {
            EXPECT_EQ(effect.setChunk(banks[0].data(), static_cast<int>(kBank), false), 1);
            EXPECT_TRUE(effect.set_chunk_from_file(bank_file.c_str()));
            effect.setProgram(0);
        });
        const bool returned_while_held =
            loads.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        {
            std::lock_guard lock(hold.mutex);
            hold.holding = false;
        }
        hold.changed.notify_all();
        loads.wait();
        EXPECT_TRUE(returned_while_held);
    }

    std::atomic<bool> automating{true};
    std::thread automation([&] {
        const auto start = std::chrono::steady_clock::now();
        for (long b = 0; automating && std::chrono::steady_clock::now() - start < std::chrono::seconds(30);
             ++b) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(b));
            effect.setParameter(plugin::kLength1, 0.45f + 0.01f * static_cast<float>(b % 11));
        }
    });
    constexpr int kLoads = 40;
    for (int i = 0; i < kLoads; ++i) {
        std::vector<unsigned char>& bank = banks[i % 2];
        if (i % 4 == 1)
            EXPECT_TRUE(effect.set_chunk_from_file(bank_file.c_str()));
        else
            EXPECT_EQ(effect.setChunk(bank.data(), static_cast<int>(bank.size()), false), 1);
        effect.setProgram(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    // The change ends while the automation goes on: the last bank's IR plays.
    wait_until([&] { return !qvtest::probe(effect).program_change_pending.load(); });
    EXPECT_EQ(qvtest::probe(effect).ir1_bit_depth.load(), (kLoads - 1) % 2 == 0 ? 16 : 32);
    automating = false;
    automation.join();

    // The last bank, but for the stretch the automation may have stored after it.
    std::vector<unsigned char> expected = loaded[(kLoads - 1) % 2], live = live_bytes(effect);
    const std::size_t stretch = plugin::program_field(plugin::kLength1)->offset;
    std::memcpy(expected.data() + stretch, live.data() + stretch, 4);
    EXPECT_EQ(live, expected);
}

TEST(ChunkEffect, FreshInstanceStartsWithTheFactoryBank) {
    EffectFixture fixture;
    const std::string factory = (fixture.dir().path() / "library" / factorygen::kFactoryFolder).string();
    factorygen::write_irs(factory);
    factorygen::write_bank(factory, factory);
    VST_Plugin& effect = fixture.make();
    EXPECT_STREQ(effect.program(0).name(), "Small Room");
    EXPECT_STREQ(effect.program(47).name(), "True Stereo Hall Short");
    EXPECT_EQ(std::string(effect.program(0).ir1_a_path()), factory + "Small Room.wav");
    EXPECT_EQ(fixture.messages_containing(""), 0);
}

// ---- Export through the effect.

struct Wav {
    int rate = 0;
    qvtest::Channels channels;
    long frames() const { return channels.empty() ? 0 : static_cast<long>(channels[0].size()); }
};

Wav read_wav(const std::string& path) {
    Wav w;
    w.channels = qvtest::read_wav(path, w.rate);
    return w;
}

// The first frame heard above the FFT's rounding noise, -1 when none.
long first_heard(const std::vector<float>& x) {
    const auto at = std::find_if(x.begin(), x.end(), [](float v) { return std::fabs(v) > 1e-4f; });
    return at == x.end() ? -1 : static_cast<long>(at - x.begin());
}

// An effect playing a one-second decaying noise IR, its IR prepared.
class ExportRig {
  public:
    ExportRig(const std::string& latency, float rate, const std::string& srnorm = "0") {
        fixture.set("Latency", latency);
        fixture.set("SRNorm", srnorm);
        effect = &fixture.make();
        irgen::NoiseIr spec;
        spec.sample_rate = static_cast<int>(rate);
        spec.seconds = 1.0;
        spec.decay_seconds = 0.4;
        ir = (fixture.dir().path() / "ir.wav").string();
        irgen::write_audio(ir, SF_FORMAT_WAV | SF_FORMAT_FLOAT, spec.sample_rate, 2,
                           irgen::decaying_noise_ir(spec));
        VST_Plugin_Program& r = effect->current();
        std::snprintf(r.ir1_a_path(), 300, "%s", ir.c_str());
        r.set_parameter(plugin::kIROnOff1, 1.0f);
        r.set_parameter(plugin::kIRTplgy1, 0.0f);
        r.set_parameter(plugin::kPreDelay1, 0.1f); // 50 ms pre-delay
        const unsigned before = qvtest::probe(*effect).ir_swaps.load();
        effect->setSampleRate(rate);
        wait_until([&] {
            return qvtest::probe(*effect).ir_swaps.load() > before &&
                   !qvtest::probe(*effect).program_change_pending.load();
        });
    }
    std::string out(const std::string& name) const { return (fixture.dir().path() / name).string(); }

    EffectFixture fixture;
    VST_Plugin* effect = nullptr;
    std::string ir;
};

TEST(ExportEffect, WholeTailAtTheHostRateWithoutTheLatency) {
    ExportRig rig("1024", 48000.0f);
    rig.effect->write_ir_to_file(rig.out("hall.wav"));
    const Wav w = read_wav(rig.out("hall.wav"));
    ASSERT_EQ(w.channels.size(), 2u);
    EXPECT_EQ(w.rate, 48000);
    EXPECT_GE(w.frames(), 48000 + 2400); // the IR and its pre-delay
    float peak = 0.0f;
    for (float v : w.channels[0])
        peak = std::max(peak, std::fabs(v));
    EXPECT_FLOAT_EQ(peak, 1.0f);                      // normalised
    EXPECT_NEAR(first_heard(w.channels[0]), 2400, 2); // the pre-delay, without the 1,024 frames of latency
    EXPECT_EQ(rig.fixture.messages_containing("Seen during"), 0);

    // A name of fewer than 5 characters renders and writes nothing.
    rig.effect->write_ir_to_file(rig.out("a.w").substr(rig.out("a.w").size() - 4));
    EXPECT_FALSE(std::filesystem::exists(rig.out("a.w")));
}

TEST(ExportEffect, HalfRateRendersAtTheHostRate) {
    ExportRig rig("256", 96000.0f, "2");
    ASSERT_EQ(qvtest::probe(*rig.effect).half_rate_factor, 2);
    rig.effect->write_ir_to_file(rig.out("half.wav"));
    const Wav w = read_wav(rig.out("half.wav"));
    EXPECT_EQ(w.rate, 96000);
    EXPECT_GE(w.frames(), 96000 + 4800); // a second of IR at the host rate, not half of it
    // The pre-delay at the host rate: the 2 x 256 frames the half-rate path delays by are dropped.
    EXPECT_NEAR(first_heard(w.channels[0]), 4800, 2);
    // The response lasts as long as the IR: well past half a second it is still heard.
    double tail = 0.0;
    for (long i = 55000; i < 65000; ++i)
        tail += std::fabs(w.channels[0][static_cast<std::size_t>(i)]);
    EXPECT_GT(tail, 0.01); // about 0.14; a response of half the IR ends before 55,000 frames
}

TEST(ExportEffect, MixLockDoesNotLetTheDryImpulseIn) {
    ExportRig rig("0", 48000.0f);
    rig.effect->write_ir_to_file(rig.out("unlocked.wav"));
    // Lock the mix at fully dry: a render must still be fully wet.
    VST_Plugin_Program& first = rig.effect->program(0);
    first.set_float(VST_Plugin_Program::kLockedMix, 0.0f);
    first.set_parameter(plugin::kMixLock, 1.0f);
    rig.effect->write_ir_to_file(rig.out("locked.wav"));
    const Wav unlocked = read_wav(rig.out("unlocked.wav"));
    const Wav locked = read_wav(rig.out("locked.wav"));
    ASSERT_EQ(unlocked.channels.size(), 2u);
    ASSERT_EQ(locked.channels.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
        ASSERT_EQ(unlocked.channels[c].size(), locked.channels[c].size());
        // No dry impulse at frame 0 (the pre-delay is 50 ms).
        EXPECT_NEAR(locked.channels[c][0], 0.0f, 1e-6f);
        for (std::size_t i = 0; i < locked.channels[c].size(); ++i)
            ASSERT_NEAR(locked.channels[c][i], unlocked.channels[c][i], 1e-5f) << c << ", " << i;
    }
    // The live mix and lock are as they were.
    EXPECT_EQ(first.get_float(VST_Plugin_Program::kLockedMix), 0.0f);
    EXPECT_EQ(rig.effect->current().get_parameter(plugin::kReverbMix1), 0.5f);
}

} // namespace
