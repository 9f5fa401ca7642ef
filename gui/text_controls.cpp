/*
 * Three text views share one drawing path. CParamDisplay turns the control's value into text,
 * using a conversion callback or a two-decimal format, and draws it over a background, a frame and
 * an optional shadow. CTextLabel draws a fixed string guarded by a mutex. CTextEdit shows its text
 * or its value and, while focused, edits a copy (edit_) with a caret and a selection anchor.
 * takeFocus starts editing and registers the field with the frame; finish, reached by Return,
 * Escape or looseFocus, ends it, and only a kept edit is copied to text_ and reported to the
 * listener.
 */
#include "gui/text_controls.h"

#include "gui/bitmap.h"
#include "gui/frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace VSTGUI {

namespace {
bool is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}
// What getText(char*) copies: 255 characters and the terminator.
constexpr size_t kMaxTextLength = 255;
const CColor kSelectionBack{170, 200, 240, 255};
} // namespace

// ---- CParamDisplay

CParamDisplay::CParamDisplay(const CRect& r, CBitmap* background, long style)
    : CControl(r, nullptr, 0, background), style_(style) {}

std::string CParamDisplay::valueText() const {
    // The buffer starts zeroed, so a converter that writes nothing yields an empty string, and the
    // last byte is forced to the terminator afterwards.
    char text[256] = {};
    // The converter with user data wins over the plain one; with neither, a value of 0.5 shows as
    // "0.50".
    if (convertData_)
        convertData_(getValue(), text, userData_);
    else if (convert_)
        convert_(getValue(), text);
    else
        std::snprintf(text, sizeof text, "%2.2f", getValue());
    text[sizeof text - 1] = 0;
    return text;
}

void CParamDisplay::draw(CDrawContext* context) {
    drawText(context, valueText().c_str());
    setDirty(false);
}

void CParamDisplay::drawBackground(CDrawContext* context) {
    if (getBackground()) {
        getBackground()->draw(context, size);
        return;
    }
    // A transparent display without an image draws nothing here, not even its frame.
    if (getTransparency()) return;
    context->setFillColor(backColor_);
    context->fillRect(size);
    if (style_ & kNoFrame) return;
    // The top and left sides are drawn in one colour and the right and bottom in the other; the -1
    // keeps the lines on the rectangle's last pixel row and column.
    if (style_ & (k3DIn | k3DOut)) {
        // A sunken (3D in) or raised (3D out) edge: dark and light sides.
        const CColor dark{110, 110, 110, 255}, light{250, 250, 250, 255};
        const bool in = style_ & k3DIn;
        context->setLineWidth(1);
        context->setFrameColor(in ? dark : light);
        context->moveTo(CPoint(size.left, size.bottom - 1));
        context->lineTo(CPoint(size.left, size.top));
        context->lineTo(CPoint(size.right - 1, size.top));
        context->setFrameColor(in ? light : dark);
        context->lineTo(CPoint(size.right - 1, size.bottom - 1));
        context->lineTo(CPoint(size.left, size.bottom - 1));
        return;
    }
    context->setFrameColor(frameColor_);
    context->setLineWidth(1);
    context->drawRect(size);
}

void CParamDisplay::drawText(CDrawContext* context, const char* text, CBitmap* newBackground) {
    if (newBackground)
        newBackground->draw(context, size);
    else
        drawBackground(context);
    if (style_ & kNoTextStyle || !text) return;
    CRect area = size;
    // Left- and right-aligned text is inset 2 pixels from the edges; centred text uses the full
    // width.
    area.inset(align_ == kCenterText ? 0 : 2, 0);
    context->setFont(font_);
    if (style_ & kShadowText) {
        CRect shadow = area;
        // The shadow is drawn first, one pixel down and right, so the main text lands on top of
        // it.
        shadow.offset(1, 1);
        context->setFontColor(shadowColor_);
        context->drawString(text, shadow, 0, align_);
    }
    context->setFontColor(fontColor_);
    context->drawString(text, area, 0, align_);
}

