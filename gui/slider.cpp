/*
 * Maps a slider's value to a handle position and maps pointer positions back to values. The
 * constructor stores the handle's travel relative to the slider's own origin: its start is minPos_
 * and its length is rangeHandle_. Both handleRect and raw_value measure against that travel, and
 * both flip the normalised value when the minimum sits at the right or bottom end. A drag starts
 * in onMouseDown, which fixes the grab point and applies the press through onMouseMoved; each move
 * then goes through onMouseMoved, and onMouseUp clears the fine-mode start, with beginEdit and
 * endEdit around the whole drag.
 */
#include "gui/slider.h"

#include "gui/bitmap.h"

#include <cstring>

namespace VSTGUI {

CSlider::CSlider(const CRect& r, CControlListener* listener, long tag, long iMinPos, long iMaxPos,
                 CBitmap* handle, CBitmap* background, const CPoint& offset, long style)
    : CControl(r, listener, tag, background), handle_(handle), offset_(offset), style_(style) {
    if (handle_) handle_->remember();
    if (horizontal()) {
        // iMinPos is in parent coordinates, so subtracting the slider's edge makes it relative to
        // the slider: iMinPos 110 with r.left 100 gives 10.
        minPos_ = iMinPos - r.left;
        handleSize_ = handle_ ? handle_->getWidth() : 0;
    } else {
        minPos_ = iMinPos - r.top;
        handleSize_ = handle_ ? handle_->getHeight() : 0;
    }
    // The travel length is the same in either coordinate space, e.g. iMinPos 110 and iMaxPos 190
    // give 80 pixels.
    rangeHandle_ = iMaxPos - iMinPos;
    setDefaultValue(0.5f);
}

// Copies share the images; the zoom override is not copied.
CSlider::CSlider(const CSlider& other)
    : CControl(other), handle_(other.handle_), offset_(other.offset_), offsetHandle_(other.offsetHandle_),
      style_(other.style_), minPos_(other.minPos_), rangeHandle_(other.rangeHandle_),
      handleSize_(other.handleSize_), zoomFactor_(other.zoomFactor_) {
    if (handle_) handle_->remember();
}

CSlider::~CSlider() {
    if (handle_) handle_->forget();
}

float CSlider::normalised() const {
    const float span = getMax() - getMin();
    // Equal minimum and maximum yield 0 instead of a division by zero; values outside the range
    // clamp to 0 or 1.
    return span != 0.f ? std::clamp((getValue() - getMin()) / span, 0.f, 1.f) : 0.f;
}

CRect CSlider::handleRect() const {
    const float v = reversed() ? 1.f - normalised() : normalised();
    // With v 0.25 and 80 pixels of travel, the leading edge sits 20 pixels past minPos_.
    const CCoord travel = static_cast<CCoord>(v * static_cast<float>(rangeHandle_));
    const CCoord hw = handle_ ? handle_->getWidth() : 0, hh = handle_ ? handle_->getHeight() : 0;
    if (horizontal()) {
        const CCoord x = size.left + minPos_ + travel + offsetHandle_.h;
        const CCoord y = size.top + offsetHandle_.v;
        return CRect(x, y, x + hw, y + hh);
    }
    const CCoord x = size.left + offsetHandle_.h;
    const CCoord y = size.top + minPos_ + travel + offsetHandle_.v;
    return CRect(x, y, x + hw, y + hh);
}

void CSlider::draw(CDrawContext* context) {
    if (getBackground()) getBackground()->draw(context, size, offset_);
    if (handle_) {
        CRect h = handleRect();
        // The handle is clipped to the slider's rectangle, so an offset handle never draws outside
        // it.
        h.bound(size);
        handle_->draw(context, h);
    }
    setDirty(false);
}

float CSlider::raw_value(const CPoint& where) const {
    const CCoord along = horizontal() ? where.h - size.left : where.v - size.top;
    // A zero or negative travel divides by 1 instead.
    const float range = rangeHandle_ > 0 ? static_cast<float>(rangeHandle_) : 1.f;
    // Subtracting grab_ makes the value follow the handle's leading edge rather than the pointer:
    // minPos_ 10, grab_ 5, pointer 55 pixels along and travel 80 give (55-10-5)/80 = 0.5. The
    // result can leave 0..1; callers clamp it.
    const float v = static_cast<float>(along - minPos_ - grab_) / range;
    return reversed() ? 1.f - v : v;
}

CMouseEventResult CSlider::onMouseDown(CPoint& where, const long& buttons) {
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    // A click that checkDefaultValue handles ends here, before beginEdit, so no drag starts.
    if (checkDefaultValue(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    beginEdit();
    // Grabbing the handle keeps the point under the pointer; elsewhere the handle centres on it.
    const CRect h = handleRect();
    const CCoord along = horizontal() ? where.h - h.left : where.v - h.top;
    // With a 20-pixel handle, a press 7 pixels into it gives grab_ 7, and a press outside it gives
    // 10.
    grab_ = (along >= 0 && along < handleSize_) ? along : handleSize_ / 2;
    // -1 marks the fine-mode start as unset, so the first move takes it from the current value.
    startValue_ = -1.f;
    oldButtons_ = buttons;
    // Treating the press as a move makes a click away from the handle jump the handle there at
    // once.
    onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CSlider::onMouseMoved(CPoint& where, const long& buttons) {
    if (!(buttons & kLButton)) return kMouseEventHandled;
    const bool fine = (buttons & kShift) || zoomOverride_;
    if (startValue_ < 0.f) startValue_ = normalised();
    // In normal mode the start follows the value on every move, so fine mode begins wherever the
    // handle is. In fine mode the start is reset only when the buttons change (Shift pressed or
    // released), so the value keeps scaling from where fine mode began.
    if (buttons != oldButtons_ && fine) {
        startValue_ = normalised();
        oldButtons_ = buttons;
    } else if (!fine) {
        startValue_ = normalised();
    }
    const float raw = raw_value(where);
    // With zoom 10, start 0.5 and raw 0.8: 0.5 + 0.3/10 = 0.53.
    float v = fine ? startValue_ + (raw - startValue_) / zoomFactor_ : raw;
    v = std::clamp(v, 0.f, 1.f);
    const float value = getMin() + v * (getMax() - getMin());
    // The value is stored, redrawn and reported only when it actually changes.
    if (value != getValue()) {
        setValue(value);
        invalid();
        notify();
    }
    return kMouseEventHandled;
}

CMouseEventResult CSlider::onMouseUp(CPoint&, const long&) {
    startValue_ = -1.f;
    endEdit();
    return kMouseEventHandled;
}

bool CSlider::onWheel(const CPoint&, const float& distance, const long& buttons) {
    if (!getMouseEnabled()) return false;
    float step = distance * getWheelInc();
    // Shift divides the step by the zoom factor: 0.1 becomes 0.01 with factor 10.
    if (buttons & kShift) step /= zoomFactor_;
    const float v = std::clamp(normalised() + step, 0.f, 1.f);
    // The edit is bracketed even when the value does not change.
    beginEdit();
    const float value = getMin() + v * (getMax() - getMin());
    if (value != getValue()) {
        setValue(value);
        invalid();
        notify();
    }
    endEdit();
    return true;
}

bool CSlider::isTypeOf(const char* name) const {
    return std::strcmp(name, "CSlider") == 0 || CControl::isTypeOf(name);
}

} // namespace VSTGUI
