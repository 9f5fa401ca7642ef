// A few hundred deterministic mutations of valid IR files (truncations, byte flips, lying size
// fields) through each reader: every call returns, with an IR that is allocated, finite and
// no larger than the file can justify. Run under the sanitizers as well.
#include "irfile/audio_loader.h"
#include "irfile/zep.h"
#include "mutations.h"
#include "test_support.h"
#include "tools/irgen/irgen.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

constexpr int kRate = 48000; // the fixtures' rate: no conversion, so the loads stay fast
constexpr std::int64_t kMaxFrames = 10'584'000;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The audio loader's buffer for a file of `frames` frames at the host's own rate.
std::int64_t loader_buffer(std::int64_t frames) {
    const std::int64_t padded = frames + kRate / 2;
    return padded + padded / 2 + 65536;
}

struct ReaderCase {
    const char* name;
    std::string file_name;
    std::string valid;
    qvtest::MutationPlan plan;
    // Loads the file at `path` into `ir`.
    std::function<void(const std::string& path, irfile::InMemoryIr& ir)> load;
    // The largest buffer a file of n bytes may give.
    std::function<std::int64_t(std::size_t n)> largest_buffer;
};

// The fixtures are made once, in a folder that lives as long as the test program.
const qvtest::TempDir& fixture_dir() {
    static const qvtest::TempDir dir;
    return dir;
}

std::vector<ReaderCase> reader_cases(const qvtest::TempDir& dir) {
    irgen::NoiseIr spec;
    spec.seconds = 0.1;
    spec.sample_rate = kRate;
    const std::vector<float> noise = irgen::decaying_noise_ir(spec);
    const auto audio = [&](const char* name, int format) {
        const std::string path = dir.str() + "/valid_" + name;
        irgen::write_audio(path, format, kRate, 2, noise);
        return slurp(path);
    };
    const auto load_pair = [](const std::string& path, irfile::InMemoryIr& ir) {
        irfile::load_libsndfile_into_unallocated_memory(path, "", ir, kRate);
    };
    // PCM files hold at least one byte per frame; compressed ones are bounded by the loader's
    // length limit alone.
    const auto by_bytes = [](std::size_t n) { return std::max<std::int64_t>(2 * kRate, loader_buffer(n)); };
    const auto by_limit = [](std::size_t) { return loader_buffer(kMaxFrames); };

    std::vector<double> filter(4 * 2000);
    for (std::size_t i = 0; i < filter.size(); ++i)
        filter[i] = std::sin(0.01 * static_cast<double>(i)) * std::exp(-static_cast<double>(i) / 3000.0);
    const std::vector<unsigned char> zep = irgen::zep_image(kRate, filter);
    const std::vector<unsigned char> wir = irgen::wir_image(kRate, 2, noise);

    qvtest::MutationPlan doubles;
    doubles.size_field_width = 8;
    doubles.header_bytes = irfile::kZepHeaderBytes;
    return {
        {"WAV", "m.wav", audio("wav.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT), {}, load_pair, by_bytes},
        {"AIFF", "m.aiff", audio("aiff.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16), {}, load_pair, by_bytes},
        {"FLAC", "m.flac", audio("flac.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16), {}, load_pair, by_limit},
        {"WIR", "m.wir", std::string(wir.begin(), wir.end()), {}, load_pair, by_bytes},
        {"ZEP", "m.zep", std::string(zep.begin(), zep.end()), doubles,
         [](const std::string& path, irfile::InMemoryIr& ir) {
             irfile::load_binary_zep_into_unallocated_memory(path, ir, kRate, 1.0f);
         },
         [](std::size_t n) {
             return std::max<std::int64_t>(
                 {irfile::kZepDefaultBufferLength, 2 * 22050, kRate, 2 * static_cast<std::int64_t>(n / 32)});
         }},
    };
}

class ReaderMutations : public ::testing::TestWithParam<int> {};

TEST_P(ReaderMutations, EveryMutatedFileEndsInAFiniteBoundedIr) {
    static const std::vector<ReaderCase> readers = reader_cases(fixture_dir());
    const ReaderCase& reader = readers.at(static_cast<std::size_t>(GetParam()));
    qvtest::TempDir dir;
    qvtest::ScopedScriptedSink sink; // the notices of refused files
    const std::string path = dir.str() + "/" + reader.file_name;
    const auto variants = qvtest::mutations_of(reader.valid, reader.plan);
    ASSERT_GE(variants.size(), 200u);
    for (const auto& variant : variants) {
        SCOPED_TRACE(std::string(reader.name) + ": " + variant.name);
        write_file(path, variant.bytes);
        irfile::InMemoryIr ir;
        reader.load(path, ir);
        ASSERT_TRUE(ir.allocated());
        ASSERT_LE(ir.buffer_length, reader.largest_buffer(variant.bytes.size()));
        ASSERT_GE(ir.ir_length, 0);
        ASSERT_LE(ir.ir_length, ir.buffer_length);
        // The part the engines are given.
        for (int c = 0; c < irfile::kIrChannels; ++c)
            ASSERT_TRUE(std::all_of(ir.channel(c), ir.channel(c) + ir.ir_length,
                                    [](float x) { return std::isfinite(x); }))
                << "channel " << c;
        sink->clear();
    }
}

constexpr const char* kReaderNames[] = {"WAV", "AIFF", "FLAC", "WIR", "ZEP"};

INSTANTIATE_TEST_SUITE_P(Readers, ReaderMutations, ::testing::Range(0, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(kReaderNames[info.param]);
                         });

} // namespace
