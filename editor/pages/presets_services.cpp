// The presets page's services of the editor: program names and marks, and the bank commands.
#include "editor/banks/bank_actions.h"
#include "editor/frame/sd_editor.h"
#include "editor/pages/editor_page_link.h"

using namespace VSTGUI;

namespace {

// Notices of the bank commands show only while the window exists.
bool can_show_messages(const SDEditor& editor) {
    // The frame pointer may be null when no window is open, and an open frame must also have a
    // system window.
    const CFrame* f = editor.frame_if_open();
    return f && f->getSystemWindow();
}

// The editor's recent banks and the user banks of the settings store, as the presets page reads
// them.
struct EditorBankLists {
    // sources is built from a reference to user, which is declared first and so already
    // constructed.
    explicit EditorBankLists(editor::banks::RecentBankList& recent)
        : sources{recent, user, editor::banks::default_file_exists()} {}
    editor::banks::UserBanksSetting user;
    editor::pages::PresetsSources sources;
};

// The bank commands on the editor's effect and its recent banks.
editor::banks::BankActions editor_banks(SDEditor& editor, editor::banks::BankList& recent) {
    // Built fresh for each command, so whether the default file exists and whether notices may
    // show are judged at that moment.
    return editor::banks::BankActions(*editor.effect(), recent, editor::banks::default_file_exists(),
                                      can_show_messages(editor));
}

} // namespace

void SDEditor::browser_update_preset_names() {
    // Controls are looked up from the editor's slots on each call, so pages not yet built just
    // give null members.
    editor::pages::PresetsControls c = editor::pages::presets_controls_of(*this);
    editor::pages::CompactBarControls bar = editor::pages::compact_bar_of(*this);
    editor::pages::update_program_names(c, bar, *effect_);
}

void SDEditor::browser_update_update_all_presets_radios() {
    editor::pages::PresetsControls c = editor::pages::presets_controls_of(*this);
    editor::pages::CompactBarControls bar = editor::pages::compact_bar_of(*this);
    editor::pages::mark_current_program(c, bar, *effect_);
}

void SDEditor::refresh_recent_menus() {
    editor::pages::PresetsControls c = editor::pages::presets_controls_of(*this);
    // The recent list is passed by reference; only the user-bank setting and sources are made anew
    // for each refresh.
    EditorBankLists lists(recent_banks_);
    editor::pages::refresh_recent_menus(c, lists.sources);
}

void SDEditor::populate_coptionmenu_preset_banks_user_defined() {
    editor::pages::PresetsControls c = editor::pages::presets_controls_of(*this);
    EditorBankLists lists(recent_banks_);
    editor::pages::refresh_user_bank_menus(c, lists.sources);
}

void SDEditor::browser_presets_load_fxb(std::string path) {
    // The load is given the recent list, so the recent menus are rebuilt from it afterwards.
    editor_banks(*this, recent_banks_).load(path);
    refresh_recent_menus();
}

void SDEditor::browser_presets_load_fxb() {
    editor_banks(*this, recent_banks_).load_chosen();
    refresh_recent_menus();
}

bool SDEditor::browser_presets_export_fxb() {
    // The export's result is returned only after the menus are refreshed.
    const bool written = editor_banks(*this, recent_banks_).export_bank();
    refresh_recent_menus();
    return written;
}

void SDEditor::browser_presets_load_factory_fxb() {
    editor_banks(*this, recent_banks_).load_factory();
    refresh_recent_menus();
}

void SDEditor::browser_presets_clear_fxb() {
    editor_banks(*this, recent_banks_).clear_all_programs();
}

void SDEditor::browser_presets_remove_recent(int n) {
    editor::banks::remove_entry(recent_banks_, n);
}

CTabView* SDEditor::make_main_tab_view(const CRect& size, CFrame* f, CBitmap* tabs) {
    auto* view = new CTabView_ext1(size, f, tabs, nullptr, CTabView::kPositionTop, 0);
    // The unique_ptr overload makes the view own its adapter, so the adapter lives exactly as long
    // as the view.
    view->set_editor_parent(std::make_unique<editor::pages::EditorTabDisplay>(*this));
    view->set_plugin_parent(effect_);
    return view;
}
