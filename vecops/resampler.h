// Sample-rate conversion of whole IR buffers: a Kaiser-windowed sinc (256 taps at the lower of
// the two rates, roll-off 0.95 of its Nyquist frequency, alpha 9) with a gain of 0.98.
#pragma once

#include "vecops/aligned.h"
#include "vecops/stop_request.h"

#include <cstdint>

namespace vecops {

// A converter from one positive integer rate to another (any ratio). Output k is the filtered
// input taken at input time k x source / target, so an impulse at input j lands at output
// j x target / source. When downsampling the kernel is widened by source / target, so that it
// still cuts at 0.95 of the target's Nyquist frequency.
//
// The kernel is kept as a table of `phases` + 1 rows of `taps` coefficients (rows at fractional
// offsets 0, 1/phases, ..., 1); the kernel of an output is interpolated linearly between its two
// neighbouring rows and then applied to every channel. Every row sums to the gain, so DC passes
// with exactly 0.98 whatever the phase.
class Resampler {
  public:
    static constexpr int kLowerRateTaps = 256;
    static constexpr double kRollOff = 0.95;
    static constexpr double kKaiserAlpha = 9.0;
    static constexpr float kGain = 0.98f;

    // Throws std::invalid_argument for a rate below 1 or a ratio too extreme for the kernel
    // (more than 256x downsampling), std::bad_alloc when the table cannot be had.
    // [any thread]
    Resampler(int source_rate, int target_rate);

    // Outputs that cover `input_length` input samples: ceil(input_length x target / source).
    std::int64_t output_length(std::int64_t input_length) const;

    // Converts `channel_count` channels of `input_length` samples into `output_count` samples
    // each. Input samples outside 0..input_length-1 count as zero. Inputs and outputs must not
    // overlap. `stop` is asked every few milliseconds of work; once it is requested, Stopped
    // is thrown and the outputs are partly written. [any thread]
    void process(const float* const* inputs, int channel_count, std::int64_t input_length,
                 float* const* outputs, std::int64_t output_count, const StopRequest& stop = {}) const;

    int taps() const { return taps_; }
    int phases() const { return phases_; }

  private:
    std::int64_t source_; // both reduced by their greatest common divisor
    std::int64_t target_;
    int taps_;   // input samples under the kernel (even)
    int phases_; // table rows per input sample
    AlignedFloats table_;
};

// Converts the first `channel_count` channels, each a buffer of `buffer_length` floats holding
// `length` samples, from `source_rate` to `target_rate`, in place. Equal rates change nothing.
// At most `buffer_length` outputs are written per channel (the rest of the buffer is zeroed),
// every one finite (a non-finite output becomes 0),
// and `length` becomes trunc(target / source x min(length + 128 x channel_count, buffer_length)),
// at most `buffer_length`. Failures are shown in a notice; the channels and the length are then
// left as they were. Once `stop` is requested, Stopped is thrown: during the conversion the
// channels and the length are left as they were, later (while the channels are written) only
// the length is. [IR computation thread]
void resample_audio_file_into_preallocated_memory(float* const* channels, int source_rate, int target_rate,
                                                  const int& buffer_length, int& length, int channel_count,
                                                  const StopRequest& stop = {});

} // namespace vecops
