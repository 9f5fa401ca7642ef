#include "vecops/buffer_arena.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace vecops {

namespace {

constexpr std::size_t kAlignFloats = 16; // 64 bytes

} // namespace

std::size_t BufferArena::carve_size(std::size_t floats) {
    return (floats + kAlignFloats - 1) / kAlignFloats * kAlignFloats;
}

BufferArena::BufferArena(std::size_t floats) : capacity_(carve_size(floats)) {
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
    std::memset(mapping_, 0, mapped_bytes_);
}

BufferArena::~BufferArena() {
    if (mapping_ != nullptr) munmap(mapping_, mapped_bytes_);
}

float* BufferArena::take(std::size_t floats) {
    const std::size_t room = carve_size(floats);
    if (room > capacity_ - used_) throw std::bad_alloc();
    float* buffer = base_ + used_;
    used_ += room;
    return buffer;
}

} // namespace vecops
