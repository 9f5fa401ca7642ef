// The editor in a real X server, as a Linux VST host uses it: opened in the host's window at its
// size through the editor opcodes, idled, clicked, closed. The server is started here (Xvfb);
// the test is skipped when none can start.
#include <gtest/gtest.h> // before Xlib, whose macros clash with it

#include "editor_fixture.h"
#include "platform/settings.h"
#include "plugin/parameter_ids.h"
#include "tools/qvhost/editor_window.h"
#include "tests/platform/settings_fixture.h"
#include "tests/support/x_probe.h"
#include "tests/support/xvfb.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

// A host's window as Ardour (GTK) makes it: a toplevel whose keyboard focus sits on a hidden
// window of its own (not an ancestor of the plug-in's), and the parent it hands the editor.
// Input comes from the server itself (XTest), as a user's would: nothing is sent by a client.
class HostWindow {
  public:
    explicit HostWindow(Display* d) : d_(d) {
        toplevel_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 623, 731, 0, 0, 0);
        XSetWindowAttributes a{};
        a.event_mask = KeyPressMask;
        focus_ = XCreateWindow(d_, toplevel_, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &a);
        parent_ = XCreateSimpleWindow(d_, toplevel_, 0, 0, 623, 731, 0, 0, 0);
        XMapWindow(d_, focus_);
        XMapWindow(d_, parent_);
        XMapWindow(d_, toplevel_);
        XSync(d_, False);
        XSetInputFocus(d_, focus_, RevertToParent, CurrentTime);
        XSync(d_, False);
    }
    ~HostWindow() {
        XDestroyWindow(d_, toplevel_);
        XSync(d_, False);
    }
    void* parent() const { return reinterpret_cast<void*>(parent_); }
    // Key presses that reached the host's focus window since the last call.
    int key_presses() {
        XSync(d_, False);
        int presses = 0;
        XEvent e;
        while (XCheckTypedWindowEvent(d_, focus_, KeyPress, &e))
            ++presses;
        return presses;
    }
    void move_to(const CPoint& where) {
        XTestFakeMotionEvent(d_, DefaultScreen(d_), static_cast<int>(where.h), static_cast<int>(where.v), 0);
        XSync(d_, False);
    }
    void click() {
        XTestFakeButtonEvent(d_, 1, True, 0);
        XTestFakeButtonEvent(d_, 1, False, 0);
        XSync(d_, False);
    }
    void press_escape() {
        const KeyCode escape = XKeysymToKeycode(d_, XK_Escape);
        XTestFakeKeyEvent(d_, escape, True, 0);
        XTestFakeKeyEvent(d_, escape, False, 0);
        XSync(d_, False);
    }

  private:
    Display* d_;
    Window toplevel_ = 0, focus_ = 0, parent_ = 0;
};

