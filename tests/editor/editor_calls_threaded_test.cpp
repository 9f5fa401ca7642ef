// The editor's calls against a host's other threads, through the effect record and a real X
// window: an effClose that arrives while an editor call waits in a file panel, and parameters a
// host sets between editor calls on the thread that opened the window while another thread
// idles it. Run under AddressSanitizer and ThreadSanitizer: the closing effect must apply the
// panel's answer whole and touch nothing freed, and only the thread inside an editor call may
// touch a view.
#include <gtest/gtest.h> // before Xlib, whose macros clash with it

#include "editor_fixture.h"
#include "effect_probe.h"
#include "platform/file_panels.h"
#include "plugin/fxb_bank.h"
#include "plugin/parameter_ids.h"
#include "tests/support/xvfb.h"
#include "vst/editor_adapter.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace edtest;

namespace {

using namespace std::chrono_literals;

constexpr auto kIdleGap = 1ms;
// Long enough for any machine to show the panel; only a fault reaches it.
constexpr auto kPanelShownLimit = 30s;
// Lets the closing thread reach its wait before the user answers (nothing depends on it).
constexpr auto kCloseUnderWay = 100ms;
constexpr long kLoadFxbEntry = 2; // the compact bar's program menu: "Load FXB Bank"
constexpr const char* kChosenName = "Chosen In The Panel";

// A file panel that stays open until the test answers it, as a user takes their time.
class HeldPanel : public platform::FilePanelBackend {
  public:
    std::string run(const platform::FilePanelRequest& request) override {
        std::unique_lock lock(mutex_);
        titles_.push_back(request.title);
        shown_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return answer_.has_value(); });
        return *answer_;
    }
    bool wait_until_shown() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPanelShownLimit, [this] { return shown_; });
    }
    bool shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    void answer(const std::string& path) {
        {
            std::lock_guard lock(mutex_);
            answer_ = path;
        }
        changed_.notify_all();
    }
    std::vector<std::string> titles() const {
        std::lock_guard lock(mutex_);
        return titles_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool shown_ = false;
    std::optional<std::string> answer_;
    std::vector<std::string> titles_;
};

class ScopedHeldPanel {
  public:
    ScopedHeldPanel() { platform::set_file_panel_backend(panel_); }
    ~ScopedHeldPanel() { platform::set_file_panel_backend(nullptr); }
    ScopedHeldPanel(const ScopedHeldPanel&) = delete;
    ScopedHeldPanel& operator=(const ScopedHeldPanel&) = delete;
    HeldPanel& operator*() { return *panel_; }
    HeldPanel* operator->() { return panel_.get(); }

  private:
    std::shared_ptr<HeldPanel> panel_ = std::make_shared<HeldPanel>();
};

// What the editor's hook saw while the effect was taken apart, written by the closing thread.
struct Teardown {
    VST_Plugin* effect = nullptr;
    SDEditor* editor = nullptr;
    std::atomic<bool> closed{false};
    bool window_open_at_close = false;
    bool ir_thread_ran_at_close = false;
    std::string program_0_at_close;
    std::atomic<bool> deleted{false};
    bool ir_thread_ran_at_delete = true;
};
Teardown* watched = nullptr; // the one test that uses it sets it

// The real editor's hook with a watch on its close and its deletion.
class WatchedHook final : public AEffEditor {
  public:
    WatchedHook(AudioEffect* effect, std::unique_ptr<AEffEditor> inner)
        : AEffEditor(effect), inner_(std::move(inner)) {}
    ~WatchedHook() override {
        watched->ir_thread_ran_at_delete = qvtest::probe(*watched->effect).ir_thread != nullptr;
        watched->deleted.store(true);
    }
    bool getRect(vst::ERect** rect) override { return inner_->getRect(rect); }
    bool open(void* parent) override { return inner_->open(parent); }
    void close() override {
        watched->window_open_at_close = watched->editor->isOpen();
        watched->ir_thread_ran_at_close = qvtest::probe(*watched->effect).ir_thread != nullptr;
        watched->program_0_at_close = watched->effect->copy_of_program(0).name();
        inner_->close();
        watched->closed.store(true);
    }
    void idle() override { inner_->idle(); }
    bool onKeyDown(vst::VstKeyCode& key) override { return inner_->onKeyDown(key); }
    bool onKeyUp(vst::VstKeyCode& key) override { return inner_->onKeyUp(key); }
    bool setKnobMode(vst::int32 mode) override { return inner_->setKnobMode(mode); }

