// One effect instance for the chunk and bank fuzz targets: preferences, library and bundle in
// the scratch folder, a host that answers nothing, a block processed after each input.
#pragma once

#include "plugin/effect/effect.h"

namespace qvfuzz {

// The instance (made on first use; its sample rate 48 kHz).
VST_Plugin& effect();
// Processes one block of a sine; aborts when any output sample is not finite.
void process_and_check(VST_Plugin& effect);

} // namespace qvfuzz
