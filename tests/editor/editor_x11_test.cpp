// The editor in a real X server, as a Linux VST host uses it: opened in the host's window at its
// size through the editor opcodes, idled, clicked, closed. The server is started here (Xvfb);
// the test is skipped when none can start.
#include <gtest/gtest.h> // before Xlib, whose macros clash with it

#include "editor_fixture.h"
#include "plugin/parameter_ids.h"
#include "tools/qvhost/editor_window.h"
#include "tests/support/xvfb.h"

#include <X11/Xlib.h>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace edtest;

namespace {

TEST(EditorInX11, OpensInTheHostsWindowPaintsAndClosesThroughTheEditorOpcodes) {
    qvtest::XvfbServer server;
    if (!server.ready()) GTEST_SKIP() << "no X server could be started";
    qvtest::TempDir home;
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    qvhost::HostedPlugin plugin(QV_BUNDLE_DIR);
    plugin.resume();
    {
        qvhost::EditorWindow window(plugin);
        EXPECT_EQ(window.width(), 623);
        EXPECT_TRUE(window.height() == 731 || window.height() == 423);
        EXPECT_NE(window.editor_window(), 0u);
        window.idle(5);
        const std::string png = (home.path() / "editor.png").string();
        ASSERT_TRUE(window.write_png(png));
        EXPECT_GT(std::filesystem::file_size(png), 1000u);
    }
    // Opened and closed again: the window comes back.
    qvhost::EditorWindow again(plugin);
    again.idle(2);
    EXPECT_NE(again.editor_window(), 0u);
}

// In-process: a click in the X window reaches a parameter control, the effect and the host.
TEST_F(EditorFixture, AClickInTheXWindowTogglesParameter3AndTheHostSeesIt) {
    qvtest::XvfbServer server;
    if (!server.ready()) GTEST_SKIP() << "no X server could be started";
    make();
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 623, 731, 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);
    ASSERT_TRUE(editor->open(reinterpret_cast<void*>(parent)));
    ASSERT_TRUE(editor->frame_if_open()->hasWindow());
    // Button 3 where the IR page would put it (the page builder is separate).
    CBitmap* image = new CBitmap(CResourceDescription(143));
    auto* button = new COnOffButton(CRect(300, 40, 316, 56), editor, 3, image);
    image->forget();
    put(3, button);
    program().set_parameter(plugin::kIROnOff1, 0.0f);
    const int before = qvtest::fake_host().automated;

    const Window child =
        static_cast<Window>(reinterpret_cast<uintptr_t>(editor->frame_if_open()->getSystemWindow()));
    qvhost::send_left_click(d, child, 308, 48);
    for (int i = 0; i < 20 && program().get_parameter(plugin::kIROnOff1) == 0.0f; ++i) {
        editor->idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(program().get_parameter(plugin::kIROnOff1), 1.0f);
    EXPECT_EQ(qvtest::fake_host().automated, before + 1);
    editor->idle();
    EXPECT_EQ(button->getValue(), 1.0f);
    editor->close();
    XDestroyWindow(d, parent);
    XCloseDisplay(d);
}

} // namespace
