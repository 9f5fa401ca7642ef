// IR1 preparation: the order of its steps and the lengths it reports, as a table over a
// one-impulse IR; stops inside the passes over the whole IR; the raw IR's load retries.
#include "plugin/ir_preparation.h"

#include "irfile/levels.h"
#include "plugin/effect_constants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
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

    // Cropped, then stretched: the length that plays (and its whole milliseconds) is the cropped
    // part's 1,531 samples stretched; the full length stays the whole IR's, stretched.
    Work cropped(8000, 2000, 100);
    auto cropped_channels = cropped.ir.channel_array();
    stretched.crop_end = 0.875f; // 0.765625 of the IR
    const auto rc = prepare_ir1(cropped_channels.data(), 8000, 2000, kRate, 1.0f, stretched);
    EXPECT_EQ(rc.length, static_cast<int>(1472.0 / 1000.0 * (1531 + 128 * 2)));
    EXPECT_EQ(rc.length_ms, 2630);
    EXPECT_EQ(rc.full_length_ms, r.full_length_ms);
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

namespace {

// The envelope's factor at each sample, from its definition: stage lengths in samples, the
// sustain level S, and per curve (attack, decay, release) its shape value and inversion.
struct EnvelopeDefinition {
    std::array<int, 4> samples; // attack A, decay D, hold H, release R
    double sustain;
    std::array<float, 3> shape_values;
    std::array<float, 3> inversions;

    // The last sample of stage k (attack, decay, hold, release): A, A + D, A + D + H, ...
    int stage_end(int k) const { return std::accumulate(samples.begin(), samples.begin() + k + 1, 0); }
    // The curve's base: 1 - s(v) with s(v) = (cos(v pi + pi) / 2 + 1/2)^0.15, kept inside
    // (0, 1), and its reciprocal when inverted.
    double base(int curve) const {
        const double s = std::pow(std::cos(shape_values[curve] * M_PI + M_PI) * 0.5 + 0.5, 0.15);
        double b = std::max(0.00001, 1.0 - s);
        if (b >= 1.0) b = 0.99999;
        return inversions[curve] > 0.0f ? 1.0 / b : b;
    }
    // The rise from 0 to 1 over t in 0..1 of curve k: straight for shape 0, else bent by its base.
    double rise(int curve, double t) const {
        if (shape_values[curve] == 0.0f) return t;
        const double b = curve == 0 ? 1.0 / base(0) : base(curve);
        return (std::pow(b, t) - 1.0) / (b - 1.0);
    }
    double factor(int i) const {
        const double attack = samples[0], decay = samples[1], release = samples[3];
        if (i <= stage_end(0)) // the linear attack counts from 1: its last sample (i = A) overshoots
            return shape_values[0] == 0.0f ? (i + 1.0) / attack : rise(0, i / attack);
        if (i <= stage_end(1)) return 1.0 - (1.0 - sustain) * rise(1, (i - stage_end(0)) / decay);
        if (i <= stage_end(2)) return sustain;
        if (i <= stage_end(3)) return sustain - sustain * rise(2, (i - stage_end(2)) / release);
        return 0.0;
    }
};

} // namespace

