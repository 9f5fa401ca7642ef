// Typed entry in the IR1 page's value fields: the 0..1 value each field sends for the number
// typed (read by editor/typed_entry/). Pure functions.
#pragma once

#include <optional>

namespace editor {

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

} // namespace editor
