// Coefficients against a double-precision cookbook reference, measured responses, toggle
// semantics and the direct-form filtering.
#include "biquad_measure.h"
#include "dsp/biquad_filter.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using Coefficients = std::array<double, 6>; // a0, a1, a2, b0, b1, b2

// Double-precision reference using the well-known cookbook biquad formulas, returned as a0, a1,
// a2, b0, b1, b2: mode 0 is the low-pass, 1 the high-pass, 2 the low shelf, 3 the high shelf, and
// any other mode the peaking band.
Coefficients cookbook(int mode, double gain_db, double f, double fs, double q) {
    // Amplitude from the decibel gain divided by 40, so it is the square root of the linear gain:
    // 20 dB gives about 3.162 and 0 dB gives 1, which makes shelves and peak flat.
    const double A = std::pow(10.0, gain_db / 40.0);
    const double w0 = 2.0 * std::numbers::pi * f / fs;
    const double c = std::cos(w0);
    // A smaller Q gives a larger alpha: at 1000 Hz and 48 kHz, w0 is about 0.1309, so Q 0.7071
    // gives alpha of about 0.0923.
    const double alpha = std::sin(w0) / (2.0 * q);
    const double s = 2.0 * std::sqrt(A) * alpha;
    switch (mode) {
    case 0:
        return {1 + alpha, -2 * c, 1 - alpha, (1 - c) / 2, 1 - c, (1 - c) / 2};
    case 1:
        return {1 + alpha, -2 * c, 1 - alpha, (1 + c) / 2, -(1 + c), (1 + c) / 2};
    case 2:
        return {(A + 1) + (A - 1) * c + s,       -2 * ((A - 1) + (A + 1) * c),
                (A + 1) + (A - 1) * c - s,       A * ((A + 1) - (A - 1) * c + s),
                2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - s)};
    case 3:
        return {(A + 1) - (A - 1) * c + s,        2 * ((A - 1) - (A + 1) * c),
                (A + 1) - (A - 1) * c - s,        A * ((A + 1) + (A - 1) * c + s),
                -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - s)};
    default:
        // At 0 dB A is 1, so the numerator equals the denominator and the peaking band passes the
        // signal unchanged.
        return {1 + alpha / A, -2 * c, 1 - alpha / A, 1 + alpha * A, -2 * c, 1 - alpha * A};
    }
}

// Sets rate, Nyquist ceiling, mode, frequency, gain, Q and toggle on, and only then computes
// coefficients, so they reflect every setting.
void configure(biquad_filter& band, int mode, float gain_db, float f, float fs, float q) {
    band.set_freq_fs(fs);
    band.set_freq_max_f0(fs / 2.0f);
    band.set_mode(mode);
    band.set_freq_f0(f);
    band.set_gain_db(gain_db);
    band.set_q(q);
    band.set_toggle(1.0f);
    band.compute_coeffs();
}

