// The editor object's IR display and about box: the panel and hot spot it builds, and the
// display's view of the editor.
#include "editor/about/about_box.h"
#include "editor/browser/sd_editor_links.h"
#include "editor/display/vis_panel.h"
#include "editor/frame/sd_editor.h"
#include "editor/browser/file_browser.h"

using namespace VSTGUI;

namespace display {

namespace {

// Reads and writes the editor's own fields directly, so the channel choice and flags are shared
// with the editor. It holds a reference, so the link must not outlive the editor.
class EditorDisplayLink final : public DisplayEditor {
  public:
    explicit EditorDisplayLink(SDEditor& editor) : editor_(editor) {}
    int get_vis_db() override { return editor_.get_vis_db(); }
    int selected_ir_channel() override { return editor_.selected_ir1_channel; }
    void set_selected_ir_channel(int channel) override { editor_.selected_ir1_channel = channel; }
    bool channel_selection_enabled() override { return editor_.channel_selection; }
    bool auto_pair() override { return editor_.auto_pair; }
    float shown_value(long tag) override {
        // A tag whose control is not built gives a null pointer, which is read as 0.
        const CControl* control = editor_.control(tag);
        return control ? control->getValue() : 0.0f;
    }
    // Redraws go through the editor's update list instead of painting at once.
    void queue_redraw(CControl* control) override { editor_.AddControlToUpdateList(control); }
    void refresh_browser_rows() override { editor_.file_browser->browser_update_gui_elements(); }
    CColor scheme_colour(int entry) override { return editor_.scheme_colour(entry); }

  private:
    SDEditor& editor_;
};

} // namespace

// The caller owns the link. The display stores only its raw pointer.
std::unique_ptr<DisplayEditor> make_editor_display_link(SDEditor& editor) {
    return std::make_unique<EditorDisplayLink>(editor);
}

} // namespace display

editor::IrDisplayBase* SDEditor::make_vis_panel(const CRect& size, CBitmap* image) {
    // The panel receives the effect and the raw pointer of display_link, so display_link must
    // already be built before this call and must outlive the panel.
    auto* panel = new display::CVisPanel(size, this, display::kTagVisPanel, image);
    panel->set_parent_this_plugin(effect_);
    panel->set_editor_parent(display_link.get());
    return panel;
}

CControl* SDEditor::make_about_hot_spot(const CRect& size, CBitmap* image, CRect& area) {
    auto* hot_spot =
        new about::CSplashScreen_ext1(size, this, about::kTagAboutHotSpot, image, area, CPoint(0, 0));
    // The hot spot is given both the effect and this editor.
    hot_spot->set_plugin_ptr_info(effect_, this);
    return hot_spot;
}
