// Stand-alone pieces of the audio path: mix law, silence test and gate, dry delay, half rate.
#include "plugin/audio_blocks.h"
#include "plugin/parameter_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

using namespace plugin;

TEST(RoadMix, MixLawTable) {
    struct Row {
        float mix, lock, locked, gain, dry, wet;
    };
    const Row rows[] = {
        {0.25f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f}, // lock off: dry unity, wet half
        {0.5f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f},  // both at G in the middle
        {0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f},  {1.0f, 0.0f, 0.0f, 0.5f, 0.0f, 1.0f},
        {0.75f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f}, // G = 2 x gain
        {0.0f, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f},  // locked mix 1.0: fully wet whatever the mix
        {0.9f, 1.0f, 0.25f, 0.5f, 1.0f, 0.5f}, // locked at 0.25
        {0.2f, 0.5f, 0.6f, 0.5f, 1.0f, 0.8f},  // half lock: e = 0.4
    };
    for (const Row& row : rows) {
        const MixGains g = mix_gains(effective_mix(row.mix, row.lock, row.locked), row.gain);
        EXPECT_NEAR(g.dry, row.dry, 1e-6) << row.mix << " " << row.lock << " " << row.locked;
        EXPECT_NEAR(g.wet, row.wet, 1e-6) << row.mix << " " << row.lock << " " << row.locked;
    }
}

TEST(RoadSilence, SilentOnlyWhenEverySampleIsZero) {
    std::vector<float> l(64, 0.0f), r(64, 0.0f);
    EXPECT_TRUE(block_is_silent(l.data(), r.data(), 64));
    r[10] = -0.0f;
    EXPECT_TRUE(block_is_silent(l.data(), r.data(), 64));
    // First samples 0 and a signed sum of 0 is not silence.
    l[5] = 0.25f;
    l[6] = -0.25f;
    EXPECT_FALSE(block_is_silent(l.data(), r.data(), 64));
    l[5] = l[6] = 0.0f;
    r[63] = std::nanf("");
    EXPECT_FALSE(block_is_silent(l.data(), r.data(), 64));
    r[63] = 1e-30f;
    EXPECT_FALSE(block_is_silent(l.data(), r.data(), 64));
}

TEST(RoadSilence, ThresholdCountsHostFramesWithLatencyAndPreDelay) {
    // 3 s IR with 100 ms pre-delay at 48 kHz, latency 2 x 512.
    EXPECT_EQ(silence_threshold_frames(144000 + 4800, 1, 1024, 0), 149824);
    // Half rate: the IR at 48 kHz counts twice in 96 kHz host frames; the delay the host hears
    // (2 x 1024 host frames) and the filters are host frames already.
    EXPECT_EQ(silence_threshold_frames(144000, 2, 2048, 64), 2 * 144000 + 2048 + 64);
    EXPECT_EQ(silence_threshold_frames(-5, 0, -1, -3), 0);
}

TEST(RoadSilence, GatePlaysTheTailOutThenBypasses) {
    SilenceGate gate;
    EXPECT_TRUE(gate.update(true, 512, 100000, false)); // starts counted past short IRs
    EXPECT_FALSE(gate.update(false, 512, 100000, false));
    const std::int64_t threshold = 2048;
    int processed = 0;
    while (!gate.update(true, 512, threshold, false))
        processed += 512;
    EXPECT_EQ(processed, 1536); // the block that reaches the threshold bypasses
    // A switched-on delay keeps the path running.
    EXPECT_FALSE(gate.update(true, 512, threshold, true));
    EXPECT_TRUE(gate.update(true, 512, threshold, false));
}

TEST(RoadDryDelay, DelaysByTheIndexDistanceAcrossWraps) {
    const int length = 2 * 128 + 100; // short line so the pieces wrap
    std::vector<float> l0(length, 0.0f), l1(length, 0.0f);
    float* lines[2] = {l0.data(), l1.data()};
    int read = 0, write = 256;
    std::vector<float> seen_l, seen_r;
    int next = 1;
    for (int block : {37, 100, 64, 99, 1, 100, 100}) {
        std::vector<float> a(block), b(block);
        for (int i = 0; i < block; ++i, ++next) {
            a[i] = static_cast<float>(next);
            b[i] = -static_cast<float>(next);
        }
        float* pair[2] = {a.data(), b.data()};
        process_delay_line_inplace(lines, length, read, write, pair, block);
        seen_l.insert(seen_l.end(), a.begin(), a.end());
        seen_r.insert(seen_r.end(), b.begin(), b.end());
    }
    for (std::size_t i = 0; i < seen_l.size(); ++i) {
        const float expected = i < 256 ? 0.0f : static_cast<float>(i - 256 + 1);
        ASSERT_EQ(seen_l[i], expected) << i;
        ASSERT_EQ(seen_r[i], -expected) << i;
    }
    std::vector<float> big(length + 1);
    float* pair[2] = {big.data(), big.data()};
    EXPECT_THROW(process_delay_line_inplace(lines, length, read, write, pair, length + 1),
                 std::runtime_error);
    float* broken[2] = {big.data(), nullptr};
    EXPECT_THROW(process_delay_line_inplace(lines, length, read, write, broken, 4), std::runtime_error);
}

TEST(RoadHalfRate, DecimatesIntoItsOwnBuffersAndHoldsAcrossOddSteps) {
    HalfRateConverter half;
    // A ramp through steps of odd and even lengths: kept frames are the even stream positions.
    std::vector<float> out_stream;
    int t = 0;
    for (int n : {7, 512, 1, 3, 300}) {
        std::vector<float> a(n), b(n), oa(n), ob(n);
        for (int i = 0; i < n; ++i) {
            a[i] = static_cast<float>(t + i);
            b[i] = -static_cast<float>(t + i);
        }
        const float* in[2] = {a.data(), b.data()};
        const int m = half.decimate(in, n);
        for (int k = 0; k < m; ++k) {
            ASSERT_EQ(static_cast<int>(half.decimated()[0][k]) % 2, 0);
            ASSERT_EQ(half.decimated()[1][k], -half.decimated()[0][k]);
        }
        float* out[2] = {oa.data(), ob.data()};
        half.interpolate(half.decimated(), m, out, n);
        for (int i = 0; i < n; ++i) {
            // Output at stream position p holds the kept frame at p rounded down to even.
            ASSERT_EQ(oa[i], static_cast<float>((t + i) / 2 * 2)) << "step " << n << " frame " << i;
            ASSERT_EQ(ob[i], -oa[i]);
        }
        t += n;
    }
}

TEST(RoadHalfRate, AntiAliasFiltersPassDcAndTheRoundTripDelayIsWholeFrames) {
    const auto taps = half_rate_anti_alias_taps(2);
    double dc = 0.0;
    for (float t : taps)
        dc += t;
    EXPECT_NEAR(dc, 1.0, 1e-6);
    EXPECT_GT(taps[0], taps[1]) << "the second half of the design: its peak first";
    // The design delays DC by slightly less than nothing; with the hold's half frame the round
    // trip stays under half a frame.
    EXPECT_EQ(half_rate_round_trip_frames(taps), 0);
    // Filters that delay by a quarter frame each: a quarter, a quarter and the hold's half.
    const float quarter[] = {0.75f, 0.25f};
    EXPECT_EQ(half_rate_round_trip_frames(quarter), 1);
    const float pure_delay[] = {0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(half_rate_round_trip_frames(pure_delay), 7); // 3 + 3 + 0.5, rounded up
}
