// A few hundred deterministic mutations of host chunks and FXB bank files through the effect,
// and every word of a record set to values out of every range (kept out of the
// ThreadSanitizer run, where they would take minutes; the sanitizer build with AddressSanitizer
// runs them).
#include "mutations.h"
#include "effect_probe.h"
#include "plugin/fxb_bank.h"
#include "plugin/parameter_table.h"
#include "support/audio_road.h"
#include "support/effect_fixture.h"
#include "tools/irgen/irgen.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace qvtest;

namespace {

constexpr int kBlock = 256;

// One block of a sine through the effect: true when every output sample is finite.
bool processes_finite(VST_Plugin& effect) {
    std::vector<float> in(kBlock), left(kBlock), right(kBlock);
    for (int i = 0; i < kBlock; ++i)
        in[static_cast<std::size_t>(i)] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {left.data(), right.data()};
    effect.processReplacing(ins, outs, kBlock);
    const auto ok = [](float x) { return std::isfinite(x); };
    return std::all_of(left.begin(), left.end(), ok) && std::all_of(right.begin(), right.end(), ok);
}

std::vector<unsigned char> bank_chunk(VST_Plugin& effect) {
    void* data = nullptr;
    const int size = effect.getChunk(&data, false);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return {bytes, bytes + size};
}

} // namespace

// A few hundred deterministic mutations of a bank chunk, and of a bank file below: every call
// returns, the instance keeps processing, its output finite.
TEST(HostileEffect, MutatedChunksLeaveAWorkingInstance) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    e.setSampleRate(48000.0f);
    std::vector<unsigned char> valid = bank_chunk(e);
    for (int p = 0; p < 48; p += 5) // a few values of their own to mutate
        for (int index : {int{plugin::kGain}, int{plugin::kLength1}, int{plugin::kPreDelay1}}) {
            const float value = 0.1f * static_cast<float>(p % 10);
            std::memcpy(valid.data() + static_cast<std::size_t>(p) * VST_Plugin_Program::kSize +
                            plugin::program_field(index)->offset,
                        &value, sizeof value);
        }
    qvtest::MutationPlan plan;
    plan.header_bytes = VST_Plugin_Program::kSize; // flips anywhere in the first record
    plan.size_field_width = 0;
    plan.byte_flips = 120;
    auto variants = qvtest::mutations_of(std::string(valid.begin(), valid.end()), plan);
    // Lies in the fields that count or index: the version and the current program of the
    // records, and the first values of the first record.
    std::vector<std::size_t> lying_fields = {
        VST_Plugin_Program::kVersion, VST_Plugin_Program::kCurrentProgram,
        47 * VST_Plugin_Program::kSize + VST_Plugin_Program::kCurrentProgram};
    for (std::size_t at = VST_Plugin_Program::kNameSize; at < VST_Plugin_Program::kNameSize + 64; at += 4)
        lying_fields.push_back(at);
    for (std::size_t at : lying_fields)
        for (std::uint32_t lie : {0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u, 0x7FC00000u /* NaN */,
                                  0x7F800000u /* inf */, 48u, 0x0100007Fu}) {
            qvtest::Mutation m{"u32 at " + std::to_string(at) + " = " + std::to_string(lie),
                               std::string(valid.begin(), valid.end())};
            std::memcpy(m.bytes.data() + at, &lie, sizeof lie);
            variants.push_back(std::move(m));
        }
    ASSERT_GE(variants.size(), 200u);
    for (const auto& variant : variants) {
        SCOPED_TRACE("chunk: " + variant.name);
        std::vector<unsigned char> bytes(variant.bytes.begin(), variant.bytes.end());
        e.setChunk(bytes.data(), static_cast<int32>(bytes.size()), false);
        if (variant.bytes.size() >= VST_Plugin_Program::kSize)
            e.setChunk(bytes.data(), static_cast<int32>(VST_Plugin_Program::kSize), true);
        ASSERT_TRUE(qvtest::probe(e).processing_enabled);
        ASSERT_TRUE(processes_finite(e));
        f.sink().clear();
    }
}

