// Pieces of the audio path that stand alone: the wet/dry mix law, the silence test and the
// bypass gate, the dry delay line, and the half-rate converter. None allocates while running.
#pragma once

#include "vecops/aligned.h"

#include <array>
#include <cstdint>
#include <span>

namespace plugin {

// ---- Host input.

// The largest input magnitude the processing takes; a larger finite sample is limited to it, a
// non-finite one taken as silence (vecops::copy_finite_limited). 2^20 is 120 dB above full
// scale, far beyond any audio, and keeps every sum finite: the most an input sample can be
// multiplied by is an IR of 240 s at 192 kHz whose every sample stands at 32768 (the
// preparation's clip) raised 100 dB by the five EQ bands, through a transform of 2^16 points,
// with +100 dB of IR gain and the mix's x2, about 2e27; times 2^20 that is 2e33, below the
// float range (3.4e38), so a finite input always gives a finite output.
constexpr float kInputLimit = 1048576.0f;

// ---- Mix.

// Sub-block length of the mix: gains are recomputed for every 64 frames.
constexpr int kMixSubBlock = 64;
// Longest step of the stereo block.
constexpr int kMaxStep = 512;

// The effective mix under program 0's mix lock is plugin::effective_mix (parameter_table.h).

struct MixGains {
    float dry = 0.0f;
    float wet = 0.0f;
};
// With G = 2 x gain_value: dry = min(1, 2(1 - e)) x G, wet = min(1, 2e) x G. The dry gain holds
// G up to e = 0.5 and falls to 0 at e = 1; the wet gain rises to G at e = 0.5 and holds it.
MixGains mix_gains(float e, float gain_value);

// ---- Silence bypass.

// True when every sample of both channels is exactly 0 (either sign); NaN is not silent.
bool block_is_silent(const float* left, const float* right, int frames);

// Host frames of silent input after which the output is certain to be silent too: the IR as
// handed to the engines (pre-delay included), at the processing rate and scaled to host
// frames, plus the delay the host hears and the anti-alias filters' length, both in host
// frames. [any thread]
std::int64_t silence_threshold_frames(int ir_samples, int half_rate_factor, int latency_frames,
                                      int filter_frames);

// Counts silent host frames and decides when a block may pass through unprocessed.
class SilenceGate {
  public:
    // The count a new instance starts from: silent input is passed through from the first
    // block unless the IR is longer.
    static constexpr std::uint64_t kInitialCount = 882000;

    // Counts the block (silent blocks grow the count, any other resets it) and returns true
    // when it may bypass processing: the count has reached the threshold and no delay keeps
    // the path running. [audio]
    bool update(bool silent, int frames, std::int64_t threshold, bool delays_active);
    std::uint64_t count() const { return count_; }
    void reset(std::uint64_t count = 0) { count_ = count; }

  private:
    std::uint64_t count_ = kInitialCount;
};

// ---- Dry delay.

// Delays both channels of `pair` in place by the distance between the write and the read
// index of two circular lines of `length` frames: first the n frames are written at the write
// index, then n frames are read from the read index, each piece wrapping at the end of the
// line. Throws std::runtime_error "Received too many samples for dry delay line." when n
// exceeds the length and "Dry delay line null pointer error." for a null pair, channel or
// line. [audio]
void process_delay_line_inplace(float* const* lines, int length, int& read_index, int& write_index,
                                float* const* pair, int n);

// ---- Half rate.

// Taps of each half-rate anti-alias FIR (input and output side).
constexpr int kAntiAliasTaps = 16;

// The taps both anti-alias FIRs load: the second half of a 32-tap Blackman low-pass cut at
// 0.5 / factor of the host rate, doubled so that the gain at DC is 1. [set-up]
std::array<float, kAntiAliasTaps> half_rate_anti_alias_taps(int half_rate_factor);

// Whole host frames by which a half-rate round trip delays the low frequencies: the delay at
// DC of the input and of the output filter (`taps` each), plus half a frame for holding each
// processed frame for two output frames, rounded. [any thread]
int half_rate_round_trip_frames(std::span<const float> taps);

// Halves the rate of a stream of steps and doubles it back. Kept input frames are those at even
// positions of the whole stream, so steps of odd length keep their phase; each processed
// frame is held for two output frames, the output at an odd position after a step boundary
// taking the last processed frame of the step before. The decimated frames go into buffers of
// the converter's own.
class HalfRateConverter {
  public:
    // Allocates room for steps of up to kMaxStep frames. [set-up]
    HalfRateConverter();

    // Keeps every second frame of n input frames (n <= kMaxStep) of both channels; returns the
    // number kept, m, now in decimated(). [audio]
    int decimate(const float* const* input, int n);
    float* const* decimated() { return pointers_.data(); }

    // Writes n output frames of both channels (the n given to the last decimate) from the m
    // processed frames; `output` may be any buffers of n frames. [audio]
    void interpolate(const float* const* processed, int m, float* const* output, int n);

    // Back to the start of a stream, with zero held frames. [any thread, under the processing lock]
    void reset();

  private:
    std::array<vecops::AlignedFloats, 2> buffers_;
    std::array<float*, 2> pointers_{};
    std::array<float, 2> held_{};
    int phase_ = 0;      // position of the next step's first frame, modulo 2
    int step_phase_ = 0; // phase_ when the current step began
};

} // namespace plugin
