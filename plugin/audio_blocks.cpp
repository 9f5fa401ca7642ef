/*
 * Helpers for stereo audio blocks: crossfade gains, silence detection with a gate whose threshold
 * covers impulse-response length and latency, an in-place ring-buffer delay for a channel pair,
 * and half-rate processing. HalfRateConverter keeps every second frame through decimate, then
 * expands the processed frames back through interpolate. Each block must be decimated before it is
 * interpolated, because interpolate reads the phase that decimate recorded.
 */
#include "plugin/audio_blocks.h"

#include "vecops/fir_state.h"
#include "vecops/vector_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace plugin {

// Each side is full (2 * gain_value) up to the midpoint and falls linearly beyond it. For example,
// e = 0.25 gives {g, 0.5 g}.
MixGains mix_gains(float e, float gain_value) {
    const float g = 2.0f * gain_value;
    return {std::min(1.0f, 2.0f * (1.0f - e)) * g, std::min(1.0f, 2.0f * e) * g};
}

bool block_is_silent(const float* left, const float* right, int frames) {
    for (int i = 0; i < frames; ++i)
        if (left[i] != 0.0f || right[i] != 0.0f) return false; // NaN compares unequal
    return true;
}

// Negative inputs count as 0 and the factor as at least 1. The sum is 64-bit so it cannot
// overflow. For example, (1000, 2, 64, 32) gives 2096.
std::int64_t silence_threshold_frames(int ir_samples, int half_rate_factor, int latency_frames,
                                      int filter_frames) {
    const std::int64_t factor = std::max(1, half_rate_factor);
    return std::int64_t{std::max(0, ir_samples)} * factor + std::max(0, latency_frames) +
           std::max(0, filter_frames);
}

// A non-silent block restarts the count, and the count saturates instead of wrapping. Active
// delays veto the result but do not stop the counting.
bool SilenceGate::update(bool silent, int frames, std::int64_t threshold, bool delays_active) {
    if (!silent) {
        count_ = 0;
    } else if (frames > 0) {
        const auto add = static_cast<std::uint64_t>(frames);
        count_ = count_ > std::numeric_limits<std::uint64_t>::max() - add
                     ? std::numeric_limits<std::uint64_t>::max()
                     : count_ + add;
    }
    if (delays_active) return false;
    // The count is clamped to the signed range before the comparison with the signed threshold.
    return static_cast<std::int64_t>(
               std::min<std::uint64_t>(count_, std::numeric_limits<std::int64_t>::max())) >= threshold;
}

void process_delay_line_inplace(float* const* lines, int length, int& read_index, int& write_index,
                                float* const* pair, int n) {
    if (n > length) throw std::runtime_error("Received too many samples for dry delay line.");
    if (lines == nullptr || pair == nullptr || lines[0] == nullptr || lines[1] == nullptr ||
        pair[0] == nullptr || pair[1] == nullptr)
        throw std::runtime_error("Dry delay line null pointer error.");
    // The checks above run even when there is nothing to process.
    if (n <= 0 || length <= 0) return;
    int write = 0, read = 0;
    // Both channels start from the same indices, which are stored only after the loop. The input
    // is written before the read, so equal indices give zero delay.
    for (int c = 0; c < 2; ++c) {
        write = write_index;
        for (int done = 0; done < n;) {
            const int piece = std::min(n - done, length - write);
            vecops::copy(pair[c] + done, lines[c] + write, static_cast<std::size_t>(piece));
            done += piece;
            // For example, with length 8, write 6 and n 4, the pieces are 6–7 and then 0–1, and
            // write ends at 2.
            write = (write + piece) % length;
        }
        read = read_index;
        int done = 0;
        while (done < n) {
            const int piece = std::min(n - done, length - read);
            vecops::copy(lines[c] + read, pair[c] + done, static_cast<std::size_t>(piece));
            done += piece;
            read = (read + piece) % length;
        }
        if (done != n)
            throw std::runtime_error("Processed incorrect number of samples in main body (dry delay line).");
    }
    write_index = write;
    read_index = read;
}

std::array<float, kAntiAliasTaps> half_rate_anti_alias_taps(int half_rate_factor) {
    const std::vector<double> design =
        vecops::design_lowpass_blackman(2 * kAntiAliasTaps, 0.5 / std::max(1, half_rate_factor));
    std::array<float, kAntiAliasTaps> taps{};
    for (std::size_t i = 0; i < taps.size(); ++i)
        taps[i] = static_cast<float>(2.0 * design[kAntiAliasTaps + i]);
    return taps;
}

// The filter delay is the taps' centroid, taken as 0 for a zero sum. For example, taps {1, 1} give
// a centroid of 0.5, so the round trip is 1.5, rounded to 2 frames.
int half_rate_round_trip_frames(std::span<const float> taps) {
    double moment = 0.0, sum = 0.0;
    for (std::size_t n = 0; n < taps.size(); ++n) {
        moment += static_cast<double>(n) * taps[n];
        sum += taps[n];
    }
    const double filter_delay = sum != 0.0 ? moment / sum : 0.0;
    constexpr double kHoldDelay = 0.5; // each processed frame is heard twice
    return static_cast<int>(std::lround(2.0 * filter_delay + kHoldDelay));
}

HalfRateConverter::HalfRateConverter() {
    for (std::size_t c = 0; c < 2; ++c) {
        buffers_[c].reset(kMaxStep / 2 + 1);
        pointers_[c] = buffers_[c].data();
    }
}

int HalfRateConverter::decimate(const float* const* input, int n) {
    n = std::clamp(n, 0, kMaxStep);
    step_phase_ = phase_;
    int m = 0;
    for (int c = 0; c < 2; ++c) {
        m = 0;
        // Starting at phase_ keeps the alternation across odd-length blocks. For example, phase 0
        // with n = 5 keeps frames 0, 2 and 4, and the next block starts at its frame 1.
        for (int i = step_phase_; i < n; i += 2)
            pointers_[static_cast<std::size_t>(c)][m++] = input[c][i];
    }
    phase_ = (phase_ + n) & 1;
    return m;
}

void HalfRateConverter::interpolate(const float* const* processed, int m, float* const* output, int n) {
    for (std::size_t c = 0; c < 2; ++c) {
        float held = held_[c];
        for (int j = 0; j < n; ++j) {
            // With step_phase_ 1, frame 0 gives k = -1 and repeats the previous block's last
            // sample, while frames 1 and 2 both read processed[0].
            const int k = (j + step_phase_) / 2 - step_phase_;
            output[c][j] = (k < 0 || m == 0) ? held : processed[c][std::min(k, m - 1)];
        }
        if (m > 0) held = processed[c][m - 1];
        held_[c] = held;
    }
}

void HalfRateConverter::reset() {
    held_ = {0.0f, 0.0f};
    phase_ = step_phase_ = 0;
    for (auto& b : buffers_)
        vecops::zero(b.data(), b.size());
}

} // namespace plugin
