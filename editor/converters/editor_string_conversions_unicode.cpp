/*
 * Formats parameter values as short UTF-8 display texts such as percentages, dB levels, crossfade
 * levels, frequencies, ratios and balance positions. Each converter first sanitises its input
 * through sane, which turns NaN into 0 and clamps to ±1e9, then picks a fixed word or a printf
 * form and writes through print, which zeroes the whole buffer before vsnprintf. The two-argument
 * forms forward to the bounded forms with kConverterTextSize. Threshold tests go through above and
 * below so that float inputs are compared in double.
 */
#include "editor/converters/editor_string_conversions_unicode.h"

#include "dsp/value_mappings.h"
#include "irfile/levels.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// These are the UTF-8 byte pairs for the plus-minus and degree signs, so each takes two bytes of
// the buffer.
constexpr const char* kPlusMinus = "\xC2\xB1";
constexpr const char* kDegree = "\xC2\xB0";
// Used only for the quarter-turn angle of the equal-power crossfade.
constexpr double kPi = 3.14159265;
// Display numbers beyond this are clamped: every %f text stays short.
constexpr float kDisplayLimit = 1e9f;
// Inputs of the integer forms are clamped so that the scaled value fits an int.
constexpr float kPercentLimit = 1e7f; // x 100
// 1e7 × 100 = 1e9, which stays within the range of a 32-bit int.
constexpr float kBalanceLimit = 1e7f; // x 100 and x 50

// Not a number reads as 0; anything else is kept within the display range.
float sane(float value) {
    // NaN must be caught first: every comparison with NaN is false, so std::clamp would pass NaN
    // through. Infinities clamp to ±1e9.
    if (std::isnan(value)) return 0.0f;
    return std::clamp(value, -kDisplayLimit, kDisplayLimit);
}

// NaN still becomes 0 here; other values end up within the tighter limit.
float sane(float value, float limit) {
    return std::clamp(sane(value), -limit, limit);
}

// The format attribute lets the compiler check arguments against the format. A zero size writes
// nothing. Otherwise the whole buffer is zeroed, and vsnprintf truncates and NUL-terminates within
// size.
[[gnu::format(printf, 3, 4)]] void print(char* text, std::size_t size, const char* format, ...) {
    if (size == 0) return;
    std::memset(text, 0, size);
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, size, format, args);
    va_end(args);
}

void put(char* text, std::size_t size, const char* fixed) {
    // Going through "%s" means a fixed text that contains '%' is copied as it stands instead of
    // being read as a format.
    print(text, size, "%s", fixed);
}

void clear(char* text, std::size_t size) {
    if (size) std::memset(text, 0, size);
}

// Fractions are compared in double, so a float 0.99 counts as above 0.99.
bool above(float value, double threshold) {
    // Float 0.99f is 0.99000000953..., so it compares as above double 0.99 and selects the "Wet"
    // or fixed crossfade text.
    return static_cast<double>(value) > threshold;
}
bool below(float value, double threshold) {
    return static_cast<double>(value) < threshold;
}

int percent_of(float value) {
    // Adding 0.5 and truncating rounds positive values to nearest. For example, 0.006 → 0.6 + 0.5
    // = 1.1 → 1%.
    return static_cast<int>(sane(value, kPercentLimit) * 100.0f + 0.5f);
}

// Balance step: round(v x 100) - 50 with halves moving upwards.
int balance_step(float value) {
    // For example, 0.5 → 50 − 50 = 0 gives "Centre", 0.25 → −25 gives "25L", and 1.0 → 50 gives
    // "50R".
    const float p = sane(value, kBalanceLimit) * 100.0f;
    return static_cast<int>(irfile::round(p - 50.0f));
}

void balance_text(float value, char* text, std::size_t size) {
    const int n = balance_step(value);
    if (n == 0)
        put(text, size, "Centre");
    else if (n < 0)
        print(text, size, "%dL", -n);
    else
        print(text, size, "%dR", n);
}

// Equal-power crossfade level of IR1 (line 1) or IR2 (line 2) in dB, narrowed to float.
float crossfade_level(float value, bool ir2) {
    // Values 0..1 map to angles 0..π/2. At 0.5 both gains are cos(π/4) ≈ 0.707, or about −3.0 dB.
    // The 0.00001 floor caps silence at −100 dB instead of taking the log of zero or a negative.
    const double angle = kPi / 2.0 * static_cast<double>(value);
    const double gain = ir2 ? std::sin(angle) : std::cos(angle);
    return static_cast<float>(20.0 * std::log10(std::max(0.00001, gain)));
}

// Near either end the converters show fixed texts instead of a computed level.
bool crossfade_fixed(float value) {
    return above(value, 0.99) || below(value, 0.01);
}

