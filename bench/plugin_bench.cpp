// The whole plug-in: CPU per second of stereo audio through a 4-second true-stereo IR at
// 48 kHz by host block size and latency, the slowest single call, and the time from an IR
// request until the new IR is heard.
#include "dsp/convolution_engine.h"
#include "effect_sandbox.h"
#include "plugin/effect/effect.h"
#include "plugin/fft_plans.h"
#include "plugin/plugin_programs.h"
#include "tools/irgen/irgen.h"
#include "vecops/real_fft.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <filesystem>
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
    explicit BenchEffect(int latency) : root_(fresh_root(latency)), sandbox_(root_) {
        sandbox_.set("Latency", std::to_string(latency));
        sandbox_.write_preferences();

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
        effect->setParameter(plugin::kIRTplgy1, 0.5f); // true stereo
        effect->setParameter(plugin::kIROnOff1, 1.0f);
        effect->setParameter(plugin::kReverbMix1, 0.5f);
        const unsigned before = effect->ir_swap_count();
        effect->setSampleRate(48000.0f);
        wait_for_swap(before);
    }
    ~BenchEffect() { effect.reset(); }
    void wait_for_swap(unsigned before) {
        while (effect->ir_swap_count() == before || effect->is_program_change_pending())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    std::unique_ptr<VST_Plugin> effect;

  private:
    static fs::path fresh_root(int latency) {
        const fs::path root = fs::temp_directory_path() / ("qv_plugin_bench_" + std::to_string(latency));
        fs::remove_all(root);
        return root;
    }
    // Removes the folder after the sandbox has restored the default folders.
    struct RemovedAtEnd {
        fs::path path;
        ~RemovedAtEnd() { fs::remove_all(path); }
    };
    fs::path root_;
    RemovedAtEnd removal_{root_};
    qvtest::EffectSandbox sandbox_;
};

double cpu_seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::uint64_t late_handovers(const VST_Plugin& effect) {
    return effect.late_engine_handovers();
}

constexpr int kRate = 48000;
constexpr int kPacedSeconds = 6;
constexpr int kFlatOutSeconds = 120; // flat out takes about a hundredth of that

