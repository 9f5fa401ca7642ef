// The chorus: line lengths, rebuild checks, settings that must never switch processing off,
// 0..1 values, texts and the two processing forms.
#include "dsp/chorus.h"
#include "dsp/modulated_line_maths.h"
#include "delay_line_fixtures.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using delay_line_fixtures::failure_of;
using delay_line_fixtures::StereoBuffers;

TEST(Chorus, LineHoldsThirtyMilliseconds) {
    struct Case {
        int rate, length;
    };
    // Each length is 30 ms of samples at that rate: 44100 × 0.03 = 1323, 48000 × 0.03 = 1440,
    // 10000 × 0.03 = 300.
    for (auto [rate, length] : {Case{44100, 1323}, {48000, 1440}, {192000, 5760}, {10000, 300}}) {
        chorus built(2, rate);
        EXPECT_EQ(built.get_delay_line_length(), length) << rate;
        // Built at 96000 first, so set_sample_rate must resize the line to the new rate rather
        // than keep the old length.
        chorus rebuilt(2, 96000);
        rebuilt.set_sample_rate(static_cast<float>(rate));
        EXPECT_EQ(rebuilt.get_delay_line_length(), length) << rate;
        EXPECT_EQ(rebuilt.get_sample_rate(), rate);
    }
}

// Low host rates (an 8 kHz project, down to 1 Hz) are taken: the chorus builds and processes
// finite output there, so it can never be the reason processing stops.
TEST(Chorus, EveryPositiveRateBuildsAndProcessesFinite) {
    for (int rate : {1, 100, 8000, 9999}) {
        SCOPED_TRACE(rate);
        chorus c(2, 44100);
        // Both the rebuild of an existing chorus and a fresh mono build must report no failure
        // text, just as the accepted 192000 does in the next test.
        EXPECT_EQ(failure_of([&] { c.set_sample_rate(static_cast<float>(rate)); }), "");
        EXPECT_EQ(failure_of([&] { chorus(1, rate); }), "");
        // Nonzero rate and depth make the read point move, so processing runs the modulated path
        // even on the shortest lines.
        c.set_delay_mod_rate_hz_unity(1.0f);
        c.set_delay_mod_ms_unity(0.7f);
        StereoBuffers buffers(512);
        for (int i = 0; i < 512; ++i)
            buffers.left[i] = buffers.right[i] = std::sin(0.1f * static_cast<float>(i));
        // One call of all 512 frames; every output sample must be finite on both sides.
        c.process_replacing(buffers.get(), 512);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE(std::isfinite(buffers.left[i]) && std::isfinite(buffers.right[i])) << i;
    }
}

TEST(Chorus, RebuildChecksOnlyWhatSizesTheMemory) {
    chorus c(2, 44100);
    // Rates above 192000 (192001, 1e30) get the rate message, while 0 and NaN are reported as an
    // allocation failure instead.
    EXPECT_EQ(failure_of([&] { c.set_sample_rate(192001.0f); }), "Invalid chorus sample rate");
    EXPECT_EQ(failure_of([&] { c.set_sample_rate(0.0f); }), "Chorus memory allocation error");
    EXPECT_EQ(failure_of([&] { c.set_sample_rate(NAN); }), "Chorus memory allocation error");
    EXPECT_EQ(failure_of([&] { c.set_sample_rate(1e30f); }), "Invalid chorus sample rate");
    EXPECT_EQ(failure_of([&] { c.set_sample_rate(192000.0f); }), "");
    // Counts of 3 and -1 share one message; 0 gets its own, and 1 and 2 are accepted elsewhere in
    // this file.
    EXPECT_EQ(failure_of([] { chorus(3, 44100); }), "Invalid number of chorus channels");
    EXPECT_EQ(failure_of([] { chorus(-1, 44100); }), "Invalid number of chorus channels");
    EXPECT_EQ(failure_of([] { chorus(0, 44100); }), "Chorus error, too few channels defined");

    // Every value the controls can reach, at its top, leaves the next rebuild working; the
    // stored values stay as set.
    c.set_delay_ms_unity(1.0f);
    // At the top of each control the delay is 20 ms and the depth 10 ms, as the getters after the
    // rebuild confirm.
    c.set_delay_mod_ms_unity(1.0f);
    c.set_feedback_unity(1.0f);
    c.set_dry_unity(1.0f);
    c.set_wet_unity(1.0f);
    c.set_delay_mod_rate_hz_unity(1.0f);
    c.set_width_unity(1.0f);
    EXPECT_EQ(failure_of([&] { c.set_sample_rate(48000.0f); }), "");
    EXPECT_EQ(c.get_delay_ms(), 20.0f);
    EXPECT_EQ(c.get_delay_mod_ms(), 10.0f);
    EXPECT_EQ(c.get_feedback(), 1.0f);
    // Out-of-range values stored directly do not fail it either.
    c.set_feedback(3.0f);
    c.set_dry(-2.0f);
    c.set_delay_mod_ms(500.0f);
    EXPECT_EQ(failure_of([&] { c.set_sample_rate(44100.0f); }), "");
    EXPECT_EQ(c.get_feedback(), 3.0f);
}

