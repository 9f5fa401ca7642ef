// Vector operations on 32-bit floats and interleaved complex values. The complex kernels
// pick their SIMD code path once, at start-up, from what the processor supports; the
// scalar kernels are the reference the others are tested against.
#pragma once

#include "vecops/stop_request.h"

#include <cstddef>

namespace vecops {

enum class SimdLevel { scalar, sse2, avx2_fma };

// The best level this processor supports.
SimdLevel best_simd_level();
// Selects the code path of the dispatched kernels: the processor's best, or SSE2 when
// `best` is false (fewer optimisations). [while suspended]
void use_best_code_path(bool best);
SimdLevel current_simd_level();

// ---- Dispatched kernels. Counts are in floats, or in complex values for the complex
// operations (each complex value is two floats: real, imaginary). [any thread]

// dst[i] = a[i] x b[i] (complex).
void complex_multiply(const float* a, const float* b, float* dst, std::size_t complex_count);
// dst[i] += a[i] x b[i] (complex).
void complex_multiply_add(const float* a, const float* b, float* dst, std::size_t complex_count);
// dst[i] += src[i] x k.
void multiply_add(const float* src, float k, float* dst, std::size_t count);
// dst[i] = a[0][i] x b[0][i] + a[1][i] x b[1][i] + ... over `terms` pairs (complex), summed in
// that order, starting from dst[i] itself when `accumulate`: bit for bit what one
// complex_multiply (or complex_multiply_add) and then one complex_multiply_add per further pair
// give, in one pass over dst (the pairs are read side by side).
void complex_multiply_sum(const float* const* a, const float* const* b, std::size_t terms, float* dst,
                          std::size_t complex_count, bool accumulate);

// ---- Plain vector operations (the compiler's own vector code suffices for these).
void add(const float* src, float* dst, std::size_t count);                    // dst += src
void add(const float* a, const float* b, float* dst, std::size_t count);      // dst = a + b
void add_both(const float* a, const float* b, float* dst, std::size_t count); // dst = (dst + a) + b
void copy(const float* src, float* dst, std::size_t count);
// dst = src, then src = 0, in one pass: reads a ring's samples and leaves room for the next sums.
void take(float* src, float* dst, std::size_t count);
void fill(float value, float* dst, std::size_t count);
void zero(float* dst, std::size_t count);
void scale(float k, float* dst, std::size_t count);                   // dst *= k
void scale(const float* src, float k, float* dst, std::size_t count); // dst = src x k
// dst = src where |src| <= limit, keeping src's bits (-0 and subnormals included); a larger
// finite value becomes limit with its sign, NaN and infinities 0. `limit` is finite and > 0.
void copy_finite_limited(const float* src, float limit, float* dst, std::size_t count);
// In place; `stop` is asked before each piece of kStopGrain exchanges (Stopped leaves the
// buffer part reversed).
void reverse(float* dst, std::size_t count, const StopRequest& stop = {});
// dst[i] = src[i x factor] for i < count / factor (the first sample of each group kept).
void sample_down(const float* src, std::size_t count, float* dst, std::size_t factor);
// dst[i x factor] = src[i], the other samples 0; dst holds count x factor values.
void sample_up(const float* src, std::size_t count, float* dst, std::size_t factor);

// ---- Each code path of the dispatched kernels, for tests and benchmarks. The AVX2 ones
// may only be called when best_simd_level() is avx2_fma.
namespace kernels {
void complex_multiply_scalar(const float* a, const float* b, float* dst, std::size_t n);
void complex_multiply_sse2(const float* a, const float* b, float* dst, std::size_t n);
void complex_multiply_avx2(const float* a, const float* b, float* dst, std::size_t n);
void complex_multiply_add_scalar(const float* a, const float* b, float* dst, std::size_t n);
void complex_multiply_add_sse2(const float* a, const float* b, float* dst, std::size_t n);
void complex_multiply_add_avx2(const float* a, const float* b, float* dst, std::size_t n);
void multiply_add_scalar(const float* src, float k, float* dst, std::size_t n);
void complex_multiply_sum_scalar(const float* const* a, const float* const* b, std::size_t terms, float* dst,
                                 std::size_t n, bool accumulate);
void complex_multiply_sum_sse2(const float* const* a, const float* const* b, std::size_t terms, float* dst,
                               std::size_t n, bool accumulate);
void complex_multiply_sum_avx2(const float* const* a, const float* const* b, std::size_t terms, float* dst,
                               std::size_t n, bool accumulate);
void multiply_add_sse2(const float* src, float k, float* dst, std::size_t n);
void multiply_add_avx2(const float* src, float k, float* dst, std::size_t n);
} // namespace kernels

} // namespace vecops
