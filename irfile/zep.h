// ZEP filter files: four-channel filters stored as little-endian doubles in a scrambled order.
//
// Layout: rate (double), T = number of values (double), bits per sample (double, must be 64),
// one unused double, then T values, four channels interleaved (value i belongs to channel
// i mod 4 at frame i div 4), scrambled by scramble_multichannel.
#pragma once

#include "irfile/in_memory_ir.h"
#include "irfile/ir_read.h"
#include "vecops/stop_request.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace irfile {

inline constexpr const char* kZepCaption = "Ombrevault: ZEPHTp";
constexpr std::size_t kZepHeaderBytes = 32;
constexpr int kZepDefaultBufferLength = 262144;
constexpr int kZepDefaultIrLength = 131072;

// The reordering of ZEP samples. A SplitMix64 generator, seeded with the bit pattern of the
// seed value, drives a Fisher-Yates walk over the 4 x frames samples seen as one sequence
// (sample s is channel s mod 4 at frame s div 4): for s from 4 x frames - 1 down to 1 it
// draws r = (next() >> 11) mod (s + 1) and exchanges samples s and r. Unscrambling performs
// the exchanges in this order, scrambling in the reverse order, so each undoes the other.
//
// The seed is the stored value of largest magnitude (the positive one when two differ only in
// sign; +0 when every value is zero or there is none). Exchanges do not change which values are
// present, so the writer computes the same seed from the filter before it scrambles it.
double zep_reorder_seed(std::span<const double> values);

// The k-th draw of the generator (k from 1): SplitMix64 is a counter, so draws can be taken in
// either order without storing them.
std::uint64_t zep_reorder_draw(double seed, std::uint64_t k);

template <typename T> void reorder_multichannel(T* const* channels, int frames, double seed, bool restore) {
    if (frames < 1) return;
    const std::int64_t samples = std::int64_t{4} * frames;
    auto sample = [channels](std::int64_t s) -> T& { return channels[s % 4][s / 4]; };
    for (std::int64_t step = 0; step < samples - 1; ++step) {
        const std::int64_t k = restore ? step : samples - 2 - step;
        const std::int64_t s = samples - 1 - k;
        const auto r =
            static_cast<std::int64_t>((zep_reorder_draw(seed, static_cast<std::uint64_t>(k) + 1) >> 11) %
                                      static_cast<std::uint64_t>(s + 1));
        std::swap(sample(s), sample(r));
    }
}

// Restores the playing order of the four channels in place. Allocates nothing. [any thread]
inline void unscramble_multichannel(float* const* channels, int frames, double seed) {
    reorder_multichannel(channels, frames, seed, true);
}
// The exact inverse of unscramble_multichannel (the ZEP writer scrambles its doubles with it).
template <typename T> void scramble_multichannel(T* const* channels, int frames, double seed) {
    reorder_multichannel(channels, frames, seed, false);
}

// Reads a ZEP filter into `ir` (which must hold no channels), restores its order, converts it
// to `host_rate` and, when `rate_normalisation` is below 1, levels it by 44,100 / host_rate.
// The IR length is max(22,050, trunc(host_rate / file rate x frames)), at most the buffer.
// Returns false after a failure, with the default filter IR (262,144 floats, IR length
// 131,072) set; content failures are shown in a notice, missing files are not. An `ir` that
// already holds channels is left as it is. A filter that lasts as long as the longest IR or
// longer (ir_length_limit.h) is refused before any buffer is sized. vecops::Stopped leaves
// the loader when `stop` is requested while it reads or converts (the IR is then
// unspecified). [IR computation thread]
bool load_binary_zep_into_unallocated_memory(const std::string& path, InMemoryIr& ir, int host_rate,
                                             float rate_normalisation, void* owner = nullptr,
                                             const vecops::StopRequest& stop = {});

// The same read without the notices and the default filter IR: `ir` holds the filter when the
// read loaded it, else whatever the read left of it. A failure the loader does not show is
// `quiet`. A `host_rate` of kFilesOwnRate reads at the file's own rate, converting nothing.
// vecops::Stopped as above. [any thread that may block]
IrRead read_binary_zep_into_unallocated_memory(const std::string& path, InMemoryIr& ir, int host_rate,
                                               float rate_normalisation,
                                               const vecops::StopRequest& stop = {});

} // namespace irfile
