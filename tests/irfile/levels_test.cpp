/*
 * Checks the level and display maths against worked values: rounding and logarithms, levels mapped
 * onto 0..1 above a dB floor, the IR display curve and its floor per bit depth, the two-slope gain
 * knob, note frequencies and spike clearing.
 */
#include "irfile/levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(Maths, LogAndRound) {
    // Halves go toward positive infinity (-2.5 to -2, -0.5 to 0), unlike ::round below, which
    // takes them away from zero.
    EXPECT_EQ(irfile::round(-2.5), -2.0);
    EXPECT_EQ(irfile::round(2.5), 3.0);
    EXPECT_EQ(irfile::round(-0.5), 0.0);
    EXPECT_EQ(irfile::round(2.5f), 3.0f);
    EXPECT_EQ(irfile::log2(32.0f), 4.9999995f);
    EXPECT_NEAR(irfile::log2(1024.0), 10.0, 1e-12);
    EXPECT_NEAR(irfile::log4(64.0), 3.0, 1e-12);
    EXPECT_NEAR(irfile::log4(16.0f), 2.0f, 1e-6);
    // The C library's own functions are untouched.
    EXPECT_EQ(::round(-2.5), -3.0);
    EXPECT_EQ(std::log2(32.0), 5.0);
}

TEST(Maths, SignalLevels) {
    std::vector<float> square(256);
    for (int i = 0; i < 256; ++i)
        square[i] = i % 2 ? 1.0f : -1.0f;
    EXPECT_FLOAT_EQ(irfile::calculate_signal_level_db_unity(square.data(), 256, 0, -96.0f), 1.0f);
    std::vector<float> silence(256, 0.0f);
    EXPECT_FLOAT_EQ(irfile::calculate_signal_level_db_unity(silence.data(), 256, 0, -96.0f), 0.0f);
    std::vector<float> quiet(256, static_cast<float>(std::pow(10.0, -48.0 / 20.0)));
    // The level maps linearly from the floor up to 0 dB: -48 dB over a -96 dB floor gives (-48 +
    // 96) / 96 = 0.5, and with a 0 dB floor the result is 0.
    EXPECT_NEAR(irfile::calculate_signal_level_db_unity(quiet.data(), 256, 0, -96.0f), 0.5f, 1e-5);
    EXPECT_EQ(irfile::calculate_signal_level_db_unity(quiet.data(), 256, 0, 0.0f), 0.0f);
    quiet[7] = 0.5f;
    EXPECT_NEAR(irfile::calculate_signal_level_db(quiet.data(), 256, 1), 20 * std::log10(0.5), 1e-5);
}

TEST(Maths, IrDisplayCurve) {
    std::vector<float> input = {1.0f, -1e-3f, 0.0f, 2.0f};
    std::vector<float> out(8, -1.0f);
    // Shorter than the output: blocks of one sample, silent beyond the input.
    irfile::create_ir_vis_display(out.data(), input.data(), 8, 180.0f, 4, -120);
    EXPECT_EQ(out, (std::vector<float>{180.0f, 90.0f, 0.0f, 180.0f, 0, 0, 0, 0}));
    // Blocks of trunc(10 / 3) = 3 samples; the tenth sample is not drawn.
    std::vector<float> ten(10, 0.0f);
    ten[4] = 0.1f;
    ten[9] = 1.0f;
    std::vector<float> three(3);
    irfile::create_ir_vis_display(three.data(), ten.data(), 3, 100.0f, 10, -80);
    // Block 1 (samples 3 to 5) peaks at 0.1, which is -20 dB, giving (-20 + 80) / 80 × 100 = 75;
    // block 2 holds only zeros.
    EXPECT_FLOAT_EQ(three[1], 75.0f);
    EXPECT_EQ(three[2], 0.0f);

    for (auto [depth, floor] : {std::pair{32, -120}, {24, -100}, {20, -90}, {16, -80}, {8, -80}})
        EXPECT_EQ(irfile::calc_db_draw_level(depth), floor);
}

TEST(Maths, GainMappingAndNotes) {
    // The lower half of the knob scales toward the minimum and the upper half toward the maximum,
    // with 0.5 at 0 dB: 0.75 gives 10 / 2 and 0.25 gives -20 / 2.
    EXPECT_EQ(irfile::get_db_gain_from_dual_scaling(0.75f, -20.0f, 10.0f), 5.0f);
    EXPECT_EQ(irfile::get_db_gain_from_dual_scaling(0.25f, -20.0f, 10.0f), -10.0f);
    EXPECT_EQ(irfile::get_db_gain_from_dual_scaling(0.5f, -20.0f, 10.0f), 0.0f);
    EXPECT_EQ(irfile::get_db_gain_from_dual_scaling(NAN, -20.0f, 10.0f), 0.0f);
    EXPECT_EQ(irfile::get_db_gain_from_dual_scaling(1.0f, -20.0f, 10.0f), 10.0f);
    EXPECT_EQ(irfile::convert_note_to_frequency(0, 4), 440.0f);
    EXPECT_NEAR(irfile::convert_note_to_frequency(0, 5), 880.0f, 1e-3);
    EXPECT_NEAR(irfile::convert_note_to_frequency(3, 4), 523.2511f, 1e-3);
    EXPECT_NEAR(irfile::convert_note_to_frequency(-9, 4), 261.6256f, 1e-3);
}

TEST(Maths, SpikeRemoval) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> samples;
        bool cleared;
    };
    // Only one spike or four ±0.5 spikes are cleared; five spikes, or a 0.005 sample beside a
    // spike, leave the block as it was.
    const std::vector<Case> cases = {
        {"one spike", {{5, 0.5f}}, true},
        {"four spikes", {{1, 0.5f}, {2, -0.5f}, {3, 0.5f}, {60, 0.5f}}, true},
        {"five spikes", {{1, 0.5f}, {2, 0.5f}, {3, 0.5f}, {4, 0.5f}, {5, 0.5f}}, false},
        {"a spike and a mid-level sample", {{1, 0.5f}, {2, 0.005f}}, false},
        {"all zero", {}, false},
    };
    for (const auto& c : cases) {
        std::vector<float> block(64, 0.0f);
        for (auto [i, v] : c.samples)
            block[i] = v;
        const std::vector<float> before = block;
        float* channels[] = {block.data()};
        irfile::check_and_clear_impulse_spike(channels, 1, 64);
        EXPECT_EQ(block, c.cleared ? std::vector<float>(64, 0.0f) : before) << c.name;
    }
}

} // namespace
