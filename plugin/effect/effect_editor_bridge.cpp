// Every call the engine makes into its editor. The editor object exists from the end of the
// constructor until the destructor has stopped the IR thread; each call below does nothing
// without it. Calls from threads other than the host's user-interface thread only hand an
// index or a task over; the editor's idle does the work on the user-interface thread.
#include "editor/frame/sd_editor.h"
#include "dsp/stereo_delay.h"
#include "plugin/effect/effect.h"

void VST_Plugin::install_editor() {
    setEditor(editor::createEditor(this).release());
}

void VST_Plugin::remove_editor() {
    setEditor(nullptr);
}

SDEditor* VST_Plugin::sd_editor() const {
    return editor::sd_editor_of(getEditor());
}

void VST_Plugin::editor_set_vis_db(int floor_db) {
    if (SDEditor* e = sd_editor()) e->set_vis_db(floor_db);
}

float VST_Plugin::editor_eq_view_position(int slot) const {
    const SDEditor* e = sd_editor();
    if (!e) return 0.0f;
    return (slot == 1 ? e->ir1_eq_view_position : e->ir2_eq_view_position).load(std::memory_order_relaxed);
}

void VST_Plugin::editor_parameter_changed(int index, float value) {
    if (SDEditor* e = sd_editor()) e->setParameter(index, value);
}

void VST_Plugin::editor_program_selected() {
    if (SDEditor* e = sd_editor()) e->post_task(SDEditor::kTaskBrowserRefresh);
}

void VST_Plugin::editor_update_preset_names() {
    // Marked only: the names are rebuilt once by the next idle, whoever asked and how often.
    if (SDEditor* e = sd_editor()) e->post_task(SDEditor::kTaskPresetNames);
}

void VST_Plugin::editor_delay_note_menus(plugin::Section section) {
    static constexpr std::uint32_t kTasks[] = {SDEditor::kTaskDelayNotesMaster, SDEditor::kTaskDelayNotesIr1,
                                               SDEditor::kTaskDelayNotesIr2};
    if (SDEditor* e = sd_editor()) e->post_task(kTasks[static_cast<int>(section)]);
}

void VST_Plugin::editor_delay_tempo_views(plugin::Section section, int channel, const char* /*text*/) {
    stereo_delay* d = delays[static_cast<std::size_t>(section)].get();
    SDEditor* e = sd_editor();
    if (e && d) e->post_delay_tempo(static_cast<int>(section), channel, d->get_tempo(channel));
}

void VST_Plugin::schedule_screen_update() {
    if (SDEditor* e = sd_editor()) e->schedule_screen_update();
}

namespace {
void lamp(const VST_Plugin& fx, SDEditor::Lamp which, bool busy) {
    if (SDEditor* e = fx.sd_editor()) e->post_lamp(which, busy);
}
} // namespace

void VST_Plugin::set_busy_light_ir1() {
    lamp(*this, SDEditor::kLampIr1, true);
}
void VST_Plugin::set_busy_light_ir2() {
    lamp(*this, SDEditor::kLampIr2, true);
}
void VST_Plugin::set_busy_light_mixer() {
    lamp(*this, SDEditor::kLampMixer, true);
}
void VST_Plugin::set_busy_light_settings() {
    lamp(*this, SDEditor::kLampSettings, true);
}
void VST_Plugin::set_busy_light_chorus() {
    lamp(*this, SDEditor::kLampChorus, true);
}
void VST_Plugin::set_busy_light_delay() {
    lamp(*this, SDEditor::kLampDelay, true);
}
void VST_Plugin::set_busy_light_master_eq() {
    lamp(*this, SDEditor::kLampMasterEq, true);
}
void VST_Plugin::set_notbusy_light_ir1() {
    lamp(*this, SDEditor::kLampIr1, false);
}
void VST_Plugin::set_notbusy_light_ir2() {
    lamp(*this, SDEditor::kLampIr2, false);
}
void VST_Plugin::set_notbusy_light_mixer() {
    lamp(*this, SDEditor::kLampMixer, false);
}
void VST_Plugin::set_notbusy_light_settings() {
    lamp(*this, SDEditor::kLampSettings, false);
}
void VST_Plugin::set_notbusy_light_chorus() {
    lamp(*this, SDEditor::kLampChorus, false);
}
void VST_Plugin::set_notbusy_light_delay() {
    lamp(*this, SDEditor::kLampDelay, false);
}
void VST_Plugin::set_notbusy_light_master_eq() {
    lamp(*this, SDEditor::kLampMasterEq, false);
}
