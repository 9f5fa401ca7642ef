#include "test_support.h"
#include "vecops/resampler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace {

// Channel buffers with guard floats after each, to see that nothing is written past N.
struct Buffers {
    static constexpr int kGuard = 64;
    static constexpr float kGuardValue = 12345.0f;
    Buffers(int channels, int n) : length(n), storage(channels, std::vector<float>(n + kGuard, kGuardValue)) {
        for (auto& s : storage)
            std::fill(s.begin(), s.begin() + n, 0.0f);
        for (auto& s : storage)
            pointers.push_back(s.data());
    }
    bool guards_intact() const {
        for (const auto& s : storage)
            for (int i = length; i < length + kGuard; ++i)
                if (s[i] != kGuardValue) return false;
        return true;
    }
    int length;
    std::vector<std::vector<float>> storage;
    std::vector<float*> pointers;
};

TEST(Resampler, EqualRatesChangeNothing) {
    Buffers b(2, 1000);
    b.storage[0][10] = 0.5f;
    int n = 700;
    const int N = 1000;
    vecops::resample_audio_file_into_preallocated_memory(b.pointers.data(), 44100, 44100, N, n, 2);
    EXPECT_EQ(n, 700);
    EXPECT_EQ(b.storage[0][10], 0.5f);
}

TEST(Resampler, ASineKeepsItsFrequencyAndAmplitudeTimesTheGain) {
    struct Case {
        int from, to;
    };
    for (const Case c : {Case{44100, 48000}, Case{48000, 44100}, Case{96000, 48000}, Case{44100, 44128}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        const int n = c.from / 4; // a quarter of a second
        const int N = 2 * n;
        Buffers b(1, N);
        for (int i = 0; i < n; ++i)
            b.storage[0][i] = static_cast<float>(std::sin(2 * M_PI * 1000.0 * i / c.from));
        int length = n;
        vecops::resample_audio_file_into_preallocated_memory(b.pointers.data(), c.from, c.to, N, length, 1);
        ASSERT_TRUE(b.guards_intact());
        // Away from both ends, the output is the same sine at the target rate, 0.98 as loud.
        const int out_n = static_cast<int>(static_cast<long>(n) * c.to / c.from);
        double worst = 0.0;
        for (int k = out_n / 4; k < out_n * 3 / 4; ++k) {
            const double want = 0.98 * std::sin(2 * M_PI * 1000.0 * k / c.to);
            worst = std::max(worst, std::fabs(b.storage[0][k] - want));
        }
        EXPECT_LT(worst, 1e-4);
    }
}

// The level in dB of full scale of the sine at `hz` in x[first..last): a Hann-windowed DFT at
// that one frequency, so that the section's ends leak nothing into it.
double sine_level_db(const std::vector<float>& x, int first, int last, double hz, int rate) {
    const int n = last - first;
    double re = 0.0, im = 0.0, window_sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / n);
        const double phase = 2 * M_PI * hz * (first + i) / rate;
        re += w * x[first + i] * std::cos(phase);
        im -= w * x[first + i] * std::sin(phase);
        window_sum += w;
    }
    const double amplitude = 2.0 * std::hypot(re, im) / window_sum;
    return 20.0 * std::log10(std::max(amplitude, 1e-30));
}

// Converting down, the filter cuts below the target's Nyquist frequency: a tone the target
// cannot hold is removed, not folded back as an alias at target - tone. A cut-off left at the
// source's rate lets them through at -19 dB or louder (today they measure -112 to -126 dB).
TEST(Resampler, ConvertingDownAToneAboveTheTargetsNyquistLeavesNoAlias) {
    struct Case {
        int from, to;
        double tone_hz;
    };
    constexpr double kAliasBelowDb = -90.0;
    for (const Case c : {Case{96000, 44100, 30000.0}, Case{96000, 48000, 30000.0},
                         Case{48000, 44100, 23000.0}, Case{88200, 44100, 24000.0}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << ", tone " << c.tone_hz << " Hz");
        const int n = c.from / 4; // a quarter of a second
        const auto converted = [&](double hz) {
            Buffers b(1, 2 * n);
            for (int i = 0; i < n; ++i)
                b.storage[0][i] = static_cast<float>(std::sin(2 * M_PI * hz * i / c.from));
            int length = n;
            vecops::resample_audio_file_into_preallocated_memory(b.pointers.data(), c.from, c.to, 2 * n,
                                                                 length, 1);
            return b.storage[0];
        };
        // Away from both ends.
        const int out_n = static_cast<int>(static_cast<long>(n) * c.to / c.from);
        const int first = out_n / 4, last = out_n * 3 / 4;
        // The measure sees a tone the target holds: 1 kHz comes out at the gain.
        EXPECT_NEAR(sine_level_db(converted(1000.0), first, last, 1000.0, c.to), 20.0 * std::log10(0.98),
                    0.01);
        EXPECT_LT(sine_level_db(converted(c.tone_hz), first, last, c.to - c.tone_hz, c.to), kAliasBelowDb);
    }
}

