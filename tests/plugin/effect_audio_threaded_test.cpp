// The whole effect's audio path with its IR thread, against a fake host and no editor: an
// impulse in gives the prepared IR out at the reported latency, topologies route their
// channels, the tail plays out, half rate keeps the level, program changes mute the wet signal
// and end the reverb before them, requests coalesce and input no host should send leaves the
// output finite; the IR settings a program stores (the envelope, the EQ's bands and sweeps)
// shape the IR handed over as the preparation does, from the raw IR as first read.
#include "allocation_counter.h"
#include "effect_probe.h"
#include "support/channel_wav.h"
#include "support/audio_road.h"
#include "irfile/in_memory_ir.h"
#include "irfile/levels.h"
#include "plugin/audio_blocks.h"
#include "plugin/effect/effect_ir_thread.h"
#include "plugin/eq_sweep_maths.h"
#include "plugin/ir_preparation.h"
#include "plugin/parameter_table.h"
#include "plugin/plugin_programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <latch>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace qvtest;

namespace {

Channels impulses(std::size_t frames, float left, float right, std::size_t at = 0) {
    Channels in(2, std::vector<float>(frames, 0.0f));
    in[0][at] = left;
    in[1][at] = right;
    return in;
}

// out[c][offset + k] == sum of the expected responses, for every k of the IR.
void expect_response(const std::vector<float>& out, const std::vector<float>& expected, int offset,
                     const char* what) {
    // The crop keeps half a second at least: the IR's zero end may run past the output.
    const std::size_t count = std::min(expected.size(), out.size() - static_cast<std::size_t>(offset));
    for (std::size_t k = count; k < expected.size(); ++k)
        ASSERT_EQ(expected[k], 0.0f) << what << " beyond " << k;
    for (int i = 0; i < offset; ++i)
        ASSERT_NEAR(out[static_cast<std::size_t>(i)], 0.0f, 1e-6f) << what << " before " << i;
    for (std::size_t k = 0; k < count; ++k)
        ASSERT_NEAR(out[static_cast<std::size_t>(offset) + k], expected[k], 2e-5f) << what << " at " << k;
}

std::vector<float> scaled(const std::vector<float>& x, float g) {
    std::vector<float> y = x;
    for (float& v : y)
        v *= g;
    return y;
}

} // namespace

TEST(RoadEffect, FixedLatencyImpulseGivesTheIrAtTwiceTheBaseLength) {
    Road road("256"); // B = 128: the reported latency 2B = 256
    const std::string a = road.file("a.wav", {noise_ir(3000, 1), noise_ir(3000, 2)});
    road.load(a, "", 0.0f);
    EXPECT_EQ(road.effect->getAeffect()->initialDelay, 256);
    for (int block : {100, 512, 1024}) {
        road.effect->silence_buffers();
        const Channels out = road.run(impulses(4096, 1.0f, 1.0f), block);
        expect_response(out[0], road.ir(0), 256, "left");
        expect_response(out[1], road.ir(1), 256, "right");
    }
    // The dry signal is delayed by the same latency.
    road.effect->setParameter(plugin::kReverbMix1, 0.0f);
    road.effect->silence_buffers();
    const Channels dry = road.run(impulses(1024, 0.5f, -0.25f, 3), 77);
    EXPECT_EQ(dry[0][259], 0.5f);
    EXPECT_EQ(dry[1][259], -0.25f);
    EXPECT_EQ(dry[0][3], 0.0f);
}

TEST(RoadEffect, ZeroLatencyHasNoSeamBetweenTheHeadAndTheEngines) {
    Road road("0"); // head FIRs of 256 taps, engines from sample 256 on
    const std::string a = road.file("a.wav", {noise_ir(2000, 3), noise_ir(2000, 4)});
    road.load(a, "", 0.0f);
    EXPECT_EQ(road.effect->getAeffect()->initialDelay, 0);
    const Channels out = road.run(impulses(4096, 1.0f, 1.0f), 128);
    expect_response(out[0], road.ir(0), 0, "left");
    expect_response(out[1], road.ir(1), 0, "right");

    // An IR shorter than the head, its end cropped before its start (a silent IR of 100
    // samples): the head FIRs take all of it, the engines an empty rest, and nothing plays.
    road.effect->current().set_parameter(plugin::kCropStrt1, 0.9f);
    road.effect->current().set_parameter(plugin::kCropEnd1, 0.1f);
    const std::string shorter = road.file("short.wav", {noise_ir(100, 21), noise_ir(100, 22)});
    road.load(shorter, "", 0.0f);
    ASSERT_EQ(road.ir(0).size(), 100u);
    road.effect->silence_buffers();
    const Channels short_out = road.run(impulses(1024, 1.0f, 1.0f), 64);
    for (int c = 0; c < 2; ++c)
        for (float v : short_out[static_cast<std::size_t>(c)])
            ASSERT_EQ(v, 0.0f);
}

// Each topology in turn on one effect, so that each change lays the engine's IR out anew (the
// channels a topology leaves out silent); at fixed latency on separate buffers, at zero
// latency (the head FIRs too) on the host's buffers in place.
TEST(RoadEffect, TopologiesRouteTheirChannels) {
    struct Row {
        float topology;
        const char* name;
    };
    struct Mode {
        const char* latency;
        int delay;
        Road::Buffers buffers;
    };
    for (const Mode mode :
         {Mode{"256", 256, Road::Buffers::separate}, Mode{"0", 0, Road::Buffers::in_place}}) {
        SCOPED_TRACE(std::string("latency ") + mode.latency);
        Road road(mode.latency);
        const std::string a = road.file("a.wav", {noise_ir(1500, 5), noise_ir(1500, 6)});
        const std::string b = road.file("b.wav", {noise_ir(1500, 7), noise_ir(1500, 8)});
        for (const Row row : {Row{0.0f, "parallel"}, Row{1.0f, "mono to stereo"}, Row{0.5f, "true stereo"},
                              Row{0.0f, "parallel after true stereo"}}) {
            SCOPED_TRACE(row.name);
            road.load(a, b, row.topology);
            road.effect->silence_buffers();
            const Channels out = road.run(impulses(2048, 1.0f, 0.25f), 256, mode.buffers);
            const auto a0 = road.ir(0), a1 = road.ir(1);
            std::vector<float> left, right;
            if (row.topology == 0.0f) {
                left = a0;
                right = scaled(a1, 0.25f);
            } else if (row.topology == 1.0f) {
                left = scaled(a0, 0.625f);
                right = scaled(a1, 0.625f);
            } else {
                const auto b0 = road.ir(2), b1 = road.ir(3);
                left = a0;
                right = a1;
                for (std::size_t k = 0; k < left.size(); ++k) {
                    left[k] += 0.25f * b0[k];
                    right[k] += 0.25f * b1[k];
                }
            }
            expect_response(out[0], left, mode.delay, "left");
            expect_response(out[1], right, mode.delay, "right");
        }
    }
}