TEST(Chorus, TopSettingsProcessToABoundedSignalInBothModes) {
    for (int mode : {0, 1}) {
        chorus c(2, 48000);
        c.set_mode(mode);
        c.set_delay_ms_unity(1.0f);
        c.set_delay_mod_ms_unity(1.0f);
        // Feedback and wet are far out of range here, so the output stays bounded only because
        // processing limits them.
        c.set_feedback(5.0f); // limited below 1 where processed
        c.set_wet(4.0f);      // limited to 1
        c.set_delay_mod_rate_hz_unity(1.0f);
        c.set_width(2.5f); // phase offsets beyond the table fall back to the library sine
        StereoBuffers io(48000);
        for (int i = 0; i < 48000; ++i)
            io.left[i] = io.right[i] = std::sin(0.05f * i);
        // 94 calls: 93 of 512 frames (47616 samples) and a last one of 384.
        for (int k = 0; k < 48000; k += 512) {
            float* block[2] = {io.left.data() + k, io.right.data() + k};
            c.process_replacing(block, std::min(512, 48000 - k));
        }
        float peak = 0.0f;
        for (int i = 0; i < 48000; ++i) {
            ASSERT_TRUE(std::isfinite(io.left[i]) && std::isfinite(io.right[i])) << i;
            peak = std::max({peak, std::fabs(io.left[i]), std::fabs(io.right[i])});
        }
        // The bound is loose: it only rules out runaway feedback, not the exact level.
        EXPECT_LT(peak, 1e4f) << mode;
        // After a second of modulation the phase counter must not have gone negative.
        EXPECT_GE(c.get_mod_counter(), 0);
    }
}

TEST(Chorus, FailedRebuildLeavesNoLinesAndProcessingDoesNothingUntilTheNextOne) {
    chorus c(2, 44100);
    c.set_mode(0);
    EXPECT_THROW(c.set_sample_rate(0.0f), std::runtime_error);
    // The rebuild at 0 failed, so no line is left at all.
    EXPECT_EQ(c.get_delay_line_length(), 0);
    StereoBuffers io(64);
    io.left[0] = 1.0f;
    c.process_replacing(io.get(), 64);
    // With no line, processing leaves the buffers as they were: the impulse stays at 0 and nothing
    // is written at 4.
    EXPECT_EQ(io.left[0], 1.0f);
    EXPECT_EQ(io.left[4], 0.0f);
    // A valid rate rebuilds the 1323-sample line (44100 × 0.03), and processing resumes.
    c.set_sample_rate(44100.0f);
    EXPECT_EQ(c.get_delay_line_length(), 1323);
    c.process_replacing(io.get(), 64);
    EXPECT_NEAR(io.left[4], 1.0f, 1e-6); // processed again: the shortest delay, 5 samples, read 4 back
    // Destroying a chorus whose rebuild failed is silent as well.
    auto broken = std::make_unique<chorus>(2, 44100);
    EXPECT_THROW(broken->set_sample_rate(0.0f), std::runtime_error);
    // Destroying the broken instance must neither throw nor crash.
    broken.reset();
}