  private:
    std::unique_ptr<AEffEditor> inner_;
};

plugin::MadeEditor watched_editor(VST_Plugin& effect) {
    plugin::MadeEditor made = editor::make_editor(effect);
    watched->effect = &effect;
    watched->editor = editor::sd_editor_of(made.hook.get());
    made.hook = std::make_unique<WatchedHook>(&effect, std::move(made.hook));
    return made;
}

// The host's window, at the screen's origin: frame and screen coordinates are the same.
class HostWindow {
  public:
    explicit HostWindow(Display* d) : d_(d) {
        window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 623, 731, 0, 0, 0);
        XMapWindow(d_, window_);
        XSync(d_, False);
    }
    ~HostWindow() {
        XDestroyWindow(d_, window_);
        XSync(d_, False);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    void* parent() const { return reinterpret_cast<void*>(window_); }
    // Input from the server itself, as a user's.
    void move_to(const CPoint& where) {
        XTestFakeMotionEvent(d_, DefaultScreen(d_), static_cast<int>(where.h), static_cast<int>(where.v), 0);
        XSync(d_, False);
    }
    void click() {
        XTestFakeButtonEvent(d_, 1, True, 0);
        XTestFakeButtonEvent(d_, 1, False, 0);
        XSync(d_, False);
    }
    // The windows the editor has inside the host's.
    unsigned children() {
        XSync(d_, False);
        Window root = 0, up = 0, *list = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d_, window_, &root, &up, &list, &count)) return 0;
        if (list) XFree(list);
        return count;
    }

  private:
    Display* d_;
    Window window_ = 0;
};

vst::intptr dispatch(AEffect* record, vst::int32 opcode, void* ptr = nullptr) {
    return record->dispatcher(record, opcode, 0, 0, ptr, 0.0f);
}

// A user opens Load FXB from the compact bar in a window that one host thread idles, and the
// host closes the effect from another thread while the panel is open. effClose waits for that
// editor call; the bank the user then chooses is loaded into the whole effect (its IR thread
// still running), and only then is the editor closed, before anything else of the effect is
// stopped; the editor object goes after the IR thread, which may tell it until it stops.
TEST_F(EditorFixture, AnEffCloseWaitsForTheFilePanelOfAnEditorCallAndClosesTheEditorFirst) {
    qvtest::XvfbServer server;
    if (!server.ready()) GTEST_SKIP() << "no X server could be started";
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), &XCloseDisplay);
    ASSERT_NE(display, nullptr);
    Display* d = display.get();
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor))
        GTEST_SKIP() << "the X server has no XTEST extension";

    std::vector<VST_Plugin_Program> bank(plugin::kNumPrograms);
    for (VST_Plugin_Program& record : bank)
        record.reset();
    std::strcpy(bank[0].name(), kChosenName);
    const std::string bank_path = fx.dir().str() + "/chosen.fxb";
    plugin::bank::write_bank_file(bank_path, bank, 0);

    fx.set("HideLowerPane", "1"); // the compact bar, whose program menu offers Load FXB
    Teardown teardown;
    watched = &teardown;
    // A test that stops early deletes the effect while the watch still exists.
    struct DeleteEffectFirst {
        qvtest::EffectFixture& fx;
        ~DeleteEffectFirst() {
            fx.destroy();
            watched = nullptr;
        }
    } delete_effect_first{fx};
    fx.make(&watched_editor);
    ASSERT_NE(teardown.editor, nullptr);
    ScopedHeldPanel panel;
    HostWindow host(d);
    AEffect* record = fx.effect().getAeffect();
    ASSERT_EQ(dispatch(record, vst::effEditOpen, host.parent()), 1);
    // This thread is the host's only editor caller until the idling thread starts.
    auto settle = [&] {
        for (int i = 0; i < 10; ++i) {
            XSync(d, False);
            dispatch(record, vst::effEditIdle);
            std::this_thread::sleep_for(5ms);
        }
    };
    settle();
    COptionMenu* menu = teardown.editor->compact_program_menu;
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    CPoint on_menu(menu->size.left + 5, menu->size.top + 5);
    menu->localToFrame(on_menu);
    host.move_to(on_menu);
    host.click();
    settle();
    CFrame* frame = teardown.editor->frame_if_open();
    ASSERT_NE(frame->getPopup(), nullptr);
    const CRect load = frame->getPopup()->entryRect(0, kLoadFxbEntry);
    host.move_to(CPoint(load.left + 10, load.top + load.height() / 2));
    settle();

    // The host's idling thread: its idle takes the click, which opens the panel and waits in it.
    std::atomic<bool> give_up{false};
    std::thread idler([&] {
        while (!panel->shown() && !give_up.load()) {
            dispatch(record, vst::effEditIdle);
            std::this_thread::sleep_for(kIdleGap);
        }
    });
    host.click();
    if (!panel->wait_until_shown()) {
        give_up.store(true);
        idler.join();
        FAIL() << "Load FXB showed no panel";
    }
    ASSERT_EQ(panel->titles().size(), 1u);
    EXPECT_NE(panel->titles()[0].find("FXB"), std::string::npos) << panel->titles()[0];

    // The host closes the effect meanwhile; the record is the host's no more once it returns.
    fx.release();
    std::thread closer([&] { dispatch(record, vst::effClose); });
    std::this_thread::sleep_for(kCloseUnderWay);
    EXPECT_FALSE(teardown.closed.load()) << "the editor was closed under its own call";
    panel->answer(bank_path);
    idler.join();
    closer.join();

    EXPECT_TRUE(teardown.closed.load()) << "the effect went without closing its editor first";
    EXPECT_TRUE(teardown.window_open_at_close);
    EXPECT_TRUE(teardown.ir_thread_ran_at_close) << "the IR thread was stopped before the editor closed";
    EXPECT_EQ(teardown.program_0_at_close, kChosenName) << "the chosen bank was not in the effect";
    EXPECT_TRUE(teardown.deleted.load());
    EXPECT_FALSE(teardown.ir_thread_ran_at_delete) << "the editor went while the IR thread could tell it";
    EXPECT_EQ(host.children(), 0u) << "the editor's window outlived the effect";
}