// PRESETS > Current Preset open in a host's window: Escape closes both menus although the host
// has the keyboard focus, and the keys go back to the host once they are closed; a host that
// hands Escape over through effEditKeyDown closes them too.
TEST_F(EditorFixture, EscapeClosesTheOpenMenusInAHostsWindow) {
    qvtest::XvfbServer server;
    if (!server.ready()) GTEST_SKIP() << "no X server could be started";
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(d);
        GTEST_SKIP() << "the X server has no XTEST extension";
    }
    make();
    {
        HostWindow host(d);
        ASSERT_TRUE(editor->open(host.parent()));
        CFrame* frame = editor->frame_if_open();
        ASSERT_TRUE(frame->hasWindow());
        editor->lower_tab_view->selectTab(1); // Presets
        auto settle = [&] {
            for (int i = 0; i < 10; ++i) {
                XSync(d, False);
                editor->idle();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        };
        settle();
        CControl* presets_menu = editor->control(editor::kTagPresetsPageMenu);
        ASSERT_NE(presets_menu, nullptr);
        auto open_current_preset = [&] {
            CPoint menu(presets_menu->size.left + 5, presets_menu->size.top + 5);
            presets_menu->localToFrame(menu);
            host.move_to(menu);
            host.click();
            settle();
            ASSERT_NE(frame->getPopup(), nullptr);
            const CRect current = frame->getPopup()->entryRect(0, 0); // "Current Preset"
            host.move_to(CPoint(current.left + 10, current.top + 8));
            settle();
            ASSERT_EQ(frame->getPopup()->levels().size(), 2u);
        };

        open_current_preset();
        host.key_presses();
        host.press_escape();
        settle();
        EXPECT_EQ(frame->getPopup(), nullptr);
        EXPECT_EQ(host.key_presses(), 0) << "the host saw the Escape meant for the menus";
        host.press_escape();
        settle();
        EXPECT_EQ(host.key_presses(), 1) << "with the menus closed the keys are the host's again";

        open_current_preset();
        constexpr vst::intptr kVstKeyEscape = 6; // VKEY_ESCAPE of the VST 2 key codes
        AEffect* record = effect().getAeffect();
        EXPECT_EQ(record->dispatcher(record, vst::effEditKeyDown, 0, kVstKeyEscape, nullptr, 0.0f), 1);
        EXPECT_EQ(frame->getPopup(), nullptr);
        settle();
        host.press_escape();
        settle();
        EXPECT_EQ(host.key_presses(), 1);
        editor->close();
    }
    XCloseDisplay(d);
}

// A host hands Control's press over through effEditKeyDown and its release never comes (the
// host's window lost the focus mid-chord). The next letters typed into a value box ask the
// server, and a Control it says is up is forgotten: they are typed. A Control the server says is
// down keeps its chord (Ctrl+A selects the text, no letter is typed).
TEST_F(EditorFixture, AControlWhoseReleaseNeverCameIsForgottenWhenTheServerHasItUp) {
    qvtest::Xvfb server;
    if (!server.display()) GTEST_SKIP() << "no X server could be started";
    Display* d = server.display();
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor))
        GTEST_SKIP() << "the X server has no XTEST extension";
    make();
    HostWindow host(d);
    ASSERT_TRUE(editor->open(host.parent()));
    ASSERT_TRUE(editor->frame_if_open()->hasWindow());
    editor->main_tab_view->selectTab(0);
    auto* field = editor->control_as<CTextEdit>(editor::kTagIr1FieldPreDelay);
    ASSERT_NE(field, nullptr);
    constexpr vst::intptr kVstKeyControl = 55; // VKEY_CONTROL of the VST 2 key codes
    AEffect* record = effect().getAeffect();
    auto type = [&](char c) {
        record->dispatcher(record, vst::effEditKeyDown, c, 0, nullptr, 0.0f);
        record->dispatcher(record, vst::effEditKeyUp, c, 0, nullptr, 0.0f);
    };
    const KeyCode control_key = XKeysymToKeycode(d, XK_Control_L);
    for (const bool held_on_the_server : {false, true}) {
        SCOPED_TRACE(held_on_the_server ? "Control down on the server" : "Control up on the server");
        CPoint where(field->size.left + 4, field->size.top + 4);
        field->localToFrame(where);
        editor->frame_if_open()->onMouseDown(where, kLButton);
        ASSERT_TRUE(field->isEditing());
        const std::string before = field->editText();
        if (held_on_the_server) XTestFakeKeyEvent(d, control_key, True, 0);
        XSync(d, False);
        record->dispatcher(record, vst::effEditKeyDown, 0, kVstKeyControl, nullptr, 0.0f);
        if (held_on_the_server) {
            type('a');
            type('x');
            EXPECT_EQ(field->editText(), before) << "a Control chord typed its letter";
            EXPECT_EQ(field->selectedText(), before);
            XTestFakeKeyEvent(d, control_key, False, 0); // the host never says so
            XSync(d, False);
        }
        type('3');
        type('5');
        EXPECT_EQ(field->editText(), "35");
        VSTGUI::VstKeyCode escape{0, VKEY_ESCAPE, 0};
        editor->onKeyDown(escape);
    }
    editor->close();
}

