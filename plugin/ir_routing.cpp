/*
 * Turns a stored topology value into the IR arrays the engine's four channels read and the inputs
 * one audio step feeds the engine and head FIRs. In mono to stereo, route_step writes `frames`
 * floats into `mono`.
 */
#include "plugin/ir_routing.h"

namespace plugin {

Topology topology_of(float value) {
    if (value == 0.0f) return Topology::parallel;
    if (value == 1.0f) return Topology::mono_to_stereo;
    return Topology::true_stereo;
}

std::array<const float*, kNumIrChannels> engine_ir_channels(Topology topology, const float* const* ir,
                                                            int offset) {
    const float* a0 = ir[0] + offset;
    const float* a1 = ir[1] + offset;
    if (topology == Topology::true_stereo) return {a0, a1, ir[2] + offset, ir[3] + offset};
    // Outside true stereo only channels 0 and 3 play, from ir[0] and ir[1]; ir[2] and ir[3] are
    // never read.
    return {a0, nullptr, nullptr, a1};
}

StepRouting route_step(Topology topology, const float* left, const float* right, float* mono, int frames) {
    StepRouting route;
    switch (topology) {
    case Topology::parallel:
        route.engine = route.head_a = {left, right};
        break;
    case Topology::mono_to_stereo:
        for (int i = 0; i < frames; ++i)
            mono[i] = (left[i] + right[i]) * 0.5f;
        route.engine = route.head_a = {mono, mono};
        break;
    case Topology::true_stereo:
        route.engine = {left, right};
        // Head A hears left on both sides, head B right.
        route.head_a = {left, left};
        route.head_b = {right, right};
        route.head_b_plays = true;
        break;
    }
    return route;
}

} // namespace plugin
