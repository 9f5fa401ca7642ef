#include "gui/popup_menu.h"

#include "gui/draw_context.h"
#include "gui/frame.h"
#include "gui/option_menu.h"

namespace VSTGUI {

namespace {
constexpr CFont kMenuFont = kNormalFont;
constexpr long kTextInset = 14;
constexpr long kArrowSpace = 16;
const CColor kMenuBack{250, 250, 250, 255};
const CColor kMenuEdge{120, 120, 120, 255};
const CColor kHoverBack{64, 110, 170, 255};
const CColor kSeparator{200, 200, 200, 255};
} // namespace

PopupMenu::PopupMenu(CFrame& frame, COptionMenu* root, const CRect& anchor) : frame_(frame) {
    open_level(root, anchor, false);
}

long PopupMenu::level_width(COptionMenu* menu, long minimum) const {
    COffscreenContext* measure = frame_.getImage();
    measure->setFont(kMenuFont);
    long width = 0;
    for (long i = 0; i < menu->getNbEntries(); ++i)
        width = std::max(width, measure->getStringWidth(menu->getEntryText(i)));
    return std::max(minimum, width + kTextInset + kArrowSpace);
}

void PopupMenu::open_level(COptionMenu* menu, const CRect& anchor, bool beside) {
    const long width = level_width(menu, beside ? 60 : anchor.width());
    const long height = menu->getNbEntries() * kRowHeight + 2;
    CRect r;
    const long frameHeight = frame_.size.height(), frameWidth = frame_.size.width();
    if (beside) {
        r = CRect(anchor.right - 2, anchor.top - 1, anchor.right - 2 + width, anchor.top - 1 + height);
        if (r.right > frameWidth && anchor.left - width + 2 >= 0) r.moveTo(anchor.left - width + 2, r.top);
    } else {
        r = CRect(anchor.left, anchor.bottom, anchor.left + width, anchor.bottom + height);
        if (r.bottom > frameHeight && anchor.top - height >= 0) r.moveTo(r.left, anchor.top - height);
        if (r.right > frameWidth) r.moveTo(std::max(0L, frameWidth - width), r.top);
    }
    // Keep the menu on the frame where it fits; a taller one starts at the frame's top
    // (a window system shows the rest beyond the frame).
    if (r.bottom > frameHeight) r.moveTo(r.left, std::max(0L, frameHeight - height));
    levels_.push_back(Level{menu, r, -1});
    frame_.invalidRect(r);
}

void PopupMenu::truncate(size_t count) {
    while (levels_.size() > count) {
        frame_.invalidRect(levels_.back().rect);
        levels_.pop_back();
    }
}

CRect PopupMenu::entryRect(size_t level, long index) const {
    const CRect& r = levels_.at(level).rect;
    const long top = r.top + 1 + index * kRowHeight;
    return CRect(r.left + 1, top, r.right - 1, top + kRowHeight);
}

long PopupMenu::entryAt(size_t level, const CPoint& where) const {
    const Level& l = levels_.at(level);
    if (!l.rect.pointInside(where)) return -1;
    const long index = (where.v - l.rect.top - 1) / kRowHeight;
    return index >= 0 && index < l.menu->getNbEntries() ? index : -1;
}

bool PopupMenu::uses(const CView* view) const {
    for (const Level& l : levels_)
        if (static_cast<const CView*>(l.menu) == view) return true;
    return false;
}

long PopupMenu::hit_level(const CPoint& where) const {
    for (long level = static_cast<long>(levels_.size()) - 1; level >= 0; --level)
        if (levels_[static_cast<size_t>(level)].rect.pointInside(where)) return level;
    return -1;
}

PopupMenu::Choice PopupMenu::mouseDown(const CPoint& where) {
    Choice choice;
    const long level = hit_level(where);
    if (level < 0) {
        choice.close = true;
        return choice;
    }
    const size_t l = static_cast<size_t>(level);
    const long index = entryAt(l, where);
    if (index < 0) return choice;
    COptionMenu* menu = levels_[l].menu;
    if (COptionMenu* sub = menu->getSubMenu(index)) {
        if (levels_.size() > l + 1 && levels_[l + 1].menu == sub) return choice;
        truncate(l + 1);
        levels_[l].hover = index;
        if (sub->getNbEntries() > 0) open_level(sub, entryRect(l, index), true);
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
    if (level < 0) return false;
    const size_t l = static_cast<size_t>(level);
    const long index = entryAt(l, where);
    if (index == levels_[l].hover) return false;
    levels_[l].hover = index;
    frame_.invalidRect(levels_[l].rect);
    COptionMenu* sub = levels_[l].menu->getSubMenu(index);
    if (levels_.size() > l + 1 && levels_[l + 1].menu != sub) truncate(l + 1);
    if (sub && levels_.size() == l + 1 && sub->getNbEntries() > 0) open_level(sub, entryRect(l, index), true);
    return true;
}

void PopupMenu::draw(CDrawContext* context, size_t level, const CPoint& origin) const {
    const Level& l = levels_.at(level);
    const CPoint saved = context->offset;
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
            for (CCoord k = 0; k < 4; ++k) {
                context->moveTo(CPoint(x + k, y - 3 + k));
                context->lineTo(CPoint(x + k, y + 3 - k));
            }
        }
    }
    context->offset = saved;
}

} // namespace VSTGUI
