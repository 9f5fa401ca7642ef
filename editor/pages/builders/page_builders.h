// The page builders of this edition. Each fills the page container it is given, stores its
// controls in `controls`, and releases the images it loaded. The editor object calls them
// from its own builder members, once per opening of its window. [UI]
#pragma once

#include "editor/banks/bank_lists.h"
#include "editor/pages/builders/page_controls.h"
#include "editor/pages/builders/page_kit.h"

#include <string>
#include <utility>

namespace editor::pages {

// ---- IR page ("IR Edit").
void build_ir_page(VSTGUI::CViewContainer* page, PageContext& context, IrPageControls& controls);
// The texts of an IR slot's two name labels ("IR-A: "/"IR-B: " for slot 1, "IR2-A: "/"IR2-B: "
// for slot 2): the cropped path or the eject hint, and for B its inactive topologies. The IR
// page and the IR2 page build with them and the editor's idle rewrites them after each load.
std::pair<std::string, std::string> ir_label_texts(int slot, const std::string& path_a,
                                                   const std::string& path_b, float topology);
// The topology menu's entry for a topology value: 0 gives 0, 1 gives 2, anything else 1.
long topology_menu_entry(float topology);

// ---- IR EQ page and its band pages.
void build_eq_container(VSTGUI::CViewContainer* page, PageContext& context, EqContainerControls& controls,
                        float view_position);
// band 0..4 (the tab "1".."5").
void build_eq_band_page(VSTGUI::CViewContainer* page, PageContext& context, int band,
                        EqBandControls& controls);
// The EQ view position label: "Start EQ" at 0, "Final EQ" at 1, else the time in seconds.
std::string view_position_text(float position, float envelope_length_ms);

// ---- All-bands page ("1-5").
void build_all_bands_page(VSTGUI::CViewContainer* page, PageContext& context, AllBandsControls& controls);
// The note of a note menu: note 0..11 from A, octave 0..8 (octave o runs from A o to G# o).
float note_frequency(int note, int octave);
std::string octave_entry_text(int octave);
std::string note_entry_text(int note, int octave);

// ---- Settings page.
// The editor values the settings page reads and sets.
struct SettingsValues {
    bool auto_pair = false;
    long knob_mode = 0;
    bool channel_selection = true;
    // The IR page's mix display, redrawn after the wet lock is read (null when not built).
    VSTGUI::CView* mix_display = nullptr;
};
void build_settings_page(VSTGUI::CViewContainer* page, PageContext& context, SettingsValues& values,
                         SettingsControls& controls);
// Menu entries for the stored settings values.
long sample_rate_entry(const std::string& srnorm);
long latency_entry(int latency);

// ---- Presets page and compact program bar.
struct PresetsSources {
    banks::RecentBankList& recent;
    banks::BankList& user;
    banks::FileExists exists;
};
void build_presets_page(VSTGUI::CViewContainer* page, PageContext& context, PresetsSources& sources,
                        PresetsControls& controls);
// The compact bar goes straight into the window's frame; visible while the pane is hidden.
void build_compact_bar(VSTGUI::CViewContainer* frame, PageContext& context, const PresetsControls& presets,
                       bool pane_hidden, CompactBarControls& controls);
// Fills the recent menus (both) and the user bank menus from their lists.
void refresh_recent_menus(PresetsControls& controls, PresetsSources& sources);
void refresh_user_bank_menus(PresetsControls& controls, PresetsSources& sources);
// The texts of the 48 program lines and swap entries: "%d: %s".
std::string program_line_text(int program, const std::string& name);
// The program an entry of the compact bar's program menu selects; -1 for the bank entries,
// the separator or anything out of range.
int compact_bar_program(const CompactBarControls& controls, long entry);
// The program lines, the swap menu and the compact bar's program entries from the engine's
// names, and the bar's label from the current program's. [UI]
void update_program_names(PresetsControls& controls, CompactBarControls& bar, PageEngine& engine);
// The current program's radio button, and its name in the name field and the bar's label. [UI]
void mark_current_program(PresetsControls& controls, CompactBarControls& bar, PageEngine& engine);

} // namespace editor::pages
