// The editor in a real X server: started here as Xvfb on a free display; skipped when no
// X server can start.
#include <gtest/gtest.h> // before Xlib, whose macros clash with it

#include "gui_fixture.h"
#include "x_probe.h"
#include "xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <chrono>
#include <dlfcn.h>
#include <csignal>
#include <filesystem>
#include <atomic>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace guitest;

namespace {

using qvtest::Xvfb;

class WindowEditor : public AEffGUIEditor, public CControlListener {
  public:
    struct Host : EditorHost {
        void beginEdit(long) override {}
        void endEdit(long) override {}
        bool sizeWindow(long, long) override { return true; }
    };
    Host host;
    COnOffButton* button = nullptr;
    int clicks = 0;
    WindowEditor() : AEffGUIEditor(&host) {}
    bool open(void* window) override {
        AEffGUIEditor::open(window);
        frame = new CFrame(CRect(0, 0, 200, 120), window, this);
        frame->setBackgroundColor(CColor{40, 80, 120, 255});
        CBitmap* strip = make_filmstrip(30, 20, 2);
        button = new COnOffButton(CRect(50, 40, 80, 60), this, 3, strip);
        strip->forget();
        frame->addView(button);
        auto* label = new CTextLabel(CRect(90, 40, 190, 60), "Text 123");
        label->setFontColor(kWhiteCColor);
        label->setBackColor(CColor{10, 10, 10, 255});
        frame->addView(label);
        return true;
    }
    void valueChanged(CControl*) override { ++clicks; }
};

void send_button(Display* d, Window w, int type, int x, int y, Time time = CurrentTime) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.time = time;
    e.xbutton.display = d;
    e.xbutton.window = w;
    e.xbutton.root = DefaultRootWindow(d);
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = Button1;
    e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    e.xbutton.same_screen = True;
    XSendEvent(d, w, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    XSync(d, False);
}

// A host's parent window of 200 x 120, mapped while it lives (the server's display is DISPLAY
// while the server runs).
class ParentWindow {
  public:
    explicit ParentWindow(Display* d)
        : d_(d), window_(XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 120, 0, 0, 0)) {
        XMapWindow(d_, window_);
        XSync(d_, False);
    }
    ~ParentWindow() {
        XDestroyWindow(d_, window_);
        XSync(d_, False);
    }
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;
    void* handle() const { return reinterpret_cast<void*>(window_); }
    Window id() const { return window_; }

  private:
    Display* d_;
    Window window_;
};

// A menu at (10, 10) whose second entry opens a submenu.
struct MenuEditor : WindowEditor {
    COptionMenu* menu = nullptr;
    bool open(void* window) override {
        WindowEditor::open(window);
        menu = new COptionMenu(CRect(10, 10, 60, 26), this, 5);
        auto* sub = new COptionMenu(CRect(10, 10, 60, 26), this, 6);
        sub->addEntry("inner");
        menu->addEntry("first");
        menu->addEntry(sub, "more");
        sub->forget();
        frame->addView(menu);
        return true;
    }
    // A click on the menu, then the pointer over "more".
    void open_both_levels() {
        CPoint press(20, 18);
        frame->onMouseDown(press, kLButton);
        ASSERT_NE(frame->getPopup(), nullptr);
        const CRect more = frame->getPopup()->entryRect(0, 1);
        CPoint over(more.left + 4, more.top + 4);
        frame->onMouseMoved(over, 0);
        ASSERT_EQ(frame->getPopup()->levels().size(), 2u);
    }
};

