// The editor object as the IR display sees it.
#pragma once

#include <memory>

class SDEditor;

namespace display {
class DisplayEditor;
// The display's view of the editor: floor, channel choice, flags, colours, redraw queue. [UI]
std::unique_ptr<DisplayEditor> make_editor_display_link(SDEditor& editor);
} // namespace display
