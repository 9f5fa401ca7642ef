// The fallback panels' and message boxes' content without a window: keys, editing of the path,
// what OK accepts, and a layout that fits its text.
#include "gui/fallback_dialog.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

#include <string>
#include <vector>

namespace {

using VSTGUI::CPoint;
using VSTGUI::CRect;
using VSTGUI::DialogInput;
using VSTGUI::FallbackDialog;
using Kind = FallbackDialog::Kind;
using Outcome = FallbackDialog::Outcome;
using T = DialogInput::Type;

// Builds an input that carries only its type, for keys that need neither text nor a position.
DialogInput key(T type) {
    return {type, {}, {}};
}
DialogInput text(std::string typed) {
    return {T::Text, std::move(typed), {}};
}
// Clicks the centre of the button's rectangle, so the click lands inside it whatever its size; a
// button from (100, 200) to (160, 220) is clicked at (130, 210).
DialogInput click_on(const FallbackDialog::Button& button) {
    return {T::Click,
            {},
            CPoint((button.rect.left + button.rect.right) / 2, (button.rect.top + button.rect.bottom) / 2)};
}
// Throws when no button has the label, so a missing button fails the test instead of producing a
// click that hits nothing.
const FallbackDialog::Button& button(const FallbackDialog& dialog, const std::string& label) {
    for (const auto& b : dialog.buttons())
        if (b.label == label) return b;
    throw std::runtime_error("no button " + label);
}

// Each row pairs a keysym with the input it must become, or with none for keys that neither type
// nor edit. Keysyms from 0x01000000 up carry a Unicode code point in their low bits, and a
// surrogate code point there still yields no input.
TEST(FallbackDialogKeys, KeysymsBecomeInputsAndTypedTextIsUtf8) {
    const struct {
        uint32_t keysym;
        std::optional<T> type;
        std::string typed;
    } cases[] = {
        {XK_Return, T::Return, ""},
        {XK_KP_Enter, T::Return, ""},
        {XK_Escape, T::Escape, ""},
        {XK_BackSpace, T::Backspace, ""},
        {XK_a, T::Text, "a"},
        {XK_slash, T::Text, "/"},
        {XK_eacute, T::Text, "\xC3\xA9"},          // Latin-1 keysym
        {0x010020AC, T::Text, "\xE2\x82\xAC"},     // a Unicode keysym: the euro sign
        {0x0101F3B5, T::Text, "\xF0\x9F\x8E\xB5"}, // four bytes
        {0x0100D800, std::nullopt, ""},            // a surrogate is no character
        {XK_Tab, std::nullopt, ""},
        {XK_F1, std::nullopt, ""},
        {XK_Shift_L, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto input = VSTGUI::dialog_input_for_keysym(c.keysym);
        // ASSERT so a row whose input is missing stops before the dereferences below.
        ASSERT_EQ(input.has_value(), c.type.has_value()) << std::hex << c.keysym;
        if (!input) continue;
        EXPECT_EQ(input->type, *c.type) << std::hex << c.keysym;
        EXPECT_EQ(input->text, c.typed) << std::hex << c.keysym;
    }
}

TEST(FallbackDialogPanel, EditingWorksOnWholeCharactersAndOkReturnsTheTypedPath) {
    FallbackDialog panel(Kind::OpenFile, "Select Impulse Response File", "", "/irs/");
    EXPECT_EQ(panel.field(), "/irs/");
    for (const auto& input : {text("H"), text("\xC3\xA9"), text("ll.wav"), key(T::Home), key(T::Right),
                              key(T::Delete), text("I"), key(T::End), key(T::Left), key(T::Left),
                              key(T::Left), key(T::Left), key(T::Left), key(T::Left), key(T::Backspace)})
        panel.handle(input);
    // "é" went with one Backspace, both of its bytes.
    EXPECT_EQ(panel.field(), "/Irs/Hll.wav");
    EXPECT_FALSE(panel.outcome());
    // handle returns true when the input changed the dialog; Return on a panel holding an absolute
    // path accepts it.
    EXPECT_TRUE(panel.handle(key(T::Return)));
    EXPECT_EQ(panel.outcome(), Outcome::Accepted);
    EXPECT_EQ(panel.field(), "/Irs/Hll.wav");
    EXPECT_FALSE(panel.handle(text("x"))); // answered: nothing changes any more
}

// In every row OK ends in exactly one of a refusal or an outcome. A relative or empty path is
// refused, and a save panel refuses a path ending in a slash. A folder panel drops trailing
// slashes, so /irs/halls// becomes /irs/halls, while the root keeps its slash.
TEST(FallbackDialogPanel, OkRefusesWhatIsNoAbsolutePathAndTheWindowStaysOpen) {
    const struct {
        Kind kind;
        std::string field;
        bool refused;
        std::string accepted;
    } cases[] = {
        {Kind::OpenFile, "irs/Hall.wav", true, ""},
        {Kind::OpenFile, "", true, ""},
        {Kind::SaveFile, "/banks/", true, ""}, // a folder where a file is wanted
        {Kind::SaveFile, "/banks/My.fxb", false, "/banks/My.fxb"},
        {Kind::Folder, "/irs/halls//", false, "/irs/halls"},
        {Kind::Folder, "/", false, "/"},
    };
    for (const auto& c : cases) {
        FallbackDialog panel(c.kind, "", "", c.field);
        panel.handle(click_on(button(panel, "OK")));
        EXPECT_EQ(!panel.refusal().empty(), c.refused) << c.field;
        EXPECT_EQ(panel.outcome().has_value(), !c.refused) << c.field;
        if (!c.refused) {
            EXPECT_EQ(panel.field(), c.accepted);
        }
    }
    // A refused panel still takes input: Home and a typed slash turn Hall.wav into /Hall.wav,
    // which the second Return accepts.
    FallbackDialog panel(Kind::OpenFile, "", "", "Hall.wav");
    panel.handle(key(T::Return));
    ASSERT_FALSE(panel.refusal().empty());
    panel.handle(key(T::Home));
    panel.handle(text("/"));
    EXPECT_TRUE(panel.refusal().empty()); // an edit clears the refusal
    panel.handle(key(T::Return));
    EXPECT_EQ(panel.outcome(), Outcome::Accepted);
    EXPECT_EQ(panel.field(), "/Hall.wav");
}

// A question is accepted only through its Yes button, so Return and a close request decline it,
// while a notice's Return accepts it.
TEST(FallbackDialogAnswers, EscapeCloseAndTheButtonsAnswerEachKind) {
    const struct {
        Kind kind;
        std::function<DialogInput(const FallbackDialog&)> input;
        Outcome outcome;
    } cases[] = {
        {Kind::OpenFile, [](const FallbackDialog&) { return key(T::Escape); }, Outcome::Declined},
        {Kind::OpenFile, [](const FallbackDialog&) { return key(T::Close); }, Outcome::Declined},
        {Kind::OpenFile, [](const FallbackDialog& d) { return click_on(button(d, "Cancel")); },
         Outcome::Declined},
        {Kind::Question, [](const FallbackDialog& d) { return click_on(button(d, "Yes")); },
         Outcome::Accepted},
        {Kind::Question, [](const FallbackDialog& d) { return click_on(button(d, "No")); },
         Outcome::Declined},
        // A stray Return never says Yes.
        {Kind::Question, [](const FallbackDialog&) { return key(T::Return); }, Outcome::Declined},
        {Kind::Question, [](const FallbackDialog&) { return key(T::Close); }, Outcome::Declined},
        {Kind::Notice, [](const FallbackDialog&) { return key(T::Return); }, Outcome::Accepted},
    };
    for (const auto& c : cases) {
        FallbackDialog dialog(c.kind, "Caption", "Overwrite file?", "/x.wav");
        // A click away from every button changes nothing and returns false, so the next input
        // alone decides the outcome.
        EXPECT_FALSE(dialog.handle({T::Click, {}, CPoint(1, 1)})); // not on a button
        dialog.handle(c.input(dialog));
        EXPECT_EQ(dialog.outcome(), c.outcome);
    }
    FallbackDialog question(Kind::Question, "Caption", "Overwrite file?");
    EXPECT_FALSE(question.handle(text("y"))); // typing goes nowhere outside a panel
}

// Long texts wrap inside the window (a path without spaces too); nothing overlaps and every
// part lies inside the window.
TEST(FallbackDialogLayout, TextWrapsToTheWindowAndNoPartOverlapsAnother) {
    // 310 characters with no space in them, so wrapping has to break inside the path.
    const std::string long_path = "/" + std::string(300, 'x') + "/Hall.wav";
    // Sixty short lines, well past the 24-line limit checked below.
    const std::string many_lines = [] {
        std::string s;
        for (int i = 0; i < 60; ++i)
            s += "line " + std::to_string(i) + "\n";
        return s;
    }();
    const struct {
        Kind kind;
        std::string title, text;
    } cases[] = {
        {Kind::Notice, "Caption", "Short."},
        {Kind::Notice, "Caption",
         "Cannot find file: " + long_path + " and the words after it wrap as words."},
        {Kind::Notice, "Caption", many_lines},
        {Kind::Question, "Caption", "Overwrite true stereo files?"},
        {Kind::OpenFile, "Cannot find file: " + long_path, ""},
        {Kind::SaveFile, "Save FXB Presets Bank", "File type: .fxb"},
        {Kind::Folder, "", ""},
    };
    // Every line must fit the width less a 14-pixel margin on each side; a 640-wide dialog leaves
    // 612 pixels per line.
    for (const auto& c : cases) {
        FallbackDialog dialog(c.kind, c.title, c.text, "/");
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_GE(dialog.width(), 300);
        EXPECT_LE(dialog.width(), 640);
        EXPECT_LE(dialog.lines().size(), 24u);
        VSTGUI::COffscreenContext measure(nullptr, 1, 1);
        measure.setFont(VSTGUI::kSystemFont);
        for (const auto& line : dialog.lines())
            EXPECT_LE(measure.getStringWidth(line.c_str()), dialog.width() - 2 * 14) << line;
        const CRect window(0, 0, dialog.width(), dialog.height());
        const auto parts = dialog.parts();
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_FALSE(parts[i].isEmpty()) << i;
            // bound clips the copy to the window, so an unchanged rectangle means the part lay
            // wholly inside.
            CRect inside = parts[i];
            EXPECT_EQ(inside.bound(window), parts[i]) << i;
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(parts[i].rectOverlap(parts[j])) << i << " and " << j;
        }
    }
    // Every character of the long path is shown, over several lines.
    FallbackDialog notice(Kind::Notice, "Caption", long_path);
    // Joining the lines must give back the path exactly, so wrapping neither drops nor adds a
    // character.
    std::string joined;
    for (const auto& line : notice.lines())
        joined += line;
    EXPECT_EQ(joined, long_path);
    EXPECT_GT(notice.lines().size(), 2u);
}

} // namespace
