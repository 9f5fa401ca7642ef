// An open popup menu: its levels (the menu and each open submenu), their layout in frame
// coordinates (a level may reach beyond the frame), hover, and what a click chooses.
#pragma once

#include "gui/geometry.h"

#include <vector>

namespace VSTGUI {

class CDrawContext;
class CFrame;
class COptionMenu;
class CView;

// [UI]
class PopupMenu {
  public:
    static constexpr long kRowHeight = 16;

    struct Level {
        COptionMenu* menu;
        CRect rect; // frame coordinates
        long hover = -1;
    };
    struct Choice {
        COptionMenu* menu = nullptr; // the menu whose entry was chosen, or null
        long index = -1;
        bool close = false; // the popup closes
    };

    // Opens `root` below `anchor` (or above it where the frame has no room below).
    PopupMenu(CFrame& frame, COptionMenu* root, const CRect& anchor);

    const std::vector<Level>& levels() const { return levels_; }
    CRect entryRect(size_t level, long index) const;
    // The entry of `level` under `where`, or -1.
    long entryAt(size_t level, const CPoint& where) const;
    bool uses(const CView* view) const;

    // A click: opens a submenu, chooses an entry, or (outside every level) closes.
    Choice mouseDown(const CPoint& where);
    // Hover; opens the submenu under the pointer. True when anything changed.
    bool mouseMoved(const CPoint& where);
    // Draws `level` with its top-left corner at `origin` of the context.
    void draw(CDrawContext* context, size_t level, const CPoint& origin) const;

  private:
    void open_level(COptionMenu* menu, const CRect& below, bool beside);
    void truncate(size_t levels);
    long level_width(COptionMenu* menu, long minimum) const;
    long hit_level(const CPoint& where) const;

    CFrame& frame_;
    std::vector<Level> levels_;
};

} // namespace VSTGUI