// effEditOpen with a window id that names no window (never one, or one already destroyed)
// makes no editor and returns 0; the host's later calls do nothing harmful, and a real window
// opens the editor afterwards.
TEST_F(EditorFixture, EffEditOpenReturns0ForAWindowIdThatNamesNoWindow) {
    qvtest::Xvfb server;
    if (!server.display()) GTEST_SKIP() << "no X server could be started";
    Display* d = server.display();
    make();
    AEffect* record = effect().getAeffect();
    auto dispatch = [&](vst::int32 opcode, void* ptr = nullptr) {
        return record->dispatcher(record, opcode, 0, 0, ptr, 0.0f);
    };
    const Window destroyed = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 623, 731, 0, 0, 0);
    XDestroyWindow(d, destroyed);
    XSync(d, False);
    for (const Window bogus : {Window{0x7fffffff}, destroyed}) {
        SCOPED_TRACE(bogus);
        EXPECT_EQ(dispatch(vst::effEditOpen, reinterpret_cast<void*>(bogus)), 0);
        EXPECT_EQ(editor->frame_if_open(), nullptr);
        EXPECT_FALSE(editor->isOpen());
        dispatch(vst::effEditIdle);
        dispatch(vst::effEditClose);
    }
    const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 623, 731, 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);
    EXPECT_EQ(dispatch(vst::effEditOpen, reinterpret_cast<void*>(parent)), 1);
    ASSERT_NE(editor->frame_if_open(), nullptr);
    EXPECT_TRUE(editor->frame_if_open()->hasWindow());
    dispatch(vst::effEditIdle);
    dispatch(vst::effEditClose);
    XDestroyWindow(d, parent);
    XSync(d, False);
}

// Under a wrapper host that wants it, the first-run advice shows once per instance at most: while
// another program holds the preferences lock its marker is left unstored (never waited for), so
// a later start shows the advice again and stores the marker once the lock is free.
TEST_F(EditorFixture, TheWrapperHostsAdviceShowsOncePerInstanceUntilItsMarkerIsStored) {
    qvtest::Xvfb server;
    if (!server.display()) GTEST_SKIP() << "no X server could be started";
    Display* d = server.display();
    const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 623, 731, 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);
    qvtest::fake_host().vendor = "FXpansion";
    qvtest::fake_host().product = "Vst2Rtas2";
    const std::string advice = "Host Processors";
    make();
    {
        qvtest::PrefsLockWaits waits;
        const qvtest::HeldPrefsLock lock(fx.preferences_file());
        ASSERT_TRUE(lock.held());
        for (int open = 0; open < 2; ++open) {
            ASSERT_TRUE(editor->open(reinterpret_cast<void*>(parent)));
            editor->close();
        }
        EXPECT_EQ(waits.take(), 0);
    }
    EXPECT_EQ(fx.messages_containing(advice), 1);
    EXPECT_THROW(extract_data_from_registry_rtas_wrapper_first_run(), std::runtime_error);

    fx.destroy();
    make();
    ASSERT_TRUE(editor->open(reinterpret_cast<void*>(parent)));
    editor->close();
    EXPECT_EQ(fx.messages_containing(advice), 2);
    EXPECT_EQ(extract_data_from_registry_rtas_wrapper_first_run(), "false");
    XDestroyWindow(d, parent);
    XSync(d, False);
}

// Closing a plug-in's window through the window manager, many hosts destroy their window first
// and call effEditClose later: the editor's window goes with the host's. The idles and the
// effEditClose that follow must make no request Xlib's default error handler would hear of (it
// ends the process, and this test process keeps it, as hosts commonly do), with and without
// menus open; open menus close and let go of the pointer and the keyboard; a new editor opens
// afterwards. Run in a child process; what fails is thrown.
struct Failed {
    std::string what;
};

