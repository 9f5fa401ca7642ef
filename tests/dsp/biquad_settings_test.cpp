// Setter limits, mode restrictions, texts, copy_settings and the non-virtual derivation.
#include "dsp/biquad_filter.h"
#include "dsp/value_mappings.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A band at 48 kHz with its top frequency at 24 kHz.
void prepare(biquad_filter& band) {
    // The rate goes first because the top frequency is limited to half of it: 30000 Hz at 48 kHz
    // reads back as 24000.
    band.set_freq_fs(48000.0f);
    band.set_freq_max_f0(24000.0f);
}

// One row of the setter table: a name for failure messages, the call, the getter, and the exact
// value expected.
struct SetterCase {
    const char* name;
    std::function<void(biquad_filter&)> set;
    std::function<float(const biquad_filter&)> get;
    float expected;
};

TEST(BiquadSettings, SettersClampOrReplace) {
    auto gain = [](const biquad_filter& b) { return b.get_gain_db(); };
    auto gain_end = [](const biquad_filter& b) { return b.get_gain_db_end(); };
    auto gain_mod = [](const biquad_filter& b) { return b.get_gain_db_mod(); };
    auto f0 = [](const biquad_filter& b) { return b.get_freq_f0(); };
    auto f0_end = [](const biquad_filter& b) { return b.get_freq_f0_end(); };
    auto mod = [](const biquad_filter& b) { return b.get_freq_mod(); };
    auto q = [](const biquad_filter& b) { return b.get_q(); };
    auto mode = [](const biquad_filter& b) { return static_cast<float>(b.get_mode()); };
    auto fs = [](const biquad_filter& b) { return b.get_freq_fs(); };
    auto max_f0 = [](const biquad_filter& b) { return b.get_freq_max_f0(); };
    // Out-of-range input is either clamped (gain to ±20 dB, f0 to 20 Hz..max f0, phases to 0..1)
    // or replaced by a default (gain mod 0, Q 1, mode 0, fs 1000). NaN gain becomes +20. Q keeps
    // both ends, 0.05 and 10. Frequency modulation reads back halved, so 100 gives 50, and 60000
    // is clamped to 24000 and then halved to 12000. On the 0..1 scale, 1.2 gives fs / 4 = 12000,
    // halved to 6000.
    const SetterCase cases[] = {
        {"gain 25", [](biquad_filter& b) { b.set_gain_db(25); }, gain, 20},
        {"gain -25", [](biquad_filter& b) { b.set_gain_db(-25); }, gain, -20},
        {"gain NaN", [](biquad_filter& b) { b.set_gain_db(NAN); }, gain, 20},
        {"gain end 30", [](biquad_filter& b) { b.set_gain_db_end(30); }, gain_end, 20},
        {"gain end -30", [](biquad_filter& b) { b.set_gain_db_end(-30); }, gain_end, -20},
        {"gain mod -20", [](biquad_filter& b) { b.set_gain_db_mod(-20); }, gain_mod, -20},
        {"gain mod 20.5", [](biquad_filter& b) { b.set_gain_db_mod(20.5f); }, gain_mod, 0},
        {"gain mod NaN", [](biquad_filter& b) { b.set_gain_db_mod(NAN); }, gain_mod, 0},
        {"gain phase 1.5", [](biquad_filter& b) { b.set_gain_db_mod_phase(1.5f); },
         [](const biquad_filter& b) { return b.get_gain_db_mod_phase(); }, 1},
        {"freq phase -0.5", [](biquad_filter& b) { b.set_freq_mod_phase(-0.5f); },
         [](const biquad_filter& b) { return b.get_freq_mod_phase(); }, 0},
        {"fs 0", [](biquad_filter& b) { b.set_freq_fs(0); }, fs, 1000},
        {"fs -5", [](biquad_filter& b) { b.set_freq_fs(-5); }, fs, 1000},
        {"fs 44100", [](biquad_filter& b) { b.set_freq_fs(44100); }, fs, 44100},
        {"max f0 above fs/2", [](biquad_filter& b) { b.set_freq_max_f0(30000); }, max_f0, 24000},
        {"f0 above max", [](biquad_filter& b) { b.set_freq_f0(30000); }, f0, 24000},
        {"f0 below 20", [](biquad_filter& b) { b.set_freq_f0(5); }, f0, 20},
        {"f0 end above max", [](biquad_filter& b) { b.set_freq_f0_end(30000); }, f0_end, 24000},
        {"f0 end 0", [](biquad_filter& b) { b.set_freq_f0_end(0); }, f0_end, 20},
        {"mod 40", [](biquad_filter& b) { b.set_freq_mod(40); }, mod, 0},
        {"mod 100", [](biquad_filter& b) { b.set_freq_mod(100); }, mod, 50},
        {"mod above max", [](biquad_filter& b) { b.set_freq_mod(60000); }, mod, 12000},
        {"mod NaN", [](biquad_filter& b) { b.set_freq_mod(NAN); }, mod, 0},
        {"q 0", [](biquad_filter& b) { b.set_q(0); }, q, 1},
        {"q 11", [](biquad_filter& b) { b.set_q(11); }, q, 1},
        {"q -1", [](biquad_filter& b) { b.set_q(-1); }, q, 1},
        {"q NaN", [](biquad_filter& b) { b.set_q(NAN); }, q, 1},
        {"q 10", [](biquad_filter& b) { b.set_q(10); }, q, 10},
        {"q 0.05", [](biquad_filter& b) { b.set_q(0.05f); }, q, 0.05f},
        {"mode 5", [](biquad_filter& b) { b.set_mode(5); }, mode, 0},
        {"mode -1", [](biquad_filter& b) { b.set_mode(-1); }, mode, 0},
        {"mode 3", [](biquad_filter& b) { b.set_mode(3); }, mode, 3},
        {"unity mod outside", [](biquad_filter& b) { b.set_unity_range_freq_mod(1.2f); }, mod, 6000},
    };
    // A new band per row keeps each case clear of the others' settings.
    for (const auto& c : cases) {
        biquad_filter band;
        prepare(band);
        c.set(band);
        EXPECT_EQ(c.get(band), c.expected) << c.name;
    }
}

