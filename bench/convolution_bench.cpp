// The convolution engine and the whole plug-in (fully wet) against zita-convolver's vector
// mode, side by side on the same 4-second IR at 48 kHz and the same latency, at host blocks of
// 64, 512 and 1024 frames and latencies 0, 256, 1024 and 4096, in true stereo (four IR
// channels: left to left and right, right to left and right) and in mono to stereo (the
// inputs' mean through the first pair). Reports CPU time per second of audio
// including every worker thread (the process's CPU clock), the median and the range of the
// per-round ratios to zita, and call times; for zero latency at 64-frame calls, the worst
// calls over 20,000 of them.
//
// Run (Release): build-release/bench/convolution_bench. The three contenders of a setting
// take turns in short slices in one process, so a shared, loaded machine still gives a fair
// comparison. Call times are given twice: wall time, which includes what the scheduler gave
// to other processes, and the calling thread's own CPU time. zita-convolver's latency is its
// call size: it is fed through a buffer of its own when the host's blocks are shorter, and
// called several times per block when they are longer.
#include "dsp/convolution_engine.h"
#include "dsp/direct_fir.h"
#include "plugin/fft_plans.h"
#include "plugin/ir_routing.h"
#include "support/bench_effect.h"
#include "tools/irgen/irgen.h"
#include "vecops/real_fft.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <sched.h>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>
#include <sndfile.h>
#include <zita-convolver.h>

namespace {

constexpr int kRate = 48000;
constexpr int kIrLength = 4 * kRate;
// Both engines are fed at the pace of real audio: their worker threads are built for it
// (zita-convolver stops when fed faster than its threads can follow).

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

// The topologies measured (true stereo and mono to stereo), with the IR1 topology parameter's
// value of each.
using plugin::Topology;
float topology_value(Topology t) {
    return t == Topology::true_stereo ? 0.5f : 1.0f;
}
const char* topology_name(Topology t) {
    return t == Topology::true_stereo ? "truestereo" : "mono";
}

// (left + right) x 0.5, the mono to stereo input, for zita-convolver.
void mono_mix(const float* left, const float* right, float* mono, int n) {
    for (int i = 0; i < n; ++i)
        mono[i] = (left[i] + right[i]) * 0.5f;
}

// One contender: processes stereo blocks in one topology.
class Contender {
  public:
    virtual ~Contender() = default;
    virtual void process(const float* left, const float* right, float* out_left, float* out_right, int n) = 0;
};

// The engine and the head FIRs as the effect runs them: one pass of four channels from two
// inputs into two outputs, laid out and fed by the effect's routing (true stereo: every IR
// channel; mono to stereo: the first pair, both inputs fed the inputs' mean). At zero latency
// the 256-tap head FIRs add the first 256 IR samples (the second only in true stereo). With
// QV_BENCH_TWO_ENGINES=1, true stereo runs on two two-channel engines, one per input, their
// outputs summed.
class OwnEngine : public Contender {
  public:
    OwnEngine(Topology topology, int latency, int block, bool two_engines) : topology_(topology) {
        const bool zero_latency = latency == 0;
        const int B = zero_latency ? 128 : latency / 2;
        const int head = zero_latency ? 2 * B : 0;
        if (two_engines && topology == Topology::true_stereo) {
            for (int e = 0; e < 2; ++e) {
                fft_conv_worker_thread_initialise(engines_[e], 2, B);
                engines_[e]->set_start_position_samples_offset(e == 0 ? 10912 : 32736);
                const float* tail[] = {ir()[2 * e].data() + head, ir()[2 * e + 1].data() + head};
                engines_[e]->prepare_ir_data(tail, kIrLength - head).take();
            }
        } else {
            fft_conv_worker_thread_initialise(engines_[0], 4, B, 2, 2);
            engines_[0]->set_start_position_samples_offset(10912);
            const float* channels[] = {ir()[0].data(), ir()[1].data(), ir()[2].data(), ir()[3].data()};
            engines_[0]
                ->prepare_ir_data(plugin::engine_ir_channels(topology, channels, head).data(),
                                  kIrLength - head)
                .take();
        }
        if (zero_latency)
            for (int e = 0; e < 2; ++e) {
                heads_[e] = std::make_unique<direct_fir>(2, head);
                const float* taps[] = {ir()[2 * e].data(), ir()[2 * e + 1].data()};
                heads_[e]->load_ir_data(taps, head);
            }
        for (auto& buffer : scratch_)
            buffer.assign(static_cast<std::size_t>(block), 0.0f);
        mono_.assign(static_cast<std::size_t>(block), 0.0f);
    }

