// The compact program bar in the editor's frame; the frame shows it while the pane is hidden.
#include "editor/frame/sd_editor.h"
#include "editor/pages/editor_page_link.h"

void SDEditor::set_up_hidden_browser_elements(VSTGUI::CFrame* frame_view) {
    editor::pages::EditorPageLink link(*this);
    editor::pages::CompactBarControls c;
    editor::pages::build_compact_bar(frame_view, link.context(), editor::pages::presets_controls_of(*this),
                                     lower_pane_hidden, c);
    compact_show_button = c.show_pane;
    compact_previous = c.previous;
    compact_next = c.next;
    compact_program_menu = c.program_menu;
    compact_program_name = c.name_label;
}
