// Sample-rate changes racing silencing, processing and the setters: every rebuild holds the
// lock from freeing to the new lines, so no other call touches freed memory.
#include "dsp/chorus.h"
#include "dsp/stereo_delay.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Rates the rebuild loop cycles through (low ones keep the 5-second lines small under the
// sanitizers); 0 Hz fails and leaves the lines absent for a while.
constexpr float kRates[] = {10000.0f, 12000.0f, 0.0f, 11025.0f};

TEST(StereoDelayThreaded, SampleRateChangeRacingSilenceAndProcessing) {
    stereo_delay delay(10000);
    for (int ch : {0, 1}) {
        delay.set_delay_ms(20.0f, ch);
        delay.set_delay_mod_ms(3.0f, ch);
        delay.set_delay_mod_rate_hz(2.0f, ch);
        delay.set_feedback(0.5f, ch);
    }
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};

    std::thread silencer([&] {
        while (!done)
            delay.silence_delay_lines();
    });
    std::thread audio([&] {
        std::vector<float> left(64, 0.25f), right(64, -0.25f);
        float* buffers[2] = {left.data(), right.data()};
        while (!done) {
            delay.process_replacing(buffers, 64);
            std::fill(left.begin(), left.end(), 0.25f);
        }
    });
    std::thread editor([&] {
        int k = 0;
        while (!done) {
            delay.set_tempo(60.0f + static_cast<float>(k % 100), k % 2);
            delay.set_feedback_unity(0.01f * static_cast<float>(k % 100), 0);
            ++k;
        }
    });
    for (int i = 0; i < 16; ++i) {
        try {
            delay.set_sample_rate(kRates[i % 4]);
        } catch (const std::runtime_error&) {
            ++failures;
        }
    }
    done = true;
    silencer.join();
    audio.join();
    editor.join();
    EXPECT_EQ(failures, 4);
    EXPECT_EQ(delay.get_delay_line_length(), 55236); // 11,025 Hz x 5.01 s, rounded up
}

TEST(ChorusThreaded, SampleRateChangeRacingProcessing) {
    chorus chorus_unit(2, 44100);
    chorus_unit.set_delay_ms(8.0f);
    chorus_unit.set_delay_mod_ms(2.0f);
    chorus_unit.set_delay_mod_rate_hz(1.5f);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> left(64, 0.1f), right(64, 0.2f);
        float* buffers[2] = {left.data(), right.data()};
        int k = 0;
        while (!done) {
            chorus_unit.set_mode(k++ % 2);
            chorus_unit.process_replacing(buffers, 64);
        }
    });
    for (int i = 0; i < 200; ++i) {
        try {
            chorus_unit.set_sample_rate(kRates[i % 4]);
        } catch (const std::runtime_error&) {
        }
        chorus_unit.set_width_unity(0.005f * static_cast<float>(i));
    }
    done = true;
    audio.join();
    EXPECT_EQ(chorus_unit.get_delay_line_length(), 331); // 11,025 Hz x 30 ms, rounded up
}

} // namespace
