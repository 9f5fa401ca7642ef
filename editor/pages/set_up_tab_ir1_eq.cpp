// The "IR EQ" page in the editor (the band tab view is added to it by the frame).
#include "editor/frame/sd_editor.h"
#include "editor/pages/editor_page_link.h"

void SDEditor::set_up_tab_ir1_eq(VSTGUI::CViewContainer* page) {
    editor::pages::EditorPageLink link(*this);
    editor::pages::EqContainerControls c;
    editor::pages::build_eq_container(page, link.context(), c, ir1_eq_view_position);
    link.store_tagged(page);
    ir1_eq_view_label = c.view_position_label;
    ir1_busy_lamps[1] = c.busy_lamp;
}
