// The stereo delay: line lengths, tempo sync, rebuild checks, settings that must never switch
// processing off, texts and processing.
#include "dsp/stereo_delay.h"
#include "delay_line_fixtures.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using delay_line_fixtures::failure_of;
using delay_line_fixtures::StereoBuffers;

// The expected lengths are the rate times 5.01 s: 44,100 × 5.01 = 220,941 and 192,000 × 5.01 =
// 961,920.
TEST(StereoDelay, LineHoldsFiveSecondsAndTenMilliseconds) {
    struct Case {
        int rate, length;
    };
    for (auto [rate, length] : {Case{44100, 220941}, {48000, 240480}, {192000, 961920}}) {
        stereo_delay built(rate);
        EXPECT_EQ(built.get_delay_line_length(), length) << rate;
        // Rebuilding from 44,100 Hz must give the same length as constructing at the target rate.
        stereo_delay rebuilt(44100);
        rebuilt.set_sample_rate(static_cast<float>(rate));
        EXPECT_EQ(rebuilt.get_delay_line_length(), length) << rate;
    }
}

TEST(StereoDelay, DefaultsAfterConstruction) {
    stereo_delay d(44100);
    for (int ch : {0, 1}) {
        EXPECT_EQ(d.get_feedback(ch), 0.0f);
        EXPECT_EQ(d.get_width(ch), 0.75f);
        EXPECT_EQ(d.get_dry(ch), 1.0f);
        EXPECT_EQ(d.get_wet(ch), 1.0f);
        EXPECT_EQ(d.get_delay_ms(ch), 0.0f);
        EXPECT_TRUE(d.get_toggle(ch));
        EXPECT_EQ(d.get_tempo(ch), 120.0f);
        EXPECT_EQ(d.get_numerator(ch), 4);
        EXPECT_EQ(d.get_denominator(ch), 16);
    }
    // Channels other than 0 and 1 are ignored.
    d.set_feedback(0.5f, 2);
    // A negative channel is ignored as well, so channel 0 keeps its default tempo.
    d.set_tempo(100.0f, -1);
    // Reading channel 2 gives 0, and the set_feedback call on channel 2 left both real channels at
    // their default of 0.
    EXPECT_EQ(d.get_feedback(2), 0.0f);
    EXPECT_EQ(d.get_feedback(0), 0.0f);
    EXPECT_EQ(d.get_feedback(1), 0.0f);
}

TEST(StereoDelayTempo, NoteValuesAtOneHundredTwentyBeatsPerMinute) {
    struct Note {
        int num, den;
        float ms;
    };
    // At 120 BPM a sixteenth lasts 125 ms, so n/16 gives n × 125 ms. Fractions drop to whole
    // milliseconds: 1/64 is 31.25 ms and is expected as 31; 1/32 is 62.5 ms and is expected as 62.
    const Note notes[] = {{1, 64, 31},    {1, 32, 62},    {1, 16, 125},   {2, 16, 250},  {3, 16, 375},
                          {4, 16, 500},   {5, 16, 625},   {6, 16, 750},   {7, 16, 875},  {8, 16, 1000},
                          {10, 16, 1250}, {12, 16, 1500}, {14, 16, 1750}, {16, 16, 2000}};
    stereo_delay d(44100);
    for (const auto& note : notes) {
        d.set_num_den(note.num, note.den, 1);
        EXPECT_EQ(d.get_delay_ms(1), note.ms) << note.num << "/" << note.den;
        EXPECT_EQ(d.get_numerator(1), note.num);
        EXPECT_EQ(d.get_denominator(1), note.den);
    }
    // Only channel 1 was set, and construction does not apply tempo sync, so channel 0 still has 0
    // ms.
    EXPECT_EQ(d.get_delay_ms(0), 0.0f);
}