    void process(const float* left, const float* right, float* out_left, float* out_right, int n) override {
        std::fill(out_left, out_left + n, 0.0f);
        std::fill(out_right, out_right + n, 0.0f);
        const plugin::StepRouting route = plugin::route_step(topology_, left, right, mono_.data(), n);
        float* out[] = {scratch_[0].data(), scratch_[1].data()};
        if (heads_[0]) {
            heads_[0]->process_not_replacing(route.head_a.data(), out, n);
            accumulate(n, out_left, out_right);
        }
        if (heads_[1] && route.head_b_plays) {
            heads_[1]->process_not_replacing(route.head_b.data(), out, n);
            accumulate(n, out_left, out_right);
        }
        if (!engines_[1]) {
            engines_[0]->process_not_replacing(route.engine.data(), out, n);
            accumulate(n, out_left, out_right);
            return;
        }
        const float* sources[] = {left, right};
        for (int e = 0; e < 2; ++e) {
            const float* in[] = {sources[e], sources[e]};
            engines_[e]->process_not_replacing(in, out, n);
            accumulate(n, out_left, out_right);
        }
    }

  private:
    void accumulate(int n, float* out_left, float* out_right) {
        for (int i = 0; i < n; ++i) {
            out_left[i] += scratch_[0][i];
            out_right[i] += scratch_[1][i];
        }
    }
    const Topology topology_;
    std::unique_ptr<fft_conv_worker_thread> engines_[2];
    std::unique_ptr<direct_fir> heads_[2];
    std::vector<float> scratch_[2];
    std::vector<float> mono_;
};

// The whole plug-in on the same IR (written as a true-stereo pair of files and prepared by
// the effect, fully wet), called through processReplacing as a host would.
class PlugIn : public Contender {
  public:
    PlugIn(Topology topology, int latency)
        : effect_(
              latency,
              [](const std::string& a, const std::string& b) {
                  for (int file = 0; file < 2; ++file) {
                      std::vector<float> interleaved(2 * static_cast<std::size_t>(kIrLength));
                      for (int i = 0; i < kIrLength; ++i)
                          for (int c = 0; c < 2; ++c)
                              interleaved[2 * static_cast<std::size_t>(i) + static_cast<std::size_t>(c)] =
                                  ir()[static_cast<std::size_t>(2 * file + c)][static_cast<std::size_t>(i)];
                      irgen::write_audio(file == 0 ? a : b, SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, 2,
                                         interleaved);
                  }
              },
              1.0f, topology_value(topology)) {}

    void process(const float* left, const float* right, float* out_left, float* out_right, int n) override {
        // The effect does not write its inputs.
        float* in[] = {const_cast<float*>(left), const_cast<float*>(right)};
        float* out[] = {out_left, out_right};
        effect_.effect().processReplacing(in, out, n);
    }

