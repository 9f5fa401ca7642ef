// The sweeps of the IR EQ as pure functions: limits, straight lines, curves, the view walk.
#include "plugin/eq_sweep_maths.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace plugin;

namespace {
BandSweepFields times(float fs, float fe, float gs, float ge, float cf = 0.0f, float cg = 0.0f) {
    return {fs, fe, gs, ge, cf, cg};
}
} // namespace

TEST(EqSweep, TimesAreSquaredFractionsClampedToTheIr) {
    EXPECT_EQ(sweep_time_sample(0.5f, 1000), 250); // a start of 0.5 is a quarter of the way in
    EXPECT_EQ(sweep_time_sample(1.0f, 1000), 1000);
    EXPECT_EQ(sweep_time_sample(0.0f, 1000), 0);
    EXPECT_EQ(sweep_time_sample(-0.5f, 1000), 250); // squared like any other
    EXPECT_EQ(sweep_time_sample(std::nanf(""), 1000), 0);
    EXPECT_EQ(sweep_time_sample(3.0f, 1000), 1000); // stored bytes above 1 stay within the IR
    EXPECT_EQ(sweep_time_sample(0.5f, 0), 0);
}

TEST(EqSweep, LimitsSwitchSweepsOff) {
    struct Row {
        BandSweepFields fields;
        BandSweepValues values;
        bool freq_on, gain_on;
    };
    const Row rows[] = {
        {times(0.0f, 1.0f, 0.0f, 1.0f), {1000, 4000, 0, 6}, true, true},
        {times(0.0f, 1.0f, 0.0f, 1.0f), {1000, 20, 0, -20}, false, false}, // targets at the bottom
        {times(0.7f, 0.5f, 0.5f, 0.5f), {1000, 4000, 0, 6}, false, false}, // end not after start
        {times(0.0f, 1.0f, 0.9f, 0.1f), {1000, 20.5f, 0, 6}, true, false},
    };
    for (const Row& row : rows) {
        BandSweep band(row.fields, row.values, 10000);
        EXPECT_EQ(band.frequency_sweeps(), row.freq_on);
        EXPECT_EQ(band.gain_sweeps(), row.gain_on);
        for (int k = 0; k <= 10000; k += 500)
            band.step(k);
        if (!row.freq_on) {
            EXPECT_EQ(band.frequency(), row.values.f0);
        }
        if (!row.gain_on) {
            EXPECT_EQ(band.gain_db(), row.values.g0);
        }
    }
}

TEST(EqSweep, StraightLinesHoldOutsideTheirWindow) {
    // Frequency 1000 -> 3000 Hz from 25 % to 100 % of 1000 samples; gain 0 -> 10 dB over the
    // first 64 %.
    BandSweep band(times(0.5f, 1.0f, 0.0f, 0.8f), {1000.0f, 3000.0f, 0.0f, 10.0f}, 1000);
    EXPECT_EQ(band.frequency_start(), 250);
    EXPECT_EQ(band.gain_end(), 640);
    band.step(100);
    EXPECT_FLOAT_EQ(band.frequency(), 1000.0f); // before its window: the start value
    EXPECT_NEAR(band.gain_db(), 100.0f / 640.0f * 10.0f, 1e-5);
    band.step(625);
    EXPECT_FLOAT_EQ(band.frequency(), 2000.0f);
    EXPECT_NEAR(band.gain_db(), 625.0f / 640.0f * 10.0f, 1e-5);
    band.step(1000);
    EXPECT_FLOAT_EQ(band.frequency(), 3000.0f);
    EXPECT_NEAR(band.gain_db(), 625.0f / 640.0f * 10.0f, 1e-5); // past its window: the last step's value
}

