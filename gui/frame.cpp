/*
 * Implements the root view of an editor: it sizes the view tree to its own rectangle, paints into
 * an offscreen image and, when given a system window, hands the painted rectangles to a platform
 * window. Invalidations pile up as merged dirty rectangles; idle pumps the window's events,
 * gathers the views' dirty flags, repaints each rectangle and presents them. The frame also routes
 * input: an open popup menu takes mouse and key events first, then a modal view, then the focus
 * view or the ordinary container dispatch. It keeps raw pointers to the focus, modal and
 * mouse-down views, and viewRemoved clears them when their view leaves the tree.
 */
#include "gui/frame.h"

#include "gui/option_menu.h"
#include "gui/platform_window.h"
#include "gui/popup_menu.h"

#include <cstring>

namespace VSTGUI {

CFrame::CFrame(const CRect& r, void* systemWindow, VSTGUIEditorInterface* editor)
    : CViewContainer(CRect(0, 0, r.width(), r.height()), nullptr), editor_(editor),
      parentWindow_(systemWindow) {
    // The frame is its own frame, so children added to it find it through the ordinary view code.
    setFrame(this);
    image_ = new COffscreenContext(this, size.width(), size.height(), kBlackCColor);
    // Without a system window the frame still paints into its image, which is what writePng and
    // getPixel read.
    if (systemWindow) window_ = createPlatformWindow(*this, systemWindow);
    invalid();
}

CFrame::~CFrame() {
    // The popup goes first and the window hears of it while it still exists.
    popup_.reset();
    if (window_) window_->popupsChanged();
    modalView_ = nullptr;
    focusView_ = nullptr;
    // Children leave while the frame is whole, so their destructors never reach it.
    removeAll(true);
    window_.reset();
    image_->forget();
}

void* CFrame::getSystemWindow() const {
    return window_ ? window_->handle() : parentWindow_;
}

void CFrame::beginEdit(long index) {
    if (editor_) editor_->beginEdit(index);
}

void CFrame::endEdit(long index) {
    if (editor_) editor_->endEdit(index);
}

long CFrame::getKnobMode() const {
    return editor_ ? editor_->getKnobMode() : 0;
}

// Clips the rectangle to the frame and merges it with every dirty rectangle it overlaps:
// (0,0,10,10) joined by (5,5,20,20) becomes (0,0,20,20). Each merge restarts the scan, because the
// grown rectangle may now overlap ones it missed before.
void CFrame::invalidRect(const CRect& rect) {
    CRect r = rect;
    r.bound(size);
    if (r.isEmpty()) return;
    // Merge with every overlapping rectangle so that no pixel is painted twice.
    bool merged = true;
    while (merged) {
        merged = false;
        for (auto it = dirty_.begin(); it != dirty_.end(); ++it) {
            if (it->rectOverlap(r)) {
                r.unite(*it);
                dirty_.erase(it);
                merged = true;
                break;
            }
        }
    }
    dirty_.push_back(r);
    // Past 16 rectangles the list collapses into their single bounding rectangle, trading overdraw
    // for a short list.
    if (dirty_.size() > 16) {
        CRect all;
        for (const CRect& d : dirty_)
            all.unite(d);
        dirty_.assign(1, all);
    }
}

void CFrame::collect_dirty(CView* view) {
    // A hidden view is skipped with all its children, and their dirty flags stay set until it is
    // shown.
    if (!view->isVisible()) return;
    if (view->isDirty()) {
        invalidRect(view->frameRect());
        view->setDirty(false);
    }
    if (view->isContainer())
        for (CView* child : static_cast<CViewContainer*>(view)->children())
            collect_dirty(child);
}

void CFrame::paint(const CRect& rect) {
    image_->offset = CPoint(0, 0);
    image_->setClipRect(rect);
    image_->setDrawMode(kCopyMode);
    CViewContainer::drawRect(image_, rect);
    if (popup_ && !window_) draw_popups(rect);
    image_->resetClipRect();
}

void CFrame::draw_popups(const CRect& rect) {
    for (size_t level = 0; level < popup_->levels().size(); ++level) {
        CRect clip = popup_->levels()[level].rect;
        clip.bound(rect);
        if (clip.isEmpty()) continue;
        image_->setClipRect(clip);
        image_->offset = CPoint(0, 0);
        popup_->draw(image_, level, popup_->levels()[level].rect.getTopLeft());
    }
}

bool CFrame::idle() {
    // A nested call, for example from within pumpEvents, paints nothing and reports false.
    if (inIdle_) return false;
    inIdle_ = true;
    if (window_) window_->pumpEvents();
    collect_dirty(this);
    lastPainted_.clear();
    // The list is taken out first, so invalidations made while painting wait for the next idle
    // instead of changing the list being walked.
    const std::vector<CRect> rects = std::move(dirty_);
    dirty_.clear();
    for (const CRect& r : rects)
        paint(r);
    // Only the rectangles painted this time are sent to the window.
    if (window_ && !rects.empty()) window_->present(image_->surface(), rects);
    lastPainted_ = rects;
    inIdle_ = false;
    // True when anything was painted.
    return !rects.empty();
}

void CFrame::render() {
    invalid();
    idle();
}

bool CFrame::setSize(long width, long height) {
    // Non-positive sizes are refused; an unchanged size is a success that leaves the image as it
    // is.
    if (width <= 0 || height <= 0) return false;
    if (width == size.width() && height == size.height()) return true;
    size = CRect(0, 0, width, height);
    mouseableArea = size;
    image_->forget();
    // The old image's contents are dropped; clearing the dirty list and invalidating the whole
    // frame makes the next idle repaint everything at the new size.
    image_ = new COffscreenContext(this, width, height, kBlackCColor);
    if (window_) window_->resize(width, height);
    dirty_.clear();
    invalid();
    return true;
}

void CFrame::setViewSize(CRect& rect, bool invalidate) {
    setSize(rect.width(), rect.height());
    if (invalidate) invalid();
}

bool CFrame::setModalView(CView* view) {
    // A second modal view is refused while one is set; passing null removes the current one.
    if (view && modalView_) return false;
    if (modalView_) {
        CView* old = modalView_;
        modalView_ = nullptr;
        removeView(old, true); // drops the frame's own reference
    }
    if (view) {
        // The frame holds its own reference for as long as the view is modal.
        view->remember();
        addView(view);
        modalView_ = view;
    }
    return true;
}

void CFrame::setFocusView(CView* view) {
    if (focusView_ == view) return;
    CView* old = focusView_;
    // The new focus is recorded before the old view is told, so looseFocus already sees that focus
    // has moved.
    focusView_ = view;
    if (old) old->looseFocus();
}

void CFrame::openPopup(COptionMenu* menu, const CRect& anchor) {
    closePopup();
    popup_ = std::make_unique<PopupMenu>(*this, menu, anchor);
    if (window_) window_->popupsChanged();
}

CRect CFrame::popupArea() const {
    const CRect screen = window_ ? window_->screenArea() : CRect();
    // Popups are placed within the screen area the window reports, or within the frame when there
    // is no window or the area is empty.
    return screen.isEmpty() ? size : screen;
}

std::optional<bool> CFrame::isControlKeyDown() const {
    return window_ ? window_->isControlKeyDown() : std::nullopt;
}

void CFrame::closePopup() {
    if (!popup_) return;
    // The levels' rectangles are repainted so the frame's own views show again where the menu was.
    for (const auto& level : popup_->levels())
        invalidRect(level.rect);
    popup_.reset();
    if (window_) window_->popupsChanged();
}

namespace {
// True when `view` is `inner` or one of its containers.
bool holds(const CView* view, const CView* inner) {
    for (const CView* v = inner; v; v = v->getParentView())
        if (v == view) return true;
    return false;
}
} // namespace

// Clears every pointer that refers to the removed view or to any view inside it, and closes a
// popup that uses it.
void CFrame::viewRemoved(CView* view) {
    if (holds(view, focusView_)) focusView_ = nullptr;
    if (holds(view, modalView_)) modalView_ = nullptr;
    if (holds(view, mouseDownView_)) mouseDownView_ = nullptr;
    if (popup_ && popup_->uses(view)) closePopup();
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const long& buttons) {
    if (popup_) {
        const PopupMenu::Choice choice = popup_->mouseDown(where);
        if (window_) window_->popupsChanged();
        if (choice.close) closePopup();
        // The popup is closed before the entry is chosen, so the menu's handler runs with no popup
        // open.
        if (choice.menu) choice.menu->chooseEntry(choice.index);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // A click outside the focused view takes the focus away.
    if (focusView_ && !focusView_->frameRect().pointInside(where)) setFocusView(nullptr);
    if (modalView_) {
        CPoint p = where;
        const CMouseEventResult result = modalView_->onMouseDown(p, buttons);
        // Later mouse events go to the modal view only when it handled the press.
        mouseDownView_ = result == kMouseEventHandled ? modalView_ : nullptr;
        return result;
    }
    return CViewContainer::onMouseDown(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const long& buttons) {
    if (popup_) return kMouseEventHandled;
    return CViewContainer::onMouseUp(where, buttons);
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const long& buttons) {
    if (popup_) {
        if (popup_->mouseMoved(where) && window_) window_->popupsChanged();
        return kMouseEventHandled;
    }
    return CViewContainer::onMouseMoved(where, buttons);
}

bool CFrame::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (popup_ || modalView_) return false;
    return CViewContainer::onWheel(where, distance, buttons);
}

long CFrame::onKeyDown(VstKeyCode& key) {
    if (popup_) {
        // Escape closes the popup and is consumed; every other key also stays with the popup.
        if (key.virt == VKEY_ESCAPE) {
            closePopup();
            return 1;
        }
        const PopupMenu::KeyResult result = popup_->keyDown(key);
        if (result.changed && window_) window_->popupsChanged();
        if (result.choice.close) closePopup();
        if (result.choice.menu) result.choice.menu->chooseEntry(result.choice.index);
        return 1;
    }
    // -1 reports the key as not handled when nothing has focus.
    return focusView_ ? focusView_->onKeyDown(key) : -1;
}

long CFrame::onKeyUp(VstKeyCode& key) {
    return focusView_ ? focusView_->onKeyUp(key) : -1;
}

bool CFrame::onDrop(CDragContainer* drag, const CPoint& where) {
    if (popup_ || modalView_) return false;
    return CViewContainer::onDrop(drag, where);
}

bool CFrame::acceptsDrop(CDragContainer* drag, const CPoint& where) {
    if (popup_ || modalView_) return false;
    return CViewContainer::acceptsDrop(drag, where);
}

bool CFrame::writePng(const std::string& path) {
    return image_->writePng(path);
}

CColor CFrame::getPixel(long x, long y) const {
    return image_->getPixel(x, y);
}

bool CFrame::isTypeOf(const char* name) const {
    return std::strcmp(name, "CFrame") == 0 || CViewContainer::isTypeOf(name);
}

} // namespace VSTGUI
