#include "platform/notice_queue.h"
#include "platform/sync_primitives.h"
#include "test_support.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

TEST(Event, SetBeforeWaitIsKeptForOneWait) {
    platform::Event event;
    event.set();
    EXPECT_TRUE(event.wait_for(0));
    EXPECT_FALSE(event.wait_for(20));
}

TEST(Event, SeveralSetsReleaseOneWait) {
    platform::Event event;
    event.set();
    event.set();
    event.set();
    EXPECT_TRUE(event.wait_for(0));
    EXPECT_FALSE(event.wait_for(20));
}

TEST(Event, InitialStateAndManualResetFlag) {
    platform::Event initially_set(true);
    EXPECT_TRUE(initially_set.wait_for(0));
    EXPECT_FALSE(initially_set.wait_for(0));

    void* manual = CreateEvent(nullptr, 1, 0, nullptr);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, -1), 0);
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
    };
    ASSERT_TRUE(a.start(waiter));
    ASSERT_TRUE(b.start(waiter));
    std::this_thread::sleep_for(30ms);
    event.set();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(released.load(), 1);
    event.set();
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 2);
}

TEST(CriticalSection, RecursiveHoldBlocksOthersUntilLastLeave) {
    platform::CriticalSection cs;
    std::atomic<bool> other_entered{false};
    cs.lock();
    cs.lock();
    platform::Thread other;
    ASSERT_TRUE(other.start([&] {
        platform::ScopedLock lock(cs);
        other_entered = true;
    }));
    cs.unlock();
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(other_entered.load());
    cs.unlock();
    other.join();
    EXPECT_TRUE(other_entered.load());
}

TEST(CriticalSection, DeleteNullsTheSlotAndTwiceIsHarmless) {
    void* slot = nullptr;
    InitializeCriticalSection(&slot);
    EnterCriticalSection(&slot);
    LeaveCriticalSection(&slot);
    DeleteCriticalSection(&slot);
    EXPECT_EQ(slot, nullptr);
    DeleteCriticalSection(&slot);
}

TEST(MessageBox, ScriptedQuestionsAndNoticesFromOtherThreads) {
    qvtest::ScopedScriptedSink sink;
    sink->answer_next(true);
    EXPECT_EQ(MessageBoxA(nullptr, "Overwrite file?", "Caption", 1), 1);
    EXPECT_EQ(MessageBoxA(nullptr, "Again?", "Caption", 1), 0); // unscripted: No

    platform::Thread t;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(t.start([] { EXPECT_EQ(MessageBoxA(nullptr, "from a worker", "Caption", 0), 0); }));
    t.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

    const auto messages = sink->messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(messages[0].question);
    EXPECT_EQ(messages[2].text, "from a worker");
    EXPECT_FALSE(messages[2].question);
}
