/*
 * Links the page builders to the editor: a context of its effect, colours and a bitmap store for
 * building pages, the storing of built controls into the editor's tag slots, and the reading back
 * of the presets page's and compact bar's controls from those slots and members. EditorTabDisplay
 * forwards the main tab view's display calls to the editor's vis panel and containers, each call
 * doing nothing when its panel or container is null.
 */
#include "editor/pages/editor_page_link.h"

#include "editor/frame/sd_editor.h"

namespace editor::pages {

using namespace VSTGUI;

namespace {
// Scheme colour indices, used in PageColours order: text, bar text, field.
constexpr int kTextColour = 0, kBarTextColour = 2, kFieldColour = 5;
} // namespace

// context_ holds references to engine_ and bitmaps_, so those members must stay declared before it
// for them to be built first.
EditorPageLink::EditorPageLink(SDEditor& editor)
    : editor_(editor), engine_(*editor.effect()), context_{&editor, engine_, bitmaps_,
                                                           PageColours{editor.scheme_colour(kTextColour),
                                                                       editor.scheme_colour(kBarTextColour),
                                                                       editor.scheme_colour(kFieldColour)}} {}

void EditorPageLink::store_tagged(CViewContainer* page) {
    for (long i = 0; i < page->getNbViews(); ++i) {
        auto* control = dynamic_cast<CControl*>(page->getView(i));
        // Only direct children of the page are checked, so controls inside nested containers are
        // not stored.
        if (!control || control->getTag() <= 0 || control->getTag() == kTagBusyLamp) continue;
        // A later control with the same tag overwrites the earlier one's slot.
        editor_.slot(control->getTag()) = control;
    }
}

void EditorPageLink::store(long tag, CControl* control) {
    editor_.slot(tag) = control;
}

PresetsControls presets_controls_of(SDEditor& editor) {
    PresetsControls c;
    c.previous = editor.control_as<COnOffButton>(kTagProgramPrevious);
    c.next = editor.control_as<COnOffButton>(kTagProgramNext);
    c.name_field = editor.control_as<CParamDisplay>(kTagProgramName);
    // Radios and lines sit at consecutive tags, so program 3's radio is at kTagProgramRadioFirst +
    // 3.
    for (int p = 0; p < kPrograms; ++p) {
        c.radios[static_cast<std::size_t>(p)] = editor.control_as<COnOffButton>(kTagProgramRadioFirst + p);
        c.lines[static_cast<std::size_t>(p)] = editor.control_as<ProgramLine>(kTagProgramLineFirst + p);
    }
    c.preset_menu = editor.control_as<COptionMenu>(kTagPresetsPageMenu);
    c.current_menu = editor.control_as<COptionMenu>(kTagCurrentPresetMenu);
    c.swap_menu = editor.control_as<COptionMenu>(kTagSwapMenu);
    c.bank_menu = editor.control_as<COptionMenu>(kTagCurrentBankMenu);
    c.recent_menu = editor.control_as<COptionMenu>(kTagRecentBanksMenu);
    c.recent_remove = editor.control_as<COptionMenu>(kTagClearRecentMenu);
    c.user_banks = editor.control_as<COptionMenu>(kTagUserBankMenu);
    c.user_set = editor.control_as<COptionMenu>(kTagChooseUserBankMenu);
    c.user_clear = editor.control_as<COptionMenu>(kTagClearUserBankMenu);
    c.factory_menu = editor.control_as<COptionMenu>(kTagFactoryMenu);
    c.initial_bank = editor.control_as<COptionMenu>(kTagInitialPresetsMenu);
    return c;
}

CompactBarControls compact_bar_of(SDEditor& editor) {
    CompactBarControls c;
    // dynamic_cast yields null when the stored view is of another type, so these fields may be
    // null.
    c.show_pane = dynamic_cast<CMovieButton*>(editor.compact_show_button);
    c.program_menu = editor.compact_program_menu;
    c.previous = dynamic_cast<COnOffButton*>(editor.compact_previous);
    c.next = dynamic_cast<COnOffButton*>(editor.compact_next);
    c.name_label = editor.compact_program_name;
    // The bank entries stand before the programs only when they were added.
    if (c.program_menu) c.program_offset = std::max(0L, c.program_menu->getNbEntries() - kPrograms);
    return c;
}

bool EditorTabDisplay::has_display_panel() {
    return editor_.vis_panel != nullptr;
}
int EditorTabDisplay::display_mode() {
    // Mode 0 while no vis panel exists.
    return editor_.vis_panel ? editor_.vis_panel->display_mode() : 0;
}
void EditorTabDisplay::set_display_mode(int mode) {
    if (editor_.vis_panel) editor_.vis_panel->set_display_mode(mode);
}
void EditorTabDisplay::show_display_container() {
    if (editor_.display_container) {
        editor_.display_container->setVisible(true);
        editor_.display_container->invalid();
    }
    if (editor_.section_switch_container) {
        editor_.section_switch_container->setVisible(false);
        editor_.section_switch_container->invalid();
    }
}
void EditorTabDisplay::refresh_display() {
    if (!editor_.vis_panel) return;
    editor_.vis_panel->set_oc_dirty();
    editor_.vis_panel->invalid();
}

} // namespace editor::pages
