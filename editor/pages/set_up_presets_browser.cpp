// The "Presets" page in the editor: its menus and submenus are stored by tag, where the
// dispatch and the refreshes find them.
#include "editor/banks/bank_lists.h"
#include "editor/frame/sd_editor.h"
#include "editor/pages/editor_page_link.h"

void SDEditor::set_up_presets_browser(VSTGUI::CViewContainer* page) {
    editor::pages::EditorPageLink link(*this);
    // The page prunes the list as stored: a prune an earlier opening could not store tries again.
    recent_banks_.show_stored();
    editor::banks::UserBanksSetting user;
    editor::pages::PresetsSources sources{recent_banks_, user, editor::banks::default_file_exists()};
    editor::pages::PresetsControls c;
    editor::pages::build_presets_page(page, link.context(), sources, c);
    link.store_tagged(page);
    link.store(editor::kTagProgramName, c.name_field); // a label without tag under Ableton Live
    for (VSTGUI::COptionMenu* menu :
         {c.current_menu, c.swap_menu, c.bank_menu, c.recent_menu, c.recent_remove, c.user_banks, c.user_set,
          c.user_clear, c.factory_menu, c.initial_bank})
        link.store(menu->getTag(), menu);
}
