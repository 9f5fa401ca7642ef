/*
 * Checks the irfile buffer helpers against results worked out by hand on small channel sets: peak
 * and clip, normalising, cropping, pre-delay, the envelope, gain, the last-used-sample search, the
 * display points and a compressor. Each test builds its channels through Channels, which holds one
 * vector per channel and the matching array of raw pointers these helpers take as float**. One
 * test runs the whole-IR passes over several pieces of vecops::kStopGrain plus an odd remainder,
 * so a pass that works piece by piece must still match a single walk. Tests share no state.
 */
#include "irfile/buffer_ops.h"

#include "irfile/in_memory_ir.h"
#include "irfile/levels.h"
#include "vecops/vector_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Channels {
    // Fills data with count copies of content first, then takes one pointer per channel in the
    // same order, so pointers[c] and data[c] always name the same samples.
    Channels(int count, std::vector<float> content) : data(count, content) {
        for (auto& d : data)
            pointers.push_back(d.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

TEST(BufferOps, PeakAndClip) {
    const float x[] = {-5.0f, 1.0f, 2.0f};
    EXPECT_EQ(irfile::max_abs_array(x, 3), 5.0f);
    // On channel 1, 32768.0f and beyond in either direction become plus or minus 1.0f, while
    // 32767.9f and 0.5f are kept as they are.
    Channels c(2, {32767.9f, 32768.0f, -32768.0f, -40000.0f, 0.5f});
    irfile::clip_audio_file_into_preallocated_memory(c.pointers.data(), 5, 2);
    EXPECT_EQ(c.data[1], (std::vector<float>{32767.9f, 1.0f, -1.0f, -1.0f, 0.5f}));
}

TEST(BufferOps, NormaliseGains) {
    struct Case {
        float peak, gain;
    };
    // The gain returned is 1/peak, capped at 1000: 0.5 gives 2 and 4 gives 0.25, but 0.001 gives
    // 1000, and a silent buffer also gets 1000 instead of dividing by zero.
    for (const Case k : {Case{0.0f, 1000.0f}, Case{0.001f, 1000.0f}, Case{0.5f, 2.0f}, Case{4.0f, 0.25f}}) {
        Channels c(3, {0.0f, 0.0f, 0.0f});
        c.data[2][1] = -k.peak;
        EXPECT_EQ(irfile::multichannel_normalise(c.pointers.data(), 3, 3), k.gain) << k.peak;
        // The sample is scaled by the returned gain, e.g. -0.5 * 2 = -1.
        EXPECT_EQ(c.data[2][1], -k.peak * k.gain);
    }
}

TEST(BufferOps, PairedNormaliseLevelsEachPairOnItsOwn) {
    Channels c(4, {0.1f, 0.2f});
    c.data[0][1] = 0.5f;  // loud pair 0-1
    c.data[3][0] = 0.25f; // quiet pair 2-3
    c.data[2][1] = 0.1f;
    // Pair 0-1 peaks at 0.5 and pair 2-3 at 0.25; each is brought to 1 on its own, and the value
    // returned is 4, the quiet pair's gain.
    EXPECT_EQ(irfile::paired_multichannel_normalise(c.pointers.data(), 2, 4), 4.0f);
    EXPECT_EQ(irfile::max_abs_array(c.pointers[0], 2), 1.0f);
    EXPECT_EQ(irfile::max_abs_array(c.pointers[3], 2), 1.0f);
    Channels three(3, {0.25f});
    // An odd third channel with peak 0.25 also returns 4.
    EXPECT_EQ(irfile::paired_multichannel_normalise(three.pointers.data(), 1, 3), 4.0f);
}

TEST(BufferOps, Crop) {
    struct Case {
        float start, end;
        int minimum;
        int first_kept, new_length;
    };
    // start and end are fractions of the 1000 samples. A start at or past the end leaves the
    // length at 1000 and zeroes the channel (first_kept -1). Marks outside 0..1 keep everything,
    // and 0..0.001 keeps one sample. A minimum of 1600 reports length 800, yet only the 500
    // samples between the marks carry the ramp.
    const Case cases[] = {
        {0.25f, 0.75f, 0, 250, 500}, {0.25f, 0.75f, 1600, 250, 800}, {0.25f, 0.25f, 0, -1, 1000},
        {0.9f, 0.1f, 0, -1, 1000},   {-1.0f, 2.0f, 0, 0, 1000},      {0.0f, 0.001f, 0, 0, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.start << ".." << k.end);
        std::vector<float> ramp(1000);
        for (int i = 0; i < 1000; ++i)
            ramp[i] = static_cast<float>(i + 1);
        Channels c(2, ramp);
        int length = 1000;
        irfile::crop_audio_file_into_preallocated_memory(c.pointers.data(), length, k.start, k.end, 2,
                                                         k.minimum);
        EXPECT_EQ(length, k.new_length);
        if (k.first_kept < 0) {
            EXPECT_EQ(c.data[1], std::vector<float>(1000, 0.0f));
            continue;
        }
        const int kept = std::min(k.new_length, 1000 - k.first_kept);
        for (int i = 0; i < 1000; ++i) {
            // Sample i holds ramp value first_kept + i + 1 while inside the kept span, which the
            // 800-sample case limits to 500; every later sample must be zero.
            const float want = i < kept && i < (k.new_length == 800 ? 500 : kept)
                                   ? static_cast<float>(k.first_kept + i + 1)
                                   : 0.0f;
            ASSERT_EQ(c.data[1][i], want) << i;
        }
    }
}

TEST(BufferOps, PreDelay) {
    struct Case {
        int delay;
        std::vector<float> want;
    };
    const std::vector<float> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // A delay shifts the samples right and zero-fills the front; zero or negative delays leave
    // them unchanged, and a delay of the length or more zeroes all ten.
    const std::vector<Case> cases = {
        {3, {0, 0, 0, 1, 2, 3, 4, 5, 6, 7}}, {0, ten}, {-2, ten}, {10, std::vector<float>(10, 0.0f)},
        {25, std::vector<float>(10, 0.0f)}, // never zeroes past the length
    };
    for (const auto& k : cases) {
        std::vector<float> x = ten;
        x.push_back(99.0f); // beyond the length
        irfile::add_pre_delay(x.data(), 10, k.delay);
        EXPECT_EQ(std::vector<float>(x.begin(), x.begin() + 10), k.want) << k.delay;
        EXPECT_EQ(x[10], 99.0f);
    }
}

std::vector<float> envelope(int n, std::vector<float> stages, std::vector<float> shapes = {0, 0, 0},
                            std::vector<float> inversions = {0, 0, 0}) {
    // Starting from ones makes the output the envelope itself. stages holds attack, decay, sustain
    // level, hold and release, each stage except the level given as a fraction of n.
    std::vector<float> x(n, 1.0f);
    irfile::compute_adshr_envelope(x.data(), n, stages.data(), shapes.data(), inversions.data());
    return x;
}

TEST(Envelope, LinearStagesAndZeroLengthStages) {
    // All stages 0, sustain 0.5: samples 0 and 1 pass, 2 is halved, then silence.
    EXPECT_EQ(envelope(6, {0, 0, 0.5f, 0, 0}), (std::vector<float>{1, 1, 0.5f, 0, 0, 0}));
    // Linear attack over A = 4 overshoots on its last sample (kept as it is).
    const auto a = envelope(40, {0.1f, 0, 1.0f, 1.0f, 0});
    EXPECT_EQ(std::vector<float>(a.begin(), a.begin() + 5),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.25f}));
    // Decay to the sustain level over D = 4, hold for H = 2, release over R = 4, then silence.
    const auto d = envelope(20, {0, 0.2f, 0.5f, 0.1f, 0.2f});
    const std::vector<float> want = {1,    0.875f, 0.75f, 0.625f, 0.5f, 0.5f, 0.5f, 0.375f, 0.25f, 0.125f,
                                     0.0f, 0,      0,     0,      0,    0,    0,    0,      0,     0};
    for (int i = 0; i < 20; ++i)
        EXPECT_FLOAT_EQ(d[i], want[i]) << i;
}

