// IR loading and preparation: a 10-second four-channel 96 kHz IR loaded and converted to
// 48 kHz, and the resampler alone at the ratios the system uses.
#include "irfile/audio_loader.h"
#include "tools/irgen/irgen.h"
#include "vecops/resampler.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <filesystem>
#include <unistd.h>

namespace {

constexpr int kFileRate = 96000;
constexpr int kSeconds = 10;

// A 10-second four-channel 96 kHz float WAV, written once per run.
const std::string& quad_file() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("qv-irfile-bench-" + std::to_string(getpid()) + ".wav"))
                                  .string();
        irgen::NoiseIr spec;
        spec.channels = 4;
        spec.sample_rate = kFileRate;
        spec.seconds = kSeconds;
        spec.decay_seconds = 3.0;
        irgen::write_audio(p, SF_FORMAT_WAV | SF_FORMAT_FLOAT, kFileRate, 4, irgen::decaying_noise_ir(spec));
        std::atexit([] { std::filesystem::remove(quad_file()); });
        return p;
    }();
    return path;
}

// The quad file as both A and B, so all four channels are read and converted.
void BM_LoadQuad96kTo48k(benchmark::State& state) {
    const std::string& path = quad_file();
    for (auto _ : state) {
        irfile::InMemoryIr ir;
        irfile::load_libsndfile_into_unallocated_memory(path, path, ir, 48000);
        benchmark::DoNotOptimize(ir.channel(3));
    }
    state.SetLabel("10 s, 4 channels");
}
BENCHMARK(BM_LoadQuad96kTo48k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadQuadAtHostRate(benchmark::State& state) {
    const std::string& path = quad_file();
    for (auto _ : state) {
        irfile::InMemoryIr ir;
        irfile::load_libsndfile_into_unallocated_memory(path, path, ir, kFileRate);
        benchmark::DoNotOptimize(ir.channel(3));
    }
}
BENCHMARK(BM_LoadQuadAtHostRate)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four channels of 10 s at the source rate converted in place.
void BM_Resample4Channels(benchmark::State& state) {
    const int from = static_cast<int>(state.range(0));
    const int to = static_cast<int>(state.range(1));
    const int n = from * kSeconds;
    const int buffer = std::max(n, static_cast<int>(static_cast<long>(n) * to / from)) + 65536;
    std::vector<vecops::AlignedFloats> channels;
    for (int c = 0; c < 4; ++c)
        channels.emplace_back(buffer);
    float* pointers[4];
    for (int c = 0; c < 4; ++c)
        pointers[c] = channels[c].data();
    for (auto _ : state) {
        state.PauseTiming();
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < n; ++i)
                pointers[c][i] = static_cast<float>((i * (c + 3)) % 17) * 0.01f;
        state.ResumeTiming();
        int length = n;
        vecops::resample_audio_file_into_preallocated_memory(pointers, from, to, buffer, length, 4);
        benchmark::DoNotOptimize(pointers[0][length / 2]);
    }
}
BENCHMARK(BM_Resample4Channels)
    ->Args({96000, 48000})
    ->Args({44100, 48000})
    ->Args({48000, 44100})
    ->Args({44100, 44128})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
