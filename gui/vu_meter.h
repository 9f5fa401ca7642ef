// A level meter: the unlit image with the lit image over the part the value reaches,
// in steps of one of `leds` segments.
#pragma once

#include "gui/control.h"

namespace VSTGUI {

class CVuMeter : public CControl {
  public:
    CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, long leds, long style = kVertical);
    ~CVuMeter() override;
    void draw(CDrawContext* context) override;
    // How much a falling level drops per repaint (0: at once).
    void setDecreaseStepValue(float value) { decrease_ = value; }
    bool isTypeOf(const char* name) const override;

  private:
    CBitmap* onBitmap_;
    CBitmap* offBitmap_;
    long leds_;
    long style_;
    float decrease_ = 0.f;
    float shown_ = 0.f;
};

} // namespace VSTGUI