TEST(EqSweep, CurvesTable) {
    // The frequency curve runs 0..1 and is slow at its start; the gain S-curve is symmetric.
    EXPECT_NEAR(frequency_sweep_curve(0.0f), 0.0f, 1e-6);
    EXPECT_NEAR(frequency_sweep_curve(1.0f), 1.0f, 1e-6);
    EXPECT_NEAR(frequency_sweep_curve(0.5f), (1.0 - 0.1) / 0.99, 1e-6);
    EXPECT_NEAR(gain_sweep_curve(0.0f), 0.0, 1e-6);
    EXPECT_NEAR(gain_sweep_curve(0.5f), 0.5, 1e-6);
    EXPECT_NEAR(gain_sweep_curve(1.0f), 1.0, 1e-6);

    struct Row {
        float f0, f1, t, expected;
    };
    // Falling sweeps move fastest at their start, rising ones at their end.
    const float w = frequency_sweep_curve(0.25f);
    const Row rows[] = {
        {4000.0f, 1000.0f, 0.25f, 4000.0f + (1000.0f - 4000.0f) * w},
        {1000.0f, 4000.0f, 0.75f, 4000.0f - (4000.0f - 1000.0f) * w},
        {1000.0f, 4000.0f, 0.0f, 1000.0f},
        {1000.0f, 4000.0f, 1.0f, 4000.0f},
    };
    for (const Row& row : rows) {
        BandSweep band(times(0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f), {row.f0, row.f1, 0.0f, 0.0f}, 1000);
        band.step(static_cast<int>(row.t * 1000.0f));
        EXPECT_NEAR(band.frequency(), row.expected, 0.05f) << row.f0 << "->" << row.f1 << " at " << row.t;
    }
    // A curve switch at exactly 0.1 is still a straight line.
    BandSweep straight(times(0.0f, 1.0f, 0.0f, 1.0f, 0.1f, 0.1f), {1000.0f, 2000.0f, 0.0f, 10.0f}, 1000);
    straight.step(250);
    EXPECT_FLOAT_EQ(straight.frequency(), 1250.0f);
    EXPECT_FLOAT_EQ(straight.gain_db(), 2.5f);
    BandSweep s_curve(times(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.2f), {1000.0f, 2000.0f, 0.0f, 10.0f}, 1000);
    s_curve.step(250);
    EXPECT_NEAR(s_curve.gain_db(), 10.0 * gain_sweep_curve(0.25f), 1e-5);
}

TEST(EqSweep, BlockLengthAndViewWalk) {
    EXPECT_EQ(eq_pass_block_length(31), 1);
    EXPECT_EQ(eq_pass_block_length(0), 1);
    EXPECT_EQ(eq_pass_block_length(1000), 31);
    EXPECT_EQ(eq_pass_block_length(4096), 128);
    EXPECT_EQ(eq_pass_block_length(1 << 20), 128);

    const BandSweepValues values{1000.0f, 3000.0f, 0.0f, 12.0f};
    const BandSweepFields fields = times(0.0f, 1.0f, 0.0f, 1.0f);
    // Position 0 shows the start values even though the sweeps start at sample 0.
    BandSweep at_start(fields, values, 4096);
    step_to_view_position({&at_start, nullptr, nullptr, nullptr, nullptr}, 0.0f, 4096);
    EXPECT_FLOAT_EQ(at_start.frequency(), 1000.0f);
    // Position 1 shows the values of the last block (k = 3968).
    BandSweep at_end(fields, values, 4096);
    step_to_view_position({&at_end, nullptr, nullptr, nullptr, nullptr}, 1.0f, 4096);
    EXPECT_FLOAT_EQ(at_end.frequency(), 1000.0f + 2000.0f * 3968.0f / 4096.0f);
    // Half way: the last block start at or below 2048.
    BandSweep half(fields, values, 4096);
    step_to_view_position({&half, nullptr, nullptr, nullptr, nullptr}, 0.5f, 4096);
    EXPECT_FLOAT_EQ(half.gain_db(), 12.0f * 2048.0f / 4096.0f);
    // No IR: start values.
    BandSweep none(fields, values, 0);
    step_to_view_position({&none, nullptr, nullptr, nullptr, nullptr}, 1.0f, 0);
    EXPECT_FLOAT_EQ(none.gain_db(), 0.0f);
}

// ---- The EQ pass over real band filters.

