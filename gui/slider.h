// Sliders: a handle image moving over a background image. A drag follows the pointer; in the
// fine mode (Shift held, or the zoom override set) the value moves by the pointer's movement
// divided by the zoom factor from the value it had when the fine mode began.
#pragma once

#include "gui/control.h"

namespace VSTGUI {

class CSlider : public CControl {
  public:
    // iMinPos and iMaxPos: where the handle's leading edge travels between, in the
    // coordinates of the slider's parent. Styles: kHorizontal or kVertical, with kLeft,
    // kRight, kTop or kBottom for the end that holds the minimum.
    CSlider(const CRect& size, CControlListener* listener, long tag, long iMinPos, long iMaxPos,
            CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0),
            long style = kLeft | kHorizontal);
    CSlider(const CSlider& other);
    ~CSlider() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;

    void setZoomFactor(float factor) { zoomFactor_ = factor; }
    float getZoomFactor() const { return zoomFactor_; }
    // Drag finely all the time, as if Shift were held.
    void setZoomOverride(bool state) { zoomOverride_ = state; }
    bool getZoomOverride() const { return zoomOverride_; }
    void setOffsetHandle(const CPoint& offset) { offsetHandle_ = offset; }
    void setDrawTransparentHandle(bool state) { (void)state; }
    long getStyle() const { return style_; }
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override { return new CSlider(*this); }

    // The handle's rectangle (parent coordinates) for the current value.
    CRect handleRect() const;

  protected:
    bool horizontal() const { return !(style_ & kVertical); }
    bool reversed() const { return (style_ & kRight) || (style_ & kBottom); }
    float normalised() const;
    float raw_value(const CPoint& where) const;

    CBitmap* handle_;
    CPoint offset_;
    CPoint offsetHandle_;
    long style_;
    CCoord minPos_;      // leading edge at value 0 (from the slider's origin)
    CCoord rangeHandle_; // travel in pixels
    CCoord handleSize_;  // along the travel
    float zoomFactor_ = 10.f;
    bool zoomOverride_ = false;
    // Drag state.
    float startValue_ = -1.f; // unset
    long oldButtons_ = 0;
    CCoord grab_ = 0;
};

class CHorizontalSlider : public CSlider {
  public:
    CHorizontalSlider(const CRect& size, CControlListener* listener, long tag, long iMinPos, long iMaxPos,
                      CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0),
                      long style = kLeft)
        : CSlider(size, listener, tag, iMinPos, iMaxPos, handle, background, offset,
                  (style & ~kVertical) | kHorizontal) {}
};

class CVerticalSlider : public CSlider {
  public:
    CVerticalSlider(const CRect& size, CControlListener* listener, long tag, long iMinPos, long iMaxPos,
                    CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0),
                    long style = kBottom)
        : CSlider(size, listener, tag, iMinPos, iMaxPos, handle, background, offset,
                  (style & ~kHorizontal) | kVertical) {}
};

} // namespace VSTGUI
