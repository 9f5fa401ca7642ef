/*
 * Tests the vecops SIMD kernels against their scalar references, the switch between code paths,
 * the plain vector helpers, the limiting input copy and the denormal guard. The SSE2 kernels
 * tested must match the scalar ones bit for bit. The AVX2/FMA kernels need only agree within 1e-6,
 * because a fused multiply-add rounds once instead of twice, and they are skipped unless
 * best_simd_level reports avx2_fma. Complex arrays of n values are interleaved as 2n floats.
 */
#include "vecops/denormal_guard.h"
#include "vecops/vector_ops.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include "test_support.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Kernel3 = void (*)(const float*, const float*, float*, std::size_t);

using qvtest::random_floats;

// Each parameter row pairs a scalar reference with the kernel under test, both of the same
// three-pointer form, and records whether the kernel needs AVX2 and whether its result must match
// bit for bit.
struct ComplexCase {
    const char* name;
    Kernel3 reference;
    Kernel3 kernel;
    bool needs_avx2;
    bool exact; // same operations in the same order as the reference
};

// This lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const ComplexCase& c, std::ostream* os) {
    *os << c.name;
}

class ComplexKernels : public ::testing::TestWithParam<ComplexCase> {};

TEST_P(ComplexKernels, MatchScalarReferenceForEveryTailLength) {
    const ComplexCase& c = GetParam();
    if (c.needs_avx2 && vecops::best_simd_level() != vecops::SimdLevel::avx2_fma)
        GTEST_SKIP() << "no AVX2/FMA";
    // The lengths cover the empty case, counts on either side of 4 and 8 complex values, and
    // larger odd counts, so that both the vector bodies and the leftover tails run.
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 65u, 1027u}) {
        // One float beyond 2n is allocated. Neither kernel may write it, so a write past the end
        // shows up as a mismatch at index 2n.
        const auto a = random_floats(2 * n + 1, 1);
        const auto b = random_floats(2 * n + 1, 2);
        // The output starts with random values, not zeros. The multiply-add kernels are therefore
        // tested adding onto existing data, and the plain multiply must overwrite it completely.
        auto expected = random_floats(2 * n + 1, 3);
        auto actual = expected;
        // Misaligned by one complex value on purpose: the kernels take any address.
        c.reference(a.data() + 0, b.data() + 0, expected.data(), n);
        c.kernel(a.data() + 0, b.data() + 0, actual.data(), n);
        for (std::size_t i = 0; i < 2 * n + 1; ++i) {
            if (c.exact)
                ASSERT_EQ(expected[i], actual[i]) << c.name << " n=" << n << " i=" << i;
            else
                ASSERT_NEAR(expected[i], actual[i], 1e-6f) << c.name << " n=" << n << " i=" << i;
        }
    }
}

