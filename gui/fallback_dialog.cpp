/*
 * Lays out, edits and draws the plug-in's own dialog windows. The constructor sanitises the texts,
 * cuts the path field to a byte limit and lays out once, measuring text in a 1x1 off-screen
 * context. handle takes decoded inputs, passes editing keys to edit for panels only, and settles
 * outcome_ through finish, which can refuse a panel's path and leave the dialog open with a
 * message. draw paints from the rectangles that lay_out computed. Field edits move by whole UTF-8
 * characters, so caret_ stays on a character boundary.
 */
#include "gui/fallback_dialog.h"

#include "platform/desktop_fallback.h"
#include "platform/text_sanitise.h"

#include <X11/keysym.h>

#include <algorithm>

namespace VSTGUI {

namespace {

// Sizes in pixels; kMinWidth and kMaxWidth bound the window's width, and kPanelWidth fixes a file
// panel's width whatever its text.
constexpr long kMargin = 14;
constexpr long kGap = 8;
constexpr long kLineHeight = 17;
constexpr long kNoteLineHeight = 15;
constexpr long kFieldHeight = 24;
constexpr long kButtonHeight = 26;
constexpr long kButtonMinWidth = 84;
constexpr long kButtonPadding = 24;
constexpr long kMinWidth = 380;
constexpr long kMaxWidth = 620;
constexpr long kPanelWidth = 560;
constexpr size_t kMaxLines = 24;
// The longest path a panel takes (PATH_MAX without its terminating zero).
constexpr size_t kMaxPathBytes = 4095;
constexpr long kFieldInset = 4;

constexpr CFont kTextFont = kSystemFont;
constexpr CFont kNoteFont = kNormalFont;

constexpr CColor kBackground{236, 236, 236, 255};
constexpr CColor kNoteColour{90, 90, 90, 255};
constexpr CColor kFieldFrame{110, 110, 110, 255};
constexpr CColor kRefusalColour{170, 20, 20, 255};
constexpr CColor kButtonFace{250, 250, 250, 255};
constexpr CColor kButtonFrame{120, 120, 120, 255};
constexpr CColor kDefaultFrame{40, 90, 170, 255};

// X keysyms: Latin-1 keysyms are their code points; Unicode keysyms carry theirs above this.
constexpr uint32_t kUnicodeKeysymBase = 0x01000000;
constexpr uint32_t kLastCodePoint = 0x10FFFF;

// A UTF-8 continuation byte has the form 10xxxxxx; the boundary helpers step over such bytes to
// land on whole characters.
bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Start of the character before `at`; 0 stays 0. For the bytes 61 C3 A9 and at 3, at goes to 2 (a
// continuation byte), then to 1 (C3), which is returned.
size_t previous_boundary(const std::string& s, size_t at) {
    if (at == 0) return 0;
    --at;
    while (at > 0 && continuation(s[at]))
        --at;
    return at;
}

// End of the character that starts at `at`, or the size when `at` is at or past the end; from 1 in
// 61 C3 A9 it skips A9 and returns 3.
size_t next_boundary(const std::string& s, size_t at) {
    if (at >= s.size()) return s.size();
    ++at;
    while (at < s.size() && continuation(s[at]))
        ++at;
    return at;
}

// One to four bytes, by range: 0xE9 is below 0x800, so it gives 0xC0|(0xE9>>6) = C3, then
// 0x80|0x29 = A9.
std::string utf8(uint32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Rejects C0 and C1 controls, DEL, surrogate halves and values past U+10FFFF.
bool printable(uint32_t code) {
    const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return !control && !surrogate && code <= kLastCodePoint;
}

// Greedy word wrap to `width` pixels; a word wider than a line is broken between characters
// (long paths have no spaces).
void wrap(CDrawContext& measure, const std::string& text, long width, std::vector<std::string>& out) {
    // Each newline-separated paragraph is wrapped on its own and pushes at least one line; start
    // <= size lets a trailing newline, or an empty text, give a final empty line.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string paragraph = text.substr(start, end - start);
        std::string line;
        size_t pos = 0;
        while (pos < paragraph.size()) {
            size_t word_end = paragraph.find(' ', pos);
            if (word_end == std::string::npos) word_end = paragraph.size();
            const std::string word = paragraph.substr(pos, word_end - pos);
            const std::string joined = line.empty() ? word : line + " " + word;
            if (measure.getStringWidth(joined.c_str()) <= width) {
                line = joined;
            } else {
                // A word that does not fit ends the current line and is then laid out character by
                // character; its last partial line stays open for the next words.
                if (!line.empty()) out.push_back(line);
                line.clear();
                for (size_t c = 0; c < word.size(); c = next_boundary(word, c)) {
                    const std::string piece = word.substr(c, next_boundary(word, c) - c);
                    // The !line.empty() test puts at least one character on every line, even one
                    // wider than `width`.
                    if (!line.empty() && measure.getStringWidth((line + piece).c_str()) > width) {
                        out.push_back(line);
                        line.clear();
                    }
                    line += piece;
                }
            }
            pos = word_end + 1;
        }
        out.push_back(line);
        start = end + 1;
    }
}

long widest(CDrawContext& measure, const std::vector<std::string>& lines) {
    long w = 0;
    for (const auto& line : lines)
        w = std::max(w, measure.getStringWidth(line.c_str()));
    return w;
}

// Each line gets a strip lineHeight tall, moving down from area.top; area.bottom is not used.
void draw_text(CDrawContext& context, const std::vector<std::string>& lines, CRect area, long lineHeight,
               CHoriTxtAlign align = kLeftText) {
    for (const auto& line : lines) {
        context.drawString(line.c_str(), CRect(area.left, area.top, area.right, area.top + lineHeight), 0,
                           align);
        area.top += lineHeight;
    }
}

// Leaves the note font set on `measure`; lay_out sets the text font afterwards.
std::vector<std::string> note_lines(CDrawContext& measure, long width) {
    measure.setFont(kNoteFont);
    std::vector<std::string> lines;
    wrap(measure, platform::kOwnWindowNote, width, lines);
    return lines;
}

} // namespace

// Editing and confirming keys, keypad versions included, are mapped first; other keysyms give text
// only when Latin-1 printable or Unicode keysyms, e.g. 0x01000100 gives U+0100.
std::optional<DialogInput> dialog_input_for_keysym(uint32_t keysym) {
    using T = DialogInput::Type;
    switch (keysym) {
    case XK_Return:
    case XK_KP_Enter:
        return DialogInput{T::Return, {}, {}};
    case XK_Escape:
        return DialogInput{T::Escape, {}, {}};
    case XK_BackSpace:
        return DialogInput{T::Backspace, {}, {}};
    case XK_Delete:
    case XK_KP_Delete:
        return DialogInput{T::Delete, {}, {}};
    case XK_Left:
    case XK_KP_Left:
        return DialogInput{T::Left, {}, {}};
    case XK_Right:
    case XK_KP_Right:
        return DialogInput{T::Right, {}, {}};
    case XK_Home:
    case XK_KP_Home:
        return DialogInput{T::Home, {}, {}};
    case XK_End:
    case XK_KP_End:
        return DialogInput{T::End, {}, {}};
    default:
        break;
    }
    // code stays 0 for any other keysym, so the key is dropped; a keysym equal to the Unicode base
    // also gives nothing.
    uint32_t code = 0;
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        code = keysym;
    else if (keysym > kUnicodeKeysymBase && keysym - kUnicodeKeysymBase <= kLastCodePoint)
        code = keysym - kUnicodeKeysymBase;
    if (code == 0 || !printable(code)) return std::nullopt;
    return DialogInput{T::Text, utf8(code), {}};
}

// Only title and text are sanitised. The field is cut at a character boundary:
// previous_boundary(field, 4096) is the start of the character holding byte 4095, so a character
// split by the limit is dropped whole.
FallbackDialog::FallbackDialog(Kind kind, std::string title, std::string text, std::string field)
    : kind_(kind), title_(platform::sanitise_text(title)), text_(platform::sanitise_text(text)),
      field_(std::move(field)) {
    if (field_.size() > kMaxPathBytes) field_.resize(previous_boundary(field_, kMaxPathBytes + 1));
    caret_ = field_.size();
    lay_out();
}

void FallbackDialog::lay_out() {
    COffscreenContext measure(nullptr, 1, 1);
    // Panels wrap to the fixed panel width, other kinds to the largest window width, less margins:
    // 532 or 592 pixels.
    const long wrapWidth = (is_panel() ? kPanelWidth : kMaxWidth) - 2 * kMargin;

    noteLines_ = note_lines(measure, wrapWidth);
    const long noteWidth = widest(measure, noteLines_);

    measure.setFont(kTextFont);
    lines_.clear();
    std::string shown = text_;
    if (is_panel()) {
        // Indexed by kind_, relying on OpenFile, SaveFile and Folder being enumerators 0, 1 and 2;
        // only panels reach here.
        static constexpr const char* kPrompts[] = {"Type the full path of the file to open.",
                                                   "Type the full path of the file to save.",
                                                   "Type the full path of the folder."};
        const std::string prompt = kPrompts[static_cast<int>(kind_)];
        shown = title_.empty() ? prompt : title_ + "\n" + prompt;
        if (!text_.empty()) shown += "\n" + text_;
    }
    wrap(measure, shown, wrapWidth, lines_);
    if (lines_.size() > kMaxLines) {
        lines_.resize(kMaxLines);
        lines_.back() += " \xE2\x80\xA6"; // the rest is on stderr
    }

    // Buttons run left to right with the accepting one last; the bool says whether the button
    // accepts.
    const std::vector<std::pair<const char*, bool>> labels =
        kind_ == Kind::Notice ? std::vector<std::pair<const char*, bool>>{{"OK", true}}
        : kind_ == Kind::Question
            ? std::vector<std::pair<const char*, bool>>{{"No", false}, {"Yes", true}}
            : std::vector<std::pair<const char*, bool>>{{"Cancel", false}, {"OK", true}};
    buttons_.clear();
    long buttonsWidth = 0;
    for (const auto& [label, accepts] : labels) {
        // Label width plus 24, never under 84; buttonsWidth adds an 8-pixel gap between
        // neighbours, so Cancel and OK at 84 each give 176.
        const long w = std::max(kButtonMinWidth, measure.getStringWidth(label) + kButtonPadding);
        buttons_.push_back({label, CRect(0, 0, w, kButtonHeight), accepts});
        buttonsWidth += w + (buttonsWidth > 0 ? kGap : 0);
    }

    // Panels take a fixed content width; others fit their widest line, note or button row. The
    // clamp then gives, e.g., content 200 → 228 → 380.
    const long content =
        is_panel() ? kPanelWidth - 2 * kMargin : std::max({widest(measure, lines_), noteWidth, buttonsWidth});
    width_ = std::clamp(content + 2 * kMargin, kMinWidth, kMaxWidth);
    const long inner = width_ - 2 * kMargin;

    // Stacked top to bottom with kGap between: note, text, then in panels the field and a refusal
    // strip 2 pixels below it, and last a right-aligned button row.
    long y = kMargin;
    noteRect_ =
        CRect(kMargin, y, kMargin + inner, y + static_cast<long>(noteLines_.size()) * kNoteLineHeight);
    y = noteRect_.bottom + kGap;
    textRect_ = CRect(kMargin, y, kMargin + inner, y + static_cast<long>(lines_.size()) * kLineHeight);
    y = textRect_.bottom + kGap;
    if (is_panel()) {
        fieldRect_ = CRect(kMargin, y, kMargin + inner, y + kFieldHeight);
        refusalRect_ =
            CRect(kMargin, fieldRect_.bottom + 2, kMargin + inner, fieldRect_.bottom + 2 + kLineHeight);
        y = refusalRect_.bottom + kGap;
    } else {
        fieldRect_ = refusalRect_ = CRect();
    }
    long x = width_ - kMargin - buttonsWidth;
    for (auto& button : buttons_) {
        button.rect.moveTo(x, y);
        x = button.rect.right + kGap;
    }
    height_ = y + kButtonHeight + kMargin;
}

std::vector<CRect> FallbackDialog::parts() const {
    std::vector<CRect> out{noteRect_, textRect_};
    if (is_panel()) {
        out.push_back(fieldRect_);
        out.push_back(refusalRect_);
    }
    for (const auto& button : buttons_)
        out.push_back(button.rect);
    return out;
}

// The first button whose accepts differs from "is a question": OK in panels and notices, No in a
// question. Every kind has one, so the index is in range.
size_t FallbackDialog::default_button() const {
    // Panels and notices: OK; questions: No, so that a stray Return never says Yes.
    const auto it = std::find_if(buttons_.begin(), buttons_.end(),
                                 [this](const Button& b) { return b.accepts != (kind_ == Kind::Question); });
    return static_cast<size_t>(it - buttons_.begin());
}

// Must start with /; file panels also refuse a trailing /. A lone / passes only in a Folder panel.
std::optional<std::string> FallbackDialog::refusal_for(const std::string& path) const {
    if (path.empty() || path.front() != '/') return "Type a full path, starting with /.";
    if (kind_ != Kind::Folder && path.back() == '/') return "Type a file name after the folder.";
    return std::nullopt;
}

// A refused accept sets refusal_ and returns with no outcome, so the dialog stays open; declining
// never checks the field.
void FallbackDialog::finish(bool accepted) {
    if (accepted && is_panel()) {
        if (auto refused = refusal_for(field_)) {
            refusal_ = *refused;
            return;
        }
        // Only Folder panels get here with a trailing slash: /a/b// becomes /a/b, and / stays /.
        while (field_.size() > 1 && field_.back() == '/')
            field_.pop_back();
    }
    outcome_ = accepted ? Outcome::Accepted : Outcome::Declined;
}

// Returns false for empty text, text past the byte limit, Backspace at the start and Delete at the
// end; caret moves return true even when the caret stays put.
bool FallbackDialog::edit(const DialogInput& input) {
    using T = DialogInput::Type;
    switch (input.type) {
    case T::Text: {
        // The limit is checked before inserting, so the field never passes kMaxPathBytes; a key's
        // text goes in whole.
        if (input.text.empty() || field_.size() + input.text.size() > kMaxPathBytes) return false;
        field_.insert(caret_, input.text);
        caret_ += input.text.size();
        break;
    }
    case T::Backspace: {
        if (caret_ == 0) return false;
        // Erases the whole character before the caret, all of its bytes.
        const size_t from = previous_boundary(field_, caret_);
        field_.erase(from, caret_ - from);
        caret_ = from;
        break;
    }
    case T::Delete:
        if (caret_ >= field_.size()) return false;
        field_.erase(caret_, next_boundary(field_, caret_) - caret_);
        break;
    case T::Left:
        caret_ = previous_boundary(field_, caret_);
        break;
    case T::Right:
        caret_ = next_boundary(field_, caret_);
        break;
    case T::Home:
        caret_ = 0;
        break;
    case T::End:
        caret_ = field_.size();
        break;
    default:
        return false;
    }
    // Any accepted edit or move clears the refusal message.
    refusal_.clear();
    return true;
}

// Once there is an outcome, every input is ignored. Return and Click ask for a redraw only when
// the dialog closed or the refusal changed; Escape and Close always decline.
bool FallbackDialog::handle(const DialogInput& input) {
    if (outcome_) return false;
    using T = DialogInput::Type;
    switch (input.type) {
    case T::Return: {
        const std::string before = refusal_;
        finish(buttons_[default_button()].accepts);
        return outcome_.has_value() || refusal_ != before;
    }
    case T::Escape:
    case T::Close:
        finish(false);
        return true;
    case T::Click:
        // The first button containing the point is pressed; a click elsewhere does nothing.
        for (const auto& button : buttons_)
            if (button.rect.pointInside(input.where)) {
                const std::string before = refusal_;
                finish(button.accepts);
                return outcome_.has_value() || refusal_ != before;
            }
        return false;
    default:
        // Editing inputs change only a panel's field; questions and notices ignore them.
        return is_panel() && edit(input);
    }
}

void FallbackDialog::draw(CDrawContext& context) const {
    context.setFillColor(kBackground);
    context.fillRect(CRect(0, 0, width_, height_));

    context.setFont(kNoteFont);
    context.setFontColor(kNoteColour);
    draw_text(context, noteLines_, noteRect_, kNoteLineHeight);

    context.setFont(kTextFont);
    context.setFontColor(kBlackCColor);
    draw_text(context, lines_, textRect_, kLineHeight);

    if (is_panel()) {
        context.setFillColor(kWhiteCColor);
        context.fillRect(fieldRect_);
        context.setFrameColor(kFieldFrame);
        context.setLineWidth(1);
        context.drawRect(fieldRect_);
        CRect area = fieldRect_;
        area.inset(kFieldInset, 1);
        // Keep the caret in view: the text slides left once the caret passes the field's end.
        const long caretOffset = context.getStringWidth(field_.substr(0, caret_).c_str());
        // Area 100 wide and caret 150 pixels in: slide = 150 - 98 = 52, so the caret lands 98
        // pixels from area.left.
        const long slide = std::max(0L, caretOffset - (area.width() - 2));
        const long textWidth = context.getStringWidth(field_.c_str());
        // The clip hides text slid past the field's left edge and text beyond its right.
        context.setClipRect(area);
        context.drawString(field_.c_str(),
                           CRect(area.left - slide, area.top, area.left - slide + textWidth + 2, area.bottom),
                           0, kLeftText);
        const long caretX = area.left - slide + caretOffset;
        context.setFrameColor(kBlackCColor);
        context.moveTo(CPoint(caretX, area.top + 3));
        context.lineTo(CPoint(caretX, area.bottom - 3));
        // Reset before the refusal and buttons, which lie outside the field.
        context.resetClipRect();
        if (!refusal_.empty()) {
            context.setFontColor(kRefusalColour);
            context.drawString(refusal_.c_str(), refusalRect_, 0, kLeftText);
        }
    }

    const size_t preferred = default_button();
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const Button& button = buttons_[i];
        context.setFillColor(kButtonFace);
        context.fillRect(button.rect);
        // The default button gets a blue frame 2 wide, inset by one pixel so the thicker line
        // stays within the button.
        context.setFrameColor(i == preferred ? kDefaultFrame : kButtonFrame);
        context.setLineWidth(i == preferred ? 2 : 1);
        CRect frame = button.rect;
        if (i == preferred) frame.inset(1, 1);
        context.drawRect(frame);
        // Width goes back to 1 for the next button and later drawing.
        context.setLineWidth(1);
        context.setFontColor(kBlackCColor);
        context.drawString(button.label.c_str(), button.rect, 0, kCenterText);
    }
}

} // namespace VSTGUI