TEST(Chorus, UnityValues) {
    chorus c(2, 44100);
    c.set_delay_ms_unity(0.5f);
    // The delay control maps 0..1 onto 0..20 ms: 0.5 gives 10 ms.
    EXPECT_EQ(c.get_delay_ms(), 10.0f);
    EXPECT_EQ(c.get_delay_ms_unity(), 0.5f);
    c.set_delay_mod_ms_unity(0.3f);
    EXPECT_FLOAT_EQ(c.get_delay_mod_ms(), 3.0f);
    EXPECT_FLOAT_EQ(c.get_delay_mod_ms_unity(), 0.3f);
    c.set_delay_mod_rate_hz_unity(0.0f);
    EXPECT_FLOAT_EQ(c.get_delay_mod_rate_hz(), 0.02f);
    c.set_delay_mod_rate_hz_unity(1.0f);
    EXPECT_FLOAT_EQ(c.get_delay_mod_rate_hz(), 20.0f);
    c.set_delay_mod_rate_hz_unity(0.5f);
    // The rate matches 0.02 × 1000^u: at 0.5 that is 0.02 × 31.6228 ≈ 0.632456 Hz, and the reverse
    // mapping gives 0.5 back.
    EXPECT_NEAR(c.get_delay_mod_rate_hz(), 0.632456f, 1e-5);
    EXPECT_NEAR(c.get_delay_mod_rate_hz_unity(), 0.5f, 1e-6);
    c.set_delay_ms(-3.0f);
    // Unlike feedback, a negative delay is stored as 0.
    EXPECT_EQ(c.get_delay_ms(), 0.0f);
    c.set_mode_unity(1.7f);
    // A control value of 1.7 still selects mode 1, and the mode reads back as 2/3, not as the
    // value written.
    EXPECT_EQ(c.get_mode(), 1);
    EXPECT_FLOAT_EQ(c.get_mode_unity(), 2.0f / 3.0f);
    c.set_toggle_unity(0.0f);
    EXPECT_FALSE(c.get_toggle());
    c.set_toggle_unity(0.01f);
    // Even 0.01 switches the toggle on, and it then reads back as exactly 1.
    EXPECT_EQ(c.get_toggle_unity(), 1.0f);
}

