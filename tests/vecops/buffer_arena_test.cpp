#include "vecops/buffer_arena.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <new>

namespace {

// Whether the arena faults its pages in itself or leaves that to its owner, the buffers read
// as zeros.
TEST(BufferArena, CarvesZeroedAlignedBuffersSideBySideUntilFull) {
    using Faulting = vecops::BufferArena::Faulting;
    const std::size_t sizes[] = {1, 20, 4100, 16};
    std::size_t total = 0;
    for (std::size_t n : sizes)
        total += vecops::BufferArena::carve_size(n);
    for (Faulting faulting : {Faulting::every_page, Faulting::by_owner}) {
        vecops::BufferArena arena(total, faulting);
        float* previous_end = nullptr;
        for (std::size_t n : sizes) {
            float* buffer = arena.take(n);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % 64, 0u);
            if (previous_end != nullptr) {
                EXPECT_EQ(buffer, previous_end); // contiguous
            }
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(buffer[i], 0.0f);
            buffer[n - 1] = 1.0f; // writable
            previous_end = buffer + vecops::BufferArena::carve_size(n);
        }
        EXPECT_THROW(arena.take(1), std::bad_alloc);
    }
}

} // namespace
