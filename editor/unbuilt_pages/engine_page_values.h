// The values the unbuilt pages show, read from the effect when a page is built: parameters,
// the current program's IR2 paths, topology, note values and tempos, the IR2 lengths and
// normalisation gain, and channel 0 of every IR2 and post-EQ band (copies of the effect's).
//
// Threads: [UI] (what the builders need; the reads are those the binding makes).
#pragma once

#include "editor/unbuilt_pages/page_values.h"

namespace editor {
class EffectForEditor;
}

namespace unbuilt_pages {

// `eq_view_position` is the editor's IR2 EQ view position (the engine does not keep it).
PageValues page_values_from(editor::EffectForEditor& effect, float ir2_eq_view_position);

} // namespace unbuilt_pages
