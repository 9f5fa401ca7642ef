// The display's out-of-date flag is set by other threads (the IR thread, parameter changes on
// host threads) while the UI thread repaints.
#include "display_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

namespace {

using namespace VSTGUI;

TEST(DisplayThreads, MarkedFromAnotherThreadWhileRepainting) {
    qvtest::FakeSource source;
    qvtest::FakeEditor editor;
    auto panel = qvtest::make_panel(source, editor);
    auto* window = new COffscreenContext(nullptr, 599, 200, kBlackCColor);
    std::latch started(1);
    std::atomic<bool> done{false};
    std::thread marker([&] {
        started.count_down();
        for (int i = 0; i < 2000; ++i)
            panel->set_oc_dirty();
        done = true;
    });
    started.wait();
    while (!done)
        panel->draw(window);
    marker.join();
    panel->set_oc_dirty();
    panel->draw(window);
    EXPECT_FALSE(panel->is_oc_dirty());
    window->forget();
}

} // namespace
