// How IR1 plays in each topology: which prepared IR channel each of the engine's four channels
// convolves with, and what one step of audio feeds the engine's two inputs and the head FIRs.
// The engine's channels are left to left, left to right, right to left and right to right
// (channel c reads input c / 2 and writes output c mod 2). Parallel stereo and mono to stereo
// lay the pair out alike, its first channel from input 0 to output 0 and its second from input
// 1 to output 1, mono to stereo feeding both inputs (left + right) x 0.5: across any change of
// topology each output goes on from its own input's history. [any thread]
#pragma once

#include "plugin/effect_constants.h"

#include <array>

namespace plugin {

enum class Topology { parallel, mono_to_stereo, true_stereo };

// The topology of a stored IRTplgy value: exactly 0 parallel stereo, exactly 1 mono to
// stereo, any other value true stereo.
Topology topology_of(float value);

// The arrays the engine's four channels play, from `offset` samples into the prepared IR's
// channels (the first file's pair, then the second's); null where the topology plays none.
std::array<const float*, kNumIrChannels> engine_ir_channels(Topology topology, const float* const* ir,
                                                            int offset);

// One step's inputs. Head FIR A plays the first pair's head, head FIR B the second's.
struct StepRouting {
    std::array<const float*, kNumVstChannels> engine{};
    std::array<const float*, kNumVstChannels> head_a{};
    std::array<const float*, kNumVstChannels> head_b{};
    bool head_b_plays = false; // true stereo only
};

// Routes a step of `frames` frames of `left` and `right`; mono to stereo writes their mean
// into `mono` (room for `frames`), which the routing then points at. [audio]
StepRouting route_step(Topology topology, const float* left, const float* right, float* mono, int frames);

} // namespace plugin