// Sweeps 5 modes, 6 frequencies, 5 gains and 5 Q values; 23000 Hz lies just under the 24 kHz
// Nyquist frequency.
TEST(BiquadCoefficients, MatchTheCookbookOverModesFrequenciesGainsAndQ) {
    const float rate = 48000.0f;
    int cases = 0;
    for (int mode = 0; mode <= 4; ++mode) {
        for (float f : {50.0f, 200.0f, 1000.0f, 5000.0f, 15000.0f, 23000.0f}) {
            for (float gain : {-20.0f, -6.0f, 0.0f, 4.5f, 20.0f}) {
                for (float q : {0.1f, 0.7071f, 1.0f, 4.0f, 10.0f}) {
                    biquad_filter band;
                    configure(band, mode, gain, f, rate, q);
                    const Coefficients ref = cookbook(mode, gain, f, rate, q);
                    // Raw values to single precision relative to the set's scale; normalised
                    // ones relative to 1 (all are of order 1 after the division by a0).
                    double scale = 0.0;
                    // The largest absolute reference coefficient sets the tolerance for raw
                    // values, so a set whose largest term is 20 allows errors up to 6e-5.
                    for (double v : ref)
                        scale = std::max(scale, std::fabs(v));
                    for (int i = 0; i < 3; ++i) {
                        ASSERT_NEAR(band.get_a_coeff(i), ref[i], 3e-6 * scale)
                            << mode << " " << f << " " << gain << " " << q;
                        ASSERT_NEAR(band.get_b_coeff(i), ref[3 + i], 3e-6 * scale)
                            << mode << " " << f << " " << gain << " " << q;
                    }
                    // Entry 0 is a0 divided by itself, so it must come out near 1.
                    for (int i = 0; i < 6; ++i) {
                        const double normalised = ref[i] / ref[0];
                        ASSERT_NEAR(band.get_coeffs_norm()[i], normalised,
                                    3e-6 * std::max(1.0, std::fabs(normalised)))
                            << i << ": " << mode << " " << f << " " << gain << " " << q;
                    }
                    // The view set is the same computation, stored apart.
                    band.compute_coeffs_view(gain, f);
                    // Exact equality, because the view set comes from the same computation.
                    EXPECT_EQ(band.get_view_coeffs_norm(), band.get_coeffs_norm());
                    EXPECT_EQ(band.get_view_coeffs(), band.get_coeffs());
                    ++cases;
                }
            }
        }
    }
    // 5 × 6 × 5 × 5 = 750; the count confirms that no loop was skipped.
    EXPECT_EQ(cases, 750);
}

// The smallest Q a program can hold (a typed Q far below 0.1 reaches that of the smallest normal
// float) still gives finite coefficients and output in every mode: there the shelves' terms pass
// the largest float before their division by a0.
TEST(BiquadCoefficients, TheSmallestQStaysFiniteInEveryMode) {
    // The smallest normal float, about 1.18e-38, makes alpha enormous.
    const float q = std::numeric_limits<float>::min();
    for (int mode = 0; mode <= 4; ++mode) {
        for (float gain : {-20.0f, 0.0f, 20.0f}) {
            for (float f : {50.0f, 1000.0f, 12000.0f}) {
                biquad_filter band;
                configure(band, mode, gain, f, 48000.0f, q);
                // Unlike a Q of 0, which the last test sees replaced, this tiny Q is kept as
                // given.
                ASSERT_EQ(band.get_q(), q);
                for (float c : band.get_coeffs_norm())
                    ASSERT_TRUE(std::isfinite(c)) << mode << " " << gain << " " << f;
                // Sine at 0.3 radians per sample, so finite output shows that the recursion does
                // not blow up.
                std::vector<float> signal(512);
                for (std::size_t i = 0; i < signal.size(); ++i)
                    signal[i] = std::sin(0.3f * static_cast<float>(i));
                band.compute_filter_inplace(signal.data(), static_cast<int>(signal.size()));
                for (float x : signal)
                    ASSERT_TRUE(std::isfinite(x)) << mode << " " << gain << " " << f;
            }
        }
    }
}

// The lambda captures the band by reference, so the band must outlive the returned callable, and
// its filter state carries from one call to the next.
filter_measure::Process through(biquad_filter& band) {
    return [&band](std::vector<float>& signal) {
        band.compute_filter_inplace(signal.data(), static_cast<int>(signal.size()));
    };
}

// For each Q, the peaking band's gain at its centre frequency equals the set gain within 0.05 dB.
TEST(BiquadResponse, PeakGainAtCentreFrequency) {
    for (float gain : {-12.0f, 6.0f, 20.0f}) {
        for (float q : {0.5f, 1.0f, 4.0f}) {
            for (float f : {1000.0f, 6000.0f}) {
                biquad_filter band;
                configure(band, biquad_filter::kPeaking, gain, f, 48000.0f, q);
                EXPECT_NEAR(filter_measure::sine_gain_db(through(band), f, 48000.0), gain, 0.05)
                    << gain << " " << q << " " << f;
            }
        }
    }
}

