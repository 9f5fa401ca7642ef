// Waits that last as long as the work they wait for keeps moving. An offline render waits for
// an IR preparation and for the engine's worker rather than going on without them, so that what
// it renders does not depend on the machine's speed; such a wait ends when that work stands
// still, not after a fixed total (a long IR on a busy machine takes as long as it takes).
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// How long work may stand still, without a single step of progress, before a wait for it
// ends: far longer than a step of a healthy preparation or worker pass lasts on a busy machine
// (each counts every few milliseconds of its work), yet a read that hangs does not hang the
// host that waits.
constexpr std::chrono::milliseconds kStallLimit{20000};

// The count a long computation raises as it goes, read by those who wait for it. [any thread]
class ProgressCount {
  public:
    void bump() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t value() const noexcept { return count_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::uint64_t> count_{0};
};

// Waits through `wait_slice(slice)` (true: what the caller waits for has come, or its wait is
// over) slice after slice for as long as `progress()` keeps changing. true when a slice ended
// the wait; false once the progress has stood still for `stall_limit`. [any thread]
template <typename WaitSlice, typename Progress>
bool wait_while_progressing(WaitSlice&& wait_slice, Progress&& progress,
                            std::chrono::milliseconds stall_limit, std::chrono::milliseconds slice) {
    using Clock = std::chrono::steady_clock;
    slice = std::max(slice, std::chrono::milliseconds(1));
    std::uint64_t seen = progress();
    Clock::time_point moved = Clock::now();
    for (;;) {
        if (wait_slice(slice)) return true;
        const std::uint64_t now_seen = progress();
        const Clock::time_point now = Clock::now();
        if (now_seen != seen) {
            seen = now_seen;
            moved = now;
        } else if (now - moved >= stall_limit) {
            return false;
        }
    }
}

// Wakes the threads that wait for a state another thread changes: the changer stores the state
// (atomics) first and wakes after, and a waiter reads it under the signal's mutex before each
// sleep, so no wake is lost. The mutex is taken by nothing else and nothing is taken under it.
class ChangeSignal {
  public:
    // After a change of what the waiters read. [any thread]
    void wake() {
        { std::lock_guard lock(mutex_); }
        changed_.notify_all();
    }
    // Waits until `ready()` for as long as `progress()` keeps changing (re-read every `slice`);
    // false when progress stood still for `stall_limit` first. [any thread but a real-time one]
    template <typename Ready, typename Progress>
    bool wait_while_progressing(Ready&& ready, Progress&& progress, std::chrono::milliseconds stall_limit,
                                std::chrono::milliseconds slice) {
        std::unique_lock lock(mutex_);
        return platform::wait_while_progressing(
            [&](std::chrono::milliseconds each) { return changed_.wait_for(lock, each, ready); }, progress,
            stall_limit, slice);
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

} // namespace platform