// A topology change while audio plays prepares the IR again, as any IR parameter does: the
// wet signal goes on (the old routing until the new IR is handed over) and only the sub-block
// after the hand-over is muted. Noise in blocks of 256 at real-time pace, fully wet.
TEST(RoadEffect, TopologyChangesKeepTheWetSignal) {
    struct Switch {
        float from, to;
    };
    constexpr int kBlock = 256;
    constexpr std::size_t kMutedSubBlock = 64;
    const auto block_time = std::chrono::microseconds(kBlock * 1000000LL / 48000);
    for (const char* latency : {"1024", "0"}) {
        SCOPED_TRACE(std::string("latency ") + latency);
        Road road(latency);
        const std::string a = road.file("a.wav", {noise_ir(72000, 31), noise_ir(72000, 32)});
        const std::string b = road.file("b.wav", {noise_ir(72000, 33), noise_ir(72000, 34)});
        for (const Switch s :
             {Switch{0.0f, 0.5f}, Switch{0.5f, 0.0f}, Switch{1.0f, 0.5f}, Switch{0.5f, 1.0f}}) {
            SCOPED_TRACE(std::to_string(s.from) + " to " + std::to_string(s.to));
            road.load(a, b, s.from);
            const Channels noise = {qvtest::random_floats(kBlock, 1), qvtest::random_floats(kBlock, 2)};
            auto play = [&](int blocks) {
                Channels out(2);
                for (int i = 0; i < blocks; ++i) {
                    const Channels o = road.run(noise, kBlock);
                    for (int c = 0; c < 2; ++c)
                        out[c].insert(out[c].end(), o[c].begin(), o[c].end());
                    std::this_thread::sleep_for(block_time);
                }
                return out;
            };
            play(20); // past the latency: the wet signal plays
            const unsigned swaps = qvtest::probe(*road.effect).ir_swaps.load();
            road.effect->setParameter(plugin::kIRTplgy1, s.to);
            Channels out(2);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (qvtest::probe(*road.effect).ir_swaps.load() == swaps) {
                ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no IR handed over";
                const Channels o = play(1);
                for (int c = 0; c < 2; ++c)
                    out[c].insert(out[c].end(), o[c].begin(), o[c].end());
            }
            const Channels after = play(20);
            for (int c = 0; c < 2; ++c)
                out[c].insert(out[c].end(), after[c].begin(), after[c].end());
            std::size_t run = 0, longest = 0;
            for (std::size_t i = 0; i < out[0].size(); ++i) {
                run = out[0][i] == 0.0f && out[1][i] == 0.0f ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            EXPECT_LE(longest, kMutedSubBlock) << "silent frames in a row";
        }
    }
}

namespace {

// What a step feeds each IR channel's convolution (the first file's pair, then the second's;
// channel c sounds on output c mod 2): parallel stereo the left input to the first and the
// right to the second, mono to stereo (left + right) x 0.5 to both, true stereo the left input
// to the first pair and the right to the second pair, which only true stereo plays.
float routed_input(float topology, std::size_t channel, float left, float right) {
    if (topology == 1.0f) return (left + right) * 0.5f;
    if (topology == 0.0f) return channel == 0 ? left : channel == 1 ? right : 0.0f;
    return channel < 2 ? left : right;
}

bool channel_plays(float topology, std::size_t channel) {
    return channel < 2 || (topology != 0.0f && topology != 1.0f);
}

// An IR as handed over: its topology and its four prepared channels, without the zeros after
// their last sample (a short IR is prepared to half a second).
struct HandedIr {
    HandedIr(float topology, Channels channels) : topology(topology), ir(std::move(channels)) {
        for (std::vector<float>& h : ir)
            while (!h.empty() && h.back() == 0.0f)
                h.pop_back();
    }
    float topology;
    Channels ir;
};

// The output of a change from `before` to `after` at frame `step`, computed offline from output
// frame `from` on: each IR channel convolves what every step routed to it, with the taps of the
// IR playing at the output frame (as a direct FIR plays new taps on the input it holds),
// delayed by `delay`.
Channels routed_reference(const Channels& in, const HandedIr& before, const HandedIr& after, std::size_t step,
                          std::size_t delay, std::size_t from) {
    const std::size_t frames = in[0].size();
    std::vector<std::vector<double>> x(4, std::vector<double>(frames));
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t t = 0; t < frames; ++t)
            x[c][t] = routed_input(t < step ? before.topology : after.topology, c, in[0][t], in[1][t]);
    Channels out(2, std::vector<float>(frames, 0.0f));
    for (std::size_t t = from > delay ? from - delay : 0; t + delay < frames; ++t) {
        const HandedIr& playing = t < step ? before : after;
        double y[2] = {0.0, 0.0};
        for (std::size_t c = 0; c < 4; ++c) {
            if (!channel_plays(playing.topology, c)) continue;
            const std::vector<float>& h = playing.ir[c];
            const std::vector<double>& routed = x[c];
            for (std::size_t k = 0; k < h.size() && k <= t; ++k)
                y[c % 2] += static_cast<double>(h[k]) * routed[t - k];
        }
        for (std::size_t o = 0; o < 2; ++o)
            out[o][t + delay] = static_cast<float>(y[o]);
    }
    return out;
}

double sum_of_magnitudes(const HandedIr& handed) {
    double sum = 0.0;
    for (std::size_t c = 0; c < 4; ++c)
        if (channel_plays(handed.topology, c))
            for (float v : handed.ir[c])
                sum += std::abs(v);
    return sum;
}

} // namespace

// A host playing noise from one side only, in calls of kCall frames into buffers made
// beforehand (between two calls it does next to nothing), keeping the last kKept frames of
// the output: a slow preparation cannot outgrow the memory.
class OneSidedHost {
  public:
    static constexpr int kCall = 2048;
    static constexpr std::size_t kKept = std::size_t{1} << 20;
    static constexpr std::size_t kPeriod = std::size_t{1} << 16; // of the noise

    explicit OneSidedHost(int side)
        : side_(static_cast<std::size_t>(side)), noise_(qvtest::random_floats(kPeriod, 51)),
          silence_(kCall, 0.0f), out_(2, std::vector<float>(kKept)) {}