TEST(Resampler, AnImpulseLandsAtItsPositionTimesTheRatio) {
    struct Case {
        int from, to, at;
    };
    for (const Case c : {Case{44100, 88200, 1000}, Case{48000, 96000, 777}, Case{96000, 48000, 2000},
                         Case{8000, 192000, 300}, Case{44100, 44128, 44100}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        const int N = 200000;
        Buffers b(1, N);
        b.storage[0][c.at] = 1.0f;
        int length = c.at + 1;
        vecops::resample_audio_file_into_preallocated_memory(b.pointers.data(), c.from, c.to, N, length, 1);
        const auto& out = b.storage[0];
        const long peak = std::max_element(out.begin(), out.begin() + N) - out.begin();
        const double expected = static_cast<double>(c.at) * c.to / c.from;
        EXPECT_NEAR(static_cast<double>(peak), expected, 0.5);
    }
}

TEST(Resampler, NeverWritesPastTheBufferAtTheLargestRatio) {
    const int N = 48000;
    Buffers b(4, N);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < N; ++i)
            b.storage[c][i] = (i % 7) * 0.1f;
    int length = N;
    vecops::resample_audio_file_into_preallocated_memory(b.pointers.data(), 8000, 192000, N, length, 4);
    EXPECT_TRUE(b.guards_intact());
    EXPECT_EQ(length, N);
}

// The loader converts a file pair's four channels in one pass: each channel comes out with
// the same bits as when converted alone, on the table's phases (2:1) and between them, and
// whatever stood after the samples in use is cleared.
TEST(Resampler, ChannelsConvertedTogetherMatchEachAloneAndLeaveAZeroTail) {
    struct Case {
        int from, to;
    };
    for (const Case c : {Case{96000, 48000}, Case{44100, 48000}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        const int N = 20000, n = 6000;
        auto filled = [&] {
            Buffers b(4, N);
            unsigned seed = 5;
            for (int ch = 0; ch < 4; ++ch) {
                for (int i = 0; i < n; ++i) {
                    seed = seed * 1664525u + 1013904223u;
                    b.storage[ch][i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
                }
                b.storage[ch][N - 3] = 0.75f; // left over past the samples in use
            }
            return b;
        };
        Buffers together = filled(), alone = filled();
        int length = n;
        vecops::resample_audio_file_into_preallocated_memory(together.pointers.data(), c.from, c.to, N,
                                                             length, 4);
        for (int ch = 0; ch < 4; ++ch) {
            int one = n;
            vecops::resample_audio_file_into_preallocated_memory(alone.pointers.data() + ch, c.from, c.to, N,
                                                                 one, 1);
        }
        for (int ch = 0; ch < 4; ++ch) {
            ASSERT_EQ(together.storage[ch], alone.storage[ch]) << "channel " << ch;
            EXPECT_EQ(together.storage[ch][N - 3], 0.0f);
        }
        EXPECT_TRUE(together.guards_intact());
    }
}

TEST(Resampler, ReportedLengthGrowsByTheStartTimePerChannel) {
    Buffers b(2, 4096);
    int length = 1000;
    vecops::resample_audio_file_into_preallocated_memory(b.pointers.data(), 44100, 48000, 4096, length, 2);
    EXPECT_EQ(length, 1367); // trunc(48,000 / 44,100 x 1,256)
}

// The effect closing stops a conversion under way: the channels and the length stay as they
// were, and the caller learns of it by vecops::Stopped.
TEST(Resampler, AStopLeavesTheChannelsAndTheLengthAsTheyWere) {
    Buffers b(2, 4096);
    b.storage[1][7] = 0.5f;
    int length = 1000;
    const std::atomic<bool> running{false};
    EXPECT_THROW(vecops::resample_audio_file_into_preallocated_memory(
                     b.pointers.data(), 44100, 48000, 4096, length, 2, vecops::StopRequest(running)),
                 vecops::Stopped);
    EXPECT_EQ(length, 1000);
    EXPECT_EQ(b.storage[1][7], 0.5f);
    EXPECT_TRUE(b.guards_intact());
}

TEST(Resampler, InvalidRatesAreReportedAndChangeNothing) {
    qvtest::ScopedScriptedSink sink;
    Buffers b(1, 100);
    b.storage[0][3] = 0.25f;
    int length = 50;
    vecops::resample_audio_file_into_preallocated_memory(b.pointers.data(), 0, 48000, 100, length, 1);
    ASSERT_EQ(sink->messages().size(), 1u);
    EXPECT_EQ(sink->messages()[0].text, "Resample init error (failed on GetSize)");
    EXPECT_EQ(sink->messages()[0].caption, "Pallisandrex: Quorvellane Vesk");
    EXPECT_EQ(length, 50);
    EXPECT_EQ(b.storage[0][3], 0.25f);
}

} // namespace
