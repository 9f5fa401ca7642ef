// Typed entry in the value fields of every page: the text of a typed-entry field and the number
// it starts with. The callers turn that number into their parameter's 0..1 value.
#pragma once

#include <optional>
#include <string>

namespace VSTGUI {
class CControl;
}

namespace editor {

// The number at the start of `text` (leading blanks allowed, anything after the number
// ignored), or nothing when none can be read, `text` is null or the number is not finite
// ("nan", "inf" and overflowing numbers are refused). [any thread]
std::optional<float> read_typed_number(const char* text);

// A frequency as typed: below 20 the number is read as kHz. [any thread]
float typed_frequency_hz(float typed);

// The text of a typed-entry field (a VSTGUI::CTextEdit), or nothing for a null control or any
// other kind of control. [UI]
std::optional<std::string> typed_field_text(VSTGUI::CControl* control);

// The number typed into a typed-entry field: the two above together. [UI]
std::optional<float> read_typed_field(VSTGUI::CControl* control);

} // namespace editor
