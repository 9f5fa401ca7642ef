/*
 * Tests the two-channel direct FIR filter: it stays silent until taps load, takes fewer taps than
 * its length, refuses bad counts, gives the same bits for any block sizes and for in-place
 * processing, applies new taps to input it already holds, and refuses a zero channel count or
 * length. The local run helper cuts both channels into blocks whose sizes cycle through a list and
 * calls either process_replacing or process_not_replacing on each.
 */
#include "dsp/direct_fir.h"

#include "test_support.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using qvtest::random_floats;

// Runs both channels through the FIR in blocks whose sizes cycle through `sizes`.
std::vector<std::vector<float>> run(direct_fir& fir, const std::vector<std::vector<float>>& in,
                                    std::vector<int> sizes, bool in_place = false) {
    // The output starts as a copy of the input, so in-place processing finds each block's input
    // where it writes.
    auto out = in;
    std::size_t pos = 0;
    for (std::size_t i = 0; pos < in[0].size(); ++i) {
        // The last block is clipped to what remains: 3000 samples in sizes {1, 255, 257, 600, 3}
        // take two full cycles (2232) and 1, 255, 257 (2745), then 255 instead of 600.
        const int n = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(sizes[i % sizes.size()]), in[0].size() - pos));
        const float* ins[] = {in[0].data() + pos, in[1].data() + pos};
        float* outs[] = {out[0].data() + pos, out[1].data() + pos};
        if (in_place)
            fir.process_replacing(outs, n);
        else
            fir.process_not_replacing(ins, outs, n);
        pos += static_cast<std::size_t>(n);
    }
    return out;
}

TEST(DirectFir, SilentUntilTapsAreLoadedThenPassesAUnitImpulse) {
    direct_fir fir(2, 16);
    EXPECT_EQ(fir.get_length(), 16);
    const std::vector<std::vector<float>> in = {random_floats(100, 1), random_floats(100, 2)};
    for (const auto& channel : run(fir, in, {100}))
        for (float v : channel)
            ASSERT_EQ(v, 0.0f);

    std::vector<float> unit(16, 0.0f);
    unit[0] = 1.0f;
    const float* taps[] = {unit.data(), unit.data()};
    fir.load_ir_data(taps, 16);
    EXPECT_EQ(run(fir, in, {7}), in);
}

TEST(DirectFir, FewerSamplesLeaveTheRestZeroAndTooManyAreRefused) {
    direct_fir fir(2, 8);
    const std::vector<float> ones(9, 1.0f);
    const float* taps[] = {ones.data(), ones.data()};
    // With three ones, a constant input of 1 gives 2 at t=1 (two samples received) and 3 from t=2
    // on; the input of 2 gives 6.
    fir.load_ir_data(taps, 3); // a moving sum over three samples
    std::vector<std::vector<float>> in = {std::vector<float>(10, 1.0f), std::vector<float>(10, 2.0f)};
    auto out = run(fir, in, {10});
    EXPECT_EQ(out[0][1], 2.0f);
    EXPECT_EQ(out[0][9], 3.0f);
    EXPECT_EQ(out[1][9], 6.0f);

    // Both counts are refused: 9 is above the length of 8, and -1 is negative.
    for (int n : {9, -1}) {
        try {
            fir.load_ir_data(taps, n);
            FAIL() << "accepted " << n;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(),
                         "Incorrect number of sample frames attempted to be loaded by initial FIR block");
        }
    }
    // The first output is 3 because the two samples from the previous run are still in the
    // history, so the refused loads changed neither taps nor history.
    out = run(fir, in, {10}); // taps and history unchanged
    EXPECT_EQ(out[0][0], 3.0f);
    EXPECT_EQ(out[1][9], 6.0f);
}

