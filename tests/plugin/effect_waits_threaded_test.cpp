// What a host's threads wait for: closing the effect while the IR thread prepares, the audio
// beside a program load that waits for a delay line, and the reads and rate changes a host
// makes beside the audio and its automation.
#include "support/effect_fixture.h"
#include "effect_probe.h"

#include "dsp/stereo_delay.h"
#include "plugin/effect/effect_ir_thread.h"
#include "plugin/editor_observer.h"
#include "plugin/ir_preparation.h"
#include "plugin/parameter_ids.h"
#include "tools/irgen/irgen.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The lock a rebuild of a delay's lines holds.
struct StereoDelayLockProbe {
    static platform::CriticalSection& lock(stereo_delay& delay) { return delay.lock_; }
};

namespace {

using qvtest::EffectFixture;
using Clock = std::chrono::steady_clock;

// Polls `done` for at most `limit`; unlike wait_until it lets the test release what it holds
// before it fails.
template <typename Pred> bool reached_within(Pred done, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// An editor that only hears the effect: the display floor that the IR thread reports in the
// middle of a preparation runs `on_display_floor` on that thread.
class ListeningEditor : public plugin::EditorObserver {
  public:
    std::function<void()> on_display_floor;

    void parameter_changed(int) override {}
    void lamp_changed(plugin::Lamp, bool) override {}
    void ir_prepared() override {}
    void display_floor_changed(int) override {
        if (on_display_floor) on_display_floor();
    }
    void program_selected() override {}
    void program_names_changed() override {}
    void delay_notes_changed(plugin::Section) override {}
    void delay_tempo_changed(plugin::Section, int, float) override {}
};

ListeningEditor* listening_editor = nullptr;

plugin::MadeEditor make_listening_editor(VST_Plugin&) {
    return {nullptr, listening_editor};
}

// Closing while the IR thread is in the middle of a preparation (held in its display step
// until the destructor has asked it to end): the preparation ends there, and nothing of it is
// handed to the engine; the host's thread that closes the effect does not wait for the rest
// of it (seconds for a long IR).
TEST(EffectWaits, ClosingEndsThePreparationUnderWayAtItsNextStep) {
    EffectFixture f;
    ListeningEditor editor;
    listening_editor = &editor;
    const auto test_thread = std::this_thread::get_id();
    std::atomic<bool> held{false};
    std::atomic<bool> closing_seen{false};
    std::atomic<int> handed_over_while_closing{0};
    // Set once the effect exists; the destructor raises the thread's stop before it joins the
    // thread, and resets the thread's object only after the join.
    std::atomic<std::unique_ptr<WorkerThread_01>*> ir_thread{nullptr};
    editor.on_display_floor = [&] {
        std::unique_ptr<WorkerThread_01>* thread = ir_thread.load();
        if (thread == nullptr || std::this_thread::get_id() == test_thread || held.exchange(true)) return;
        closing_seen = reached_within([&] { return !(*thread)->get_running(); }, std::chrono::seconds(20));
    };
    VST_Plugin& e = f.make(make_listening_editor);
    auto probe = qvtest::probe(e);
    probe.ir1_handover_observer = [&](const float* const*, int) {
        std::unique_ptr<WorkerThread_01>* thread = ir_thread.load();
        if (thread != nullptr && !(*thread)->get_running()) ++handed_over_while_closing;
    };
    ir_thread = &probe.ir_thread;
    e.setSampleRate(48000.0f); // a preparation
    qvtest::wait_until([&] { return held.load(); });
    f.destroy();
    listening_editor = nullptr;
    EXPECT_TRUE(closing_seen.load());
    EXPECT_EQ(handed_over_while_closing.load(), 0);
}

// Closing while the IR thread is inside one of the passes over the whole IR, at its second
// question whether to stop (each pass asks before every piece of a channel): the close is
// raised there and the preparation ends at that question, begins no later step, and hands
// nothing of the half-done IR to the engine; the host's thread that closes returns.
TEST(EffectWaits, ClosingInsideAPassOverTheWholeIrEndsItThere) {
    using plugin::Ir1Step;
    const Ir1Step passes[] = {Ir1Step::reverse, Ir1Step::crop,     Ir1Step::clip,    Ir1Step::normalise,
                              Ir1Step::gain,    Ir1Step::envelope, Ir1Step::display, Ir1Step::pre_delay};
    for (const Ir1Step pass : passes) {
        SCOPED_TRACE(static_cast<int>(pass));
        EffectFixture f;
        VST_Plugin& e = f.make();
        auto probe = qvtest::probe(e);
        WorkerThread_01* const ir_thread = probe.ir_thread.get();
        ASSERT_NE(ir_thread, nullptr);
        // Two and a half pieces of a channel at 48 kHz, played in parallel stereo.
        irgen::NoiseIr spec;
        spec.sample_rate = 48000;
        spec.seconds = 2.5 * static_cast<double>(vecops::kStopGrain) / spec.sample_rate;
        const std::string ir = (f.dir().path() / "long.wav").string();
        irgen::write_audio(ir, SF_FORMAT_WAV | SF_FORMAT_FLOAT, spec.sample_rate, 2,
                           irgen::decaying_noise_ir(spec));

        std::atomic<bool> armed{false}, held{false}, closing_seen{false};
        std::atomic<int> current{-1}, questions_in_pass{0}, steps_after{0}, questions_after{0},
            handed_over_while_closing{0};
        probe.ir1_step_seam = [&](Ir1Step step) {
            if (!armed) return;
            if (held) ++steps_after;
            current = static_cast<int>(step);
        };
        probe.ir1_question_seam = [&] {
            if (!armed) return;
            if (held) {
                ++questions_after;
                return;
            }
            if (current != static_cast<int>(pass) || ++questions_in_pass < 2) return;
            held = true;
            closing_seen =
                reached_within([&] { return !ir_thread->get_running(); }, std::chrono::seconds(20));
        };
        probe.ir1_handover_observer = [&](const float* const*, int) {
            if (held) ++handed_over_while_closing;
        };
        // Every pass at work: reversed, cropped, normalised, pre-delayed; the clip, the gain of
        // the rate (44.1 / 48), the envelope and the display always run.
        ASSERT_TRUE(e.store_current_path(VST_Plugin_Program::kIr1APath, ir));
        e.setParameter(plugin::kIRTplgy1, 0.0f);
        e.setParameter(plugin::kIROnOff1, 1.0f);
        e.setParameter(plugin::kIRRev1, 1.0f);
        e.setParameter(plugin::kCropStrt1, 0.1f);
        e.setParameter(plugin::kIRNorm1, 1.0f);
        e.setParameter(plugin::kPreDelay1, 0.1f);
        const unsigned before = probe.ir_swaps.load();
        e.setSampleRate(48000.0f);
        qvtest::wait_until(
            [&] { return probe.ir_swaps.load() > before && !probe.program_change_pending.load(); });

        const unsigned prepared = probe.ir_swaps.load();
        armed = true;
        e.setParameter(plugin::kPreDelay1, 0.2f); // one more preparation, watched
        // Held, or (where the pass asks nothing) through the whole preparation.
        reached_within([&] { return held.load() || probe.ir_swaps.load() > prepared; },
                       std::chrono::seconds(20));
        f.destroy();
        EXPECT_TRUE(held.load()) << "no second question inside the pass";
        EXPECT_TRUE(closing_seen.load());
        EXPECT_EQ(questions_after.load(), 0);
        EXPECT_EQ(steps_after.load(), 0) << "a later step began";
        EXPECT_EQ(handed_over_while_closing.load(), 0);
    }
}

// A delay line held by another thread, as a rate change holds it while it rebuilds the lines:
// a program load on a host thread waits for the line, and the audio thread beside it goes on
// (the load must not keep the processing lock while it waits).
TEST(EffectWaits, TheAudioGoesOnWhileAProgramLoadWaitsForADelayLine) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    auto probe = qvtest::probe(e);
    ASSERT_TRUE(probe.processing_enabled.load());
    constexpr int kFrames = 64;
    constexpr int kCalls = 2000;
    std::vector<float> in(kFrames, 0.25f), left(kFrames), right(kFrames);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::unique_lock line(StereoDelayLockProbe::lock(*probe.delays[static_cast<std::size_t>(round)]));
        std::atomic<bool> loaded{false};
        std::thread host([&] {
            e.setProgram(round + 1);
            loaded = true;
        });
        const bool load_begun =
            reached_within([&] { return probe.program_load.load() > 0; }, std::chrono::seconds(20));
        std::atomic<int> calls{0};
        std::thread audio([&] {
            for (int i = 0; i < kCalls; ++i) {
                e.processReplacing(inputs, outputs, kFrames);
                ++calls;
            }
        });
        const bool audio_went_on =
            reached_within([&] { return calls.load() == kCalls; }, std::chrono::seconds(10));
        const int calls_while_held = calls.load();
        const bool load_waited = !loaded.load();
        line.unlock();
        host.join();
        audio.join();
        EXPECT_TRUE(load_begun);
        EXPECT_TRUE(load_waited) << "the load did not wait for the line: the test shows nothing";
        EXPECT_TRUE(audio_went_on) << calls_while_held << " of " << kCalls
                                   << " calls while the line was held";
    }
}

