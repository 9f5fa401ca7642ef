#include "vecops/fir_state.h"

#include "vecops/vector_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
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

namespace {

#define QV_AVX2 __attribute__((target("avx2,fma")))

// Register-blocked direct FIR: out[i] = sum over k of reversed[k] x window[i + k], each
// output summed tap by tap from k = 0 with one fused multiply-add per tap, exactly as the
// dispatched multiply_add does it over a whole chunk; so the bits are the same. Several
// outputs stay in registers across all taps, and each tap is loaded (broadcast) once for
// them.
QV_AVX2 void fir_avx2(const float* window, const float* reversed, std::size_t taps, float* out,
                      std::size_t n) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        const float* w = window + i;
        for (std::size_t k = 0; k < taps; ++k) {
            const __m256 t = _mm256_broadcast_ss(reversed + k);
            a0 = _mm256_fmadd_ps(_mm256_loadu_ps(w + k), t, a0);
            a1 = _mm256_fmadd_ps(_mm256_loadu_ps(w + k + 8), t, a1);
            a2 = _mm256_fmadd_ps(_mm256_loadu_ps(w + k + 16), t, a2);
            a3 = _mm256_fmadd_ps(_mm256_loadu_ps(w + k + 24), t, a3);
        }
        _mm256_storeu_ps(out + i, a0);
        _mm256_storeu_ps(out + i + 8, a1);
        _mm256_storeu_ps(out + i + 16, a2);
        _mm256_storeu_ps(out + i + 24, a3);
    }
    for (; i + 8 <= n; i += 8) {
        __m256 a = _mm256_setzero_ps();
        for (std::size_t k = 0; k < taps; ++k)
            a = _mm256_fmadd_ps(_mm256_loadu_ps(window + i + k), _mm256_broadcast_ss(reversed + k), a);
        _mm256_storeu_ps(out + i, a);
    }
    for (; i < n; ++i) {
        float a = 0.0f;
        for (std::size_t k = 0; k < taps; ++k)
            a = __builtin_fmaf(window[i + k], reversed[k], a);
        out[i] = a;
    }
}

// Two sets of taps over one window: 16 outputs of each in four accumulators.
QV_AVX2 void fir_pair_avx2(const float* window, const float* reversed_a, const float* reversed_b,
                           std::size_t taps, float* out_a, float* out_b, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, b0 = a0, b1 = a0;
        const float* w = window + i;
        for (std::size_t k = 0; k < taps; ++k) {
            const __m256 w0 = _mm256_loadu_ps(w + k), w1 = _mm256_loadu_ps(w + k + 8);
            const __m256 ta = _mm256_broadcast_ss(reversed_a + k), tb = _mm256_broadcast_ss(reversed_b + k);
            a0 = _mm256_fmadd_ps(w0, ta, a0);
            a1 = _mm256_fmadd_ps(w1, ta, a1);
            b0 = _mm256_fmadd_ps(w0, tb, b0);
            b1 = _mm256_fmadd_ps(w1, tb, b1);
        }
        _mm256_storeu_ps(out_a + i, a0);
        _mm256_storeu_ps(out_a + i + 8, a1);
        _mm256_storeu_ps(out_b + i, b0);
        _mm256_storeu_ps(out_b + i + 8, b1);
    }
    if (i < n) {
        fir_avx2(window + i, reversed_a, taps, out_a + i, n - i);
        fir_avx2(window + i, reversed_b, taps, out_b + i, n - i);
    }
}

#undef QV_AVX2

bool fused_kernels() {
    return current_simd_level() == SimdLevel::avx2_fma;
}

} // namespace

void FirState::process(const float* in, float* out, std::size_t n) {
    // The window holds the last taps - 1 inputs followed by the chunk, so that output i is
    // the dot product of the reversed taps with window[i .. i + taps). Summing tap by tap
    // keeps every output's sum in the same order whatever the chunking.
    const std::size_t kept = static_cast<std::size_t>(taps_) - 1;
    float* window = window_.data();
    const float* reversed = reversed_taps_.data();
    const bool fused = fused_kernels();
    while (n > 0) {
        const std::size_t chunk = std::min(n, kChunk);
        copy(in, window + kept, chunk);
        if (fused) {
            fir_avx2(window, reversed, kept + 1, out, chunk); // after the copy: `out` may be `in`
        } else {
            zero(out, chunk); // after the copy: `out` may be `in`
            for (std::size_t k = 0; k <= kept; ++k)
                multiply_add(window + k, reversed[k], out, chunk);
        }
        copy(window + chunk, window, kept);
        in += chunk;
        out += chunk;
        n -= chunk;
    }
}

void FirState::process_shared_input(FirState& a, FirState& b, const float* in, float* out_a, float* out_b,
                                    std::size_t n) {
    const std::size_t kept = static_cast<std::size_t>(a.taps_) - 1;
    // One window serves both only while both have seen the same past.
    if (a.taps_ != b.taps_ || !fused_kernels() ||
        std::memcmp(a.window_.data(), b.window_.data(), kept * sizeof(float)) != 0) {
        a.process(in, out_a, n);
        b.process(in, out_b, n);
        return;
    }
    float* window = a.window_.data();
    while (n > 0) {
        const std::size_t chunk = std::min(n, kChunk);
        copy(in, window + kept, chunk);
        fir_pair_avx2(window, a.reversed_taps_.data(), b.reversed_taps_.data(), kept + 1, out_a, out_b,
                      chunk);
        copy(window + chunk, window, kept);
        in += chunk;
        out_a += chunk;
        out_b += chunk;
        n -= chunk;
    }
    copy(window, b.window_.data(), kept); // b keeps its own history, the same as a's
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
