// The editor object's IR file browser and slot file selection: the browser's links to the
// editor, the page builder, and the open panel and steps of the four slot files.
#include "editor/browser/file_browser.h"
#include "editor/browser/sd_editor_links.h"
#include "editor/browser/slot_selection.h"
#include "editor/frame/sd_editor.h"
#include "platform/file_panels.h"
#include "platform/notice_queue.h"
#include "platform/paths.h"
#include "plugin/effect_constants.h"
#include "plugin/plugin_programs.h"

using namespace VSTGUI;

namespace browser {

namespace {

constexpr int kYesNo = 1;
constexpr int kYes = 1;

class EditorBrowserLinks final : public FileBrowserLinks {
  public:
    explicit EditorBrowserLinks(SDEditor& editor) : editor_(editor) {}
    bool auto_pair() override { return editor_.auto_pair; }
    void hide_lower_pane() override {
        editor_.lower_pane_hidden = true;
        editor_.do_resize_ui();
    }
    std::string choose_folder() override {
        return get_directory_name(nullptr, editor_.effect()->owner_window());
    }
    bool ask(const char* question) override {
        return MessageBoxA(nullptr, question, plugin::kCaption, kYesNo) == kYes;
    }

  private:
    SDEditor& editor_;
};

} // namespace

std::unique_ptr<FileBrowserLinks> make_editor_browser_links(SDEditor& editor) {
    return std::make_unique<EditorBrowserLinks>(editor);
}

} // namespace browser

using namespace editor;

void SDEditor::set_up_file_browser(CViewContainer* page) {
    browser::FileBrowserPage& p = file_browser->open(page, this, !is_ableton_live());
    if (p.filter_field) slot(kTagBrowserFilter) = p.filter_field;
    slot(kTagBrowserScrollBar) = p.scroll_slider;
    slot(kTagBrowserScrollUp) = p.scroll_up;
    slot(kTagBrowserScrollDown) = p.scroll_down;
    slot(kTagBrowserLocationMenu) = p.location_menu;
    slot(kTagBrowserLoadSaved) = p.load_saved;
    slot(kTagBrowserSetSearch) = p.set_search;
    slot(kTagBrowserDeleteSearch) = p.delete_search;
    slot(kTagBrowserSaveLocation) = p.save_current;
    slot(kTagBrowserDeleteSaved) = p.delete_saved;
    slot(kTagBrowserEditSaved) = p.edit_saved;
    slot(kTagBrowserParent) = p.parent_row;
    for (int i = 0; i < browser::kVisibleRows; ++i) {
        const auto& row = p.rows[static_cast<std::size_t>(i)];
        slot(kTagBrowserLineFirst + i) = row.label;
        slot(kTagBrowserRadioFirst + 2 * i) = row.radio_a;
        slot(kTagBrowserRadioFirst + 2 * i + 1) = row.radio_b;
    }
}

// ---- The slot files: open panel and steps.

void SDEditor::reload_ir1a_from_editor() {
    browser::reload_slot_from_panel(*effect_, browser::Slot::Ir1A);
}
void SDEditor::reload_ir1b_from_editor() {
    browser::reload_slot_from_panel(*effect_, browser::Slot::Ir1B);
}
void SDEditor::reload_ir2a_from_editor() {
    browser::reload_slot_from_panel(*effect_, browser::Slot::Ir2A);
}
void SDEditor::reload_ir2b_from_editor() {
    browser::reload_slot_from_panel(*effect_, browser::Slot::Ir2B);
}
void SDEditor::reload_ir1a_from_editor_prev_file() {
    browser::step_slot_file(*effect_, browser::Slot::Ir1A, false);
}
void SDEditor::reload_ir1a_from_editor_next_file() {
    browser::step_slot_file(*effect_, browser::Slot::Ir1A, true);
}
void SDEditor::reload_ir1b_from_editor_prev_file() {
    browser::step_slot_file(*effect_, browser::Slot::Ir1B, false);
}
void SDEditor::reload_ir1b_from_editor_next_file() {
    browser::step_slot_file(*effect_, browser::Slot::Ir1B, true);
}
void SDEditor::reload_ir2a_from_editor_prev_file() {
    browser::step_slot_file(*effect_, browser::Slot::Ir2A, false);
}
void SDEditor::reload_ir2a_from_editor_next_file() {
    browser::step_slot_file(*effect_, browser::Slot::Ir2A, true);
}
void SDEditor::reload_ir2b_from_editor_prev_file() {
    browser::step_slot_file(*effect_, browser::Slot::Ir2B, false);
}
void SDEditor::reload_ir2b_from_editor_next_file() {
    browser::step_slot_file(*effect_, browser::Slot::Ir2B, true);
}