TEST(StereoDelayTempo, LimitsAndCaps) {
    stereo_delay d(44100);
    // Tempos outside 30 to 200 BPM and NaN are refused. The refused calls leave both the tempo and
    // the delay time unchanged.
    d.set_tempo(29.9f, 0);
    d.set_tempo(200.1f, 0);
    d.set_tempo(NAN, 0);
    EXPECT_EQ(d.get_tempo(0), 120.0f);
    EXPECT_EQ(d.get_delay_ms(0), 0.0f);
    // An accepted tempo recomputes the delay from the default 4/16 note.
    d.set_tempo(120.0f, 0); // 4/16 at 120 BPM
    EXPECT_EQ(d.get_delay_ms(0), 500.0f);

    d.set_num_den(1, 64, 0);
    d.set_tempo(200.0f, 0);
    // At 200 BPM a sixteenth lasts 75 ms, so 1/64 is 18.75 ms, which is stored as 18.
    EXPECT_EQ(d.get_delay_ms(0), 18.0f);
    d.set_num_den(16, 16, 0);
    // A 16/16 note at 30 BPM lasts 8000 ms, which is capped at the 5000 ms the line can hold.
    d.set_tempo(30.0f, 0); // 8000 ms, capped
    EXPECT_EQ(d.get_delay_ms(0), 5000.0f);

    // A numerator of 64 or 0 is refused and 16 stays. A denominator of 65 or 0 is refused, while
    // 64 is accepted.
    d.set_numerator(64, 0);
    EXPECT_EQ(d.get_numerator(0), 16);
    d.set_numerator(0, 0);
    EXPECT_EQ(d.get_numerator(0), 16);
    d.set_denominator(65, 0);
    EXPECT_EQ(d.get_denominator(0), 16);
    d.set_denominator(0, 0);
    EXPECT_EQ(d.get_denominator(0), 16);
    d.set_denominator(64, 0);
    EXPECT_EQ(d.get_denominator(0), 64);
}

// Low host rates are taken and processed with finite output (see the chorus).
TEST(StereoDelay, EveryPositiveRateBuildsAndProcessesFinite) {
    for (int rate : {1, 100, 8000}) {
        SCOPED_TRACE(rate);
        stereo_delay d(44100);
        // An empty failure text means the call threw nothing. At 1 Hz the line is only ceil(5.01)
        // = 6 samples long.
        EXPECT_EQ(failure_of([&] { d.set_sample_rate(static_cast<float>(rate)); }), "");
        EXPECT_EQ(failure_of([&] { stereo_delay built(rate); }), "");
        for (int ch : {0, 1}) {
            // These calls switch modulation on so that the modulated read path runs on these tiny
            // lines.
            d.set_delay_mod_rate_hz_unity(1.0f, ch);
            d.set_delay_mod_ms_unity(0.7f, ch);
            d.set_delay_ms_unity(0.5f, ch);
        }
        StereoBuffers buffers(512);
        for (int i = 0; i < 512; ++i)
            buffers.left[i] = buffers.right[i] = std::sin(0.1f * static_cast<float>(i));
        d.process_replacing(buffers.get(), 512);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE(std::isfinite(buffers.left[i]) && std::isfinite(buffers.right[i])) << i;
    }
}

TEST(StereoDelay, RebuildChecksOnlyWhatSizesTheMemory) {
    stereo_delay d(44100);
    // 9,999 Hz is accepted, while 192,001 Hz is refused. Zero and negative rates fail with the
    // allocation message instead.
    EXPECT_EQ(failure_of([&] { d.set_sample_rate(9999.0f); }), "");
    EXPECT_EQ(failure_of([&] { d.set_sample_rate(192001.0f); }), "Invalid stereo_delay sample rate");
    EXPECT_EQ(failure_of([&] { d.set_sample_rate(-44100.0f); }), "Chorus memory allocation error");
    EXPECT_EQ(failure_of([] { stereo_delay(0); }), "Chorus memory allocation error");

    // The slowest tempo with a whole note stores 5000 ms; with the top depth and feedbacks the
    // next rate change still works and the values stay as set.
    d.set_num_den(16, 16, 0);
    d.set_tempo(30.0f, 0);
    // A unity value of 1 maps linearly to 5000 ms.
    d.set_delay_ms_unity(1.0f, 1);
    for (int ch : {0, 1}) {
        d.set_delay_mod_ms_unity(1.0f, ch);
        d.set_feedback_unity(1.0f, ch);
        d.set_feedback_opposite_unity(1.0f, ch);
        d.set_dry_unity(1.0f, ch);
        d.set_wet_unity(1.0f, ch);
    }
    // A rebuild does not clamp or reset the stored settings: the 5000 ms delays and the full
    // feedback survive the rate change.
    EXPECT_EQ(failure_of([&] { d.set_sample_rate(48000.0f); }), "");
    EXPECT_EQ(d.get_delay_ms(0), 5000.0f);
    EXPECT_EQ(d.get_delay_ms(1), 5000.0f);
    EXPECT_EQ(d.get_feedback(0), 1.0f);
    d.set_delay_ms(4999.0f, 0);
    EXPECT_EQ(failure_of([&] { d.set_sample_rate(44100.0f); }), "");
}

