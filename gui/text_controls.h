// Text controls: a value display with a value-to-text converter, a label, and a field that
// is edited in place (keys go to it while it has the focus).
#pragma once

#include "gui/control.h"

#include <mutex>
#include <string>

namespace VSTGUI {

// Shows its value as text: through the converter when one is set, else "%2.2f".
class CParamDisplay : public CControl {
  public:
    using StringConvert = void (*)(float value, char* text);
    using StringConvertWithData = void (*)(float value, char* text, void* userData);

    CParamDisplay(const CRect& size, CBitmap* background = nullptr, long style = 0);
    CParamDisplay(const CParamDisplay& other) = default;

    void draw(CDrawContext* context) override;
    void setStringConvert(StringConvert convert) { convert_ = convert; }
    void setStringConvert(StringConvertWithData convert, void* userData) {
        convertData_ = convert;
        userData_ = userData;
    }

    void setFont(CFont font) { font_ = font; }
    CFont getFont() const { return font_; }
    void setFontColor(CColor colour) { fontColor_ = colour; }
    CColor getFontColor() const { return fontColor_; }
    void setBackColor(CColor colour) { backColor_ = colour; }
    CColor getBackColor() const { return backColor_; }
    void setFrameColor(CColor colour) { frameColor_ = colour; }
    CColor getFrameColor() const { return frameColor_; }
    void setShadowColor(CColor colour) { shadowColor_ = colour; }
    void setHoriAlign(CHoriTxtAlign align) { align_ = align; }
    CHoriTxtAlign getHoriAlign() const { return align_; }
    void setStyle(long style) { style_ = style; }
    long getStyle() const { return style_; }
    void setTextTransparency(bool state) { setTransparency(state); }
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override { return new CParamDisplay(*this); }

  protected:
    // Background (image, or colour and frame unless transparent) and the text.
    void drawBackground(CDrawContext* context);
    virtual void drawText(CDrawContext* context, const char* text, CBitmap* newBackground = nullptr);
    std::string valueText() const;

    StringConvert convert_ = nullptr;
    StringConvertWithData convertData_ = nullptr;
    void* userData_ = nullptr;
    CFont font_ = kNormalFontSmall;
    CColor fontColor_ = kWhiteCColor;
    CColor backColor_ = kBlackCColor;
    CColor frameColor_ = kBlackCColor;
    CColor shadowColor_ = kGreyCColor;
    CHoriTxtAlign align_ = kCenterText;
    long style_;
};

// A fixed text.
class CTextLabel : public CParamDisplay {
  public:
    CTextLabel(const CRect& size, const char* text = nullptr, CBitmap* background = nullptr, long style = 0);
    CTextLabel(const CTextLabel& other);
    void setText(const char* text); // [any thread]
    // The text; the pointer stays valid until the next setText. [UI]
    const char* getText() const { return text_.c_str(); }
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override { return new CTextLabel(*this); }

  private:
    mutable std::mutex mutex_; // setText may come from the engine's threads
    std::string text_;
};

// A text that the user edits in place: a click starts editing, Return or a click elsewhere
// keeps the text and reports it, Escape restores it; Ctrl+A selects the whole text, which the
// next key then replaces. A field with a value-to-text converter (a value box) shows its value:
// a click starts editing from the value's text, selected; what is typed is reported, then the
// field shows the value again (and every later one); left unchanged, it reports nothing. Any
// other field starts from its text with the caret after it, unless told to start selected.
class CTextEdit : public CParamDisplay {
  public:
    CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* text = nullptr,
              CBitmap* background = nullptr, long style = 0);
    void setText(const char* text);
    void getText(char* text) const; // copies into a buffer of 256 characters
    const char* getText() const { return text_.c_str(); }
    // A click starts editing from the shown text, selected, as on a value box, so that what is
    // typed replaces it: for a field whose text stands for a whole entry, not one to add to.
    void setStartsSelected(bool starts_selected) { startsSelected_ = starts_selected; }
    // What the field shows while it is not edited: its value through the converter, or its text.
    std::string shownText() const;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    long onKeyDown(VstKeyCode& key) override;
    void takeFocus() override;
    void looseFocus() override;
    bool isEditing() const { return editing_; }
    const std::string& editText() const { return edit_; }
    // The selected part of the edited text (empty when nothing is selected).
    std::string selectedText() const;
    bool isTypeOf(const char* name) const override;

  private:
    void finish(bool keep);
    bool shows_value() const { return convert_ || convertData_; }
    bool starts_selected() const { return shows_value() || startsSelected_; }
    bool has_selection() const { return anchor_ != caret_; }
    // Removes the selection; the caret stays where it began.
    void erase_selection();
    std::string text_;
    std::string edit_;
    std::string shownAtStart_; // what editing started from
    size_t caret_ = 0;
    size_t anchor_ = 0; // the other end of the selection; equal to caret_ when none
    bool editing_ = false;
    bool startsSelected_ = false;
};

} // namespace VSTGUI