TEST(Chorus, Texts) {
    chorus c(2, 44100);
    char text[32];
    auto shown = [&](void (chorus::*getter)(char*, int) const) {
        std::memset(text, 0, sizeof text);
        (c.*getter)(text, sizeof text);
        return std::string(text);
    };
    // The default dry gain shows as 0.0 dB; a wet gain of 0.5 shows as -6.0 dB, since 20 ×
    // log10(0.5) ≈ -6.02.
    EXPECT_EQ(shown(&chorus::get_dry_str), "0.0 dB");
    c.set_wet(0.0f);
    EXPECT_EQ(shown(&chorus::get_wet_str), "-oo dB");
    c.set_wet(0.5f);
    EXPECT_EQ(shown(&chorus::get_wet_str), "-6.0 dB");
    c.set_feedback(0.456f);
    // 0.456 shows as 45%, so the percentage is cut off, not rounded to 46.
    EXPECT_EQ(shown(&chorus::get_feedback_str), "45%");
    EXPECT_EQ(shown(&chorus::get_width_str), "75");
    c.set_delay_ms(12.34f);
    EXPECT_EQ(shown(&chorus::get_delay_ms_str), "12.3ms");
    c.set_delay_mod_ms(2.0f);
    EXPECT_EQ(shown(&chorus::get_delay_mod_ms_str), "2.0ms");
    c.set_delay_mod_rate_hz(0.632f);
    EXPECT_EQ(shown(&chorus::get_delay_mod_rate_hz_str), "0.63Hz");
    // The default mode, 1, is shown counting from one.
    EXPECT_EQ(shown(&chorus::get_mode_str), "Mode 2");
    EXPECT_EQ(shown(&chorus::get_toggle_str), "On");
    c.set_toggle(false);
    EXPECT_EQ(shown(&chorus::get_toggle_str), "Off");

    // The free text functions take 0..1 control values: delay 1.0 is 20 ms, depth 0.25 is 2.5 ms,
    // and rate 0 and 1 give the 0.02 and 20 Hz ends; a width of 0 or below shows as Original.
    chorus_width_str(0.0f, text, sizeof text);
    EXPECT_STREQ(text, "Original");
    chorus_width_str(0.5f, text, sizeof text);
    EXPECT_STREQ(text, "50");
    chorus_width_str(-0.2f, text, sizeof text);
    EXPECT_STREQ(text, "Original");
    chorus_delay_ms_str(1.0f, text, sizeof text);
    EXPECT_STREQ(text, "20.0ms");
    chorus_delay_mod_ms_str(0.25f, text, sizeof text);
    EXPECT_STREQ(text, "2.5ms");
    chorus_delay_mod_rate_hz_str(0.0f, text, sizeof text);
    EXPECT_STREQ(text, "0.02Hz");
    chorus_delay_mod_rate_hz_str(1.0f, text, sizeof text);
    EXPECT_STREQ(text, "20.00Hz");

    // The caller's length is respected.
    char small[5];
    std::memset(small, 'x', sizeof small);
    // A length of 4 leaves room for three characters and the terminator, and the fifth byte keeps
    // its 'x'.
    c.get_dry_str(small, 4);
    EXPECT_STREQ(small, "0.0");
    EXPECT_EQ(small[4], 'x');
    chorus_width_str(0.0f, small, 4);
    EXPECT_STREQ(small, "Ori");
}

// Switched off or in the unknown mode 2, the chorus leaves the buffers untouched; a mono chorus in
// the default mode 1 writes zeros over its 0.5 input.
TEST(ChorusProcessing, OffOrUnknownModeLeavesTheBuffersAndMonoStereoModeIsSilent) {
    {
        chorus c(2, 44100);
        c.set_toggle(false);
        StereoBuffers io(32);
        io.left[3] = 0.7f;
        c.process_replacing(io.get(), 32);
        EXPECT_EQ(io.left[3], 0.7f);
        EXPECT_EQ(io.left[0], 0.0f);
    }
    {
        chorus c(2, 44100);
        c.set_mode(2);
        StereoBuffers io(32);
        io.right[5] = -0.25f;
        c.process_replacing(io.get(), 32);
        EXPECT_EQ(io.right[5], -0.25f);
    }
    {
        chorus mono(1, 44100); // mode 1 needs two channels
        std::vector<float> samples(32, 0.5f);
        float* pointers[1] = {samples.data()};
        mono.process_replacing(pointers, 32);
        for (float v : samples)
            EXPECT_EQ(v, 0.0f);
    }
}

