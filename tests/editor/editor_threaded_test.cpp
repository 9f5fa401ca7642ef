// The editor under concurrent use: host threads set parameters and reload the IR, the IR
// thread prepares and lights its lamps, while the user-interface thread idles, opens and
// closes the window. Run under ThreadSanitizer: only the UI thread may touch views.
#include "channel_wav.h"
#include "editor_fixture.h"
#include "editor/banks/program_commands.h"
#include "editor/browser/file_browser.h"
#include "effect_probe.h"
#include "plugin/fxb_bank.h"
#include "plugin/parameter_ids.h"

#include <cstdio>
#include <filesystem>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace edtest;

namespace {

TEST_F(EditorFixture, HostAndIrThreadsNeverTouchViewsWhileTheUiThreadIdlesOpensAndCloses) {
    qvtest::TempDir dir;
    const std::string ir = (dir.path() / "ir.wav").string();
    qvtest::write_wav(ir, {qvtest::random_floats(4800, 1), qvtest::random_floats(4800, 2)}, 48000);
    make();
    editor->set_program_path(browser::Slot::Ir1A, ir);
    effect().setSampleRate(48000.0f);

    constexpr int kRounds = 400;
    std::atomic<int> running{3};
    // The other threads start once the window is open, so that their work always meets the
    // UI thread's opening, idles and closing (fast threads could otherwise be done before).
    std::mutex gate_mutex;
    std::condition_variable gate_opened;
    bool window_opened = false;
    auto wait_for_window = [&] {
        std::unique_lock lock(gate_mutex);
        gate_opened.wait(lock, [&] { return window_opened; });
    };
    auto host = [&](unsigned seed) {
        wait_for_window();
        for (int i = 0; i < kRounds; ++i) {
            const int index = static_cast<int>((seed * 7919u + static_cast<unsigned>(i) * 104729u) % 23u);
            effect().setParameter(index == 4 ? 5 : index, static_cast<float>(i % 10) / 10.0f);
        }
        running.fetch_sub(1);
    };
    auto reloads = [&] {
        wait_for_window();
        for (int i = 0; i < kRounds / 20; ++i) {
            effect().setParameter(310, 0.0f);
            char name[32];
            effect().getProgramName(name);
        }
        running.fetch_sub(1);
    };
    std::thread a(host, 1u), b(host, 2u), c(reloads);

    auto build_controls = [&] {
        put_control(plugin::kIRNorm1);
        put_control(plugin::kLength1);
        put_field(499);
        for (auto*& lamp : editor->ir1_busy_lamps) {
            lamp = new CMovieBitmap(CRect(0, 0, 12, 12), nullptr, 327, 2, 12, nullptr);
            editor->frame_if_open()->addView(lamp);
        }
        editor->ir1a_label = put(100003, new CTextLabel(CRect(0, 0, 100, 12), ""));
        editor->ir1b_label = put(100004, new CTextLabel(CRect(0, 12, 100, 24), ""));
    };
    do {
        editor->open(nullptr);
        build_controls();
        {
            std::lock_guard lock(gate_mutex);
            window_opened = true;
        }
        gate_opened.notify_all();
        for (int i = 0; i < 20; ++i)
            editor->idle();
        editor->close();
    } while (running.load() > 0);
    a.join();
    b.join();
    c.join();

    // After the next idle every bound control shows its parameter.
    editor->open(nullptr);
    build_controls();
    for (int index = 0; index < 23; ++index)
        editor->setParameter(index, 0.0f);
    editor->idle();
    EXPECT_EQ(editor->control(5)->getValue(), effect().getParameter(plugin::kIRNorm1));
    EXPECT_EQ(editor->control(7)->getValue(), effect().getParameter(plugin::kLength1));
    EXPECT_FLOAT_EQ(editor->control(499)->getValue(), effect().getParameter(plugin::kLength1) + 0.5f);
    editor->close();
}

// A program selected on a host thread takes the browser to its IR1-A folder at the next idle.
TEST_F(EditorFixture, AProgramSelectedOnAHostThreadShowsItsFolderInTheBrowserAtTheNextIdle) {
    qvtest::TempDir dir;
    const std::string ir = (dir.path() / "Halls" / "hall.wav").string();
    std::filesystem::create_directories(dir.path() / "Halls");
    qvtest::write_wav(ir, {qvtest::random_floats(480, 1)}, 48000);
    open();
    std::snprintf(effect().program(3).ir1_a_path(), VST_Plugin_Program::kPathSize, "%s", ir.c_str());
    std::thread host([&] { effect().setProgram(3); });
    host.join();
    // The selection was handed over as a task; the next idle applies it, whatever the IR thread does.
    const std::string halls = dir.str() + "/Halls";
    editor->idle();
    EXPECT_EQ(editor->file_browser->model().browser_path, halls);
    EXPECT_EQ(editor->file_browser->model().rows(), 1);
}

// Host threads change programs while others set parameters, with the window open: every
// change reaches the views only through idle, and afterwards each bound control shows the
// effect's value.
TEST_F(EditorFixture, ProgramChangesRacingParameterChangesWithTheWindowOpen) {
    open();
    put_control(plugin::kIRNorm1);
    put_control(plugin::kLength1);
    put_field(499);
    constexpr int kRounds = 300;
    std::atomic<int> running{2};
    std::thread programs([&] {
        for (int i = 0; i < kRounds; ++i)
            effect().setProgram(i % plugin::kNumPrograms);
        running.fetch_sub(1);
    });
    std::thread parameters([&] {
        for (int i = 0; i < kRounds; ++i) {
            effect().setParameter(plugin::kLength1, static_cast<float>(i % 10) / 10.0f);
            effect().setParameter(plugin::kIRNorm1, static_cast<float>(i % 2));
        }
        running.fetch_sub(1);
    });
    while (running.load() > 0)
        editor->idle();
    programs.join();
    parameters.join();
    editor->idle();
    EXPECT_EQ(editor->control(plugin::kIRNorm1)->getValue(), effect().getParameter(plugin::kIRNorm1));
    EXPECT_EQ(editor->control(plugin::kLength1)->getValue(), effect().getParameter(plugin::kLength1));
    EXPECT_FLOAT_EQ(editor->control(499)->getValue(), effect().getParameter(plugin::kLength1) + 0.5f);
}

// A preparation of the IR thread, here held inside it by a gate. The user-interface thread
// never waits for it: opening the window, idling with every hand-over pending, reading and
// writing the slot paths, copying programs and loading a bank file all return.
TEST_F(EditorFixture, TheUiThreadNeverWaitsForAPreparation) {
    qvtest::TempDir dir;
    const std::string ir = (dir.path() / "ir.wav").string();
    qvtest::write_wav(ir, {qvtest::random_floats(4800, 1), qvtest::random_floats(4800, 2)}, 48000);
    make();
    editor->set_program_path(browser::Slot::Ir1A, ir);
    const std::string bank = (dir.path() / "bank.fxb").string();
    {
        auto programs = std::make_unique<VST_Plugin_Program[]>(plugin::kNumPrograms);
        std::snprintf(programs[3].name(), VST_Plugin_Program::kNameSize, "Loaded");
        std::snprintf(programs[3].ir1_a_path(), VST_Plugin_Program::kPathSize, "%s", ir.c_str());
        programs[0].set_current_program(3);
        plugin::bank::write_bank_file(bank, {programs.get(), plugin::kNumPrograms}, 3);
    }

    // Holds the first hand-over of the IR thread until opened. Shared with the observer, so it
    // lives as long as the effect may call it.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        bool first = true;
        std::atomic<bool> inside{false};
        void hold_first() {
            std::unique_lock lock(mutex);
            if (!first) return;
            first = false;
            inside = true;
            opened.wait(lock, [this] { return open; });
        }
        void release() {
            {
                std::lock_guard lock(mutex);
                open = true;
            }
            opened.notify_all();
        }
    };
    const auto gate = std::make_shared<Gate>();
    qvtest::probe(effect()).ir1_handover_observer = [gate](const float* const*, int) { gate->hold_first(); };
    std::thread ui;
    // Whatever happens below, the preparation goes on and the UI thread is joined.
    struct Release {
        Gate& gate;
        std::thread& thread;
        ~Release() {
            gate.release();
            if (thread.joinable()) thread.join();
        }
    } finally{*gate, ui};

    effect().setSampleRate(48000.0f); // wakes the IR thread, which stops inside its preparation
    qvtest::wait_until([&] { return gate->inside.load(); }, std::chrono::seconds(120));

    std::atomic<bool> done{false};
    ui = std::thread([&] {
        editor->open(nullptr);
        editor->lamp_changed(plugin::Lamp::Ir1, false);
        editor->program_selected();
        editor->ir_prepared();
        editor->parameter_changed(plugin::kAttack1);
        editor->idle();
        editor->set_program_path(browser::Slot::Ir1B, ir);
        EXPECT_EQ(editor->program_path(browser::Slot::Ir1B), ir);
        VST_Plugin_Program clipboard;
        editor::banks::copy_program(*editor->effect(), clipboard);
        EXPECT_STREQ(clipboard.ir1_a_path(), ir.c_str());
        editor->browser_presets_load_fxb(bank);
        EXPECT_EQ(effect().getProgram(), 3);
        EXPECT_EQ(editor->effect()->program_name(3), "Loaded");
        editor->close();
        done = true;
    });
    // Done while the gate, which only the guard opens, still holds the preparation.
    qvtest::wait_until([&] { return done.load(); }, std::chrono::seconds(120));
}

} // namespace
