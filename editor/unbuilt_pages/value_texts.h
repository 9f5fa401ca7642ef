// The value-to-text functions the unbuilt pages install on their displays, looked up by
// Converter. The texts follow the editor's converter set; the lookup is the one place to point
// at the shared editor converters once those exist, so that every page shows the same texts.
//
// Threads: pure functions, any thread (the toolkit calls them while drawing, on the UI thread).
#pragma once

#include "editor/unbuilt_pages/page_table.h"
#include "gui/text_controls.h"

namespace unbuilt_pages {

// Null for Converter::None.
VSTGUI::CParamDisplay::StringConvert converter_function(Converter converter);

} // namespace unbuilt_pages
