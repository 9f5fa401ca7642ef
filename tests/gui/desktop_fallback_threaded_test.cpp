// The toolkit's own panels and message boxes on a desktop without zenity and kdialog, reached
// through the real entry points (the file panel functions and MessageBoxA) on a real X server
// (Xvfb, started here; skipped when none can start). A driver is told of each window and
// posts the user's keys and clicks; the window manager's close request and another client's
// synthetic keys come over X.
#include <gtest/gtest.h> // before Xlib, whose macros clash with it

#include "gui/desktop_fallback.h"
#include "platform/file_panels.h"
#include "platform/folders.h"
#include "platform/notice_queue.h"
#include "test_support.h"
#include "xvfb.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using VSTGUI::DialogInput;
using VSTGUI::FallbackDialog;
using VSTGUI::FallbackWindow;
using T = DialogInput::Type;

DialogInput key(T type) {
    return {type, {}, {}};
}
DialogInput typed(std::string text) {
    return {T::Text, std::move(text), {}};
}

bool viewable(uint32_t window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    xcb_disconnect(c);
    return shown;
}

// What a driver saw of one window.
struct Seen {
    FallbackDialog::Kind kind;
    std::string title, field;
    std::vector<std::string> lines;
    uint32_t window = 0;
    bool viewable = false;
};

// Records each window and answers it with the next script (none: the window waits for X).
class Driver : public VSTGUI::DialogDriver {
  public:
    using Script = std::function<void(FallbackWindow&)>;

    explicit Driver(std::string png_folder) : pngs_(std::move(png_folder)) {}

    void then(Script script) {
        std::lock_guard lock(mutex_);
        scripts_.push_back(std::move(script));
    }

    void shown(FallbackWindow& window) override {
        const auto& d = window.dialog();
        Seen seen{d.kind(),  d.title(),          d.field(),
                  d.lines(), window.window_id(), viewable(window.window_id())};
        Script script;
        {
            std::lock_guard lock(mutex_);
            EXPECT_TRUE(window.write_png(pngs_ + "/window" + std::to_string(seen_.size()) + ".png"));
            seen_.push_back(seen);
            if (!scripts_.empty()) {
                script = std::move(scripts_.front());
                scripts_.pop_front();
            }
        }
        changed_.notify_all();
        if (script) script(window);
    }

    // Waits until `count` windows were shown; returns them.
    std::vector<Seen> wait_for(size_t count) {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(lock, std::chrono::seconds(20), [&] { return seen_.size() >= count; }));
        return seen_;
    }

    std::vector<Seen> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

  private:
    std::string pngs_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Script> scripts_;
    std::vector<Seen> seen_;
};

Driver::Script answer(std::vector<DialogInput> inputs) {
    return [inputs](FallbackWindow& window) {
        for (const auto& input : inputs)
            window.post(input);
    };
}

Driver::Script click(std::string label) {
    return [label](FallbackWindow& window) {
        for (const auto& b : window.dialog().buttons())
            if (b.label == label)
                window.post(
                    {T::Click, {}, {(b.rect.left + b.rect.right) / 2, (b.rect.top + b.rect.bottom) / 2}});
    };
}

// A desktop with an X server and neither zenity nor kdialog in PATH, and the toolkit's
// fallback installed as the plug-in module installs it.
class DesktopFallback : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!server.ready()) GTEST_SKIP() << "no X server could be started";
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "";
        setenv("PATH", empty_bin.str().c_str(), 1);
        platform::set_file_panel_backend(nullptr);
        fallback.emplace(driver);
    }
    void TearDown() override {
        fallback.reset();
        setenv("PATH", saved_path_.c_str(), 1);
    }

    qvtest::XvfbServer server{"800x600x24"};
    qvtest::TempDir empty_bin, pngs;
    std::shared_ptr<Driver> driver = std::make_shared<Driver>(pngs.str());
    std::optional<VSTGUI::ScopedDesktopFallback> fallback;

  private:
    std::string saved_path_;
};

TEST_F(DesktopFallback, PanelsReturnTheTypedAbsolutePathOrEmptyOnCancel) {
    platform::set_folder_root_override(platform::FolderRoot::Desktop, [] { return std::string("/desk/"); });
    using K = FallbackDialog::Kind;
    const struct {
        std::function<std::string()> call;
        Driver::Script script;
        K kind;
        std::string first_field, result;
    } cases[] = {
        {[] { return create_cocoa_file_open_dialog("/irs", "wav", "Select Impulse Response File"); },
         answer({typed("Hall.wav"), key(T::Return)}), K::OpenFile, "/irs/", "/irs/Hall.wav"},
        {[] { return create_cocoa_file_save_dialog("/ignored", "fxb", "Save FXB Presets Bank"); },
         answer({typed("My.fxc"), key(T::Backspace), typed("b"), key(T::Return)}), K::SaveFile, "/desk/",
         "/desk/My.fxb"},
        {[] { return create_cocoa_directory_open_dialog("/irs/halls"); }, click("OK"), K::Folder,
         "/irs/halls/", "/irs/halls"},
        {[] { return create_cocoa_file_open_dialog("/irs", "wav", "Pick"); },
         answer({typed("x"), key(T::Escape)}), K::OpenFile, "/irs/", ""},
        {[] { return create_cocoa_file_open_dialog("/irs", "wav", "Pick"); }, click("Cancel"), K::OpenFile,
         "/irs/", ""},
        // A relative path is refused; the panel stays open until it is cancelled.
        {[] { return create_cocoa_file_open_dialog("", "wav", "Pick"); },
         answer({key(T::Home), key(T::Delete), key(T::Return), key(T::Return), key(T::Escape)}), K::OpenFile,
         "/desk/", ""},
    };
    size_t shown = 0;
    for (const auto& c : cases) {
        driver->then(c.script);
        EXPECT_EQ(c.call(), c.result);
        const auto seen = driver->wait_for(++shown);
        ASSERT_EQ(seen.size(), shown);
        EXPECT_EQ(seen.back().kind, c.kind);
        EXPECT_EQ(seen.back().field, c.first_field);
        EXPECT_TRUE(seen.back().viewable);
    }
    // The panel says why it is there and what it asks.
    const auto first = driver->seen().front();
    EXPECT_EQ(first.title, "Select Impulse Response File");
    EXPECT_EQ(first.lines.front(), "Select Impulse Response File");
    platform::set_folder_root_override(platform::FolderRoot::Desktop, nullptr);
}

