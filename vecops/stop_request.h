// How a long computation on the IR thread (a file read, a conversion, a pass over a long IR)
// learns that its result is no longer wanted: its owner is closing and waits for the thread.
// It asks between its steps, and inside a long step at a grain of a few milliseconds, so that
// the owner never waits for more than about one step.
#pragma once

#include <atomic>
#include <functional>

namespace vecops {

// What a stopped computation throws. Deliberately not a std::exception: no handler of
// failures on the way (a notice, a retry, a fallback IR) may take a stop for one.
struct Stopped {};

// A view of the owner's running flag: the stop is requested once the flag is false. The
// default object is never stopped. Cheap to copy; the flag must outlive every copy.
class StopRequest {
  public:
    StopRequest() = default;
    explicit StopRequest(const std::atomic<bool>& running) : running_(&running) {}
    // Test seam: `asked` (when it holds a function) runs at every question, before the flag is
    // read, so that a test can raise the stop at a known point of a computation. It must
    // outlive every copy.
    StopRequest(const std::atomic<bool>& running, const std::function<void()>& asked)
        : running_(&running), asked_(&asked) {}

    bool requested() const {
        if (asked_ != nullptr && *asked_) (*asked_)();
        return running_ != nullptr && !running_->load(std::memory_order_relaxed);
    }
    // Throws Stopped once the stop is requested. [the computing thread]
    void check() const {
        if (requested()) throw Stopped{};
    }

  private:
    const std::atomic<bool>* running_ = nullptr;
    const std::function<void()>* asked_ = nullptr;
};

} // namespace vecops
