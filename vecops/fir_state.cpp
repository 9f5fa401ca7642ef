#include "vecops/fir_state.h"

#include "vecops/vector_ops.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace vecops {

FirState::FirState(int taps) : taps_(taps) {
    if (taps < 1) throw std::invalid_argument("FIR needs at least one tap");
    reversed_taps_.reset(static_cast<std::size_t>(taps));
    window_.reset(static_cast<std::size_t>(taps) - 1 + kChunk);
}

void FirState::set_taps(std::span<const float> taps) {
    const std::size_t count = std::min(taps.size(), static_cast<std::size_t>(taps_));
    zero(reversed_taps_.data(), reversed_taps_.size());
    for (std::size_t k = 0; k < count; ++k)
        reversed_taps_[static_cast<std::size_t>(taps_) - 1 - k] = taps[k];
}

void FirState::set_delay_line(std::span<const float> history) {
    const std::size_t kept = static_cast<std::size_t>(taps_) - 1;
    zero(window_.data(), kept);
    const std::size_t count = std::min(history.size(), kept);
    copy(history.data() + (history.size() - count), window_.data() + (kept - count), count);
}

void FirState::process(const float* in, float* out, std::size_t n) {
    // The window holds the last taps - 1 inputs followed by the chunk, so that output i is
    // the dot product of the reversed taps with window[i .. i + taps). Summing tap by tap
    // over the whole chunk keeps every output's sum in the same order whatever the chunking.
    const std::size_t kept = static_cast<std::size_t>(taps_) - 1;
    float* window = window_.data();
    const float* reversed = reversed_taps_.data();
    while (n > 0) {
        const std::size_t chunk = std::min(n, kChunk);
        copy(in, window + kept, chunk);
        zero(out, chunk); // after the copy: `out` may be `in`
        for (std::size_t k = 0; k <= kept; ++k)
            multiply_add(window + k, reversed[k], out, chunk);
        copy(window + chunk, window, kept);
        in += chunk;
        out += chunk;
        n -= chunk;
    }
}

std::vector<double> design_lowpass_blackman(int taps, double cutoff) {
    if (taps < 1 || !(cutoff > 0.0 && cutoff < 0.5))
        throw std::invalid_argument("low-pass design out of range");
    std::vector<double> h(static_cast<std::size_t>(taps));
    const double centre = (taps - 1) / 2.0;
    const double pi = std::numbers::pi;
    double sum = 0.0;
    for (int i = 0; i < taps; ++i) {
        const double t = i - centre;
        const double sinc = t == 0.0 ? 2.0 * cutoff : std::sin(2.0 * pi * cutoff * t) / (pi * t);
        const double window = taps == 1 ? 1.0
                                        : 0.42 - 0.5 * std::cos(2.0 * pi * i / (taps - 1)) +
                                              0.08 * std::cos(4.0 * pi * i / (taps - 1));
        h[static_cast<std::size_t>(i)] = sinc * window;
        sum += h[static_cast<std::size_t>(i)];
    }
    for (double& v : h)
        v /= sum;
    return h;
}

} // namespace vecops