    void play(VST_Plugin& effect) {
        if (kept_ + kCall > kKept) { // the older half goes
            for (auto& channel : out_)
                std::copy(channel.begin() + kKept / 2, channel.begin() + static_cast<std::ptrdiff_t>(kept_),
                          channel.begin());
            kept_ -= kKept / 2;
            dropped_ += kKept / 2;
        }
        float* source = const_cast<float*>(noise_.data()) + (dropped_ + kept_) % kPeriod; // never written
        float* inputs[2] = {silence_.data(), silence_.data()};
        inputs[side_] = source;
        float* outputs[2] = {out_[0].data() + kept_, out_[1].data() + kept_};
        effect.processReplacing(inputs, outputs, kCall);
        kept_ += kCall;
    }

    // Frames played, and the first of those kept.
    std::size_t played() const { return dropped_ + kept_; }
    std::size_t first_kept() const { return dropped_; }
    // The input and output of the frames kept.
    Channels input() const {
        Channels in(2, std::vector<float>(kept_, 0.0f));
        for (std::size_t i = 0; i < kept_; ++i)
            in[side_][i] = noise_[(dropped_ + i) % kPeriod];
        return in;
    }
    Channels output() const {
        Channels out = out_;
        for (auto& channel : out)
            channel.resize(kept_);
        return out;
    }

  private:
    std::size_t side_;
    std::vector<float> noise_, silence_;
    Channels out_;
    std::size_t kept_ = 0, dropped_ = 0;
};

// A change of topology while audio plays, from a source on one side only: from the first step
// that plays the new IR, the direct FIRs, the engine and the routing are the new IR's, and
// each output goes on from its own input's history. The whole output, before, across and after
// the change, is the offline convolution of what each step routed, but for the sub-block
// muted after the hand-over. Calls of four steps. Where the change gives the head FIRs new taps
// (the IR reversed along with it), the IR's samples lie within the head, which plays them all,
// and the calls are made flat out, so that the hand-over falls inside one. The engine takes a
// new IR class by class, so the changes it plays keep its taps: parallel stereo and mono to
// stereo lay the pair out alike.
TEST(RoadEffect, TopologyChangesRouteFromTheStepThatPlaysTheNewIr) {
    constexpr int kCall = OneSidedHost::kCall;
    constexpr std::size_t kStep = 512, kSubBlock = 64;
    const auto call_time = std::chrono::microseconds(kCall * 1000000LL / 48000);
    enum Side { left_only = 0, right_only = 1 };
    struct Change {
        float from, to;
        Side side;
        int ir_length;
        bool reverse; // the IR reversed with the change, and flat-out calls
    };
    struct Mode {
        const char* latency;
        std::size_t delay;
        std::vector<Change> changes;
    };
    const Mode modes[] = {
        {"0",
         0,
         {{0.0f, 0.5f, right_only, 200, true},
          {0.5f, 1.0f, left_only, 200, true},
          {1.0f, 0.0f, right_only, 200, true},
          {0.5f, 0.0f, left_only, 200, true},
          {0.0f, 1.0f, right_only, 1500, false},
          {1.0f, 0.0f, left_only, 1500, false}}},
        {"1024", 1024, {{0.0f, 1.0f, right_only, 1500, false}, {1.0f, 0.0f, left_only, 1500, false}}}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(std::string("latency ") + mode.latency);
        Road road(mode.latency);
        auto handed = [&](float topology) {
            Channels ir;
            for (int c = 0; c < 4; ++c)
                ir.push_back(road.ir(c));
            return HandedIr(topology, ir);
        };
        for (const Change& change : mode.changes) {
            SCOPED_TRACE(testing::Message() << change.from << " to " << change.to << ", "
                                            << (change.side == left_only ? "left" : "right") << " only, IR "
                                            << change.ir_length);
            const std::string length = std::to_string(change.ir_length);
            const std::string a = road.file("a" + length + ".wav",
                                            {noise_ir(change.ir_length, 41), noise_ir(change.ir_length, 42)});
            const std::string b = road.file("b" + length + ".wav",
                                            {noise_ir(change.ir_length, 43), noise_ir(change.ir_length, 44)});
            road.effect->current().set_parameter(plugin::kIRRev1, 0.0f);
            road.load(a, b, change.from);
            const HandedIr before = handed(change.from);
            road.effect->current().set_parameter(plugin::kIRRev1, change.reverse ? 1.0f : 0.0f);
            road.effect->silence_buffers();

            OneSidedHost host(change.side);
            auto play = [&] {
                host.play(*road.effect);
                if (!change.reverse) std::this_thread::sleep_for(call_time);
            };
            play();
            play();
            const std::size_t requested = host.played();
            const unsigned swaps = qvtest::probe(*road.effect).ir_swaps.load();
            road.effect->setParameter(plugin::kIRTplgy1, change.to);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (qvtest::probe(*road.effect).ir_swaps.load() == swaps) {
                ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no IR handed over";
                play();
            }
            const HandedIr after = handed(change.to);
            if (change.reverse) {
                ASSERT_NE(after.ir[0], before.ir[0]) << "the head FIRs get new taps";
            }
            const std::size_t end =
                host.played() + static_cast<std::size_t>(change.ir_length) + mode.delay + kCall;
            while (host.played() < end)
                play();

            // Frames of the record from here on: the first kept frame is 0. Where older frames
            // were dropped, the output is compared once it depends on kept input only.
            const Channels in = host.input(), out = host.output();
            const std::size_t frames = out[0].size(), dropped = host.first_kept();
            const std::size_t request = requested > dropped ? requested - dropped : 0;
            std::size_t taps = 0;
            for (const HandedIr* ir : {&before, &after})
                for (const auto& h : ir->ir)
                    taps = std::max(taps, h.size());
            const std::size_t compared_from = dropped > 0 ? mode.delay + taps : 0;
            ASSERT_LT(compared_from, frames);

            // The sub-block muted after the hand-over: silent on both sides, which no routing of a
            // one-sided source gives.
            std::size_t muted = frames;
            for (std::size_t at = request; at + kSubBlock <= frames; at += kSubBlock) {
                bool silent = true;
                for (std::size_t i = at; i < at + kSubBlock && silent; ++i)
                    silent = out[0][i] == 0.0f && out[1][i] == 0.0f;
                if (!silent) continue;
                ASSERT_EQ(muted, frames) << "silent sub-blocks at " << muted << " and " << at;
                muted = at;
            }
            const double tolerance =
                4e-6 * std::max(sum_of_magnitudes(before), sum_of_magnitudes(after)) + 1e-5;
            auto first_difference = [&](const Channels& expected, std::size_t from) {
                for (std::size_t t = from; t < frames; ++t)
                    if ((t < muted || t >= muted + kSubBlock) &&
                        (std::abs(out[0][t] - expected[0][t]) > tolerance ||
                         std::abs(out[1][t] - expected[1][t]) > tolerance))
                        return t;
                return frames;
            };
            // The step of the change: where the output leaves the old routing. Before it the new
            // reference is the old one.
            const std::size_t heard = first_difference(
                routed_reference(in, before, before, frames, mode.delay, compared_from), compared_from);
            ASSERT_LT(heard, frames) << "the change is never heard";
            ASSERT_GE(heard, request + mode.delay) << "heard before it was asked for";
            ASSERT_TRUE(dropped == 0 || heard > compared_from)
                << "the change was made before the frames kept";
            const std::size_t step = (heard - mode.delay) / kStep * kStep;
            const Channels expected =
                routed_reference(in, before, after, step, mode.delay, step + mode.delay);
            const std::size_t wrong = first_difference(expected, step + mode.delay);
            const std::size_t shown = std::min(wrong, frames - 1);
            EXPECT_EQ(wrong, frames) << "the change at frame " << step << " (asked for at " << request << ", "
                                     << step % kCall << " into its call); at frame " << wrong << ": left "
                                     << out[0][shown] << " for " << expected[0][shown] << ", right "
                                     << out[1][shown] << " for " << expected[1][shown];
        }
    }
}

