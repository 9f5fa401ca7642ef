// Services of the pages, the browsers and the IR display that their own files will hold. Until
// each is built by its owner, the frame uses what is here: the plain toolkit classes in place
// of the extended ones, the slot file stepping, and safe do-nothing browser services. Each
// definition leaves this file when its owner's file defines it.
#include "editor/frame/pairing.h"
#include "editor/frame/sd_editor.h"

#include "platform/file_panels.h"
#include "plugin/effect/effect.h"
#include "plugin/parameter_ids.h"
#include "plugin/plugin_programs.h"

#include <cstdio>

using namespace VSTGUI;
using namespace editor;

namespace {
constexpr const char* kIrPanelTitle = "Select Impulse Response File (Wav, Aiff, SDIR)";
} // namespace

// ---------------------------------------------------------------- structure

IrDisplayBase* SDEditor::make_vis_panel(const CRect& size, CBitmap* image) {
    return new IrDisplayBase(size, this, kTagIrDisplay, image);
}

CControl* SDEditor::make_about_hot_spot(const CRect& size, CBitmap* image, CRect& area) {
    return new CSplashScreen(size, this, kTagAbout, image, area, CPoint(0, 0));
}

// ---------------------------------------------------------------- IR slot file selection

namespace {
// Asks for a file; a chosen path goes into the slot and the slot's reload command is sent.
void choose_into(SDEditor& e, std::size_t offset, int reload) {
    VST_Plugin& fx = *e.plugin();
    const std::string p =
        get_ir_file_name_to_load(nullptr, "", fx.owner_handle, fx.plugin_ir_folder.c_str(), kIrPanelTitle);
    if (p.empty()) return;
    if (e.set_program_path(offset, p)) fx.setParameter(reload, 0.0f);
}
// The neighbouring file of the slot's folder; nothing at either end.
void step_into(SDEditor& e, std::size_t offset, int reload, bool next) {
    const std::string q = get_next_prev_file(e.program_path(offset), next);
    if (q.empty()) return;
    if (e.set_program_path(offset, q)) e.plugin()->setParameter(reload, 0.0f);
}
} // namespace

void SDEditor::reload_ir1a_from_editor() {
    choose_into(*this, VST_Plugin_Program::kIr1APath, plugin::kCommandReloadIr1A);
}
void SDEditor::reload_ir1b_from_editor() {
    choose_into(*this, VST_Plugin_Program::kIr1BPath, plugin::kCommandReloadIr1B);
}
void SDEditor::reload_ir2a_from_editor() {
    choose_into(*this, VST_Plugin_Program::kIr2APath, plugin::kCommandReloadIr2A);
}
void SDEditor::reload_ir2b_from_editor() {
    choose_into(*this, VST_Plugin_Program::kIr2BPath, plugin::kCommandReloadIr2B);
}
void SDEditor::reload_ir1a_from_editor_prev_file() {
    step_into(*this, VST_Plugin_Program::kIr1APath, plugin::kCommandReloadIr1A, false);
}
void SDEditor::reload_ir1a_from_editor_next_file() {
    step_into(*this, VST_Plugin_Program::kIr1APath, plugin::kCommandReloadIr1A, true);
}
void SDEditor::reload_ir1b_from_editor_prev_file() {
    step_into(*this, VST_Plugin_Program::kIr1BPath, plugin::kCommandReloadIr1B, false);
}
void SDEditor::reload_ir1b_from_editor_next_file() {
    step_into(*this, VST_Plugin_Program::kIr1BPath, plugin::kCommandReloadIr1B, true);
}
void SDEditor::reload_ir2a_from_editor_prev_file() {
    step_into(*this, VST_Plugin_Program::kIr2APath, plugin::kCommandReloadIr2A, false);
}
void SDEditor::reload_ir2a_from_editor_next_file() {
    step_into(*this, VST_Plugin_Program::kIr2APath, plugin::kCommandReloadIr2A, true);
}
void SDEditor::reload_ir2b_from_editor_prev_file() {
    step_into(*this, VST_Plugin_Program::kIr2BPath, plugin::kCommandReloadIr2B, false);
}
void SDEditor::reload_ir2b_from_editor_next_file() {
    step_into(*this, VST_Plugin_Program::kIr2BPath, plugin::kCommandReloadIr2B, true);
}

// ---------------------------------------------------------------- browsers

void SDEditor::populate_filenames_vector_from_current_path() {}
void SDEditor::browser_update_gui_elements() {}
void SDEditor::browser_back_clicked() {}
void SDEditor::browser_line_clicked(int /*line*/) {}
void SDEditor::browser_radio_clicked(int /*radio*/) {}
void SDEditor::browser_update_favouries_menus() {}

void SDEditor::browser_turn_off_all_radios() {
    for (int tag = kTagBrowserRadioFirst; tag < kTagProgramLineFirst; ++tag)
        if (CControl* radio = control(tag)) {
            radio->setValue(0.0f);
            AddControlToUpdateList(radio);
        }
}
