// Typed entry in the value fields: the number at the start of a text, and the 0..1 value of
// each IR1 page field. Pure functions.
#pragma once

#include <optional>
#include <string>

namespace editor {

// The number "%f" reads from the start of `text` (leading blanks allowed), or nothing when
// none can be read or it is not finite ("nan", "inf" and overflowing numbers are refused).
std::optional<float> read_typed_number(const std::string& text);

// What the IR1 page's typed fields need of the effect.
struct Ir1Lengths {
    float full_length_ms = 0.0f; // before cropping
    float length_ms = 0.0f;      // the envelope length (after cropping)
    float gain_min_db = -50.0f;
    float gain_max_db = 50.0f;
};

// The parameter a field of tags 496..505 writes, and the 0..1 value for the typed number t;
// nothing when the field sends nothing for t.
struct FieldWrite {
    int index;
    float value;
};
std::optional<FieldWrite> ir1_field_value(int tag, float t, const Ir1Lengths& lengths);

// A time in seconds relative to a length in milliseconds: sqrt(min(1, t / (length / 1000))),
// nothing for a negative time or a length of 0.
std::optional<float> time_to_unity(float seconds, float length_ms);

// A frequency as typed: below 20 the number is read as kHz.
float typed_frequency_hz(float typed);

} // namespace editor