bool CParamDisplay::isTypeOf(const char* name) const {
    return is(name, "CParamDisplay") || CControl::isTypeOf(name);
}

// ---- CTextLabel

CTextLabel::CTextLabel(const CRect& r, const char* text, CBitmap* background, long style)
    : CParamDisplay(r, background, style) {
    setText(text);
}

CTextLabel::CTextLabel(const CTextLabel& other) : CParamDisplay(other) {
    // The other label's lock is held while its text is copied.
    std::lock_guard lock(other.mutex_);
    text_ = other.text_;
}

void CTextLabel::setText(const char* text) {
    const std::string next = text ? text : "";
    {
        std::lock_guard lock(mutex_);
        // Unchanged text returns early and marks nothing dirty; setDirty runs after the lock is
        // released.
        if (next == text_) return;
        text_ = next;
    }
    setDirty(true);
}

void CTextLabel::draw(CDrawContext* context) {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        // The text is copied under the lock and drawn without it, so setText waits only for the
        // copy.
        text = text_;
    }
    drawText(context, text.c_str());
    setDirty(false);
}

bool CTextLabel::isTypeOf(const char* name) const {
    return is(name, "CTextLabel") || CParamDisplay::isTypeOf(name);
}

// ---- CTextEdit

CTextEdit::CTextEdit(const CRect& r, CControlListener* listener, long tag, const char* text,
                     CBitmap* background, long style)
    : CParamDisplay(r, background, style) {
    setListener(listener);
    setTag(tag);
    setText(text);
}

void CTextEdit::setText(const char* text) {
    const std::string next = text ? text : "";
    if (next == text_) return;
    text_ = next;
    setDirty(true);
}

void CTextEdit::getText(char* text) const {
    if (!text) return;
    // At most 255 characters and the terminator are written, so the caller's buffer must hold 256
    // bytes.
    std::snprintf(text, 256, "%s", text_.c_str());
}

std::string CTextEdit::shownText() const {
    // The value is shown only while no text is set and shows_value holds.
    return shows_value() && text_.empty() ? valueText() : text_;
}

void CTextEdit::draw(CDrawContext* context) {
    if (!editing_) {
        drawText(context, shownText().c_str());
        setDirty(false);
        return;
    }
    // Editing: white field, black text and a caret.
    context->setFillColor(kWhiteCColor);
    context->fillRect(size);
    context->setFrameColor(CColor{60, 60, 60, 255});
    context->setLineWidth(1);
    context->drawRect(size);
    CRect area = size;
    area.inset(2, 0);
    context->setFont(font_);
    context->setFontColor(kBlackCColor);
    const std::string before = edit_.substr(0, caret_);
    const long textWidth = context->getStringWidth(edit_.c_str());
    // Keep the caret visible: scroll left when the text is wider than the field.
    long x = area.left;
    // Centre and right alignment apply only while the text fits; wider text starts at the left
    // edge.
    if (align_ == kCenterText && textWidth < area.width()) x = area.left + (area.width() - textWidth) / 2;
    if (align_ == kRightText && textWidth < area.width()) x = area.right - textWidth;
    const long caretX0 = context->getStringWidth(before.c_str());
    // When the caret would pass the field's width less 2, the text shifts left by the excess: a
    // field 100 wide with the caret 130 pixels in moves 32 left, putting the caret at 98.
    if (caretX0 > area.width() - 2) x -= caretX0 - (area.width() - 2);
    // The highlight spans from the width of the text before the selection's start to the width of
    // the text before its end.
    if (has_selection()) {
        const size_t from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
        const long left = x + context->getStringWidth(edit_.substr(0, from).c_str());
        const long right = x + context->getStringWidth(edit_.substr(0, to).c_str());
        context->setFillColor(kSelectionBack);
        context->fillRect(CRect(left, size.top + 2, right, size.bottom - 2));
    }
    context->drawString(edit_.c_str(), CRect(x, area.top, x + textWidth + 2, area.bottom), 0, kLeftText);
    const CCoord caretX = x + caretX0;
    context->setFrameColor(kBlackCColor);
    context->moveTo(CPoint(caretX, size.top + 2));
    context->lineTo(CPoint(caretX, size.bottom - 3));
    setDirty(false);
}

