// A set of equally long, 32-byte-aligned channel buffers with the array of channel pointers
// that processing calls take. Allocated once (set-up), only cleared while running.
#pragma once

#include "vecops/aligned.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace plugin {

class ChannelBuffers {
  public:
    ChannelBuffers() = default;
    ChannelBuffers(const ChannelBuffers&) = delete;
    ChannelBuffers& operator=(const ChannelBuffers&) = delete;

    // Allocates `channels` zeroed buffers of `frames` floats; an allocation failure throws
    // std::runtime_error with `failure_text`. [set-up]
    void allocate(int channels, int frames, const std::string& failure_text) {
        release();
        try {
            buffers_.resize(static_cast<std::size_t>(channels));
            pointers_.assign(static_cast<std::size_t>(channels), nullptr);
            for (int c = 0; c < channels; ++c) {
                buffers_[static_cast<std::size_t>(c)].reset(static_cast<std::size_t>(frames));
                pointers_[static_cast<std::size_t>(c)] = buffers_[static_cast<std::size_t>(c)].data();
            }
        } catch (const std::bad_alloc&) {
            release();
            throw std::runtime_error(failure_text);
        }
        frames_ = frames;
    }

    void release() {
        buffers_.clear();
        pointers_.clear();
        frames_ = 0;
    }

    // Zeroes every channel over its whole length. [any thread, under the processing lock]
    void clear() {
        for (auto& b : buffers_)
            std::memset(b.data(), 0, b.size() * sizeof(float));
    }

    float** channels() { return pointers_.empty() ? nullptr : pointers_.data(); }
    float* operator[](int c) { return pointers_[static_cast<std::size_t>(c)]; }
    int channel_count() const { return static_cast<int>(pointers_.size()); }
    int frames() const { return frames_; }
    bool allocated() const { return !pointers_.empty(); }

  private:
    std::vector<vecops::AlignedFloats> buffers_;
    std::vector<float*> pointers_;
    int frames_ = 0;
};

} // namespace plugin
