// The editor object's IR file browser and slot file selection: the page builder, the listing
// into the editor's browser state, the row refresh, row clicks, load radios, the location
// menus' texts, and the open panel and steps of the four slot files.
#include "editor/browser/file_browser_page.h"
#include "editor/browser/sd_editor_links.h"
#include "editor/browser/slot_selection.h"
#include "editor/frame/sd_editor.h"
#include "platform/paths.h"
#include "plugin/plugin_programs.h"

using namespace VSTGUI;

void SDEditor::set_up_file_browser(CViewContainer* page) {
    file_browser_page = std::make_unique<browser::FileBrowserPage>(page, this, !is_ableton_live());
    browser::FileBrowserPage& p = *file_browser_page;
    browser_path_label = p.path_label;
    if (p.filter_field) slot(browser::kTagFilter) = p.filter_field;
    slot(browser::kTagScrollSlider) = p.scroll_slider;
    slot(browser::kTagScrollUp) = p.scroll_up;
    slot(browser::kTagScrollDown) = p.scroll_down;
    slot(browser::kTagLocationMenu) = p.location_menu;
    slot(browser::kTagLoadSaved) = p.load_saved;
    slot(browser::kTagSetSearch) = p.set_search;
    slot(browser::kTagDeleteSearch) = p.delete_search;
    slot(browser::kTagSaveCurrent) = p.save_current;
    slot(browser::kTagDeleteSaved) = p.delete_saved;
    slot(browser::kTagEditSaved) = p.edit_saved;
    slot(browser::kTagParent) = p.parent_row;
    for (int i = 0; i < browser::kVisibleRows; ++i) {
        const auto& row = p.rows[static_cast<std::size_t>(i)];
        slot(browser::kTagFirstRow + i) = row.label;
        slot(browser::kTagFirstRadio + 2 * i) = row.radio_a;
        slot(browser::kTagFirstRadio + 2 * i + 1) = row.radio_b;
    }
    p.set_slider(browser_bar_value());
    browser_update_favouries_menus();
}

void SDEditor::populate_filenames_vector_from_current_path() {
    browser_listing.browser_path = browser_directory;
    std::optional<std::string> filter;
    if (file_browser_page) filter = file_browser_page->filter_text();
    browser_listing.populate(filter);
    browser_names = browser_listing.row_names;
    browser_paths = browser_listing.row_paths;
    browser_rates = browser_listing.row_rate_texts;
    browser_depths = browser_listing.row_bit_texts;
    browser_lengths = browser_listing.row_length_texts;
    browser_channels = browser_listing.row_channel_texts;
}

void SDEditor::browser_update_gui_elements() {
    if (!file_browser_page) return;
    browser_listing.scroll_offset = browser_scroll_offset;
    file_browser_page->refresh_rows(browser_listing, program_path(VST_Plugin_Program::kIr1APath),
                                    program_path(VST_Plugin_Program::kIr1BPath));
    // The page repaints itself (its container is marked by the refresh).
}

void SDEditor::browser_turn_off_all_radios() {
    if (file_browser_page) file_browser_page->turn_off_all_radios();
}

void SDEditor::browser_back_clicked() {
    browser_directory = directory_above(browser_directory);
    browser_refresh();
}

void SDEditor::browser_line_clicked(int line) {
    if (line < 0 || line >= browser::kVisibleRows) return;
    const int k = browser_scroll_offset + line;
    if (browser_listing.is_folder_row(k)) {
        browser_directory = browser_listing.row_paths[static_cast<std::size_t>(k)];
        browser_refresh();
    } else if (browser_listing.is_file_row(k) && file_browser_page) {
        COnOffButton* radio = file_browser_page->rows[static_cast<std::size_t>(line)].radio_a;
        radio->setValue(1.0f);
        radio->invalid();
        browser_radio_clicked(2 * line);
        browser_update_gui_elements();
    }
}

void SDEditor::browser_radio_clicked(int radio) {
    if (!file_browser_page || !slot_engine) return;
    browser_listing.scroll_offset = browser_scroll_offset;
    if (file_browser_page->load_radio_clicked(radio, browser_listing, *slot_engine, auto_pair))
        browser_update_gui_elements();
}

void SDEditor::browser_update_favouries_menus() {
    if (file_browser_page) file_browser_page->update_location_menus(browser::location_menu_texts());
}

// ---- The slot files: open panel and steps.

void SDEditor::reload_ir1a_from_editor() {
    browser::reload_slot_from_panel(*slot_engine, browser::Slot::Ir1A);
}
void SDEditor::reload_ir1b_from_editor() {
    browser::reload_slot_from_panel(*slot_engine, browser::Slot::Ir1B);
}
void SDEditor::reload_ir2a_from_editor() {
    browser::reload_slot_from_panel(*slot_engine, browser::Slot::Ir2A);
}
void SDEditor::reload_ir2b_from_editor() {
    browser::reload_slot_from_panel(*slot_engine, browser::Slot::Ir2B);
}
void SDEditor::reload_ir1a_from_editor_prev_file() {
    browser::step_slot_file(*slot_engine, browser::Slot::Ir1A, false);
}
void SDEditor::reload_ir1a_from_editor_next_file() {
    browser::step_slot_file(*slot_engine, browser::Slot::Ir1A, true);
}
void SDEditor::reload_ir1b_from_editor_prev_file() {
    browser::step_slot_file(*slot_engine, browser::Slot::Ir1B, false);
}
void SDEditor::reload_ir1b_from_editor_next_file() {
    browser::step_slot_file(*slot_engine, browser::Slot::Ir1B, true);
}
void SDEditor::reload_ir2a_from_editor_prev_file() {
    browser::step_slot_file(*slot_engine, browser::Slot::Ir2A, false);
}
void SDEditor::reload_ir2a_from_editor_next_file() {
    browser::step_slot_file(*slot_engine, browser::Slot::Ir2A, true);
}
void SDEditor::reload_ir2b_from_editor_prev_file() {
    browser::step_slot_file(*slot_engine, browser::Slot::Ir2B, false);
}
void SDEditor::reload_ir2b_from_editor_next_file() {
    browser::step_slot_file(*slot_engine, browser::Slot::Ir2B, true);
}
