// A few hundred deterministic mutations of host chunks and FXB bank files through the effect
// (kept out of the ThreadSanitizer run, where they would take minutes; the sanitizer build with
// AddressSanitizer runs them).
#include "mutations.h"
#include "effect_probe.h"
#include "plugin/fxb_bank.h"
#include "plugin/parameter_table.h"
#include "support/effect_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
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