// Parameters whose bindings set controls of the IR page and mark the IR display the idle draws
// (the topology's also resets the display's selected channel, which the drawing reads).
constexpr int kDrawnParameters[] = {plugin::kIRTplgy1, plugin::kIROnOff1,  plugin::kIRNorm1,
                                    plugin::kLength1,  plugin::kCropStrt1, plugin::kPreDelay1,
                                    plugin::kIRRev1};
constexpr int kRounds = 4;
constexpr int kSetsPerRound = 200;

// A host opens the window on one thread, idles it from another and sets parameters from the
// first between editor calls: the idling thread draws the views, so the parameters are handed
// to its next idle and the setting thread touches no view.
TEST_F(EditorFixture, ParametersSetOnTheOpeningThreadOutsideEditorCallsShowAtTheNextIdleOfAnother) {
    qvtest::XvfbServer server;
    if (!server.ready()) GTEST_SKIP() << "no X server could be started";
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), &XCloseDisplay);
    ASSERT_NE(display, nullptr);
    make();
    HostWindow host(display.get());
    AEffect* record = effect().getAeffect();
    ASSERT_EQ(dispatch(record, vst::effEditOpen, host.parent()), 1);
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<bool> stop{false};
        std::thread idler([&] {
            while (!stop.load()) {
                dispatch(record, vst::effEditIdle);
                std::this_thread::sleep_for(kIdleGap);
            }
        });
        for (int i = 0; i < kSetsPerRound; ++i)
            for (int index : kDrawnParameters)
                record->setParameter(record, index, static_cast<float>((i + index + round) % 5) / 4.0f);
        stop.store(true);
        idler.join();
    }

    for (int index : kDrawnParameters) {
        const float other = effect().getParameter(index) < 0.5f ? 1.0f : 0.0f;
        record->setParameter(record, index, other);
        EXPECT_TRUE(editor->binding_pending(index)) << "parameter " << index << " did not wait for the idle";
    }
    std::thread([&] { dispatch(record, vst::effEditIdle); }).join();
    for (int index : kDrawnParameters) {
        EXPECT_FALSE(editor->binding_pending(index)) << index;
        ASSERT_NE(editor->control(index), nullptr) << index;
        EXPECT_EQ(editor->control(index)->getValue(), effect().getParameter(index)) << "parameter " << index;
    }
    dispatch(record, vst::effEditClose);
}

} // namespace
