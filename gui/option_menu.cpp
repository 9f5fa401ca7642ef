/*
 * Keeps an option menu's entries in display order and its current entry as the control's value.
 * Submenus are held by reference: remembered when added and forgotten when their entry or the
 * whole menu goes. A click asks the frame to open a popup for this menu, and the popup's pick
 * comes back through chooseEntry, which is the only method here that notifies the listener;
 * setValue and setCurrent change the entry without notifying.
 */
#include "gui/option_menu.h"

#include "gui/bitmap.h"
#include "gui/frame.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace VSTGUI {

COptionMenu::COptionMenu(const CRect& r, CControlListener* listener, long tag, CBitmap* background,
                         CBitmap* backgroundWhenClicked, long style)
    : CParamDisplay(r, background, style), backgroundWhenClicked_(backgroundWhenClicked) {
    setListener(listener);
    setTag(tag);
    // The menu has no entries yet; setValue accepts 0 because it rejects an index past the end
    // only when entries exist.
    setValue(0.f);
    if (backgroundWhenClicked_) backgroundWhenClicked_->remember();
}

COptionMenu::~COptionMenu() {
    removeAllEntry();
    if (backgroundWhenClicked_) backgroundWhenClicked_->forget();
}

bool COptionMenu::addEntry(const char* text, long index, long itemFlags) {
    Entry e;
    e.text = text ? text : "";
    e.flags = itemFlags;
    // An index out of range appends: with 3 entries, both -1 and 5 add entry 3.
    if (index < 0 || index >= getNbEntries())
        entries_.push_back(std::move(e));
    else
        entries_.insert(entries_.begin() + index, std::move(e));
    setDirty(true);
    return true;
}

bool COptionMenu::addEntry(COptionMenu* submenu, const char* text) {
    if (!submenu || submenu == this) return false;
    Entry e;
    e.text = text ? text : "";
    e.submenu = submenu;
    // The reference taken here is dropped by removeEntry or removeAllEntry.
    submenu->remember();
    entries_.push_back(std::move(e));
    return true;
}

bool COptionMenu::setEntry(long index, const char* text) {
    if (index < 0 || index >= getNbEntries()) return false;
    entries_[static_cast<size_t>(index)].text = text ? text : "";
    setDirty(true);
    return true;
}

bool COptionMenu::removeEntry(long index) {
    if (index < 0 || index >= getNbEntries()) return false;
    if (COptionMenu* sub = entries_[static_cast<size_t>(index)].submenu) sub->forget();
    entries_.erase(entries_.begin() + index);
    setDirty(true);
    return true;
}

bool COptionMenu::removeAllEntry() {
    // The frame's open popup is closed first, since it may show entries that are about to go.
    if (getFrame() && getFrame()->getPopup()) getFrame()->closePopup();
    for (Entry& e : entries_)
        if (e.submenu) e.submenu->forget();
    entries_.clear();
    setDirty(true);
    return true;
}

bool COptionMenu::getEntry(long index, char* text) const {
    if (!text || index < 0 || index >= getNbEntries()) return false;
    // The copy is cut to 255 characters plus the terminator, so the caller's buffer must hold 256.
    std::snprintf(text, 256, "%s", entries_[static_cast<size_t>(index)].text.c_str());
    return true;
}

const char* COptionMenu::getEntryText(long index) const {
    return index >= 0 && index < getNbEntries() ? entries_[static_cast<size_t>(index)].text.c_str() : nullptr;
}

bool COptionMenu::isSeparator(long index) const {
    // A separator is exactly "-" with no submenu; a submenu entry titled "-" still counts as a
    // real entry.
    return index >= 0 && index < getNbEntries() && entries_[static_cast<size_t>(index)].text == "-" &&
           !entries_[static_cast<size_t>(index)].submenu;
}

COptionMenu* COptionMenu::getSubMenu(long index) const {
    return index >= 0 && index < getNbEntries() ? entries_[static_cast<size_t>(index)].submenu : nullptr;
}

bool COptionMenu::checkEntry(long index, bool state) {
    if (index < 0 || index >= getNbEntries()) return false;
    entries_[static_cast<size_t>(index)].checked = state;
    return true;
}

bool COptionMenu::isCheckEntry(long index) const {
    return index >= 0 && index < getNbEntries() && entries_[static_cast<size_t>(index)].checked;
}

void COptionMenu::setValue(float value) {
    // NaN and infinite values are ignored.
    if (!std::isfinite(value)) return;
    // Fractions are truncated towards zero, so 2.7 selects entry 2.
    const long index = static_cast<long>(value);
    if (index < 0 || (index >= getNbEntries() && getNbEntries() > 0)) return;
    CParamDisplay::setValue(static_cast<float>(index));
}

long COptionMenu::getCurrent(char* text, bool countSeparator) const {
    const long current = static_cast<long>(getValue());
    if (text) getEntry(current, text);
    if (countSeparator) return current;
    long index = 0;
    // Counts the non-separator entries before the current one: with A, -, B and the value 2 it
    // returns 1.
    for (long i = 0; i < current && i < getNbEntries(); ++i)
        if (!isSeparator(i)) ++index;
    return index;
}

bool COptionMenu::setCurrent(long index, bool countSeparator) {
    long target = index;
    if (!countSeparator) {
        target = -1;
        // Turns a position among the non-separators back into an entry number: index 1 in A, -, B
        // finds entry 2.
        for (long i = 0, n = 0; i < getNbEntries(); ++i) {
            if (isSeparator(i)) continue;
            if (n++ == index) {
                target = i;
                break;
            }
        }
    }
    // When no entry matches, the value stays as it was and false is returned.
    if (target < 0 || target >= getNbEntries()) return false;
    setValue(static_cast<float>(target));
    invalid();
    return true;
}

void COptionMenu::draw(CDrawContext* context) {
    // A value that names no entry, for example after removals, draws empty text.
    const char* text = getEntryText(static_cast<long>(getValue()));
    drawText(context, (getStyle() & kNoTextStyle) ? nullptr : (text ? text : ""));
    setDirty(false);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint&, const long& buttons) {
    if (!(buttons & (kLButton | kRButton))) return kMouseEventNotHandled;
    takeFocus();
    // The control needs no move or up events because the popup handles the rest of the
    // interaction.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COptionMenu::takeFocus() {
    // An empty menu opens no popup, and the popup is placed relative to this control's rectangle
    // in frame coordinates.
    if (getFrame() && getNbEntries() > 0) getFrame()->openPopup(this, frameRect());
}

void COptionMenu::chooseEntry(long index) {
    if (index < 0 || index >= getNbEntries() || isSeparator(index) || getSubMenu(index)) return;
    beginEdit();
    // The base setter is called directly because the index has already been checked above.
    CParamDisplay::setValue(static_cast<float>(index));
    notify();
    endEdit();
    invalid();
}

bool COptionMenu::isTypeOf(const char* name) const {
    return std::strcmp(name, "COptionMenu") == 0 || CParamDisplay::isTypeOf(name);
}

} // namespace VSTGUI
