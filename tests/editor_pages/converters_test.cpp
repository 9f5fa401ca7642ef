// The value-to-text converters: the texts of the set's own examples, and values that are no
// number or far out of range, which must give a short, terminated text within the buffer.
#include "editor/converters/editor_string_conversions_unicode.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// One row: the converter's name for failure messages, the converter, the input value, and the text
// expected back.
struct Case {
    const char* name;
    editor::BoundedStringConverter convert;
    float value;
    const char* text;
};

// Gives both the converter's name as a string and the converter cast to BoundedStringConverter.
// The cast picks the overload that takes a buffer size, where a plain name would be ambiguous
// beside the toolkit form without a size.
#define CONVERTER(f) #f, static_cast < editor::BoundedStringConverter>(f)

// Rows sit on the edges where a converter changes form. For example, percent rounds to the nearest
// whole number, so 0.994 gives 99% and 0.996 gives 100%, and dry/wet gives "Wet" or "Dry" near the
// ends but a percentage between them.
const Case kCases[] = {
    {CONVERTER(percentStringConvert), 0.5f, "50%"},
    {CONVERTER(percentStringConvert), 0.994f, "99%"},
    {CONVERTER(percentStringConvert), 0.996f, "100%"},
    {CONVERTER(percentStringConvert), 0.006f, "1%"},
    {CONVERTER(percentStringConvert), 0.004f, "0%"},
    {CONVERTER(percentStringConvert_dry_wet), 0.99f, "Wet"},
    {CONVERTER(percentStringConvert_dry_wet), 0.01f, "Dry"},
    {CONVERTER(percentStringConvert_dry_wet), 0.25f, "25%"},
    {CONVERTER(percentStringConvert_dry_wet_db), 2.0f, "Wet Solo"},
    {CONVERTER(percentStringConvert_dry_wet_db), 1.5f, "Wet"},
    {CONVERTER(percentStringConvert_dry_wet_db), 0.99f, "Wet"},
    {CONVERTER(percentStringConvert_dry_wet_db), 0.01f, "Dry"},
    {CONVERTER(percentStringConvert_dry_wet_db), 0.5f, "0:0dB"},
    {CONVERTER(percentStringConvert_dry_wet_db), 0.75f, "-6.0:0dB"},
    {CONVERTER(percentStringConvert_dry_wet_db), 0.25f, "0:-6.0dB"},
    {CONVERTER(percentStringConvert_dry_wet_db), 0.9f, "-13:0dB"},
    {CONVERTER(percentStringConvert_dry_wet_db), 0.1f, "0:-13dB"},
    {CONVERTER(percentStringConvert_ir1_ir2_line1), 0.5f, "1:-3.0dB"},
    {CONVERTER(percentStringConvert_ir1_ir2_line2), 0.5f, "2:-3.0dB"},
    {CONVERTER(percentStringConvert_ir1_ir2_line1), 0.9f, "1:-16dB"},
    {CONVERTER(percentStringConvert_ir1_ir2_line1), 0.995f, "1:-oodB"},
    {CONVERTER(percentStringConvert_ir1_ir2_line1), 0.005f, "1:0dB"},
    {CONVERTER(percentStringConvert_ir1_ir2_line2), 0.005f, "2:-oodB"},
    {CONVERTER(percentStringConvert_ir1_ir2_line2), 0.995f, "2:0dB"},
    {CONVERTER(percentStringConvert_ir1_ir2_mod_line1), 0.5f, "(-3.0dB)"},
    {CONVERTER(percentStringConvert_ir1_ir2_mod_line1), 0.995f, "(-oodB)"},
    {CONVERTER(percentStringConvert_ir1_ir2_mod_line2), 0.995f, "(0dB)"},
    {CONVERTER(percentStringConvert_ir1_ir2_mod_line2), 0.1f, "(-16dB)"},
    {CONVERTER(string_convert_balance), 0.0f, "50L"},
    {CONVERTER(string_convert_balance), 1.0f, "50R"},
    {CONVERTER(string_convert_balance), 0.5f, "Centre"},
    {CONVERTER(string_convert_balance), 0.25f, "25L"},
    {CONVERTER(string_convert_balance), 0.505f, "1R"},
    {CONVERTER(string_convert_balance), 0.495f, "Centre"},
    {CONVERTER(string_convert_balance_mod_line1), 0.0f, "Off"},
    {CONVERTER(string_convert_balance_mod_line1), 0.5f,
     "\xC2\xB1"
     "25 L/R"},
    {CONVERTER(string_convert_balance_mod_line2), 0.0f, "50L"},
    {CONVERTER(string_convert_balance_mod_line2), 1.5f, ""},
    {CONVERTER(string_convert_balance_mod_line2), -1.5f, ""},
    {CONVERTER(string_convert_length_ms), 1500.0f, "1.500s"},
    {CONVERTER(string_convert_length_ms), -1500.0f, "1.500s"},
    {CONVERTER(string_convert_length_ms), 0.0f, "0.000s"},
    {CONVERTER(string_convert_freq), 999.4f, "999 Hz"},
    {CONVERTER(string_convert_freq), 999.6f, "1000 Hz"},
    {CONVERTER(string_convert_freq), 1000.0f, "1.0 kHz"},
    {CONVERTER(string_convert_freq), 12345.0f, "12.3 kHz"},
    {CONVERTER(string_convert_freq_to_mod), 19.9f, "Mod Off"},
    {CONVERTER(string_convert_freq_to_mod), 20.0f, "20 Hz"},
    {CONVERTER(string_convert_freq_mod), 20.0f, "Mod Off"},
    {CONVERTER(string_convert_freq_mod), 19.9f,
     "\xC2\xB1"
     "20 Hz"},
    {CONVERTER(string_convert_freq_mod), 1500.0f,
     "\xC2\xB1"
     "1.5 kHz"},
    {CONVERTER(string_convert_lfo_rate), 2.5f, "2.50 Hz"},
    {CONVERTER(string_convert_lfo_rate_1_to_10_hz), 0.0f, "0.10 Hz"},
    {CONVERTER(string_convert_lfo_rate_1_to_10_hz), 0.5f, "1.00 Hz"},
    {CONVERTER(string_convert_lfo_rate_1_to_10_hz), 1.0f, "10.00 Hz"},
    {CONVERTER(string_convert_unity_degrees), 0.25f, "90\xC2\xB0"},
    {CONVERTER(string_convert_gain), -3.25f, "-3.2 dB"},
    {CONVERTER(string_convert_gain_mod_to), -20.0f, "Mod Off"},
    {CONVERTER(string_convert_gain_mod_to), -19.9f, "-19.9 dB"},
    {CONVERTER(string_convert_gain_mod), 6.0f,
     "\xC2\xB1"
     "6.0 dB"},
    {CONVERTER(string_convert_q), 0.707f, "Q = 0.7"},
    {CONVERTER(string_convert_dyn_ratio), 0.0f, "Off "},
    {CONVERTER(string_convert_dyn_ratio), 0.5f, "1:2.0"},
    {CONVERTER(string_convert_dyn_ratio), 0.9f, "1:10.0"},
    {CONVERTER(string_convert_dyn_ratio), 0.99f, "Limiter"},
    {CONVERTER(string_convert_db), 1.0f, "0.0 dB"},
    {CONVERTER(string_convert_db), -0.5f, "-6.0 dB"},
    {CONVERTER(string_convert_db), 0.0005f, "-oo dB"},
    {CONVERTER(string_convert_db), 0.001f, "-60.0 dB"},
    {CONVERTER(string_convert_db_zero_is_off), 0.0f, "Off"},
    {CONVERTER(string_convert_db_zero_is_off), -0.0f, "Off"},
    {CONVERTER(string_convert_db_zero_is_off), 0.5f, "-6.0 dB"},
    {CONVERTER(string_convert_reverse), 1.0f, "On "},
    {CONVERTER(string_convert_reverse), 0.0f, "Off "},
    {CONVERTER(string_convert_db_ir_gain), 0.0f, "-50.0 dB"},
    {CONVERTER(string_convert_db_ir_gain), 0.5f, "0.0 dB"},
    {CONVERTER(string_convert_db_ir_gain), 0.75f, "25.0 dB"},
    {CONVERTER(string_show_db_gain), 12.0f, "12.0 dB"},
    // Values that are no number read as 0; the sweep-end forms say "Mod Off" for them.
    {CONVERTER(percentStringConvert), NAN, "0%"},
    {CONVERTER(percentStringConvert_dry_wet_db), NAN, "Dry"},
    {CONVERTER(string_convert_balance), NAN, "50L"},
    {CONVERTER(string_convert_balance_mod_line2), NAN, ""},
    {CONVERTER(string_convert_freq_to_mod), NAN, "Mod Off"},
    {CONVERTER(string_convert_gain_mod_to), NAN, "Mod Off"},
    {CONVERTER(string_convert_db), NAN, "-oo dB"},
    {CONVERTER(string_convert_dyn_ratio), NAN, "Off "},
    // Far out of range: clamped before any conversion to an integer.
    {CONVERTER(percentStringConvert), 1e30f, "1000000000%"},
    {CONVERTER(percentStringConvert), -1e30f, "-1000000000%"},
    {CONVERTER(string_convert_balance), 1e30f, "999999936R"},
    {CONVERTER(string_convert_balance_mod_line1), -1e30f,
     "\xC2\xB1"
     "-500000000 L/R"},
    {CONVERTER(percentStringConvert_dry_wet_db), 1e30f, "Wet"},
    {CONVERTER(string_convert_freq), 1e30f, "1000000.0 kHz"},
    {CONVERTER(string_convert_gain), -1e30f, "-1000000000.0 dB"},
    {CONVERTER(string_convert_lfo_rate_1_to_10_hz), 1e30f, "1000000000.00 Hz"},
};

