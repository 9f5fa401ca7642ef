// An effect as a benchmark runs it: in a folder of its own (preferences with the chosen
// latency), an IR pair written by the caller loaded into IR1 and prepared at 48 kHz, in true
// stereo and fully wet unless told otherwise.
#pragma once

#include "effect_sandbox.h"
#include "plugin/effect/effect.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <time.h>

namespace vecops {
class MeasuredPlanner;
} // namespace vecops

namespace bench {

class BenchEffect {
  public:
    // Writes the pair's files A and B at the two paths it is given.
    using WritePair = std::function<void(const std::string& a, const std::string& b)>;

    // How the host says it renders, when the effect asks.
    enum class Render { real_time, offline };

    // `topology`: the IR1 topology parameter's value (0.5: true stereo, 1: mono to stereo).
    BenchEffect(int latency, const WritePair& write_pair, float mix = 1.0f, float topology = 0.5f,
                Render render = Render::real_time);
    BenchEffect(const BenchEffect&) = delete;
    BenchEffect& operator=(const BenchEffect&) = delete;

    VST_Plugin& effect() { return *effect_; }
    // Returns once an IR swap after `before` is done and no program change is pending.
    void wait_for_swap(unsigned before);
    // Returns once no IR swap has come for a while and no program change is pending: the
    // preparations asked for so far are done, and the IR thread waits for the next request.
    void wait_for_quiet();
    // Closes the effect as a host does, through effClose on its dispatcher (which deletes it);
    // effect() may not be called after.
    void close_through_the_host();

  private:
    // Removes the folder after the sandbox has restored the default folders.
    struct RemovedAtEnd {
        std::filesystem::path path;
        ~RemovedAtEnd();
    };
    std::filesystem::path root_;
    RemovedAtEnd removal_{root_};
    qvtest::EffectSandbox sandbox_;
    std::unique_ptr<VST_Plugin> effect_;
};

// The plug-in's FFT plans for a benchmark: a share of the process's planner, finished before
// anything is measured (nullptr with QV_FFT_PLANS=estimated: FFTW's estimates). Prints which
// plans run, where they came from and how long that took.
std::shared_ptr<vecops::MeasuredPlanner> share_finished_fft_plans();

// The time of a CPU clock (CLOCK_PROCESS_CPUTIME_ID, CLOCK_THREAD_CPUTIME_ID), in seconds.
double cpu_seconds(clockid_t clock);

// Resident memory of the process, and its peak since the last reset, in MB.
double resident_mb();
double peak_resident_mb();
// Makes the peak start again from the present resident size (where the kernel allows).
void reset_peak_resident();

} // namespace bench