TEST(X11, EditorOpensInAParentWindowTakesAClickAndShowsTheOffscreenImage) {
    Xvfb server;
    if (!server.display()) GTEST_SKIP() << "no X server could be started";
    const char* previous = std::getenv("DISPLAY");
    const std::string saved = previous ? previous : "";
    setenv("DISPLAY", server.name().c_str(), 1);
    Display* d = server.display();
    const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 120, 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);

    WindowEditor editor;
    ASSERT_TRUE(editor.open(reinterpret_cast<void*>(parent)));
    CFrame* frame = editor.getFrame();
    ASSERT_TRUE(frame->hasWindow());
    const Window child = static_cast<Window>(reinterpret_cast<uintptr_t>(frame->getSystemWindow()));
    for (int i = 0; i < 5; ++i) {
        editor.idle();
        XSync(d, False);
    }

    send_button(d, child, ButtonPress, 60, 50);
    send_button(d, child, ButtonRelease, 60, 50);
    for (int i = 0; i < 5 && editor.clicks == 0; ++i) {
        editor.idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(editor.clicks, 1);
    EXPECT_EQ(editor.button->getValue(), 1.f);
    for (int i = 0; i < 3; ++i) {
        editor.idle();
        XSync(d, False);
    }

    XImage* shown = XGetImage(d, child, 0, 0, 200, 120, AllPlanes, ZPixmap);
    ASSERT_NE(shown, nullptr);
    int differing = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) {
            const unsigned long p = XGetPixel(shown, x, y);
            const CColor c = frame->getPixel(x, y);
            if (((p >> 16) & 255) != c.red || ((p >> 8) & 255) != c.green || (p & 255) != c.blue) ++differing;
        }
    XDestroyImage(shown);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(frame->getPixel(60, 50).red, 1); // the button's second frame

    editor.close();
    XDestroyWindow(d, parent);
    XSync(d, False);
    if (previous)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// A second press within 400 ms is a double click whatever the server's 32-bit clock reads,
// across its top bit and its wrap too; a press timed before the last one is none.
TEST(X11, DoubleClicksAreTimedAcrossTheServerClocksWrap) {
    Xvfb server;
    if (!server.display()) GTEST_SKIP() << "no X server could be started";
    Display* d = server.display();
    ParentWindow parent(d);
    struct PressRecorder : CView {
        PressRecorder() : CView(CRect(0, 0, 200, 120)) {}
        CMouseEventResult onMouseDown(CPoint&, const long& buttons) override {
            presses.push_back(buttons);
            return kMouseEventHandled;
        }
        std::vector<long> presses;
    };
    struct PressEditor : WindowEditor {
        PressRecorder* recorder = nullptr;
        bool open(void* window) override {
            AEffGUIEditor::open(window);
            frame = new CFrame(CRect(0, 0, 200, 120), window, this);
            recorder = new PressRecorder;
            frame->addView(recorder);
            return true;
        }
    } editor;
    ASSERT_TRUE(editor.open(parent.handle()));
    ASSERT_TRUE(editor.getFrame()->hasWindow());
    const Window child =
        static_cast<Window>(reinterpret_cast<uintptr_t>(editor.getFrame()->getSystemWindow()));
    struct Case {
        Time first, second;
        bool doubled;
    };
    const Case cases[] = {{1000, 1300, true},
                          {1000, 1500, false},
                          {0x7fffff00, 0x80000010, true},
                          {0xffffff00, 0x10, true},
                          {0x10, 0xffffff00, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "0x" << c.first << " then 0x" << c.second);
        editor.recorder->presses.clear();
        // Apart from the last case's presses by more than the double-click distance.
        const int x = 20 + 40 * static_cast<int>(&c - cases);
        for (const Time time : {c.first, c.second}) {
            send_button(d, child, ButtonPress, x, 50, time);
            send_button(d, child, ButtonRelease, x, 50, time);
        }
        for (int i = 0; i < 20 && editor.recorder->presses.size() < 2; ++i) {
            editor.idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(editor.recorder->presses.size(), 2u);
        EXPECT_EQ((editor.recorder->presses[1] & kDoubleClick) != 0, c.doubled);
    }
    editor.close();
}

TEST(X11, WithoutAUsableWindowTheFrameStaysOffscreen) {
    Recorder rec;
    CFrame* frame = new CFrame(CRect(0, 0, 50, 50), reinterpret_cast<void*>(uintptr_t{0x7fffffff}), &rec);
    EXPECT_FALSE(frame->hasWindow());
    frame->render();
    frame->forget();
}

// A menu whose submenu is open closes on Escape wherever the pointer is: the submenu's own
// window (which gets the keys while the pointer is over it) asks for key presses, and a key
// press reaching it closes the menu.
TEST(X11, AnOpenSubmenusWindowTakesEscapeAndTheMenuCloses) {
    Xvfb server;
    if (!server.display()) GTEST_SKIP() << "no X server could be started";
    Display* d = server.display();
    ParentWindow parent(d);
    MenuEditor editor;
    ASSERT_TRUE(editor.open(parent.handle()));
    CFrame* frame = editor.getFrame();
    editor.open_both_levels();
    XSync(d, False);

    // The submenu's window: the topmost child of the root.
    Window root_back = 0, parent_back = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(d, DefaultRootWindow(d), &root_back, &parent_back, &children, &count);
    ASSERT_GT(count, 0u);
    const Window submenu = children[count - 1];
    XFree(children);
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(d, submenu, &attributes), 0);
    EXPECT_TRUE(attributes.override_redirect);
    EXPECT_TRUE(attributes.all_event_masks & KeyPressMask);

    VstKeyCode escape{};
    escape.virt = VKEY_ESCAPE;
    frame->onKeyDown(escape);
    EXPECT_EQ(frame->getPopup(), nullptr);
    editor.close();
}

