#include "vecops/buffer_arena.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace vecops {

namespace {

constexpr std::size_t kAlignFloats = 16; // 64 bytes

std::size_t rounded(std::size_t floats) {
    return (floats + kAlignFloats - 1) / kAlignFloats * kAlignFloats;
}

// Under AddressSanitizer each buffer is followed by a poisoned gap, so that an overrun into
// the next buffer is still caught as it would be between separate allocations.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kRedZoneFloats = kAlignFloats;
void poison(const float* p, std::size_t floats) {
    ASAN_POISON_MEMORY_REGION(p, floats * sizeof(float));
}
void unpoison(const void* p, std::size_t bytes) {
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
}
#else
constexpr std::size_t kRedZoneFloats = 0;
void poison(const float*, std::size_t) {}
void unpoison(const void*, std::size_t) {}
#endif

} // namespace

std::size_t BufferArena::carve_size(std::size_t floats) {
    return rounded(floats) + kRedZoneFloats;
}

BufferArena::BufferArena(std::size_t floats, Faulting faulting) : capacity_(carve_size(floats)) {
    if (capacity_ > (SIZE_MAX - 2 * kHugePage) / sizeof(float)) throw std::bad_alloc();
    const std::size_t bytes = (capacity_ * sizeof(float) + kHugePage - 1) / kHugePage * kHugePage;
    // Anonymous memory comes zeroed. One huge page more than needed, so that the start can
    // be moved to a 2 MB boundary; the rest is given back.
    mapped_bytes_ = bytes + kHugePage;
    void* mapping = mmap(nullptr, mapped_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(mapping, aligned - start);
    const std::size_t tail = mapped_bytes_ - (aligned - start) - bytes;
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    mapping_ = reinterpret_cast<void*>(aligned);
    mapped_bytes_ = bytes;
    madvise(mapping_, mapped_bytes_, MADV_HUGEPAGE); // refused: ordinary pages, which work as well
    base_ = static_cast<float*>(mapping_);
    // Touched here, so that no page is first faulted in on the audio thread.
    if (faulting == Faulting::every_page) std::memset(mapping_, 0, mapped_bytes_);
}

BufferArena::~BufferArena() {
    if (mapping_ == nullptr) return;
    unpoison(mapping_, mapped_bytes_);
    munmap(mapping_, mapped_bytes_);
}

float* BufferArena::take(std::size_t floats) {
    const std::size_t room = carve_size(floats);
    if (room > capacity_ - used_) throw std::bad_alloc();
    float* buffer = base_ + used_;
    used_ += room;
    // From the end of the buffer (to AddressSanitizer's 8-byte granule) to the next one.
    const std::size_t end = (floats + 1) / 2 * 2;
    if (kRedZoneFloats > 0) poison(buffer + end, room - end);
    return buffer;
}

} // namespace vecops