#undef CONVERTER

TEST(Converters, GiveTheTextsOfTheSet) {
    for (const Case& c : kCases) {
        char text[editor::kConverterTextSize];
        // Filling the buffer with 'x' first means a converter that leaves the text unterminated
        // fails the string comparison instead of passing by chance.
        std::memset(text, 'x', sizeof text);
        c.convert(c.value, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.name << "(" << c.value << ")";
    }
}

// Every converter, every awkward value: the text ends within a small buffer and the bytes
// after it are cleared.
TEST(Converters, StayWithinTheirBufferForAnyValue) {
    // Signed NaNs, infinities, values far out of range, the smallest denormal and negative zero,
    // with two ordinary values. Together they reach every branch of clamping and formatting.
    const float values[] = {
        NAN,   -NAN, INFINITY, -INFINITY, 1e30f, -1e30f, std::numeric_limits<float>::denorm_min(),
        -0.0f, 2.0f, 0.3f};
    // All 27 converters appear in kCases too. Here each is called through the bounded form alone.
    const editor::BoundedStringConverter all[] = {percentStringConvert,
                                                  percentStringConvert_dry_wet,
                                                  percentStringConvert_ir1_ir2_line1,
                                                  percentStringConvert_ir1_ir2_line2,
                                                  percentStringConvert_ir1_ir2_mod_line1,
                                                  percentStringConvert_ir1_ir2_mod_line2,
                                                  percentStringConvert_dry_wet_db,
                                                  string_convert_balance,
                                                  string_convert_balance_mod_line1,
                                                  string_convert_balance_mod_line2,
                                                  string_convert_length_ms,
                                                  string_convert_freq,
                                                  string_convert_freq_to_mod,
                                                  string_convert_freq_mod,
                                                  string_convert_lfo_rate,
                                                  string_convert_lfo_rate_1_to_10_hz,
                                                  string_convert_unity_degrees,
                                                  string_convert_gain,
                                                  string_convert_gain_mod_to,
                                                  string_convert_gain_mod,
                                                  string_convert_q,
                                                  string_convert_dyn_ratio,
                                                  string_convert_db,
                                                  string_convert_db_zero_is_off,
                                                  string_convert_reverse,
                                                  string_convert_db_ir_gain,
                                                  string_show_db_gain};
    // Fixes the list at 27 entries, so a row lost in an edit is caught.
    ASSERT_EQ(std::size(all), 27u);
    constexpr std::size_t kSmall = 24; // every text of the set fits
    for (std::size_t f = 0; f < std::size(all); ++f)
        for (float v : values) {
            // Eight guard bytes beyond the size handed to the converter show whether it wrote past
            // its buffer.
            std::array<char, kSmall + 8> text;
            text.fill('x');
            // Only kSmall is passed as the size, not text.size(), so the guard bytes lie outside
            // what the converter may touch.
            all[f](v, text.data(), kSmall);
            // strnlen stops at kSmall, so an unterminated result cannot be read past the buffer. A
            // length of kSmall means no terminator was found.
            const std::size_t length = strnlen(text.data(), kSmall);
            ASSERT_LT(length, kSmall) << "converter " << f << " value " << v;
            // Non-finite values must never reach the text as a printf-style "nan" or "inf".
            EXPECT_EQ(std::string(text.data()).find("nan"), std::string::npos) << f;
            EXPECT_EQ(std::string(text.data()).find("inf"), std::string::npos) << f;
            // Every byte after the text and within the buffer must be zero, not only the first.
            for (std::size_t i = length; i < kSmall; ++i)
                ASSERT_EQ(text[i], 0) << "converter " << f << " byte " << i;
            for (std::size_t i = kSmall; i < text.size(); ++i)
                ASSERT_EQ(text[i], 'x') << "converter " << f << " wrote past its buffer";
        }
}

TEST(Converters, ToolkitFormMatchesTheBoundedForm) {
    char a[256] = {}, b[editor::kConverterTextSize] = {};
    // The toolkit form takes no size, so it writes into a buffer large enough for any text.
    string_convert_freq(4321.0f, a);
    string_convert_freq(4321.0f, b, sizeof b);
    EXPECT_STREQ(a, b);
    // 4321 Hz is 1000 or more, so it is shown in kHz with one decimal: 4.321 rounds to "4.3 kHz".
    EXPECT_STREQ(a, "4.3 kHz");
}

} // namespace