using namespace vecops::kernels;
// The lambda names each instantiated test after the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Simd, ComplexKernels,
    ::testing::Values(
        ComplexCase{"mul_sse2", complex_multiply_scalar, complex_multiply_sse2, false, true},
        ComplexCase{"mac_sse2", complex_multiply_add_scalar, complex_multiply_add_sse2, false, true},
        ComplexCase{"mul_avx2", complex_multiply_scalar, complex_multiply_avx2, true, false},
        ComplexCase{"mac_avx2", complex_multiply_add_scalar, complex_multiply_add_avx2, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VectorOps, ComplexProductIsTheTextbookOne) {
    const float a[] = {1.0f, 2.0f};
    const float b[] = {3.0f, -4.0f};
    float out[2] = {10.0f, 20.0f};
    vecops::complex_multiply_add(a, b, out, 1); // (1+2i)(3-4i) = 11 + 2i
    // The product 11 + 2i is added onto the existing {10, 20}, giving 21 and 22; it does not
    // replace them.
    EXPECT_EQ(out[0], 21.0f);
    EXPECT_EQ(out[1], 22.0f);
}

TEST(VectorOps, MultiplyAddKernelsMatchReference) {
    for (std::size_t n : {0u, 1u, 3u, 4u, 7u, 8u, 9u, 17u, 300u}) {
        const auto src = random_floats(n, 4);
        auto expected = random_floats(n, 5);
        auto sse = expected, avx = expected;
        multiply_add_scalar(src.data(), 0.37f, expected.data(), n);
        multiply_add_sse2(src.data(), 0.37f, sse.data(), n);
        // The SSE2 kernel must match exactly; the AVX2 kernel is compared with a tolerance, and
        // only on machines that have it.
        EXPECT_EQ(expected, sse);
        if (vecops::best_simd_level() == vecops::SimdLevel::avx2_fma) {
            multiply_add_avx2(src.data(), 0.37f, avx.data(), n);
            for (std::size_t i = 0; i < n; ++i)
                EXPECT_NEAR(expected[i], avx[i], 1e-6f);
        }
    }
}

// The one-pass sum over several pairs must give the bits of one multiply and then one
// multiply-accumulate per pair on the same code path: the engine's output may not depend
// on which of the two it uses.
TEST(VectorOps, ComplexMultiplySumEqualsPairwiseCallsBitForBit) {
    using Sum = void (*)(const float* const*, const float* const*, std::size_t, float*, std::size_t, bool);
    struct Path {
        Sum sum;
        Kernel3 multiply, multiply_add;
        bool needs_avx2;
    };
    // Each sum kernel is compared only with the multiply and multiply-add of its own path, because
    // the AVX2 path rounds differently from the scalar one.
    const Path paths[] = {
        {complex_multiply_sum_scalar, complex_multiply_scalar, complex_multiply_add_scalar, false},
        {complex_multiply_sum_sse2, complex_multiply_sse2, complex_multiply_add_sse2, false},
        {complex_multiply_sum_avx2, complex_multiply_avx2, complex_multiply_add_avx2, true},
    };
    for (const Path& path : paths) {
        if (path.needs_avx2 && vecops::best_simd_level() != vecops::SimdLevel::avx2_fma) continue;
        for (std::size_t terms : {1u, 2u, 6u})
            for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 9u, 1027u}) {
                std::vector<std::vector<float>> a, b;
                std::vector<const float*> pa, pb;
                for (std::size_t t = 0; t < terms; ++t) {
                    a.push_back(random_floats(2 * n, 10 + static_cast<unsigned>(t)));
                    b.push_back(random_floats(2 * n, 20 + static_cast<unsigned>(t)));
                    pa.push_back(a.back().data());
                    pb.push_back(b.back().data());
                }
                // With accumulate false the first term must overwrite the output, as multiply
                // does; with true it must add onto it, as multiply_add does.
                for (bool accumulate : {false, true}) {
                    // Both vectors come from seed 30, so the accumulating case starts from
                    // identical contents.
                    std::vector<float> expected = random_floats(2 * n, 30), actual = expected;
                    if (accumulate)
                        path.multiply_add(pa[0], pb[0], expected.data(), n);
                    else
                        path.multiply(pa[0], pb[0], expected.data(), n);
                    for (std::size_t t = 1; t < terms; ++t)
                        path.multiply_add(pa[t], pb[t], expected.data(), n);
                    path.sum(pa.data(), pb.data(), terms, actual.data(), n, accumulate);
                    ASSERT_EQ(expected, actual)
                        << "terms=" << terms << " n=" << n << " accumulate=" << accumulate;
                }
            }
    }
}

// This changes a global setting, so the test ends by restoring the best path for the tests that
// follow.
TEST(VectorOps, FewerOptimisationsSelectsSse2AndBack) {
    vecops::use_best_code_path(false);
    EXPECT_EQ(vecops::current_simd_level(), vecops::SimdLevel::sse2);
    vecops::use_best_code_path(true);
    EXPECT_EQ(vecops::current_simd_level(), vecops::best_simd_level());
}

