// The compact program bar, built into the frame: to be filled by the pages' own issue. Its five
// controls go into compact_show_button (595), compact_previous (568), compact_next (569),
// compact_program_menu (594) and compact_program_name; do_resize_ui shows them with the lower
// pane hidden.
#include "editor/frame/sd_editor.h"

void SDEditor::set_up_hidden_browser_elements(VSTGUI::CFrame* /*frame*/) {}