// Under restriction 0 the value picks among five modes in rising ranges: 0.1 gives 0, 0.3 gives 1,
// 0.6 gives 2, 0.8 gives 3 and 1.0 gives 4. Anything outside, NaN included, gives 0. Restrictions
// 1 and 3 split at 0.5, and restriction 2 gave mode 4 for both values tried. Under 1 and 3 an
// out-of-range value leaves the mode alone, and restriction 7 leaves it alone even at 0.5.
TEST(BiquadSettings, ModeRestrictions) {
    struct Case {
        int restriction;
        float x;
        int expected;
    };
    // Each band starts in high-shelf mode, which the rows marked unchanged expect to survive the
    // call.
    const int unchanged = biquad_filter::kHighShelf; // the mode set before the call
    const Case cases[] = {
        {0, 0.1f, 0}, {0, 0.3f, 1},         {0, 0.6f, 2},         {0, 0.8f, 3},
        {0, 1.0f, 4}, {0, 1.3f, 0},         {0, NAN, 0},          {1, 0.49f, 4},
        {1, 0.5f, 1}, {1, 1.0f, 2},         {1, 1.6f, unchanged}, {1, -0.2f, unchanged},
        {2, 0.0f, 4}, {2, 0.9f, 4},         {3, 0.49f, 4},        {3, 0.5f, 0},
        {3, 1.0f, 3}, {3, 2.0f, unchanged}, {7, 0.5f, unchanged},
    };
    for (const auto& c : cases) {
        biquad_filter band;
        band.set_mode(unchanged);
        band.set_mode_restrict(c.restriction);
        band.set_unity_range_mode(c.x);
        EXPECT_EQ(band.get_mode(), c.expected) << c.restriction << " " << c.x;
        // NaN never equals itself, so the stored value is checked only for numbers. Those are kept
        // as given even when the mode stayed put.
        if (!std::isnan(c.x)) {
            EXPECT_EQ(band.get_unity_range_mode(), c.x);
        }
    }
}

