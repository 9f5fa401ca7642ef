// The longest impulse response the loaders take: 10,584,000 frames, 240 s at 44,100 Hz. A file
// at another rate holds no more frames than that and lasts no longer: the buffers are sized
// after the conversion to the host's rate, so a long file at a low rate would otherwise take
// gigabytes (an 8 kHz file of the frame limit is half an hour, 1.4 billion samples at 192 kHz).
#pragma once

#include <cstdint>

namespace irfile {

inline constexpr std::int64_t kMaxIrFrames = 10'584'000;
// The rate at which the frame limit is the longest duration.
inline constexpr std::int64_t kMaxIrFramesRate = 44'100;

// Whether `frames` at `rate` (above 0) reach the frame limit or last as long as the longest
// IR or longer. At 44.1 kHz and above only the frame limit counts.
constexpr bool beyond_longest_ir(std::int64_t frames, std::int64_t rate) {
    return frames >= kMaxIrFrames || frames * kMaxIrFramesRate >= kMaxIrFrames * rate;
}

} // namespace irfile
