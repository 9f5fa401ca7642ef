// A direct-form FIR filter state for one channel: its taps and its input history.
#pragma once

#include "vecops/aligned.h"

#include <cstddef>
#include <span>
#include <vector>

namespace vecops {

class FirState {
  public:
    // A filter of `taps` zero taps (>= 1) with a zero history. Allocates; throws
    // std::bad_alloc when memory is short. [any thread]
    explicit FirState(int taps);

    int taps() const { return taps_; }

    // New taps (natural order; fewer values than taps leave the rest zero); the history is
    // kept, so the new taps apply at once to the input already received. [any thread]
    void set_taps(std::span<const float> taps);
    // Replaces the history by `history` (the last taps - 1 inputs, oldest first); an empty
    // span clears it. [any thread]
    void set_delay_line(std::span<const float> history);

    // out[i] = sum over k of taps[k] x input[i - k], with the history before in[0]; `in` and
    // `out` may be the same buffer. Allocates nothing. [audio]
    void process(const float* in, float* out, std::size_t n);
    // Two filters of the same length fed the same input (true stereo feeds both channels of a
    // head FIR one input): one pass reads the input once for both. The bits are those of
    // a.process(in, out_a, n) and b.process(in, out_b, n); the outputs must not be `in`.
    // Allocates nothing. [audio]
    static void process_shared_input(FirState& a, FirState& b, const float* in, float* out_a, float* out_b,
                                     std::size_t n);

  private:
    static constexpr std::size_t kChunk = 256;
    int taps_;
    AlignedFloats reversed_taps_; // taps in reverse order, for a forward dot product
    AlignedFloats window_;        // the last taps - 1 inputs, then room for one chunk
};

// Windowed-sinc low-pass design in double precision with a Blackman window, normalised to
// unit gain at DC. `cutoff` is relative to the sampling rate (0 < cutoff < 0.5).
std::vector<double> design_lowpass_blackman(int taps, double cutoff);

} // namespace vecops