TEST(StereoDelay, FailedRebuildLeavesNothingToSilenceOrProcess) {
    stereo_delay d(48000);
    // A failed rebuild leaves no lines, and the length reads 0.
    EXPECT_THROW(d.set_sample_rate(0.0f), std::runtime_error);
    EXPECT_EQ(d.get_delay_line_length(), 0);
    // Silencing, switching on and processing must all cope with the absent lines.
    d.silence_delay_lines();
    d.set_toggle(true, 0); // silences as well
    StereoBuffers io(16);
    io.left[0] = 1.0f;
    d.process_replacing(io.get(), 16);
    // With no lines, processing passes the buffers through unchanged.
    EXPECT_EQ(io.left[0], 1.0f);
    // A valid rate afterwards rebuilds the lines: 48,000 × 5.01 = 240,480.
    d.set_sample_rate(48000.0f);
    EXPECT_EQ(d.get_delay_line_length(), 240480);
}

TEST(StereoDelay, UnityValuesAndTexts) {
    stereo_delay d(44100);
    d.set_delay_ms_unity(0.1f, 0);
    // A delay unity of 0.1 gives 500 ms, a tenth of 5000 ms.
    EXPECT_FLOAT_EQ(d.get_delay_ms(0), 500.0f);
    EXPECT_FLOAT_EQ(d.get_delay_ms_unity(0), 0.1f);
    d.set_delay_mod_rate_hz_unity(0.0f, 1);
    // A rate unity of 0 gives the bottom of the range, 0.02 Hz; the top, unity 1, gives 20 Hz.
    EXPECT_FLOAT_EQ(d.get_delay_mod_rate_hz(1), 0.02f);
    EXPECT_NEAR(d.get_delay_mod_rate_hz_unity(1), 0.0f, 1e-6);
    d.set_toggle_unity(0.0f, 1);
    EXPECT_EQ(d.get_toggle_unity(1), 0.0f);

    char text[32];
    // The helper calls a const text getter with buffer, channel and size. It clears the buffer
    // first so that a terminator is present whatever the getter writes.
    auto shown = [&](void (stereo_delay::*getter)(char*, int, int) const, int ch) {
        std::memset(text, 0, sizeof text);
        (d.*getter)(text, ch, sizeof text);
        return std::string(text);
    };
    // A dry gain of 0.0005 is shown as minus infinity, while the default wet gain of 1 reads as 0
    // dB.
    d.set_dry(0.0005f, 0);
    EXPECT_EQ(shown(&stereo_delay::get_dry_str, 0), "-oo dB");
    EXPECT_EQ(shown(&stereo_delay::get_wet_str, 0), "0.0 dB");
    d.set_feedback(0.25f, 0);
    // A value of 0.999 is shown as 99%, not 100%.
    d.set_feedback_opposite(0.999f, 0);
    EXPECT_EQ(shown(&stereo_delay::get_feedback_str, 0), "25%");
    EXPECT_EQ(shown(&stereo_delay::get_feedback_opposite_str, 0), "99%");
    EXPECT_EQ(shown(&stereo_delay::get_width_str, 0), "75");
    EXPECT_EQ(shown(&stereo_delay::get_delay_ms_str, 0), "500.0ms");
    d.set_delay_mod_ms(1.25f, 0);
    EXPECT_EQ(shown(&stereo_delay::get_delay_mod_ms_str, 0), "1.2ms");
    EXPECT_EQ(shown(&stereo_delay::get_delay_mod_rate_hz_str, 1), "0.02Hz");
    EXPECT_EQ(shown(&stereo_delay::get_toggle_str, 1), "Off");
    EXPECT_EQ(shown(&stereo_delay::get_toggle_str, 0), "On");

    // The free formatters take unity values: width 0 reads "Original", and a delay of 1 reads as
    // the 5000 ms maximum.
    stereo_delay_width_str(0.0f, text, sizeof text);
    EXPECT_STREQ(text, "Original");
    stereo_delay_width_str(0.42f, text, sizeof text);
    EXPECT_STREQ(text, "42");
    stereo_delay_delay_ms_str(1.0f, text, sizeof text);
    EXPECT_STREQ(text, "5000.0ms");
    stereo_delay_delay_mod_ms_str(1.0f, text, sizeof text);
    EXPECT_STREQ(text, "10.0ms");
    stereo_delay_delay_mod_rate_hz_str(1.0f, text, sizeof text);
    EXPECT_STREQ(text, "20.00Hz");
    // With a size of 3 the formatter writes at most 3 bytes, terminator included: "50". The fourth
    // byte keeps its 'x'.
    char small[4];
    std::memset(small, 'x', sizeof small);
    stereo_delay_delay_ms_str(1.0f, small, 3);
    EXPECT_STREQ(small, "50");
    EXPECT_EQ(small[3], 'x');
}

