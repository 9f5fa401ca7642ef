// The oversampled five-band cascade: the fixed low-pass path, band responses at the doubled
// rate, block splitting, and the modulation oscillators.
#include "biquad_measure.h"
#include "dsp/biquad_filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kOffset = 1.2128485e-10;

struct Bank {
    std::array<biquad_filter_upsampling, 5> bands;

    // Flat peaking bands at the real rate of 48 kHz, top frequency 22,050 Hz, all on.
    Bank() {
        const float centres[5] = {100.0f, 400.0f, 1500.0f, 5000.0f, 12000.0f};
        for (int b = 0; b < 5; ++b) {
            auto& band = bands[b];
            band.set_freq_fs(kRate);
            band.set_freq_max_f0(22050.0f);
            band.set_mode(biquad_filter::kPeaking);
            band.set_freq_f0(centres[b]);
            band.set_gain_db(0.0f);
            band.set_q(1.0f);
            band.set_toggle(1.0f);
            band.compute_coeffs();
        }
    }
    void set(int b, int mode, float f, float gain, float q = 1.0f) {
        auto& band = bands[b];
        band.set_mode(mode);
        band.set_freq_f0(f);
        band.set_gain_db(gain);
        band.set_q(q);
        band.compute_coeffs();
    }
    void all_off() {
        for (auto& band : bands)
            band.set_toggle(0.0f);
    }
    void run(float* buffer, int n, int rate = kRate) {
        compute_5x_cascade(buffer, n, 0, nullptr, nullptr, &bands[0], &bands[1], &bands[2], &bands[3],
                           &bands[4], rate);
    }
    // The whole signal in blocks of 128, as the IR equaliser runs it.
    filter_measure::Process process() {
        return [this](std::vector<float>& signal) {
            const int n = static_cast<int>(signal.size());
            for (int k = 0; k < n; k += 128)
                run(signal.data() + k, std::min(128, n - k));
        };
    }
};

std::vector<float> test_signal(int n) {
    std::vector<float> signal(n);
    unsigned state = 12345u;
    for (int i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        signal[i] = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f;
    }
    signal[0] = 1.0f; // an impulse on top of noise
    return signal;
}

// Zero-stuffed, the fixed low-pass in double precision, every second output doubled.
std::vector<double> low_pass_reference(const std::vector<float>& input) {
    const auto& b = biquad_filter_upsampling::kLowPassB;
    const auto& a = biquad_filter_upsampling::kLowPassA;
    std::array<double, 6> in{}, out{};
    std::vector<double> result;
    for (size_t j = 0; j < 2 * input.size(); ++j) {
        double u = j % 2 == 0 ? input[j / 2] : 0.0;
        if (j == 0) u = static_cast<float>(u + kOffset);
        for (int k = 5; k > 0; --k)
            in[k] = in[k - 1];
        in[0] = u;
        double v = 0.0;
        for (int k = 0; k < 6; ++k)
            v += b[k] * in[k];
        for (int k = 1; k < 6; ++k)
            v -= a[k] * out[k - 1];
        for (int k = 5; k > 0; --k)
            out[k] = out[k - 1];
        out[0] = v;
        if (j % 2 == 0) result.push_back(2.0 * v);
    }
    return result;
}

TEST(Cascade, AllBandsOffIsTheFixedLowPassPath) {
    Bank bank;
    bank.all_off();
    const std::vector<float> input = test_signal(2000);
    std::vector<float> output = input;
    bank.run(output.data(), 2000);
    const std::vector<double> reference = low_pass_reference(input);
    for (int i = 0; i < 2000; ++i)
        ASSERT_NEAR(output[i], reference[i], 2e-6) << i;
}