// The low shelf takes the gain at DC and 0 dB at Nyquist; the high shelf does the reverse.
TEST(BiquadResponse, ShelfAsymptotes) {
    for (float gain : {-15.0f, 9.0f}) {
        biquad_filter low, high;
        configure(low, biquad_filter::kLowShelf, gain, 2000.0f, 48000.0f, 0.7071f);
        EXPECT_NEAR(filter_measure::dc_gain_db(through(low)), gain, 0.05);
        configure(low, biquad_filter::kLowShelf, gain, 2000.0f, 48000.0f, 0.7071f);
        EXPECT_NEAR(filter_measure::nyquist_gain_db(through(low)), 0.0, 0.05);
        configure(high, biquad_filter::kHighShelf, gain, 2000.0f, 48000.0f, 0.7071f);
        EXPECT_NEAR(filter_measure::dc_gain_db(through(high)), 0.0, 0.05);
        configure(high, biquad_filter::kHighShelf, gain, 2000.0f, 48000.0f, 0.7071f);
        EXPECT_NEAR(filter_measure::nyquist_gain_db(through(high)), gain, 0.05);
    }
}

// With Q of 1/√2, both filters sit 10·log10(0.5) ≈ −3.0103 dB down at the corner.
TEST(BiquadResponse, LowAndHighPassAreThreeDecibelsDownAtTheCorner) {
    const float q = static_cast<float>(1.0 / std::sqrt(2.0));
    for (float f : {1000.0f, 3000.0f, 6000.0f}) {
        biquad_filter low, high;
        configure(low, biquad_filter::kLowPass, 0.0f, f, 48000.0f, q);
        EXPECT_NEAR(filter_measure::sine_gain_db(through(low), f, 48000.0), -3.0103, 0.05) << f;
        configure(high, biquad_filter::kHighPass, 0.0f, f, 48000.0f, q);
        EXPECT_NEAR(filter_measure::sine_gain_db(through(high), f, 48000.0), -3.0103, 0.05) << f;
    }
    biquad_filter low, high;
    configure(low, biquad_filter::kLowPass, 0.0f, 1000.0f, 48000.0f, q);
    // Away from the corner, the pass bands are flat: DC for the low-pass and Nyquist for the
    // high-pass.
    EXPECT_NEAR(filter_measure::dc_gain_db(through(low)), 0.0, 0.05);
    configure(high, biquad_filter::kHighPass, 0.0f, 1000.0f, 48000.0f, q);
    EXPECT_NEAR(filter_measure::nyquist_gain_db(through(high)), 0.0, 0.05);
}

// The amount the filter adds to particular samples, as the toggle and filtering tests below show.
constexpr double kOffset = 1.2128485e-10;

// A toggle below 0.5 yields pass-through coefficients, yet the filter still runs: zero input comes
// out zero except where the offset is added.
TEST(BiquadToggle, BelowHalfIsPassThroughThatStillRunsWithTheOffset) {
    biquad_filter band;
    configure(band, biquad_filter::kPeaking, 12.0f, 1000.0f, 48000.0f, 1.0f);
    band.set_toggle(0.3f);
    band.compute_coeffs();
    const biquad_filter::Coefficients pass = {0, 0, 0, 1, 0, 0};
    EXPECT_EQ(band.get_coeffs(), pass);
    EXPECT_EQ(band.get_coeffs_norm(), pass); // the normalised a0 is 0 as well

    std::vector<float> buffer(600, 0.0f);
    band.compute_filter_inplace(buffer.data(), 600);
    // Computed through float addition, as the filter does it, so the comparisons below can be
    // exact.
    const float once = static_cast<float>(0.0f + kOffset);
    EXPECT_EQ(buffer[0], static_cast<float>(once + kOffset)); // the first sample gets it twice
    EXPECT_EQ(buffer[1], 0.0f);
    EXPECT_EQ(buffer[256], once);
    EXPECT_EQ(buffer[512], once);
    EXPECT_EQ(buffer[513], 0.0f);
    // Below 0.5 the toggle reads "Off"; at exactly 0.5 it reads "On".
    char text[8];
    band.get_toggle_text(text, sizeof text);
    EXPECT_STREQ(text, "Off");
    band.set_toggle(0.5f);
    band.get_toggle_text(text, sizeof text);
    EXPECT_STREQ(text, "On");
}

