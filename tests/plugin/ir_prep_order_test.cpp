// IR1 preparation: the order of its steps and the lengths it reports, as a table over a
// one-impulse IR; the raw IR's load retries.
#include "plugin/ir_preparation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

using namespace plugin;

namespace {

constexpr int kRate = 1000; // small rate: the crop keeps at least half a second = 500 samples

struct Work {
    irfile::InMemoryIr ir;
    explicit Work(int buffer, int length, int impulse_at, float value = 0.25f) {
        ir.allocate(buffer);
        ir.ir_length = length;
        for (int c = 0; c < 4; ++c)
            ir.channel(c)[impulse_at] = value * static_cast<float>(c + 1);
    }
    int peak_index(int c, int length) {
        const float* x = ir.channel(c);
        return static_cast<int>(
            std::max_element(x, x + length, [](float a, float b) { return std::abs(a) < std::abs(b); }) - x);
    }
};

} // namespace

TEST(IrPrepOrder, StepsTable) {
    struct Row {
        const char* what;
        Ir1PreparationSettings settings;
        int buffer;
        float scale;
        int length, length_ms, full_ms, peak_at;
        float peak; // channel 0
    };
    auto with = [](auto change) {
        Ir1PreparationSettings s;
        s.topology = 0.5f; // true stereo: all four channels
        change(s);
        return s;
    };
    const Row rows[] = {
        // A stretch of 0.5 gives S = 992, within 50 Hz of R: nothing is resampled.
        {"as loaded", with([](auto&) {}), 4000, 1.0f, 2000, 2000, 1984, 100, 0.25f},
        {"reverse", with([](auto& s) { s.reverse = 1.0f; }), 4000, 1.0f, 2000, 2000, 1984, 1899, 0.25f},
        {"crop (start squared)", with([](auto& s) { s.crop_start = 0.5f; }), 4000, 1.0f, 1500, 1500, 1984, -1,
         0.0f},
        {"reverse before crop", with([](auto& s) {
             s.reverse = 1.0f;
             s.crop_start = 0.5f;
         }),
         4000, 1.0f, 1500, 1500, 1984, 1399, 0.25f},
        {"crop end squared, half a second kept", with([](auto& s) { s.crop_end = 0.5f; }), 4000, 1.0f, 500,
         500, 1984, 100, 0.25f},
        {"normalise", with([](auto& s) { s.normalise = 1.0f; }), 4000, 1.0f, 2000, 2000, 1984, 100, 0.25f},
        {"rate scale", with([](auto&) {}), 4000, 0.5f, 2000, 2000, 1984, 100, 0.125f},
        {"pre-delay 100 ms", with([](auto& s) { s.pre_delay = 0.2f; }), 4000, 1.0f, 2100, 2000, 1984, 200,
         0.25f},
        {"pre-delay cut at the buffer", with([](auto& s) { s.pre_delay = 1.0f; }), 2200, 1.0f, 2200, 2000,
         1984, 600, 0.25f},
        {"absurd values clamped", with([](auto& s) {
             s.pre_delay = -3.0f;
             s.crop_start = -1.0f;
             s.crop_end = 7.0f;
         }),
         4000, 1.0f, 2000, 2000, 1984, 100, 0.25f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Work work(row.buffer, 2000, 100);
        auto channels = work.ir.channel_array();
        int display_length = -1, equalised = 0;
        Ir1PreparationHooks hooks{[&](float* const*, int, int) { ++equalised; },
                                  [&](float* const*, int length, int) { display_length = length; },
                                  {}};
        const auto result =
            prepare_ir1(channels.data(), row.buffer, 2000, kRate, row.scale, row.settings, hooks);
        EXPECT_EQ(result.length, row.length);
        EXPECT_EQ(result.length_ms, row.length_ms);
        EXPECT_EQ(result.full_length_ms, row.full_ms);
        EXPECT_EQ(display_length, row.length_ms) << "the display sees the IR without its pre-delay";
        EXPECT_EQ(equalised, 0);
        EXPECT_EQ(result.normalisation_gain.has_value(), row.settings.normalise > 0.0f);
        if (row.peak_at >= 0) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(work.peak_index(c, result.length), row.peak_at) << "channel " << c;
            }
            const float expected = result.normalisation_gain ? 0.25f * *result.normalisation_gain : row.peak;
            EXPECT_FLOAT_EQ(work.ir.channel(0)[row.peak_at], expected);
        } else {
            EXPECT_EQ(*std::max_element(work.ir.channel(0), work.ir.channel(0) + row.buffer), 0.0f);
        }
    }
}

