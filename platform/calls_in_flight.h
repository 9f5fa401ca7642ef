// The calls of one kind under way in an object, so that the thread that frees it can let them
// leave first: a host that closes an effect from one thread while its audio call is still inside
// (released from a wait by that close) must not free what the call goes on to use. The calls
// only count, atomically: they take no lock and never wait.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {

class CallsInFlight {
  public:
    // One call, from its first use of the object to its last. [the calls' thread]
    class Scope {
      public:
        explicit Scope(CallsInFlight& calls) noexcept : calls_(calls), thread_(std::this_thread::get_id()) {
            calls_.thread_.store(thread_);
            calls_.count_.fetch_add(1);
        }
        ~Scope() {
            std::thread::id mine = thread_;
            calls_.thread_.compare_exchange_strong(mine, std::thread::id{});
            calls_.count_.fetch_sub(1); // the last use of the object by this call
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        CallsInFlight& calls_;
        const std::thread::id thread_;
    };

    // Returns once no call of another thread is under way: a call made by the waiting thread
    // itself (a host that closes from inside its own audio call) is not waited for. The calls
    // must be able to end meanwhile (their waits released). [any thread]
    void wait_until_left() const {
        const int own = thread_.load() == std::this_thread::get_id() ? 1 : 0;
        while (count_.load() > own)
            std::this_thread::sleep_for(kPoll);
    }

  private:
    // A closing thread looks this often: the audio thread never wakes anyone.
    static constexpr std::chrono::milliseconds kPoll{1};

    std::atomic<int> count_{0};
    // The thread of the call last begun, while it is under way (the host's audio thread).
    std::atomic<std::thread::id> thread_{};
    static_assert(std::atomic<std::thread::id>::is_always_lock_free, "the audio thread takes no lock here");
};

} // namespace platform
