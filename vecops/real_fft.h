// Real FFT plans over FFTW (single precision). The forward transform leaves the spectrum in
// the complex-conjugate-symmetric packing: N/2 + 1 interleaved complex values, so a buffer
// holds at least N + 2 floats. Neither direction scales: forward then inverse multiplies by N.
//
// Plans start as FFTW's estimates. A process may start the measured planner once
// (MeasuredPlanner::start): on a thread of its own it measures better plans, keeps them as
// FFTW wisdom in a cache file, and switches each length to its measured plans, between two
// transforms. Results of the two plan sources differ in rounding only; a process that never
// starts the planner always uses the estimates.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

namespace vecops {

class RealFft {
  public:
    // The process-wide plan pair for a power-of-two length of 2 .. 2^24, made on first use
    // and kept for the life of the process. Planning may take a while: never call this on
    // the audio thread. Throws std::runtime_error when FFTW cannot make the plans. [any thread]
    static const RealFft& for_length(int n);

    int length() const { return length_; }
    // Floats a buffer must hold for the in-place transforms: N + 2.
    std::size_t buffer_floats() const { return static_cast<std::size_t>(length_) + 2; }

    // Out-of-place transforms (FFTW's out-of-place plans are markedly faster than its
    // in-place ones). Both buffers must be distinct, aligned to kDspAlign (64 bytes) and
    // hold buffer_floats() values. The forward transform reads N samples and keeps them; the
    // inverse overwrites its spectrum. [any thread]
    void forward(const float* samples, float* spectrum) const;
    void inverse(float* spectrum, float* samples) const;
    // true once this length runs on measured plans. [any thread]
    bool measured() const { return current_.load(std::memory_order_acquire) != estimated_.get(); }

    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;
    ~RealFft();

    struct Plans; // a forward and an inverse FFTW plan

  private:
    friend class MeasuredPlanner;
    explicit RealFft(int n);
    int length_;
    std::unique_ptr<Plans> estimated_, measured_; // both kept for the life of the object
    std::atomic<Plans*> current_{nullptr};
};

// The background planner: measures plans for every power-of-two length in a range, once per
// process. Wisdom is read from and written to
// $XDG_CACHE_HOME (else ~/.cache)/QuorvellaneVesk/<FFTW version>_<processor>.wisdom, so
// later starts take seconds less; without either folder it stays in memory.
class MeasuredPlanner {
  public:
    static constexpr int kShortest = 256;
    static constexpr int kLongest = 65536;
    // Starts the planner thread unless one was started before; false then. The wisdom file
    // is `wisdom_file`, or the default path above when empty. [any thread but audio]
    static bool start(const std::string& wisdom_file = {}, int shortest = kShortest, int longest = kLongest);
    // Waits until the planner has finished (at once when it never started). [not audio]
    static void wait();
    // The default wisdom file ("" when neither XDG_CACHE_HOME nor HOME is set). [any thread]
    static std::string default_wisdom_file();

  private:
    friend class PlannerThread;
    // Makes the measured plans of length n and switches its cached plan pair to them; true
    // when FFTW had to measure (new wisdom). [planner thread]
    static bool measure(int n);
};

} // namespace vecops