  private:
    bench::BenchEffect effect_;
};

class Zita : public Contender {
  public:
    // `measured`: FFTW's measured plans, as the engine gets them here. Mono to stereo: one
    // input, the inputs' mean, through the first pair.
    Zita(Topology topology, int quantum, bool measured)
        : inputs_(topology == Topology::mono_to_stereo ? 1 : 2), quantum_(quantum) {
        proc_.set_options(Convproc::OPT_VECTOR_MODE | Convproc::OPT_LATE_CONTIN |
                          (measured ? Convproc::OPT_FFTW_MEASURE : 0));
        proc_.configure(inputs_, 2, kIrLength, quantum, quantum, Convproc::MAXPART, 1.0f);
        for (int in = 0; in < inputs_; ++in)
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

    // Blocks and quanta are powers of two: either divides the other.
    void process(const float* left, const float* right, float* out_left, float* out_right, int n) override {
        for (int done = 0; done < n;) {
            const int count = std::min(n - done, quantum_ - filled_);
            if (inputs_ == 1) {
                mono_mix(left + done, right + done, proc_.inpdata(0) + filled_, count);
            } else {
                std::copy(left + done, left + done + count, proc_.inpdata(0) + filled_);
                std::copy(right + done, right + done + count, proc_.inpdata(1) + filled_);
            }
            std::copy(proc_.outdata(0) + filled_, proc_.outdata(0) + filled_ + count, out_left + done);
            std::copy(proc_.outdata(1) + filled_, proc_.outdata(1) + filled_ + count, out_right + done);
            filled_ += count;
            done += count;
            if (filled_ == quantum_) {
                proc_.process(false);
                filled_ = 0;
            }
        }
    }

  private:
    Convproc proc_;
    int inputs_;
    int quantum_;
    int filled_ = 0;
};

// One contender's share of a run: CPU time and audio time summed over its slices, and every
// call's time.
struct Tally {
    double cpu_seconds = 0;
    double audio_seconds = 0;
    std::vector<double> call_us;              // wall time: what the host waits
    std::vector<double> call_cpu_us;          // the calling thread's CPU time: the call's own work
    std::vector<double> slice_cpu_per_second; // one per slice, in round order
};

// Settings read from the environment, so that a quick look and a careful run use one program.
int env_int(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// One slice: `seconds` of noise through the contender in blocks of `block` frames, each block
// handed over when its audio would arrive. The process's CPU clock counts every worker
// thread, but also this thread's pacing (sleeps and wake-ups, which cost more the more calls
// there are, whoever is measured): only this thread's time inside the calls is kept of it.
void run_slice(Contender& contender, int block, double seconds, long& next_block, Tally& tally) {
    static const Channels input = [] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
        Channels noise(2, std::vector<float>(static_cast<std::size_t>(kRate)));
        for (auto& channel : noise)
            for (float& v : channel)
                v = dist(rng);
        return noise;
    }();
    std::vector<float> out_left(static_cast<std::size_t>(block)), out_right(out_left.size());
    const long blocks = static_cast<long>(seconds * kRate / block);
    double own_thread_in_calls = 0;
    const double cpu_start = bench::cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double own_thread_start = bench::cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = std::chrono::steady_clock::now();
    for (long b = 0; b < blocks; ++b, ++next_block) {
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(b * block * 1000000000LL / kRate));
        const std::size_t offset = static_cast<std::size_t>((next_block * block) % (kRate - block));
        const auto t0 = std::chrono::steady_clock::now();
        const double call_cpu_start = bench::cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        contender.process(input[0].data() + offset, input[1].data() + offset, out_left.data(),
                          out_right.data(), block);
        const double call_cpu = bench::cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - call_cpu_start;
        own_thread_in_calls += call_cpu;
        tally.call_cpu_us.push_back(call_cpu * 1e6);
        tally.call_us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(out_left.data());
    }
    const double own_thread_outside_calls =
        bench::cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - own_thread_start - own_thread_in_calls;
    const double cpu = bench::cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start - own_thread_outside_calls;
    const double audio = static_cast<double>(blocks) * block / kRate;
    tally.cpu_seconds += cpu;
    tally.audio_seconds += audio;
    tally.slice_cpu_per_second.push_back(cpu / audio);
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    const auto nth =
        values.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(values.size() - 1) * fraction);
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

struct Setting {
    std::string label;
    Topology topology;
    int latency; // 0: zero latency with the 256-tap FIR head
    int block;   // frames per processing call
    // Calls each contender makes at least, over all rounds (more rounds when needed).
    long min_calls;
};

// Zita's smallest partition is its latency: at zero latency it runs at its smallest, 64.
int zita_quantum(int latency) {
    return std::max(latency, 64);
}

constexpr int kWorstCallBlock = 64;
constexpr long kWorstCallCount = 20000;

const std::vector<Setting>& settings() {
    static const std::vector<Setting> table = [] {
        std::vector<Setting> made;
        for (Topology topology : {Topology::true_stereo, Topology::mono_to_stereo})
            for (int block : {64, 512, 1024})
                for (int latency : {0, 256, 1024, 4096}) {
                    const long calls = latency == 0 && block == kWorstCallBlock ? kWorstCallCount : 0;
                    made.push_back({std::string(topology_name(topology)) + "_4s/" +
                                        (latency == 0 ? std::string("zero") : std::to_string(latency)) + "/" +
                                        std::to_string(block),
                                    topology, latency, block, calls});
                }
        return made;
    }();
    return table;
}

// Every contender on FFTW's measured plans unless QV_BENCH_ESTIMATE=1.
bool measured_plans() {
    return env_int("QV_BENCH_ESTIMATE", 0) == 0;
}

const char* const kContenders[] = {"engine", "plug-in", "zita vector"};
constexpr int kContenderCount = 3;
constexpr int kVector = 2;

struct Row {
    Tally tally;
    int block = 0;
};
std::map<std::string, std::array<Row, kContenderCount>>& results() {
    static std::map<std::string, std::array<Row, kContenderCount>> table;
    return table;
}

// The contenders of one setting side by side, interleaved in short slices (QV_BENCH_ROUNDS
// rounds, default 6, of QV_BENCH_SLICE_MS milliseconds each or QV_BENCH_SLICE_S seconds,
// default 1 s; more rounds where a setting needs more calls): a load that changes while the
// run lasts reaches both alike. Each round gives a ratio to zita's vector mode; the median
// and the range of those ratios are reported.
void run_setting(benchmark::State& state, const Setting& setting) {
    constexpr int kMsPerSecond = 1000;
    const double slice =
        env_int("QV_BENCH_SLICE_MS", kMsPerSecond * env_int("QV_BENCH_SLICE_S", 1)) / double{kMsPerSecond};
    const long calls_per_slice = std::max(1L, static_cast<long>(slice * kRate / setting.block));
    const int rounds =
        std::max(env_int("QV_BENCH_ROUNDS", 6),
                 static_cast<int>((setting.min_calls + calls_per_slice - 1) / calls_per_slice));
    for (auto _ : state) {
        const bool two_engines = env_int("QV_BENCH_TWO_ENGINES", 0) != 0;
        std::unique_ptr<Contender> contenders[kContenderCount] = {
            std::make_unique<OwnEngine>(setting.topology, setting.latency, setting.block, two_engines),
            std::make_unique<PlugIn>(setting.topology, setting.latency),
            std::make_unique<Zita>(setting.topology, zita_quantum(setting.latency), measured_plans())};
        auto& rows = results()[setting.label];
        long next_block[kContenderCount] = {};
        // Half a second each first, so that every class has run before the clocks start.
        for (int which = 0; which < kContenderCount; ++which) {
            Tally warm_up;
            run_slice(*contenders[which], setting.block, 0.5, next_block[which], warm_up);
            rows[static_cast<std::size_t>(which)].block = setting.block;
        }
        for (int round = 0; round < rounds; ++round)
            for (int which = 0; which < kContenderCount; ++which)
                run_slice(*contenders[which], setting.block, slice, next_block[which],
                          rows[static_cast<std::size_t>(which)].tally);
        for (int which = 0; which < kContenderCount; ++which) {
            const Tally& t = rows[static_cast<std::size_t>(which)].tally;
            state.counters[std::string(kContenders[which]) + " cpu/s"] = t.cpu_seconds / t.audio_seconds;
        }
    }
}

// The mean call and how far the worst ones stand above it.
struct CallSpread {
    double mean = 0, p999 = 0, max = 0; // p999 and max as multiples of the mean
};

CallSpread spread(const std::vector<double>& us) {
    CallSpread result;
    if (us.empty()) return result;
    result.mean = std::accumulate(us.begin(), us.end(), 0.0) / static_cast<double>(us.size());
    if (result.mean <= 0) return result;
    result.p999 = percentile(us, 0.999) / result.mean;
    result.max = *std::max_element(us.begin(), us.end()) / result.mean;
    return result;
}

void print_summary() {
    std::printf(
        "\nCPU s/s: all threads' CPU per second of audio; vs zita: median (and range) of the per-round\n"
        "ratios to zita-convolver's vector mode, rounds interleaved. Calls: wall time (what the host\n"
        "waits) and the calling thread's CPU time (the call's own work), mean in us, p99.9 and max\n"
        "as multiples of the mean.\n");
    std::printf("%-22s %-12s %6s %6s %8s %7s %11s | %8s %6s %7s | %8s %6s %7s\n", "setting", "contender",
                "block", "calls", "CPU s/s", "vs zita", "(min..max)", "wall us", "p99.9", "max", "cpu us",
                "p99.9", "max");
    for (const Setting& setting : settings()) {
        auto found = results().find(setting.label);
        if (found == results().end()) continue;
        const auto& rows = found->second;
        const Tally& vector = rows[kVector].tally;
        for (int which = 0; which < kContenderCount; ++which) {
            const Row& row = rows[static_cast<std::size_t>(which)];
            const Tally& t = row.tally;
            std::vector<double> ratios;
            for (std::size_t r = 0;
                 r < t.slice_cpu_per_second.size() && r < vector.slice_cpu_per_second.size(); ++r)
                if (vector.slice_cpu_per_second[r] > 0)
                    ratios.push_back(t.slice_cpu_per_second[r] / vector.slice_cpu_per_second[r]);
            const CallSpread wall = spread(t.call_us), cpu = spread(t.call_cpu_us);
            std::printf(
                "%-22s %-12s %6d %6zu %8.5f %7.2f %5.2f..%-5.2f | %8.1f %6.1f %7.1f | %8.1f %6.1f %7.1f\n",
                setting.label.c_str(), kContenders[which], row.block, t.call_us.size(),
                t.audio_seconds > 0 ? t.cpu_seconds / t.audio_seconds : 0.0, median(ratios),
                ratios.empty() ? 0.0 : *std::min_element(ratios.begin(), ratios.end()),
                ratios.empty() ? 0.0 : *std::max_element(ratios.begin(), ratios.end()), wall.mean, wall.p999,
                wall.max, cpu.mean, cpu.p999, cpu.max);
        }
    }
}

// What the engine costs in resident memory as the effect makes it (four channels from two
// inputs, latency 1024): made and never loaded, then loaded with the 4-second true-stereo IR.
void print_engine_memory() {
    const int B = 512;
    const double start = bench::resident_mb();
    std::unique_ptr<fft_conv_worker_thread> engine;
    if (!fft_conv_worker_thread_initialise(engine, 4, B, 2, 2)) return;
    const double made = bench::resident_mb();
    const float* channels[] = {ir()[0].data(), ir()[1].data(), ir()[2].data(), ir()[3].data()};
    engine->prepare_ir_data(channels, kIrLength).take();
    const double loaded = bench::resident_mb();
    std::printf("\nengine memory (latency 1024): made, never loaded: %.2f MB resident; "
                "loaded with the 4 s true-stereo IR: %.2f MB more\n",
                made - start, loaded - made);
}

} // namespace

int main(int argc, char** argv) {
    // Measured FFT plans for every contender, the engine and the plug-in on the plug-in's own
    // (zita-convolver makes its own with FFTW's measure flag); QV_BENCH_ESTIMATE=1 gives all
    // of them FFTW's estimates.
    if (!measured_plans()) setenv(plugin::kFftPlansVariable, plugin::kEstimatedPlansOnly, 1);
    const auto planner = bench::share_finished_fft_plans();
    for (const Setting& setting : settings())
        benchmark::RegisterBenchmark(setting.label.c_str(),
                                     [&setting](benchmark::State& state) { run_setting(state, setting); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    print_engine_memory();
    return 0;
}