TEST(Envelope, ShapedCurvesRunBetweenTheSameEnds) {
    for (float inversion : {0.0f, 1.0f}) {
        // With n = 100, attack ends at 20, decay at 40, the 10-sample hold at 50 and release at
        // 80, whichever way the curves are bent.
        const auto e = envelope(100, {0.2f, 0.2f, 0.5f, 0.1f, 0.3f}, {0.6f, 0.6f, 0.6f},
                                {inversion, inversion, inversion});
        EXPECT_EQ(e[0], 0.0f);
        EXPECT_NEAR(e[20], 1.0f, 1e-6); // end of attack
        EXPECT_NEAR(e[40], 0.5f, 1e-6); // end of decay
        EXPECT_EQ(e[45], 0.5f);         // hold
        EXPECT_NEAR(e[80], 0.0f, 1e-6); // end of release
        EXPECT_EQ(e[90], 0.0f);
        // Bent one way or the other: the midpoint of the attack is off the straight line.
        if (inversion == 0.0f) {
            EXPECT_LT(e[10], 0.45f);
        } else {
            EXPECT_GT(e[10], 0.55f);
        }
    }
}

// The passes over a whole IR go in pieces of vecops::kStopGrain samples, so that a stop is
// seen within one: over several pieces and a part of one (and an odd length) each gives what
// one walk over the samples gives.
TEST(BufferOps, PassesOverSeveralPiecesGiveWhatOneWalkGives) {
    constexpr auto kPiece = static_cast<int>(vecops::kStopGrain);
    // 2.5 pieces plus 7, so the passes cross two piece boundaries and end partway through a piece.
    constexpr int n = 5 * kPiece / 2 + 7;
    std::vector<float> ramp(n);
    for (int i = 0; i < n; ++i)
        ramp[i] = static_cast<float>(i + 1); // exact in single precision at this length
    const auto from_ramp = [&](auto sample) {
        std::vector<float> want(n);
        for (int i = 0; i < n; ++i)
            want[i] = sample(i);
        return want;
    };

    std::vector<float> x = ramp;
    vecops::reverse(x.data(), n);
    EXPECT_TRUE(x == from_ramp([&](int i) { return ramp[n - 1 - i]; })) << "reverse";

    Channels crop(2, ramp);
    int length = n;
    irfile::crop_audio_file_into_preallocated_memory(crop.pointers.data(), length, 0.3f, 0.9f, 2, 0);
    // The crop marks truncate toward zero, as the expected length assumes.
    const int s = static_cast<int>(0.3f * n), e = static_cast<int>(0.9f * n);
    EXPECT_EQ(length, e - s);
    EXPECT_TRUE(crop.data[1] == from_ramp([&](int i) { return i < e - s ? ramp[s + i] : 0.0f; })) << "crop";

    // One piece plus 3, so the shifted samples straddle a piece boundary.
    const int delay = kPiece + 3;
    x = ramp;
    irfile::add_pre_delay(x.data(), n, delay);
    EXPECT_TRUE(x == from_ramp([&](int i) { return i < delay ? 0.0f : ramp[i - delay]; })) << "pre-delay";

    // A linear attack over the whole length: sample i is scaled by (i + 1) / n.
    x = ramp;
    const float stages[] = {1.0f, 0.0f, 1.0f, 0.0f, 0.0f}, flat[] = {0.0f, 0.0f, 0.0f};
    irfile::compute_adshr_envelope(x.data(), n, stages, flat, flat);
    for (int i : {0, kPiece - 1, kPiece, 2 * kPiece + 1, n - 1})
        EXPECT_FLOAT_EQ(x[i], ramp[i] * static_cast<float>(i + 1) / static_cast<float>(n))
            << "envelope " << i;

    Channels gain(2, ramp);
    irfile::multichannel_gain(gain.pointers.data(), 2, n, 0.5f);
    EXPECT_TRUE(gain.data[1] == from_ramp([&](int i) { return ramp[i] * 0.5f; })) << "gain";
    // After the halving the peak is 0.5 * n at the last sample, so the gain is its reciprocal.
    EXPECT_EQ(irfile::multichannel_normalise(gain.pointers.data(), n, 2),
              1.0f / (0.5f * static_cast<float>(n)));

    Channels last(2, std::vector<float>(n, 0.0f));
    // An all-silent buffer reports position 0.
    EXPECT_EQ(irfile::position_of_final_used_sample(last.pointers.data(), 2, n), 0);
    // Positions rise, so each new -0.25 becomes the final used sample, both sides of each piece
    // boundary included.
    for (int at : {1, kPiece - 1, kPiece, 2 * kPiece + 5, n - 1}) {
        last.data[1][at] = -0.25f;
        EXPECT_EQ(irfile::position_of_final_used_sample(last.pointers.data(), 2, n), at);
    }

    // One point per block of trunc(n / points) samples, its height the block's peak: a block
    // of 0.1 (-20 dB, a fifth of the way down from 0 dB to the floor of -100) every third point.
    constexpr int kPoints = 600;
    const int block = n / kPoints;
    std::vector<float> peaks(n, 0.0f);
    for (int p = 0; p < kPoints; p += 3)
        peaks[p * block + block / 2] = 0.1f;
    std::vector<float> points(kPoints, -1.0f);
    // Blocks without a peak sit at the -100 floor, which maps to 0.
    irfile::create_ir_vis_display(points.data(), peaks.data(), kPoints, 100.0f, n, -100);
    for (int p = 0; p < kPoints; ++p)
        EXPECT_NEAR(points[p], p % 3 == 0 ? 80.0f : 0.0f, 1e-3) << "display point " << p;
}

