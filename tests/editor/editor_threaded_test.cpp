// The editor under concurrent use: host threads set parameters and reload the IR, the IR
// thread prepares and lights its lamps, while the user-interface thread idles, opens and
// closes the window. Run under ThreadSanitizer: only the UI thread may touch views.
#include "channel_wav.h"
#include "editor_fixture.h"
#include "editor/browser/file_browser.h"
#include "plugin/parameter_ids.h"

#include <cstdio>
#include <filesystem>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace edtest;

namespace {

TEST_F(EditorFixture, HostAndIrThreadsNeverTouchViewsWhileTheUiThreadIdlesOpensAndCloses) {
    qvtest::TempDir dir;
    const std::string ir = (dir.path() / "ir.wav").string();
    qvtest::write_wav(ir, {qvtest::random_floats(4800, 1), qvtest::random_floats(4800, 2)}, 48000);
    make();
    editor->set_program_path(VST_Plugin_Program::kIr1APath, ir);
    effect().setSampleRate(48000.0f);

    constexpr int kRounds = 400;
    std::atomic<int> running{3};
    auto host = [&](unsigned seed) {
        for (int i = 0; i < kRounds; ++i) {
            const int index = static_cast<int>((seed * 7919u + static_cast<unsigned>(i) * 104729u) % 23u);
            effect().setParameter(index == 4 ? 5 : index, static_cast<float>(i % 10) / 10.0f);
        }
        running.fetch_sub(1);
    };
    auto reloads = [&] {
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
    int openings = 0;
    while (running.load() > 0) {
        editor->open(nullptr);
        build_controls();
        ++openings;
        for (int i = 0; i < 20; ++i)
            editor->idle();
        editor->close();
    }
    a.join();
    b.join();
    c.join();
    EXPECT_GT(openings, 0);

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
    // The IR thread may hold the computation lock for a while: idle tries again each time.
    const std::string halls = dir.str() + "/Halls";
    for (int i = 0; i < 2000 && editor->file_browser->model().browser_path != halls; ++i) {
        editor->idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(editor->file_browser->model().browser_path, halls);
    EXPECT_EQ(editor->file_browser->model().rows(), 1);
}

} // namespace
