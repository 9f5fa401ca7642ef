// The main tab view: its tab changes switch the IR display between its IR view ("IR Edit")
// and its EQ view ("IR EQ") and are remembered by the engine for the next opening. [UI]
#pragma once

#include "gui/tab_view.h"

#include <memory>

namespace editor {
class EffectForEditor;
}

namespace editor::pages {

// What a tab change reaches of the editor: its IR display and the containers around it.
class MainTabDisplay {
  public:
    virtual ~MainTabDisplay() = default;
    // The IR display is built after the tab views; until then a tab change shows the page only.
    virtual bool has_display_panel() = 0;
    virtual int display_mode() = 0;
    virtual void set_display_mode(int mode) = 0;
    // Shows and redraws the display container and hides the section switch container (each
    // when it exists).
    virtual void show_display_container() = 0;
    // Marks the display's image out of date and redraws the display.
    virtual void refresh_display() = 0;
};

constexpr int kDisplayModeIr1 = 1;
constexpr int kDisplayModeIr1Eq = 2;

} // namespace editor::pages

class CTabView_ext1 : public VSTGUI::CTabView {
  public:
    CTabView_ext1(const VSTGUI::CRect& size, VSTGUI::CFrame* parent, VSTGUI::CBitmap* tabBitmap,
                  VSTGUI::CBitmap* background = nullptr, TabPosition tabPosition = kPositionTop,
                  long style = 0);
    ~CTabView_ext1() override;

    void set_editor_parent(editor::pages::MainTabDisplay* parent) { editor = parent; }
    // The same with an adapter that the tab view keeps for its life.
    void set_editor_parent(std::unique_ptr<editor::pages::MainTabDisplay> parent) {
        owned_editor_ = std::move(parent);
        editor = owned_editor_.get();
    }
    void set_plugin_parent(editor::EffectForEditor* parent) { plugin = parent; }

    // Tab 0 shows the IR view, tab 1 the EQ view, any other tab keeps the view shown; the
    // index is remembered by the engine. Before the IR display exists only the page changes.
    bool selectTab(long index) override;

    editor::EffectForEditor* plugin = nullptr;
    editor::pages::MainTabDisplay* editor = nullptr;

  private:
    std::unique_ptr<editor::pages::MainTabDisplay> owned_editor_;
};
