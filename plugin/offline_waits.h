// The ends of the audio thread's waits in an offline render (the host renders offline, or its
// program changes block the audio). Such a call waits for a pending program change's IR
// preparation, and the engine for its worker at each hand-over, for as long as that work makes
// progress, so that a render does not depend on the machine's speed; a wait ends when what it
// waits for has come, when the host suspends or closes the effect, or when the work has stood
// still for the stall limit (a read that hangs).
#pragma once

#include "platform/progress_wait.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace plugin {

class OfflineWaits {
  public:
    // Raised by the IR preparation at each of its questions whether to stop. [IR thread]
    platform::ProgressCount& preparation_progress() { return preparation_progress_; }

    // After a change of what a waiter waits for (a program change ended). [any thread]
    void wake() { signal_.wake(); }
    // The host suspends the effect: every wait under way ends, and none begins until the
    // effect is resumed. [any thread but audio]
    void release() {
        released_.store(true);
        signal_.wake();
    }
    // The host closes the effect: the waits end for good. [any thread but audio]
    void close() {
        closed_.store(true);
        release();
    }
    // The effect is resumed: calls wait again (not after a close). [while suspended]
    void rearm() {
        if (!closed_.load()) released_.store(false);
    }
    // Set while the waits are released; the engine's hand-over waits read it. [any thread]
    const std::atomic<bool>& released() const { return released_; }
    std::chrono::milliseconds stall_limit() const { return std::chrono::milliseconds(stall_limit_ms.load()); }

    // Waits until `ended()` while `progress()` keeps moving, or until the waits are released.
    // A wait that gave up on work standing still is not begun again until the work has moved
    // (a preparation that has stopped for good costs one stall limit, not one per call). [audio,
    // or an export's render on the editor's thread]
    template <typename Ended, typename Progress> void wait(Ended&& ended, Progress&& progress) {
        if (ended() || released_.load()) return;
        if (stalled_.load() && progress() == stalled_at_.load()) return;
        stalled_.store(false);
        waits_begun_.fetch_add(1);
        const bool came = signal_.wait_while_progressing([&] { return released_.load() || ended(); },
                                                         progress, stall_limit(), kSlice);
        if (!came) {
            stalled_at_.store(progress());
            stalled_.store(true);
        }
    }

    // How many waits have begun to sleep, each after it read what it waits for (a host's other
    // threads may change that from then on). [any thread]
    unsigned waits_begun() const { return waits_begun_.load(); }

    // How long work may stand still before a wait ends (a test seam shortens it). [any thread]
    std::atomic<int> stall_limit_ms{static_cast<int>(platform::kStallLimit.count())};

  private:
    // How often a waiter reads the progress; the change it waits for wakes it at once.
    static constexpr std::chrono::milliseconds kSlice{50};

    platform::ProgressCount preparation_progress_;
    platform::ChangeSignal signal_;
    std::atomic<bool> released_{false};
    std::atomic<bool> closed_{false};
    // The progress when a wait last gave up on it (atomics: an export on the editor's thread
    // runs the audio path too).
    std::atomic<std::uint64_t> stalled_at_{0};
    std::atomic<bool> stalled_{false};
    std::atomic<unsigned> waits_begun_{0};
};

} // namespace plugin