TEST(Cascade, LowPassPathIsUnityWithinItsRipple) {
    // Up to 16 kHz the image the low-pass leaves is too weak to matter; nearer the real Nyquist
    // frequency the folded-back image adds to the ripple.
    for (double f : {100.0, 1000.0, 8000.0, 12000.0, 16000.0}) {
        Bank bank;
        bank.all_off();
        const double gain = filter_measure::sine_gain_db(bank.process(), f, kRate);
        EXPECT_LE(gain, 0.01) << f;
        EXPECT_GE(gain, -0.51) << f;
    }
}

TEST(Cascade, FlatPeakingBandsEqualBandsOff) {
    Bank flat, off;
    off.all_off();
    // Centres away from 0 Hz: low bands at the doubled rate have poles so near z = 1 that
    // they amplify single-precision rounding (about 2e4 times at 100 Hz).
    const float centres[5] = {2000.0f, 4000.0f, 6000.0f, 9000.0f, 14000.0f};
    for (int b = 0; b < 5; ++b)
        flat.set(b, biquad_filter::kPeaking, centres[b], 0.0f);
    std::vector<float> a = test_signal(3000), b = a;
    flat.run(a.data(), 3000);
    off.run(b.data(), 3000);
    for (int i = 0; i < 3000; ++i)
        ASSERT_NEAR(a[i], b[i], 1e-5) << i;
}

TEST(Cascade, OneBlockEqualsTwoCalls) {
    Bank whole, split;
    for (Bank* bank : {&whole, &split}) {
        bank->set(0, biquad_filter::kHighPass, 80.0f, 0.0f, 0.7f);
        bank->set(2, biquad_filter::kPeaking, 2000.0f, -9.0f, 3.0f);
        bank->set(4, biquad_filter::kHighShelf, 8000.0f, 6.0f);
    }
    std::vector<float> a = test_signal(1000), b = a;
    whole.run(a.data(), 1000);
    split.run(b.data(), 377);
    split.run(b.data() + 377, 623);
    // The only difference is the anti-denormal offset each call adds to its first sample.
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR(a[i], b[i], 1e-6) << i;
    EXPECT_EQ(whole.bands[0].get_ring_index(), split.bands[0].get_ring_index());
}

TEST(Cascade, MatchesADoublePrecisionModelOfTheOversampledPath) {
    Bank bank;
    bank.set(0, biquad_filter::kHighPass, 200.0f, 0.0f, 0.7f);
    bank.set(1, biquad_filter::kLowShelf, 250.0f, 5.0f);
    bank.set(2, biquad_filter::kPeaking, 3000.0f, -12.0f, 4.0f);
    bank.set(3, biquad_filter::kHighShelf, 9000.0f, 8.0f);
    bank.set(4, biquad_filter::kLowPass, 18000.0f, 0.0f, 0.9f);
    bank.bands[1].set_toggle(0.0f); // skipped by the cascade

    // Zero-stuff, run the enabled bands in double precision from their coefficients, then the
    // fixed low-pass reference.
    const std::vector<float> input = test_signal(1500);
    std::array<std::array<double, 4>, 5> state{}; // x1, x2, y1, y2
    std::vector<double> bands_out;
    for (size_t j = 0; j < 2 * input.size(); ++j) {
        double u = j % 2 == 0 ? input[j / 2] : 0.0;
        if (j == 0) u = static_cast<float>(u + kOffset);
        for (int b = 0; b < 5; ++b) {
            if (bank.bands[b].get_toggle() <= 0.0f) continue;
            const auto& c = bank.bands[b].get_coeffs_norm();
            auto& s = state[b];
            const double y = c[3] * u + c[4] * s[0] + c[5] * s[1] - c[1] * s[2] - c[2] * s[3];
            s = {u, s[0], y, s[2]};
            u = y;
        }
        bands_out.push_back(u);
    }
    // The fixed low-pass at the doubled rate, every second output doubled.
    const auto& lb = biquad_filter_upsampling::kLowPassB;
    const auto& la = biquad_filter_upsampling::kLowPassA;
    std::array<double, 6> in{}, out{};
    double worst = 0.0;
    std::vector<float> output = input;
    bank.run(output.data(), 1500);
    for (size_t j = 0; j < bands_out.size(); ++j) {
        for (int k = 5; k > 0; --k)
            in[k] = in[k - 1];
        in[0] = bands_out[j];
        double v = 0.0;
        for (int k = 0; k < 6; ++k)
            v += lb[k] * in[k];
        for (int k = 1; k < 6; ++k)
            v -= la[k] * out[k - 1];
        for (int k = 5; k > 0; --k)
            out[k] = out[k - 1];
        out[0] = v;
        if (j % 2 == 0) {
            worst = std::max(worst, std::fabs(output[j / 2] - 2.0 * v));
        }
    }
    // Single-precision rounding in the low bands at the doubled rate stays this small.
    EXPECT_LT(worst, 1e-4);
}