TEST(BiquadSettings, ModeTextsRespectTheCallersLength) {
    // get_mode_text_ret returns the display name, and get_mode_text copies the internal name into
    // the caller's buffer.
    const char* display[] = {"H. Cut", "L. Cut", "L. Shelf", "H. Shelf", "Peak"};
    const char* internal[] = {"LoPass", "HiPass", "LoShelf", "HiShelf", "Peaking"};
    biquad_filter band;
    for (int m = 0; m <= 4; ++m) {
        band.set_mode(m);
        EXPECT_STREQ(band.get_mode_text_ret(), display[m]);
        char text[16];
        band.get_mode_text(text, sizeof text);
        EXPECT_STREQ(text, internal[m]);
    }
    // The 'x' fill exposes writes past the given length. A length of 4 yields three letters plus
    // the terminator and leaves small[4] untouched, and a length of 2 below leaves room for one
    // letter.
    char small[5];
    std::memset(small, 'x', sizeof small);
    band.set_mode(4);
    band.get_mode_text(small, 4);
    EXPECT_STREQ(small, "Pea");
    EXPECT_EQ(small[4], 'x');
    band.set_toggle(1.0f);
    band.get_toggle_text(small, 2);
    EXPECT_STREQ(small, "O");
    // A null buffer and a zero length both write nothing, so small still holds "O".
    band.get_toggle_text(nullptr, 8); // nothing to write into
    band.get_mode_text(small, 0);
    EXPECT_STREQ(small, "O");
}

TEST(BiquadSettings, CopySettingsLeavesCountersStateRestrictionAndUnityMode) {
    biquad_filter from, to;
    prepare(from);
    from.set_mode_restrict(3);
    from.set_unity_range_mode(0.5f);
    from.set_freq_f0(1234);
    from.set_freq_f0_end(4321);
    from.set_gain_db(7);
    from.set_gain_db_end(-3);
    from.set_gain_db_mod(4);
    from.set_gain_db_mod_phase(0.25f);
    from.set_freq_mod(900);
    from.set_freq_mod_phase(0.75f);
    from.set_q(2.5f);
    from.set_lfo1_rate_hz(0.3f);
    from.set_lfo2_rate_hz(0.7f);
    from.set_lfo1_counter(11);
    from.set_toggle(0.8f);
    // Computing both the running and the view coefficients on the source lets the test check that
    // copy_settings carries both sets.
    from.compute_coeffs();
    from.compute_coeffs_view(-4, 300);

    // The target gets its own restriction, 0..1 mode, counter and one input sample, so everything
    // copy_settings must leave alone differs from the source.
    to.set_mode_restrict(1);
    to.set_unity_range_mode(0.2f);
    to.set_lfo1_counter(99);
    to.compute_filter_one_sample(1.0f);
    to.copy_settings(&from);

    EXPECT_EQ(to.get_mode(), from.get_mode());
    EXPECT_EQ(to.get_freq_f0(), 1234);
    EXPECT_EQ(to.get_freq_f0_end(), 4321);
    EXPECT_EQ(to.get_gain_db(), 7);
    EXPECT_EQ(to.get_gain_db_end(), -3);
    EXPECT_EQ(to.get_gain_db_mod(), 4);
    EXPECT_EQ(to.get_gain_db_mod_phase(), 0.25f);
    // 900 set reads back as 450, since the modulation is stored halved.
    EXPECT_EQ(to.get_freq_mod(), 450);
    EXPECT_EQ(to.get_freq_mod_phase(), 0.75f);
    EXPECT_EQ(to.get_q(), 2.5f);
    EXPECT_EQ(to.get_lfo1_rate_hz(), 0.3f);
    EXPECT_EQ(to.get_lfo2_rate_hz(), 0.7f);
    EXPECT_EQ(to.get_freq_fs(), 48000);
    EXPECT_EQ(to.get_freq_max_f0(), 24000);
    EXPECT_EQ(to.get_toggle(), 0.8f);
    EXPECT_EQ(to.get_coeffs(), from.get_coeffs());
    EXPECT_EQ(to.get_coeffs_norm(), from.get_coeffs_norm());
    EXPECT_EQ(to.get_view_coeffs(), from.get_view_coeffs());
    EXPECT_EQ(to.get_view_coeffs_norm(), from.get_view_coeffs_norm());
    // Not copied:
    EXPECT_EQ(to.get_mode_restrict(), 1);
    EXPECT_EQ(to.get_unity_range_mode(), 0.2f);
    EXPECT_EQ(to.get_lfo1_counter(), 99);
    // The filter state stays: `to` still remembers its earlier input.
    biquad_filter fresh;
    fresh.copy_settings(&from);
    EXPECT_NE(to.compute_filter_one_sample(0.0f), fresh.compute_filter_one_sample(0.0f));
}

