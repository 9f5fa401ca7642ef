#include "gui/view.h"

#include "gui/bitmap.h"
#include "gui/frame.h"

#include <algorithm>
#include <cstring>

namespace VSTGUI {

// ---- CDragContainer

const void* CDragContainer::first(long& size, long& type) {
    iterator_ = 0;
    return next(size, type);
}

const void* CDragContainer::next(long& size, long& type) {
    if (iterator_ >= getCount()) {
        size = 0;
        type = kUnknown;
        return nullptr;
    }
    const std::string& s = items_[static_cast<size_t>(iterator_++)];
    size = static_cast<long>(s.size());
    type = type_;
    return s.c_str();
}

// ---- CView

CView::CView(const CRect& r) : size(r), mouseableArea(r) {}

CView::CView(const CView& other)
    : CReferenceCounter(), size(other.size), mouseableArea(other.mouseableArea),
      background_(other.background_), visible_(other.visible_), mouseEnabled_(other.mouseEnabled_),
      transparent_(other.transparent_) {
    if (background_) background_->remember();
}

CView::~CView() {
    if (frame_ && frame_ != this) frame_->viewRemoved(this);
    if (background_) background_->forget();
}

void CView::draw(CDrawContext* context) {
    if (background_) {
        background_->draw(context, size);
    }
    setDirty(false);
}

void CView::drawRect(CDrawContext* context, const CRect&) {
    draw(context);
}

CMouseEventResult CView::onMouseDown(CPoint&, const long&) {
    return kMouseEventNotImplementedYet;
}
CMouseEventResult CView::onMouseUp(CPoint&, const long&) {
    return kMouseEventNotImplementedYet;
}
CMouseEventResult CView::onMouseMoved(CPoint&, const long&) {
    return kMouseEventNotImplementedYet;
}
bool CView::onWheel(const CPoint&, const float&, const long&) {
    return false;
}
long CView::onKeyDown(VstKeyCode&) {
    return -1;
}
long CView::onKeyUp(VstKeyCode&) {
    return -1;
}
bool CView::onDrop(CDragContainer*, const CPoint&) {
    return false;
}
bool CView::acceptsDrop(CDragContainer*, const CPoint&) {
    return false;
}

void CView::invalid() {
    if (frame_) frame_->invalidRect(frameRect());
}

void CView::invalidRect(CRect rect) {
    if (!frame_) return;
    for (CView* p = parent_; p; p = p->parent_)
        rect.offset(p->size.left, p->size.top);
    frame_->invalidRect(rect);
}

void CView::setVisible(bool state) {
    if (visible_ == state) return;
    visible_ = state;
    // What lies below (or the view itself) must be painted again.
    invalid();
}

void CView::setBackground(CBitmap* background) {
    if (background) background->remember();
    if (background_) background_->forget();
    background_ = background;
    setDirty(true);
}

void CView::setViewSize(CRect& rect, bool invalidate) {
    if (invalidate) invalid();
    size = rect;
    if (invalidate) invalid();
}

bool CView::hitTest(const CPoint& where, const long) const {
    return mouseableArea.pointInside(where);
}

bool CView::attached(CView* parent) {
    parent_ = parent;
    setFrame(parent ? parent->getFrame() : nullptr);
    return true;
}

bool CView::removed(CView*) {
    if (frame_) frame_->viewRemoved(this);
    parent_ = nullptr;
    setFrame(nullptr);
    return true;
}

CRect CView::frameRect() const {
    CRect r = size;
    for (const CView* p = parent_; p; p = p->parent_)
        r.offset(p->size.left, p->size.top);
    return r;
}

CPoint& CView::localToFrame(CPoint& point) const {
    for (const CView* p = parent_; p; p = p->parent_)
        point.offset(p->size.left, p->size.top);
    return point;
}

CPoint& CView::frameToLocal(CPoint& point) const {
    for (const CView* p = parent_; p; p = p->parent_)
        point.offset(-p->size.left, -p->size.top);
    return point;
}

bool CView::isTypeOf(const char* name) const {
    return std::strcmp(name, "CView") == 0;
}

// ---- CViewContainer

CViewContainer::CViewContainer(const CRect& r, CFrame* frame, CBitmap* background) : CView(r) {
    setFrame(frame);
    if (background) setBackground(background);
}

CViewContainer::~CViewContainer() {
    removeAll(true);
}

bool CViewContainer::addView(CView* view) {
    if (!view || isChild(view)) return false;
    children_.push_back(view);
    view->attached(this);
    view->invalid();
    return true;
}

bool CViewContainer::removeView(CView* view, const bool& withForget) {
    auto it = std::find(children_.begin(), children_.end(), view);
    if (it == children_.end()) return false;
    view->invalid();
    children_.erase(it);
    if (mouseDownView_ == view) mouseDownView_ = nullptr;
    view->removed(this);
    if (withForget) view->forget();
    return true;
}

bool CViewContainer::removeAll(const bool& withForget) {
    mouseDownView_ = nullptr;
    while (!children_.empty()) {
        CView* v = children_.back();
        children_.pop_back();
        v->removed(this);
        if (withForget) v->forget();
    }
    return true;
}

bool CViewContainer::isChild(CView* view) const {
    return std::find(children_.begin(), children_.end(), view) != children_.end();
}

CView* CViewContainer::getView(long index) const {
    return index >= 0 && index < getNbViews() ? children_[static_cast<size_t>(index)] : nullptr;
}

void CViewContainer::setFrame(CFrame* frame) {
    CView::setFrame(frame);
    for (CView* v : children_)
        v->setFrame(frame);
}

void CViewContainer::setVisible(bool state) {
    CView::setVisible(state);
    if (state) invalid();
}

void CViewContainer::forgetMouseView(CView* view) {
    if (mouseDownView_ == view) mouseDownView_ = nullptr;
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& rect) {
    if (getBackground()) {
        // The part of the image under `rect` (both in parent coordinates).
        CPoint from(rect.left - size.left + backgroundOffset_.h, rect.top - size.top + backgroundOffset_.v);
        getBackground()->draw(context, rect, from);
    } else if (backgroundColor_.alpha) {
        context->setFillColor(backgroundColor_);
        context->fillRect(rect);
    }
}

void CViewContainer::draw(CDrawContext* context) {
    drawRect(context, size);
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect) {
    CRect area = size;
    area.bound(updateRect);
    if (area.isEmpty()) return;
    drawBackgroundRect(context, area);

    const CPoint savedOffset = context->offset;
    const CRect savedClip = context->getClipRect();
    // Children are placed in this container's coordinates.
    context->offset = savedOffset + size.getTopLeft();
    CRect local = area;
    local.offset(-size.left, -size.top);
    for (CView* child : children_) {
        if (!child->isVisible()) continue;
        CRect part = child->size;
        part.bound(local);
        if (part.isEmpty()) continue;
        CRect clip = part;
        clip.offset(context->offset.h, context->offset.v);
        clip.bound(savedClip);
        if (clip.isEmpty()) continue;
        context->setClipRect(clip);
        child->drawRect(context, part);
    }
    context->offset = savedOffset;
    context->setClipRect(savedClip);
    setDirty(false);
}

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const {
    CPoint local = where;
    local.offset(-size.left, -size.top);
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        CView* v = *it;
        if (!v->isVisible() || !v->size.pointInside(local)) continue;
        if (deep && v->isContainer()) {
            CView* inner = static_cast<CViewContainer*>(v)->getViewAt(local, true);
            if (inner) return inner;
        }
        return v;
    }
    return nullptr;
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const long& buttons) {
    CPoint local = where;
    local.offset(-size.left, -size.top);
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        CView* v = *it;
        if (!v->isVisible() || !v->getMouseEnabled() || !v->hitTest(local, buttons)) continue;
        CPoint p = local;
        const CMouseEventResult result = v->onMouseDown(p, buttons);
        // A view that takes no click (a label, a display, a container with nothing under the
        // point) leaves it to the views below it, so a label lying over a button never eats
        // the click meant for the button.
        if (result == kMouseEventNotHandled || result == kMouseEventNotImplementedYet) continue;
        mouseDownView_ = result == kMouseEventHandled ? v : nullptr;
        return result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const long& buttons) {
    CView* v = mouseDownView_;
    mouseDownView_ = nullptr;
    if (!v) return kMouseEventNotHandled;
    CPoint local = where;
    local.offset(-size.left, -size.top);
    return v->onMouseUp(local, buttons);
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const long& buttons) {
    if (!mouseDownView_) return kMouseEventNotHandled;
    CPoint local = where;
    local.offset(-size.left, -size.top);
    return mouseDownView_->onMouseMoved(local, buttons);
}

