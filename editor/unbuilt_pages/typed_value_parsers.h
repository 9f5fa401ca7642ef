// Typed values of the second IR slot, post EQ, mixer, chorus and delay sections: the text a
// user types into a value field, turned into the 0..1 parameter value to send.
//
// Each parser is a pure function of the field's text (and, for the frequency modulation depth,
// of the engine's rate settings): it returns the value to send, or nothing when the text is no
// number or lies outside the parser's accepted range. A text is read as one number by the
// editor's typed-entry reader (editor/typed_entry/): leading blanks skipped, anything after the
// number ignored; an empty or blank text, and "nan" or "inf", count as no number. Only the pan
// parser always answers (the centre, 0.5, for anything it cannot read).
//
// Threads: pure functions, any thread.
#pragma once

#include "editor/typed_entry/typed_entry.h"

#include <optional>
#include <string>

namespace unbuilt_pages {

// Frequency modulation depth in Hz (below 20 read as kHz), through a scratch band set to the
// engine's internal rate; its top frequency is half that rate when the rate-dependent setting
// is on, else 22050 Hz.
std::optional<float> parse_freq_mod_entry(const char* text, int internal_rate, bool host_rate_dependent);
std::optional<float> parse_gain_mod_entry(const char* text);     // dB, depth / 20
std::optional<float> parse_rate_percent_entry(const char* text); // 0..100 %
std::optional<float> parse_phase_entry(const char* text);        // 0..360 degrees
float parse_pan_entry(const char* text);                         // "30L", "5r"; else 0.5
std::optional<float> parse_pan_mod_entry(const char* text);      // 0..50
std::optional<float> parse_lfo_entry(const char* text);          // 0.1..10 Hz
std::optional<float> parse_db_entry(const char* text);           // level in dB
std::optional<float> parse_time_0_10ms_entry(const char* text);  // ms, 0..10
std::optional<float> parse_time_0_20ms_entry(const char* text);  // ms, 0..20
std::optional<float> parse_rate_02_20hz_entry(const char* text); // 0.2..20 Hz

// The steps the editor's typed-value members share: a null field does nothing; otherwise the
// parser reads the field's text and a value it gives goes to `send(index, value)` (the
// effect's setParameterAutomated). [UI]
template <class Parse, class Send>
void process_typed_entry(VSTGUI::CControl* field, int index, Parse parse, Send send) {
    const std::optional<std::string> text = editor::typed_field_text(field);
    if (!text) return;
    const std::optional<float> value = parse(text->c_str());
    if (value) send(index, *value);
}

} // namespace unbuilt_pages
