#include "vecops/vector_ops.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <iterator>
#include <immintrin.h>

namespace vecops {

namespace kernels {

// ---- Scalar reference: each value is one product pair and one addition, in this order.

void complex_multiply_scalar(const float* a, const float* b, float* dst, std::size_t n) {
    for (std::size_t i = 0; i < 2 * n; i += 2) {
        const float re = a[i] * b[i] - a[i + 1] * b[i + 1];
        const float im = a[i] * b[i + 1] + a[i + 1] * b[i];
        dst[i] = re;
        dst[i + 1] = im;
    }
}

void complex_multiply_add_scalar(const float* a, const float* b, float* dst, std::size_t n) {
    for (std::size_t i = 0; i < 2 * n; i += 2) {
        const float re = a[i] * b[i] - a[i + 1] * b[i + 1];
        const float im = a[i] * b[i + 1] + a[i + 1] * b[i];
        dst[i] += re;
        dst[i + 1] += im;
    }
}

void multiply_add_scalar(const float* src, float k, float* dst, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        dst[i] += src[i] * k;
}

void complex_multiply_sum_scalar(const float* const* a, const float* const* b, std::size_t terms, float* dst,
                                 std::size_t n, bool accumulate) {
    if (terms == 0) return;
    if (accumulate)
        complex_multiply_add_scalar(a[0], b[0], dst, n);
    else
        complex_multiply_scalar(a[0], b[0], dst, n);
    for (std::size_t t = 1; t < terms; ++t)
        complex_multiply_add_scalar(a[t], b[t], dst, n);
}

// ---- SSE2: the same operations in the same order as the scalar reference.

namespace {

// [ar ai ar' ai'] x [br bi br' bi'] as two products: [ar br, ar bi, ..] and [ai bi, ai br, ..]
// with the sign of the real lane flipped, so that their sum is the complex product.
inline __m128 complex_product_sse2(__m128 a, __m128 b) {
    const __m128 sign =
        _mm_castsi128_ps(_mm_set_epi32(0, static_cast<int>(0x80000000u), 0, static_cast<int>(0x80000000u)));
    const __m128 a_re = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 a_im = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 b_swapped = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_add_ps(_mm_mul_ps(a_re, b), _mm_xor_ps(_mm_mul_ps(a_im, b_swapped), sign));
}

} // namespace

void complex_multiply_sse2(const float* a, const float* b, float* dst, std::size_t n) {
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2)
        _mm_storeu_ps(dst + 2 * i, complex_product_sse2(_mm_loadu_ps(a + 2 * i), _mm_loadu_ps(b + 2 * i)));
    if (i < n) complex_multiply_scalar(a + 2 * i, b + 2 * i, dst + 2 * i, n - i);
}

void complex_multiply_add_sse2(const float* a, const float* b, float* dst, std::size_t n) {
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128 p = complex_product_sse2(_mm_loadu_ps(a + 2 * i), _mm_loadu_ps(b + 2 * i));
        _mm_storeu_ps(dst + 2 * i, _mm_add_ps(_mm_loadu_ps(dst + 2 * i), p));
    }
    if (i < n) complex_multiply_add_scalar(a + 2 * i, b + 2 * i, dst + 2 * i, n - i);
}

void complex_multiply_sum_sse2(const float* const* a, const float* const* b, std::size_t terms, float* dst,
                               std::size_t n, bool accumulate) {
    if (terms == 0) return;
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        __m128 sum = complex_product_sse2(_mm_loadu_ps(a[0] + 2 * i), _mm_loadu_ps(b[0] + 2 * i));
        if (accumulate) sum = _mm_add_ps(_mm_loadu_ps(dst + 2 * i), sum);
        for (std::size_t t = 1; t < terms; ++t)
            sum =
                _mm_add_ps(sum, complex_product_sse2(_mm_loadu_ps(a[t] + 2 * i), _mm_loadu_ps(b[t] + 2 * i)));
        _mm_storeu_ps(dst + 2 * i, sum);
    }
    if (i < n) {
        if (accumulate)
            complex_multiply_add_scalar(a[0] + 2 * i, b[0] + 2 * i, dst + 2 * i, n - i);
        else
            complex_multiply_scalar(a[0] + 2 * i, b[0] + 2 * i, dst + 2 * i, n - i);
        for (std::size_t t = 1; t < terms; ++t)
            complex_multiply_add_scalar(a[t] + 2 * i, b[t] + 2 * i, dst + 2 * i, n - i);
    }
}