// What a host call reads once: the IR gain, converted again when its value changes, and the
// meters, which cover the whole call (several 512-frame steps) with one level.
TEST(RoadEffect, IrGainAndMetersFollowEachHostCall) {
    Road road("256");
    const std::string a = road.file("a.wav", {noise_ir(1500, 11), noise_ir(1500, 12)});
    road.load(a, "", 0.0f);
    for (const float gain_value : {0.55f, 0.3f}) {
        SCOPED_TRACE(gain_value);
        road.effect->current().set_parameter(plugin::kIRGain1, gain_value);
        road.effect->silence_buffers();
        const Channels out = road.run(impulses(2048, 1.0f, 1.0f), 2048);
        const double db = irfile::get_db_gain_from_dual_scaling(gain_value, road.effect->get_ir_gain_min(),
                                                                road.effect->get_ir_gain_max());
        const auto g = static_cast<float>(std::pow(10.0, db / 20.0));
        expect_response(out[0], scaled(road.ir(0), g), 256, "left");
        expect_response(out[1], scaled(road.ir(1), g), 256, "right");
        const float left = 0.9f * irfile::calculate_signal_level_db_unity(out[0].data(), 2048, 0, -96.0f);
        const float right = 0.9f * irfile::calculate_signal_level_db_unity(out[1].data(), 2048, 0, -96.0f);
        EXPECT_EQ(qvtest::probe(*road.effect).output_meter_left.load(), left);
        EXPECT_EQ(qvtest::probe(*road.effect).output_meter_right.load(), right);
    }
}

TEST(RoadEffect, TailPlaysOutBeforeTheBypassEngages) {
    Road road("1024"); // latency 1024
    const std::string a = road.file("a.wav", {noise_ir(30000, 9), noise_ir(30000, 10)});
    road.effect->current().set_parameter(plugin::kPreDelay1, 0.1f); // 50 ms pre-delay: 2400 samples
    road.load(a, "", 0.0f);
    const std::size_t length = road.ir(0).size();
    ASSERT_EQ(length, 30000u + 2400u);
    // An impulse, then silence: every sample of the delayed, pre-delayed IR comes out.
    const Channels out = road.run(impulses(1024 + length + 4096, 1.0f, 1.0f), 512);
    expect_response(out[0], road.ir(0), 1024, "left");
    ASSERT_NE(road.ir(0)[length - 1], 0.0f);
    // Once the tail has played out the path is bypassed.
    EXPECT_GE(static_cast<std::int64_t>(qvtest::probe(*road.effect).silence_gate.count()),
              road.effect->silence_threshold());
    EXPECT_GE(road.effect->silence_threshold(), static_cast<std::int64_t>(length + 1024));
    // A switched-on delay keeps it processing.
    road.effect->setParameter(plugin::kDly1LTgl, 1.0f);
    EXPECT_TRUE(road.effect->any_delays_active());
}

TEST(RoadEffect, HalfRateAt96kPassesASineAtItsLevel) {
    Road road("256", "2"); // half-rate preference
    const std::string a = road.file("a.wav", {noise_ir(1000, 11), noise_ir(1000, 12)}, 96000);
    road.load(a, "", 0.0f, 0.0f, 96000.0f); // dry only
    ASSERT_EQ(qvtest::probe(*road.effect).half_rate_factor, 2);
    const std::size_t frames = 96000;
    Channels in(2, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i)
        in[0][i] = in[1][i] =
            0.5f * std::sin(2.0f * 3.14159265f * 1000.0f * static_cast<float>(i) / 96000.0f);
    const Channels out = road.run(in, 333); // odd blocks too
    double sum = 0.0;
    for (std::size_t i = frames / 2; i < frames; ++i)
        sum += static_cast<double>(out[0][i]) * out[0][i];
    const double rms_db = 20.0 * std::log10(std::sqrt(sum / (frames / 2)) / (0.5 / std::sqrt(2.0)));
    EXPECT_NEAR(rms_db, 0.0, 0.3);
}

// A host's input enters the processing finite: NaN and infinities as silence, a larger finite
// value limited, and any other sample as it came. Fully dry (the IR playing, unheard), the
// output is the input delayed by the latency, sample for sample, with in-place buffers too.
TEST(RoadEffect, DryInputIsTheHostsOwnWithNonFiniteSamplesSilentAndHugeOnesLimited) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Sample {
        float in;
        float heard;
    };
    const Sample samples[] = {{0.5f, 0.5f},
                              {-1000.0f, -1000.0f},
                              {123456.7f, 123456.7f},
                              {plugin::kInputLimit, plugin::kInputLimit},
                              {-plugin::kInputLimit, -plugin::kInputLimit},
                              {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                              {kInf, 0.0f},
                              {-kInf, 0.0f},
                              {3e38f, plugin::kInputLimit},
                              {-std::numeric_limits<float>::max(), -plugin::kInputLimit}};
    Road road("256");
    const std::string a = road.file("a.wav", {noise_ir(1500, 41), noise_ir(1500, 42)});
    road.load(a, "", 0.0f, 0.0f);
    constexpr std::size_t kFrames = 2048, kEvery = 97;
    Channels in = {qvtest::random_floats(kFrames, 43), qvtest::random_floats(kFrames, 44)};
    Channels heard = in;
    for (std::size_t k = 0; k < std::size(samples); ++k)
        for (std::size_t c = 0; c < 2; ++c) {
            const std::size_t at = (2 * k + c + 1) * kEvery;
            in[c][at] = samples[k].in;
            heard[c][at] = samples[k].heard;
        }
    for (const auto buffers : {Road::Buffers::separate, Road::Buffers::in_place}) {
        road.effect->silence_buffers();
        const Channels out = road.run(in, 512, buffers);
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = 0; i + 256 < kFrames; ++i)
                ASSERT_EQ(out[c][i + 256], heard[c][i])
                    << "channel " << c << " frame " << i << " in " << in[c][i];
    }
}