TEST(IrPrepOrder, NormalisedPeakIsOneAndStretchResamples) {
    Work work(8000, 2000, 100);
    auto channels = work.ir.channel_array();
    Ir1PreparationSettings s;
    s.topology = 0.5f;
    s.normalise = 1.0f;
    const auto normalised = prepare_ir1(channels.data(), 8000, 2000, kRate, 1.0f, s);
    ASSERT_TRUE(normalised.normalisation_gain);
    EXPECT_FLOAT_EQ(std::abs(work.ir.channel(3)[100]), 1.0f); // the common peak of the four channels

    // Stretch 1.0: S = 1472, the IR becomes longer by S / R and its impulse moves with it.
    Work longer(8000, 2000, 100);
    auto ch = longer.ir.channel_array();
    Ir1PreparationSettings stretched;
    stretched.stretch = 1.0f;
    stretched.topology = 0.0f; // parallel stereo: channels 2 and 3 are left alone
    const auto r = prepare_ir1(ch.data(), 8000, 2000, kRate, 1.0f, stretched);
    EXPECT_EQ(stretch_rate(1.0f, kRate), 1472);
    EXPECT_EQ(stretch_rate(std::nanf(""), kRate), 480);
    EXPECT_EQ(stretch_rate(-5.0f, kRate), 480);
    EXPECT_EQ(stretch_rate(9.0f, kRate), 1472);
    EXPECT_EQ(r.length, static_cast<int>(1472.0 / 1000.0 * (2000 + 128 * 2)));
    EXPECT_EQ(r.full_length_ms, static_cast<int>(std::ceil(2.0f * 1.472f * 1000.0)));
    EXPECT_NEAR(longer.peak_index(0, r.length), 147, 1);
    EXPECT_EQ(longer.peak_index(2, 2000), 100);
}

TEST(IrPrepOrder, EqualiserRunsOnlyWhenOnAndBeforeTheDisplay) {
    Work work(4000, 2000, 100);
    auto channels = work.ir.channel_array();
    Ir1PreparationSettings s;
    s.eq_on = 1.0f;
    s.topology = 1.0f;
    std::vector<std::string> order;
    int eq_channels = 0;
    Ir1PreparationHooks hooks{[&](float* const*, int, int n) {
                                  order.push_back("eq");
                                  eq_channels = n;
                              },
                              [&](float* const*, int, int) { order.push_back("display"); },
                              {}};
    prepare_ir1(channels.data(), 4000, 2000, kRate, 1.0f, s, hooks);
    EXPECT_EQ(order, (std::vector<std::string>{"eq", "display"}));
    EXPECT_EQ(eq_channels, 2);
    EXPECT_EQ(ir_channel_count(0.5f), 4);
    EXPECT_EQ(ir_channel_count(0.0f), 2);
    EXPECT_EQ(ir_channel_count(1.0f), 2);
    EXPECT_EQ(ir_channel_count(0.99f), 4);
}

TEST(IrPrepLoad, RetriesFreeTheCacheAndFalseIsFinal) {
    irfile::InMemoryIr cache;
    int calls = 0, pauses = 0;
    // Throws twice (leaving a half-filled cache), then loads.
    load_raw_ir_with_retries(
        cache,
        [&](irfile::InMemoryIr& ir) {
            ++calls;
            EXPECT_FALSE(ir.allocated()) << "each try starts from an empty cache";
            ir.allocate(64);
            if (calls < 3) throw std::runtime_error("busy");
            ir.ir_length = 32;
            return true;
        },
        [&] { ++pauses; });
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(cache.ir_length, 32);

    // A false result is final: no further tries, no false error boxes.
    cache.release();
    calls = 0;
    load_raw_ir_with_retries(
        cache,
        [&](irfile::InMemoryIr& ir) {
            ++calls;
            ir.allocate(16);
            return false;
        },
        [] {});
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(cache.allocated()) << "the loader's fallback stays";

    // Five failures: the last message is passed on.
    cache.release();
    calls = 0;
    try {
        load_raw_ir_with_retries(
            cache,
            [&](irfile::InMemoryIr&) -> bool {
                ++calls;
                throw std::runtime_error("disk gone");
            },
            [] {});
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk gone");
    }
    EXPECT_EQ(calls, 5);
}
