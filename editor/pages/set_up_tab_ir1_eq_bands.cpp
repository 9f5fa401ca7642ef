// The five IR1 EQ band pages in the editor.
#include "editor/frame/sd_editor.h"
#include "editor/pages/editor_page_link.h"

namespace {

void band_page(SDEditor& editor, VSTGUI::CViewContainer* page, int band) {
    editor::pages::EditorPageLink link(editor);
    editor::pages::EqBandControls c;
    editor::pages::build_eq_band_page(page, link.context(), band, c);
    link.store_tagged(page);
    for (std::size_t f = 0; f < c.fields.size(); ++f)
        link.store(editor::kTagBandFieldFirst + 9 * band + static_cast<long>(f), c.fields[f]);
    editor.ir1_band_mode_labels[static_cast<std::size_t>(band)] = c.mode_label;
}

} // namespace

void SDEditor::set_up_tab_ir1_eq_tab_1(VSTGUI::CViewContainer* page) {
    band_page(*this, page, 0);
}
void SDEditor::set_up_tab_ir1_eq_tab_2(VSTGUI::CViewContainer* page) {
    band_page(*this, page, 1);
}
void SDEditor::set_up_tab_ir1_eq_tab_3(VSTGUI::CViewContainer* page) {
    band_page(*this, page, 2);
}
void SDEditor::set_up_tab_ir1_eq_tab_4(VSTGUI::CViewContainer* page) {
    band_page(*this, page, 3);
}
void SDEditor::set_up_tab_ir1_eq_tab_5(VSTGUI::CViewContainer* page) {
    band_page(*this, page, 4);
}
