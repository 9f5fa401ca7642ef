#include "editor/typed_entry/typed_entry.h"

#include "gui/text_controls.h"

#include <cmath>
#include <cstdlib>

namespace editor {

std::optional<float> read_typed_number(const char* text) {
    if (!text) return std::nullopt;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    if (end == text || !std::isfinite(value)) return std::nullopt;
    return value;
}

float typed_frequency_hz(float typed) {
    constexpr float kKilohertzBelow = 20.0f;
    return typed < kKilohertzBelow ? typed * 1000.0f : typed;
}

std::optional<std::string> typed_field_text(VSTGUI::CControl* control) {
    if (auto* edit = dynamic_cast<VSTGUI::CTextEdit*>(control)) return std::string(edit->getText());
    return std::nullopt;
}

std::optional<float> read_typed_field(VSTGUI::CControl* control) {
    const std::optional<std::string> text = typed_field_text(control);
    return text ? read_typed_number(text->c_str()) : std::nullopt;
}

} // namespace editor