// A host's threads at once: the audio thread plays, one host thread changes the sample rate
// between 96 kHz (processed at half the rate) and 48 kHz, another automates an IR EQ band and
// a third reads that band's display text. Every text is the text of one of the two values
// (never one of a band half configured), and ThreadSanitizer sees no race.
TEST(EffectWaits, RateChangesAndDisplayReadsBesideTheAudioAndAutomation) {
    EffectFixture f;
    f.set("SRNorm", "2"); // half rate at 88 kHz and above
    VST_Plugin& e = f.make();
    e.setSampleRate(48000.0f);
    const int band_frequency = plugin::ir1_band(1, plugin::kBandFreq);
    const float values[2] = {0.3f, 0.7f};
    std::set<std::string> texts;
    for (float v : values) {
        char text[64] = {};
        e.setParameter(band_frequency, v);
        e.getParameterDisplay(band_frequency, text);
        texts.insert(text);
    }
    ASSERT_EQ(texts.size(), 2u);

    std::atomic<bool> done{false};
    std::mutex odd_mutex;
    std::vector<std::string> odd_texts;
    std::thread audio([&] {
        std::vector<float> in(256, 0.1f), left(256), right(256);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {left.data(), right.data()};
        while (!done.load())
            e.processReplacing(inputs, outputs, 256);
    });
    std::thread automation([&] {
        for (int i = 0; !done.load(); ++i)
            e.setParameter(band_frequency, values[i % 2]);
    });
    std::thread display([&] {
        while (!done.load()) {
            char text[64] = {};
            e.getParameterDisplay(band_frequency, text);
            if (texts.count(text) == 0) {
                std::lock_guard lock(odd_mutex);
                odd_texts.emplace_back(text);
            }
        }
    });
    for (int round = 0; round < 6; ++round)
        e.setSampleRate(round % 2 == 0 ? 96000.0f : 48000.0f);
    done = true;
    audio.join();
    automation.join();
    display.join();
    EXPECT_TRUE(odd_texts.empty()) << odd_texts.size() << " texts of neither value, the first \""
                                   << (odd_texts.empty() ? "" : odd_texts.front()) << "\"";
    EXPECT_EQ(qvtest::probe(e).half_rate_factor, 1);
}

} // namespace