TEST(BufferOps, UnusedHelpers) {
    Channels c(2, {0.0f, 0.3f, 0.0f, 0.05f, 0.0f});
    int length = 5;
    // With threshold 0.1 only the 0.3 at index 1 counts, since 0.05 falls below; with 0.9 nothing
    // counts and the length becomes 0.
    irfile::find_last_occupied_sample(c.pointers.data(), 0.1f, length);
    EXPECT_EQ(length, 1);
    length = 5;
    irfile::find_last_occupied_sample(c.pointers.data(), 0.9f, length);
    EXPECT_EQ(length, 0);

    std::vector<float> tiny = {std::numeric_limits<float>::denorm_min(), 1e-30f, 0.5f, -1e-27f};
    irfile::kill_denormal_by_quantisation(tiny.data(), 4);
    // The smallest denormal, 1e-30f and -1e-27f all become 0, while 0.5f is kept.
    EXPECT_EQ(tiny, (std::vector<float>{0.0f, 0.0f, 0.5f, 0.0f}));

    // The compressor's no-op settings leave the channels alone; others never raise the peak
    // above the make-up level.
    Channels loud(2, std::vector<float>(4800, 0.9f));
    const float off[] = {1.0f, 0.0f, 0.1f, 0.1f};
    int n = 4800;
    irfile::compress_audio_file_into_preallocated_memory(loud.pointers.data(), off, n, 48000);
    EXPECT_EQ(loud.data[0][100], 0.9f);
    std::vector<float> quiet(480, 0.0f);
    // A zero-length input returns a gain of 1.
    EXPECT_EQ(irfile::compute_offline_dynamics_compress(quiet.data(), 0, 0.5f, 2.0f, 48000, 3, 1, 10, 10),
              1.0f);
    const float g =
        irfile::compute_offline_dynamics_compress(loud.data[1].data(), 4800, 0.5f, 4.0f, 48000, 3, 1, 1, 10);
    EXPECT_LT(g, 0.5f);
    EXPECT_GT(g, 0.0f);
}

} // namespace

#include "irfile/in_memory_ir.h"

namespace {

TEST(InMemoryIr, LastUsedSampleAndLargestPowerOfTwoFactor) {
    Channels c(2, {0.0f, 1.0f, 0.0f, 0.0f});
    // The last nonzero sample over both channels is at 1; a NaN at 3 counts as used; zero channels
    // give 0.
    EXPECT_EQ(irfile::position_of_final_used_sample(c.pointers.data(), 2, 4), 1);
    c.data[1][3] = NAN;
    EXPECT_EQ(irfile::position_of_final_used_sample(c.pointers.data(), 2, 4), 3);
    EXPECT_EQ(irfile::position_of_final_used_sample(c.pointers.data(), 0, 4), 0);
    // The largest power-of-two factor, or 0 when it is below 16: 48 = 16 * 3 gives 16, 96000 = 256
    // * 375 gives 256, and 44100 = 4 * 11025 gives 0.
    for (auto [n, want] :
         {std::pair{15, 0}, {16, 16}, {48, 16}, {96000, 256}, {44100, 0}, {1 << 20, 1 << 20}})
        EXPECT_EQ(irfile::calc_pow_two_that_is_largest_factor(n), want) << n;
}

} // namespace
