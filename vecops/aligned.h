// Aligned buffers: 32 bytes for sample buffers, 64 from the signal-processing allocator,
// 128 for FFT work buffers.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>

namespace vecops {

constexpr std::size_t kSampleAlign = 32;
constexpr std::size_t kDspAlign = 64;
constexpr std::size_t kFftAlign = 128;

// Returns nullptr on failure (callers name the buffer in their error text).
inline void* aligned_alloc_bytes(std::size_t bytes, std::size_t alignment) noexcept {
    if (bytes == 0) bytes = alignment;
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    if (rounded < bytes) return nullptr;
    return std::aligned_alloc(alignment, rounded);
}

inline void aligned_free(void* p) noexcept {
    std::free(p);
}

// Buffers of this size and more (an IR's channels, its work copies) come straight from the
// kernel: they are zero without being written (reset_lazily_zeroed), and their memory goes
// back to the system the moment they are freed, instead of staying with the process in the
// middle of its heap.
// (Under AddressSanitizer every buffer comes from the heap, where overruns are caught.)
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kMappedBufferBytes = static_cast<std::size_t>(-1);
#else
constexpr std::size_t kMappedBufferBytes = std::size_t{1} << 20;
#endif

// Fresh zero pages of at least `bytes` (page-aligned); nullptr on failure. `mapped` receives
// the length to unmap.
void* map_zeroed_bytes(std::size_t bytes, std::size_t& mapped) noexcept;
void unmap_bytes(void* p, std::size_t mapped) noexcept;

struct AlignedDeleter {
    std::size_t mapped = 0; // 0: from the heap
    void operator()(void* p) const noexcept {
        if (mapped != 0)
            unmap_bytes(p, mapped);
        else
            aligned_free(p);
    }
};

// An owning, zero-initialised, aligned float array.
class AlignedFloats {
  public:
    AlignedFloats() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit AlignedFloats(std::size_t count, std::size_t alignment = kSampleAlign) {
        reset(count, alignment);
    }

    // Every page is written here, so none is first faulted in later (on the audio thread).
    void reset(std::size_t count, std::size_t alignment = kSampleAlign) {
        reset_unfilled(count, alignment);
        std::memset(data_.get(), 0, count * sizeof(float));
    }
    // As reset(), but a large buffer's fresh zero pages are not written: each becomes resident
    // where its owner first writes it, so never a buffer the audio thread uses.
    void reset_lazily_zeroed(std::size_t count, std::size_t alignment = kSampleAlign) {
        reset_unfilled(count, alignment);
        if (data_.get_deleter().mapped == 0) std::memset(data_.get(), 0, count * sizeof(float));
    }
    // As reset(), but the values are left as they come: for a buffer its owner fills before
    // any read, so that it is written once.
    void reset_unfilled(std::size_t count, std::size_t alignment = kSampleAlign) {
        if (count > (static_cast<std::size_t>(-1) / sizeof(float))) throw std::bad_alloc();
        const std::size_t bytes = count * sizeof(float);
        std::size_t mapped = 0;
        void* p = bytes >= kMappedBufferBytes ? map_zeroed_bytes(bytes, mapped)
                                              : aligned_alloc_bytes(bytes, alignment);
        if (p == nullptr) throw std::bad_alloc();
        data_ = std::unique_ptr<float, AlignedDeleter>(static_cast<float*>(p), AlignedDeleter{mapped});
        size_ = count;
    }
    void release() {
        data_.reset();
        size_ = 0;
    }

    float* data() noexcept { return data_.get(); }
    const float* data() const noexcept { return data_.get(); }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    float& operator[](std::size_t i) noexcept { return data_.get()[i]; }
    const float& operator[](std::size_t i) const noexcept { return data_.get()[i]; }
    std::span<float> span() noexcept { return {data_.get(), size_}; }
    std::span<const float> span() const noexcept { return {data_.get(), size_}; }

  private:
    std::unique_ptr<float, AlignedDeleter> data_;
    std::size_t size_ = 0;
};

} // namespace vecops