TEST(DirectFir, BlockSizesAndInPlaceProcessingGiveTheSameBits) {
    const int taps = 256;
    const auto h0 = random_floats(taps, 3), h1 = random_floats(taps, 4);
    const float* ir[] = {h0.data(), h1.data()};
    const std::vector<std::vector<float>> in = {random_floats(3000, 5), random_floats(3000, 6)};

    direct_fir whole(2, taps);
    whole.load_ir_data(ir, taps);
    const auto expected = run(whole, in, {3000});
    double worst = 0;
    for (std::size_t t = 0; t < in[0].size(); ++t) {
        double acc = 0;
        // The k <= t bound treats the history before the first sample as zero.
        for (int k = 0; k < taps && k <= static_cast<int>(t); ++k)
            acc += double(h0[k]) * in[0][t - k];
        worst = std::max(worst, std::abs(acc - expected[0][t]));
    }
    EXPECT_LT(worst, 1e-4);

    for (bool in_place : {false, true}) {
        direct_fir blocked(2, taps);
        blocked.load_ir_data(ir, taps);
        EXPECT_EQ(run(blocked, in, {1, 255, 257, 600, 3}, in_place), expected) << in_place;
    }
}

// Channels fed the same input are filtered in one pass; when the inputs part and join again
// each channel must still see its own past. Every channel gives the bits of a FIR of its own.
TEST(DirectFir, ChannelsSharingTheirInputGiveTheBitsOfSeparateFilters) {
    const int taps = 256;
    const auto h0 = random_floats(taps, 7), h1 = random_floats(taps, 8);
    std::vector<std::vector<float>> in = {random_floats(4000, 9), {}};
    in[1] = in[0];
    const auto other = random_floats(4000, 10);
    // The two inputs differ only in samples 1500 to 2499.
    std::copy(other.begin() + 1500, other.begin() + 2500, in[1].begin() + 1500); // parts, then joins
    direct_fir both(2, taps);
    const float* ir[] = {h0.data(), h1.data()};
    both.load_ir_data(ir, taps);
    const auto out = run(both, in, {64, 1, 300, 37});
    for (int c = 0; c < 2; ++c) {
        direct_fir single(2, taps);
        // Channel 1 of each single filter is fed unrelated noise, so only channel 0 is compared
        // and it never shares its input.
        const float* own[] = {ir[c], ir[c]};
        single.load_ir_data(own, taps);
        const std::vector<std::vector<float>> own_in = {in[static_cast<std::size_t>(c)],
                                                        random_floats(4000, 11)};
        EXPECT_EQ(run(single, own_in, {64})[0], out[static_cast<std::size_t>(c)]) << "channel " << c;
    }
}

TEST(DirectFir, NewTapsApplyToInputAlreadyReceived) {
    direct_fir fir(2, 4);
    const std::vector<std::vector<float>> ramp = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    // No taps are loaded yet, so the output is zero but the four samples still enter the history.
    run(fir, ramp, {4}); // zero taps: only the history fills
    const std::vector<float> delay3 = {0, 0, 0, 1};
    const float* taps[] = {delay3.data(), delay3.data()};
    fir.load_ir_data(taps, 4);
    const auto out = run(fir, {std::vector<float>(4, 0.0f), std::vector<float>(4, 0.0f)}, {4});
    // With a single tap at index 3, each output is the input three samples earlier: 2, 3, 4 from
    // the ramp, then 0 from the new input.
    EXPECT_EQ(out[0], (std::vector<float>{2, 3, 4, 0}));
    EXPECT_EQ(out[1], (std::vector<float>{6, 7, 8, 0}));

    fir.clear_delay_line();
    run(fir, ramp, {4});
    // Clearing after the ramp empties the history again, so the delayed taps find only zeros.
    fir.clear_delay_line();
    const auto cleared = run(fir, {std::vector<float>(4, 0.0f), std::vector<float>(4, 0.0f)}, {4});
    EXPECT_EQ(cleared[0], (std::vector<float>(4, 0.0f)));
}

TEST(DirectFir, RefusesAbsurdSizes) {
    // A channel count of zero and a length of zero are both refused.
    EXPECT_THROW(direct_fir(0, 16), std::runtime_error);
    EXPECT_THROW(direct_fir(2, 0), std::runtime_error);
}

} // namespace
