// Page builders of the five IR1 EQ band pages: to be filled by the pages' own issue. Band b
// (0..4) shows parameters 24 + 5b .. 28 + 5b and 49 + 6b .. 54 + 6b, typed fields 522 + 9b ..
// 530 + 9b, and its mode label (ir1_band_mode_labels[b]).
#include "editor/frame/sd_editor.h"

void SDEditor::set_up_tab_ir1_eq_tab_1(VSTGUI::CViewContainer* /*page*/) {}
void SDEditor::set_up_tab_ir1_eq_tab_2(VSTGUI::CViewContainer* /*page*/) {}
void SDEditor::set_up_tab_ir1_eq_tab_3(VSTGUI::CViewContainer* /*page*/) {}
void SDEditor::set_up_tab_ir1_eq_tab_4(VSTGUI::CViewContainer* /*page*/) {}
void SDEditor::set_up_tab_ir1_eq_tab_5(VSTGUI::CViewContainer* /*page*/) {}
