/*
 * Image controls that draw one frame of a vertical filmstrip: the frame index times the frame
 * height moves the source down the background image. Two-state buttons treat any value above the
 * minimum as on. The vertical switch maps the pointer's height to a position and reports changes
 * between beginEdit on mouse-down and endEdit on mouse-up. The splash screen is an invisible
 * control that puts its modal view on the frame when clicked and removes it when that view reports
 * a change back to it.
 */
#include "gui/buttons.h"

#include "gui/bitmap.h"
#include "gui/frame.h"

#include <cstring>

namespace VSTGUI {

namespace {
bool is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// E.g. index 2, frame height 20 and offset (0,5) draw from row 45 of the image into the control's
// rectangle; with no background nothing is drawn.
void draw_frame(CControl& control, CDrawContext* context, long index, CCoord height, const CPoint& offset) {
    if (CBitmap* bitmap = control.getBackground())
        bitmap->draw(context, control.size, CPoint(offset.h, offset.v + index * height));
}
} // namespace

// ---- COnOffButton

COnOffButton::COnOffButton(const CRect& r, CControlListener* listener, long tag, CBitmap* background,
                           long style)
    : CControl(r, listener, tag, background), style_(style) {}

void COnOffButton::draw(CDrawContext* context) {
    // The image holds two frames, so each is half its height; without an image the height is 0.
    const CCoord height = getBackground() ? getBackground()->getHeight() / 2 : 0;
    draw_frame(*this, context, getValue() > getMin() ? 1 : 0, height, CPoint());
    setDirty(false);
}

CMouseEventResult COnOffButton::onMouseDown(CPoint&, const long& buttons) {
    return toggle_on_click(buttons);
}

bool COnOffButton::isTypeOf(const char* name) const {
    return is(name, "COnOffButton") || CControl::isTypeOf(name);
}

// ---- CMovieBitmap

CMovieBitmap::CMovieBitmap(const CRect& r, CControlListener* listener, long tag, long frames, CCoord height,
                           CBitmap* background, const CPoint& offset)
    : CControl(r, listener, tag, background), offset_(offset) {
    subPixmaps = frames;
    heightOfOneImage = height;
}

CMovieBitmap::CMovieBitmap(const CRect& r, CControlListener* listener, long tag, CBitmap* background,
                           const CPoint& offset)
    : CControl(r, listener, tag, background), offset_(offset) {
    autoComputeHeightOfOneImage();
}

// E.g. a rectangle 30 high over a 300-high image gives 10 frames; a rectangle of no height gives 0
// frames instead of dividing by zero.
void CMovieBitmap::autoComputeHeightOfOneImage() {
    heightOfOneImage = size.height();
    const long imageHeight = getBackground() ? getBackground()->getHeight() : 0;
    subPixmaps = heightOfOneImage > 0 ? imageHeight / heightOfOneImage : 0;
}

void CMovieBitmap::draw(CDrawContext* context) {
    // A value above 1 is clamped and stored back before the frame is chosen.
    if (getValue() > 1.f) setValue(1.f);
    draw_frame(*this, context, frameIndexForValue(getValue(), subPixmaps), heightOfOneImage, offset_);
    setDirty(false);
}

bool CMovieBitmap::isTypeOf(const char* name) const {
    return is(name, "CMovieBitmap") || CControl::isTypeOf(name);
}

// ---- CMovieButton

CMovieButton::CMovieButton(const CRect& r, CControlListener* listener, long tag, CCoord height,
                           CBitmap* background, const CPoint& offset)
    : CControl(r, listener, tag, background), offset_(offset) {
    heightOfOneImage = height;
    subPixmaps = 2;
}

void CMovieButton::autoComputeHeightOfOneImage() {
    heightOfOneImage = size.height();
}

void CMovieButton::draw(CDrawContext* context) {
    const long imageHeight = getBackground() ? getBackground()->getHeight() : 0;
    // Counts the frames the image really holds: with fewer than two, the on state falls back to
    // frame 0 instead of drawing past the image.
    const long frames = heightOfOneImage > 0 ? imageHeight / heightOfOneImage : 0;
    long index = getValue() > getMin() ? 1 : 0;
    if (index >= frames) index = 0;
    draw_frame(*this, context, index, heightOfOneImage, offset_);
    setDirty(false);
}

CMouseEventResult CMovieButton::onMouseDown(CPoint&, const long& buttons) {
    return toggle_on_click(buttons);
}

bool CMovieButton::isTypeOf(const char* name) const {
    return is(name, "CMovieButton") || CControl::isTypeOf(name);
}

// ---- CVerticalSwitch

CVerticalSwitch::CVerticalSwitch(const CRect& r, CControlListener* listener, long tag, long frames,
                                 CCoord height, long positions, CBitmap* background, const CPoint& offset)
    : CControl(r, listener, tag, background), positions_(positions), offset_(offset) {
    subPixmaps = frames;
    heightOfOneImage = height;
}

void CVerticalSwitch::autoComputeHeightOfOneImage() {
    heightOfOneImage = size.height();
}

void CVerticalSwitch::draw(CDrawContext* context) {
    draw_frame(*this, context, frameIndexForValue(getValue(), subPixmaps), heightOfOneImage, offset_);
    setDirty(false);
}

void CVerticalSwitch::take_position(const CPoint& where) {
    // A height of at least 1 keeps the division defined for a flat rectangle.
    const long height = std::max(1L, size.height());
    // E.g. top 100, height 60, 3 positions and the pointer at 130: 30 * 3 / 60 gives position 1,
    // so normal is 0.5 and the value lies halfway between min and max. A pointer dragged beyond
    // the rectangle is clamped to the first or last position.
    long position = (where.v - size.top) * positions_ / height;
    position = std::clamp(position, 0L, std::max(0L, positions_ - 1));
    // A single position has nothing to divide by: it is always 0.
    const float normal =
        positions_ > 1 ? static_cast<float>(position) / static_cast<float>(positions_ - 1) : 0.f;
    const float v = getMin() + normal * (getMax() - getMin());
    // Only a change of position is drawn and reported, so moving within one position sends nothing
    // to the listener.
    if (v != getValue()) {
        setValue(v);
        invalid();
        notify();
    }
}

CMouseEventResult CVerticalSwitch::onMouseDown(CPoint& where, const long& buttons) {
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    // When checkDefaultValue takes the click no edit begins, and the result asks for no moved or
    // up events, so no endEdit is owed.
    if (checkDefaultValue(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // The edit begins before the first position is taken, so that its notify falls inside the
    // edit; onMouseUp ends it.
    beginEdit();
    take_position(where);
    return kMouseEventHandled;
}

CMouseEventResult CVerticalSwitch::onMouseMoved(CPoint& where, const long& buttons) {
    if (buttons & kLButton) take_position(where);
    return kMouseEventHandled;
}

CMouseEventResult CVerticalSwitch::onMouseUp(CPoint&, const long&) {
    endEdit();
    return kMouseEventHandled;
}

bool CVerticalSwitch::isTypeOf(const char* name) const {
    return is(name, "CVerticalSwitch") || CControl::isTypeOf(name);
}

// ---- Splash screen

CDefaultSplashScreenView::CDefaultSplashScreenView(const CRect& r, CControlListener* listener,
                                                   CBitmap* background, const CPoint& offset)
    : CControl(r, listener, 0, background), offset_(offset) {}

void CDefaultSplashScreenView::draw(CDrawContext* context) {
    if (getBackground()) getBackground()->draw(context, size, offset_);
    setDirty(false);
}

CMouseEventResult CDefaultSplashScreenView::onMouseDown(CPoint&, const long& buttons) {
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    // Toggles between 0 and 1 and calls notify; for the view a splash screen makes itself, the
    // listener is that splash screen, whose valueChanged then closes it.
    setValue(getValue() > 0.f ? 0.f : 1.f);
    notify();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CSplashScreen::CSplashScreen(const CRect& r, CControlListener* listener, long tag, CBitmap* background,
                             CRect& toDisplay, const CPoint& offset)
    : CControl(r, listener, tag, background),
      modalView_(new CDefaultSplashScreenView(toDisplay, this, background, offset)) {}

CSplashScreen::CSplashScreen(const CRect& r, CControlListener* listener, long tag, CView* splashView)
    : CControl(r, listener, tag, nullptr), modalView_(splashView) {}

CSplashScreen::~CSplashScreen() {
    if (modalView_) {
        // The modal view is taken off the frame before the reference is dropped, but only if the
        // frame still shows this one.
        if (CFrame* frame = getFrame(); frame && frame->getModalView() == modalView_)
            frame->setModalView(nullptr);
        modalView_->forget();
    }
}

void CSplashScreen::draw(CDrawContext*) {
    setDirty(false);
}

CMouseEventResult CSplashScreen::onMouseDown(CPoint&, const long& buttons) {
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    setValue(getValue() > 0.f ? 0.f : 1.f);
    // The view is shown and the listener told only when the click turned the value on, the control
    // sits in a frame and that frame accepts the modal view.
    if (getValue() > 0.f && modalView_ && getFrame() && getFrame()->setModalView(modalView_)) {
        modalView_->invalid();
        beginEdit();
        notify();
        endEdit();
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CSplashScreen::valueChanged(CControl* control) {
    if (control == modalView_) unSplash();
}

void CSplashScreen::unSplash() {
    setValue(0.f);
    // The frame's modal view is cleared only when it is this one, yet the listener is notified in
    // every case, with the value already 0.
    if (CFrame* frame = getFrame(); frame && modalView_ && frame->getModalView() == modalView_) {
        modalView_->invalid();
        frame->setModalView(nullptr);
    }
    beginEdit();
    notify();
    endEdit();
}

bool CSplashScreen::isTypeOf(const char* name) const {
    return is(name, "CSplashScreen") || CControl::isTypeOf(name);
}

} // namespace VSTGUI