// One block of NaN, infinities or huge values from the host, then noise: every output sample
// is finite, and the output is what the same run gives with silence (or the limit) in that
// block - nothing of it lingers in the IR's tail. In each routing and at half rate, dry and
// wet heard together.
TEST(RoadEffect, ABadInputBlockLeavesEveryOutputSampleFinite) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Bad {
        float value;
        float taken_as;
    };
    const Bad bads[] = {{std::numeric_limits<float>::quiet_NaN(), 0.0f},
                        {kInf, 0.0f},
                        {-kInf, 0.0f},
                        {3e38f, plugin::kInputLimit}};
    struct Route {
        const char* name;
        const char* latency;
        const char* srnorm;
        float rate;
        float topology;
        Road::Buffers buffers;
    };
    const Route routes[] = {
        {"parallel, fixed latency", "256", "0", 48000.0f, 0.0f, Road::Buffers::separate},
        {"mono to stereo, zero latency", "0", "0", 48000.0f, 1.0f, Road::Buffers::in_place},
        {"true stereo, zero latency", "0", "0", 48000.0f, 0.5f, Road::Buffers::separate},
        {"true stereo at half rate", "256", "2", 96000.0f, 0.5f, Road::Buffers::separate}};
    constexpr std::size_t kBlock = 512, kBefore = 4 * kBlock, kAfter = 16 * kBlock;
    const Channels noise = {qvtest::random_floats(kBefore + kBlock + kAfter, 51),
                            qvtest::random_floats(kBefore + kBlock + kAfter, 52)};
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        // A fresh effect for each run, so that each starts from the same state.
        const auto play = [&](float block_value) {
            Road road(route.latency, route.srnorm);
            const int rate = static_cast<int>(route.rate);
            const std::string a = road.file("a.wav", {noise_ir(3000, 53), noise_ir(3000, 54)}, rate);
            const std::string b = road.file("b.wav", {noise_ir(3000, 55), noise_ir(3000, 56)}, rate);
            road.load(a, b, route.topology, 0.5f, route.rate);
            road.effect->silence_buffers();
            Channels in = noise;
            for (auto& channel : in)
                std::fill_n(channel.begin() + kBefore, kBlock, block_value);
            return road.run(in, static_cast<int>(kBlock), route.buffers);
        };
        const Channels silent = play(0.0f);
        const Channels limited = play(plugin::kInputLimit);
        for (const Bad& bad : bads) {
            SCOPED_TRACE(bad.value);
            const Channels out = play(bad.value);
            const Channels& expected = bad.taken_as == 0.0f ? silent : limited;
            // Two effects' sums agree only to the round-off of their largest values.
            float peak = 0.0f;
            for (const auto& channel : expected)
                for (float v : channel)
                    peak = std::max(peak, std::fabs(v));
            const float tolerance = 1e-5f * peak;
            for (std::size_t c = 0; c < 2; ++c)
                for (std::size_t i = 0; i < out[c].size(); ++i) {
                    ASSERT_TRUE(std::isfinite(out[c][i])) << "channel " << c << " frame " << i;
                    ASSERT_NEAR(out[c][i], expected[c][i], tolerance) << "channel " << c << " frame " << i;
                }
        }
    }
}

TEST(RoadEffect, ProgramChangeMutesTheWetSignalThenOneSubBlock) {
    Road road("0");
    qvtest::probe(*road.effect).wet_mute_after_pass = true; // the mute the road leaves out
    std::vector<float> unit(600, 0.0f);
    unit[0] = 1.0f;
    unit[300] = 1e-3f; // more than an isolated spike
    const std::string a = road.file("a.wav", {unit, unit});
    road.load(a, "", 0.0f); // wet only: output = input convolved with the IR
    Channels dc(2, std::vector<float>(1024, 0.5f));

    qvtest::probe(*road.effect).program_change_pending = true;
    Channels out = road.run(dc, 256);
    for (float v : out[0])
        ASSERT_EQ(v, 0.0f) << "wet muted while a change is pending";

    qvtest::probe(*road.effect).program_change_pending = false;
    qvtest::probe(*road.effect).first_block_after_swap = true;
    out = road.run(dc, 256);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(out[0][static_cast<std::size_t>(i)], 0.0f) << i;
    const float level = 0.5f * road.ir(0)[0]; // the IR's first sample as prepared
    ASSERT_GT(level, 0.1f);
    for (int i = 64; i < 256; ++i)
        ASSERT_NEAR(out[0][static_cast<std::size_t>(i)], level, 1e-5f) << i;
    EXPECT_FALSE(qvtest::probe(*road.effect).first_block_after_swap.load());

    // The IR thread itself ends a change: pending cleared, one sub-block muted.
    road.effect->setProgram(0);
    wait_until([&] { return !qvtest::probe(*road.effect).program_change_pending.load(); });
    EXPECT_TRUE(qvtest::probe(*road.effect).first_block_after_swap.load());
}

