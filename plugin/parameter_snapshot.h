// The host's reads of the current program's values (getParameter) beside a store of many
// words: while one is under way, a reader reads the values as they stood before it, taken by
// the storing thread, so it never sees a mix of two banks and never waits for the storing
// thread, which can be preempted in the middle. A sequence count tells a reader which to read
// (even: the records; odd: the values from before the store under way) and whether a store began
// or ended while it read. It reads again only then: a reader is held up by stores that make
// progress, never by one that has stopped. Two copies of the values take turns, so a store
// that begins never writes the copy that readers of the last store may still be reading.
#pragma once

#include "plugin/parameter_ids.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace plugin {

class ParameterSnapshot {
  public:
    // Before a store: takes live(index) for every value into the copy readers read until
    // end_stores. Stores are made one after another (under the record lock). [record lock holder]
    template <typename Live> void begin_stores(Live&& live);
    // After the store: readers read the records again. [record lock holder]
    void end_stores() {
        sequence_.store(sequence_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    // The value of `index` (0..kNumParameterFields-1): live(index) while no store is under way,
    // else its value from before the store. `live` reads the records word by word through their
    // atomic access. [any thread]
    template <typename Live> float read(int index, Live&& live) const;
    // Runs copy(), which reads record words through their atomic access, while no store is under
    // way; true when none began meanwhile (the copy is whole), false otherwise. [any thread]
    template <typename Reads> bool copy_beside_stores(Reads&& copy) const;

  private:
    using Copy = std::array<std::atomic<float>, kNumParameterFields>;
    const Copy& copy_of(std::uint64_t sequence) const { return copies_[(sequence / 2) % 2]; }
    Copy& copy_of(std::uint64_t sequence) { return copies_[(sequence / 2) % 2]; }

    std::array<Copy, 2> copies_{};
    std::atomic<std::uint64_t> sequence_{0};
};

template <typename Live> void ParameterSnapshot::begin_stores(Live&& live) {
    const std::uint64_t quiet = sequence_.load(std::memory_order_relaxed);
    Copy& copy = copy_of(quiet);
    // A reader that takes one of the values below from the copy an earlier store left sees the
    // count that store ended with (or a later one), not the one it began reading at.
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t i = 0; i < copy.size(); ++i)
        copy[i].store(live(static_cast<int>(i)), std::memory_order_relaxed);
    sequence_.store(quiet + 1, std::memory_order_release);
    // A reader that sees one of the stores after this sees the count odd too.
    std::atomic_thread_fence(std::memory_order_release);
}

template <typename Live> float ParameterSnapshot::read(int index, Live&& live) const {
    for (;;) {
        const std::uint64_t before = sequence_.load(std::memory_order_acquire);
        const float value =
            before % 2 != 0 ? copy_of(before)[static_cast<std::size_t>(index)].load(std::memory_order_relaxed)
                            : live(index);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == before) return value;
    }
}

template <typename Reads> bool ParameterSnapshot::copy_beside_stores(Reads&& copy) const {
    const std::uint64_t before = sequence_.load(std::memory_order_acquire);
    if (before % 2 != 0) return false;
    copy();
    std::atomic_thread_fence(std::memory_order_acquire);
    return sequence_.load(std::memory_order_relaxed) == before;
}

} // namespace plugin