// Indices outside a set read 0, and b0 sits at index 3 of get_coeffs, after the three a
// coefficients.
TEST(BiquadSettings, RawCoefficientGettersOutsideTheSetReadZero) {
    biquad_filter band;
    EXPECT_EQ(band.get_a_coeff(3), 0.0f);
    EXPECT_EQ(band.get_b_coeff(-1), 0.0f);
    EXPECT_EQ(band.get_b_coeff(0), band.get_coeffs()[3]);
}

// The setters are redefined without virtual, so the pointer type picks the version. Through the
// base pointer the rate is stored as given. Through the derived type it is doubled to 88200, with
// 44100 kept as the base rate.
TEST(BiquadUpsampling, RedefinedSettersRunByPointerType) {
    biquad_filter_upsampling band;
    biquad_filter* as_base = &band;
    as_base->set_freq_fs(44100.0f);
    EXPECT_EQ(band.get_freq_fs(), 44100.0f);
    band.set_freq_fs(44100.0f);
    EXPECT_EQ(band.get_freq_fs(), 88200.0f);
    EXPECT_EQ(band.get_freq_base_rate(), 44100.0f);

    // The derived f0 setter limits to half the base rate, 22050 Hz, whatever max f0 says. So 15000
    // survives a max f0 of 10000 that the base setter enforces.
    band.set_freq_max_f0(22050.0f);
    band.set_freq_f0(30000.0f); // limited to the real Nyquist frequency
    EXPECT_EQ(band.get_freq_f0(), 22050.0f);
    band.set_freq_max_f0(10000.0f);
    band.set_freq_f0(15000.0f); // the derived limit is the base rate, not max f0
    EXPECT_EQ(band.get_freq_f0(), 15000.0f);
    as_base->set_freq_f0(15000.0f); // the base limit is max f0
    EXPECT_EQ(band.get_freq_f0(), 10000.0f);

    // The derived 0..1 end setter scales to half of max f0 and allows 0 Hz, and its plain setter
    // keeps 5 Hz where the base raises it to 20. The base 0..1 setter reaches the full 22050.
    band.set_freq_max_f0(22050.0f);
    band.set_unity_range_freq_f0_end(1.0f); // the top of the knob sweeps to the middle
    EXPECT_EQ(band.get_freq_f0_end(), 11025.0f);
    band.set_unity_range_freq_f0_end(0.0f); // no lower limit
    EXPECT_EQ(band.get_freq_f0_end(), 0.0f);
    band.set_freq_f0_end(5.0f);
    EXPECT_EQ(band.get_freq_f0_end(), 5.0f);
    as_base->set_unity_range_freq_f0_end(1.0f);
    EXPECT_EQ(band.get_freq_f0_end(), 22050.0f);

    band.set_unity_range_freq_f0(1.0f);
    EXPECT_EQ(band.get_freq_f0(), 22050.0f);
    // Out of range, the conversion gives half of max f0; in range it is the log curve times max
    // f0.
    EXPECT_EQ(band.passive_convert_unity_range_freq_f0(2.0f), 11025.0f);
    EXPECT_EQ(band.passive_convert_unity_range_freq_f0(0.5f), log_extend_low_unity_range(0.5f) * 22050.0f);
    band.set_unity_range_freq_mod(1.5f); // outside: max f0 / 2, then halved into the deviation
    EXPECT_EQ(band.get_freq_mod(), 5512.5f);
    as_base->set_unity_range_freq_mod(1.5f); // the base uses fs / 4 = 22050, halved
    EXPECT_EQ(band.get_freq_mod(), 11025.0f);
    // The query runs the other way: frequency over max f0, then the inverse log curve.
    EXPECT_NEAR(band.query_unity_range_freq_f0(1000.0f), log_unextend_low_unity_range(1000.0f / 22050.0f),
                1e-7);
}

} // namespace
