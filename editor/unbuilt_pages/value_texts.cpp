/*
 * Maps each Converter of a page table to the value-to-text function a display installs. The
 * editor's shared converters go through a cast to the toolkit's StringConvert type, which picks
 * their two-argument overload. The chorus formatters take a buffer size, so local wrappers adapt
 * them to that type by passing kText. Converter::None, and any value the switch does not list,
 * give null, and the display then gets no converter.
 */
#include "editor/unbuilt_pages/value_texts.h"

#include "dsp/chorus.h"
#include "editor/converters/editor_string_conversions_unicode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace unbuilt_pages {

namespace {

// The toolkit's text buffers hold 256 characters; no text here comes near.
constexpr int kText = 256;
// The shared converters have a bounded form beside this one: name the toolkit's.
using Convert = VSTGUI::CParamDisplay::StringConvert;

// Each wrapper assumes the toolkit's buffer holds at least kText characters, since that is the
// bound it hands on to the chorus formatter.
void chorus_width(float v, char* t) {
    chorus_width_str(v, t, kText);
}
void chorus_delay(float v, char* t) {
    chorus_delay_ms_str(v, t, kText);
}
void chorus_delay_mod(float v, char* t) {
    chorus_delay_mod_ms_str(v, t, kText);
}
void chorus_delay_mod_rate(float v, char* t) {
    chorus_delay_mod_rate_hz_str(v, t, kText);
}

} // namespace

VSTGUI::CParamDisplay::StringConvert converter_function(Converter converter) {
    switch (converter) {
    case Converter::None:
        return nullptr;
    case Converter::Percent:
        return Convert(percentStringConvert);
    case Converter::LengthMs:
        return Convert(string_convert_length_ms);
    case Converter::Db:
        return Convert(string_convert_db);
    case Converter::DbZeroIsOff:
        return Convert(string_convert_db_zero_is_off);
    case Converter::DbIrGain:
        return Convert(string_convert_db_ir_gain);
    case Converter::Freq:
        return Convert(string_convert_freq);
    case Converter::FreqToMod:
        return Convert(string_convert_freq_to_mod);
    case Converter::FreqMod:
        return Convert(string_convert_freq_mod);
    case Converter::Gain:
        return Convert(string_convert_gain);
    case Converter::GainModTo:
        return Convert(string_convert_gain_mod_to);
    case Converter::GainMod:
        return Convert(string_convert_gain_mod);
    case Converter::Q:
        return Convert(string_convert_q);
    case Converter::LfoRate:
        return Convert(string_convert_lfo_rate);
    case Converter::LfoRate1To10Hz:
        return Convert(string_convert_lfo_rate_1_to_10_hz);
    case Converter::UnityDegrees:
        return Convert(string_convert_unity_degrees);
    case Converter::Balance:
        return Convert(string_convert_balance);
    case Converter::BalanceModLine1:
        return Convert(string_convert_balance_mod_line1);
    case Converter::BalanceModLine2:
        return Convert(string_convert_balance_mod_line2);
    case Converter::Ir1Ir2Line1:
        return Convert(percentStringConvert_ir1_ir2_line1);
    case Converter::Ir1Ir2Line2:
        return Convert(percentStringConvert_ir1_ir2_line2);
    case Converter::Ir1Ir2ModLine1:
        return Convert(percentStringConvert_ir1_ir2_mod_line1);
    case Converter::Ir1Ir2ModLine2:
        return Convert(percentStringConvert_ir1_ir2_mod_line2);
    case Converter::DryWetDb:
        return Convert(percentStringConvert_dry_wet_db);
    // The chorus cases return the local wrappers directly: these already have the StringConvert
    // signature, so they need no cast.
    case Converter::ChorusWidth:
        return chorus_width;
    case Converter::ChorusDelayMs:
        return chorus_delay;
    case Converter::ChorusDelayModMs:
        return chorus_delay_mod;
    case Converter::ChorusDelayModRateHz:
        return chorus_delay_mod_rate;
    }
    // Reached only for a value outside the cases above, such as an integer cast to Converter, and
    // treated like None.
    return nullptr;
}

} // namespace unbuilt_pages