bool CViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    CPoint local = where;
    local.offset(-size.left, -size.top);
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        CView* v = *it;
        if (!v->isVisible() || !v->getMouseEnabled() || !v->hitTest(local, buttons)) continue;
        if (v->onWheel(local, distance, buttons)) return true;
    }
    return false;
}

namespace {
// Offers a drop at `where` (in the container's parent's coordinates) to the visible children
// under it, topmost first, until one takes it.
template <class Take>
bool offer_drop(const std::vector<CView*>& children, const CRect& size, const CPoint& where, Take take) {
    CPoint local = where;
    local.offset(-size.left, -size.top);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CView* v = *it;
        if (v->isVisible() && v->size.pointInside(local) && take(v, local)) return true;
    }
    return false;
}
} // namespace

bool CViewContainer::onDrop(CDragContainer* drag, const CPoint& where) {
    return offer_drop(children_, size, where,
                      [drag](CView* v, const CPoint& p) { return v->onDrop(drag, p); });
}

// The same views in the same order as onDrop.
bool CViewContainer::acceptsDrop(CDragContainer* drag, const CPoint& where) {
    return offer_drop(children_, size, where,
                      [drag](CView* v, const CPoint& p) { return v->acceptsDrop(drag, p); });
}

bool CViewContainer::isTypeOf(const char* name) const {
    return std::strcmp(name, "CViewContainer") == 0 || CView::isTypeOf(name);
}

} // namespace VSTGUI