CMouseEventResult CTextEdit::onMouseDown(CPoint&, const long& buttons) {
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    // A click while editing changes nothing, and the caret stays where it was.
    if (!editing_) takeFocus();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::takeFocus() {
    if (editing_) return;
    editing_ = true;
    edit_ = shownText();
    caret_ = edit_.size();
    // A value box (or a field told so) starts from what it shows, selected: what is typed replaces it.
    anchor_ = starts_selected() ? 0 : caret_;
    // finish compares against this to tell whether a value box was edited.
    shownAtStart_ = edit_;
    if (getFrame()) getFrame()->setFocusView(this);
    setDirty(true);
}

void CTextEdit::looseFocus() {
    // The frame moved the focus elsewhere: the text is kept.
    if (editing_) finish(true);
}

void CTextEdit::finish(bool keep) {
    if (!editing_) return;
    editing_ = false;
    // The frame's focus is cleared only while it is still this field, so focus already moved to
    // another view is left alone.
    if (getFrame() && getFrame()->getFocusView() == this) getFrame()->setFocusView(nullptr);
    setDirty(true);
    // A value box left as it showed its value reports nothing: its text would only round the value.
    if (!keep || (shows_value() && edit_ == shownAtStart_)) return;
    text_ = edit_;
    // The listener sees one whole edit: begin, the change, end.
    beginEdit();
    notify();
    endEdit();
    // The listener has read what was typed; from now on the field shows its value, which the
    // listener's change has set (or left as it was).
    if (shows_value()) text_.clear();
}

std::string CTextEdit::selectedText() const {
    const size_t from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
    return edit_.substr(from, to - from);
}

void CTextEdit::erase_selection() {
    const size_t from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
    edit_.erase(from, to - from);
    // After erasing, the caret and the anchor both sit at the start of the removed range.
    caret_ = anchor_ = from;
}

long CTextEdit::onKeyDown(VstKeyCode& key) {
    if (!editing_) return -1;
    // Control and Command both count as command keys.
    const bool command = key.modifier & (MODIFIER_CONTROL | MODIFIER_COMMAND);
    switch (key.virt) {
    case VKEY_RETURN:
    case VKEY_ENTER:
        finish(true);
        return 1;
    case VKEY_ESCAPE:
        finish(false);
        return 1;
    case VKEY_BACK:
        if (has_selection())
            erase_selection();
        else if (caret_ > 0)
            edit_.erase(--caret_, 1);
        break;
    case VKEY_DELETE:
        if (has_selection())
            erase_selection();
        else if (caret_ < edit_.size())
            edit_.erase(caret_, 1);
        break;
    case VKEY_LEFT:
        if (has_selection())
            caret_ = std::min(anchor_, caret_);
        else if (caret_ > 0)
            --caret_;
        break;
    case VKEY_RIGHT:
        if (has_selection())
            caret_ = std::max(anchor_, caret_);
        else if (caret_ < edit_.size())
            ++caret_;
        break;
    case VKEY_HOME:
        caret_ = 0;
        break;
    case VKEY_END:
        caret_ = edit_.size();
        break;
    default:
        if (command && (key.character == 'a' || key.character == 'A')) {
            anchor_ = 0;
            caret_ = edit_.size();
            setDirty(true);
            return 1;
        }
        // Characters typed with Control are commands, not text.
        if (command || key.character < 32 || key.character >= 127) return -1;
        if (has_selection()) erase_selection();
        // A selection is replaced even when the text is full; past 255 characters the typed
        // character is dropped, matching what getText copies.
        if (edit_.size() < kMaxTextLength) edit_.insert(caret_++, 1, static_cast<char>(key.character));
        break;
    }
    // Every handled key except select-all ends with no selection and the anchor at the caret.
    anchor_ = caret_;
    setDirty(true);
    return 1;
}

bool CTextEdit::isTypeOf(const char* name) const {
    return is(name, "CTextEdit") || CParamDisplay::isTypeOf(name);
}

} // namespace VSTGUI
