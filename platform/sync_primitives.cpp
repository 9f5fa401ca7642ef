/*
 * Maps Windows-style critical sections, events and thread priorities onto the C++ standard library
 * and pthreads. A critical section is a recursive_mutex allocated into a slot the caller holds,
 * locked and unlocked through that slot, and deleted once. An event is an auto-reset flag guarded
 * by a mutex and condition variable: SetEvent raises it and wakes every waiter, and a wait that
 * succeeds lowers it. Thread starts one std::thread and joins it from any thread but itself.
 */
#include "platform/sync_primitives.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <sched.h>

// ---------------------------------------------------------------- critical sections

int InitializeCriticalSection(void** slot) {
    *slot = new std::recursive_mutex();
    // Always 0. A failed allocation throws std::bad_alloc instead of returning.
    return 0;
}

int EnterCriticalSection(void** slot) {
    // Recursive, so the owning thread may enter again, but each Enter needs a matching Leave.
    static_cast<std::recursive_mutex*>(*slot)->lock();
    return 0;
}

int LeaveCriticalSection(void** slot) {
    static_cast<std::recursive_mutex*>(*slot)->unlock();
    return 0;
}

void DeleteCriticalSection(void** slot) {
    // A null slot or an already-deleted section is ignored, and nulling the slot makes a second
    // call do nothing.
    if (slot == nullptr || *slot == nullptr) return;
    delete static_cast<std::recursive_mutex*>(*slot);
    *slot = nullptr;
}

bool platform::CriticalSection::try_lock() {
    return static_cast<std::recursive_mutex*>(slot_)->try_lock();
}

// ---------------------------------------------------------------- events

namespace {
struct EventBlock {
    std::condition_variable condition;
    std::mutex mutex;
    bool signalled = false;
};
} // namespace

void* CreateEvent(void*, int, int initial_state, const char*) {
    auto* block = new EventBlock();
    // Only exactly 1 starts the event signalled; any other value leaves it clear.
    if (initial_state == 1) block->signalled = true;
    return block;
}

bool SetEvent(void* event) {
    auto* block = static_cast<EventBlock*>(event);
    {
        // The flag is set under the lock, so a waiter between its predicate check and its sleep
        // cannot miss it. Notifying after release saves waking a waiter into a held mutex.
        std::lock_guard lock(block->mutex);
        block->signalled = true;
    }
    block->condition.notify_all();
    return true;
}

int WaitForSingleObject(void* event, int timeout_ms) {
    auto* block = static_cast<EventBlock*>(event);
    std::unique_lock lock(block->mutex);
    // A negative time-out waits without limit.
    if (timeout_ms < 0) {
        block->condition.wait(lock, [block] { return block->signalled; });
    } else if (!block->condition.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                          [block] { return block->signalled; })) {
        // Returned when the flag is still clear at the deadline; the flag is left as it is.
        return kWaitTimeout;
    }
    // Auto-reset: the first woken waiter clears the flag, so one SetEvent releases only one
    // waiter. The others find it clear and keep waiting.
    block->signalled = false;
    return 0;
}

void CloseHandle(void* event) {
    delete static_cast<EventBlock*>(event);
}

// ---------------------------------------------------------------- threads

int GetThreadPriority(pthread_t thread) {
    int policy = 0;
    sched_param param{};
    // A failed query reads as priority 0.
    if (pthread_getschedparam(thread, &policy, &param) != 0) return 0;
    return param.sched_priority;
}

int SetThreadPriority(pthread_t thread, int priority) {
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(thread, &policy, &param) == 0) {
        param.sched_priority = priority;
        pthread_setschedparam(thread, policy, &param); // a refusal is not reported
    }
    // Returns 1 whatever happened.
    return 1;
}

bool platform::Thread::start(std::function<void()> body) {
    // A thread that has finished but was never joined is still joinable, so it must be joined
    // before start is called again.
    if (thread_.joinable()) return false;
    try {
        thread_ = std::thread(std::move(body));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void platform::Thread::join() {
    // Joining from the thread itself is skipped, since std::thread::join would throw there.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}
