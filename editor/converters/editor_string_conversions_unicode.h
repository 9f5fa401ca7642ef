// Value-to-text converters of the editor's value displays. Every converter has the toolkit's
// form (float value, char* text) and a bounded form with the buffer's size. Each clears the buffer and writes one NUL-terminated
// UTF-8 text (the plus-minus and degree signs are two bytes each); values that are not numbers
// or lie far outside any displayable range are clamped first, so no text is ever cut by the
// buffer and no float is converted to an integer it cannot fit.
// Pure functions. [any thread]
#pragma once

#include <cstddef>

namespace editor {

// The toolkit's displays hand the two-argument forms a buffer of 256 bytes; every text
// written here is shorter than this bound, which the two-argument forms use.
constexpr std::size_t kConverterTextSize = 64;

using StringConverter = void (*)(float value, char* text);
using BoundedStringConverter = void (*)(float value, char* text, std::size_t size);

} // namespace editor

// The converters keep the system's own names (free functions, global namespace), in the
// order of the set: first the bounded form, then the toolkit's form.
void percentStringConvert(float value, char* text, std::size_t size);
void percentStringConvert(float value, char* text);
void percentStringConvert_dry_wet(float value, char* text, std::size_t size);
void percentStringConvert_dry_wet(float value, char* text);
void percentStringConvert_ir1_ir2_line1(float value, char* text, std::size_t size);
void percentStringConvert_ir1_ir2_line1(float value, char* text);
void percentStringConvert_ir1_ir2_line2(float value, char* text, std::size_t size);
void percentStringConvert_ir1_ir2_line2(float value, char* text);
void percentStringConvert_ir1_ir2_mod_line1(float value, char* text, std::size_t size);
void percentStringConvert_ir1_ir2_mod_line1(float value, char* text);
void percentStringConvert_ir1_ir2_mod_line2(float value, char* text, std::size_t size);
void percentStringConvert_ir1_ir2_mod_line2(float value, char* text);
void percentStringConvert_dry_wet_db(float value, char* text, std::size_t size);
void percentStringConvert_dry_wet_db(float value, char* text);
void string_convert_balance(float value, char* text, std::size_t size);
void string_convert_balance(float value, char* text);
void string_convert_balance_mod_line1(float value, char* text, std::size_t size);
void string_convert_balance_mod_line1(float value, char* text);
void string_convert_balance_mod_line2(float value, char* text, std::size_t size);
void string_convert_balance_mod_line2(float value, char* text);
void string_convert_length_ms(float value, char* text, std::size_t size);
void string_convert_length_ms(float value, char* text);
void string_convert_freq(float value, char* text, std::size_t size);
void string_convert_freq(float value, char* text);
void string_convert_freq_to_mod(float value, char* text, std::size_t size);
void string_convert_freq_to_mod(float value, char* text);
void string_convert_freq_mod(float value, char* text, std::size_t size);
void string_convert_freq_mod(float value, char* text);
void string_convert_lfo_rate(float value, char* text, std::size_t size);
void string_convert_lfo_rate(float value, char* text);
void string_convert_lfo_rate_1_to_10_hz(float value, char* text, std::size_t size);
void string_convert_lfo_rate_1_to_10_hz(float value, char* text);
void string_convert_unity_degrees(float value, char* text, std::size_t size);
void string_convert_unity_degrees(float value, char* text);
void string_convert_gain(float value, char* text, std::size_t size);
void string_convert_gain(float value, char* text);
void string_convert_gain_mod_to(float value, char* text, std::size_t size);
void string_convert_gain_mod_to(float value, char* text);
void string_convert_gain_mod(float value, char* text, std::size_t size);
void string_convert_gain_mod(float value, char* text);
void string_convert_q(float value, char* text, std::size_t size);
void string_convert_q(float value, char* text);
void string_convert_dyn_ratio(float value, char* text, std::size_t size);
void string_convert_dyn_ratio(float value, char* text);
void string_convert_db(float value, char* text, std::size_t size);
void string_convert_db(float value, char* text);
void string_convert_db_zero_is_off(float value, char* text, std::size_t size);
void string_convert_db_zero_is_off(float value, char* text);
void string_convert_reverse(float value, char* text, std::size_t size);
void string_convert_reverse(float value, char* text);
void string_convert_db_ir_gain(float value, char* text, std::size_t size);
void string_convert_db_ir_gain(float value, char* text);
void string_show_db_gain(float value, char* text, std::size_t size);
void string_show_db_gain(float value, char* text);
