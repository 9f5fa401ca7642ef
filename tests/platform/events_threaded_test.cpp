#include "platform/notice_queue.h"
#include "platform/sync_primitives.h"
#include "test_support.h"

#include <atomic>
#include <gtest/gtest.h>

TEST(Event, SetBeforeWaitIsKeptForOneWait) {
    platform::Event event;
    event.set();
    EXPECT_TRUE(event.wait_for(0));
    EXPECT_FALSE(event.wait_for(0));
}

TEST(Event, SeveralSetsReleaseOneWait) {
    platform::Event event;
    event.set();
    event.set();
    event.set();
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
    released.wait(0);
    // The one release consumed the set: nothing is left that could release the other waiter.
    EXPECT_FALSE(event.wait_for(0));
    EXPECT_EQ(released.load(), 1);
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
    DeleteCriticalSection(&slot);
}

TEST(MessageBox, ScriptedQuestionsAndNoticesFromOtherThreads) {
    qvtest::ScopedScriptedSink sink;
    sink->answer_next(true);
    EXPECT_EQ(MessageBoxA(nullptr, "Overwrite file?", "Caption", 1), 1);
    EXPECT_EQ(MessageBoxA(nullptr, "Again?", "Caption", 1), 0); // unscripted: No

    // A worker's notice is queued, never waits for an answer: the join returns.
    platform::Thread t;
    ASSERT_TRUE(t.start([] { EXPECT_EQ(MessageBoxA(nullptr, "from a worker", "Caption", 0), 0); }));
    t.join();

    const auto messages = sink->messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(messages[0].question);
    EXPECT_EQ(messages[2].text, "from a worker");
    EXPECT_FALSE(messages[2].question);
}
