// What a host's threads wait for: closing the effect while the IR thread prepares.
#include "support/effect_fixture.h"
#include "effect_probe.h"

#include "plugin/effect/effect_ir_thread.h"
#include "plugin/editor_observer.h"
#include "plugin/parameter_ids.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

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
// handed to the engine. Before, closing waited for the rest of the preparation, seconds for a
// long IR.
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

} // namespace