// Keys from the keyboard (the server's own events): Ctrl+A reaches a field as 'a' with the
// control modifier, so it selects the whole text, which the next key replaces.
TEST(X11, ControlAFromTheKeyboardSelectsAFieldsText) {
    // Without shared memory: cairo keeps a block per process for it, which the leak check reports.
    qvtest::XvfbServer server;
    if (!server.ready()) GTEST_SKIP() << "no X server could be started";
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(server.name().c_str()),
                                                                     &XCloseDisplay);
    ASSERT_NE(display, nullptr);
    Display* d = display.get();
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor))
        GTEST_SKIP() << "the X server has no XTEST extension";
    ParentWindow parent(d);
    struct FieldEditor : WindowEditor {
        CTextEdit* field = nullptr;
        bool open(void* window) override {
            WindowEditor::open(window);
            field = new CTextEdit(CRect(10, 80, 150, 100), this, 567, "Old name");
            frame->addView(field);
            return true;
        }
    } editor;
    ASSERT_TRUE(editor.open(parent.handle()));
    auto settle = [&] {
        for (int i = 0; i < 5; ++i) {
            XSync(d, False);
            editor.idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    settle();
    XTestFakeMotionEvent(d, DefaultScreen(d), 20, 90, 0); // over the field: the keys go there
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    settle();
    ASSERT_TRUE(editor.field->isEditing());
    auto key = [&](KeySym sym, bool down) {
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, 0);
    };
    key(XK_Control_L, true);
    key(XK_a, true);
    key(XK_a, false);
    key(XK_Control_L, false);
    key(XK_N, true);
    key(XK_N, false);
    key(XK_Return, true);
    key(XK_Return, false);
    settle();
    EXPECT_STREQ(editor.field->getText(), "n");
    editor.close();
}

// A host hides its window (the window manager closes it, the host keeps the plug-in) while a
// menu is open: the menus close with it and let go of the pointer and the keyboard; shown again,
// a new menu takes them again.
TEST(X11, MenusCloseWhenTheHostHidesItsWindowAndTheGrabsFollowTheServer) {
    Xvfb server;
    if (!server.display()) GTEST_SKIP() << "no X server could be started";
    Display* d = server.display();
    ParentWindow parent(d);
    MenuEditor editor;
    ASSERT_TRUE(editor.open(parent.handle()));
    CFrame* frame = editor.getFrame();
    auto settle = [&] {
        for (int i = 0; i < 3; ++i) {
            XSync(d, False);
            editor.idle();
        }
    };
    settle();
    editor.open_both_levels();
    settle();
    ASSERT_EQ(qvtest::shown_menu_windows(d).size(), 2u);
    EXPECT_FALSE(qvtest::pointer_is_free(d));

    XUnmapWindow(d, parent.id());
    settle();
    EXPECT_EQ(frame->getPopup(), nullptr);
    EXPECT_TRUE(qvtest::shown_menu_windows(d).empty());
    EXPECT_TRUE(qvtest::pointer_is_free(d));
    EXPECT_TRUE(qvtest::keyboard_is_free(d));

    XMapWindow(d, parent.id());
    settle();
    editor.open_both_levels();
    settle();
    EXPECT_EQ(qvtest::shown_menu_windows(d).size(), 2u);
    EXPECT_FALSE(qvtest::pointer_is_free(d)) << "the new menu holds the pointer again";
    EXPECT_FALSE(qvtest::keyboard_is_free(d));
    VstKeyCode escape{};
    escape.virt = VKEY_ESCAPE;
    frame->onKeyDown(escape);
    EXPECT_TRUE(qvtest::pointer_is_free(d));
    EXPECT_TRUE(qvtest::keyboard_is_free(d));
    editor.close();
}

