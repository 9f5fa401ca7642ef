// The calls of one kind under way in an object, so that the thread that frees it can let them
// leave first: a host that closes an effect from one thread while its audio call is still inside
// (released from a wait by that close) must not free what the call goes on to use. The calls
// only count and note their thread, atomically: they take no lock, never wait and allocate
// nothing.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

namespace platform {

class CallsInFlight {
  public:
    // One call, from its first use of the object to its last. [the calls' thread]
    class Scope {
      public:
        explicit Scope(CallsInFlight& calls) noexcept : calls_(calls), slot_(calls.claim_slot()) {}
        ~Scope() {
            if (slot_ != kNoSlot) calls_.threads_[slot_].store(std::thread::id{});
            calls_.count_.fetch_sub(1); // the last use of the object by this call
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        CallsInFlight& calls_;
        const std::size_t slot_;
    };

    // Returns once no call of another thread is under way: the calls the waiting thread itself
    // is inside (a host that closes from inside its own audio call) are not waited for, whatever
    // calls other threads began or ended meanwhile. The calls must be able to end meanwhile
    // (their waits released). [any thread]
    void wait_until_left() const {
        const int own = calls_of_this_thread();
        while (count_.load() > own)
            std::this_thread::sleep_for(kPoll);
    }

  private:
    // A closing thread looks this often: the audio thread never wakes anyone.
    static constexpr std::chrono::milliseconds kPoll{1};
    // Calls inside at once that note their thread; a host makes its audio calls into one
    // effect from one thread at a time, or a few. A call beyond them only counts, so a close
    // from inside it would wait for it.
    static constexpr std::size_t kThreadSlots = 16;
    static constexpr std::size_t kNoSlot = kThreadSlots;

    // Counts the call in, then notes its thread in a free slot (a slot is only ever set to
    // the thread that sets it, so each thread's own entries are its own to read).
    std::size_t claim_slot() noexcept {
        count_.fetch_add(1);
        const std::thread::id me = std::this_thread::get_id();
        for (std::size_t i = 0; i < kThreadSlots; ++i) {
            std::thread::id free{};
            if (threads_[i].compare_exchange_strong(free, me)) return i;
        }
        return kNoSlot;
    }
    int calls_of_this_thread() const {
        const std::thread::id me = std::this_thread::get_id();
        int own = 0;
        for (const auto& thread : threads_)
            if (thread.load() == me) ++own;
        return own;
    }

    std::atomic<int> count_{0};
    // The threads of the calls under way, one slot per call (empty: no call).
    std::array<std::atomic<std::thread::id>, kThreadSlots> threads_{};
    static_assert(std::atomic<std::thread::id>::is_always_lock_free, "the audio thread takes no lock here");
};

} // namespace platform
