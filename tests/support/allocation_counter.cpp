/*
 * Replaces the global operator new and delete so that allocations made on a thread while a
 * ScopedAllocationCount lives on it are counted. The counter raises a thread-local arming depth
 * for its lifetime and reports the allocations made since it was constructed, so nested counters
 * each see their own share. Frees are never counted: every form allocates with malloc or
 * aligned_alloc and releases with free.
 */
#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
// Thread-local, so that the IR thread and the engines' workers allocating meanwhile never count.
thread_local int armed = 0;
// Never reset: each counter keeps its own starting value and subtracts it.
thread_local std::size_t allocations = 0;

void* allocate(std::size_t size) {
    if (armed > 0) ++allocations;
    // A zero-byte request asks malloc for one byte, so a null result means only exhaustion and
    // each new returns a distinct pointer.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
    if (armed > 0) ++allocations;
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc needs a size that is a multiple of the alignment: 100 bytes at 64 rounds to
    // (100 + 63) / 64 * 64 = 128, and 0 becomes one alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded)) return p;
    throw std::bad_alloc();
}
} // namespace

namespace qvtest {
ScopedAllocationCount::ScopedAllocationCount() : start_(allocations) {
    ++armed;
}
ScopedAllocationCount::~ScopedAllocationCount() {
    --armed;
}
// Read on the thread that made the counter; any other thread would see its own allocations
// instead.
std::size_t ScopedAllocationCount::count() const {
    return allocations - start_;
}
} // namespace qvtest

// Every replaceable form, so that each allocation is freed by its own kind of release (the
// sanitizers check that pairing).
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) {
    return allocate_aligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return allocate_aligned(size, a);
}
// Memory from malloc and from aligned_alloc both go back through free, so the size and alignment
// arguments go unused.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return allocate_aligned(size, a);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return allocate_aligned(size, a);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
