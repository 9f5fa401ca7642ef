// Every call the engine makes into its editor, through the observer the editor factory gave it.
// The observer exists from the end of the constructor until the destructor has stopped the IR
// thread; each call below does nothing without it. Observers only record what changed; the
// editor's idle does the work on the user-interface thread.
#include "dsp/stereo_delay.h"
#include "plugin/effect/effect.h"

void VST_Plugin::install_editor(plugin::EditorFactory make_editor) {
    if (!make_editor) return;
    plugin::MadeEditor made = make_editor(*this);
    editor_observer = made.observer;
    setEditor(made.hook.release());
}

void VST_Plugin::remove_editor() {
    editor_observer = nullptr;
    setEditor(nullptr);
}

void VST_Plugin::editor_set_vis_db(int floor_db) {
    if (editor_observer) editor_observer->display_floor_changed(floor_db);
}

float VST_Plugin::editor_eq_view_position(int slot) const {
    return (slot == 1 ? ir1_.eq_view_position : ir2_.eq_view_position).load(std::memory_order_relaxed);
}

void VST_Plugin::set_eq_view_position(int slot, float position) {
    (slot == 1 ? ir1_.eq_view_position : ir2_.eq_view_position).store(position, std::memory_order_relaxed);
}

void VST_Plugin::editor_parameter_changed(int index, float /*value*/) {
    if (editor_observer) editor_observer->parameter_changed(index);
}

void VST_Plugin::editor_program_selected() {
    if (editor_observer) editor_observer->program_selected();
}

void VST_Plugin::editor_update_preset_names() {
    // Marked only: the names are rebuilt once by the next idle, whoever asked and how often.
    if (editor_observer) editor_observer->program_names_changed();
}

void VST_Plugin::editor_delay_note_menus(plugin::Section section) {
    if (editor_observer) editor_observer->delay_notes_changed(section);
}

void VST_Plugin::editor_delay_tempo_views(plugin::Section section, int channel, const char* /*text*/) {
    stereo_delay* d = lines_.delays[static_cast<std::size_t>(section)].get();
    if (editor_observer && d) editor_observer->delay_tempo_changed(section, channel, d->get_tempo(channel));
}

// A preparation ended: the editor refreshes what depends on the IR in its next idle.
void VST_Plugin::schedule_screen_update() {
    do_screen_update();
}

void VST_Plugin::do_screen_update() {
    if (editor_observer) editor_observer->ir_prepared();
}

namespace {
void lamp(plugin::EditorObserver* observer, plugin::Lamp which, bool busy) {
    if (observer) observer->lamp_changed(which, busy);
}
} // namespace

void VST_Plugin::set_busy_light_ir1() {
    lamp(editor_observer, plugin::Lamp::Ir1, true);
}
void VST_Plugin::set_busy_light_ir2() {
    lamp(editor_observer, plugin::Lamp::Ir2, true);
}
void VST_Plugin::set_busy_light_mixer() {
    lamp(editor_observer, plugin::Lamp::Mixer, true);
}
void VST_Plugin::set_busy_light_settings() {
    lamp(editor_observer, plugin::Lamp::Settings, true);
}
void VST_Plugin::set_busy_light_chorus() {
    lamp(editor_observer, plugin::Lamp::Chorus, true);
}
void VST_Plugin::set_busy_light_delay() {
    lamp(editor_observer, plugin::Lamp::Delay, true);
}
void VST_Plugin::set_busy_light_master_eq() {
    lamp(editor_observer, plugin::Lamp::MasterEq, true);
}
void VST_Plugin::set_notbusy_light_ir1() {
    lamp(editor_observer, plugin::Lamp::Ir1, false);
}
void VST_Plugin::set_notbusy_light_ir2() {
    lamp(editor_observer, plugin::Lamp::Ir2, false);
}
void VST_Plugin::set_notbusy_light_mixer() {
    lamp(editor_observer, plugin::Lamp::Mixer, false);
}
void VST_Plugin::set_notbusy_light_settings() {
    lamp(editor_observer, plugin::Lamp::Settings, false);
}
void VST_Plugin::set_notbusy_light_chorus() {
    lamp(editor_observer, plugin::Lamp::Chorus, false);
}
void VST_Plugin::set_notbusy_light_delay() {
    lamp(editor_observer, plugin::Lamp::Delay, false);
}
void VST_Plugin::set_notbusy_light_master_eq() {
    lamp(editor_observer, plugin::Lamp::MasterEq, false);
}
