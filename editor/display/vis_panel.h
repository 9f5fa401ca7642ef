// The IR display: the level of the prepared IR1 over time with its envelope and scales (IR
// view), or the summed response of the five IR1 EQ bands with a handle per band (EQ view).
// It keeps an off-screen image of its own size and repaints it only after set_oc_dirty;
// otherwise a repaint copies the kept image. In the IR view a click on a channel label picks
// the channel shown and a dropped IR file becomes IR1-A; in the EQ view the handles are
// clicked, dragged and turned with the wheel.
#pragma once

#include "editor/display/display_links.h"
#include "editor/frame/ir_display_base.h"

#include <atomic>
#include <string>

namespace VSTGUI {
class COffscreenContext;
}

namespace display {

constexpr long kTagVisPanel = 328;
constexpr int kBackgroundBitmap = 145;
// Display modes set by the main tab view.
constexpr int kModeIr1 = 1;
constexpr int kModeIr1Eq = 2;
constexpr int kModeBackgroundOnly = 8;
// Curves are drawn from this column on; the EQ view's input mapping starts at kInputOrigin.
constexpr int kDrawOrigin = 34;
constexpr int kInputOrigin = 30;

// [UI] for every member unless marked.
class CVisPanel : public editor::IrDisplayBase {
  public:
    CVisPanel(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, long tag,
              VSTGUI::CBitmap* background);
    CVisPanel(const CVisPanel& other);
    ~CVisPanel() override;

    void set_parent_this_plugin(DisplaySource* source) { source_ = source; }
    void set_editor_parent(DisplayEditor* editor) { editor_ = editor; }

    // The out-of-date mark (set_oc_dirty, is_oc_dirty) and the display mode are the base's.
    int get_vis_mode_current() const { return display_mode(); }
    void set_vis_mode(int mode) { set_display_mode(mode); }
    int selected_band() const { return selected_band_; }

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons) override;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;
    bool onDrop(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    // A file of an IR audio kind, first in the drag, whose path fits the IR path field: what
    // onDrop takes in every view (in the IR view a longer path is refused with a notice).
    bool acceptsDrop(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    bool isTypeOf(const char* name) const override;
    VSTGUI::CView* newCopy() const override { return new CVisPanel(*this); }

    void draw_ir_selection_labels(VSTGUI::COffscreenContext* image, int slot, int selected, bool slotOff,
                                  bool trueStereo);
    void draw_handles(VSTGUI::COffscreenContext* image);
    // The kept image (null before the first draw).
    VSTGUI::COffscreenContext* image() const { return image_; }

  private:
    long width() const { return size.width(); }
    long height() const { return size.height(); }
    void repaint(VSTGUI::COffscreenContext* image);
    void draw_ir_view(VSTGUI::COffscreenContext* image);
    void draw_eq_view(VSTGUI::COffscreenContext* image);
    VSTGUI::CColor colour(int entry) const;
    float param(int index) const;
    void set_param(int index, float value);
    // The band under the point (EQ view), or -1.
    int hit_band(const VSTGUI::CPoint& where);
    // The band and the IR1 EQ switched on where they are off.
    void switch_band_on(int band);
    VSTGUI::CPoint local(const VSTGUI::CPoint& where) const;

    DisplaySource* source_ = nullptr;
    DisplayEditor* editor_ = nullptr;
    VSTGUI::COffscreenContext* image_ = nullptr;
    int selected_band_ = -1;
};

} // namespace display
