// Knobs: dragged in the editor's knob mode (circular, relative circular or linear).
// A linear drag covers the whole range in 200 pixels, or 200 x zoom factor with Shift held.
#pragma once

#include "gui/control.h"

namespace VSTGUI {

enum { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };

class CKnob : public CControl {
  public:
    static constexpr float kLinearRange = 200.f; // pixels for the whole range

    CKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* background, CBitmap* handle,
          const CPoint& offset = CPoint(0, 0));
    ~CKnob() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;

    void setZoomFactor(float factor) { zoomFactor_ = factor; }
    float getZoomFactor() const { return zoomFactor_; }
    bool isTypeOf(const char* name) const override;

  protected:
    // The value as 0..1 of the range, and back.
    float normalised() const;
    void set_normalised(float v);
    // Angle of the pointer around the centre as 0..1 of the knob's 270-degree travel.
    float angle_value(const CPoint& where) const;

    CBitmap* handle_;
    CPoint offset_;
    float zoomFactor_ = 1.5f;
    // Drag state.
    CPoint firstPoint_;
    float entryValue_ = 0.f;
    float range_ = kLinearRange;
    long lastButtons_ = 0;
    long mode_ = kCircularMode;
    float lastAngle_ = 0.f;
};

// A knob drawn from a filmstrip: frame (long)(value x (frames - 1) + 0.5).
class CAnimKnob : public CKnob, public IMultiBitmapControl {
  public:
    CAnimKnob(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
              CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));
    CAnimKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
              const CPoint& offset = CPoint(0, 0));
    void draw(CDrawContext* context) override;
    void autoComputeHeightOfOneImage() override;
    bool isTypeOf(const char* name) const override;
};

} // namespace VSTGUI
