// Rate changes made at once from several threads, as hosts make them (effSetSampleRate through
// the effect record, from two of their threads) and as the editor makes them (the rate
// preference), beside paced audio and a reader of the rates. The changes take effect one after
// another: afterwards the host rate, processing rate, half-rate factor, IR scale, anti-alias
// taps, reported latency and the choruses' and delays' rates are all of one rate, what the
// reader saw was always one of the rates set, and ThreadSanitizer sees no race. Block sizes
// set from two threads at once are ordered with them.
#include "effect_probe.h"
#include "dsp/chorus.h"
#include "dsp/direct_fir.h"
#include "dsp/stereo_delay.h"
#include "plugin/audio_blocks.h"
#include "plugin/host_adaptation.h"
#include "support/effect_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace qvtest;

namespace {

constexpr float kFullRate = 44100.0f; // processed as it comes
constexpr float kHalfRate = 96000.0f; // processed at 48 kHz with the half-rate preference
constexpr int kRounds = 8;            // rate changes per changing thread
constexpr int kBlock = 256;

plugin::SampleRatePreference half_rate_preference(bool half_rate) {
    plugin::SampleRatePreference preference;
    preference.half_rate = half_rate;
    return preference;
}

// A host's rate change, through the record's dispatcher as a host calls it.
void host_sets_rate(VST_Plugin& e, float rate) {
    AEffect* record = e.getAeffect();
    record->dispatcher(record, vst::effSetSampleRate, 0, 0, nullptr, rate);
}

// The first taps of a FIR, read back as its response to an impulse (its history is cleared
// before and after).
std::vector<float> impulse_response(direct_fir& fir) {
    fir.clear_delay_line();
    std::vector<float> left(plugin::kAntiAliasTaps, 0.0f), right(plugin::kAntiAliasTaps, 0.0f);
    left[0] = right[0] = 1.0f;
    float* buffers[2] = {left.data(), right.data()};
    fir.process_replacing(buffers, plugin::kAntiAliasTaps);
    fir.clear_delay_line();
    EXPECT_EQ(left, right);
    return left;
}

// Everything a rate change sets, checked against the set-up of `rate` under `preference`.
void expect_state_of_rate(VST_Plugin& e, float rate, plugin::SampleRatePreference preference) {
    SCOPED_TRACE(std::to_string(rate) + (preference.half_rate ? " half rate" : " full rate"));
    const plugin::RateSetup setup = plugin::rate_setup(rate, preference);
    plugin::EffectProbe p = qvtest::probe(e);
    EXPECT_EQ(e.getSampleRate(), rate);
    EXPECT_EQ(p.host_rate.load(), rate);
    EXPECT_EQ(p.processing_rate.load(), setup.processing_rate);
    EXPECT_EQ(p.half_rate_factor.load(), setup.half_rate_factor);
    EXPECT_EQ(p.ir_scale.load(), setup.ir_scale);
    EXPECT_FALSE(p.sample_rate_failed.load());
    for (const auto& c : p.choruses)
        EXPECT_EQ(c->get_sample_rate(), setup.processing_rate);
    for (const auto& d : p.delays)
        EXPECT_EQ(d->get_sample_rate(), setup.processing_rate);
    int round_trip = 0;
    if (setup.half_rate_factor == 2) {
        const auto taps = plugin::half_rate_anti_alias_taps(2);
        const std::vector<float> expected(taps.begin(), taps.end());
        EXPECT_EQ(impulse_response(*p.input_aa_fir), expected);
        EXPECT_EQ(impulse_response(*p.output_aa_fir), expected);
        round_trip = plugin::half_rate_round_trip_frames(taps);
    }
    const int latency =
        plugin::host_latency_frames(e.convolution_latency(), setup.half_rate_factor, round_trip);
    EXPECT_EQ(e.host_latency(), latency);
    EXPECT_EQ(e.getAeffect()->initialDelay, latency);
}

// An effect with the half-rate preference (fixed latency, so the reported latency depends on
// the rate), a paced audio thread and a reader of the rates, both running until stopped.
class RateRig {
  public:
    RateRig() {
        fixture_.set("SRNorm", "2");
        fixture_.set("Latency", "256");
        effect_ = &fixture_.make();
        host_sets_rate(*effect_, kFullRate);
        audio_ = std::thread([this] { play(); });
        reader_ = std::thread([this] { read(); });
    }
    ~RateRig() { stop(); }
    RateRig(const RateRig&) = delete;
    RateRig& operator=(const RateRig&) = delete;

    VST_Plugin& effect() { return *effect_; }

    // Runs each function on a thread of its own, all at once, and waits for them.
    static void together(const std::vector<std::function<void()>>& work) {
        std::vector<std::thread> threads;
        for (const auto& w : work)
            threads.emplace_back(w);
        for (auto& t : threads)
            t.join();
    }

    // Stops the audio and the reader; afterwards the outputs were finite and every rate read
    // was one set.
    void stop() {
        if (done_.exchange(true)) return;
        audio_.join();
        reader_.join();
        EXPECT_EQ(non_finite_blocks_.load(), 0);
        EXPECT_EQ(odd_reads_.load(), 0);
        EXPECT_GT(blocks_.load(), 0);
    }

  private:
    // Host blocks at about the pace of a host running at the higher rate.
    void play() {
        std::vector<float> in(kBlock), left(kBlock), right(kBlock);
        for (int i = 0; i < kBlock; ++i)
            in[static_cast<std::size_t>(i)] = 0.25f * std::sin(0.07f * static_cast<float>(i));
        AEffect* record = effect_->getAeffect();
        while (!done_.load()) {
            float* inputs[2] = {in.data(), in.data()};
            float* outputs[2] = {left.data(), right.data()};
            record->processReplacing(record, inputs, outputs, kBlock);
            const auto finite = [](float x) { return std::isfinite(x); };
            if (!std::all_of(left.begin(), left.end(), finite) ||
                !std::all_of(right.begin(), right.end(), finite))
                non_finite_blocks_.fetch_add(1);
            blocks_.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(2500));
        }
    }

