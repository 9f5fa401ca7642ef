// The value-to-text functions the unbuilt pages install on their displays, looked up by
// Converter: the editor's shared converters, and the chorus texts of the chorus pages.
//
// Threads: pure functions, any thread (the toolkit calls them while drawing, on the UI thread).
#pragma once

#include "editor/unbuilt_pages/page_table.h"
#include "gui/text_controls.h"

namespace unbuilt_pages {

// Null for Converter::None.
VSTGUI::CParamDisplay::StringConvert converter_function(Converter converter);

} // namespace unbuilt_pages