void crossfade_text(float level, const char* prefix, const char* suffix, char* text, std::size_t size) {
    // Levels at −10 dB and below drop the decimal: −12.04 prints "-12" and −3.01 prints "-3.0".
    if (level <= -10.0f)
        print(text, size, "%s%.0f%s", prefix, static_cast<double>(level), suffix);
    else
        print(text, size, "%s%.1f%s", prefix, static_cast<double>(level), suffix);
}

void freq_text(float hz, char* text, std::size_t size, const char* sign) {
    // 1500 gives "1.5 kHz" and 440 gives "440 Hz". Note that 999.6 rounds under %.0f to "1000 Hz".
    if (hz >= 1000.0f)
        print(text, size, "%s%.1f kHz", sign, static_cast<double>(hz / 1000.0f));
    else
        print(text, size, "%s%.0f Hz", sign, static_cast<double>(hz));
}

void db_text(float value, char* text, std::size_t size) {
    // The magnitude is used, so −0.5 and 0.5 both give −6.0 dB. Callers screen out zero before
    // calling this.
    const float a = std::fabs(value);
    print(text, size, "%.1f dB", 20.0 * std::log10(static_cast<double>(a)));
}

} // namespace

void percentStringConvert(float value, char* text, std::size_t size) {
    print(text, size, "%d%%", percent_of(value));
}

void percentStringConvert_dry_wet(float value, char* text, std::size_t size) {
    // After sane, NaN reads as 0 and therefore shows "Dry".
    value = sane(value);
    if (above(value, 0.99))
        put(text, size, "Wet");
    else if (below(value, 0.01))
        put(text, size, "Dry");
    else
        percentStringConvert(value, text, size);
}

void percentStringConvert_ir1_ir2_line1(float value, char* text, std::size_t size) {
    value = sane(value);
    // At the top end only IR2 is heard, so IR1 shows "-oodB". At the bottom end IR1 is at full
    // level.
    if (crossfade_fixed(value))
        put(text, size, static_cast<double>(value) >= 0.99 ? "1:-oodB" : "1:0dB");
    else
        crossfade_text(crossfade_level(value, false), "1:", "dB", text, size);
}

void percentStringConvert_ir1_ir2_line2(float value, char* text, std::size_t size) {
    value = sane(value);
    if (crossfade_fixed(value))
        put(text, size, static_cast<double>(value) >= 0.99 ? "2:0dB" : "2:-oodB");
    else
        crossfade_text(crossfade_level(value, true), "2:", "dB", text, size);
}

void percentStringConvert_ir1_ir2_mod_line1(float value, char* text, std::size_t size) {
    // The modulation forms print the same levels without a line prefix, wrapped in parentheses.
    value = sane(value);
    if (crossfade_fixed(value))
        put(text, size, static_cast<double>(value) >= 0.99 ? "(-oodB)" : "(0dB)");
    else
        crossfade_text(crossfade_level(value, false), "(", "dB)", text, size);
}

void percentStringConvert_ir1_ir2_mod_line2(float value, char* text, std::size_t size) {
    value = sane(value);
    if (crossfade_fixed(value))
        put(text, size, static_cast<double>(value) >= 0.99 ? "(0dB)" : "(-oodB)");
    else
        crossfade_text(crossfade_level(value, true), "(", "dB)", text, size);
}

void percentStringConvert_dry_wet_db(float value, char* text, std::size_t size) {
    value = sane(value);
    // 2.0 is tested first because it would otherwise match the "Wet" case above 0.99.
    if (value == 2.0f) return put(text, size, "Wet Solo");
    if (above(value, 0.99)) return put(text, size, "Wet");
    if (below(value, 0.01)) return put(text, size, "Dry");
    // At exactly 0.5 both dry and wet are at full level.
    if (value == 0.5f) return put(text, size, "0:0dB");
    // Between 0.01 and 0.99 the quieter side lies within -34 dB, so the integer form is safe.
    if (value > 0.5f) {
        // Above 0.5 the dry gain is 2(1 − v). For v = 0.75 the gain is 0.5, giving "-6.0:0dB". For
        // v = 0.98 the gain is 0.04, or −27.96 dB, which the int cast truncates to "-27:0dB".
        const auto dry =
            static_cast<float>(20.0 * std::log10(std::fabs(platform::min(1, 2.0 * (1.0 - value)))));
        if (dry <= -10.0f)
            print(text, size, "%d:0dB", static_cast<int>(dry));
        else
            print(text, size, "%.1f:0dB", static_cast<double>(dry));
        return;
    }
    // Below 0.5 the wet gain is 2v. For v = 0.25 the gain is 0.5, giving "0:-6.0dB".
    const auto wet = static_cast<float>(20.0 * std::log10(std::fabs(platform::min(1, 2.0 * value))));
    if (wet <= -10.0f)
        print(text, size, "0:%ddB", static_cast<int>(wet));
    else
        print(text, size, "0:%.1fdB", static_cast<double>(wet));
}