void multiply_add_sse2(const float* src, float k, float* dst, std::size_t n) {
    const __m128 kv = _mm_set1_ps(k);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_mul_ps(_mm_loadu_ps(src + i), kv)));
    for (; i < n; ++i)
        dst[i] += src[i] * k;
}

// ---- AVX2 with FMA: the product is fused (one rounding less); the tails use fused scalar
// operations, so every element is computed the same way wherever it falls.

#define QV_AVX2 __attribute__((target("avx2,fma")))

namespace {

QV_AVX2 inline __m256 complex_product_avx2(__m256 a, __m256 b) {
    const __m256 a_re = _mm256_moveldup_ps(a);
    const __m256 a_im = _mm256_movehdup_ps(a);
    const __m256 b_swapped = _mm256_permute_ps(b, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm256_fmaddsub_ps(a_re, b, _mm256_mul_ps(a_im, b_swapped));
}

QV_AVX2 inline void complex_product_fused(const float* a, const float* b, float& re, float& im) {
    re = __builtin_fmaf(a[0], b[0], -(a[1] * b[1]));
    im = __builtin_fmaf(a[0], b[1], a[1] * b[0]);
}

} // namespace

QV_AVX2 void complex_multiply_avx2(const float* a, const float* b, float* dst, std::size_t n) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_ps(dst + 2 * i,
                         complex_product_avx2(_mm256_loadu_ps(a + 2 * i), _mm256_loadu_ps(b + 2 * i)));
    for (; i < n; ++i)
        complex_product_fused(a + 2 * i, b + 2 * i, dst[2 * i], dst[2 * i + 1]);
}

QV_AVX2 void complex_multiply_add_avx2(const float* a, const float* b, float* dst, std::size_t n) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256 p = complex_product_avx2(_mm256_loadu_ps(a + 2 * i), _mm256_loadu_ps(b + 2 * i));
        _mm256_storeu_ps(dst + 2 * i, _mm256_add_ps(_mm256_loadu_ps(dst + 2 * i), p));
    }
    for (; i < n; ++i) {
        float re, im;
        complex_product_fused(a + 2 * i, b + 2 * i, re, im);
        dst[2 * i] += re;
        dst[2 * i + 1] += im;
    }
}

QV_AVX2 void complex_multiply_sum_avx2(const float* const* a, const float* const* b, std::size_t terms,
                                       float* dst, std::size_t n, bool accumulate) {
    if (terms == 0) return;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m256 sum = complex_product_avx2(_mm256_loadu_ps(a[0] + 2 * i), _mm256_loadu_ps(b[0] + 2 * i));
        if (accumulate) sum = _mm256_add_ps(_mm256_loadu_ps(dst + 2 * i), sum);
        for (std::size_t t = 1; t < terms; ++t)
            sum = _mm256_add_ps(
                sum, complex_product_avx2(_mm256_loadu_ps(a[t] + 2 * i), _mm256_loadu_ps(b[t] + 2 * i)));
        _mm256_storeu_ps(dst + 2 * i, sum);
    }
    for (; i < n; ++i) {
        float re, im;
        complex_product_fused(a[0] + 2 * i, b[0] + 2 * i, re, im);
        if (accumulate) {
            re = dst[2 * i] + re;
            im = dst[2 * i + 1] + im;
        }
        for (std::size_t t = 1; t < terms; ++t) {
            float r, j;
            complex_product_fused(a[t] + 2 * i, b[t] + 2 * i, r, j);
            re += r;
            im += j;
        }
        dst[2 * i] = re;
        dst[2 * i + 1] = im;
    }
}

QV_AVX2 void multiply_add_avx2(const float* src, float k, float* dst, std::size_t n) {
    const __m256 kv = _mm256_set1_ps(k);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(dst + i, _mm256_fmadd_ps(_mm256_loadu_ps(src + i), kv, _mm256_loadu_ps(dst + i)));
    for (; i < n; ++i)
        dst[i] = __builtin_fmaf(src[i], k, dst[i]);
}

#undef QV_AVX2

} // namespace kernels

// ---------------------------------------------------------------- dispatch

SimdLevel best_simd_level() {
    static const SimdLevel level = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return SimdLevel::avx2_fma;
        return SimdLevel::sse2;
    }();
    return level;
}

namespace {

std::atomic<SimdLevel>& selected_level() {
    static std::atomic<SimdLevel> level{best_simd_level()};
    return level;
}

} // namespace

