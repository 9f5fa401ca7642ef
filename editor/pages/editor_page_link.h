// The page builders' view of the editor object: its engine, its colours and its control slots,
// and the controls of the presets page and compact bar found again through those slots. [UI]
#pragma once

#include "editor/pages/builders/page_builders.h"
#include "editor/pages/builders/tab_view_ext1.h"

class SDEditor;

namespace editor::pages {

class EditorPageLink {
  public:
    // The editor's effect must exist.
    explicit EditorPageLink(SDEditor& editor);
    PageContext& context() { return context_; }
    PageEngine& engine() { return engine_; }
    // Stores every control of the page that carries a tag (busy lamps aside, which have
    // members of their own) in the editor's slot for that tag.
    void store_tagged(VSTGUI::CViewContainer* page);
    // Stores a control under a tag, also one that carries none (display-only value fields).
    void store(long tag, VSTGUI::CControl* control);

  private:
    SDEditor& editor_;
    PageEngine& engine_;
    BitmapSlots bitmaps_;
    PageContext context_;
};

// The presets page's and compact bar's controls as the editor holds them (null when absent).
PresetsControls presets_controls_of(SDEditor& editor);
CompactBarControls compact_bar_of(SDEditor& editor);

// What the main tab view reaches of the editor: its IR display and the containers around it.
class EditorTabDisplay : public MainTabDisplay {
  public:
    explicit EditorTabDisplay(SDEditor& editor) : editor_(editor) {}
    bool has_display_panel() override;
    int display_mode() override;
    void set_display_mode(int mode) override;
    void show_display_container() override;
    void refresh_display() override;

  private:
    SDEditor& editor_;
};

} // namespace editor::pages
