/*
 * Implements two clickable controls, a text label and a filmstrip image, that share one click path
 * and one wheel path. A mouse-down on either goes through report_click, which wraps the listener's
 * valueChanged in beginEdit and endEdit and asks for no move or up events. A wheel event goes
 * through scrollBrowserByWheel, which presses the host's scroll-up or scroll-down button several
 * times when the control is marked as a scroller. The filmstrip maps its value to a frame with
 * frameIndexForValue and draws that slice of its background.
 */
#include "gui/clickable_controls.h"

#include "gui/bitmap.h"

#include <cstring>

namespace VSTGUI {

namespace {

// The click of both controls: a change reported between beginEdit and endEdit.
CMouseEventResult report_click(CControl& control) {
    control.beginEdit();
    // No value is set here: the click is reported as a change of the control as it stands. Without
    // a listener, only the edit bracket is sent.
    if (CControlListener* listener = control.getListener()) listener->valueChanged(&control);
    control.endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

} // namespace

bool scrollBrowserByWheel(const CView& view, CScrollButtonHost* host, bool scroller, float distance) {
    // A disabled view returns false, so the event is not consumed. A non-scroller returns true and
    // swallows the wheel.
    if (!view.getMouseEnabled()) return false;
    if (!scroller) return true;
    // A negative distance picks scroll-down; zero and positive distances pick scroll-up.
    const long tag = distance < 0.f ? CScrollButtonHost::kScrollDownTag : CScrollButtonHost::kScrollUpTag;
    for (int i = 0; i < CScrollButtonHost::kWheelRowsPerEvent; ++i) {
        // The button is fetched on every pass. A null host or a button not yet built ends the
        // loop, and the event still counts as consumed.
        CControl* button = host ? host->getScrollButton(tag) : nullptr;
        if (!button) break;
        host->scrollButtonPressed(button);
    }
    return true;
}

// ---- CTextClickableLabel

CTextClickableLabel::CTextClickableLabel(const CRect& r, CControlListener* listener, long tag,
                                         const char* text, CBitmap* background, long style)
    : CParamDisplay(r, background, style) {
    // Listener and tag are set after the base is built, because the base constructor takes
    // neither.
    setListener(listener);
    setTag(tag);
    setText(text);
}

// A copy keeps the text but not the scroll host or the scroller flag. Those fall back to null and
// false until they are set again.
CTextClickableLabel::CTextClickableLabel(const CTextClickableLabel& other)
    : CParamDisplay(other), text_(other.text_) {}

CTextClickableLabel::~CTextClickableLabel() = default;

void CTextClickableLabel::setText(const char* text) {
    // Null matched with no text, or equal strings, return before setDirty, so setting "abc" twice
    // marks the label dirty once.
    if (!text && !text_) return;
    if (text && text_ && *text_ == text) return;
    // Null clears the optional, so getText then returns null rather than an empty string.
    if (text)
        text_ = std::string(text);
    else
        text_.reset();
    setDirty(true);
}

const char* CTextClickableLabel::getText() const {
    return text_ ? text_->c_str() : nullptr;
}

void CTextClickableLabel::draw(CDrawContext* context) {
    drawText(context, getText());
    setDirty(false);
}

// Any button, with any modifiers, reports a click; the position is not used.
CMouseEventResult CTextClickableLabel::onMouseDown(CPoint&, const long&) {
    return report_click(*this);
}

bool CTextClickableLabel::onWheel(const CPoint&, const float& distance, const long&) {
    return scrollBrowserByWheel(*this, editor_, scroller_, distance);
}

bool CTextClickableLabel::isTypeOf(const char* name) const {
    return std::strcmp(name, "CTextClickableLabel") == 0 || CParamDisplay::isTypeOf(name);
}

// ---- CMovieBitmapClickable

CMovieBitmapClickable::CMovieBitmapClickable(const CRect& r, CControlListener* listener, long tag,
                                             CBitmap* background, const CPoint& offset)
    : CControl(r, listener, tag, background), offset_(offset) {
    // Frame height and frame count come from the rectangle and the background image.
    autoComputeHeightOfOneImage();
}

CMovieBitmapClickable::CMovieBitmapClickable(const CRect& r, CControlListener* listener, long tag,
                                             long frames, long frameHeight, CBitmap* background,
                                             const CPoint& offset)
    : CControl(r, listener, tag, background), offset_(offset) {
    // The given count and height are taken as they are, without being checked against the image.
    subPixmaps = frames;
    heightOfOneImage = frameHeight;
}

CMovieBitmapClickable::CMovieBitmapClickable(const CMovieBitmapClickable& other)
    : CControl(other), IMultiBitmapControl(other), offset_(other.offset_) {}

CMovieBitmapClickable::~CMovieBitmapClickable() = default;

void CMovieBitmapClickable::autoComputeHeightOfOneImage() {
    // For example, a rectangle 20 pixels high over an image 100 pixels high gives 5 frames, and
    // 100 over 30 gives 3. With no background the count is 0.
    heightOfOneImage = size.height();
    const long imageHeight = getBackground() ? getBackground()->getHeight() : 0;
    subPixmaps = heightOfOneImage > 0 ? imageHeight / heightOfOneImage : 0;
}

long CMovieBitmapClickable::frameIndex() const {
    // For example, with 5 frames a value of 0.6 gives 4 × 0.6 + 0.5 = 2.9, truncated to frame 2.
    return frameIndexForValue(getValue(), subPixmaps);
}

void CMovieBitmapClickable::draw(CDrawContext* context) {
    // A value above 1 is written back as 1 before drawing. Values below 0 are left as they are and
    // show frame 0.
    if (getValue() > 1.f) setValue(1.f);
    // The source is shifted down by frame index times frame height, plus the offset. With 20-pixel
    // frames, frame 2 starts 40 pixels below the offset.
    if (CBitmap* bitmap = getBackground(); bitmap && subPixmaps > 0)
        bitmap->draw(context, size, CPoint(offset_.h, offset_.v + frameIndex() * heightOfOneImage));
    setDirty(false);
}

CMouseEventResult CMovieBitmapClickable::onMouseDown(CPoint&, const long&) {
    return report_click(*this);
}

bool CMovieBitmapClickable::onWheel(const CPoint&, const float& distance, const long&) {
    return scrollBrowserByWheel(*this, editor_, scroller_, distance);
}

bool CMovieBitmapClickable::isTypeOf(const char* name) const {
    return std::strcmp(name, "CMovieBitmapClickable") == 0 || CControl::isTypeOf(name);
}

} // namespace VSTGUI
