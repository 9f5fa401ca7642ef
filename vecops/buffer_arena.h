// One zeroed block of memory from which a set of sample buffers is carved: the buffers of a
// convolution's partitions lie side by side, on 2 MB pages where the system grants them, so
// that reaching them between processing calls costs few cache and TLB misses. The memory is
// fresh anonymous memory, zero whether or not it is touched: an owner that knows which
// buffers will run can leave the rest unfaulted (Faulting::by_owner) and touch only those.
#pragma once

#include <cstddef>

namespace vecops {

class BufferArena {
  public:
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    // every_page: all pages are written here, so none is first faulted in later (on the
    // audio thread). by_owner: no page is touched; the owner faults in what it uses.
    enum class Faulting { every_page, by_owner };

    // Room for `floats` floats, counted with carve_size(). Throws std::bad_alloc when the
    // memory cannot be had. Allocates: never on the audio thread. [any thread]
    explicit BufferArena(std::size_t floats, Faulting faulting = Faulting::every_page);
    ~BufferArena();
    BufferArena(const BufferArena&) = delete;
    BufferArena& operator=(const BufferArena&) = delete;

    // The room one buffer of `floats` floats takes: rounded up to the 64-byte alignment (and
    // a guard gap under AddressSanitizer).
    static std::size_t carve_size(std::size_t floats);
    // The next zeroed buffer of `floats` floats, 64-byte aligned; throws std::bad_alloc when
    // the arena is full. [the owner's thread]
    float* take(std::size_t floats);

  private:
    void* mapping_ = nullptr;
    std::size_t mapped_bytes_ = 0;
    float* base_ = nullptr;
    std::size_t capacity_ = 0; // floats
    std::size_t used_ = 0;     // floats
};

} // namespace vecops