    // What a host's and the editor's threads read of the rates meanwhile.
    void read() {
        AEffect* record = effect_->getAeffect();
        while (!done_.load()) {
            const float host = effect_->getSampleRate();
            const int processing = effect_->get_vst_sample_rate();
            const int latency = effect_->host_latency();
            effect_->get_sample_rate_preference(); // as the editor reads it
            record->dispatcher(record, vst::effGetTailSize, 0, 0, nullptr, 0.0f);
            const bool known = (host == kFullRate || host == kHalfRate) &&
                               (processing == 44100 || processing == 48000 || processing == 96000) &&
                               latency >= 0;
            if (!known) odd_reads_.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    EffectFixture fixture_;
    VST_Plugin* effect_ = nullptr;
    std::atomic<bool> done_{false};
    std::atomic<int> blocks_{0}, non_finite_blocks_{0}, odd_reads_{0};
    std::thread audio_, reader_;
};

// Two host threads set two rates, one processed at the full rate and one at half the host
// rate, again and again at once: the effect ends with the whole state of one of them.
TEST(RateChanges, TwoHostThreadsLeaveTheStateOfOneRate) {
    RateRig rig;
    VST_Plugin& e = rig.effect();
    RateRig::together({[&] {
                           for (int i = 0; i < kRounds; ++i)
                               host_sets_rate(e, kFullRate);
                       },
                       [&] {
                           for (int i = 0; i < kRounds; ++i)
                               host_sets_rate(e, kHalfRate);
                       }});
    rig.stop();
    const float last = e.getSampleRate();
    ASSERT_TRUE(last == kFullRate || last == kHalfRate) << last;
    expect_state_of_rate(e, last, half_rate_preference(true));
}

// The editor switches the half-rate preference on and off while a host thread sets the rate
// the preference acts on: the state ends as the last preference makes it at that rate.
TEST(RateChanges, TheEditorsRatePreferenceBesideAHostsRateChanges) {
    RateRig rig;
    VST_Plugin& e = rig.effect();
    bool last_preference = true;
    RateRig::together({[&] {
                           for (int i = 0; i < kRounds; ++i)
                               host_sets_rate(e, kHalfRate);
                       },
                       [&] {
                           for (int i = 0; i < kRounds; ++i) {
                               last_preference = i % 2 == 0;
                               e.apply_sample_rate_preference(half_rate_preference(last_preference));
                           }
                       }});
    rig.stop();
    EXPECT_EQ(e.get_sample_rate_preference().half_rate, last_preference);
    expect_state_of_rate(e, kHalfRate, half_rate_preference(last_preference));
}

// Two host threads set two block sizes at once, again and again, beside a third that changes
// the rate: the size ends as one of the two, and ThreadSanitizer sees no race.
TEST(RateChanges, TwoHostThreadsSetTwoBlockSizes) {
    constexpr int kSmall = 256, kLarge = 1024;
    RateRig rig;
    VST_Plugin& e = rig.effect();
    AEffect* record = e.getAeffect();
    const auto set_block_size = [record](int size) {
        record->dispatcher(record, vst::effSetBlockSize, 0, size, nullptr, 0.0f);
    };
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        RateRig::together({[&] {
                               for (int i = 0; i < 50; ++i)
                                   set_block_size(kSmall);
                           },
                           [&] {
                               for (int i = 0; i < 50; ++i)
                                   set_block_size(kLarge);
                           },
                           [&] { host_sets_rate(e, round % 2 == 0 ? kHalfRate : kFullRate); }});
        const int size = e.getBlockSize();
        EXPECT_TRUE(size == kSmall || size == kLarge) << size;
    }
}

// The audio path reads the half-rate factor, the anti-alias taps and their round trip under the
// processing lock, once per call: a host's change to a half rate, made while a call holds the
// lock (the test holds it, as a call would), stores none of them until the call has ended, and
// then all of them.
TEST(RateChanges, TheHalfRateSetChangesOnlyBetweenAudioCalls) {
    EffectFixture f;
    f.set("SRNorm", "2");
    f.set("Latency", "256");
    VST_Plugin& e = f.make();
    host_sets_rate(e, kFullRate);
    plugin::EffectProbe p = qvtest::probe(e);
    const std::vector<float> no_taps(plugin::kAntiAliasTaps, 0.0f);
    ASSERT_EQ(impulse_response(*p.input_aa_fir), no_taps); // none loaded before the first half rate
    const int latency_before = e.host_latency();
    std::thread host;
    {
        std::unique_lock call(p.processing_lock);
        host = std::thread([&] { host_sets_rate(e, kHalfRate); });
        // The change has begun once its host rate is stored; what it stores next, it stores at
        // once (or, waiting for the lock, not before the call ends).
        while (p.host_rate.load() != kHalfRate)
            std::this_thread::yield();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        bool factor_changed = false;
        while (!factor_changed && std::chrono::steady_clock::now() < until) {
            factor_changed = p.half_rate_factor.load() != 1 || e.host_latency() != latency_before;
            std::this_thread::yield();
        }
        EXPECT_FALSE(factor_changed) << "the half-rate factor changed during an audio call";
        EXPECT_EQ(impulse_response(*p.input_aa_fir), no_taps) << "taps loaded during an audio call";
    }
    host.join();
    expect_state_of_rate(e, kHalfRate, half_rate_preference(true));
}

} // namespace
