// Real FFT plans over FFTW (single precision). The forward transform leaves the spectrum in
// the complex-conjugate-symmetric packing: N/2 + 1 interleaved complex values, so a buffer
// holds at least N + 2 floats. Neither direction scales: forward then inverse multiplies by N.
//
// Every length starts on FFTW's estimated plans. A measured planner (MeasuredPlanner) measures
// better ones on a thread of its own, keeps them as FFTW wisdom in a cache file and publishes
// them per length. A user takes a plan pair (RealFft::plan) and keeps it for as long as it
// needs one plan for its work: an engine takes one per IR it loads, so published plans reach
// it with its next IR, never under one in use. Results of the two plan sources differ in
// rounding only; in a process where no planner runs, every length keeps the estimates.
#pragma once

#include "platform/sync_primitives.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vecops {

struct PlanPair; // a forward and an inverse FFTW plan of one length

// One length's plan pair as a user keeps it: it does not follow later publications. Cheap to
// copy; valid while the process (or the module) lives. Empty until assigned.
class FftPlan {
  public:
    FftPlan() = default;

    int length() const { return length_; }
    // Floats a buffer must hold: N + 2.
    std::size_t buffer_floats() const { return static_cast<std::size_t>(length_) + 2; }
    // true for measured plans, false for FFTW's estimates.
    bool measured() const { return measured_; }

    // Out-of-place transforms (FFTW's out-of-place plans are markedly faster than its
    // in-place ones). Both buffers must be distinct, aligned to kDspAlign (64 bytes) and
    // hold buffer_floats() values. The forward transform reads N samples and keeps them; the
    // inverse overwrites its spectrum. [any thread]
    void forward(const float* samples, float* spectrum) const;
    void inverse(float* spectrum, float* samples) const;

  private:
    friend class RealFft;
    FftPlan(const PlanPair* plans, int length, bool measured)
        : plans_(plans), length_(length), measured_(measured) {}
    const PlanPair* plans_ = nullptr;
    int length_ = 0;
    bool measured_ = false;
};

class RealFft {
  public:
    // The process-wide plans of a power-of-two length of 2 .. 2^24, made on first use and kept
    // for the life of the process. Planning may take a while (it waits for a measurement in
    // progress): never call this on the audio thread. Throws std::runtime_error when FFTW
    // cannot make the plans. [any thread]
    static const RealFft& for_length(int n);

    int length() const { return length_; }
    std::size_t buffer_floats() const { return static_cast<std::size_t>(length_) + 2; }
    // The best plans published so far: measured ones once a planner has published them, else
    // the estimates. [any thread]
    FftPlan plan() const;
    // true once measured plans are published for this length. [any thread]
    bool measured() const { return published_.load(std::memory_order_acquire) != nullptr; }

    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;
    ~RealFft();

  private:
    friend class MeasuredPlanner;
    explicit RealFft(int n);
    int length_;
    // Both kept for the life of the object: plans handed out stay valid.
    std::unique_ptr<PlanPair> estimated_, measured_;
    std::atomic<const PlanPair*> published_{nullptr}; // measured_ once published
};

// Measures plans for every power-of-two length of a range and publishes them. Wisdom is read
// from and written to a cache file (default_wisdom_file()): when the file already holds every
// plan of the range, the constructor publishes them at once and no thread is started;
// otherwise a thread of its own ("FFT planner", at the lowest scheduling priority) measures the rest one
// transform at a time and publishes them together, then writes the file again (atomically;
// when stopped, only if it learned a length). A missing, unreadable or non-regular file is no
// wisdom, and so is one the plug-in did not write intact (checked before FFTW reads it, see
// wisdom_file.h); one that is not a regular file is never written over. The FFTW linked in is
// the plug-in's own: its planner, wisdom and time limit are no other FFTW user's in the process.
class MeasuredPlanner {
  public:
    static constexpr int kShortest = 256;
    static constexpr int kLongest = 65536;
    // FFTW's time limit for one transform's measurement: stopping waits at most about this
    // long. A measurement cut short teaches nothing; that length keeps its estimates until a
    // later session measures it.
    static constexpr double kMeasureLimitSeconds = 2.0;

    struct Settings {
        std::string wisdom_file; // "": wisdom stays in memory
        int shortest = kShortest;
        int longest = kLongest;
        double measure_limit_seconds = kMeasureLimitSeconds;
        // Test seam: runs on the planner thread just before it publishes.
        std::function<void()> before_publishing;
    };

    // Reads the wisdom and starts measuring what it lacks. Nothing is planned when the range
    // is not one of powers of two from 2 to 2^24. [any thread but audio]
    explicit MeasuredPlanner(Settings settings);
    // Stops between two measurements and joins the thread. [any thread but audio]
    ~MeasuredPlanner();
    MeasuredPlanner(const MeasuredPlanner&) = delete;
    MeasuredPlanner& operator=(const MeasuredPlanner&) = delete;

    // Waits until the planner has published and written what it will. [any thread but audio]
    void wait();
    bool finished();
    // true when the wisdom file gave every plan of the range. [any thread]
    bool read_every_plan_from_file() const { return read_every_plan_; }

    // The process's shared planner: the first caller makes it with its settings, later callers
    // share it while any holder keeps it; the last holder's release stops it. [any thread but audio]
    static std::shared_ptr<MeasuredPlanner> shared(Settings settings);
    // $XDG_CACHE_HOME (else ~/.cache)/QuorvellaneVesk/<FFTW version>_<processor>.wisdom, or ""
    // when neither folder is set. [any thread]
    static std::string default_wisdom_file();

  private:
    friend struct SharedPlanner;
    void stop();
    void run();
    // Makes `plans` the published measured plans of length n unless some are already.
    static void publish(int n, std::unique_ptr<PlanPair> plans);

    const Settings settings_;
    bool read_every_plan_ = false;
    std::vector<int> missing_; // lengths the thread measures
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable finished_condition_;
    bool finished_ = false;
    std::mutex join_mutex_;
    platform::Thread thread_;
};

} // namespace vecops
