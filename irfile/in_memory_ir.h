// The in-memory IR: four channel buffers that every IR loader fills and the engine keeps as
// its raw IR cache. Channels 0 and 1 hold file A, channels 2 and 3 file B.
#pragma once

#include "vecops/aligned.h"
#include "vecops/stop_request.h"

#include <array>

namespace irfile {

constexpr int kIrChannels = 4;

struct InMemoryIr {
    // Each 32-byte aligned, buffer_length floats, zero wherever no sample was loaded; all empty
    // while nothing is allocated.
    std::array<vecops::AlignedFloats, kIrChannels> channels;
    int buffer_length = 0; // floats per channel
    int ir_length = 0;     // samples in use per channel, never above buffer_length
    int bit_depth = 0;     // 16, 24 or 32: the resolution of the source
    int sample_rate = 0;   // the rate stored in the source, before resampling

    bool allocated() const { return !channels[0].empty(); }
    float* channel(int c) { return channels[c].data(); }
    const float* channel(int c) const { return channels[c].data(); }
    // The four channel pointers, for the operations that take a channel array.
    std::array<float*, kIrChannels> channel_array();
    // Replaces the channels by four zeroed buffers of `floats` each (sets buffer_length); a
    // large one is fresh zero pages, resident only where it is written.
    // Throws std::bad_alloc; the IR is then left without channels.
    void allocate(int floats);
    void release();
};

// The default IR after a reported failure: four zeroed channels of 2n floats, buffer length 2n,
// IR length n; bit depth and sample rate stay. Throws std::runtime_error with the loader's text.
// [IR computation thread]
void create_default_ir(int n, InMemoryIr& ir);

// The silence IR for `n` samples: four zeroed channels of 2n floats, buffer length 2n, IR length
// n, bit depth 24; the sample rate stays. Throws std::runtime_error with the loader's texts.
// [IR computation thread]
void create_silence_ir(int n, InMemoryIr& ir);

// Index of the last sample that is not zero in any of the channels (NaN counts as not zero);
// 0 when none or when the length or channel count is below 1. `stop` is asked before each
// piece of vecops::kStopGrain samples, from the end (vecops::Stopped).
int position_of_final_used_sample(const float* const* channels, int channel_count, int length,
                                  const vecops::StopRequest& stop = {});

// The largest power of two from 16 up that divides n; 0 when n is below 16 or there is none.
int calc_pow_two_that_is_largest_factor(int n);

} // namespace irfile