TEST(Cascade, BandsKeepTheirShapeAtTheDoubledRate) {
    struct Case {
        int mode;
        float f0, gain, q;
        double probe, expected_db;
    };
    const Case cases[] = {
        {biquad_filter::kPeaking, 1000.0f, 12.0f, 1.0f, 1000.0, 12.0},
        {biquad_filter::kPeaking, 8000.0f, -8.0f, 2.0f, 8000.0, -8.0},
        {biquad_filter::kHighShelf, 2000.0f, 6.0f, 0.70710678f, 12000.0, 6.0},
        {biquad_filter::kLowPass, 12000.0f, 0.0f, 0.70710678f, 12000.0, -3.0103},
    };
    for (const auto& c : cases) {
        Bank with_band, off;
        off.all_off();
        with_band.all_off();
        with_band.bands[2].set_toggle(1.0f);
        with_band.set(2, c.mode, c.f0, c.gain, c.q);
        // The band's own gain: the cascade's gain less that of the low-pass path.
        const double gain = filter_measure::sine_gain_db(with_band.process(), c.probe, kRate) -
                            filter_measure::sine_gain_db(off.process(), c.probe, kRate);
        EXPECT_NEAR(gain, c.expected_db, 0.05) << c.f0;
    }
}

TEST(Cascade, OneBandAloneMatchesTheCascadeWithOthersOff) {
    Bank bank;
    bank.all_off();
    bank.bands[0].set_toggle(1.0f);
    bank.set(0, biquad_filter::kLowShelf, 300.0f, 7.0f);
    biquad_filter_upsampling alone;
    alone.copy_settings(&bank.bands[0]);
    std::vector<float> a = test_signal(700), b = a;
    bank.run(a.data(), 700);
    alone.compute_filter_inplace(b.data(), 700, 0);
    EXPECT_EQ(a, b);

    // Cleared buffers behave as a fresh band (the ring index stays where it was).
    alone.clear_filter_buffers();
    biquad_filter_upsampling fresh;
    fresh.copy_settings(&bank.bands[0]);
    std::vector<float> c = test_signal(300), d = c;
    alone.compute_filter_inplace(c.data(), 300, 0);
    fresh.compute_filter_inplace(d.data(), 300, 0);
    EXPECT_EQ(c, d);
}

TEST(Cascade, PlainFormFiltersEveryBandWithoutTheOnOffTest) {
    Bank bank;
    bank.set(1, biquad_filter::kLowPass, 3000.0f, 0.0f);
    std::array<biquad_filter, 5> chain;
    for (int b = 0; b < 5; ++b) {
        chain[b].copy_settings(&bank.bands[b]);
        bank.bands[b].set_toggle(0.0f);
    }
    std::vector<float> a = test_signal(200), b = a;
    compute_5x_cascade(a.data(), 200, &bank.bands[0], &bank.bands[1], &bank.bands[2], &bank.bands[3],
                       &bank.bands[4], kRate);
    for (float& x : b) {
        for (auto& band : chain)
            x = band.compute_filter_one_sample(x);
    }
    EXPECT_EQ(a, b);
}