// A program load clears the audio path as it begins, and applies every parameter of its
// program, IR1's on/off among them, which makes the engine forget its input too: the reverb of the blocks
// before a program change ends where its IR takes over, whatever the IR (the same file and settings
// included). An IR edit within the program prepares the IR again too, but the engine keeps its layout and so
// its history: the earlier reverb plays on through the new IR.
TEST(RoadEffect, AProgramChangeEndsTheEarlierReverbAnIrEditPlaysItOn) {
    enum class Change { reselect, same_ir_other_program, ir_eq_edit };
    struct Row {
        Change change;
        const char* what;
        bool reverb_plays_on;
    };
    const Row rows[] = {
        {Change::reselect, "the program selected again", false},
        {Change::same_ir_other_program, "another program with the same IR and settings", false},
        {Change::ir_eq_edit, "an IR EQ edit within the program", true},
    };
    constexpr int kBlock = 512;
    constexpr std::size_t kBefore = 4096, kAfter = 8192;
    for (const char* latency : {"256", "0"})
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string("latency ") + latency + ", " + row.what);
            Road road(latency);
            const std::string a = road.file("a.wav", {noise_ir(24000, 41), noise_ir(24000, 42)});
            road.load(a, "", 0.0f); // half a second, wet only
            VST_Plugin& effect = *road.effect;
            if (row.change == Change::same_ir_other_program) { // program 1 a copy of program 0
                void* data = nullptr;
                const int32 size = effect.getChunk(&data, true);
                const std::vector<unsigned char> program(static_cast<unsigned char*>(data),
                                                         static_cast<unsigned char*>(data) + size);
                road.settle([&] { effect.setProgram(1); });
                road.settle([&] { effect.setChunk(const_cast<unsigned char*>(program.data()), size, true); });
                road.settle([&] { effect.setProgram(0); });
            }
            const Channels before = road.run(impulses(kBefore, 1.0f, 1.0f), kBlock);
            ASSERT_NE(before[0][kBefore - 1], 0.0f) << "the reverb plays before the change";
            road.settle([&] {
                switch (row.change) {
                case Change::reselect:
                    effect.setProgram(0);
                    break;
                case Change::same_ir_other_program:
                    effect.setProgram(1);
                    break;
                case Change::ir_eq_edit:
                    effect.setParameter(plugin::kIR1Flt, 1.0f);
                    effect.setParameter(plugin::ir1_band(0, plugin::kBandOn), 1.0f);
                    effect.setParameter(plugin::ir1_band(0, plugin::kBandGain), 0.8f);
                    break;
                }
            });
            const Channels after = road.run(impulses(kAfter, 0.0f, 0.0f), kBlock);
            double energy = 0.0;
            for (const auto& channel : after)
                for (float v : channel)
                    energy += static_cast<double>(v) * v;
            if (row.reverb_plays_on)
                EXPECT_GT(energy, 1e-3) << "the reverb of the impulse goes on";
            else
                EXPECT_EQ(energy, 0.0) << "nothing of the reverb before the change";
        }
}

namespace {

// A program change pending while its load is under way (counted as begun, not yet ended), which
// nothing ends but the test: no IR thread pass has been asked for, and a pass the road's own
// load left behind ends no change while a load is under way.
void raise_pending_change(VST_Plugin& effect) {
    qvtest::probe(effect).program_load.fetch_add(1);
    qvtest::probe(effect).program_loads_begun.fetch_add(1);
    qvtest::probe(effect).program_change_pending = true;
}

} // namespace

TEST(RoadEffect, OfflineHostsWaitForAPendingChangeToEnd) {
    Road road("256");
    const std::string a = road.file("a.wav", {noise_ir(500, 13), noise_ir(500, 14)});
    road.load(a, "", 0.0f, 0.5f);
    qvtest::probe(*road.effect).program_change_blocks_audio = true;
    qvtest::probe(*road.effect).offline_waits.stall_limit_ms = 20000; // far beyond the test's own time-out
    raise_pending_change(*road.effect);
    // The block starts while the change is pending; the change ends (as the IR thread would end
    // it) only once the audio thread is on its way: a block that did not wait plays muted.
    std::latch entering(1);
    Channels out;
    std::thread audio([&] {
        entering.count_down();
        out = road.run(impulses(512, 1.0f, 1.0f), 512);
    });
    entering.wait();
    qvtest::probe(*road.effect).program_change_pending = false;
    audio.join();
    EXPECT_NE(out[0][257], 0.0f) << "the wet signal plays once the change has ended";
}

TEST(RoadEffect, OfflineHostsWaitForAPendingChangeWithinABound) {
    Road road("256");
    road.fixture.sink(); // notices recorded, not shown
    const std::string a = road.file("a.wav", {noise_ir(500, 13), noise_ir(500, 14)});
    road.load(a, "", 0.0f, 0.5f);
    qvtest::probe(*road.effect).program_change_blocks_audio = true;
    qvtest::probe(*road.effect).offline_waits.stall_limit_ms = 300;
    raise_pending_change(*road.effect); // as if the IR thread had died mid-change
    // The call returns although nothing ends the change (a hang fails by the test's time-out).
    const Channels out = road.run(impulses(512, 1.0f, 1.0f), 512);
    EXPECT_EQ(out[0][256], 1.0f) << "the dry signal still plays";
    EXPECT_EQ(out[0][257], 0.0f) << "the wet signal stays muted";
}

TEST(RoadEffect, RequestsDuringAPreparationCoalesceIntoOne) {
    Road road("256");
    const std::string a = road.file("a.wav", {noise_ir(800, 15), noise_ir(800, 16)});
    road.load(a, "", 0.0f);

    std::mutex m;
    std::condition_variable cv;
    bool inside = false, release = false;
    std::vector<int> handed; // the length of each IR handed over
    qvtest::probe(*road.effect).ir1_handover_observer = [&](const float* const*, int length) {
        std::unique_lock lock(m);
        handed.push_back(length);
        inside = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release || handed.size() > 1; });
    };
    road.effect->setParameter(plugin::kCommandReloadIr1A, 0.0f);
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return inside; });
    }
    for (int i = 0; i < 5; ++i)
        road.effect->setParameter(plugin::kCommandReloadIr1A, 0.0f); // while the first one runs
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    // A marker asked for after the five: a longer pre-delay makes its IR recognisable. Whatever
    // the five left queued is handed over before it.
    wait_until([&] {
        std::lock_guard lock(m);
        return handed.size() >= 2;
    });
    road.effect->setParameter(plugin::kPreDelay1, 0.5f);
    wait_until([&] {
        std::lock_guard lock(m);
        return handed.back() > handed.front();
    });
    std::lock_guard lock(m);
    EXPECT_EQ(handed.size(), 3u) << "the first, the five as one, the marker";
}

constexpr int kDelayToggles[] = {plugin::kDlyMLTgl, plugin::kDlyMRTgl, plugin::kDly1LTgl,
                                 plugin::kDly1RTgl, plugin::kDly2LTgl, plugin::kDly2RTgl};

// The audio thread never allocates: not in any topology, latency mode, block size, with the
// delays on, while a change is pending or in the block after a swap.
TEST(RoadEffect, ProcessReplacingNeverAllocates) {
    struct Row {
        const char* latency;
        float topology;
    };
    for (const Row row : {Row{"0", 0.0f}, Row{"0", 1.0f}, Row{"0", 0.5f}, Row{"256", 0.0f}, Row{"256", 1.0f},
                          Row{"256", 0.5f}}) {
        SCOPED_TRACE(std::string("latency ") + row.latency + ", topology " + std::to_string(row.topology));
        Road road(row.latency);
        const std::string a = road.file("a.wav", {noise_ir(3000, 21), noise_ir(3000, 22)});
        const std::string b = road.file("b.wav", {noise_ir(3000, 23), noise_ir(3000, 24)});
        road.load(a, b, row.topology, 0.5f);
        for (int i : kDelayToggles)
            road.effect->setParameter(i, 1.0f);

        Channels in = {qvtest::random_floats(8192, 1), qvtest::random_floats(8192, 2)};
        Channels out(2, std::vector<float>(8192, 0.0f));
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        qvtest::ScopedAllocationCount allocations;
        for (int frames : {1, 64, 100, 256, 1000, 4096, 8192})
            road.effect->processReplacing(inputs, outputs, frames);
        qvtest::probe(*road.effect).program_change_pending = true;
        road.effect->processReplacing(inputs, outputs, 512);
        qvtest::probe(*road.effect).program_change_pending = false;
        qvtest::probe(*road.effect).first_block_after_swap = true;
        road.effect->processReplacing(inputs, outputs, 512);
        EXPECT_EQ(allocations.count(), 0u);
    }
}

