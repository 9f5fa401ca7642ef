/*
 * Manages the four channel buffers of an InMemoryIr and the helpers that build fallback IRs and
 * inspect loaded ones. allocate and release keep buffer_length in step with the channels. The
 * default and silence IRs are built on allocate, which turns its bad_alloc into a runtime_error
 * with the loader's text.
 */
#include "irfile/in_memory_ir.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace irfile {

std::array<float*, kIrChannels> InMemoryIr::channel_array() {
    std::array<float*, kIrChannels> pointers{};
    for (int c = 0; c < kIrChannels; ++c)
        pointers[c] = channels[c].data();
    return pointers;
}

void InMemoryIr::allocate(int floats) {
    // The old buffers are dropped before the new ones are made, so both never exist at once.
    release();
    try {
        for (auto& channel : channels)
            channel.reset_lazily_zeroed(static_cast<std::size_t>(std::max(floats, 0)));
    } catch (...) {
        // A failure part-way leaves some channels sized; releasing them all restores the
        // no-channels state.
        release();
        throw;
    }
    // Set only once all four channels were sized.
    buffer_length = floats;
}

void InMemoryIr::release() {
    for (auto& channel : channels)
        channel.release();
    buffer_length = 0;
    ir_length = 0;
}

void create_default_ir(int n, InMemoryIr& ir) {
    try {
        ir.allocate(2 * n);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("malloc error on ir1_multichannel_load_ir_buffer[channel_count] (default IR "
                                 "initialisation in audio file loader)");
    }
    ir.ir_length = n;
}

void create_silence_ir(int n, InMemoryIr& ir) {
    create_default_ir(n, ir);
    ir.bit_depth = 24;
}

int position_of_final_used_sample(const float* const* channels, int channel_count, int length,
                                  const vecops::StopRequest& stop) {
    if (length < 1 || channel_count < 1) return 0;
    int found = 0;
    // Pieces are counted from the top, so the first nonzero sample met is the last one, and
    // returning false there ends the search.
    vecops::for_each_piece(length, stop, [&](std::int64_t begin, std::int64_t end) {
        // Piece k covers [length - end, length - begin), searched from its top down.
        for (auto i = static_cast<int>(length - begin - 1); i >= length - end; --i)
            for (int c = 0; c < channel_count; ++c)
                if (channels[c][i] != 0.0f) { // true for NaN as well
                    found = i;
                    return false;
                }
        return true;
    });
    return found;
}

int calc_pow_two_that_is_largest_factor(int n) {
    if (n < 16) return 0;
    int best = 0;
    // A long keeps power *= 2 from overflowing near the int limit. Example: n = 48 gives 16, since
    // 32 does not divide 48; n = 1,024 gives 1,024.
    for (long power = 16; power <= n; power *= 2)
        if (n % power == 0) best = static_cast<int>(power);
    return best;
}

} // namespace irfile