void host_destroys_its_window_first(SDEditor& editor, VST_Plugin& effect) {
    auto check = [](bool ok, const char* what) {
        if (!ok) throw Failed{what};
    };
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), &XCloseDisplay);
    check(display != nullptr, "no display");
    Display* d = display.get();
    AEffect* record = effect.getAeffect();
    auto dispatch = [&](vst::int32 opcode, void* ptr = nullptr) {
        return record->dispatcher(record, opcode, 0, 0, ptr, 0.0f);
    };
    auto settle = [&] {
        for (int i = 0; i < 5; ++i) {
            XSync(d, False);
            dispatch(vst::effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    auto make_parent = [&] {
        const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 623, 731, 0, 0, 0);
        XMapWindow(d, parent);
        XSync(d, False);
        return parent;
    };
    for (const bool with_menus : {false, true}) {
        const Window parent = make_parent();
        check(dispatch(vst::effEditOpen, reinterpret_cast<void*>(parent)) != 0, "the editor did not open");
        CFrame* frame = editor.frame_if_open();
        check(frame && frame->hasWindow(), "the editor has no window");
        settle();
        if (with_menus) {
            // PRESETS > Current Preset: two menu windows, the pointer and the keyboard taken.
            editor.lower_tab_view->selectTab(1);
            CControl* menu = editor.control(editor::kTagPresetsPageMenu);
            check(menu != nullptr, "no presets menu");
            CPoint press(menu->size.left + 5, menu->size.top + 5);
            menu->localToFrame(press);
            frame->onMouseDown(press, kLButton);
            check(frame->getPopup() != nullptr, "the menu did not open");
            const CRect current = frame->getPopup()->entryRect(0, 0);
            CPoint over(current.left + 10, current.top + 8);
            frame->onMouseMoved(over, 0);
            settle();
            check(qvtest::shown_menu_windows(d).size() == 2, "the menus are not shown");
            check(!qvtest::pointer_is_free(d), "the menus have not taken the pointer");
        }
        XDestroyWindow(d, parent);
        XSync(d, False);
        // Something to paint at the next idle.
        record->setParameter(record, plugin::kIROnOff1,
                             1.0f - record->getParameter(record, plugin::kIROnOff1));
        settle();
        check(frame->getPopup() == nullptr, "a menu is still open");
        check(qvtest::shown_menu_windows(d).empty(), "a menu window is still shown");
        check(qvtest::pointer_is_free(d) && qvtest::keyboard_is_free(d), "the pointer or keyboard is held");
        dispatch(vst::effEditClose);
        XSync(d, False);
    }
    const Window parent = make_parent();
    check(dispatch(vst::effEditOpen, reinterpret_cast<void*>(parent)) != 0, "no new editor");
    check(editor.frame_if_open() && editor.frame_if_open()->hasWindow(), "the new editor has no window");
    settle();
    dispatch(vst::effEditClose);
    XDestroyWindow(d, parent);
    XSync(d, False);
}

TEST_F(EditorFixture, AHostThatDestroysItsWindowBeforeEffEditCloseKeepsRunning) {
    {
        qvtest::XvfbServer probe;
        if (!probe.ready()) GTEST_SKIP() << "no X server could be started";
    }
    // The child runs this test anew (the fixture's threads would not survive a fork). Its server
    // is stopped however it exits (an Xlib handler's exit included): a server left running would
    // keep the test waiting for the child's output.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [this]() -> int {
        static qvtest::XvfbServer server;
        make();
        try {
            host_destroys_its_window_first(*editor, effect());
        } catch (const Failed& failed) {
            std::fprintf(stderr, "failed: %s\n", failed.what.c_str());
            return 2;
        }
        return 0;
    };
    EXPECT_EXIT(std::exit(run()), ::testing::ExitedWithCode(0), "");
}

} // namespace