// A toggle of exactly 0 skips processing altogether: the buffer is untouched, a single sample is
// returned as given, and the filter state does not move.
TEST(BiquadToggle, ZeroLeavesBufferAndStateAlone) {
    biquad_filter band;
    configure(band, biquad_filter::kLowPass, 0.0f, 1000.0f, 48000.0f, 1.0f);
    band.set_toggle(0.0f);
    std::vector<float> buffer = {1.0f, -2.0f, 3.0f, 0.25f};
    const std::vector<float> original = buffer;
    band.compute_filter_inplace(buffer.data(), 4);
    EXPECT_EQ(buffer, original);
    EXPECT_EQ(band.compute_filter_one_sample(0.75f), 0.75f);

    // The state did not move: switching on gives what a fresh band gives.
    band.set_toggle(1.0f);
    biquad_filter fresh;
    configure(fresh, biquad_filter::kLowPass, 0.0f, 1000.0f, 48000.0f, 1.0f);
    // Coefficients are recomputed with the toggle on before comparing against the freshly
    // configured band.
    band.compute_coeffs();
    for (float x : {1.0f, 0.0f, 0.5f})
        EXPECT_EQ(band.compute_filter_one_sample(x), fresh.compute_filter_one_sample(x));
}

// Filtering 1000 samples in blocks of 300 and 700 must match one uninterrupted double-precision
// recursion, which proves that state carries across calls.
TEST(BiquadFiltering, DirectFormOneWithStateCarriedAcrossCalls) {
    biquad_filter band, reference;
    configure(band, biquad_filter::kPeaking, 9.0f, 3000.0f, 48000.0f, 2.0f);
    configure(reference, biquad_filter::kPeaking, 9.0f, 3000.0f, 48000.0f, 2.0f);
    std::vector<float> signal(1000);
    for (int i = 0; i < 1000; ++i)
        signal[i] = std::sin(0.37f * i) + 0.1f * ((i * 7919) % 13 - 6);
    std::vector<float> in_blocks = signal;
    band.compute_filter_inplace(in_blocks.data(), 300);
    band.compute_filter_inplace(in_blocks.data() + 300, 700);

    // The same recursion in double precision from the normalised coefficients.
    const auto& c = reference.get_coeffs_norm();
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int i = 0; i < 1000; ++i) {
        double x = signal[i];
        if (i == 0 || i == 300)
            x += 2 * kOffset; // each call's first sample gets it twice
        else if (i % 256 == 0 || (i > 300 && (i - 300) % 256 == 0))
            x += kOffset;
        const double y = c[3] * x + c[4] * x1 + c[5] * x2 - c[1] * y1 - c[2] * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        // The 2e-5 tolerance covers single-precision rounding over 1000 steps.
        ASSERT_NEAR(in_blocks[i], y, 2e-5) << i;
    }
}

// The setter replaces a Q of 0 by 1, so alpha stays finite and so does the output.
TEST(BiquadFiltering, QOfZeroNoLongerTurnsTheSignalIntoNaN) {
    biquad_filter band;
    configure(band, biquad_filter::kPeaking, 6.0f, 1000.0f, 48000.0f, 0.0f);
    EXPECT_EQ(band.get_q(), 1.0f);
    std::vector<float> buffer(512, 0.5f);
    band.compute_filter_inplace(buffer.data(), 512);
    for (float v : buffer)
        ASSERT_TRUE(std::isfinite(v));
}

} // namespace
