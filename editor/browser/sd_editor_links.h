// The editor object as the IR file browser and the IR display see it.
#pragma once

#include <memory>

class SDEditor;

namespace browser {
class FileBrowserLinks;
// The browser's questions, folder panel, pairing flag and lower pane through the editor. [UI]
std::unique_ptr<FileBrowserLinks> make_editor_browser_links(SDEditor& editor);
} // namespace browser

namespace display {
class DisplayEditor;
// The display's view of the editor: floor, channel choice, flags, colours, redraw queue. [UI]
std::unique_ptr<DisplayEditor> make_editor_display_link(SDEditor& editor);
} // namespace display
