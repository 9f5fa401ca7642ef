// The convolution engine against zita-convolver, side by side on the same 4-second
// true-stereo IR at 48 kHz: four IR channels, two engines as the effect uses them (engine A
// on the left input with IR channels 0 and 1, engine B on the right input with channels 2
// and 3, their outputs summed). Reports CPU time per second of audio including every worker
// thread (the process's CPU clock), the ratio to zita-convolver in its default and its
// vector mode at the same latency, and the slowest single processing call.
//
// Run: build-normal/bench/convolution_bench (the machine should be quiet: on a shared one,
// "slowest us" mostly measures the scheduler; "slowest cpu us" is the call's own work).
#include "dsp/direct_fir.h"
#include "dsp/convolution_engine.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sched.h>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>
#include <zita-convolver.h>

namespace {

constexpr int kRate = 48000;
constexpr int kIrLength = 4 * kRate;
// Both engines are fed at the pace of real audio: their worker threads are built for it
// (zita-convolver stops when fed faster than its threads can follow).
constexpr int kAudioSeconds = 8;

using Channels = std::vector<std::vector<float>>;

// Decaying stereo noise, as a room would give.
Channels make_ir() {
    std::mt19937 rng(42);
    std::normal_distribution<float> dist(0.0f, 0.3f);
    Channels ir(4, std::vector<float>(kIrLength));
    for (auto& channel : ir)
        for (int i = 0; i < kIrLength; ++i)
            channel[i] = dist(rng) * std::exp(-6.9f * i / kIrLength);
    return ir;
}

const Channels& ir() {
    static const Channels data = make_ir();
    return data;
}

double cpu_seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// One contender: processes stereo blocks, true stereo.
class Contender {
  public:
    virtual ~Contender() = default;
    virtual void process(const float* left, const float* right, float* out_left, float* out_right, int n) = 0;
};

// Two engines (and, at zero latency, two 256-tap head FIRs) wired as the effect wires them.
class OwnEngine : public Contender {
  public:
    OwnEngine(int latency, int block) {
        const bool zero_latency = latency == 0;
        const int B = zero_latency ? 128 : latency / 2;
        const int head = zero_latency ? 2 * B : 0;
        for (int e = 0; e < 2; ++e) {
            fft_conv_worker_thread_initialise(engines_[e], 2, B);
            engines_[e]->set_start_position_samples_offset(e == 0 ? 10912 : 32736);
            const float* tail[] = {ir()[2 * e].data() + head, ir()[2 * e + 1].data() + head};
            engines_[e]->load_ir_data(tail, kIrLength - head);
            if (zero_latency) {
                heads_[e] = std::make_unique<direct_fir>(2, head);
                const float* taps[] = {ir()[2 * e].data(), ir()[2 * e + 1].data()};
                heads_[e]->load_ir_data(taps, head);
            }
        }
        for (auto& buffer : scratch_)
            buffer.assign(static_cast<std::size_t>(block), 0.0f);
    }

    void process(const float* left, const float* right, float* out_left, float* out_right, int n) override {
        std::fill(out_left, out_left + n, 0.0f);
        std::fill(out_right, out_right + n, 0.0f);
        const float* sources[] = {left, right};
        for (int e = 0; e < 2; ++e) {
            // The effect routes one input into both channels of an engine (two buffers).
            std::copy(sources[e], sources[e] + n, scratch_[0].data());
            std::copy(sources[e], sources[e] + n, scratch_[1].data());
            const float* in[] = {scratch_[0].data(), scratch_[1].data()};
            float* out[] = {scratch_[2].data(), scratch_[3].data()};
            if (heads_[e]) {
                heads_[e]->process_not_replacing(in, out, n);
                accumulate(n, out_left, out_right);
            }
            engines_[e]->process_not_replacing(in, out, n);
            accumulate(n, out_left, out_right);
        }
    }