void use_best_code_path(bool best) {
    selected_level().store(best ? best_simd_level() : SimdLevel::sse2, std::memory_order_relaxed);
}

SimdLevel current_simd_level() {
    return selected_level().load(std::memory_order_relaxed);
}

void complex_multiply(const float* a, const float* b, float* dst, std::size_t n) {
    switch (current_simd_level()) {
    case SimdLevel::avx2_fma:
        return kernels::complex_multiply_avx2(a, b, dst, n);
    case SimdLevel::sse2:
        return kernels::complex_multiply_sse2(a, b, dst, n);
    case SimdLevel::scalar:
        return kernels::complex_multiply_scalar(a, b, dst, n);
    }
}

void complex_multiply_add(const float* a, const float* b, float* dst, std::size_t n) {
    switch (current_simd_level()) {
    case SimdLevel::avx2_fma:
        return kernels::complex_multiply_add_avx2(a, b, dst, n);
    case SimdLevel::sse2:
        return kernels::complex_multiply_add_sse2(a, b, dst, n);
    case SimdLevel::scalar:
        return kernels::complex_multiply_add_scalar(a, b, dst, n);
    }
}

void multiply_add(const float* src, float k, float* dst, std::size_t n) {
    switch (current_simd_level()) {
    case SimdLevel::avx2_fma:
        return kernels::multiply_add_avx2(src, k, dst, n);
    case SimdLevel::sse2:
        return kernels::multiply_add_sse2(src, k, dst, n);
    case SimdLevel::scalar:
        return kernels::multiply_add_scalar(src, k, dst, n);
    }
}

void complex_multiply_sum(const float* const* a, const float* const* b, std::size_t terms, float* dst,
                          std::size_t n, bool accumulate) {
    switch (current_simd_level()) {
    case SimdLevel::avx2_fma:
        return kernels::complex_multiply_sum_avx2(a, b, terms, dst, n, accumulate);
    case SimdLevel::sse2:
        return kernels::complex_multiply_sum_sse2(a, b, terms, dst, n, accumulate);
    case SimdLevel::scalar:
        return kernels::complex_multiply_sum_scalar(a, b, terms, dst, n, accumulate);
    }
}

// ---------------------------------------------------------------- plain operations

void add(const float* src, float* dst, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        dst[i] += src[i];
}

void add(const float* a, const float* b, float* dst, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = a[i] + b[i];
}

void add_both(const float* a, const float* b, float* dst, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = (dst[i] + a[i]) + b[i];
}

void copy(const float* src, float* dst, std::size_t n) {
    if (n != 0 && src != dst) std::memmove(dst, src, n * sizeof(float));
}

void take(float* src, float* dst, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        dst[i] = src[i];
        src[i] = 0.0f;
    }
}

void fill(float value, float* dst, std::size_t n) {
    std::fill(dst, dst + n, value);
}

void zero(float* dst, std::size_t n) {
    if (n != 0) std::memset(dst, 0, n * sizeof(float));
}

void scale(float k, float* dst, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        dst[i] *= k;
}

void scale(const float* src, float k, float* dst, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = src[i] * k;
}

void copy_finite_limited(const float* src, float limit, float* dst, std::size_t n) {
    // Two selects the vectoriser turns into compares and blends: a value within the limit is
    // passed on as it is (a subnormal, read as 0 under DAZ, compares within it too).
    constexpr float kLargestFinite = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < n; ++i) {
        const float x = src[i];
        const float magnitude = std::fabs(x);
        const float outside = magnitude <= kLargestFinite ? std::copysign(limit, x) : 0.0f;
        dst[i] = magnitude <= limit ? x : outside;
    }
}

void reverse(float* dst, std::size_t n, const StopRequest& stop) {
    // Sample i changes places with sample n - 1 - i, a piece of the front half at a time.
    const auto half = static_cast<std::int64_t>(n / 2);
    for_each_piece(half, stop, [&](std::int64_t begin, std::int64_t end) {
        std::swap_ranges(dst + begin, dst + end, std::make_reverse_iterator(dst + n - begin));
    });
}

void sample_down(const float* src, std::size_t count, float* dst, std::size_t factor) {
    if (factor == 0) return;
    for (std::size_t i = 0; i < count / factor; ++i)
        dst[i] = src[i * factor];
}

void sample_up(const float* src, std::size_t count, float* dst, std::size_t factor) {
    if (factor == 0) return;
    zero(dst, count * factor);
    for (std::size_t i = 0; i < count; ++i)
        dst[i * factor] = src[i];
}

} // namespace vecops