// The compact bar's program menu as the editor builds it (two bank submenus, an entry and a
// separator over 48 programs: about 830 pixels) in a 623 x 423 window on a 1280 x 720 screen:
// every level lies on the screen, and every entry is chosen by a click where it is shown, and
// reached by the arrow keys.
TEST(X11, AMenuTallerThanTheScreenLiesOnItAndEveryEntryCanBeChosen) {
    qvtest::XvfbServer server("1280x720x24");
    if (!server.ready()) GTEST_SKIP() << "no X server could be started";
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(server.name().c_str()),
                                                                     &XCloseDisplay);
    ASSERT_NE(display, nullptr);
    Display* d = display.get();
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor))
        GTEST_SKIP() << "the X server has no XTEST extension";
    const CPoint origin(300, 250); // the host's window on the screen
    const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), static_cast<int>(origin.h),
                                              static_cast<int>(origin.v), 623, 423, 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);
    constexpr long kBankEntries = 4, kPrograms = 48;
    struct BarEditor : AEffGUIEditor, CControlListener {
        WindowEditor::Host host;
        COptionMenu* menu = nullptr;
        std::vector<long> chosen;
        BarEditor() : AEffGUIEditor(&host) {}
        bool open(void* window) override {
            AEffGUIEditor::open(window);
            frame = new CFrame(CRect(0, 0, 623, 423), window, this);
            menu = new COptionMenu(CRect(395, 404, 555, 420), this, 594);
            for (const char* name : {"Saved Banks", "Recent Banks"}) {
                auto* banks = new COptionMenu(CRect(0, 0, 10, 10), this, 589);
                for (int i = 1; i <= 16; ++i)
                    banks->addEntry((std::to_string(i) + ": Empty").c_str());
                menu->addEntry(banks, name);
                banks->forget();
            }
            menu->addEntry("Load FXB Bank");
            menu->addEntry("-");
            for (long i = 1; i <= kPrograms; ++i)
                menu->addEntry(
                    (std::to_string(i) + ": Program with a long name " + std::to_string(i)).c_str());
            frame->addView(menu);
            return true;
        }
        void valueChanged(CControl* control) override {
            if (control == menu) chosen.push_back(static_cast<long>(control->getValue()));
        }
    } editor;
    ASSERT_TRUE(editor.open(reinterpret_cast<void*>(parent)));
    CFrame* frame = editor.getFrame();
    auto settle = [&] {
        for (int i = 0; i < 4; ++i) {
            XSync(d, False);
            editor.idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    auto click_at = [&](const CPoint& in_frame) {
        XTestFakeMotionEvent(d, DefaultScreen(d), static_cast<int>(origin.h + in_frame.h),
                             static_cast<int>(origin.v + in_frame.v), 0);
        XTestFakeButtonEvent(d, 1, True, 0);
        XTestFakeButtonEvent(d, 1, False, 0);
        settle();
    };
    const CRect screen(0, 0, 1280, 720);
    auto on_screen = [&](CRect r) {
        r.offset(origin.h, origin.v);
        CRect inside = r;
        inside.bound(screen);
        return inside == r;
    };
    settle();

    click_at(CPoint(400, 410));
    ASSERT_NE(frame->getPopup(), nullptr);
    const PopupMenu& popup = *frame->getPopup();
    EXPECT_TRUE(on_screen(popup.levels()[0].rect));
    for (const CRect& shown : qvtest::shown_menu_windows(d)) {
        CRect inside = shown;
        inside.bound(screen);
        EXPECT_EQ(inside, shown) << "a menu window beyond the screen";
    }
    const CRect saved = popup.entryRect(0, 0);
    XTestFakeMotionEvent(d, DefaultScreen(d), static_cast<int>(origin.h + saved.left + 8),
                         static_cast<int>(origin.v + saved.top + 8), 0);
    settle();
    ASSERT_EQ(popup.levels().size(), 2u);
    EXPECT_TRUE(on_screen(popup.levels()[1].rect)) << "the submenu";
    click_at(CPoint(5, 5)); // outside: closes
    ASSERT_EQ(frame->getPopup(), nullptr);

    // Every program by the mouse.
    for (long entry = kBankEntries; entry < kBankEntries + kPrograms; ++entry) {
        SCOPED_TRACE(entry);
        click_at(CPoint(400, 410));
        ASSERT_NE(frame->getPopup(), nullptr);
        const CRect row = frame->getPopup()->entryRect(0, entry);
        ASSERT_TRUE(on_screen(row));
        click_at(CPoint(row.left + 10, row.top + 8));
        EXPECT_EQ(frame->getPopup(), nullptr);
        ASSERT_FALSE(editor.chosen.empty());
        EXPECT_EQ(editor.chosen.back(), entry);
    }

    // Every entry by the keys (the keyboard is the menu's while it is open): Down from the top
    // passes the separator and comes round to the first entry; Return chooses the last.
    click_at(CPoint(400, 410));
    ASSERT_NE(frame->getPopup(), nullptr);
    auto press = [&](KeySym sym) {
        const KeyCode code = XKeysymToKeycode(d, sym);
        XTestFakeKeyEvent(d, code, True, 0);
        XTestFakeKeyEvent(d, code, False, 0);
        settle();
    };
    for (long entry = 0; entry < kBankEntries + kPrograms; ++entry) {
        if (entry == kBankEntries - 1) continue; // the separator
        press(XK_Down);
        ASSERT_NE(frame->getPopup(), nullptr);
        EXPECT_EQ(frame->getPopup()->levels().back().hover, entry);
    }
    press(XK_Down);
    EXPECT_EQ(frame->getPopup()->levels().back().hover, 0) << "round the end";
    press(XK_Up);
    press(XK_Return);
    EXPECT_EQ(frame->getPopup(), nullptr);
    EXPECT_EQ(editor.chosen.back(), kBankEntries + kPrograms - 1);
    editor.close();
    XDestroyWindow(d, parent);
    XSync(d, False);
}

// Xlib's error handler is the whole process's: the editor's window sets it at no time, neither
// while it opens, shows menus and paints, nor while it closes (every call made in this process
// is counted below).
std::atomic<int> error_handler_calls{0};

TEST(X11, TheEditorsWindowNeverSetsXlibsErrorHandler) {
    Xvfb server; // with shared memory, as a desktop's server has it
    if (!server.display()) GTEST_SKIP() << "no X server could be started";
    Display* d = server.display();
    const int before = error_handler_calls.load();
    {
        ParentWindow parent(d);
        MenuEditor editor;
        ASSERT_TRUE(editor.open(parent.handle()));
        for (int i = 0; i < 3; ++i) {
            editor.idle();
            XSync(d, False);
        }
        editor.open_both_levels();
        editor.getFrame()->invalid();
        editor.idle();
        editor.close();
    }
    EXPECT_EQ(error_handler_calls.load(), before);
}

} // namespace

// Every call of XSetErrorHandler in this process comes here first (the executable's definition
// comes before the library's), is counted and goes on to Xlib's own.
extern "C" XErrorHandler XSetErrorHandler(XErrorHandler handler) {
    ++error_handler_calls;
    using Set = XErrorHandler (*)(XErrorHandler);
    static const auto xlib = reinterpret_cast<Set>(dlsym(RTLD_NEXT, "XSetErrorHandler"));
    return xlib ? xlib(handler) : nullptr;
}
