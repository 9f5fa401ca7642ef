// The "Settings" page in the editor: it reads the editor's auto-pair flag, knob mode and channel
// selection flag and sets the auto-pair flag from the stored setting.
#include "editor/frame/sd_editor.h"
#include "editor/pages/editor_page_link.h"

void SDEditor::set_up_tab_settings(VSTGUI::CViewContainer* page) {
    editor::pages::EditorPageLink link(*this);
    editor::pages::SettingsValues values;
    values.auto_pair = auto_pair;
    values.knob_mode = getKnobMode();
    values.channel_selection = channel_selection;
    values.mix_display = ir1_mix_display;
    editor::pages::SettingsControls c;
    editor::pages::build_settings_page(page, link.context(), values, c);
    link.store_tagged(page);
    auto_pair = values.auto_pair;
    settings_busy_lamp = c.busy_lamp;
}
