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

CTabView* SDEditor::make_main_tab_view(const CRect& size, CFrame* f, CBitmap* tabs) {
    return new CTabView(size, f, tabs, nullptr, CTabView::kPositionTop, 0);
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

void SDEditor::browser_update_update_all_presets_radios() {
    const int current = plugin_->getProgram();
    if (control(kTagProgramRadioFirst))
        for (int p = 0; p < kNumPrograms; ++p)
            if (CControl* radio = control(kTagProgramRadioFirst + p)) {
                radio->setValue(p == current ? 1.0f : 0.0f);
                AddControlToUpdateList(radio);
            }
    const char* name = current_program().name();
    if (auto* field = control_as<CTextEdit>(kTagProgramName)) {
        field->setText(name);
        AddControlToUpdateList(field);
    }
    if (compact_program_name) {
        compact_program_name->setText(name);
        AddControlToUpdateList(compact_program_name);
    }
}

void SDEditor::browser_update_preset_names() {
    for (int p = 0; p < kNumPrograms; ++p)
        if (auto* line = control_as<CTextLabel>(kTagProgramLineFirst + p)) {
            char text[64];
            std::snprintf(text, sizeof text, "%d: %.23s", p + 1, plugin_->program(p).name());
            line->setText(text);
            AddControlToUpdateList(line);
        }
}

void SDEditor::browser_presets_load_fxb() {}
void SDEditor::browser_presets_load_fxb(std::string path) {
    plugin_->set_chunk_from_file(path.c_str());
}
bool SDEditor::browser_presets_export_fxb() {
    return false;
}
void SDEditor::browser_presets_load_factory_fxb() {}
void SDEditor::browser_presets_clear_fxb() {}
void SDEditor::browser_presets_remove_recent(int /*n*/) {}
void SDEditor::populate_coptionmenu_preset_banks_user_defined() {}
