/*
 * Turns a knob's value into a position on a 270-degree arc and back, and turns presses, drags and
 * wheel steps into value changes. Every change goes through set_normalised, which clamps to 0..1,
 * maps into the control's min..max range, and redraws and notifies only when the value differs.
 * onMouseDown records the drag state (mode, start point, start value, buttons, speed and angle)
 * that onMouseMoved reads, and onMouseUp ends the edit gesture that onMouseDown began. CAnimKnob
 * keeps that behaviour and draws the value as one frame of a vertical image strip.
 */
#include "gui/knob.h"

#include "gui/bitmap.h"
#include "gui/frame.h"

#include <cmath>
#include <cstring>

namespace VSTGUI {

CKnob::CKnob(const CRect& r, CControlListener* listener, long tag, CBitmap* background, CBitmap* handle,
             const CPoint& offset)
    : CControl(r, listener, tag, background), handle_(handle), offset_(offset) {
    // The handle image is remembered here and forgotten in the destructor, so the knob holds it
    // for its whole life.
    if (handle_) handle_->remember();
}

CKnob::~CKnob() {
    if (handle_) handle_->forget();
}

float CKnob::normalised() const {
    const float span = getMax() - getMin();
    // A zero span (min equal to max) gives 0 instead of dividing by zero.
    return span != 0.f ? (getValue() - getMin()) / span : 0.f;
}

void CKnob::set_normalised(float v) {
    v = std::clamp(v, 0.f, 1.f);
    // With min 0 and max 10, v = 0.3 gives the value 3.
    const float value = getMin() + v * (getMax() - getMin());
    // An unchanged value is neither redrawn nor reported to the listener.
    if (value != getValue()) {
        setValue(value);
        invalid();
        notify();
    }
}

void CKnob::draw(CDrawContext* context) {
    if (getBackground()) getBackground()->draw(context, size, offset_);
    // Without a handle image: a line from the centre towards the value's angle.
    const double angle = (225.0 - 270.0 * normalised()) * M_PI / 180.0;
    const double cx = size.left + size.width() / 2.0, cy = size.top + size.height() / 2.0;
    // The line stops 3 pixels inside the smaller half-side.
    const double radius = std::min(size.width(), size.height()) / 2.0 - 3.0;
    context->setFrameColor(kBlackCColor);
    context->moveTo(CPoint(static_cast<CCoord>(cx), static_cast<CCoord>(cy)));
    context->lineTo(CPoint(static_cast<CCoord>(std::lround(cx + radius * std::cos(angle))),
                           static_cast<CCoord>(std::lround(cy - radius * std::sin(angle)))));
    setDirty(false);
}

float CKnob::angle_value(const CPoint& where) const {
    const double cx = size.left + size.width() / 2.0, cy = size.top + size.height() / 2.0;
    // cy - where.v flips screen y, so degrees run counter-clockwise from the right, between -180
    // and 180.
    const double degrees = std::atan2(cy - where.v, where.h - cx) * 180.0 / M_PI;
    // The result is the clockwise travel from 225 degrees; adding 720 keeps the fmod argument
    // positive.
    double travelled = std::fmod(225.0 - degrees + 720.0, 360.0);
    // The gap at the bottom belongs to the nearer end.
    if (travelled > 270.0) travelled = travelled > 315.0 ? 0.0 : 270.0;
    return static_cast<float>(travelled / 270.0);
}

CMouseEventResult CKnob::onMouseDown(CPoint& where, const long& buttons) {
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    // When checkDefaultValue handles the click, no drag starts and no edit gesture is begun.
    if (checkDefaultValue(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    beginEdit();
    // Without a frame the knob falls back to circular dragging.
    mode_ = getFrame() ? getFrame()->getKnobMode() : static_cast<long>(kCircularMode);
    firstPoint_ = where;
    entryValue_ = normalised();
    lastButtons_ = buttons;
    // The whole range takes 200 pixels, or 300 with Shift and the default zoom factor 1.5.
    range_ = kLinearRange * ((buttons & kShift) ? zoomFactor_ : 1.f);
    lastAngle_ = angle_value(where);
    // Only circular mode jumps to the pointer on the press; the other modes change the value only
    // when the pointer moves.
    if (mode_ == kCircularMode) set_normalised(angle_value(where));
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseMoved(CPoint& where, const long& buttons) {
    if (!(buttons & kLButton)) return kMouseEventHandled;
    if (mode_ == kLinearMode) {
        if (buttons != lastButtons_) {
            // Shift pressed or released mid-drag: continue from here at the new speed.
            range_ = kLinearRange * ((buttons & kShift) ? zoomFactor_ : 1.f);
            firstPoint_ = where;
            entryValue_ = normalised();
            lastButtons_ = buttons;
        }
        // Upward and rightward movement both count: 50 pixels up and 50 right give 100, which is
        // +0.5 at a range of 200.
        const float diff = static_cast<float>((firstPoint_.v - where.v) + (where.h - firstPoint_.h));
        set_normalised(entryValue_ + diff / range_);
    } else if (mode_ == kRelativCircularMode) {
        const float angle = angle_value(where);
        // Relative mode adds the change in pointer angle since the last move, so the knob does not
        // jump to where the pointer is.
        float delta = angle - lastAngle_;
        lastAngle_ = angle;
        if (buttons & kShift) delta /= zoomFactor_;
        set_normalised(normalised() + delta);
    } else {
        set_normalised(angle_value(where));
    }
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp(CPoint&, const long&) {
    endEdit();
    return kMouseEventHandled;
}

bool CKnob::onWheel(const CPoint&, const float& distance, const long& buttons) {
    if (!getMouseEnabled()) return false;
    float step = distance * getWheelInc();
    if (buttons & kShift) step /= zoomFactor_;
    // Each wheel step is a complete edit gesture of its own.
    beginEdit();
    set_normalised(normalised() + step);
    endEdit();
    return true;
}

bool CKnob::isTypeOf(const char* name) const {
    return std::strcmp(name, "CKnob") == 0 || CControl::isTypeOf(name);
}

// ---- CAnimKnob

CAnimKnob::CAnimKnob(const CRect& r, CControlListener* listener, long tag, long frames, CCoord height,
                     CBitmap* background, const CPoint& offset)
    : CKnob(r, listener, tag, background, nullptr, offset) {
    subPixmaps = frames;
    heightOfOneImage = height;
}

CAnimKnob::CAnimKnob(const CRect& r, CControlListener* listener, long tag, CBitmap* background,
                     const CPoint& offset)
    : CKnob(r, listener, tag, background, nullptr, offset) {
    autoComputeHeightOfOneImage();
}

void CAnimKnob::autoComputeHeightOfOneImage() {
    heightOfOneImage = size.height();
    const long imageHeight = getBackground() ? getBackground()->getHeight() : 0;
    // The number of frames is the strip's height divided by the view's height, so a 3200-pixel
    // strip in a 64-pixel view has 50 frames; a view with no height gives 0.
    subPixmaps = heightOfOneImage > 0 ? imageHeight / heightOfOneImage : 0;
}

void CAnimKnob::draw(CDrawContext* context) {
    if (getBackground()) {
        const long index = frameIndexForValue(normalised(), subPixmaps);
        // The chosen frame lies index × heightOfOneImage pixels down the strip, added to the
        // vertical offset.
        getBackground()->draw(context, size, CPoint(offset_.h, offset_.v + index * heightOfOneImage));
    }
    setDirty(false);
}

bool CAnimKnob::isTypeOf(const char* name) const {
    return std::strcmp(name, "CAnimKnob") == 0 || CKnob::isTypeOf(name);
}

} // namespace VSTGUI
