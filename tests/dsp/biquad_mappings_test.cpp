// The 0..1 value mappings and the sine and cosine lookup tables.
#include "dsp/biquad_filter.h"
#include "dsp/math_lookup.h"
#include "dsp/value_mappings.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// Pairs an input with the value the mapping should give; each loop unpacks it with structured
// bindings under its own names.
struct MappingPoint {
    float x;
    float expected;
};

// The extend curve keeps both ends fixed and bends low, so half way in gives only 0.0821. The
// expected values are rounded to four places, so the inverse allows 2e-3: on the flat low part a
// rounded y maps back to a noticeably different x.
TEST(ValueMappings, KnownPoints) {
    for (auto [x, y] :
         {MappingPoint{0.0f, 0.0f}, {0.25f, 0.0245f}, {0.5f, 0.0821f}, {0.75f, 0.2515f}, {1.0f, 1.0f}}) {
        EXPECT_NEAR(log_extend_low_unity_range(x), y, 1e-4) << x;
        EXPECT_NEAR(log_unextend_low_unity_range(y), x, 2e-3) << x;
    }
    // The mid-pointed curve also fixes 0.5, and its quarter points mirror each other about it:
    // 0.3799 + 0.6201 = 1.
    for (auto [v, m] :
         {MappingPoint{0.0f, 0.0f}, {0.25f, 0.3799f}, {0.5f, 0.5f}, {0.75f, 0.6201f}, {1.0f, 1.0f}}) {
        EXPECT_NEAR(log_extend_low_unity_range_mid_pointed(v), m, 1e-4) << v;
    }
    // The three Q points fit 0.1 * 100^x. The rate is geometric too: at 0.5 it is sqrt(0.02 * 20)
    // = sqrt(0.4) = 0.632456 Hz.
    EXPECT_FLOAT_EQ(unity_to_q(0.0f), 0.1f);
    EXPECT_FLOAT_EQ(unity_to_q(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(unity_to_q(1.0f), 10.0f);
    EXPECT_FLOAT_EQ(unity_to_mod_rate_hz(0.0f), 0.02f);
    EXPECT_NEAR(unity_to_mod_rate_hz(0.5f), 0.632456f, 1e-5);
    EXPECT_FLOAT_EQ(unity_to_mod_rate_hz(1.0f), 20.0f);
}

// Each forward mapping followed by its inverse must give back every hundredth from 0 to 1. The
// plain log pair gets ten times the tolerance of the others.
TEST(ValueMappings, HundredAndOnePointRoundTrips) {
    for (int k = 0; k <= 100; ++k) {
        const float x = k / 100.0f;
        EXPECT_NEAR(log_unextend_low_unity_range(log_extend_low_unity_range(x)), x, 2e-5) << x;
        EXPECT_NEAR(log_unextend_low_unity_range_mid_pointed(log_extend_low_unity_range_mid_pointed(x)), x,
                    2e-6)
            << x;
        EXPECT_NEAR(gain_db_to_unity(unity_to_gain_db(x)), x, 2e-6) << x;
        EXPECT_NEAR(q_to_unity(unity_to_q(x)), x, 2e-6) << x;
        EXPECT_NEAR(mod_rate_hz_to_unity(unity_to_mod_rate_hz(x)), x, 2e-6) << x;
    }
}

// The 0..1 gain setter is not linear in dB: quarter steps give -20, -4.8, 0, 4.8 and 20 dB, so
// steps near 0 dB are finer.
TEST(ValueMappings, BandUnitySettersAndGettersRoundTrip) {
    biquad_filter band;
    band.set_freq_fs(48000.0f);
    band.set_freq_max_f0(24000.0f);
    const float gains[] = {-20.0f, -4.8f, 0.0f, 4.8f, 20.0f};
    for (int k = 0; k < 5; ++k) {
        band.set_unity_range_gain_db(k * 0.25f);
        EXPECT_NEAR(band.get_gain_db(), gains[k], 0.05f) << k;
    }
    for (int k = 0; k <= 100; ++k) {
        const float x = k / 100.0f;
        band.set_unity_range_gain_db(x);
        EXPECT_NEAR(band.get_unity_range_gain_db(), x, 2e-6) << x;
        band.set_unity_range_gain_db_end(x);
        EXPECT_NEAR(band.get_unity_range_gain_db_end(), x, 2e-6) << x;
        band.set_unity_range_q(x);
        EXPECT_NEAR(band.get_unity_range_q(), x, 2e-6) << x;
        band.set_unity_range_gain_db_mod(x);
        EXPECT_NEAR(band.get_unity_range_gain_db_mod(), x, 1e-6) << x;
        // Frequencies inside the band's range (20 Hz and up) come back as the same 0..1 value.
        band.set_unity_range_freq_f0(x);
        // A value whose frequency falls under 20 Hz is raised to 20 Hz and cannot map back. For
        // example, x = 0 gives 0 Hz, so the clamp is checked instead.
        if (log_extend_low_unity_range(x) * 24000.0f >= 20.0f) {
            EXPECT_NEAR(band.get_unity_range_freq_f0(), x, 2e-5) << x;
        } else {
            EXPECT_EQ(band.get_freq_f0(), 20.0f) << x;
        }
    }
    band.set_unity_range_freq_f0(1.0f);
    EXPECT_EQ(band.get_freq_f0(), 24000.0f);
    band.set_unity_range_freq_f0(1.5f); // maps above 1: half the top frequency
    EXPECT_EQ(band.get_freq_f0(), 12000.0f);
    band.set_unity_range_q(0.5f);
    EXPECT_FLOAT_EQ(band.get_q(), 1.0f);
}

// The tables cover 0 up to just below 4π. The spot checks take exact points and the last float
// under 4π.
TEST(MathLookup, TablesMatchTheLibraryOverTwoPeriods) {
    const math_lookup lookup;
    ASSERT_TRUE(lookup.has_sin_table());
    ASSERT_TRUE(lookup.has_cos_table());
    const double pi = std::numbers::pi;
    for (float a : {0.0f, static_cast<float>(pi / 2), static_cast<float>(pi),
                    std::nextafter(static_cast<float>(4 * pi), 0.0f)}) {
        EXPECT_NEAR(lookup.sin_lookup_interp(a), std::sin(a), 2e-6) << a;
        EXPECT_NEAR(lookup.cos_lookup_interp(a), std::cos(a), 2e-6) << a;
    }
    // Sweeps 20000 angles over both periods. The sine's slope never exceeds 1, so a nearest entry
    // can be off by at most the gap between entries, while interpolation must stay near float
    // precision.
    double worst_interp = 0.0, worst_nearest = 0.0;
    for (int k = 0; k < 20000; ++k) {
        const float a = static_cast<float>(k * 4.0 * pi / 20000.0);
        worst_interp =
            std::max(worst_interp, std::fabs(lookup.sin_lookup_interp(a) - std::sin(static_cast<double>(a))));
        worst_nearest =
            std::max(worst_nearest, std::fabs(lookup.sin_lookup(a) - std::sin(static_cast<double>(a))));
    }
    EXPECT_LT(worst_interp, 2e-6);
    EXPECT_LT(worst_nearest, 2.0 * pi / 2048.0); // one table step
}

// Compared by address, so both filters must refer to the one object from math_lookup::shared.
TEST(MathLookup, EveryBandFilterReadsTheOneSharedPair) {
    const biquad_filter a, b;
    EXPECT_EQ(&a.lookup(), &math_lookup::shared());
    EXPECT_EQ(&b.lookup(), &math_lookup::shared());
    EXPECT_TRUE(math_lookup::shared().has_sin_table());
}

// 4π itself already falls back, so the range is half-open. Exact equality shows the library result
// comes back unchanged, and NaN passes through.
TEST(MathLookup, AnglesOutsideTheTablesUseTheLibrary) {
    const math_lookup lookup;
    const float four_pi = static_cast<float>(4.0 * std::numbers::pi);
    for (float a : {-0.1f, four_pi, 20.0f, -1000.0f, 1e30f}) {
        EXPECT_EQ(lookup.sin_lookup(a), std::sin(a)) << a;
        EXPECT_EQ(lookup.sin_lookup_interp(a), std::sin(a)) << a;
        EXPECT_EQ(lookup.cos_lookup(a), std::cos(a)) << a;
        EXPECT_EQ(lookup.cos_lookup_interp(a), std::cos(a)) << a;
    }
    EXPECT_TRUE(std::isnan(lookup.sin_lookup_interp(NAN)));
}

} // namespace