// The editor's mixdown preview draws the rendered response into the display while the IR
// thread prepares and draws its own: the two share no curves but the shown set, under its lock.
TEST(RoadEffect, MixdownPreviewBesideAPreparationSharesOnlyTheShownCurves) {
    Road road("256");
    road.fixture.sink();
    const std::string a = road.file("a.wav", {noise_ir(2000, 31), noise_ir(2000, 32)});
    road.load(a, "", 0.0f);
    std::thread automation([&] {
        for (int i = 0; i < 20; ++i)
            road.effect->setParameter(plugin::kLength1, 0.5f + 0.02f * static_cast<float>(i));
    });
    for (int i = 0; i < 3; ++i)
        road.effect->preview_mixdown();
    automation.join();
    for (const auto& curve : road.effect->ir1_display_curves())
        for (float height : curve)
            ASSERT_TRUE(std::isfinite(height));
}

namespace {

// The magnitude of x's spectrum at `hz` (a single-bin DFT).
double magnitude_at(const std::vector<float>& x, double hz, double rate) {
    const double w = 2.0 * 3.14159265358979323846 * hz / rate;
    double re = 0.0, im = 0.0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        re += x[n] * std::cos(w * static_cast<double>(n));
        im -= x[n] * std::sin(w * static_cast<double>(n));
    }
    return std::hypot(re, im);
}

} // namespace

// The IR EQ through the effect's own preparation: a peaking band of the program, its sweep
// targets at its own values, shapes the IR the IR thread hands over, at the frequency and gain
// the stored values map to (f0 = ((10^((10^x - 1) / 9) - 1) / 9) x 22050 Hz; +20 dB at the top
// of the gain range). A sweep of its frequency or gain, as the program stores its times and
// curves, leaves the IR as the unswept band makes it up to the sweep's start, well inside the
// IR, and moves it from there; a sweep along its curve moves it otherwise than a straight one.
TEST(RoadEffect, TheIrEqPeaksThePreparedIrWhereItsBandIsSetAndSweepsItFromItsStart) {
    Road road("256");
    constexpr double kRate = 48000.0;
    // An impulse, its band's response over before noise begins at kNoiseFrom; half a second
    // long, the shortest IR the preparation keeps.
    constexpr std::size_t kLength = 24000, kNoiseFrom = 2048;
    std::vector<float> ir(kLength, 0.0f);
    ir.front() = 1.0f;
    const std::vector<float> noise = noise_ir(static_cast<int>(kLength - kNoiseFrom), 83);
    std::copy(noise.begin(), noise.end(), ir.begin() + kNoiseFrom);
    road.load(road.file("impulse.wav", {ir, ir}), "", 0.0f);
    VST_Plugin& effect = *road.effect;
    constexpr int kBand = 2; // a band that peaks in every mode
    constexpr float kFreq = 0.5f, kGain = 1.0f, kQ = 0.5f;
    effect.setParameter(plugin::kIRNorm1, 0.0f);
    effect.setParameter(plugin::kIR1Flt, 1.0f);
    effect.setParameter(plugin::ir1_band(kBand, plugin::kBandOn), 1.0f);
    effect.setParameter(plugin::ir1_band(kBand, plugin::kBandFreq), kFreq);
    effect.setParameter(plugin::ir1_band(kBand, plugin::kBandGain), kGain);
    effect.setParameter(plugin::ir1_band(kBand, plugin::kBandQ), kQ);

    // Sweep times are fractions of the IR, squared: the sweeps start 39 % into the IR.
    constexpr float kStart = 0.625f, kEnd = 0.875f;
    const auto sweep_start =
        static_cast<std::size_t>(plugin::sweep_time_sample(kStart, static_cast<int>(kLength)));
    enum class Sweep { none, frequency, gain };
    struct Row {
        const char* what;
        Sweep sweep;
        bool curve;
    };
    const Row rows[] = {{"no sweep", Sweep::none, false},
                        {"a frequency sweep", Sweep::frequency, false},
                        {"a gain sweep", Sweep::gain, false},
                        {"a frequency sweep along its curve", Sweep::frequency, true},
                        {"a gain sweep along its curve", Sweep::gain, true}};
    std::vector<float> unswept, straight[3];
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool frequency = row.sweep == Sweep::frequency, gain = row.sweep == Sweep::gain;
        effect.setParameter(plugin::ir1_sweep(kBand, plugin::kSweepFreqTarget), frequency ? 0.25f : kFreq);
        effect.setParameter(plugin::ir1_sweep(kBand, plugin::kSweepFreqStart), frequency ? kStart : 0.0f);
        effect.setParameter(plugin::ir1_sweep(kBand, plugin::kSweepFreqEnd), frequency ? kEnd : 0.0f);
        effect.setParameter(plugin::ir1_sweep(kBand, plugin::kSweepGainTarget), gain ? 0.5f : kGain);
        effect.setParameter(plugin::ir1_sweep(kBand, plugin::kSweepGainStart), gain ? kStart : 0.0f);
        effect.setParameter(plugin::ir1_sweep(kBand, plugin::kSweepGainEnd), gain ? kEnd : 0.0f);
        effect.setParameter(plugin::kEQ1Frq1S + kBand, frequency && row.curve ? 1.0f : 0.0f);
        effect.setParameter(plugin::kEQ1Gn1S + kBand, gain && row.curve ? 1.0f : 0.0f);
        // The program selected again: the IR handed over last is prepared from all of the above.
        road.settle([&] { effect.setProgram(effect.getProgram()); });
        const std::vector<float> prepared = road.ir(0);
        ASSERT_EQ(prepared.size(), kLength);

        if (row.sweep == Sweep::none) {
            const std::vector<float> response(prepared.begin(), prepared.begin() + kNoiseFrom);
            const double f0 = (std::pow(10.0, (std::pow(10.0, kFreq) - 1.0) / 9.0) - 1.0) / 9.0 * 22050.0;
            double peak_hz = 0.0, peak = 0.0;
            for (double hz = f0 / 2.0; hz <= 2.0 * f0; hz *= 1.005) {
                const double m = magnitude_at(response, hz, kRate);
                if (m > peak) peak = m, peak_hz = hz;
            }
            EXPECT_NEAR(peak_hz / f0, 1.0, 0.02)
                << "the band peaks at " << peak_hz << " Hz, set to " << f0 << " Hz";
            const double gain_db = 20.0 * std::log10(peak / magnitude_at(response, 50.0, kRate));
            EXPECT_NEAR(gain_db, 20.0, 0.5);
            unswept = prepared;
            continue;
        }
        // The largest difference from `other` before the sweep's start and from it on.
        const auto differences = [&](const std::vector<float>& other) {
            float before_start = 0.0f, from_start = 0.0f;
            for (std::size_t i = 0; i < kLength; ++i) {
                float& largest = i < sweep_start ? before_start : from_start;
                largest = std::max(largest, std::fabs(prepared[i] - other[i]));
            }
            return std::pair{before_start, from_start};
        };
        float level = 0.0f; // of the unswept IR's noise, from the sweep's start on
        for (std::size_t i = sweep_start; i < kLength; ++i)
            level = std::max(level, std::fabs(unswept[i]));
        ASSERT_GT(level, 0.1f);
        const auto [before_start, from_start] = differences(unswept);
        EXPECT_LE(before_start, 1e-6f * level) << "the IR before the sweep's start is the unswept band's";
        EXPECT_GT(from_start, 0.05f * level) << "the sweep moves the IR from its start";
        std::vector<float>& straight_row = straight[static_cast<std::size_t>(row.sweep)];
        if (!row.curve) {
            straight_row = prepared;
        } else {
            const auto [curve_before_start, curve_from_start] = differences(straight_row);
            EXPECT_LE(curve_before_start, 1e-6f * level);
            EXPECT_GT(curve_from_start, 0.02f * level)
                << "the curve moves the IR otherwise than a straight sweep";
        }
    }
}