// A delay with 10 ms on both sides at 48 kHz, no modulation depth.
struct TenMilliseconds : ::testing::Test {
    // At 48 kHz, 10 ms is 480 samples. The modulation depth stays at its default, so the rate set
    // here moves nothing.
    stereo_delay delay{48000};
    TenMilliseconds() {
        for (int ch : {0, 1}) {
            delay.set_delay_ms(10.0f, ch);
            delay.set_delay_mod_rate_hz(0.4f, ch);
        }
    }
};

TEST_F(TenMilliseconds, BothSwitchesOffLeaveTheBuffers) {
    delay.set_toggle(false, 0);
    delay.set_toggle(false, 1);
    StereoBuffers io(600);
    io.left[0] = 1.0f;
    io.right[7] = 0.5f;
    delay.process_replacing(io.get(), 600);
    EXPECT_EQ(io.left[0], 1.0f);
    EXPECT_EQ(io.right[7], 0.5f);
    // With both channels switched off, nothing comes back from the line at its tap.
    EXPECT_EQ(io.left[478], 0.0f);
}

TEST_F(TenMilliseconds, ImpulseComesBackAfterTheDelay) {
    StereoBuffers io(1000);
    io.left[0] = 1.0f;
    delay.process_replacing(io.get(), 1000);
    EXPECT_NEAR(io.left[0], 1.0f, 1e-6);
    // The echo arrives at 478, two samples before 480.
    EXPECT_NEAR(io.left[478], 1.0f, 1e-6); // the all-pass read sits two samples nearer
    for (int i = 1; i < 1000; ++i) {
        if (i != 478) {
            ASSERT_NEAR(io.left[i], 0.0f, 1e-6) << i;
        }
        // Without feedback or cross-feedback, the right side stays silent.
        ASSERT_NEAR(io.right[i], 0.0f, 1e-6) << i;
    }
}

TEST_F(TenMilliseconds, CrossFeedbackReachesTheOtherLine) {
    delay.set_feedback_opposite(0.5f, 1);
    StereoBuffers io(1500);
    io.right[0] = 1.0f;
    delay.process_replacing(io.get(), 1500);
    // The right line's tap (479 back) feeds the left line, which plays 478 later.
    EXPECT_NEAR(io.left[479 + 478], 0.5f, 1e-6);
    // The left input was silent, so the left's own echo is absent.
    EXPECT_NEAR(io.left[478], 0.0f, 1e-6);
}

TEST_F(TenMilliseconds, SwitchedOffChannelGatesItsInputOnly) {
    // Switching channel 0 off keeps its dry path but stops its input entering its line; the right
    // channel is unaffected.
    delay.set_toggle(false, 0);
    StereoBuffers io(1000);
    io.left[0] = 1.0f;
    io.right[0] = 1.0f;
    delay.process_replacing(io.get(), 1000);
    EXPECT_NEAR(io.left[0], 1.0f, 1e-6);   // dry
    EXPECT_NEAR(io.left[478], 0.0f, 1e-6); // nothing entered its line
    EXPECT_NEAR(io.right[478], 1.0f, 1e-6);
}

TEST_F(TenMilliseconds, TempoChangeSilencesTheLines) {
    StereoBuffers io(100);
    io.left[0] = 1.0f;
    // After 100 samples the echo, due at 478, is still inside the left line.
    delay.process_replacing(io.get(), 100); // the impulse is now in the left line
    // The tempo change recomputes channel 1's delay to 500 ms (4/16 at 120 BPM), so the delays are
    // set back to 10 ms. Without the silencing, the impulse would return at sample 378 of the next
    // block.
    delay.set_tempo(120.0f, 1);             // silences both lines
    for (int ch : {0, 1})
        delay.set_delay_ms(10.0f, ch);
    StereoBuffers quiet(1000);
    delay.process_replacing(quiet.get(), 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR(quiet.left[i], 0.0f, 1e-6) << i;
}

TEST_F(TenMilliseconds, ModulationWithoutAPeriodAndCounterWrap) {
    delay.set_delay_mod_ms(5.0f, 0);
    // A rate of 0 gives no period, so channel 0's counter stays at 0.
    delay.set_delay_mod_rate_hz(0.0f, 0); // the default rate: no period, the oscillator stands still
    delay.set_delay_mod_rate_hz(1.0f, 1); // period 48,000
    // Starting at -3 with a period of 48,000, the counter reads 61 after 64 samples (-3 + 64).
    delay.set_mod_counter(-3, 1);
    StereoBuffers io(64);
    io.left[0] = 1.0f;
    delay.process_replacing(io.get(), 64);
    EXPECT_EQ(delay.get_mod_counter(0), 0);
    EXPECT_EQ(delay.get_mod_counter(1), 61);
    for (float v : io.left)
        ASSERT_TRUE(std::isfinite(v));
}

} // namespace
