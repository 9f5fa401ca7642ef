// Real FFT plans over FFTW (single precision). The forward transform leaves the spectrum in
// the complex-conjugate-symmetric packing: N/2 + 1 interleaved complex values, so a buffer
// holds at least N + 2 floats. Neither direction scales: forward then inverse multiplies by N.
#pragma once

#include <cstddef>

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

    // Out-of-place transforms (FFTW's estimated out-of-place plans are markedly faster than
    // its in-place ones). Both buffers must be distinct, aligned to kDspAlign (64 bytes) and
    // hold buffer_floats() values. The forward transform reads N samples and keeps them; the
    // inverse overwrites its spectrum. [any thread]
    void forward(const float* samples, float* spectrum) const;
    void inverse(float* spectrum, float* samples) const;

    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;
    ~RealFft();

  private:
    explicit RealFft(int n);
    int length_;
    void* forward_plan_ = nullptr;
    void* inverse_plan_ = nullptr;
};

} // namespace vecops
