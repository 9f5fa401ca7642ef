/*
 * Implements the base control: a value held in an atomic so that any thread may set it, and a
 * dirty test that compares it with the value last drawn. Clearing the dirty flag records the
 * current value, so a later setValue from another thread reads as dirty without any setDirty call.
 * Edit gestures are reported to the listener and the frame in nested order, and toggle_on_click
 * and checkDefaultValue wrap their change in that bracket.
 */
#include "gui/control.h"

#include "gui/bitmap.h"
#include "gui/frame.h"

#include <cstring>

namespace VSTGUI {

CControl::CControl(const CRect& r, CControlListener* listener, long tag, CBitmap* background)
    : CView(r), listener_(listener), tag_(tag) {
    if (background) setBackground(background);
    setDirty(true);
}

CControl::CControl(const CControl& other)
    : CView(other), listener_(other.listener_), tag_(other.tag_), vmin_(other.vmin_), vmax_(other.vmax_),
      default_(other.default_), wheelInc_(other.wheelInc_) {
    // Atomics cannot be copied, so the value is stored from the other control's getValue.
    // oldValue_ keeps its initial 1.
    value_.store(other.getValue());
    setDirty(true);
}

CControl::~CControl() = default;

void CControl::draw(CDrawContext* context) {
    CView::draw(context);
}

void CControl::setDirty(bool state) {
    CView::setDirty(state);
    // Only clearing records the value, and that recorded value is what isDirty compares against.
    if (!state) oldValue_.store(getValue(), std::memory_order_relaxed);
}

bool CControl::isDirty() const {
    // value_ starts at 0 and oldValue_ at 1, so a new control reads as dirty before anything is
    // drawn.
    return CView::isDirty() || oldValue_.load(std::memory_order_relaxed) != getValue();
}

// An out-of-range value is set to the nearer bound, so 1.3 with a max of 1 becomes 1. Nothing is
// reported to the listener.
void CControl::bounceValue() {
    const float v = getValue();
    if (v > vmax_)
        setValue(vmax_);
    else if (v < vmin_)
        setValue(vmin_);
}

void CControl::beginEdit() {
    if (listener_) listener_->controlBeginEdit(this);
    if (getFrame()) getFrame()->beginEdit(tag_);
}

void CControl::endEdit() {
    // The frame is told first here, the reverse of beginEdit, so the two brackets nest.
    if (getFrame()) getFrame()->endEdit(tag_);
    if (listener_) listener_->controlEndEdit(this);
}

void CControl::notify() {
    if (listener_) listener_->valueChanged(this);
}

CMouseEventResult CControl::toggle_on_click(const long& buttons) {
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    beginEdit();
    // Any value above the minimum goes to the minimum and anything else to the maximum, so a value
    // between the two turns off.
    setValue(getValue() > getMin() ? getMin() : getMax());
    invalid();
    notify();
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool CControl::checkDefaultValue(long buttons) {
    // Shift or Alt held together with Control cancels the reset.
    if ((buttons & kLButton) && (buttons & kControl) && !(buttons & (kShift | kAlt))) {
        beginEdit();
        setValue(default_);
        notify();
        endEdit();
        invalid();
        return true;
    }
    return false;
}

bool CControl::isTypeOf(const char* name) const {
    return std::strcmp(name, "CControl") == 0 || CView::isTypeOf(name);
}

long frameIndexForValue(float value, long frames) {
    // One frame or fewer, or a value not above 0 (NaN included), gives frame 0.
    if (frames <= 1 || !(value > 0.f)) return 0;
    if (value > 1.f) value = 1.f;
    // Adding 0.5 before truncation rounds to the nearest frame, and min keeps the result at or
    // below the last frame.
    const long index = static_cast<long>(static_cast<float>(frames - 1) * value + 0.5f);
    return std::min(index, frames - 1);
}

} // namespace VSTGUI
