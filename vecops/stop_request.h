// How a long computation on the IR thread (a file read, a conversion, a pass over a long IR)
// learns that its result is no longer wanted: its owner is closing and waits for the thread.
// It asks between its steps, and inside a long step at a grain of a few milliseconds, so that
// the owner never waits for more than about one step. Each question also counts as progress for
// those who wait for the computation's result (an offline render waiting for its IR).
#pragma once

#include "platform/progress_wait.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace vecops {

// What a stopped computation throws. Deliberately not a std::exception: no handler of
// failures on the way (a notice, a retry, a fallback IR) may take a stop for one.
struct Stopped {};

// A view of the owner's running flag: the stop is requested once the flag is false. The
// default object is never stopped. Cheap to copy; the flag (and the progress count, when
// given) must outlive every copy.
class StopRequest {
  public:
    StopRequest() = default;
    // `progress`, when given, is raised at every question.
    explicit StopRequest(const std::atomic<bool>& running, platform::ProgressCount* progress = nullptr)
        : running_(&running), progress_(progress) {}
    // Test seam: `asked` (when it holds a function) runs at every question, before the flag is
    // read, so that a test can raise the stop at a known point of a computation. It must
    // outlive every copy.
    StopRequest(const std::atomic<bool>& running, const std::function<void()>& asked,
                platform::ProgressCount* progress = nullptr)
        : running_(&running), asked_(&asked), progress_(progress) {}

    bool requested() const {
        if (progress_ != nullptr) progress_->bump();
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
    platform::ProgressCount* progress_ = nullptr;
};

// Samples per channel a pass over a long IR covers between two questions: the grain of the
// loader's reads and of the copies, a few milliseconds of simple work. At the longest IR a
// pass covers some 11.5 million samples per channel: asked only between the steps, a closing
// effect would wait for a whole pass.
constexpr std::int64_t kStopGrain = std::int64_t{1} << 16;

// Runs `piece(begin, end)` over [0, count) in consecutive pieces of at most `grain` (at least
// 1), asking `stop` before each: a stop ends the walk between two pieces with Stopped. A piece
// that returns bool ends the walk early by returning false.
template <typename Piece>
void for_each_piece(std::int64_t count, const StopRequest& stop, Piece&& piece,
                    std::int64_t grain = kStopGrain) {
    grain = std::max<std::int64_t>(grain, 1);
    for (std::int64_t begin = 0; begin < count; begin += grain) {
        stop.check();
        const std::int64_t end = std::min(count, begin + grain);
        if constexpr (std::is_same_v<std::invoke_result_t<Piece&, std::int64_t, std::int64_t>, bool>) {
            if (!piece(begin, end)) return;
        } else {
            piece(begin, end);
        }
    }
}

} // namespace vecops