// Feeds seconds of noise through processReplacing in host blocks, either at the pace of
// real audio (each block handed over when it would arrive, as a host's audio thread does) or
// flat out. CPU time counts every thread of the process (the engines' workers included). A
// call during which an engine found its worker still busy at a hand-over counts as a waiting
// call; the slowest such call and the slowest other call are kept apart, so a long call can
// be told from a wait.
void measure(benchmark::State& state, bool paced) {
    const int block = static_cast<int>(state.range(0));
    BenchEffect bench(static_cast<int>(state.range(1)));
    VST_Plugin& effect = *bench.effect;
    std::vector<float> in_l(kRate), in_r(kRate), out_l(static_cast<std::size_t>(block)), out_r(out_l.size());
    unsigned seed = 1;
    for (std::size_t i = 0; i < in_l.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        in_l[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        seed = seed * 1664525u + 1013904223u;
        in_r[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    float* outputs[2] = {out_l.data(), out_r.data()};
    const long blocks = static_cast<long>(paced ? kPacedSeconds : kFlatOutSeconds) * kRate / block;
    auto call = [&](long b) {
        const std::size_t offset = static_cast<std::size_t>((b * block) % (kRate - block));
        float* inputs[2] = {in_l.data() + offset, in_r.data() + offset};
        effect.processReplacing(inputs, outputs, block);
        benchmark::DoNotOptimize(out_l.data());
    };
    for (auto _ : state) {
        // One second first, so that every partition has run before the clocks start.
        double slowest_first = 0.0;
        for (long b = 0; b < kRate / block; ++b) {
            const auto t0 = std::chrono::steady_clock::now();
            call(b);
            slowest_first = std::max(
                slowest_first, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        state.counters["slowest_first_second_us"] = slowest_first * 1e6;
        double slowest_wait = 0.0, slowest_other = 0.0, total = 0.0;
        long waiting_calls = 0, over_budget = 0;
        const double budget = static_cast<double>(block) / kRate;
        const std::uint64_t late_before = late_handovers(effect);
        // The process's CPU clock counts every thread (the engines' workers included), but also
        // this thread's pacing, which is the host's cost, not the plug-in's: of this thread
        // only its time inside the calls is kept.
        double own_thread_in_calls = 0.0;
        const double cpu_start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
        const double own_thread_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        const auto start = std::chrono::steady_clock::now();
        for (long b = 0; b < blocks; ++b) {
            if (paced)
                std::this_thread::sleep_until(start +
                                              std::chrono::nanoseconds(b * block * 1000000000LL / kRate));
            const std::uint64_t late = late_handovers(effect);
            const auto t0 = std::chrono::steady_clock::now();
            const double call_cpu_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
            call(b);
            own_thread_in_calls += cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - call_cpu_start;
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            total += seconds;
            if (seconds > budget) ++over_budget;
            if (late_handovers(effect) != late) {
                ++waiting_calls;
                slowest_wait = std::max(slowest_wait, seconds);
            } else {
                slowest_other = std::max(slowest_other, seconds);
            }
        }
        const double audio_seconds = static_cast<double>(blocks) * block / kRate;
        const double own_thread_outside_calls =
            cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - own_thread_start - own_thread_in_calls;
        state.counters["cpu_per_audio_second"] =
            (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start - own_thread_outside_calls) / audio_seconds;
        state.counters["audio_thread_per_second"] = total / audio_seconds;
        state.counters["slowest_call_us"] = std::max(slowest_wait, slowest_other) * 1e6;
        state.counters["slowest_no_wait_us"] = slowest_other * 1e6;
        state.counters["slowest_waiting_us"] = slowest_wait * 1e6;
        state.counters["waiting_calls"] = static_cast<double>(waiting_calls);
        state.counters["late_handovers"] = static_cast<double>(late_handovers(effect) - late_before);
        state.counters["calls_over_budget"] = static_cast<double>(over_budget);
    }
}

// A host's audio thread: blocks arrive at the pace of real audio.
void BM_PluginRealTime(benchmark::State& state) {
    measure(state, true);
}
BENCHMARK(BM_PluginRealTime)
    ->ArgsProduct({{64, 128, 256, 512, 1024}, {0, 1024}})
    ->ArgNames({"block", "latency"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// An offline render: blocks as fast as the plug-in takes them. The engines' workers get less
// time than the audio they convolve lasts, so hand-over waits show here.
void BM_PluginFlatOut(benchmark::State& state) {
    measure(state, false);
}
BENCHMARK(BM_PluginFlatOut)
    ->ArgsProduct({{64, 256, 1024}, {0, 1024}})
    ->ArgNames({"block", "latency"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// From a reload request (the editor's command 310: the files are read again and the whole
// preparation runs) until the new IR is heard, while an audio thread plays blocks of 256 at
// real-time pace: the time until the first block after the hand-over starts, plus the
// reported latency. The slowest audio call during the requests shows what a swap costs the
// audio thread.
void BM_IrRequestToHeard(benchmark::State& state) {
    constexpr int kBlock = 256;
    BenchEffect bench(static_cast<int>(state.range(0)));
    VST_Plugin& effect = *bench.effect;
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> first_block_after_swap_ns{0};
    std::atomic<double> slowest{0.0};
    std::thread audio([&] {
        std::vector<float> in(kBlock, 0.1f), out_l(kBlock), out_r(kBlock);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {out_l.data(), out_r.data()};
        unsigned seen = effect.ir_swap_count();
        const auto start = Clock::now();
        for (long b = 0; !stop.load(); ++b) {
            std::this_thread::sleep_until(start +
                                          std::chrono::nanoseconds(b * kBlock * 1000000000LL / kRate));
            const auto t0 = Clock::now();
            const unsigned swaps = effect.ir_swap_count();
            effect.processReplacing(inputs, outputs, kBlock);
            const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            if (seconds > slowest.load()) slowest.store(seconds);
            if (swaps != seen) {
                seen = swaps;
                first_block_after_swap_ns.store(t0.time_since_epoch().count());
            }
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    slowest.store(0.0);
    const double latency = static_cast<double>(effect.getAeffect()->initialDelay) / kRate;
    double longest = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        effect.setParameter(plugin::kCommandReloadIr1A, 0.0f);
        while (first_block_after_swap_ns.load() < t0.time_since_epoch().count())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        const double heard =
            static_cast<double>(first_block_after_swap_ns.load() - t0.time_since_epoch().count()) * 1e-9 +
            latency;
        longest = std::max(longest, heard);
        state.SetIterationTime(heard);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop = true;
    audio.join();
    state.counters["longest_ms"] = longest * 1e3;
    state.counters["slowest_audio_call_us"] = slowest.load() * 1e6;
}
BENCHMARK(BM_IrRequestToHeard)
    ->Arg(0)
    ->Arg(1024)
    ->ArgName("latency")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    // The plug-in's own plans: the shared planner every effect here joins, finished first so
    // that every IR runs on measured plans (QV_FFT_PLANS=estimated: FFTW's estimates).
    const auto start = std::chrono::steady_clock::now();
    const std::shared_ptr<vecops::MeasuredPlanner> planner = plugin::share_fft_planner();
    if (planner) {
        planner->wait();
        std::printf("FFT plans: measured, %s in %.2f s (%s)\n",
                    planner->read_every_plan_from_file() ? "read from the wisdom file" : "planned",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                    vecops::MeasuredPlanner::default_wisdom_file().c_str());
    } else {
        std::printf("FFT plans: FFTW's estimates (QV_FFT_PLANS=estimated)\n");
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