TEST(HostileEffect, MutatedBankFilesLeaveAWorkingInstance) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    e.setSampleRate(48000.0f);
    const std::string bank_path = f.dir().str() + "/bank.fxb";
    plugin::bank::write_bank_file(bank_path, {&e.program(0), 48}, 0);
    std::ifstream in(bank_path, std::ios::binary);
    const std::string bank((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    qvtest::MutationPlan bank_plan;
    bank_plan.header_bytes = 32; // magic, sizes, identifier, count, current program
    bank_plan.byte_flips = 100;
    for (const auto& variant : qvtest::mutations_of(bank, bank_plan)) {
        SCOPED_TRACE("bank: " + variant.name);
        std::ofstream(bank_path, std::ios::binary | std::ios::trunc)
            .write(variant.bytes.data(), static_cast<std::streamsize>(variant.bytes.size()));
        e.set_chunk_from_file(bank_path.c_str());
        ASSERT_TRUE(processes_finite(e));
        f.sink().clear();
    }
}

// A bank whose program names an RF64 float file that claims 2^63 - 1 bytes of data (libsndfile
// seeks past them from the data's start): the IR thread prepares the samples the file holds,
// as from the same file with its true size, and nothing ends the host.
TEST(HostileEffect, ABankNamingAnRf64ThatClaimsTheLargestDataSizePlaysWhatTheFileHolds) {
    qvtest::Road road("0");
    VST_Plugin& e = *road.effect;
    irgen::NoiseIr spec;
    spec.seconds = 0.05;
    const std::vector<float> samples = irgen::decaying_noise_ir(spec);
    const std::string honest = road.fixture.dir().str() + "/honest.wav";
    const std::string lying = road.fixture.dir().str() + "/lying.wav";
    irgen::write_bytes(honest, irgen::rf64_float_image(spec.sample_rate, 2, samples, samples.size() * 4));
    irgen::write_bytes(lying, irgen::rf64_float_image(spec.sample_rate, 2, samples, 0x7FFFFFFFFFFFFFFFu));
    road.load(honest, "", 0.0f);
    Channels expected(4);
    for (int c = 0; c < 4; ++c)
        expected[static_cast<std::size_t>(c)] = road.ir(c);

    std::snprintf(e.current().ir1_a_path(), VST_Plugin_Program::kPathSize, "%s", lying.c_str());
    const std::string bank_path = road.fixture.dir().str() + "/bank.fxb";
    plugin::bank::write_bank_file(bank_path, {&e.program(0), 48}, 0);
    const unsigned before = qvtest::probe(e).ir_swaps.load();
    ASSERT_TRUE(e.set_chunk_from_file(bank_path.c_str()));
    qvtest::wait_until([&] {
        return qvtest::probe(e).ir_swaps.load() > before && !qvtest::probe(e).program_change_pending.load();
    });
    EXPECT_EQ(road.fixture.sink().messages().size(), 0u);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(road.ir(c), expected[static_cast<std::size_t>(c)]) << "channel " << c;
    EXPECT_TRUE(processes_finite(e));
}

// How a record arrives: a host's setChunk, or a bank file as the editor's "Load FXB Bank" loads
// it (the editor hands the path to set_chunk_from_file). The words of a record are dealt out
// among a few tests per road, so that all of them run side by side.
namespace {
enum class Via { Chunk, BankFile };
constexpr int kWordShares = 4;
struct WordShare {
    Via via;
    int share; // takes every kWordShares-th word, from this one on
};
const char* via_name(Via via) {
    return via == Via::Chunk ? "Chunk" : "BankFile";
}
std::string share_name(const WordShare& share) {
    return std::string(via_name(share.via)) + "_Words" + std::to_string(share.share + 1) + "Of" +
           std::to_string(kWordShares);
}
void PrintTo(const WordShare& share, std::ostream* out) {
    *out << share_name(share);
}
std::vector<WordShare> word_shares() {
    std::vector<WordShare> shares;
    for (Via via : {Via::Chunk, Via::BankFile})
        for (int share = 0; share < kWordShares; ++share)
            shares.push_back({via, share});
    return shares;
}
class HostileRecordWords : public ::testing::TestWithParam<WordShare> {};
} // namespace

// Every word of a record (but the texts: the name and the IR paths, whose bytes are checked
// where they are read) set to each value a damaged or foreign chunk or bank may hold, walked
// by offset and not by the field table, so that a float the table lacks is tried too: once
// the program is prepared, a generated IR plays finite audio and every parameter reads in its
// field's range (0..1; an IR EQ band's Q down to a negative lowest). Program 0's mix lock is
// on, so its locked mix reaches the audio, and so is its IR1 EQ, with a shelf of +20 dB in
// band 1, so its Q reaches the IR. The same word in the last program, which is not selected,
// shows what the load stored: a value in the range the table gives the field (words without
// one, which nothing reads as a float, are carried as they came).
TEST_P(HostileRecordWords, EveryWordIsBroughtIntoRange) {
    qvtest::Road road("0");
    irgen::NoiseIr spec;
    spec.seconds = 0.05;
    spec.sample_rate = 8000; // small buffers per load: the table makes thousands of them
    const std::string ir = road.fixture.dir().str() + "/ir.wav";
    irgen::write_audio(ir, SF_FORMAT_WAV | SF_FORMAT_FLOAT, spec.sample_rate, 2,
                       irgen::decaying_noise_ir(spec));
    road.load(ir, "", 0.0f, 0.5f, static_cast<float>(spec.sample_rate));
    VST_Plugin& e = *road.effect;
    e.setParameter(plugin::kMixLock, 1.0f);
    e.setParameter(plugin::kReverbMix1, 0.5f); // the locked mix
    // Valid records come back bit for bit: every float at the low end of its range in program
    // 1 and at the high end in program 2, and the reserved words as any bits in program 3.
    std::vector<unsigned char> valid = bank_chunk(e);
    const auto put = [](std::vector<unsigned char>& records, int program, std::size_t offset, float value) {
        std::memcpy(records.data() + static_cast<std::size_t>(program) * VST_Plugin_Program::kSize + offset,
                    &value, sizeof value);
    };
    for (const auto& [index, value] : {std::pair{plugin::kIR1Flt, 1.0f},
                                       {plugin::kIR1Flt1, 1.0f},
                                       {plugin::kIR1Mode1, 1.0f},
                                       {plugin::kIR1Gain1, 1.0f}})
        put(valid, 0, plugin::program_field(index)->offset, value);
    for (const plugin::ProgramField& field : plugin::program_fields()) {
        if (field.type != plugin::FieldType::F32) continue;
        if (field.range) {
            put(valid, 1, field.offset, field.range->lowest);
            put(valid, 2, field.offset, field.range->highest);
        } else {
            put(valid, 3, field.offset, std::numeric_limits<float>::quiet_NaN());
        }
    }
    const std::string bank_path = road.fixture.dir().str() + "/bank.fxb";
    const auto header = plugin::bank::bank_header(0);
    const auto load = [&](const std::vector<unsigned char>& records) {
        if (GetParam().via == Via::Chunk) {
            std::vector<unsigned char> chunk = records;
            ASSERT_EQ(e.setChunk(chunk.data(), static_cast<int32>(chunk.size()), false), 1);
        } else {
            std::vector<unsigned char> file(header.begin(), header.end());
            file.insert(file.end(), records.begin(), records.end());
            irgen::write_bytes(bank_path, file);
            ASSERT_TRUE(e.set_chunk_from_file(bank_path.c_str()));
        }
        qvtest::wait_until([&] { return !qvtest::probe(e).program_change_pending.load(); });
    };
    load(valid);
    ASSERT_EQ(bank_chunk(e), valid);

    constexpr int kUnselected = 47;
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             3.4e38f,
                             -3.4e38f,
                             2.0f,
                             -1.0f};
    const auto is_text = [](std::size_t offset) {
        const auto within = [offset](std::size_t start, std::size_t size) {
            return offset >= start && offset < start + size;
        };
        return within(VST_Plugin_Program::kName, VST_Plugin_Program::kNameSize) ||
               std::ranges::any_of(
                   std::array{VST_Plugin_Program::kIr1APath, VST_Plugin_Program::kIr1BPath,
                              VST_Plugin_Program::kIr2APath, VST_Plugin_Program::kIr2BPath},
                   [&](std::size_t path) { return within(path, VST_Plugin_Program::kPathSize); });
    };
    constexpr std::size_t kWord = 4;
    for (std::size_t offset = kWord * static_cast<std::size_t>(GetParam().share);
         offset < VST_Plugin_Program::kSize; offset += kWord * kWordShares) {
        if (is_text(offset)) continue;
        const plugin::ProgramField* field = plugin::program_field_at(offset);
        const std::string name =
            field ? std::string(plugin::program_field_name(*field)) : "a word of no field";
        for (float value : hostile) {
            SCOPED_TRACE(name + " at " + std::to_string(offset) + " = " + std::to_string(value));
            std::vector<unsigned char> records = valid;
            for (int p : {0, kUnselected})
                put(records, p, offset, value);
            load(records);
            ASSERT_TRUE(processes_finite(e) && processes_finite(e));
            for (int index = 0; index < plugin::kNumParameterFields; ++index) {
                const float read = e.getParameter(index);
                const plugin::ProgramField* own = plugin::program_field(index);
                const plugin::ValueRange range = own && own->range ? *own->range : plugin::kParameterRange;
                ASSERT_TRUE(read >= range.lowest && read <= range.highest)
                    << "parameter " << index << " reads " << read;
            }
            for (int index = 0; index < plugin::kNumHostParameters; ++index) {
                char shown[256] = {}; // what a host shows: the sanitizer build checks its conversions
                e.getParameterDisplay(index, shown);
            }
            if (!field || field->type != plugin::FieldType::F32) continue;
            if (!field->range) { // only the reserved words, which nothing reads
                ASSERT_TRUE(name.starts_with("Reserved"));
                continue;
            }
            const float stored = e.program(kUnselected).get_float(offset);
            ASSERT_TRUE(stored >= field->range->lowest && stored <= field->range->highest) << stored;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HostileEffect, HostileRecordWords, ::testing::ValuesIn(word_shares()),
                         [](const ::testing::TestParamInfo<WordShare>& info) {
                             return share_name(info.param);
                         });
