// The editor opcodes from several host threads at once, through the bundle's own entry point as a
// host calls them: the host's main thread opens the editor and closes it while a second thread
// idles it (with keys and size queries) every 2 ms and a third loads chunks and sets parameters.
// Run under AddressSanitizer and ThreadSanitizer: an idle beside or after a close must touch
// nothing the close released.
#include <gtest/gtest.h> // before Xlib, whose macros clash with it

#include "channel_wav.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"
#include "tools/qvhost/hosted_plugin.h"
#include "tools/qvhost/process_command.h"

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kIdleGap = 2ms;
// How long each round keeps the editor open before the main thread closes it.
constexpr std::chrono::milliseconds kOpenFor[] = {100ms, 500ms, 250ms, 150ms, 400ms, 200ms};
// Parameters the third thread sets: each has views on the open pages.
constexpr int kParameters[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10};
constexpr int kKeyA = 'a';

// A bundle loaded as a host loads it, with two bank chunks whose program 0 plays different IRs.
class HostThreads : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", (home_.path() / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home_.path() / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home_.path() / "cache").c_str(), 1);
        const std::string short_ir = (home_.path() / "short.wav").string();
        const std::string long_ir = (home_.path() / "long.wav").string();
        qvtest::write_wav(short_ir, {qvtest::random_floats(4800, 1), qvtest::random_floats(4800, 2)});
        qvtest::write_wav(long_ir, {qvtest::random_floats(24000, 3), qvtest::random_floats(24000, 4)});
        qvhost::HostOptions options;
        options.sample_rate = 48000.0f;
        plugin_ = std::make_unique<qvhost::HostedPlugin>(QV_BUNDLE_DIR, options);
        plugin_->resume();
        qvhost::set_program0_ir_files(*plugin_, long_ir, "");
        chunks_.push_back(plugin_->get_chunk(false));
        qvhost::set_program0_ir_files(*plugin_, short_ir, "");
        chunks_.push_back(plugin_->get_chunk(false));
    }
    void TearDown() override { plugin_.reset(); }

    // One round as the host runs it: the idling and loading threads running, the open on this
    // thread, the close after `open_for`, then the other threads stopped. Idles and keys arrive
    // before, during and after the open and the close.
    void round(void* parent, std::chrono::milliseconds open_for) {
        qvhost::HostedPlugin& plugin = *plugin_;
        std::atomic<bool> stop{false};
        std::thread idler([&] {
            while (!stop.load()) {
                plugin.dispatch(vst::effEditIdle);
                plugin.dispatch(vst::effEditKeyDown, kKeyA);
                plugin.dispatch(vst::effEditKeyUp, kKeyA);
                vst::ERect* rect = nullptr;
                if (plugin.dispatch(vst::effEditGetRect, 0, 0, &rect) && rect) {
                    // The rectangle stays readable after the call.
                    EXPECT_GT(rect->right - rect->left, 0);
                }
                std::this_thread::sleep_for(kIdleGap);
            }
        });
        std::thread loader([&] {
            for (unsigned i = 0; !stop.load(); ++i) {
                plugin.set_chunk(chunks_[i % chunks_.size()], false);
                for (int index : kParameters)
                    plugin.set_parameter(index,
                                         static_cast<float>((i + static_cast<unsigned>(index)) % 10) / 10.0f);
            }
        });
        std::this_thread::sleep_for(10 * kIdleGap);
        plugin.dispatch(vst::effEditOpen, 0, 0, parent);
        std::this_thread::sleep_for(open_for);
        plugin.dispatch(vst::effEditClose);
        std::this_thread::sleep_for(10 * kIdleGap);
        stop.store(true);
        idler.join();
        loader.join();
    }

    qvtest::TempDir home_;
    std::unique_ptr<qvhost::HostedPlugin> plugin_;
    std::vector<std::vector<unsigned char>> chunks_;
};

// The window the editor made inside `parent` (0 when there is none).
Window editor_window_in(Display* d, Window parent) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, parent, &root, &up, &children, &count)) return 0;
    const Window child = count > 0 ? children[count - 1] : 0;
    if (children) XFree(children);
    return child;
}

TEST_F(HostThreads, IdleKeysAndSizeOnOneThreadWhileAnotherOpensAndClosesTheEditorInAnXWindow) {
    qvtest::XvfbServer server;
    if (!server.ready()) GTEST_SKIP() << "no X server could be started";
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 623, 731, 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);
    for (auto open_for : kOpenFor) {
        round(reinterpret_cast<void*>(parent), open_for);
        // The close took the editor's window with it, and the idles after it made none.
        XSync(d, False);
        EXPECT_EQ(editor_window_in(d, parent), 0u);
    }
    // The editor opens again in the same window and shows itself.
    ASSERT_EQ(plugin_->dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
    plugin_->dispatch(vst::effEditIdle);
    XSync(d, False);
    EXPECT_NE(editor_window_in(d, parent), 0u);
    plugin_->dispatch(vst::effEditClose);
    XDestroyWindow(d, parent);
    XCloseDisplay(d);
}

TEST_F(HostThreads, IdleKeysAndSizeOnOneThreadWhileAnotherOpensAndClosesTheEditorOffScreen) {
    for (auto open_for : kOpenFor)
        round(nullptr, open_for);
}

} // namespace
