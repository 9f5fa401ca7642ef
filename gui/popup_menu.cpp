/*
 * Runs an open popup menu as a stack of levels: the root option menu, then one level per open
 * submenu, each with its rectangle, hovered entry, row count and column width. The mouse handlers
 * hit-test the topmost level first, change the hover, open or close deeper levels, and return a
 * Choice (menu, index, close) for the caller to act on; key handling works the same way on the top
 * level only. Every change to a level's rectangle or hover invalidates that rectangle in the
 * frame, so the next idle repaints it, and draw paints one level at a given origin. Levels are
 * placed in frame coordinates inside the area the frame reported when the popup was built.
 */
#include "gui/popup_menu.h"

#include "gui/draw_context.h"
#include "gui/frame.h"
#include "gui/option_menu.h"

#include <algorithm>

namespace VSTGUI {

namespace {
constexpr CFont kMenuFont = kNormalFont;
constexpr long kTextInset = 14;
constexpr long kArrowSpace = 16;
constexpr long kEdge = 1; // the level's outline
const CColor kMenuBack{250, 250, 250, 255};
const CColor kMenuEdge{120, 120, 120, 255};
const CColor kHoverBack{64, 110, 170, 255};
const CColor kSeparator{200, 200, 200, 255};
} // namespace

PopupMenu::PopupMenu(CFrame& frame, COptionMenu* root, const CRect& anchor)
    : frame_(frame), area_(frame.popupArea()) {
    open_level(root, anchor, false);
}

long PopupMenu::level_width(COptionMenu* menu, long minimum) const {
    // Text is measured on the frame's image, so the frame must have one; its font is changed as a
    // side effect.
    COffscreenContext* measure = frame_.getImage();
    measure->setFont(kMenuFont);
    long width = 0;
    for (long i = 0; i < menu->getNbEntries(); ++i)
        width = std::max(width, measure->getStringWidth(menu->getEntryText(i)));
    // The width is the widest text plus 14 for the inset and 16 for the arrow, and never less than
    // the minimum (the anchor's width for the root, 60 for a submenu).
    return std::max(minimum, width + kTextInset + kArrowSpace);
}

void PopupMenu::open_level(COptionMenu* menu, const CRect& anchor, bool beside) {
    // Columns of equal height when one column would be taller than the area.
    const long entries = std::max(1L, menu->getNbEntries());
    // Entries are split into columns of equal height: with room for 10 rows and 25 entries,
    // columns = 3 and rows = ceil(25 / 3) = 9.
    const long rowsThatFit = std::max(1L, (area_.height() - 2 * kEdge) / kRowHeight);
    const long columns = (entries + rowsThatFit - 1) / rowsThatFit;
    const long rows = (entries + columns - 1) / columns;
    // The column width leaves out the outline, which the next line adds back once for the whole
    // level.
    const long columnWidth = level_width(menu, beside ? 60 : anchor.width()) - 2 * kEdge;
    const long width = columns * columnWidth + 2 * kEdge;
    const long height = rows * kRowHeight + 2 * kEdge;
    CRect r;
    if (beside) {
        // A submenu overlaps its parent by 2 pixels and starts 1 pixel higher; it flips to the
        // parent's left side only when it would pass the right edge and fits on the left.
        r = CRect(anchor.right - 2, anchor.top - 1, anchor.right - 2 + width, anchor.top - 1 + height);
        if (r.right > area_.right && anchor.left - width + 2 >= area_.left)
            r.moveTo(anchor.left - width + 2, r.top);
    } else {
        // The root opens below its anchor and flips above only when there is no room below but
        // room above.
        r = CRect(anchor.left, anchor.bottom, anchor.left + width, anchor.bottom + height);
        if (r.bottom > area_.bottom && anchor.top - height >= area_.top)
            r.moveTo(r.left, anchor.top - height);
    }
    // Where neither side has room, shifted into the area.
    if (r.bottom > area_.bottom) r.moveTo(r.left, std::max(area_.top, area_.bottom - height));
    if (r.right > area_.right) r.moveTo(std::max(area_.left, area_.right - width), r.top);
    // This check runs last, so a level wider than the area is aligned to the area's left edge.
    if (r.left < area_.left) r.moveTo(area_.left, r.top);
    levels_.push_back(Level{menu, r, -1, rows, columnWidth});
    frame_.invalidRect(r);
}

void PopupMenu::truncate(size_t count) {
    while (levels_.size() > count) {
        // Each level is invalidated before it is removed, so the area it uncovers is repainted.
        frame_.invalidRect(levels_.back().rect);
        levels_.pop_back();
    }
}

CRect PopupMenu::entryRect(size_t level, long index) const {
    const Level& l = levels_.at(level);
    // Entries fill the columns from top to bottom: with 9 rows, entry 11 lies in column 1, row 2.
    const long column = index / l.rows, row = index % l.rows;
    const long left = l.rect.left + kEdge + column * l.columnWidth;
    const long top = l.rect.top + kEdge + row * kRowHeight;
    return CRect(left, top, left + l.columnWidth, top + kRowHeight);
}

CRect PopupMenu::submenu_anchor(size_t level, long index) const {
    const CRect entry = entryRect(level, index);
    const CRect& r = levels_.at(level).rect;
    // The anchor spans the whole level at the entry's row, so a submenu opens beside the level
    // rather than beside the column.
    return CRect(r.left + kEdge, entry.top, r.right - kEdge, entry.bottom);
}

long PopupMenu::entryAt(size_t level, const CPoint& where) const {
    const Level& l = levels_.at(level);
    if (!l.rect.pointInside(where)) return -1;
    const long column = (where.h - l.rect.left - kEdge) / l.columnWidth;
    const long row = (where.v - l.rect.top - kEdge) / kRowHeight;
    // Points on the outline, and rows past the last one, hit no entry; empty slots in the last
    // column are dropped by the count check below.
    if (where.h < l.rect.left + kEdge || where.v < l.rect.top + kEdge || row >= l.rows) return -1;
    const long index = column * l.rows + row;
    return index >= 0 && index < l.menu->getNbEntries() ? index : -1;
}

bool PopupMenu::uses(const CView* view) const {
    for (const Level& l : levels_)
        if (static_cast<const CView*>(l.menu) == view) return true;
    return false;
}

long PopupMenu::hit_level(const CPoint& where) const {
    // Levels are searched from the top down because submenus can overlap their parents.
    for (long level = static_cast<long>(levels_.size()) - 1; level >= 0; --level)
        if (levels_[static_cast<size_t>(level)].rect.pointInside(where)) return level;
    return -1;
}

PopupMenu::Choice PopupMenu::mouseDown(const CPoint& where) {
    Choice choice;
    const long level = hit_level(where);
    if (level < 0) {
        // A click outside every level asks for the popup to close without a choice.
        choice.close = true;
        return choice;
    }
    const size_t l = static_cast<size_t>(level);
    const long index = entryAt(l, where);
    if (index < 0) return choice;
    COptionMenu* menu = levels_[l].menu;
    if (COptionMenu* sub = menu->getSubMenu(index)) {
        // Clicking a submenu entry whose submenu is already open changes nothing.
        if (levels_.size() > l + 1 && levels_[l + 1].menu == sub) return choice;
        truncate(l + 1);
        levels_[l].hover = index;
        // An empty submenu is highlighted but no level is opened for it.
        if (sub->getNbEntries() > 0) open_level(sub, submenu_anchor(l, index), true);
        return choice;
    }
    if (menu->isSeparator(index)) return choice;
    choice.menu = menu;
    choice.index = index;
    choice.close = true;
    return choice;
}

bool PopupMenu::mouseMoved(const CPoint& where) {
    const long level = hit_level(where);
    // A pointer outside every level leaves the hover as it is.
    if (level < 0) return false;
    const size_t l = static_cast<size_t>(level);
    const long index = entryAt(l, where);
    if (index == levels_[l].hover) return false;
    levels_[l].hover = index;
    frame_.invalidRect(levels_[l].rect);
    COptionMenu* sub = levels_[l].menu->getSubMenu(index);
    // Deeper levels are closed only when they show a different submenu, so moving within the open
    // submenu's entry keeps it open.
    if (levels_.size() > l + 1 && levels_[l + 1].menu != sub) truncate(l + 1);
    // A submenu opens only when its level is now the top one.
    if (sub && levels_.size() == l + 1 && sub->getNbEntries() > 0)
        open_level(sub, submenu_anchor(l, index), true);
    return true;
}

long PopupMenu::next_entry(const Level& level, long from, long step) const {
    const long count = level.menu->getNbEntries();
    long index = from;
    for (long tried = 0; tried < count; ++tried) {
        // Starting from -1 selects the first entry (step 1) or the last (step -1); otherwise the
        // search wraps around, so with 4 entries, 3 plus 1 gives 0.
        index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
        if (!level.menu->isSeparator(index)) return index;
    }
    // An empty menu, or one with only separators, gives -1 after count tries.
    return -1;
}

bool PopupMenu::open_hovered_submenu() {
    // Acts on the top level, so at least one level must exist.
    const size_t l = levels_.size() - 1;
    COptionMenu* sub = levels_[l].menu->getSubMenu(levels_[l].hover);
    if (!sub || sub->getNbEntries() == 0) return false;
    open_level(sub, submenu_anchor(l, levels_[l].hover), true);
    // The new level hovers its first real entry so the arrow keys continue there.
    levels_.back().hover = next_entry(levels_.back(), -1, 1);
    return true;
}

PopupMenu::KeyResult PopupMenu::keyDown(const VstKeyCode& key) {
    KeyResult result;
    Level& level = levels_.back();
    const long count = level.menu->getNbEntries();
    const long hover = level.hover;
    long target = hover;
    switch (key.virt) {
    case VKEY_DOWN:
        target = next_entry(level, hover, 1);
        break;
    case VKEY_UP:
        target = next_entry(level, hover, -1);
        break;
    case VKEY_HOME:
        target = next_entry(level, -1, 1);
        break;
    case VKEY_END:
        target = next_entry(level, -1, -1);
        break;
    case VKEY_RIGHT:
        if (hover >= 0 && level.menu->getSubMenu(hover)) {
            result.changed = open_hovered_submenu();
            return result;
        }
        // Without a submenu, Right moves one column over (hover + rows) when that entry exists.
        if (hover >= 0 && hover + level.rows < count) target = hover + level.rows;
        break;
    case VKEY_LEFT:
        // Left moves one column back; in the first column it closes the top submenu, and on the
        // root level it does nothing.
        if (hover >= level.rows) {
            target = hover - level.rows;
        } else if (levels_.size() > 1) {
            truncate(levels_.size() - 1);
            result.changed = true;
            return result;
        }
        break;
    case VKEY_RETURN:
    case VKEY_ENTER:
        // Return with nothing hovered, or on a separator, does nothing.
        if (hover < 0 || level.menu->isSeparator(hover)) return result;
        if (level.menu->getSubMenu(hover)) {
            result.changed = open_hovered_submenu();
            return result;
        }
        result.choice.menu = level.menu;
        result.choice.index = hover;
        result.choice.close = true;
        return result;
    default:
        return result;
    }
    // Left and Right across columns may land on a separator: the next entry below it.
    if (target >= 0 && level.menu->isSeparator(target)) target = next_entry(level, target, 1);
    if (target == hover) return result;
    level.hover = target;
    frame_.invalidRect(level.rect);
    result.changed = true;
    return result;
}

void PopupMenu::draw(CDrawContext* context, size_t level, const CPoint& origin) const {
    const Level& l = levels_.at(level);
    const CPoint saved = context->offset;
    // The offset maps the level's own top-left corner onto origin, so the level is drawn there
    // instead of at its frame position.
    context->offset = saved + origin - l.rect.getTopLeft();
    context->setDrawMode(kCopyMode);
    context->setFillColor(kMenuBack);
    context->setFrameColor(kMenuEdge);
    context->setLineWidth(1);
    context->drawRect(l.rect, kDrawFilledAndStroked);
    context->setFont(kMenuFont);
    for (long i = 0; i < l.menu->getNbEntries(); ++i) {
        const CRect row = entryRect(level, i);
        if (l.menu->isSeparator(i)) {
            context->setFrameColor(kSeparator);
            const CCoord y = row.top + kRowHeight / 2;
            context->moveTo(CPoint(row.left + 4, y));
            context->lineTo(CPoint(row.right - 5, y));
            continue;
        }
        const bool hover = i == l.hover;
        if (hover) {
            context->setFillColor(kHoverBack);
            context->fillRect(row);
        }
        const CColor text = hover ? kWhiteCColor : kBlackCColor;
        const bool current =
            l.menu->isCheckEntry(i) || (level == 0 && i == static_cast<long>(l.menu->getValue()) &&
                                        !(l.menu->getStyle() & kNoTextStyle));
        if (current) {
            context->setFillColor(text);
            context->fillEllipse(CRect(row.left + 4, row.top + 6, row.left + 9, row.top + 11));
        }
        context->setFontColor(text);
        context->drawString(l.menu->getEntryText(i),
                            CRect(row.left + kTextInset, row.top, row.right, row.bottom), 0, kLeftText);
        if (l.menu->getSubMenu(i)) {
            // A small right-pointing arrow.
            context->setFrameColor(text);
            const CCoord x = row.right - 9, y = row.top + kRowHeight / 2;
            // Each line is 2 pixels shorter than the previous one, which forms a triangle pointing
            // right.
            for (CCoord k = 0; k < 4; ++k) {
                context->moveTo(CPoint(x + k, y - 3 + k));
                context->lineTo(CPoint(x + k, y + 3 - k));
            }
        }
    }
    // Restoring the offset keeps the caller's later drawing from being shifted.
    context->offset = saved;
}

} // namespace VSTGUI