  private:
    void accumulate(int n, float* out_left, float* out_right) {
        for (int i = 0; i < n; ++i) {
            out_left[i] += scratch_[2][i];
            out_right[i] += scratch_[3][i];
        }
    }
    std::unique_ptr<fft_conv_worker_thread> engines_[2];
    std::unique_ptr<direct_fir> heads_[2];
    std::vector<float> scratch_[4];
};

class Zita : public Contender {
  public:
    Zita(int quantum, bool vector_mode) {
        proc_.set_options((vector_mode ? Convproc::OPT_VECTOR_MODE : 0) | Convproc::OPT_LATE_CONTIN);
        proc_.configure(2, 2, kIrLength, quantum, quantum, Convproc::MAXPART, 1.0f);
        for (int in = 0; in < 2; ++in)
            for (int out = 0; out < 2; ++out)
                proc_.impdata_create(in, out, 1, const_cast<float*>(ir()[2 * in + out].data()), 0, kIrLength);
        proc_.start_process(0, SCHED_OTHER);
    }
    ~Zita() override {
        proc_.stop_process();
        while (!proc_.check_stop())
            usleep(1000);
        proc_.cleanup();
    }

    void process(const float* left, const float* right, float* out_left, float* out_right, int n) override {
        std::copy(left, left + n, proc_.inpdata(0));
        std::copy(right, right + n, proc_.inpdata(1));
        proc_.process(false);
        std::copy(proc_.outdata(0), proc_.outdata(0) + n, out_left);
        std::copy(proc_.outdata(1), proc_.outdata(1) + n, out_right);
    }

  private:
    Convproc proc_;
};

struct Figures {
    double cpu_per_second = 0;
    double slowest_call_us = 0;
    // The slowest call in this thread's CPU time: what the contender itself did, without the
    // time the scheduler gave to other processes (the machine may be shared).
    double slowest_call_cpu_us = 0;
    double mean_call_us = 0;
    double call_us_999 = 0; // 99.9th percentile of the call times: spikes the scheduler did not make
};

std::map<std::string, Figures>& results() {
    static std::map<std::string, Figures> table;
    return table;
}

// Feeds kAudioSeconds of noise through the contender in blocks of `block` frames.
Figures measure(Contender& contender, int block) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> left(static_cast<std::size_t>(kRate)), right(left.size()), out_left(block),
        out_right(block);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = dist(rng);
        right[i] = dist(rng);
    }
    const long frames = static_cast<long>(kAudioSeconds) * kRate;
    const long blocks = frames / block;
    // One second of warm-up, so that every class has run before the clocks start.
    for (long b = 0; b < kRate / block; ++b)
        contender.process(left.data() + (b * block) % kRate, right.data() + (b * block) % kRate,
                          out_left.data(), out_right.data(), block);
    Figures figures;
    double total_us = 0;
    std::vector<double> call_us;
    call_us.reserve(static_cast<std::size_t>(blocks));
    // The process's CPU clock counts every worker thread, but also this thread's pacing:
    // its sleeps and wake-ups cost more the more calls there are, whoever is measured. Only
    // this thread's time inside the processing calls is kept of it.
    double own_thread_in_calls = 0;
    const double cpu_start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double own_thread_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = std::chrono::steady_clock::now();
    for (long b = 0; b < blocks; ++b) {
        // Real-time pace: each block is handed over when its audio would arrive.
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(b * block * 1000000000LL / kRate));
        const std::size_t offset = static_cast<std::size_t>((b * block) % (kRate - block));
        const auto t0 = std::chrono::steady_clock::now();
        const double call_cpu_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        contender.process(left.data() + offset, right.data() + offset, out_left.data(), out_right.data(),
                          block);
        const double call_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - call_cpu_start;
        own_thread_in_calls += call_cpu;
        figures.slowest_call_cpu_us = std::max(figures.slowest_call_cpu_us, call_cpu * 1e6);
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        figures.slowest_call_us = std::max(figures.slowest_call_us, us);
        total_us += us;
        call_us.push_back(us);
        benchmark::DoNotOptimize(out_left.data());
    }
    const double own_thread_outside_calls =
        cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - own_thread_start - own_thread_in_calls;
    figures.cpu_per_second = (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start - own_thread_outside_calls) /
                             (static_cast<double>(blocks) * block / kRate);
    figures.mean_call_us = total_us / static_cast<double>(blocks);
    if (!call_us.empty()) {
        const auto nth = call_us.begin() + static_cast<std::ptrdiff_t>(call_us.size() * 999 / 1000);
        std::nth_element(call_us.begin(), nth, call_us.end());
        figures.call_us_999 = *nth;
    }
    return figures;
}

