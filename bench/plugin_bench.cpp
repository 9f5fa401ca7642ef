// The whole plug-in: CPU per second of stereo audio through a 4-second true-stereo IR at
// 48 kHz by host block size and latency, the slowest single call, and the time from an IR
// request until the new IR is heard.
#include "dsp/fft_conv_worker_thread.h"
#include "platform/folders.h"
#include "platform/prefs.h"
#include "plugin/ir_eq_vst.h"
#include "plugin/plugin_programs.h"
#include "tools/irgen/irgen.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

intptr host_callback(AEffect*, int32 opcode, int32, intptr, void* ptr, float) {
    if (opcode == vst::audioMasterVersion) return vst::kVstVersion;
    if ((opcode == vst::audioMasterGetVendorString || opcode == vst::audioMasterGetProductString) && ptr) {
        std::snprintf(static_cast<char*>(ptr), 64, "bench");
        return 1;
    }
    return 0;
}

// An effect in a folder of its own with a true-stereo IR pair loaded and prepared.
class BenchEffect {
  public:
    explicit BenchEffect(int latency) {
        root_ = fs::temp_directory_path() / ("qv_plugin_bench_" + std::to_string(latency));
        fs::remove_all(root_);
        const std::string config = (root_ / "config").string(), library = (root_ / "library").string();
        const std::string contents = (root_ / "QuorvellaneVesk.vst" / "Contents").string();
        fs::create_directories(contents + "/Resources");
        fs::create_directories(library);
        fs::copy_file(std::string(QV_SOURCE_DIR) + "/resources/QuorvellaneVesk.xml",
                      contents + "/Resources/QuorvellaneVesk.xml");
        platform::set_folder_root_override(platform::FolderRoot::Preferences,
                                           [config] { return config + "/"; });
        platform::set_folder_root_override(platform::FolderRoot::Library,
                                           [library] { return library + "/"; });
        platform::set_bundle_path_override([contents] { return contents; });
        const fs::path prefs = fs::path(config) / "Pallisandrex" / "Quorvellane Vesk" / "QuorvellaneVesk.xml";
        fs::create_directories(prefs.parent_path());
        std::ofstream file(prefs);
        file << "<?xml version=\"1.0\" ?>\n<Registry>\n";
        const std::pair<const char*, std::string> settings[] = {{"Latency", std::to_string(latency)},
                                                                {"WetLock", "0"},
                                                                {"InitialPresets", "0"},
                                                                {"SRNorm", "0"},
                                                                {"IRGainMin", "-50"},
                                                                {"IRGainMax", "50"},
                                                                {"UseFewerOptimisations", "0"},
                                                                {"ProgramChangeBlocksAudio", "0"}};
        for (const auto& [name, value] : settings) {
            const std::string tag =
                std::string("HKEY_CURRENT_USER:SOFTWARE:Pallisandrex:QuorvellaneVesk:") + name;
            file << "<" << tag << ">" << value << "</" << tag << ">\n";
        }
        file << "</Registry>\n";
        file.close();

        irgen::NoiseIr spec;
        spec.sample_rate = 48000;
        spec.seconds = 4.0;
        spec.decay_seconds = 2.0;
        const auto pair = irgen::true_stereo_pair(spec);
        const std::string a = (root_ / "HallL.wav").string(), b = (root_ / "HallR.wav").string();
        irgen::write_audio(a, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, pair.left);
        irgen::write_audio(b, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, pair.right);

        effect = std::make_unique<VST_Plugin>(host_callback);
        VST_Plugin_Program& r = effect->current();
        std::snprintf(r.ir1_a_path(), 300, "%s", a.c_str());
        std::snprintf(r.ir1_b_path(), 300, "%s", b.c_str());
        effect->setParameter(4, 0.5f); // true stereo
        effect->setParameter(3, 1.0f);
        effect->setParameter(1, 0.5f);
        const unsigned before = effect->ir_swaps.load();
        effect->setSampleRate(48000.0f);
        wait_for_swap(before);
    }
    ~BenchEffect() {
        effect.reset();
        platform::set_folder_root_override(platform::FolderRoot::Preferences, {});
        platform::set_folder_root_override(platform::FolderRoot::Library, {});
        platform::set_bundle_path_override({});
        fs::remove_all(root_);
    }
    void wait_for_swap(unsigned before) {
        while (effect->ir_swaps.load() == before || effect->program_change_pending.load())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    std::unique_ptr<VST_Plugin> effect;

  private:
    fs::path root_;
};

void BM_PluginProcess(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    BenchEffect bench(static_cast<int>(state.range(1)));
    std::vector<float> in_l(static_cast<std::size_t>(block)), in_r(in_l.size()), out_l(in_l.size()),
        out_r(in_l.size());
    unsigned seed = 1;
    for (std::size_t i = 0; i < in_l.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        in_l[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        in_r[i] = -in_l[i];
    }
    float* inputs[2] = {in_l.data(), in_r.data()};
    float* outputs[2] = {out_l.data(), out_r.data()};
    double slowest = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench.effect->processReplacing(inputs, outputs, block);
        slowest = std::max(slowest,
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(out_l.data());
        frames += block;
    }
    state.counters["slowest_call_us"] = slowest * 1e6;
    // CPU seconds per second of stereo audio at 48 kHz.
    state.counters["cpu_per_audio_second"] = benchmark::Counter(
        static_cast<double>(frames) / 48000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PluginProcess)
    ->ArgsProduct({{64, 128, 256, 512, 1024}, {0, 1024}})
    ->ArgNames({"block", "latency"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// From a reload request (the editor's command 310) until the new IR is handed to the engines.
void BM_IrRequestToHeard(benchmark::State& state) {
    BenchEffect bench(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const unsigned before = bench.effect->ir_swaps.load();
        bench.effect->setParameter(310, 0.0f);
        bench.wait_for_swap(before);
    }
}
BENCHMARK(BM_IrRequestToHeard)
    ->Arg(0)
    ->Arg(1024)
    ->ArgName("latency")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace

BENCHMARK_MAIN();