TEST_F(DesktopFallback, QuestionsAnswerYesOnlyForYes) {
    const struct {
        Driver::Script script;
        int answer;
    } cases[] = {
        {click("Yes"), 1}, {click("No"), 0}, {answer({key(T::Return)}), 0}, {answer({key(T::Escape)}), 0}};
    size_t shown = 0;
    for (const auto& c : cases) {
        driver->then(c.script);
        EXPECT_EQ(MessageBoxA(nullptr, "Overwrite file?", platform::kCaption, 1), c.answer);
        const auto seen = driver->wait_for(++shown);
        ASSERT_EQ(seen.size(), shown);
        EXPECT_EQ(seen.back().kind, FallbackDialog::Kind::Question);
        EXPECT_EQ(seen.back().title, platform::kCaption);
        EXPECT_EQ(seen.back().lines, std::vector<std::string>{"Overwrite file?"});
    }
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// Sent through XCB: an error (a window already gone) comes back here instead of ending the test.
void send_to(xcb_connection_t* c, uint32_t window, const void* event, uint32_t mask) {
    std::free(
        xcb_request_check(c, xcb_send_event_checked(c, 0, window, mask, static_cast<const char*>(event))));
}

// Another client's keys are not the user's: a synthetic Return leaves the panel open; the
// window manager's close request (WM_DELETE_WINDOW) cancels it.
TEST_F(DesktopFallback, TheWindowManagersCloseCancelsAndOtherClientsKeysAreIgnored) {
    driver->then(answer({typed("Hall.wav")}));
    std::string chosen = "unset";
    std::thread caller([&] { chosen = create_cocoa_file_open_dialog("/irs", "wav", "Pick"); });
    const auto seen = driver->wait_for(1);
    ASSERT_EQ(seen.size(), 1u);
    const uint32_t w = seen[0].window;
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const auto return_key = static_cast<xcb_keycode_t>(XKeysymToKeycode(d, XK_Return));
    XCloseDisplay(d);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);

    xcb_key_press_event_t press{};
    press.response_type = XCB_KEY_PRESS;
    press.event = w;
    press.detail = return_key;
    press.same_screen = 1;
    send_to(c, w, &press, XCB_EVENT_MASK_KEY_PRESS);

    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.window = w;
    close.type = atom(c, "WM_PROTOCOLS");
    close.format = 32;
    close.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    send_to(c, w, &close, XCB_EVENT_MASK_NO_EVENT);
    caller.join();
    xcb_disconnect(c);
    EXPECT_EQ(chosen, ""); // the Return would have chosen "/irs/Hall.wav"
}

// Notices never wait for their window: each shows on the fallback's own thread, one at a time.
TEST_F(DesktopFallback, NoticesShowOneAtATimeWithoutBlockingTheirCaller) {
    driver->then(answer({key(T::Return)}));
    EXPECT_EQ(MessageBoxA(nullptr, "The IR file is too long.", platform::kCaption, 0), 0);
    EXPECT_EQ(MessageBoxA(nullptr, "Second notice.", platform::kCaption, 0), 0);
    // The second shows once the first was closed with OK; it stays open.
    const auto seen = driver->wait_for(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, FallbackDialog::Kind::Notice);
    EXPECT_EQ(seen[0].lines, std::vector<std::string>{"The IR file is too long."});
    EXPECT_EQ(seen[1].lines, std::vector<std::string>{"Second notice."});
    EXPECT_TRUE(seen[1].viewable);
    // Unloading closes the open notice and joins its thread.
    fallback.reset();
    EXPECT_FALSE(viewable(seen[1].window));
}

// Without a display the fallback shows nothing and nothing waits: panels cancel, a question is
// No, and a display that cannot be opened keeps the notice that names the missing tools.
TEST_F(DesktopFallback, WithoutADisplayNothingIsShownAndNothingWaits) {
    for (const bool display_set : {false, true}) {
        qvtest::ScopedScriptedSink sink;
        const qvtest::ScopedEnvironment no_display{"DISPLAY", nullptr};
        std::optional<qvtest::UnreachableDisplay> unreachable;
        if (display_set) unreachable.emplace();
        EXPECT_EQ(create_cocoa_file_open_dialog("/irs", "wav", "Pick"), "");
        EXPECT_EQ(create_cocoa_directory_open_dialog("/irs"), "");
        const auto messages = sink->messages();
        if (display_set) {
            ASSERT_EQ(messages.size(), 2u);
            EXPECT_NE(messages[0].text.find("zenity"), std::string::npos);
        } else {
            EXPECT_TRUE(messages.empty());
        }
        sink->clear();
        platform::set_message_sink(platform::default_message_sink());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "Overwrite file?", platform::kCaption, 1), 0);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("Overwrite file?"), std::string::npos);
        EXPECT_EQ(said.find("could not be shown") != std::string::npos, display_set) << said;
    }
    EXPECT_TRUE(driver->seen().empty());
}

} // namespace
