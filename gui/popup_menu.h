// An open popup menu: its levels (the menu and each open submenu), their layout in frame
// coordinates, hover, and what a click or a key chooses. Every level lies inside the area the
// frame gives (the screen, or the frame itself off-screen) as desktop menus do: below its anchor
// or above it, else shifted to fit; a level taller than the area is laid out in columns, so
// that every entry can be reached by the mouse and by the keys.
#pragma once

#include "gui/geometry.h"

#include <vector>

namespace VSTGUI {

class CDrawContext;
class CFrame;
class COptionMenu;
class CView;
struct VstKeyCode;

// [UI]
class PopupMenu {
  public:
    static constexpr long kRowHeight = 16;

    struct Level {
        COptionMenu* menu;
        CRect rect; // frame coordinates
        long hover = -1;
        long rows = 0;        // entries per column
        long columnWidth = 0; // of each column, without the level's outer edge
    };
    struct Choice {
        COptionMenu* menu = nullptr; // the menu whose entry was chosen, or null
        long index = -1;
        bool close = false; // the popup closes
    };

    // What a key did: the hover or the open levels changed, or an entry was chosen.
    struct KeyResult {
        bool changed = false;
        Choice choice;
    };

    // Opens `root` below `anchor` (or above it where the area has no room below).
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
    // The keys of the deepest level: Up and Down move the highlight (past separators, round the
    // ends), Home and End go to the ends, Left and Right move between columns, Right or Return
    // opens a submenu, Left closes one, Return or Enter chooses. Escape is the frame's.
    KeyResult keyDown(const VstKeyCode& key);
    // Draws `level` with its top-left corner at `origin` of the context.
    void draw(CDrawContext* context, size_t level, const CPoint& origin) const;

  private:
    void open_level(COptionMenu* menu, const CRect& below, bool beside);
    void truncate(size_t levels);
    long level_width(COptionMenu* menu, long minimum) const;
    long hit_level(const CPoint& where) const;
    // Where the submenu of an entry opens beside: the entry's row across the whole level, so
    // that it covers none of the level's columns.
    CRect submenu_anchor(size_t level, long index) const;
    // The next entry from `from` in `step`'s direction that is no separator, round the ends; -1
    // when there is none.
    long next_entry(const Level& level, long from, long step) const;
    // Opens the submenu of the deepest level's highlighted entry, highlighting its first entry.
    bool open_hovered_submenu();

    CFrame& frame_;
    CRect area_; // where every level must lie
    std::vector<Level> levels_;
};

} // namespace VSTGUI
