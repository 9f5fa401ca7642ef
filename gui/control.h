// Controls: views with a tag and a value that report their changes to a listener.
#pragma once

#include "gui/view.h"

#include <atomic>

namespace VSTGUI {

class CControl;

// Receives every change a control reports. [UI]
class CControlListener {
  public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CControl* control) = 0;
    virtual long controlModifierClicked(CControl* control, long buttons) {
        (void)control;
        (void)buttons;
        return 0;
    }
    virtual void controlBeginEdit(CControl* control) { (void)control; }
    virtual void controlEndEdit(CControl* control) { (void)control; }
};

// Style flags of controls and option menus.
enum {
    kHorizontal = 1 << 0,
    kVertical = 1 << 1,
    kShadowText = 1 << 2,
    kLeft = 1 << 3,
    kRight = 1 << 4,
    kTop = 1 << 5,
    kBottom = 1 << 6,
    k3DIn = 1 << 7,
    k3DOut = 1 << 8,
    kPopupStyle = 1 << 9,
    kCheckStyle = 1 << 10,
    kNoTextStyle = 1 << 11,
    kNoDrawStyle = 1 << 12,
    kDoubleClickStyle = 1 << 13,
    kNoFrame = 1 << 14,
};

// A view with a tag and a value in [min, max]. Values may be set from any thread; the view
// is repainted by the frame's idle when its value differs from the one last drawn.
class CControl : public CView {
  public:
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0,
             CBitmap* background = nullptr);
    ~CControl() override;

    void draw(CDrawContext* context) override;

    virtual void setValue(float value) { value_.store(value, std::memory_order_relaxed); } // [any thread]
    virtual float getValue() const { return value_.load(std::memory_order_relaxed); }      // [any thread]
    virtual void setMin(float value) { vmin_ = value; }
    virtual float getMin() const { return vmin_; }
    virtual void setMax(float value) { vmax_ = value; }
    virtual float getMax() const { return vmax_; }
    virtual void setDefaultValue(float value) { default_ = value; }
    virtual float getDefaultValue() const { return default_; }
    virtual void setTag(long tag) { tag_ = tag; }
    long getTag() const { return tag_; }
    void setListener(CControlListener* listener) { listener_ = listener; }
    CControlListener* getListener() const { return listener_; }
    void setWheelInc(float increment) { wheelInc_ = increment; }
    float getWheelInc() const { return wheelInc_; }
    // Keeps the value inside [min, max].
    virtual void bounceValue();

    void setDirty(bool state = true) override; // [any thread]
    bool isDirty() const override;             // [any thread]

    // The edit gesture: told to the listener and, through the frame, to the host.
    virtual void beginEdit();
    virtual void endEdit();
    // A left click with Control restores the default value; true when it did.
    virtual bool checkDefaultValue(long buttons);

    bool isTypeOf(const char* name) const override;

  protected:
    CControl(const CControl& other);
    // Reports a change: the listener's valueChanged.
    void notify();
    // A left click flips a two-state control between its minimum and maximum.
    CMouseEventResult toggle_on_click(const long& buttons);

    CControlListener* listener_;
    long tag_;
    std::atomic<float> value_{0.f};
    std::atomic<float> oldValue_{1.f};
    float vmin_ = 0.f;
    float vmax_ = 1.f;
    float default_ = 0.5f;
    float wheelInc_ = 0.1f;
};

// Controls that show one of several stacked images.
class IMultiBitmapControl {
  public:
    virtual ~IMultiBitmapControl() = default;
    virtual void setHeightOfOneImage(const CCoord& height) { heightOfOneImage = height; }
    virtual CCoord getHeightOfOneImage() const { return heightOfOneImage; }
    virtual void setNumSubPixmaps(long count) { subPixmaps = count; }
    virtual long getNumSubPixmaps() const { return subPixmaps; }
    virtual void autoComputeHeightOfOneImage() = 0;

  protected:
    CCoord heightOfOneImage = 0;
    long subPixmaps = 0;
};

// The frame index for a value in [0, 1] of a control with `frames` images.
long frameIndexForValue(float value, long frames);

} // namespace VSTGUI