TEST(CascadeModulation, CountersAdvanceOnlyWhenSomeBandIsModulated) {
    Bank bank;
    std::vector<float> block(64, 0.0f);
    bank.run(block.data(), 64);
    for (auto& band : bank.bands) {
        EXPECT_EQ(band.get_lfo1_counter(), 0);
        EXPECT_EQ(band.get_lfo2_counter(), 0);
    }
    bank.bands[3].set_gain_db_mod(5.0f);
    bank.bands[0].set_lfo1_rate_hz(2.0f);  // period 48,000 at the doubled rate
    bank.bands[1].set_lfo2_counter(-500);  // wraps to the positive side
    bank.bands[2].set_lfo1_counter(47990); // wraps past the period
    bank.bands[2].set_lfo1_rate_hz(2.0f);
    bank.run(block.data(), 64);
    EXPECT_EQ(bank.bands[0].get_lfo1_counter(), 128);
    EXPECT_EQ(bank.bands[1].get_lfo2_counter(), 96000 - 500 + 128);
    EXPECT_EQ(bank.bands[2].get_lfo1_counter(), (47990 + 128) % 48000);
    for (int b : {3, 4}) {
        EXPECT_EQ(bank.bands[b].get_lfo1_counter(), 128);
        EXPECT_EQ(bank.bands[b].get_lfo2_counter(), 128);
    }
}

TEST(CascadeModulation, ModulatedBandGetsTheSweptCoefficientsAndKeepsItsSettings) {
    Bank bank;
    auto& band = bank.bands[2];
    band.set_gain_db(3.0f);
    band.set_gain_db_mod(10.0f);
    band.set_gain_db_mod_phase(0.25f);
    band.set_freq_mod(1000.0f); // 500 Hz peak deviation
    band.set_freq_mod_phase(0.25f);
    std::vector<float> block(64, 0.0f);
    bank.run(block.data(), 64);

    const double angle = std::numbers::pi / 2 + 2 * std::numbers::pi * 128.0 / 96000.0;
    biquad_filter_upsampling expected;
    expected.set_freq_fs(kRate);
    expected.set_freq_max_f0(22050.0f);
    expected.set_freq_f0(std::trunc(static_cast<float>(1500.0 + 500.0 * std::sin(angle))));
    expected.set_gain_db(static_cast<float>(3.0 + 10.0 * std::sin(angle)));
    expected.compute_coeffs();
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(band.get_coeffs_norm()[i], expected.get_coeffs_norm()[i], 1e-5) << i;
    EXPECT_EQ(band.get_freq_f0(), 1500.0f);
    EXPECT_EQ(band.get_gain_db(), 3.0f);
}

TEST(CascadeModulation, OscillatorsWithoutAPeriodStandStill) {
    Bank bank;
    bank.bands[1].set_gain_db_mod(6.0f);
    bank.bands[1].set_lfo1_rate_hz(0.0f); // no period: no division by zero, no modulation
    bank.bands[1].set_lfo2_rate_hz(-1.0f);
    bank.bands[1].set_lfo1_counter(7);
    std::vector<float> block = test_signal(64);
    const auto before = bank.bands[1].get_coeffs_norm();
    bank.run(block.data(), 64);
    EXPECT_EQ(bank.bands[1].get_lfo1_counter(), 7);
    EXPECT_EQ(bank.bands[1].get_lfo2_counter(), 0);
    EXPECT_EQ(bank.bands[1].get_coeffs_norm(), before);
    EXPECT_EQ(bank.bands[0].get_lfo1_counter(), 128);
    for (float v : block)
        ASSERT_TRUE(std::isfinite(v));

    bank.run(block.data(), 64, 0); // a rate of 0 gives no period either
    EXPECT_EQ(bank.bands[0].get_lfo1_counter(), 128);
}

} // namespace