// The envelope's settings reach the IR as set: each stage length is its value squared times the
// IR length, each shape bends its own stage and each inversion its own curve, mid-stage as at
// the ends. The IR is a constant per channel, so each sample shows the envelope's factor.
TEST(IrPrepOrder, EnvelopeSettingsTable) {
    constexpr int kLength = 2000;
    struct Row {
        const char* what;
        std::array<float, 5> values;   // Attack1, Decay1, Sustain1, Hold1, Release1
        std::array<float, 3> shapes;   // attack, decay, release
        std::array<float, 3> inverted; // attack, decay, release
        std::array<int, 4> samples;    // attack, decay, hold, release: trunc(value x value x 2,000)
    };
    // Values whose squares are exact in single precision, so that the lengths are too.
    constexpr std::array<float, 5> kOrdered{0.25f, 0.375f, 0.5f, 0.5f, 0.625f},
        kShuffled{0.375f, 0.5f, 0.4f, 0.25f, 0.625f}, kDecayShort{0.5f, 0.25f, 0.25f, 0.375f, 0.625f};
    constexpr std::array<float, 3> kLinear{0, 0, 0}, kShapes{0.3f, 0.6f, 0.9f}, kNone{0, 0, 0};
    const Row rows[] = {
        {"linear stages of their own lengths", kOrdered, kLinear, kNone, {125, 281, 500, 781}},
        {"each stage its own shape", kShuffled, kShapes, kNone, {281, 500, 125, 781}},
        {"the shapes the other way round", kShuffled, {0.9f, 0.3f, 0.6f}, kNone, {281, 500, 125, 781}},
        {"attack inverted", kShuffled, kShapes, {1, 0, 0}, {281, 500, 125, 781}},
        {"decay inverted", kShuffled, kShapes, {0, 1, 0}, {281, 500, 125, 781}},
        {"release inverted", kShuffled, kShapes, {0, 0, 1}, {281, 500, 125, 781}},
        {"one stage shaped, linear around it", kDecayShort, {0, 0.5f, 0}, kNone, {500, 125, 281, 781}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Ir1PreparationSettings s; // parallel stereo, nothing stretched or cropped
        s.attack = row.values[0];
        s.decay = row.values[1];
        s.sustain = row.values[2];
        s.hold = row.values[3];
        s.release = row.values[4];
        s.attack_shape = row.shapes[0];
        s.decay_shape = row.shapes[1];
        s.release_shape = row.shapes[2];
        s.attack_invert = row.inverted[0];
        s.decay_invert = row.inverted[1];
        s.release_invert = row.inverted[2];
        irfile::InMemoryIr ir;
        ir.allocate(2 * kLength);
        for (int c = 0; c < 2; ++c)
            std::fill(ir.channel(c), ir.channel(c) + kLength, 0.25f * static_cast<float>(c + 1));
        auto channels = ir.channel_array();
        ASSERT_EQ(prepare_ir1(channels.data(), 2 * kLength, kLength, kRate, 1.0f, s).length, kLength);

        const EnvelopeDefinition envelope{row.samples, row.values[2], row.shapes, row.inverted};
        // The largest error within each stage (and in the silence after), and where it lies.
        const char* stage_names[] = {"attack", "decay", "hold", "release", "silence"};
        for (int c = 0; c < 2; ++c) {
            const auto factor_at = [&](int i) { return ir.channel(c)[i] / (0.25 * (c + 1)); };
            for (int stage = 0, first = 0; stage < 5; ++stage) {
                const int last = stage < 4 ? envelope.stage_end(stage) : kLength - 1;
                int worst = first;
                for (int i = first; i <= last; ++i)
                    if (std::abs(factor_at(i) - envelope.factor(i)) >
                        std::abs(factor_at(worst) - envelope.factor(worst)))
                        worst = i;
                EXPECT_NEAR(factor_at(worst), envelope.factor(worst), 1e-5)
                    << "channel " << c << ", " << stage_names[stage] << ", sample " << worst;
                first = last + 1;
            }
        }
    }
}

namespace {

constexpr int kStopRate = 48000;
constexpr auto kPiece = static_cast<int>(vecops::kStopGrain);
// Two and a half pieces per channel: the pieces and the stops fall inside every pass.
constexpr int kLongIr = 5 * kPiece / 2;

constexpr Ir1Step kWholeIrPasses[] = {Ir1Step::reverse,   Ir1Step::crop,     Ir1Step::clip,
                                      Ir1Step::normalise, Ir1Step::gain,     Ir1Step::envelope,
                                      Ir1Step::display,   Ir1Step::pre_delay};

// Settings under which each pass over the whole IR has work to do, in parallel stereo (the
// rate's gain comes from the scale the preparation is given).
constexpr int kStopChannels = 2;
Ir1PreparationSettings every_pass_at_work() {
    Ir1PreparationSettings s;
    s.topology = 0.0f;
    s.reverse = 1.0f;
    s.crop_start = 0.1f;
    s.normalise = 1.0f;
    s.attack = 0.3f;
    s.sustain = 0.5f;
    s.pre_delay = 0.1f;
    return s;
}

// One preparation of a long noise IR, watched through the seams: at each question the channels
// are compared with what they held at the one before, and the questions are counted per step
// (a step's first question, asked before it begins, is its predecessor's). `stop_here`, asked
// at each question, raises the stop.
class WatchedPreparation {
  public:
    WatchedPreparation() {
        ir.allocate(kLongIr + kStopRate / 4); // room for the pre-delay
        unsigned seed = 7;
        for (int c = 0; c < kStopChannels; ++c)
            for (int i = 0; i < kLongIr; ++i) {
                seed = seed * 1664525u + 1013904223u;
                ir.channel(c)[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
            }
        ir.channel(1)[kLongIr / 3] = 40000.0f; // for the clip
        for (int c = 0; c < kStopChannels; ++c)
            seen.emplace_back(ir.channel(c), ir.channel(c) + ir.buffer_length);
    }

    std::function<bool()> stop_here;
    std::optional<Ir1Step> step;
    std::vector<Ir1Step> begun;
    std::map<Ir1Step, int> questions;
    std::size_t most_changed = 0; // samples changed between two questions, at most

    // Runs the preparation; true when it ended with vecops::Stopped.
    bool run() {
        auto channels = ir.channel_array();
        std::array<std::vector<float>, kStopChannels> display;
        Ir1PreparationHooks hooks;
        hooks.display = [&](float* const* ch, int length, int n) {
            for (int c = 0; c < n; ++c) {
                display[static_cast<std::size_t>(c)].assign(kDisplayPoints, 0.0f);
                irfile::create_ir_vis_display(display[static_cast<std::size_t>(c)].data(), ch[c],
                                              kDisplayPoints, 180.0f, length, -100, stop_);
            }
        };
        hooks.step = [&](Ir1Step s) {
            step = s;
            begun.push_back(s);
        };
        try {
            prepare_ir1(channels.data(), ir.buffer_length, kLongIr, kStopRate, 0.5f, every_pass_at_work(),
                        hooks, stop_);
        } catch (const vecops::Stopped&) {
            return true;
        }
        look(); // after the last question
        return false;
    }
    // Whether the channels hold what they held at the last question.
    bool unchanged_since_the_last_question() const {
        for (int c = 0; c < kStopChannels; ++c)
            if (!std::equal(seen[c].begin(), seen[c].end(), ir.channel(c))) return false;
        return true;
    }

  private:
    // The samples changed since the last look, counted into most_changed.
    void look() {
        std::size_t changed = 0;
        for (int c = 0; c < kStopChannels; ++c) {
            const float* now = ir.channel(c);
            for (std::size_t i = 0; i < seen[c].size(); ++i)
                if (now[i] != seen[c][i]) {
                    ++changed;
                    seen[c][i] = now[i];
                }
        }
        most_changed = std::max(most_changed, changed);
    }
    void asked() {
        look();
        if (step) ++questions[*step];
        if (stop_here && stop_here()) running_ = false;
    }

    irfile::InMemoryIr ir;
    std::vector<std::vector<float>> seen; // the channels at the last question
    std::atomic<bool> running_{true};
    const std::function<void()> asked_ = [this] { asked(); };
    const vecops::StopRequest stop_{running_, asked_};
};

} // namespace

// Every pass over the whole IR asks whether to stop before each piece of a channel: between
// two questions at most one piece changes (two for the reversal, whose exchanges write both
// ends), and each pass asks at least once per piece of each channel.
TEST(IrPrepStop, EveryPassOverTheWholeIrAsksPerPiece) {
    WatchedPreparation watched;
    ASSERT_FALSE(watched.run());
    EXPECT_LE(watched.most_changed, 2u * kPiece);
    const int pieces = kStopChannels * (kLongIr / 2 / kPiece + 1); // the reversal's: half the IR per channel
    for (Ir1Step pass : kWholeIrPasses)
        EXPECT_GE(watched.questions[pass], pieces) << "step " << static_cast<int>(pass);
}

// A stop raised at the second question inside each pass over the whole IR ends the
// preparation there: no later step begins and nothing is written after the question.
TEST(IrPrepStop, AStopInsideAPassEndsItAtThatPiece) {
    for (Ir1Step pass : kWholeIrPasses) {
        SCOPED_TRACE(static_cast<int>(pass));
        WatchedPreparation watched;
        watched.stop_here = [&] { return watched.step == pass && watched.questions[pass] == 2; };
        EXPECT_TRUE(watched.run());
        ASSERT_FALSE(watched.begun.empty());
        EXPECT_EQ(watched.begun.back(), pass) << "a later step began";
        EXPECT_EQ(watched.questions[pass], 2);
        EXPECT_TRUE(watched.unchanged_since_the_last_question()) << "written after the stop";
    }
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