TEST(ChorusProcessing, SinglePhaseFormDelaysByTheBaseDelay) {
    chorus c(2, 48000);
    c.set_mode(0);
    c.set_delay_ms(10.0f); // 480 samples; no depth, so the read point stands at 480
    c.set_delay_mod_rate_hz(0.5f);
    // Wet at 0.5 halves the delayed impulse, while the default dry gain keeps the original at full
    // level.
    c.set_wet(0.5f);
    StereoBuffers io(1000);
    io.left[0] = 1.0f;
    c.process_replacing(io.get(), 1000);
    EXPECT_NEAR(io.left[0], 1.0f, 1e-6);   // dry
    EXPECT_NEAR(io.left[479], 0.5f, 1e-6); // wet: the all-pass reads from 479 samples back
    EXPECT_NEAR(io.left[480], 0.0f, 1e-6);
    for (int i = 1; i < 1000; ++i) {
        if (i != 479) {
            ASSERT_NEAR(io.left[i], 0.0f, 1e-6) << i;
        }
        // The right input is silent, so in this form nothing reaches the right output.
        ASSERT_NEAR(io.right[i], 0.0f, 1e-6) << i;
    }
}

TEST(ChorusProcessing, StereoFormCrossFeedsTheOtherSidesInvertedVoice) {
    chorus c(2, 48000);
    c.set_delay_ms(10.0f);
    c.set_delay_mod_rate_hz(0.5f);
    // The width of 0.6 scales the inverted voice that is fed across to the other side.
    c.set_width(0.6f);
    StereoBuffers io(1000);
    io.left[0] = 1.0f;
    c.process_replacing(io.get(), 1000);
    EXPECT_NEAR(io.left[478], 1.0f, 1e-6); // its own voice, 478 samples late
    // The right side hears the left voice inverted, high-passed (100 Hz) and scaled by the width.
    EXPECT_NEAR(io.right[478], -0.6f, 0.01f);
    EXPECT_LT(io.right[478], -0.59f);
    // Before the delayed voice arrives the right side is still silent.
    EXPECT_NEAR(io.right[100], 0.0f, 1e-6);
}

TEST(ChorusProcessing, CounterWrapsWithATrueModuloAndStandsStillWithoutARate) {
    chorus c(2, 48000);
    c.set_delay_mod_rate_hz(1.0f); // period 48,000
    c.set_mod_counter(-10);
    StereoBuffers io(64);
    c.process_replacing(io.get(), 64);
    // With a period of 48000, -10 + 64 gives 54, and 47990 + 64 = 48054 wraps to 54.
    EXPECT_EQ(c.get_mod_counter(), 54);
    c.set_mod_counter(47990);
    c.process_replacing(io.get(), 64);
    EXPECT_EQ(c.get_mod_counter(), 54);

    c.set_delay_mod_rate_hz(0.0f); // the default: no period, no division by zero
    c.process_replacing(io.get(), 64);
    // At 0 Hz the counter does not advance, so it stays at 54.
    EXPECT_EQ(c.get_mod_counter(), 54);
    for (float v : io.left)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(ChorusMath, SmallFunctions) {
    float tiny = 1e-30f;
    chorus_math::kill_denormal_by_quantisation(tiny);
    // 1e-30 is quantised to 0, while a normal value such as 0.25 passes unchanged.
    EXPECT_EQ(tiny, 0.0f);
    float normal = 0.25f;
    chorus_math::kill_denormal_by_quantisation(normal);
    EXPECT_EQ(normal, 0.25f);
    // About 63 points across -3.1..3.1, stepped by a float that slowly gathers rounding error.
    for (float x = -3.1f; x <= 3.1f; x += 0.1f)
        EXPECT_NEAR(chorus_math::sine(x), std::sin(x), 1.2e-3) << x;
    EXPECT_EQ(chorus_math::absf(-2.5f), 2.5f);

    chorus c(2, 44100);
    const float five_pi = static_cast<float>(5 * std::numbers::pi);
    // 5π lies beyond the table, so the library sine is used and the result matches exactly, while
    // inside the table the interpolated lookup stays within 2e-6 and the plain lookup within 2e-3.
    EXPECT_EQ(c.sin_lookup_interp(five_pi), std::sin(five_pi));
    EXPECT_NEAR(c.sin_lookup_interp(1.0f), std::sin(1.0f), 2e-6);
    EXPECT_NEAR(c.sin_lookup(1.0f), std::sin(1.0f), 2e-3);
}

} // namespace
