// A program selected on a host thread hands its folder to the browser, which the UI thread
// lists at its idle.
#include "editor/browser/file_browser_model.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <latch>
#include <thread>

namespace {

TEST(BrowserThreads, FoldersPostedFromAHostThreadAreListedOnTheUiThread) {
    qvtest::TempDir dir;
    for (int i = 0; i < 4; ++i)
        dir.write("f" + std::to_string(i) + "/a.wav");
    browser::FileBrowserModel model;
    std::latch started(1);
    std::atomic<bool> done{false};
    std::thread host([&] {
        started.count_down();
        for (int i = 0; i < 400; ++i)
            model.post_folder(dir.str() + "/f" + std::to_string(i % 4));
        done = true;
    });
    started.wait();
    while (!done) {
        if (auto folder = model.take_posted_folder()) {
            model.browser_path = *folder;
            model.populate(std::nullopt);
            EXPECT_EQ(model.rows(), 1);
        }
    }
    host.join();
    if (auto folder = model.take_posted_folder()) model.browser_path = *folder;
    EXPECT_EQ(model.browser_path, dir.str() + "/f3");
}

} // namespace
