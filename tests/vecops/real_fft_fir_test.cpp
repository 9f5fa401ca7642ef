/*
 * Checks the real FFT plans and the FIR filter state against sums computed directly in double. The
 * forward transform must equal a DFT over bins 0 to n/2, stored as interleaved real and imaginary
 * parts. The inverse must give back n times the input. FIR output must equal direct convolution
 * for every block split tried. The Blackman lowpass design must have unit DC gain, symmetric taps
 * and a small gain at Nyquist.
 */
#include "vecops/aligned.h"
#include "vecops/fir_state.h"
#include "vecops/real_fft.h"

#include <cmath>
#include <complex>
#include "test_support.h"

#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

namespace {

using qvtest::random_floats;

TEST(RealFft, ForwardIsThePackedDftAndInverseIsUnscaled) {
    for (int n : {2, 16, 128}) {
        // for_length hands out one cached object per length, so two calls must return the same
        // address.
        EXPECT_EQ(&vecops::RealFft::for_length(n), &vecops::RealFft::for_length(n)); // cached
        const vecops::FftPlan fft = vecops::RealFft::for_length(n).plan();
        EXPECT_EQ(fft.length(), n);
        EXPECT_FALSE(fft.measured());
        const auto x = random_floats(static_cast<std::size_t>(n), 7);
        // Both buffers are sized by buffer_floats rather than n. The packed spectrum needs n/2+1
        // complex bins, which for n = 16 means indices up to buffer[17], so 18 floats.
        vecops::AlignedFloats samples(fft.buffer_floats(), vecops::kDspAlign);
        vecops::AlignedFloats buffer(fft.buffer_floats(), vecops::kDspAlign);
        std::copy(x.begin(), x.end(), samples.data());
        fft.forward(samples.data(), buffer.data());
        for (int t = 0; t < n; ++t)
            ASSERT_EQ(samples[t], x[t]); // input kept
        // Only bins 0 to n/2 are checked. For n = 2, bin 1 sits in buffer[2] and buffer[3].
        for (int k = 0; k <= n / 2; ++k) {
            std::complex<double> sum = 0;
            for (int t = 0; t < n; ++t)
                sum += double(x[t]) * std::polar(1.0, -2.0 * std::numbers::pi * k * t / n);
            EXPECT_NEAR(buffer[2 * k], sum.real(), 1e-4) << n << " " << k;
            EXPECT_NEAR(buffer[2 * k + 1], sum.imag(), 1e-4) << n << " " << k;
        }
        // The inverse does not divide by n, so a round trip scales every sample by n; the
        // tolerance grows with n to match.
        fft.inverse(buffer.data(), samples.data());
        for (int t = 0; t < n; ++t)
            EXPECT_NEAR(samples[t], n * x[t], 1e-4 * n);
    }
}

// Length 1 is refused as well, so 2 is the smallest length accepted.
TEST(RealFft, RefusesLengthsThatAreNotPowersOfTwo) {
    for (int n : {0, 1, 3, 1000, -8})
        EXPECT_THROW(vecops::RealFft::for_length(n), std::runtime_error) << n;
}

TEST(FirState, EqualsDirectConvolutionWhateverTheBlocking) {
    const int taps = 37;
    const auto h = random_floats(taps, 11);
    const auto x = random_floats(1000, 12);
    std::vector<float> expected(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        double acc = 0;
        // Samples before x[0] count as zero, so for i below 36 only the first i+1 taps contribute.
        for (int k = 0; k < taps && k <= static_cast<int>(i); ++k)
            acc += double(h[k]) * x[i - k];
        expected[i] = static_cast<float>(acc);
    }
    std::vector<float> one_call(x.size());
    vecops::FirState whole(taps);
    whole.set_taps(h);
    whole.process(x.data(), one_call.data(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(one_call[i], expected[i], 1e-5f) << i;

    // Mixed block sizes, in place, give the same bits.
    vecops::FirState blocked(taps);
    blocked.set_taps(h);
    std::vector<float> y = x;
    // The cycle of sizes covers blocks of 1 and 2, which are shorter than the history, blocks of
    // 36 and 37, which sit on either side of the tap count, and larger blocks; the modulus 6 is
    // the array length.
    const std::size_t sizes[] = {1, 36, 37, 300, 2, 513};
    std::size_t pos = 0;
    for (std::size_t i = 0; pos < y.size(); ++i) {
        const std::size_t n = std::min(sizes[i % 6], y.size() - pos);
        blocked.process(y.data() + pos, y.data() + pos, n);
        pos += n;
    }
    // The check is for exact equality, so the way the input is split into blocks must not change
    // any rounding.
    EXPECT_EQ(y, one_call);
}

TEST(FirState, NewTapsKeepTheHistory) {
    vecops::FirState fir(4);
    const float ramp[] = {1, 2, 3, 4};
    float out[4];
    // A new FirState has all-zero taps, so its output is zero, but the ramp still enters the delay
    // line.
    fir.process(ramp, out, 4);
    EXPECT_EQ(out[3], 0.0f); // zero taps
    const float delay_by_three[] = {0, 0, 0, 1};
    fir.set_taps(delay_by_three);
    const float zeros[4] = {};
    // The taps {0,0,0,1} give y[i] = x[i-3]. From the kept ramp 1,2,3,4 this makes out[0] = 2,
    // out[1] = 3 and out[2] = 4, while out[3] = x[0] = 0.
    fir.process(zeros, out, 4);
    EXPECT_EQ(out[0], 2.0f); // input from the previous call
    EXPECT_EQ(out[2], 4.0f);
    EXPECT_EQ(out[3], 0.0f);
    fir.process(ramp, out, 4);
    // An empty delay line clears the history: without this call, out[0] below would again be 2.
    fir.set_delay_line({});
    fir.process(zeros, out, 4);
    EXPECT_EQ(out[0], 0.0f);
}

TEST(LowpassDesign, BlackmanWindowedUnitDcGainSymmetric) {
    const auto h = vecops::design_lowpass_blackman(32, 0.25);
    ASSERT_EQ(h.size(), 32u);
    double sum = 0;
    // The sum of the taps is the gain at DC.
    for (double v : h)
        sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-12);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(h[i], h[31 - i], 1e-15);
    // The gain at the Nyquist frequency is small (the stop band of a half-band design).
    double nyquist = 0;
    // Summing the taps with alternating signs evaluates the response at z = -1, which is the
    // Nyquist frequency.
    for (int i = 0; i < 32; ++i)
        nyquist += (i % 2 ? -1 : 1) * h[i];
    EXPECT_LT(std::abs(nyquist), 1e-3);
    // A cutoff of 0.5 is rejected with invalid_argument.
    EXPECT_THROW(vecops::design_lowpass_blackman(32, 0.5), std::invalid_argument);
}

} // namespace
