/*
 * Draws a segmented level meter. The unlit bitmap covers the whole rectangle, then the lit bitmap
 * covers the part the value reaches, rounded to a whole number of segments and growing rightward
 * when horizontal or upward otherwise. The constructor calls remember on each bitmap it is given
 * and the destructor calls the matching forget. shown_ carries the level of the last paint into
 * the next, so a falling level can sink gradually.
 */
#include "gui/vu_meter.h"

#include "gui/bitmap.h"

#include <cmath>
#include <cstring>

namespace VSTGUI {

CVuMeter::CVuMeter(const CRect& r, CBitmap* onBitmap, CBitmap* offBitmap, long leds, long style)
    : CControl(r, nullptr, 0, nullptr), onBitmap_(onBitmap), offBitmap_(offBitmap), leds_(std::max(1L, leds)),
      style_(style) {
    if (onBitmap_) onBitmap_->remember();
    if (offBitmap_) offBitmap_->remember();
}

CVuMeter::~CVuMeter() {
    if (onBitmap_) onBitmap_->forget();
    if (offBitmap_) offBitmap_->forget();
}

void CVuMeter::draw(CDrawContext* context) {
    float v = std::clamp(getValue(), 0.f, 1.f);
    // A non-finite value shows as empty; clamp alone would leave NaN as NaN and turn +inf into 1.
    if (!std::isfinite(getValue())) v = 0.f;
    // Example: shown 0.8, decrease 0.1, new value 0.2: this paint shows 0.7.
    if (decrease_ > 0.f && v < shown_) v = std::max(v, shown_ - decrease_);
    shown_ = v;
    // leds_ is at least 1 from the constructor. Example: 10 segments, v 0.46: floor(4.6 + 0.5) /
    // 10 = 0.5.
    const float stepped = std::floor(v * static_cast<float>(leds_) + 0.5f) / static_cast<float>(leds_);
    if (offBitmap_) offBitmap_->draw(context, size);
    if (onBitmap_) {
        CRect lit = size;
        if (style_ & kHorizontal) {
            lit.right =
                size.left + static_cast<CCoord>(std::lround(stepped * static_cast<float>(size.width())));
            onBitmap_->draw(context, lit);
        } else {
            lit.top =
                size.bottom - static_cast<CCoord>(std::lround(stepped * static_cast<float>(size.height())));
            // The point passed is how far the lit part starts below the meter's top; height 100
            // and stepped 0.3 give 70.
            onBitmap_->draw(context, lit, CPoint(0, lit.top - size.top));
        }
    }
    setDirty(false);
}

bool CVuMeter::isTypeOf(const char* name) const {
    return std::strcmp(name, "CVuMeter") == 0 || CControl::isTypeOf(name);
}

} // namespace VSTGUI
