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

struct AlignedDeleter {
    void operator()(void* p) const noexcept { aligned_free(p); }
};

// An owning, zero-initialised, aligned float array.
class AlignedFloats {
  public:
    AlignedFloats() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit AlignedFloats(std::size_t count, std::size_t alignment = kSampleAlign) {
        reset(count, alignment);
    }

    void reset(std::size_t count, std::size_t alignment = kSampleAlign) {
        reset_unfilled(count, alignment);
        std::memset(data_.get(), 0, count * sizeof(float));
    }
    // As reset(), but the values are left as they come: for a buffer its owner fills before
    // any read, so that it is written once.
    void reset_unfilled(std::size_t count, std::size_t alignment = kSampleAlign) {
        if (count > (static_cast<std::size_t>(-1) / sizeof(float))) throw std::bad_alloc();
        void* p = aligned_alloc_bytes(count * sizeof(float), alignment);
        if (p == nullptr) throw std::bad_alloc();
        data_.reset(static_cast<float*>(p));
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