struct Setting {
    const char* label;
    int latency; // 0: zero latency with the 256-tap FIR head
    int block;   // frames per processing call
    int zita_quantum;
};

// Zita's smallest partition is its latency: at zero latency it runs at its smallest, 64.
const Setting kSettings[] = {
    {"latency 256", 256, 256, 256},
    {"latency 1024", 1024, 512, 1024},
    {"latency 4096", 4096, 512, 4096},
    {"zero latency", 0, 64, 64},
};

// The engine runs twice: in host-sized calls (`block`), and in calls of zita-convolver's own
// size, which it needs (its latency is its call size), so that both pay the same per-call
// costs, caches cold after each wait among them.
const char* const kContenders[] = {"engine", "zita", "zita vector", "engine@zita"};
constexpr int kContenderCount = 4;

void run_case(benchmark::State& state, const Setting& setting, int which) {
    for (auto _ : state) {
        std::unique_ptr<Contender> contender;
        int block = setting.block;
        if (which == 3) block = setting.zita_quantum;
        if (which == 0 || which == 3) {
            contender = std::make_unique<OwnEngine>(setting.latency, block);
        } else {
            block = setting.zita_quantum;
            contender = std::make_unique<Zita>(setting.zita_quantum, which == 2);
        }
        const Figures figures = measure(*contender, block);
        state.counters["cpu_per_audio_second"] = figures.cpu_per_second;
        state.counters["slowest_call_us"] = figures.slowest_call_us;
        state.counters["slowest_call_cpu_us"] = figures.slowest_call_cpu_us;
        state.counters["mean_call_us"] = figures.mean_call_us;
        state.counters["call_us_p99.9"] = figures.call_us_999;
        results()[std::string(setting.label) + "|" + kContenders[which]] = figures;
    }
}

void print_summary() {
    std::printf("\n%-14s %-12s %6s %10s %8s %10s %11s %13s %8s %9s %10s\n", "setting", "contender", "block",
                "CPU s/s", "vs zita", "vs vector", "slowest us", "slowest cpu us", "mean us", "max/mean",
                "p99.9/mean");
    for (const Setting& setting : kSettings) {
        const std::string key = setting.label;
        const Figures& zita = results()[key + "|zita"];
        const Figures& vector = results()[key + "|zita vector"];
        for (int which = 0; which < kContenderCount; ++which) {
            const char* name = kContenders[which];
            const Figures& f = results()[key + "|" + name];
            std::printf("%-14s %-12s %6d %10.5f %8.2f %10.2f %11.1f %13.1f %8.1f %9.1f %10.1f\n",
                        setting.label, name, which == 0 ? setting.block : setting.zita_quantum,
                        f.cpu_per_second,
                        zita.cpu_per_second > 0 ? f.cpu_per_second / zita.cpu_per_second : 0.0,
                        vector.cpu_per_second > 0 ? f.cpu_per_second / vector.cpu_per_second : 0.0,
                        f.slowest_call_us, f.slowest_call_cpu_us, f.mean_call_us,
                        f.mean_call_us > 0 ? f.slowest_call_us / f.mean_call_us : 0.0,
                        f.mean_call_us > 0 ? f.call_us_999 / f.mean_call_us : 0.0);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    for (const Setting& setting : kSettings)
        for (int which = 0; which < kContenderCount; ++which) {
            static const char* const names[] = {"engine", "zita", "zita_vector", "engine_at_zita_block"};
            benchmark::RegisterBenchmark(
                (std::string("truestereo_4s/") + setting.label + "/" + names[which]).c_str(),
                [&setting, which](benchmark::State& state) { run_case(state, setting, which); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    return 0;
}