namespace {

// The program's IR1 preparation settings set through the effect, as a host or the editor sets
// them.
void store_preparation_settings(VST_Plugin& effect, const plugin::Ir1PreparationSettings& s) {
    const std::pair<int, float> fields[] = {{plugin::kIRTplgy1, s.topology},
                                            {plugin::kIRNorm1, s.normalise},
                                            {plugin::kLength1, s.stretch},
                                            {plugin::kCropStrt1, s.crop_start},
                                            {plugin::kCropEnd1, s.crop_end},
                                            {plugin::kIRRev1, s.reverse},
                                            {plugin::kPreDelay1, s.pre_delay},
                                            {plugin::kAttack1, s.attack},
                                            {plugin::kDecay1, s.decay},
                                            {plugin::kSustain1, s.sustain},
                                            {plugin::kHold1, s.hold},
                                            {plugin::kRelease1, s.release},
                                            {plugin::kAtk1Shp, s.attack_shape},
                                            {plugin::kDec1Shp, s.decay_shape},
                                            {plugin::kRel1Shp, s.release_shape},
                                            {plugin::kAtk1ShpI, s.attack_invert},
                                            {plugin::kDec1ShpI, s.decay_invert},
                                            {plugin::kRel1ShpI, s.release_invert},
                                            {plugin::kIR1Flt, s.eq_on}};
    for (const auto& [index, value] : fields)
        effect.setParameter(index, value);
}

// What the preparation makes of the two channels of `file` under `settings`, at the effect's
// rate and IR scale.
Channels prepared_from(const Channels& file, const plugin::Ir1PreparationSettings& settings, float ir_scale) {
    const int length = static_cast<int>(file[0].size());
    const int buffer = 2 * length;
    irfile::InMemoryIr work;
    work.allocate(buffer);
    for (int c = 0; c < 2; ++c)
        std::copy(file[static_cast<std::size_t>(c)].begin(), file[static_cast<std::size_t>(c)].end(),
                  work.channel(c));
    auto channels = work.channel_array();
    const int prepared =
        plugin::prepare_ir1(channels.data(), buffer, length, 48000, ir_scale, settings).length;
    return {{work.channel(0), work.channel(0) + prepared}, {work.channel(1), work.channel(1) + prepared}};
}

void expect_same_ir(Road& road, const Channels& expected) {
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> handed = road.ir(c);
        const std::vector<float>& reference = expected[static_cast<std::size_t>(c)];
        ASSERT_EQ(handed.size(), reference.size()) << "channel " << c;
        for (std::size_t i = 0; i < reference.size(); ++i)
            ASSERT_NEAR(handed[i], reference[i], 1e-6f) << "channel " << c << " sample " << i;
    }
}

} // namespace

// The envelope as a program stores it (each stage its own length and shape, the decay curve
// inverted) through the effect's own preparation: the IR the effect hands over is the one the
// preparation makes of the file on the same values. An edit of a preparation setting alone (the
// release curve inverted too) prepares again from the raw IR as first read: the file, written
// over meanwhile, is not read again.
TEST(RoadEffect, TheEnvelopeAsStoredShapesTheIrTheEffectHandsOver) {
    Road road("256");
    // Half a second, the shortest IR the preparation keeps: the envelope's stages lie in the noise.
    const Channels file = {noise_ir(24000, 85), noise_ir(24000, 86)};
    const std::string a = road.file("a.wav", file);
    road.load(a, "", 0.0f);
    VST_Plugin& effect = *road.effect;
    plugin::Ir1PreparationSettings s; // parallel stereo, nothing stretched, cropped or delayed
    s.attack = 0.375f;
    s.decay = 0.5f;
    s.sustain = 0.4f;
    s.hold = 0.25f;
    s.release = 0.625f;
    s.attack_shape = 0.3f;
    s.decay_shape = 0.6f;
    s.release_shape = 0.9f;
    s.decay_invert = 1.0f;
    store_preparation_settings(effect, s);
    // The program selected again: the IR handed over last is prepared from all of the above.
    road.settle([&] { effect.setProgram(effect.getProgram()); });
    const float ir_scale = qvtest::probe(effect).ir_scale.load();
    {
        SCOPED_TRACE("each stage its own shape, the decay inverted");
        expect_same_ir(road, prepared_from(file, s, ir_scale));
    }

    SCOPED_TRACE("the release inverted too, the file written over since");
    road.file("a.wav", {noise_ir(24000, 87), noise_ir(24000, 88)});
    s.release_invert = 1.0f;
    // The one request since the change.
    road.settle([&] { effect.setParameter(plugin::kRel1ShpI, s.release_invert); });
    expect_same_ir(road, prepared_from(file, s, ir_scale));
}