#include "dsp/biquad_filter.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {
struct Bank {
    std::vector<std::unique_ptr<biquad_filter_upsampling>> filters;
    EqBankView view{};
    Bank() {
        for (std::size_t b = 0; b < 5; ++b)
            for (std::size_t c = 0; c < 4; ++c) {
                filters.push_back(std::make_unique<biquad_filter_upsampling>());
                view[b][c] = filters.back().get();
                view[b][c]->set_freq_fs(48000.0f);
                view[b][c]->set_freq_max_f0(22050.0f);
                view[b][c]->set_toggle(0.0f);
            }
    }
};

float peak(const std::vector<float>& x, int from, int to) {
    float p = 0.0f;
    for (int i = from; i < to; ++i)
        p = std::max(p, std::abs(x[static_cast<std::size_t>(i)]));
    return p;
}
} // namespace

TEST(EqPass, GainSweepRaisesAToneAlongTheIr) {
    Bank bank;
    biquad_filter_upsampling& band = *bank.view[2][0];
    band.set_toggle(1.0f);
    band.set_mode(biquad_filter::kPeaking);
    band.set_freq_f0(1000.0f);
    band.set_q(1.0f);
    band.set_gain_db(0.0f);
    band.set_gain_db_end(12.0f);
    EqBankFields fields{};
    fields[2] = times(0.0f, 0.0f, 0.0f, 1.0f); // gain over the whole IR, straight

    const int length = 48000;
    std::vector<float> a(length), b(length), untouched(length);
    for (int i = 0; i < length; ++i)
        a[i] = b[i] = untouched[i] = 0.5f * std::sin(2.0f * 3.14159265f * 1000.0f * i / 48000.0f);
    float* channels[2] = {a.data(), b.data()};
    run_eq_pass(bank.view, fields, channels, length, 2, 48000, [] { return true; });

    EXPECT_NEAR(peak(a, 2000, 3000), 0.5f * std::pow(10.0f, 12.0f * 2500.0f / 48000.0f / 20.0f), 0.03f);
    EXPECT_NEAR(peak(a, 23500, 24500), 0.5f * std::pow(10.0f, 6.0f / 20.0f), 0.05f);
    EXPECT_NEAR(peak(a, 46000, 47500), 0.5f * std::pow(10.0f, 12.0f * 46750.0f / 48000.0f / 20.0f), 0.1f);
    EXPECT_EQ(a, b); // every channel gets the settings of channel 0

    // Switched off half way through: the rest of the IR stays as it was.
    std::vector<float> c = untouched;
    float* one[1] = {c.data()};
    int blocks = 0;
    run_eq_pass(bank.view, fields, one, length, 1, 48000, [&] { return blocks++ < 187; }); // 187 x 128
    EXPECT_TRUE(std::equal(c.begin() + 187 * 128, c.end(), untouched.begin() + 187 * 128));
    EXPECT_NE(c[1000], untouched[1000]);
}

TEST(EqPass, ViewCoefficientsFollowThePosition) {
    Bank bank;
    biquad_filter_upsampling& band = *bank.view[0][0];
    band.set_toggle(1.0f);
    band.set_mode(biquad_filter::kPeaking);
    band.set_freq_f0(500.0f);
    band.set_freq_f0_end(4000.0f);
    band.set_gain_db(6.0f);
    EqBankFields fields{};
    fields[0] = times(0.0f, 1.0f, 0.0f, 0.0f);

    biquad_filter_upsampling reference;
    reference.copy_settings(&band);
    compute_view_coefficients(bank.view, fields, 0.0f, 4096);
    reference.compute_coeffs_view(6.0f, 500.0f);
    EXPECT_EQ(band.get_view_coeffs(), reference.get_view_coeffs());
    compute_view_coefficients(bank.view, fields, 1.0f, 4096);
    reference.compute_coeffs_view(6.0f, 500.0f + 3500.0f * 3968.0f / 4096.0f);
    EXPECT_EQ(band.get_view_coeffs(), reference.get_view_coeffs());
}
