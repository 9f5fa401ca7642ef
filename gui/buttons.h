// Image controls: two-state buttons, filmstrip displays, switches and the splash screen.
#pragma once

#include "gui/control.h"

namespace VSTGUI {

// A two-state button: a click toggles the value between min and max. The image holds the
// off state above the on state. Reports each click; no moved or up events.
class COnOffButton : public CControl {
  public:
    COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                 long style = 0);
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override { return new COnOffButton(*this); }
    long getStyle() const { return style_; }

  private:
    long style_;
};

// A display that shows the frame of a filmstrip chosen by its value (0..1).
class CMovieBitmap : public CControl, public IMultiBitmapControl {
  public:
    CMovieBitmap(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                 CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));
    // The frame height is the rectangle's height and the count follows from the image.
    CMovieBitmap(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                 const CPoint& offset = CPoint(0, 0));
    void draw(CDrawContext* context) override;
    void autoComputeHeightOfOneImage() override;
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override { return new CMovieBitmap(*this); }

  protected:
    CPoint offset_;
};

// A two-state button showing frame 0 or 1 of its image; one frame only shows that frame.
class CMovieButton : public CControl, public IMultiBitmapControl {
  public:
    CMovieButton(const CRect& size, CControlListener* listener, long tag, CCoord heightOfOneImage,
                 CBitmap* background, const CPoint& offset = CPoint(0, 0));
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void autoComputeHeightOfOneImage() override;
    bool isTypeOf(const char* name) const override;

  private:
    CPoint offset_;
};

// A switch of `positions` positions stacked from the top; the pointer's height over the
// rectangle chooses the position, and the value is position / (positions - 1), or 0 for a
// single position.
class CVerticalSwitch : public CControl, public IMultiBitmapControl {
  public:
    CVerticalSwitch(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                    CCoord heightOfOneImage, long positions, CBitmap* background,
                    const CPoint& offset = CPoint(0, 0));
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    void autoComputeHeightOfOneImage() override;
    bool isTypeOf(const char* name) const override;

  private:
    void take_position(const CPoint& where);
    long positions_;
    CPoint offset_;
};

// The view a splash screen shows: its image; a click reports a change to its listener.
class CDefaultSplashScreenView : public CControl {
  public:
    CDefaultSplashScreenView(const CRect& size, CControlListener* listener, CBitmap* background,
                             const CPoint& offset);
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;

  protected:
    CPoint offset_;
};

// An invisible hot spot: a left click shows its modal view on the frame; a change reported
// by the modal view closes it again. The listener hears both.
class CSplashScreen : public CControl, public CControlListener {
  public:
    CSplashScreen(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                  CRect& toDisplay, const CPoint& offset = CPoint(0, 0));
    // With a modal view of the caller's (owned by the splash screen from here on).
    CSplashScreen(const CRect& size, CControlListener* listener, long tag, CView* splashView);
    ~CSplashScreen() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void valueChanged(CControl* control) override;
    void unSplash();
    CView* getSplashView() const { return modalView_; }
    bool isTypeOf(const char* name) const override;

  protected:
    CView* modalView_;
};

} // namespace VSTGUI
