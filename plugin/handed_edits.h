// Host edits handed to the thread that holds the record lock, so that the thread editing never
// waits for it (a thread preempted inside the shortest hold keeps a waiter waiting until it runs
// again). One slot per parameter index holds the last value handed over and whether it is still
// to be stored: a hand-over is wait-free and never runs out of room (a second edit of an index
// not yet stored replaces the first, which it would have overwritten anyway), and no edit is
// stored twice. The holder stores them all before it releases the lock.
#pragma once

#include "plugin/parameter_ids.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <optional>

namespace plugin {

class HandedEdits {
  public:
    // Hands over `value` for `index` (0..kNumParameterIndices-1). [any thread]
    void push(int index, float value);
    // The value handed over for `index` and not yet stored, if any. [any thread]
    std::optional<float> value_of(int index) const;
    // Whether anything handed over may still be waiting. [any thread]
    bool any() const;
    // Calls store(index, value) for every edit handed over and not yet stored, lowest index
    // first; an edit handed over meanwhile may be left for the next take. The slot is cleared
    // after the store, so a reader that finds it clear finds the value stored. [record lock holder]
    template <typename Store> void take(Store&& store);

  private:
    static constexpr std::uint64_t kWaiting = std::uint64_t{1} << 32;
    static constexpr int kMarkBits = 64;
    // The value's bits, and kWaiting while it is still to be stored.
    std::array<std::atomic<std::uint64_t>, kNumParameterIndices> slots_{};
    // A bit per index whose slot may be waiting: set after the slot, cleared before it is read.
    std::array<std::atomic<std::uint64_t>, (kNumParameterIndices + kMarkBits - 1) / kMarkBits> marks_{};
};

template <typename Store> void HandedEdits::take(Store&& store) {
    for (std::size_t word = 0; word < marks_.size(); ++word) {
        std::uint64_t marked = marks_[word].exchange(0);
        while (marked != 0) {
            const int index = static_cast<int>(word) * kMarkBits + std::countr_zero(marked);
            marked &= marked - 1;
            std::uint64_t slot = slots_[static_cast<std::size_t>(index)].load();
            if ((slot & kWaiting) == 0) continue;
            store(index, std::bit_cast<float>(static_cast<std::uint32_t>(slot)));
            // Not cleared when another edit of the index came meanwhile: its mark brings it
            // to the next take.
            slots_[static_cast<std::size_t>(index)].compare_exchange_strong(slot, slot & ~kWaiting);
        }
    }
}

} // namespace plugin
