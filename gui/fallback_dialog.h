// The content and behaviour of the plug-in's own small windows that stand in for zenity and
// kdialog: a file panel (a path field, OK and Cancel), a question (No and Yes) and a notice
// (OK). The window system feeds it decoded inputs; it lays itself out to its text and draws
// with the toolkit's drawing and font.
#pragma once

#include "gui/draw_context.h"
#include "gui/geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VSTGUI {

// One user action, decoded from the window system (or posted by a test driver).
struct DialogInput {
    enum class Type { Text, Backspace, Delete, Left, Right, Home, End, Return, Escape, Click, Close };
    Type type = Type::Text;
    std::string text; // Text: UTF-8 typed
    CPoint where;     // Click: in window coordinates
};

// The input a key stands for: printable keys give their text as UTF-8; nullopt for keys the
// dialog ignores. `keysym` is an X keysym.
std::optional<DialogInput> dialog_input_for_keysym(uint32_t keysym);

// [the dialog's thread] for every member.
class FallbackDialog {
  public:
    enum class Kind { OpenFile, SaveFile, Folder, Question, Notice };
    enum class Outcome { Accepted, Declined }; // OK or Yes; Cancel, No or closed

    struct Button {
        std::string label;
        CRect rect;
        bool accepts = false;
    };

    // `field` is the path field's first text (panels only). Texts are repaired before use.
    FallbackDialog(Kind kind, std::string title, std::string text, std::string field = {});

    // Applies one input; true when the window must be drawn again.
    bool handle(const DialogInput& input);
    const std::optional<Outcome>& outcome() const { return outcome_; }

    // The chosen path once accepted: the field's absolute path, a folder without its trailing
    // slash. Relative paths and file panels' folder paths are refused in the window.
    const std::string& field() const { return field_; }
    const std::string& refusal() const { return refusal_; }

    Kind kind() const { return kind_; }
    const std::string& title() const { return title_; }
    long width() const { return width_; }
    long height() const { return height_; }
    const std::vector<std::string>& lines() const { return lines_; }
    const std::vector<Button>& buttons() const { return buttons_; }
    const CRect& field_rect() const { return fieldRect_; }
    // Everything drawn, in window coordinates (tests check that nothing overlaps).
    std::vector<CRect> parts() const;

    void draw(CDrawContext& context) const;

  private:
    bool is_panel() const {
        return kind_ == Kind::OpenFile || kind_ == Kind::SaveFile || kind_ == Kind::Folder;
    }
    void lay_out();
    bool edit(const DialogInput& input);
    void finish(bool accepted);
    std::optional<std::string> refusal_for(const std::string& path) const;
    // The buttons' default: Return presses it (OK in a panel; No in a question, as zenity's).
    size_t default_button() const;

    Kind kind_;
    std::string title_;
    std::string text_;
    std::string field_;
    size_t caret_ = 0; // a byte offset at a character boundary
    std::string refusal_;
    std::optional<Outcome> outcome_;

    long width_ = 0, height_ = 0;
    std::vector<std::string> lines_;     // title and text, wrapped
    std::vector<std::string> noteLines_; // the note on the missing tools, wrapped
    CRect noteRect_, textRect_, fieldRect_, refusalRect_;
    std::vector<Button> buttons_;
};

} // namespace VSTGUI
