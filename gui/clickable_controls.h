// Controls of the editor's own that report clicks: a text label and a filmstrip image. Any
// mouse button reports a change (between beginEdit and endEdit) to the listener. Over the file
// browser's rows the wheel scrolls three rows per event through the browser's scroll buttons.
#pragma once

#include "gui/text_controls.h"

#include <optional>
#include <string>

namespace VSTGUI {

// The editor that scrolling controls press the scroll buttons of. [UI]
class CScrollButtonHost {
  public:
    // Tags of the file browser's scroll buttons, and the rows one wheel event scrolls.
    static constexpr long kScrollUpTag = 572;
    static constexpr long kScrollDownTag = 573;
    static constexpr int kWheelRowsPerEvent = 3;

    virtual ~CScrollButtonHost() = default;
    // The control with this tag (572 scroll up, 573 scroll down), or null when not built.
    virtual CControl* getScrollButton(long tag) = 0;
    // A press of the button: the editor's control callback for it.
    virtual void scrollButtonPressed(CControl* button) = 0;
};

// The scroll shared by both controls: false when the mouse is disabled; true (consumed) when
// not a scroller; else three presses of scroll-down (distance < 0) or scroll-up.
bool scrollBrowserByWheel(const CView& view, CScrollButtonHost* host, bool scroller, float distance);

// A text display that reports clicks. [UI]
class CTextClickableLabel : public CParamDisplay {
  public:
    CTextClickableLabel(const CRect& size, CControlListener* listener, long tag, const char* text,
                        CBitmap* background = nullptr, long style = 0);
    CTextClickableLabel(const CTextClickableLabel& other);
    ~CTextClickableLabel() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override { return new CTextClickableLabel(*this); }

    // Marks the label dirty only when the text changes (null and null, or equal texts, do not).
    virtual void setText(const char* text);
    // The kept text, null when none.
    virtual const char* getText() const;

    void set_editor_parent(CScrollButtonHost* editor) { editor_ = editor; }
    void set_scroller(bool state) { scroller_ = state; }
    bool is_scroller() const { return scroller_; }

  private:
    std::optional<std::string> text_;
    CScrollButtonHost* editor_ = nullptr;
    bool scroller_ = false;
};

// A filmstrip image that reports clicks; its value chooses the frame. [UI]
class CMovieBitmapClickable : public CControl, public IMultiBitmapControl {
  public:
    // The frame height is the rectangle's height; the count follows from the image (0 for a
    // rectangle 0 pixels high, which then draws nothing).
    CMovieBitmapClickable(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                          const CPoint& offset = CPoint(0, 0));
    CMovieBitmapClickable(const CRect& size, CControlListener* listener, long tag, long frames,
                          long frameHeight, CBitmap* background, const CPoint& offset = CPoint(0, 0));
    CMovieBitmapClickable(const CMovieBitmapClickable& other);
    ~CMovieBitmapClickable() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override { return new CMovieBitmapClickable(*this); }
    void autoComputeHeightOfOneImage() override;

    // The frame the value shows: 0 for values up to 0, else (frames - 1) x value rounded.
    long frameIndex() const;
    void set_editor_parent(CScrollButtonHost* editor) { editor_ = editor; }
    void set_scroller(bool state) { scroller_ = state; }
    bool is_scroller() const { return scroller_; }

  private:
    CPoint offset_;
    CScrollButtonHost* editor_ = nullptr;
    bool scroller_ = false;
};

} // namespace VSTGUI