void string_convert_balance(float value, char* text, std::size_t size) {
    balance_text(value, text, size);
}

void string_convert_balance_mod_line1(float value, char* text, std::size_t size) {
    // The scale is ×50, so 1.0 gives "±50 L/R" and a value that rounds to 0 gives "Off". The limit
    // keeps the product within int range.
    const int n = static_cast<int>(irfile::round(sane(value, kBalanceLimit) * 50.0f));
    if (n == 0)
        put(text, size, "Off");
    else
        print(text, size, "%s%d L/R", kPlusMinus, n);
}

void string_convert_balance_mod_line2(float value, char* text, std::size_t size) {
    // Outside -1..1 (or not a number) the display is left empty.
    if (!(value >= -1.0f && value <= 1.0f)) return clear(text, size);
    balance_text(value, text, size);
}

void string_convert_length_ms(float value, char* text, std::size_t size) {
    // Milliseconds are shown as seconds with three decimals: 1500 gives "1.500s". The magnitude is
    // used, so negative lengths print positive.
    print(text, size, "%.3fs", std::fabs(static_cast<double>(sane(value)) / 1000.0));
}

void string_convert_freq(float value, char* text, std::size_t size) {
    freq_text(sane(value), text, size, "");
}

void string_convert_freq_to_mod(float value, char* text, std::size_t size) {
    // NaN is tested explicitly because "NaN < 20" is false. Anything below 20 Hz reads as "Mod
    // Off".
    if (std::isnan(value) || value < 20.0f) return put(text, size, "Mod Off");
    freq_text(sane(value), text, size, "");
}

void string_convert_freq_mod(float value, char* text, std::size_t size) {
    value = sane(value);
    // Exactly 20 is the off value. Every other value is shown with a plus-minus sign.
    if (value == 20.0f) return put(text, size, "Mod Off");
    freq_text(value, text, size, kPlusMinus);
}

void string_convert_lfo_rate(float value, char* text, std::size_t size) {
    print(text, size, "%.2f Hz", static_cast<double>(sane(value)));
}

void string_convert_lfo_rate_1_to_10_hz(float value, char* text, std::size_t size) {
    // The mapped rate is passed through sane again, so a NaN or huge result from the mapping still
    // prints a bounded number.
    print(text, size, "%.2f Hz", static_cast<double>(sane(unity_to_lfo_rate_hz(sane(value)))));
}

void string_convert_unity_degrees(float value, char* text, std::size_t size) {
    // The product is sanitised again because a large input times 360 can exceed the display limit.
    // For example, 0.25 gives "90°".
    print(text, size, "%.0f%s", static_cast<double>(sane(sane(value) * 360.0f)), kDegree);
}

void string_convert_gain(float value, char* text, std::size_t size) {
    print(text, size, "%.1f dB", static_cast<double>(sane(value)));
}

void string_convert_gain_mod_to(float value, char* text, std::size_t size) {
    // This negated test catches −20 and below as well as NaN.
    if (!(value > -20.0f)) return put(text, size, "Mod Off");
    print(text, size, "%.1f dB", static_cast<double>(sane(value)));
}

void string_convert_gain_mod(float value, char* text, std::size_t size) {
    print(text, size, "%s%.1f dB", kPlusMinus, static_cast<double>(sane(value)));
}

void string_convert_q(float value, char* text, std::size_t size) {
    print(text, size, "Q = %.1f", static_cast<double>(sane(value)));
}

void string_convert_dyn_ratio(float value, char* text, std::size_t size) {
    value = sane(value);
    // 0.989 and above reads "Limiter" and exactly 0 reads "Off ". Otherwise the ratio is 1/(1 −
    // v): 0.5 gives "1:2.0" and 0.75 gives "1:4.0".
    if (above(value, 0.989)) return put(text, size, "Limiter");
    if (value == 0.0f) return put(text, size, "Off ");
    print(text, size, "1:%.1f", static_cast<double>(sane(1.0f / (1.0f - value))));
}

void string_convert_db(float value, char* text, std::size_t size) {
    value = sane(value);
    // Magnitudes up to 0.001 (−60 dB) read as minus infinity, which also keeps zero away from
    // log10.
    if (static_cast<double>(std::fabs(value)) <= 0.001) return put(text, size, "-oo dB");
    db_text(value, text, size);
}

void string_convert_db_zero_is_off(float value, char* text, std::size_t size) {
    value = sane(value);
    // Only exactly zero is "Off". A tiny non-zero value still goes through the dB formula.
    if (std::fabs(value) == 0.0f) return put(text, size, "Off");
    db_text(value, text, size);
}