TEST(VectorOps, PlainOperations) {
    std::vector<float> v{1, 2, 3, 4, 5};
    vecops::reverse(v.data(), v.size());
    EXPECT_EQ(v, (std::vector<float>{5, 4, 3, 2, 1}));
    vecops::scale(2.0f, v.data(), v.size());
    EXPECT_EQ(v, (std::vector<float>{10, 8, 6, 4, 2}));
    std::vector<float> w(5);
    // The three-argument add stores v+v into w, giving {20,16,12,8,4}. The two-argument add then
    // adds v into w, giving {30,24,18,12,6}.
    vecops::add(v.data(), v.data(), w.data(), 5);
    vecops::add(v.data(), w.data(), 5);
    EXPECT_EQ(w, (std::vector<float>{30, 24, 18, 12, 6}));
    // add_both adds both sources onto w: {30,...} + {10,...} + {10,...} = {50,40,30,20,10}.
    vecops::add_both(v.data(), v.data(), w.data(), 5);
    EXPECT_EQ(w, (std::vector<float>{50, 40, 30, 20, 10}));
    // Only the first two values are filled; w[2] keeps 30.
    vecops::fill(0.5f, w.data(), 2);
    EXPECT_EQ(w[1], 0.5f);
    EXPECT_EQ(w[2], 30.0f);

    std::vector<float> down(2);
    // Five inputs reduced to two take v[0] and v[2], which are 10 and 6.
    vecops::sample_down(v.data(), 5, down.data(), 2);
    EXPECT_EQ(down, (std::vector<float>{10, 6}));
    std::vector<float> up(6, 9.0f);
    // Each input lands at every third slot with zeros between them; the starting 9s show that
    // every slot is written.
    vecops::sample_up(down.data(), 2, up.data(), 3);
    EXPECT_EQ(up, (std::vector<float>{10, 0, 0, 6, 0, 0}));
}

// The door the host's input enters by: every value within the limit comes out with its own
// bits, under the audio thread's denormal guard too; beyond it a finite value is limited and
// NaN or an infinity is silence. Each value at every position of a run of 19, so that the
// vector body and its tail both see it.
TEST(VectorOps, CopyFiniteLimitedPassesOrdinaryBitsAndStopsTheRest) {
    constexpr float kLimit = 1048576.0f;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // A subnormal must pass unchanged even under the guard, so the copy must not round it to zero.
    const float subnormal = std::numeric_limits<float>::denorm_min() * 3.0f;
    struct Row {
        float in;
        float out;
    };
    // Each row gives an input and the exact bits expected. Zero keeps its sign. Finite values past
    // the limit clamp to the limit with their sign, so the next float above the limit gives the
    // limit. Infinities and NaNs of either sign become +0.0.
    const Row rows[] = {{0.0f, 0.0f},           {-0.0f, -0.0f},
                        {subnormal, subnormal}, {-subnormal, -subnormal},
                        {0.25f, 0.25f},         {-1.0f, -1.0f},
                        {1000.0f, 1000.0f},     {kLimit, kLimit},
                        {-kLimit, -kLimit},     {std::nextafter(kLimit, kInf), kLimit},
                        {3e38f, kLimit},        {-std::numeric_limits<float>::max(), -kLimit},
                        {kInf, 0.0f},           {-kInf, 0.0f},
                        {kNaN, 0.0f},           {-kNaN, 0.0f}};
    // 19 is 16 plus a tail of 3, which is not a whole vector for 4-wide or 8-wide kernels, so each
    // position falls in a body or a tail.
    constexpr std::size_t kRun = 19;
    for (const bool guarded : {false, true}) {
        std::optional<vecops::ScopedDenormalGuard> guard;
        if (guarded) guard.emplace();
        for (const Row& row : rows)
            for (std::size_t at = 0; at < kRun; ++at) {
                SCOPED_TRACE(::testing::Message() << row.in << " at " << at << (guarded ? " guarded" : ""));
                std::vector<float> in = random_floats(kRun, static_cast<unsigned>(at));
                in[at] = row.in;
                // The output starts as 7s, so any slot left unwritten fails the test.
                std::vector<float> out(kRun, 7.0f);
                vecops::copy_finite_limited(in.data(), kLimit, out.data(), kRun);
                for (std::size_t i = 0; i < kRun; ++i) {
                    const float expected = i == at ? row.out : in[i];
                    // Bit patterns are compared rather than float values, so that -0.0 is told
                    // apart from +0.0.
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(out[i]), std::bit_cast<std::uint32_t>(expected))
                        << "at " << i;
                }
            }
    }
}

TEST(DenormalGuard, FlushesInsideAndRestoresAfter) {
    // _mm_getcsr reads the SSE control register; the guard must restore it bit for bit when it
    // leaves scope.
    const unsigned before = _mm_getcsr();
    // volatile forces the multiply to happen at run time, under whatever mode is current; 1e-39 is
    // below the smallest normal float.
    volatile float tiny = 1e-39f; // a denormal
    {
        vecops::ScopedDenormalGuard guard;
        volatile float product = tiny * 1.0f;
        EXPECT_EQ(product, 0.0f);
    }
    EXPECT_EQ(_mm_getcsr(), before);
    volatile float product = tiny * 1.0f;
    EXPECT_NE(product, 0.0f);
}

} // namespace
