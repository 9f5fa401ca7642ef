// Every call the engine makes into the editor. The editor object is created by the editor's
// own code; until an editor exists each of these does nothing, so the effect runs headless.
#include "plugin/effect/effect.h"

SDEditor* VST_Plugin::sd_editor() const {
    return nullptr;
}

void VST_Plugin::editor_set_vis_db(int /*floor_db*/) {}
void VST_Plugin::editor_parameter_changed(int /*index*/, float /*value*/) {}
void VST_Plugin::editor_program_selected() {}
void VST_Plugin::editor_update_preset_names() {}
void VST_Plugin::editor_delay_note_menus(plugin::Section /*section*/) {}
void VST_Plugin::editor_delay_tempo_views(plugin::Section /*section*/, int /*channel*/,
                                          const char* /*text*/) {}

void VST_Plugin::set_busy_light_ir1() {}
void VST_Plugin::set_busy_light_ir2() {}
void VST_Plugin::set_busy_light_mixer() {}
void VST_Plugin::set_busy_light_settings() {}
void VST_Plugin::set_busy_light_chorus() {}
void VST_Plugin::set_busy_light_delay() {}
void VST_Plugin::set_busy_light_master_eq() {}
void VST_Plugin::set_notbusy_light_ir1() {}
void VST_Plugin::set_notbusy_light_ir2() {}
void VST_Plugin::set_notbusy_light_mixer() {}
void VST_Plugin::set_notbusy_light_settings() {}
void VST_Plugin::set_notbusy_light_chorus() {}
void VST_Plugin::set_notbusy_light_delay() {}
void VST_Plugin::set_notbusy_light_master_eq() {}
