// The whole plug-in: CPU per second of stereo audio through a 4-second true-stereo IR at
// 48 kHz by host block size and latency, the slowest single call, and the time from an IR
// request until the new IR is heard; loads, closes, the audio thread's parameter calls
// beside a host's loads, chunk reads and renames, and an offline call beside a host's edits.
#include "dsp/convolution_engine.h"
#include "support/bench_effect.h"
#include "effect_probe.h"
#include "plugin/effect/effect.h"
#include "plugin/ir_preparation.h"
#include "plugin/plugin_programs.h"
#include "tools/irgen/irgen.h"
#include "vecops/aligned.h"
#include "vecops/real_fft.h"
#include "vecops/resampler.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The 4-second true-stereo pair the plug-in benchmarks play, half wet.
std::unique_ptr<bench::BenchEffect> make_bench_effect(int latency) {
    return std::make_unique<bench::BenchEffect>(
        latency,
        [](const std::string& a, const std::string& b) {
            irgen::NoiseIr spec;
            spec.sample_rate = 48000;
            spec.seconds = 4.0;
            spec.decay_seconds = 2.0;
            const auto pair = irgen::true_stereo_pair(spec);
            irgen::write_audio(a, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, pair.left);
            irgen::write_audio(b, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, pair.right);
        },
        0.5f);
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
    const auto bench = make_bench_effect(static_cast<int>(state.range(1)));
    VST_Plugin& effect = bench->effect();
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
        const std::uint64_t late_before = effect.late_engine_handovers();
        // The process's CPU clock counts every thread (the engines' workers included), but also
        // this thread's pacing, which is the host's cost, not the plug-in's: of this thread
        // only its time inside the calls is kept.
        double own_thread_in_calls = 0.0;
        const double cpu_start = bench::cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
        const double own_thread_start = bench::cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        const auto start = std::chrono::steady_clock::now();
        for (long b = 0; b < blocks; ++b) {
            if (paced)
                std::this_thread::sleep_until(start +
                                              std::chrono::nanoseconds(b * block * 1000000000LL / kRate));
            const std::uint64_t late = effect.late_engine_handovers();
            const auto t0 = std::chrono::steady_clock::now();
            const double call_cpu_start = bench::cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
            call(b);
            own_thread_in_calls += bench::cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - call_cpu_start;
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            total += seconds;
            if (seconds > budget) ++over_budget;
            if (effect.late_engine_handovers() != late) {
                ++waiting_calls;
                slowest_wait = std::max(slowest_wait, seconds);
            } else {
                slowest_other = std::max(slowest_other, seconds);
            }
        }
        const double audio_seconds = static_cast<double>(blocks) * block / kRate;
        const double own_thread_outside_calls =
            bench::cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - own_thread_start - own_thread_in_calls;
        state.counters["cpu_per_audio_second"] =
            (bench::cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start - own_thread_outside_calls) /
            audio_seconds;
        state.counters["audio_thread_per_second"] = total / audio_seconds;
        state.counters["slowest_call_us"] = std::max(slowest_wait, slowest_other) * 1e6;
        state.counters["slowest_no_wait_us"] = slowest_other * 1e6;
        state.counters["slowest_waiting_us"] = slowest_wait * 1e6;
        state.counters["waiting_calls"] = static_cast<double>(waiting_calls);
        state.counters["late_handovers"] = static_cast<double>(effect.late_engine_handovers() - late_before);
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
    const auto bench = make_bench_effect(static_cast<int>(state.range(0)));
    VST_Plugin& effect = bench->effect();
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

// ---- An IR load against its floor.

constexpr int kQuadRate = 96000;
constexpr int kQuadSeconds = 10;
constexpr int kLoadLatency = 1024;

// A 10-second four-channel 96 kHz float WAV at `path`.
void write_quad(const std::string& path) {
    irgen::NoiseIr spec;
    spec.channels = 4;
    spec.sample_rate = kQuadRate;
    spec.seconds = kQuadSeconds;
    spec.decay_seconds = 3.0;
    irgen::write_audio(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, kQuadRate, 4, irgen::decaying_noise_ir(spec));
}

double process_cpu() {
    return bench::cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
}

// What any loader must do for the same IR, each step timed alone: libsndfile reading both
// files, the 2:1 conversion of four channels, and the forward transforms of every partition
// of the true-stereo engine's layout.
double floor_seconds(const std::string& a, const std::string& b, const VST_Plugin& effect) {
    const double start = process_cpu();
    std::vector<float> frames;
    for (const std::string& path : {a, b}) {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (file == nullptr) return 0.0;
        frames.resize(static_cast<std::size_t>(info.frames * info.channels));
        sf_readf_float(file, frames.data(), info.frames);
        sf_close(file);
    }
    const double read = process_cpu() - start;

    const int n = kQuadRate * kQuadSeconds;
    const int buffer = n + 65536;
    std::vector<vecops::AlignedFloats> channels;
    float* pointers[4];
    for (int c = 0; c < 4; ++c) {
        channels.emplace_back(static_cast<std::size_t>(buffer));
        std::copy(frames.begin(), frames.begin() + n, channels.back().data()); // any samples will do
        pointers[c] = channels.back().data();
    }
    const double resample_start = process_cpu();
    int length = n;
    vecops::resample_audio_file_into_preallocated_memory(pointers, kQuadRate, 48000, buffer, length, 4);
    const double resample = process_cpu() - resample_start;

    // The layout an engine gives the prepared IR (base length 512 at latency 1024).
    std::unique_ptr<fft_conv_worker_thread> engine;
    if (!fft_conv_worker_thread_initialise(engine, 4, kLoadLatency / 2, 2, 2)) return 0.0;
    const int prepared = effect.prepared_irs().ir1_length;
    const float* taps[4] = {pointers[0], pointers[1], pointers[2], pointers[3]};
    engine->prepare_ir_data(taps, std::min(prepared, length)).take();
    double transforms = 0.0;
    for (const auto& [section, sections] : engine->get_layout()) {
        const vecops::RealFft& fft = vecops::RealFft::for_length(2 * section);
        const vecops::FftPlan plan = fft.plan(); // the plans an IR loaded now would get
        vecops::AlignedFloats in(fft.buffer_floats(), vecops::kDspAlign),
            out(fft.buffer_floats(), vecops::kDspAlign);
        std::copy(pointers[0], pointers[0] + section, in.data());
        const double t0 = process_cpu();
        for (int k = 0; k < 4 * sections; ++k)
            plan.forward(in.data(), out.data());
        transforms += process_cpu() - t0;
        benchmark::DoNotOptimize(out.data());
    }
    return read + resample + transforms;
}

// A reload of a 10-second four-channel 96 kHz file as A and B (true stereo, played at 48 kHz,
// latency 1024): the process's CPU time from the request until the new IR is handed over,
// against the floor above; and the peak resident memory the first load adds to an effect that
// has loaded nothing.
void BM_IrLoadAgainstItsFloor(benchmark::State& state) {
    std::string a, b;
    double before = 0.0;
    bench::BenchEffect bench_effect(kLoadLatency, [&](const std::string& pa, const std::string& pb) {
        write_quad(pa);
        write_quad(pb);
        a = pa;
        b = pb;
        // The files are made: from here on the effect is made and loads them.
        before = bench::resident_mb();
        bench::reset_peak_resident();
    });
    const double first_load_peak = bench::peak_resident_mb() - before;
    const double resident_after_load = bench::resident_mb() - before;
    VST_Plugin& effect = bench_effect.effect();
    double load = 0.0, floor = 0.0;
    int loads = 0;
    for (auto _ : state) {
        const unsigned swaps = effect.ir_swap_count();
        const double t0 = process_cpu();
        effect.setParameter(plugin::kCommandReloadIr1A, 0.0f);
        bench_effect.wait_for_swap(swaps);
        load += process_cpu() - t0;
        floor += floor_seconds(a, b, effect);
        ++loads;
    }
    state.counters["load_cpu_ms"] = load / loads * 1e3;
    state.counters["floor_cpu_ms"] = floor / loads * 1e3;
    state.counters["load_over_floor"] = floor > 0.0 ? load / floor : 0.0;
    state.counters["first_load_peak_mb"] = first_load_peak;
    state.counters["resident_after_mb"] = resident_after_load;
}
BENCHMARK(BM_IrLoadAgainstItsFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- A chunk load while the host automates the IR.

constexpr int kAutomationBlock = 512;
constexpr auto kAutomatedTime = std::chrono::seconds(8);

// Writes a true-stereo noise pair `seconds` long at 48 kHz, decaying over half of it.
bench::BenchEffect::WritePair noise_pair(double seconds) {
    return [seconds](const std::string& a, const std::string& b) {
        irgen::NoiseIr spec;
        spec.sample_rate = kRate;
        spec.seconds = seconds;
        spec.decay_seconds = seconds / 2.0;
        const auto pair = irgen::true_stereo_pair(spec);
        irgen::write_audio(a, SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, 2, pair.left);
        irgen::write_audio(b, SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, 2, pair.right);
    };
}

// Seconds of one preparation without a file read (a stretch edit), until its IR is handed over.
double one_preparation(bench::BenchEffect& bench_effect) {
    VST_Plugin& effect = bench_effect.effect();
    const unsigned swaps = effect.ir_swap_count();
    const auto start = std::chrono::steady_clock::now();
    effect.setParameter(plugin::kLength1, 0.55f);
    bench_effect.wait_for_swap(swaps);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A host thread automates the stretch ("Length1", which prepares the IR again) once per
// 512-frame block at real-time pace for a few seconds, while another loads the bank chunk
// again and again: the slowest load, against the length of one preparation of the IR
// (true stereo, `range(0)` seconds long, latency 1024).
void BM_ChunkLoadUnderAutomation(benchmark::State& state) {
    const double ir_seconds = static_cast<double>(state.range(0));
    bench::BenchEffect bench_effect(kLoadLatency, noise_pair(ir_seconds));
    VST_Plugin& effect = bench_effect.effect();
    using Clock = std::chrono::steady_clock;
    // As the automation causes each.
    const double preparation = one_preparation(bench_effect);

    void* data = nullptr;
    const int size = effect.getChunk(&data, false);
    const std::vector<unsigned char> bank(static_cast<unsigned char*>(data),
                                          static_cast<unsigned char*>(data) + size);
    double slowest = 0.0;
    long loads = 0;
    for (auto _ : state) {
        std::atomic<bool> automating{true};
        std::thread automation([&] {
            const auto start = Clock::now();
            for (long b = 0; Clock::now() - start < kAutomatedTime; ++b) {
                std::this_thread::sleep_until(
                    start + std::chrono::nanoseconds(b * kAutomationBlock * 1000000000LL / kRate));
                effect.setParameter(plugin::kLength1, 0.45f + 0.01f * static_cast<float>(b % 11));
            }
            automating = false;
        });
        while (automating.load()) {
            const auto t0 = Clock::now();
            effect.setChunk(const_cast<unsigned char*>(bank.data()), size, false);
            slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - t0).count());
            ++loads;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        automation.join();
        const unsigned swaps = effect.ir_swap_count();
        effect.setParameter(plugin::kLength1, 0.5f);
        bench_effect.wait_for_swap(swaps);
    }
    state.counters["slowest_load_ms"] = slowest * 1e3;
    state.counters["loads"] = static_cast<double>(loads);
    state.counters["preparation_ms"] = preparation * 1e3;
}
BENCHMARK(BM_ChunkLoadUnderAutomation)
    ->Arg(3)
    ->Arg(60)
    ->ArgName("ir_seconds")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// ---- An offline render beside a host thread's IR edits.

constexpr auto kEditTime = std::chrono::seconds(15);
constexpr auto kEditInterval = std::chrono::milliseconds(50);

// A host that renders offline changes program (its IR true stereo, `range(0)` seconds long,
// latency 1024) and renders 512-frame blocks flat out, while another of its threads sets the
// stretch ("Length1") to two values in turn every 50 ms for 15 s: the longest audio call,
// against one preparation of the IR. The render waits for the program change's IR, not for
// the edits that follow it.
void BM_OfflineCallBesideEdits(benchmark::State& state) {
    const double ir_seconds = static_cast<double>(state.range(0));
    bench::BenchEffect bench_effect(kLoadLatency, noise_pair(ir_seconds), 1.0f, 0.5f,
                                    bench::BenchEffect::Render::offline);
    VST_Plugin& effect = bench_effect.effect();
    using Clock = std::chrono::steady_clock;
    // As each edit causes.
    const double preparation = one_preparation(bench_effect);

    std::vector<float> in_l(kAutomationBlock), in_r(kAutomationBlock), out_l(kAutomationBlock),
        out_r(kAutomationBlock);
    for (int i = 0; i < kAutomationBlock; ++i) {
        in_l[static_cast<std::size_t>(i)] = 0.25f * std::sin(0.01f * static_cast<float>(i));
        in_r[static_cast<std::size_t>(i)] = 0.25f * std::cos(0.013f * static_cast<float>(i));
    }
    float* inputs[2] = {in_l.data(), in_r.data()};
    float* outputs[2] = {out_l.data(), out_r.data()};
    double longest = 0.0;
    long calls = 0;
    for (auto _ : state) {
        effect.setProgram(effect.getProgram());
        std::atomic<bool> editing{true};
        std::thread edits([&] {
            const auto start = Clock::now();
            for (long k = 0; Clock::now() - start < kEditTime; ++k) {
                std::this_thread::sleep_until(start + k * kEditInterval);
                effect.setParameter(plugin::kLength1, k % 2 ? 0.45f : 0.55f);
            }
            editing = false;
        });
        while (editing.load()) {
            const auto t0 = Clock::now();
            effect.processReplacing(inputs, outputs, kAutomationBlock);
            longest = std::max(longest, std::chrono::duration<double>(Clock::now() - t0).count());
            ++calls;
        }
        edits.join();
        bench_effect.wait_for_quiet();
    }
    state.counters["longest_call_ms"] = longest * 1e3;
    state.counters["calls"] = static_cast<double>(calls);
    state.counters["preparation_ms"] = preparation * 1e3;
}
BENCHMARK(BM_OfflineCallBesideEdits)
    ->Arg(60)
    ->ArgName("ir_seconds")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// ---- Closing the effect behind the longest IR.

// The longest IR the loader takes: stereo at 44.1 kHz, one frame under its 240-second limit.
constexpr int kLongestIrRate = 44100;
constexpr double kLongestIrSeconds = 10'583'999.0 / kLongestIrRate;

// The longest IR in a file of its own, removed with this object.
class LongestIrFile {
  public:
    LongestIrFile()
        : path_(std::filesystem::temp_directory_path() /
                ("qv_bench_longest_" + std::to_string(::getpid()) + ".wav")) {
        irgen::NoiseIr spec;
        spec.sample_rate = kLongestIrRate;
        spec.seconds = kLongestIrSeconds;
        spec.decay_seconds = kLongestIrSeconds / 2.0;
        irgen::write_audio(path_.string(), SF_FORMAT_WAV | SF_FORMAT_FLOAT, kLongestIrRate, 2,
                           irgen::decaying_noise_ir(spec));
    }
    ~LongestIrFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    LongestIrFile(const LongestIrFile&) = delete;
    LongestIrFile& operator=(const LongestIrFile&) = delete;
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

// The short pair an effect starts on before it is switched to the longest IR.
void write_short_pair(const std::string& a, const std::string& b) {
    irgen::NoiseIr spec;
    spec.sample_rate = kRate;
    spec.seconds = 0.1;
    for (const std::string& path : {a, b})
        irgen::write_audio(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, 2, irgen::decaying_noise_ir(spec));
}

// The effect on the short pair, switched to the longest IR in file A alone (parallel stereo,
// prepared from the short pair first); returns once the reload of the longest IR has been
// asked for. `before_reload` runs just before that request, after every preparation of the
// short pair.
void ask_for_the_longest(bench::BenchEffect& bench_effect, const std::string& longest,
                         const std::function<void()>& before_reload = {}) {
    VST_Plugin& effect = bench_effect.effect();
    effect.store_current_path(VST_Plugin_Program::kIr1APath, longest);
    effect.store_current_path(VST_Plugin_Program::kIr1BPath, "");
    const unsigned swaps = effect.ir_swap_count();
    effect.setParameter(plugin::kIRTplgy1, 0.0f);
    bench_effect.wait_for_swap(swaps);
    if (before_reload) before_reload();
    effect.setParameter(plugin::kCommandReloadIr1A, 0.0f);
}

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A reload of the longest IR (played at 48 kHz in parallel stereo, latency 1024) is asked
// for, and `range(0)` ms later the host closes the effect through effClose, as a host does
// when a track or a session is closed: the time until effClose returns, which the host's
// thread spends frozen. Beside it, once, the time of the whole preparation of that IR.
void BM_CloseBehindTheLongestIr(benchmark::State& state) {
    const LongestIrFile longest;
    double preparation = 0.0;
    {
        bench::BenchEffect bench_effect(kLoadLatency, write_short_pair);
        const unsigned swaps = bench_effect.effect().ir_swap_count() + 1; // the topology's swap first
        const auto t0 = Clock::now();
        ask_for_the_longest(bench_effect, longest.path());
        bench_effect.wait_for_swap(swaps);
        preparation = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    double longest_close = 0.0;
    for (auto _ : state) {
        bench::BenchEffect bench_effect(kLoadLatency, write_short_pair);
        ask_for_the_longest(bench_effect, longest.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        const auto t0 = Clock::now();
        bench_effect.close_through_the_host();
        const double close = std::chrono::duration<double>(Clock::now() - t0).count();
        longest_close = std::max(longest_close, close);
        state.SetIterationTime(close);
    }
    state.counters["longest_close_ms"] = longest_close * 1e3;
    state.counters["preparation_ms"] = preparation * 1e3;
}
BENCHMARK(BM_CloseBehindTheLongestIr)
    ->Arg(100)
    ->Arg(1500)
    ->ArgName("close_after_ms")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// ---- Closing the effect inside each pass over the whole longest IR.

// The settings that make every whole-IR pass do its work on the longest IR: reversed, its
// first 1% cropped, normalised, 50 ms of pre-delay; the envelope, the clip, the display and
// the rate's gain (44.1/48) always run.
void set_whole_ir_passes(VST_Plugin& effect) {
    effect.setParameter(plugin::kIRRev1, 1.0f);
    effect.setParameter(plugin::kCropStrt1, 0.1f);
    effect.setParameter(plugin::kIRNorm1, 1.0f);
    effect.setParameter(plugin::kPreDelay1, 0.1f);
}

constexpr plugin::Ir1Step kWholeIrPasses[] = {plugin::Ir1Step::reverse, plugin::Ir1Step::crop,
                                              plugin::Ir1Step::clip,    plugin::Ir1Step::normalise,
                                              plugin::Ir1Step::gain,    plugin::Ir1Step::envelope,
                                              plugin::Ir1Step::display, plugin::Ir1Step::pre_delay};
constexpr int kStepCount = static_cast<int>(plugin::Ir1Step::pre_delay) + 1;

const char* step_name(plugin::Ir1Step step) {
    static constexpr const char* kNames[kStepCount] = {
        "reverse", "crop", "stretch", "clip", "normalise", "gain", "envelope", "EQ", "display", "pre-delay"};
    return kNames[static_cast<int>(step)];
}

// Where each step of one uninterrupted preparation of the longest IR began, from the reload
// request, and where the last step (the pre-delay) ended: the question after it.
struct StepTimes {
    std::array<Clock::duration, kStepCount> begin{};
    Clock::duration end_of_last{};
    Clock::duration duration(plugin::Ir1Step step) const {
        const int s = static_cast<int>(step);
        return (s + 1 < kStepCount ? begin[static_cast<std::size_t>(s + 1)] : end_of_last) -
               begin[static_cast<std::size_t>(s)];
    }
};

// The seams are set while the IR thread waits, before the preparations they watch begin.
StepTimes time_the_steps(const std::string& longest) {
    // Before the effect: the seams that write them live until the effect is closed.
    std::atomic<bool> armed{false};
    std::atomic<Clock::rep> requested{0}, last_question{0};
    std::array<std::atomic<Clock::rep>, kStepCount> begun{};
    bench::BenchEffect bench_effect(kLoadLatency, write_short_pair);
    VST_Plugin& effect = bench_effect.effect();
    bench_effect.wait_for_quiet();
    auto probe = qvtest::probe(effect);
    probe.ir1_step_seam = [&](plugin::Ir1Step step) {
        if (armed) begun[static_cast<std::size_t>(step)] = Clock::now().time_since_epoch().count();
    };
    probe.ir1_question_seam = [&] {
        if (armed) last_question = Clock::now().time_since_epoch().count();
    };
    set_whole_ir_passes(effect);
    const unsigned swaps = effect.ir_swap_count();
    ask_for_the_longest(bench_effect, longest, [&] {
        bench_effect.wait_for_quiet();
        requested = Clock::now().time_since_epoch().count();
        armed = true;
    });
    bench_effect.wait_for_swap(swaps + 1);
    bench_effect.wait_for_quiet();
    armed = false;
    StepTimes times;
    for (int s = 0; s < kStepCount; ++s)
        times.begin[static_cast<std::size_t>(s)] =
            Clock::duration(begun[static_cast<std::size_t>(s)] - requested);
    times.end_of_last = Clock::duration(last_question - requested);
    return times;
}

// The median and the largest of some times, in ms.
void report_times(benchmark::State& state, const std::string& name, std::vector<double> times) {
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["median_" + name + "_ms"] = times[times.size() / 2];
    state.counters["longest_" + name + "_ms"] = times.back();
}

// A reload of the longest IR with every whole-IR pass at work (as above), closed by the host
// through effClose half way through the pass `range(0)` (an Ir1Step), as timed in one
// uninterrupted preparation before. The effect's step seam tells when the pass begins; the
// close follows half the pass's time later. Reported: the median and the longest time until
// effClose returns ("close"), and of it the time until the preparation saw the stop (its last
// question whether to stop, "stop"; the rest is the effect's teardown, mostly the freeing of
// the IR's buffers); how many closes fell inside the pass (before the next step began); and
// the pass's own time.
void BM_CloseInsideAWholeIrPass(benchmark::State& state) {
    const auto pass = static_cast<plugin::Ir1Step>(state.range(0));
    static const LongestIrFile longest;
    static const StepTimes times = time_the_steps(longest.path());
    const Clock::duration half_the_pass = times.duration(pass) / 2;
    std::vector<double> closes, stops;
    int inside = 0;
    for (auto _ : state) {
        bench::BenchEffect bench_effect(kLoadLatency, write_short_pair);
        VST_Plugin& effect = bench_effect.effect();
        // Times since the clock's epoch: the pass's beginning, the next step's, the last question.
        std::atomic<bool> armed{false};
        std::atomic<Clock::rep> begun{0}, next_begun{0}, last_question{0};
        bench_effect.wait_for_quiet();
        {
            auto probe = qvtest::probe(effect);
            probe.ir1_step_seam = [&](plugin::Ir1Step step) {
                if (!armed) return;
                const Clock::rep now = Clock::now().time_since_epoch().count();
                if (step == pass && begun.load() == 0)
                    begun = now;
                else if (begun.load() != 0 && next_begun.load() == 0)
                    next_begun = now;
            };
            probe.ir1_question_seam = [&] {
                if (armed) last_question = Clock::now().time_since_epoch().count();
            };
        }
        set_whole_ir_passes(effect);
        ask_for_the_longest(bench_effect, longest.path(), [&] {
            bench_effect.wait_for_quiet();
            armed = true;
        });
        while (begun.load() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        std::this_thread::sleep_until(Clock::time_point(Clock::duration(begun.load())) + half_the_pass);
        const auto t0 = Clock::now();
        bench_effect.close_through_the_host();
        const auto t1 = Clock::now();
        const Clock::rep asked = t0.time_since_epoch().count();
        closes.push_back(milliseconds(t1 - t0));
        stops.push_back(milliseconds(Clock::duration(std::max(last_question.load(), asked) - asked)));
        if (next_begun.load() == 0 || next_begun.load() > asked) ++inside;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.SetLabel(step_name(pass));
    report_times(state, "close", closes);
    report_times(state, "stop", stops);
    state.counters["closes_inside"] = inside;
    state.counters["pass_ms"] = milliseconds(times.duration(pass));
}

void whole_ir_passes(benchmark::internal::Benchmark* b) {
    for (plugin::Ir1Step pass : kWholeIrPasses)
        b->Arg(static_cast<int>(pass));
}
BENCHMARK(BM_CloseInsideAWholeIrPass)
    ->Apply(whole_ir_passes)
    ->ArgName("pass")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// ---- The audio thread's parameter calls beside loads, chunk reads and renames.

// The clocks of the thread that made it, to tell a wait for a lock from work and preemption:
// the wall time; the thread's time on a CPU (CLOCK_THREAD_CPUTIME_ID, exact at the moment it
// is read); its time runnable but waiting in the run queue for a CPU (the second field of
// /proc/thread-self/schedstat, counted as the thread gets a CPU back, so exact whenever the
// thread itself reads it); and its voluntary context switches (each one a sleep: a futex wait
// for a lock or an event). Whatever a call's wall time holds beyond its CPU and run-queue time
// the thread spent asleep, blocked.
class ThreadClocks {
  public:
    struct Mark {
        std::int64_t wall_ns = 0, cpu_ns = 0, queued_ns = 0;
        long voluntary_switches = 0;
    };
    ThreadClocks() : schedstat_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~ThreadClocks() {
        if (schedstat_ >= 0) ::close(schedstat_);
    }
    ThreadClocks(const ThreadClocks&) = delete;
    ThreadClocks& operator=(const ThreadClocks&) = delete;
    bool usable() const { return schedstat_ >= 0; }
    // The marks before and after a call. The wall clock is read last before the call and first
    // after it, the run-queue time the other way round: a preemption while the marks are taken
    // can only take from the blocked time, never add to it.
    Mark before() const {
        Mark mark;
        mark.queued_ns = queued_ns();
        mark.voluntary_switches = voluntary_switches();
        mark.cpu_ns = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
        mark.wall_ns = nanoseconds(CLOCK_MONOTONIC);
        return mark;
    }
    Mark after() const {
        Mark mark;
        mark.wall_ns = nanoseconds(CLOCK_MONOTONIC);
        mark.cpu_ns = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
        mark.voluntary_switches = voluntary_switches();
        mark.queued_ns = queued_ns();
        return mark;
    }
    // From `from` to `to`: the wall time less the CPU and run-queue time.
    static std::int64_t blocked_ns(const Mark& from, const Mark& to) {
        return (to.wall_ns - from.wall_ns) - (to.cpu_ns - from.cpu_ns) - (to.queued_ns - from.queued_ns);
    }

  private:
    std::int64_t queued_ns() const {
        char text[96] = {};
        unsigned long long on_cpu = 0, queued = 0;
        if (::pread(schedstat_, text, sizeof text - 1, 0) > 0 &&
            std::sscanf(text, "%llu %llu", &on_cpu, &queued) == 2)
            return static_cast<std::int64_t>(queued);
        return 0;
    }
    static long voluntary_switches() {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_nvcsw;
    }
    static std::int64_t nanoseconds(clockid_t clock) {
        timespec ts{};
        clock_gettime(clock, &ts);
        return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    }
    int schedstat_;
};

constexpr int kAutomatedBlock = 512;
constexpr int kAutomatedPacedSeconds = 10;
constexpr long kAutomatedFlatOutBlocks = 60000;
constexpr auto kBankLoadPeriod = std::chrono::milliseconds(2);
constexpr auto kRenamePeriod = std::chrono::milliseconds(1);
constexpr std::int64_t kBlockedLimitNs = 1'000'000;

// Two banks whose every program is the bench's current one with a gain, a name and a current
// program of its own bank (3 and 5), so that each load changes every record and moves the
// current program, and no IR file is ever lost.
std::array<std::vector<unsigned char>, 2> automation_banks(VST_Plugin& effect) {
    std::array<std::vector<unsigned char>, 2> banks;
    for (int b = 0; b < 2; ++b) {
        banks[static_cast<std::size_t>(b)].resize(48 * VST_Plugin_Program::kSize);
        for (int p = 0; p < 48; ++p) {
            VST_Plugin_Program record = effect.copy_of_program(effect.getProgram());
            record.set_parameter(plugin::kGain,
                                 0.2f + 0.3f * static_cast<float>(b) + 0.005f * static_cast<float>(p));
            std::snprintf(record.name(), VST_Plugin_Program::kNameSize, "%c%d", 'A' + b, p);
            record.set_current_program(b == 0 ? 3 : 5);
            std::memcpy(banks[static_cast<std::size_t>(b)].data() +
                            static_cast<std::size_t>(p) * VST_Plugin_Program::kSize,
                        record.bytes(), VST_Plugin_Program::kSize);
        }
    }
    return banks;
}

// A host automates Gain from its audio thread: after every 512-frame block it calls
// setParameter and then getParameter of Gain through the effect record, at the pace of real
// audio (range(0) = 1) or flat out. Beside it one host thread loads a bank (two in turn) and
// reads the chunk every 2 ms, and another reads the chunk and renames the program every 1 ms.
// Reported for the audio thread's parameter calls: the longest time one was blocked (asleep,
// waiting for a lock: ThreadClocks), how many were blocked over 1 ms, how many slept at all
// (a voluntary context switch), the longest wall time of one, and the calls made.
void BM_AudioParameterCallsBesideLoads(benchmark::State& state) {
    const bool paced = state.range(0) != 0;
    bench::BenchEffect bench_effect(kLoadLatency, write_short_pair);
    VST_Plugin& effect = bench_effect.effect();
    AEffect* host = effect.getAeffect();
    auto banks = automation_banks(effect);
    host->dispatcher(host, vst::effSetChunk, 0, static_cast<intptr>(banks[0].size()), banks[0].data(), 0.0f);
    bench_effect.wait_for_quiet();

    std::int64_t worst_blocked = 0, worst_wall = 0;
    long calls = 0, over_limit = 0, slept = 0, loads = 0, renames = 0;
    for (auto _ : state) {
        std::atomic<bool> automating{true};
        std::thread loader([&] {
            const auto start = Clock::now();
            for (long i = 1; automating.load(); ++i) {
                auto& bank = banks[static_cast<std::size_t>(i % 2)];
                host->dispatcher(host, vst::effSetChunk, 0, static_cast<intptr>(bank.size()), bank.data(),
                                 0.0f);
                void* data = nullptr;
                host->dispatcher(host, vst::effGetChunk, 0, 0, &data, 0.0f);
                ++loads;
                std::this_thread::sleep_until(start + i * kBankLoadPeriod);
            }
        });
        std::thread renamer([&] {
            const auto start = Clock::now();
            for (long i = 1; automating.load(); ++i) {
                void* data = nullptr;
                host->dispatcher(host, vst::effGetChunk, 0, 0, &data, 0.0f);
                char name[24];
                std::snprintf(name, sizeof name, "Renamed %ld", i % 2);
                host->dispatcher(host, vst::effSetProgramName, 0, 0, name, 0.0f);
                ++renames;
                std::this_thread::sleep_until(start + i * kRenamePeriod);
            }
        });
        std::thread audio([&] {
            const ThreadClocks clocks;
            if (!clocks.usable()) return;
            std::vector<float> in(kAutomatedBlock, 0.1f), out_l(kAutomatedBlock), out_r(kAutomatedBlock);
            float* inputs[2] = {in.data(), in.data()};
            float* outputs[2] = {out_l.data(), out_r.data()};
            const long blocks = paced ? static_cast<long>(kAutomatedPacedSeconds) * kRate / kAutomatedBlock
                                      : kAutomatedFlatOutBlocks;
            auto measured = [&](const ThreadClocks::Mark& from, const ThreadClocks::Mark& to) {
                const std::int64_t blocked = ThreadClocks::blocked_ns(from, to);
                worst_blocked = std::max(worst_blocked, blocked);
                worst_wall = std::max(worst_wall, to.wall_ns - from.wall_ns);
                if (blocked > kBlockedLimitNs) ++over_limit;
                if (to.voluntary_switches != from.voluntary_switches) ++slept;
                ++calls;
            };
            const auto start = Clock::now();
            for (long b = 0; b < blocks; ++b) {
                if (paced)
                    std::this_thread::sleep_until(
                        start + std::chrono::nanoseconds(b * kAutomatedBlock * 1000000000LL / kRate));
                host->processReplacing(host, inputs, outputs, kAutomatedBlock);
                const auto before_set = clocks.before();
                host->setParameter(host, plugin::kGain, 0.25f + 0.5f * static_cast<float>(b % 2));
                const auto after_set = clocks.after();
                const auto before_get = clocks.before();
                benchmark::DoNotOptimize(host->getParameter(host, plugin::kGain));
                const auto after_get = clocks.after();
                measured(before_set, after_set);
                measured(before_get, after_get);
            }
        });
        audio.join();
        automating = false;
        loader.join();
        renamer.join();
    }
    state.counters["parameter_calls"] = static_cast<double>(calls);
    state.counters["worst_blocked_us"] = static_cast<double>(worst_blocked) * 1e-3;
    state.counters["blocked_over_1ms"] = static_cast<double>(over_limit);
    state.counters["calls_that_slept"] = static_cast<double>(slept);
    state.counters["worst_call_us"] = static_cast<double>(worst_wall) * 1e-3;
    state.counters["bank_loads"] = static_cast<double>(loads);
    state.counters["renames"] = static_cast<double>(renames);
}
BENCHMARK(BM_AudioParameterCallsBesideLoads)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("paced")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // The plug-in's own plans, finished first so that every IR here runs on them.
    const auto planner = bench::share_finished_fft_plans();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
