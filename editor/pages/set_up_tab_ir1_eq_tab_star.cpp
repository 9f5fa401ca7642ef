// The "1-5" page in the editor: the octave submenus are stored by tag for the note handler.
#include "editor/frame/sd_editor.h"
#include "editor/pages/editor_page_link.h"

void SDEditor::set_up_tab_ir1_eq_tab_star(VSTGUI::CViewContainer* page) {
    editor::pages::EditorPageLink link(*this);
    editor::pages::AllBandsControls c;
    editor::pages::build_all_bands_page(page, link.context(), c);
    link.store_tagged(page);
    for (int i = 0; i < editor::pages::kBands; ++i) {
        const auto b = static_cast<std::size_t>(i);
        link.store(editor::kTagAllBandsGainField + i, c.gain_field[b]);
        link.store(editor::kTagAllBandsFreqField + i, c.freq_field[b]);
        link.store(editor::kTagAllBandsQField + i, c.q_field[b]);
        for (int o = 0; o < editor::pages::kOctaves; ++o)
            link.store(editor::kTagNoteMenuFirst + editor::kNotesPerBand * i + o,
                       c.octave_menu[b][static_cast<std::size_t>(o)]);
    }
}
