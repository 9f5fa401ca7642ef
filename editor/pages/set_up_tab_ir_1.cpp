// The "IR Edit" page in the editor: built by its page builder, its controls stored where the
// binding, the dispatch and the engine's threads find them.
#include "editor/frame/sd_editor.h"
#include "editor/pages/editor_page_link.h"

void SDEditor::set_up_tab_ir_1(VSTGUI::CViewContainer* page) {
    editor::pages::EditorPageLink link(*this);
    editor::pages::IrPageControls c;
    editor::pages::build_ir_page(page, link.context(), c);
    link.store_tagged(page);
    // Value fields carry no tag under Ableton Live; the binding still finds them by tag.
    for (std::size_t i = 0; i < c.fields.size(); ++i)
        link.store(editor::kTagIr1FieldFirst + static_cast<long>(i), c.fields[i]);
    link.store(4, c.topology_display); // the topology menu shares tag 4: it has its own member
    ir1_topology_menu = c.topology_menu;
    ir1_mix_display = c.mix_display;
    ir1_busy_lamps[0] = c.busy_lamp;
    ir1a_label = c.ir_a_label;
    ir1b_label = c.ir_b_label;
    vu_meter_left = c.meters[0];
    vu_meter_right = c.meters[1];
}