void string_convert_reverse(float value, char* text, std::size_t size) {
    // Any non-zero value of either sign reads "On ", while NaN reads "Off " because sane turns it
    // into 0. Both texts end in a space.
    put(text, size, std::fabs(sane(value)) > 0.0f ? "On " : "Off ");
}

void string_convert_db_ir_gain(float value, char* text, std::size_t size) {
    // 0.5 is 0 dB, and each end is 50 dB away: 0 gives "-50.0 dB" and 1 gives "50.0 dB".
    print(text, size, "%.1f dB", static_cast<double>(sane((sane(value) - 0.5f) * 50.0f * 2.0f)));
}

void string_show_db_gain(float value, char* text, std::size_t size) {
    // The value is already in dB, so it is only bounded and printed.
    print(text, size, "%.1f dB", static_cast<double>(sane(value)));
}

// The toolkit's forms: its displays pass a buffer of at least kConverterTextSize bytes.
void percentStringConvert(float v, char* t) {
    // Every toolkit-form text is capped at kConverterTextSize − 1 characters plus the NUL,
    // whatever the caller's buffer holds.
    percentStringConvert(v, t, editor::kConverterTextSize);
}
void percentStringConvert_dry_wet(float v, char* t) {
    percentStringConvert_dry_wet(v, t, editor::kConverterTextSize);
}
void percentStringConvert_ir1_ir2_line1(float v, char* t) {
    percentStringConvert_ir1_ir2_line1(v, t, editor::kConverterTextSize);
}
void percentStringConvert_ir1_ir2_line2(float v, char* t) {
    percentStringConvert_ir1_ir2_line2(v, t, editor::kConverterTextSize);
}
void percentStringConvert_ir1_ir2_mod_line1(float v, char* t) {
    percentStringConvert_ir1_ir2_mod_line1(v, t, editor::kConverterTextSize);
}
void percentStringConvert_ir1_ir2_mod_line2(float v, char* t) {
    percentStringConvert_ir1_ir2_mod_line2(v, t, editor::kConverterTextSize);
}
void percentStringConvert_dry_wet_db(float v, char* t) {
    percentStringConvert_dry_wet_db(v, t, editor::kConverterTextSize);
}
void string_convert_balance(float v, char* t) {
    string_convert_balance(v, t, editor::kConverterTextSize);
}
void string_convert_balance_mod_line1(float v, char* t) {
    string_convert_balance_mod_line1(v, t, editor::kConverterTextSize);
}
void string_convert_balance_mod_line2(float v, char* t) {
    string_convert_balance_mod_line2(v, t, editor::kConverterTextSize);
}
void string_convert_length_ms(float v, char* t) {
    string_convert_length_ms(v, t, editor::kConverterTextSize);
}
void string_convert_freq(float v, char* t) {
    string_convert_freq(v, t, editor::kConverterTextSize);
}
void string_convert_freq_to_mod(float v, char* t) {
    string_convert_freq_to_mod(v, t, editor::kConverterTextSize);
}
void string_convert_freq_mod(float v, char* t) {
    string_convert_freq_mod(v, t, editor::kConverterTextSize);
}
void string_convert_lfo_rate(float v, char* t) {
    string_convert_lfo_rate(v, t, editor::kConverterTextSize);
}
void string_convert_lfo_rate_1_to_10_hz(float v, char* t) {
    string_convert_lfo_rate_1_to_10_hz(v, t, editor::kConverterTextSize);
}
void string_convert_unity_degrees(float v, char* t) {
    string_convert_unity_degrees(v, t, editor::kConverterTextSize);
}
void string_convert_gain(float v, char* t) {
    string_convert_gain(v, t, editor::kConverterTextSize);
}
void string_convert_gain_mod_to(float v, char* t) {
    string_convert_gain_mod_to(v, t, editor::kConverterTextSize);
}
void string_convert_gain_mod(float v, char* t) {
    string_convert_gain_mod(v, t, editor::kConverterTextSize);
}
void string_convert_q(float v, char* t) {
    string_convert_q(v, t, editor::kConverterTextSize);
}
void string_convert_dyn_ratio(float v, char* t) {
    string_convert_dyn_ratio(v, t, editor::kConverterTextSize);
}
void string_convert_db(float v, char* t) {
    string_convert_db(v, t, editor::kConverterTextSize);
}
void string_convert_db_zero_is_off(float v, char* t) {
    string_convert_db_zero_is_off(v, t, editor::kConverterTextSize);
}
void string_convert_reverse(float v, char* t) {
    string_convert_reverse(v, t, editor::kConverterTextSize);
}
void string_convert_db_ir_gain(float v, char* t) {
    string_convert_db_ir_gain(v, t, editor::kConverterTextSize);
}
void string_show_db_gain(float v, char* t) {
    string_show_db_gain(v, t, editor::kConverterTextSize);
}
