// What the editor frame needs of the IR display: the out-of-date mark of its off-screen image
// and its display mode. The IR display control (display::CVisPanel, made by the editor's
// make_vis_panel) derives from this, so the frame needs no display headers.
#pragma once

#include "gui/control.h"

#include <atomic>

namespace editor {

class IrDisplayBase : public VSTGUI::CControl {
  public:
    // Display modes: 1 IR1 view, 2 IR1 EQ view, 3 IR2 view, 4 IR2 EQ view, 5 master EQ, 8 blank.
    static constexpr int kModeIr1 = 1;
    static constexpr int kModeIr1Eq = 2;
    static constexpr int kModeMasterEq = 5;
    static constexpr int kModeBlank = 8;

    IrDisplayBase(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, long tag,
                  VSTGUI::CBitmap* background)
        : CControl(size, listener, tag, background) {}

    // The next draw recomputes the off-screen image. [any thread] (no lock, no redraw)
    void set_oc_dirty() { oc_dirty_.store(true, std::memory_order_relaxed); }
    bool take_oc_dirty() { return oc_dirty_.exchange(false, std::memory_order_relaxed); }
    bool is_oc_dirty() const { return oc_dirty_.load(std::memory_order_relaxed); }

    int display_mode() const { return mode_.load(std::memory_order_relaxed); }
    void set_display_mode(int mode) { mode_.store(mode, std::memory_order_relaxed); }

  private:
    std::atomic<bool> oc_dirty_{true};
    std::atomic<int> mode_{kModeIr1};
};

} // namespace editor
