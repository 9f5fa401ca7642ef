/*
 * Tests the Windows-style synchronisation and message-box calls that platform provides.
 * platform::Event is auto-reset: each set lets one wait through, and sets made before a wait do
 * not add up. platform::CriticalSection can be entered again by its holder and opens to other
 * threads only after the last unlock. MessageBoxA goes through the current message sink, which
 * answers questions as scripted and takes notices from worker threads without blocking them; a
 * gated sink holds the first notice so the bounded queue fills and its overflow count can be
 * checked.
 */
#include "platform/notice_queue.h"
#include "platform/sync_primitives.h"
#include "test_support.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

TEST(Event, SetBeforeWaitIsKeptForOneWait) {
    platform::Event event;
    event.set();
    EXPECT_TRUE(event.wait_for(0));
    // The first wait used up the set.
    EXPECT_FALSE(event.wait_for(0));
}

TEST(Event, SeveralSetsReleaseOneWait) {
    platform::Event event;
    event.set();
    event.set();
    event.set();
    // Three sets before any wait count as one.
    EXPECT_TRUE(event.wait_for(0));
    EXPECT_FALSE(event.wait_for(0));
}

TEST(Event, InitialStateAndManualResetFlag) {
    platform::Event initially_set(true);
    EXPECT_TRUE(initially_set.wait_for(0));
    EXPECT_FALSE(initially_set.wait_for(0));

    void* manual = CreateEvent(nullptr, 1, 0, nullptr);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, -1), 0);
    // The manual-reset argument of 1 has no effect: the successful wait reset the event, so this
    // wait times out.
    EXPECT_EQ(WaitForSingleObject(manual, 10), kWaitTimeout); // still auto-reset
    CloseHandle(manual);
}

TEST(Event, OneSetReleasesExactlyOneOfTwoWaiters) {
    platform::Event event;
    std::atomic<int> released{0};
    platform::Thread a, b;
    auto waiter = [&] {
        event.wait();
        released.fetch_add(1);
        released.notify_all();
    };
    ASSERT_TRUE(a.start(waiter));
    ASSERT_TRUE(b.start(waiter));
    event.set();
    // Blocks until released is no longer 0, that is, until one waiter is through.
    released.wait(0);
    // The one release consumed the set: nothing is left that could release the other waiter.
    EXPECT_FALSE(event.wait_for(0));
    EXPECT_EQ(released.load(), 1);
    // A second set releases the remaining waiter, so both joins return.
    event.set();
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 2);
}

TEST(CriticalSection, RecursiveHoldBlocksOthersUntilLastLeave) {
    platform::CriticalSection cs;
    cs.lock();
    cs.lock();
    cs.unlock();
    // The check runs on another thread because try_lock by the holder itself would succeed
    // recursively.
    auto other_may_enter = [&] {
        bool entered = false;
        platform::Thread other;
        EXPECT_TRUE(other.start([&] {
            entered = cs.try_lock();
            if (entered) cs.unlock();
        }));
        other.join();
        return entered;
    };
    EXPECT_FALSE(other_may_enter()) << "one hold is left";
    cs.unlock();
    EXPECT_TRUE(other_may_enter());
}

TEST(CriticalSection, DeleteNullsTheSlotAndTwiceIsHarmless) {
    void* slot = nullptr;
    InitializeCriticalSection(&slot);
    EnterCriticalSection(&slot);
    LeaveCriticalSection(&slot);
    DeleteCriticalSection(&slot);
    EXPECT_EQ(slot, nullptr);
    // The slot is null now, so the second delete must do nothing.
    DeleteCriticalSection(&slot);
}

TEST(MessageBox, ScriptedQuestionsAndNoticesFromOtherThreads) {
    qvtest::ScopedScriptedSink sink;
    sink->answer_next(true);
    EXPECT_EQ(MessageBoxA(nullptr, "Overwrite file?", "Caption", 1), 1);
    // answer_next scripted only one answer; an unscripted question is answered No (0).
    EXPECT_EQ(MessageBoxA(nullptr, "Again?", "Caption", 1), 0); // unscripted: No

    // A worker's notice is queued, never waits for an answer: the join returns.
    platform::Thread t;
    ASSERT_TRUE(t.start([] { EXPECT_EQ(MessageBoxA(nullptr, "from a worker", "Caption", 0), 0); }));
    // The worker's notice returns 0 at once, and messages then lists both questions and the
    // notice, in that order.
    t.join();

    const auto messages = sink->messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(messages[0].question);
    EXPECT_EQ(messages[2].text, "from a worker");
    EXPECT_FALSE(messages[2].question);
}

namespace {

// A sink whose first notice waits until released: meanwhile the queue fills as it does behind
// a desktop that is slow to show a message.
class GatedSink : public platform::MessageSink {
  public:
    // Marks entry and wakes wait_until_held, then blocks until open(); changed_.wait releases
    // mutex_ meanwhile, so the test thread can still lock it.
    void notice(std::string_view, std::string_view text) override {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        texts_.emplace_back(text);
    }
    bool question(std::string_view, std::string_view) override { return false; }
    void wait_until_held() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> texts() {
        std::lock_guard lock(mutex_);
        return texts_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false, open_ = false;
    std::vector<std::string> texts_;
};

} // namespace

// A flood of notices: the queue shows what fits, and one last notice counts the rest, so that
// nothing is lost without a word.
TEST(MessageBox, WhatAFloodDidNotFitIsCounted) {
    auto sink = std::make_shared<GatedSink>();
    platform::set_message_sink(sink);
    // The first notice is held inside the sink, so the next 100 can only queue: 32 fit and 68 are
    // refused.
    MessageBoxA(nullptr, "first", "Caption", 0);
    sink->wait_until_held();
    // The drop counter runs across the whole process, so only its increase during this test is
    // compared.
    const unsigned long dropped_before = platform::dropped_notices();
    constexpr int kQueued = 32, kSent = 100;
    for (int i = 0; i < kSent; ++i)
        MessageBoxA(nullptr, ("notice " + std::to_string(i)).c_str(), "Caption", 0);
    sink->open();
    platform::flush_notices();
    // Resetting the sink keeps the gated sink out of any later message call.
    platform::set_message_sink(nullptr);
    const auto texts = sink->texts();
    ASSERT_EQ(texts.size(), 1u + kQueued + 1u);
    EXPECT_EQ(texts[1], "notice 0");
    EXPECT_EQ(texts[kQueued], "notice " + std::to_string(kQueued - 1));
    const unsigned long refused = kSent - kQueued; // those that found no room
    // The last text must begin with the count of refused notices, here "68 more messages".
    EXPECT_EQ(texts.back().rfind(std::to_string(refused) + " more messages", 0), 0u) << texts.back();
    EXPECT_EQ(platform::dropped_notices() - dropped_before, refused);
}
