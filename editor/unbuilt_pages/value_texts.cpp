#include "editor/unbuilt_pages/value_texts.h"

#include "dsp/chorus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace unbuilt_pages {

namespace {

// The toolkit's text buffers hold 256 characters; no text here comes near.
constexpr int kText = 256;
constexpr double kPi = 3.14159265;

float round_half_up(float x) {
    return static_cast<float>(std::floor(static_cast<double>(x) + 0.5));
}

void length_ms(float v, char* t) {
    std::snprintf(t, kText, "%.3fs", std::fabs(static_cast<double>(v) / 1000.0));
}
void percent(float v, char* t) {
    std::snprintf(t, kText, "%d%%", static_cast<int>(v * 100.f + 0.5f));
}
void db(float v, char* t) {
    const float a = std::fabs(v);
    if (static_cast<double>(a) <= 0.001)
        std::snprintf(t, kText, "-oo dB");
    else
        std::snprintf(t, kText, "%.1f dB", 20.0 * std::log10(a));
}
void db_zero_is_off(float v, char* t) {
    const float a = std::fabs(v);
    if (a == 0.f)
        std::snprintf(t, kText, "Off");
    else
        std::snprintf(t, kText, "%.1f dB", 20.0 * std::log10(a));
}
void db_ir_gain(float v, char* t) {
    std::snprintf(t, kText, "%.1f dB", (v - 0.5f) * 50.f * 2.f);
}
void freq(float v, char* t) {
    if (v >= 1000.f)
        std::snprintf(t, kText, "%.1f kHz", v / 1000.f);
    else
        std::snprintf(t, kText, "%.0f Hz", v);
}
void freq_to_mod(float v, char* t) {
    if (!(v >= 20.f))
        std::snprintf(t, kText, "Mod Off");
    else
        freq(v, t);
}
void freq_mod(float v, char* t) {
    if (v == 20.f)
        std::snprintf(t, kText, "Mod Off");
    else if (v >= 1000.f)
        std::snprintf(t, kText, "\xC2\xB1%.1f kHz", v / 1000.f);
    else
        std::snprintf(t, kText, "\xC2\xB1%.0f Hz", v);
}
void gain(float v, char* t) {
    std::snprintf(t, kText, "%.1f dB", v);
}
void gain_mod_to(float v, char* t) {
    if (v > -20.f)
        std::snprintf(t, kText, "%.1f dB", v);
    else
        std::snprintf(t, kText, "Mod Off");
}
void gain_mod(float v, char* t) {
    std::snprintf(t, kText, "\xC2\xB1%.1f dB", v);
}
void q(float v, char* t) {
    std::snprintf(t, kText, "Q = %.1f", v);
}
void lfo_rate(float v, char* t) {
    std::snprintf(t, kText, "%.2f Hz", v);
}
void lfo_rate_1_to_10(float v, char* t) {
    std::snprintf(t, kText, "%.2f Hz", std::pow(100.0, v) / 10.0);
}
void unity_degrees(float v, char* t) {
    std::snprintf(t, kText, "%.0f\xC2\xB0", v * 360.f);
}
void balance(float v, char* t) {
    const int n = static_cast<int>(round_half_up(v * 100.f - 50.f));
    if (n == 0)
        std::snprintf(t, kText, "Centre");
    else if (n < 0)
        std::snprintf(t, kText, "%dL", -n);
    else
        std::snprintf(t, kText, "%dR", n);
}
void balance_mod_line1(float v, char* t) {
    const int n = static_cast<int>(round_half_up(v * 50.f));
    if (n == 0)
        std::snprintf(t, kText, "Off");
    else
        std::snprintf(t, kText, "\xC2\xB1%d L/R", n);
}
void balance_mod_line2(float v, char* t) {
    if (!(v >= -1.f && v <= 1.f)) return;
    balance(v, t);
}

// Equal-power crossfade levels: line 1 is IR1 (cosine), line 2 IR2 (sine).
void crossfade(float v, char* t, bool ir2, const char* prefix, const char* suffix, const char* top,
               const char* bottom) {
    const double g = ir2 ? std::sin(kPi / 2 * v) : std::cos(kPi / 2 * v);
    const double level = 20.0 * std::log10(std::max(0.00001, g));
    const double wide = v;
    if (wide > 0.99 || wide < 0.01) {
        std::snprintf(t, kText, "%s", wide >= 0.99 ? top : bottom);
        return;
    }
    const float narrowed = static_cast<float>(level);
    std::snprintf(t, kText, narrowed <= -10.f ? "%s%.0f%s" : "%s%.1f%s", prefix, narrowed, suffix);
}
void ir1_ir2_line1(float v, char* t) {
    crossfade(v, t, false, "1:", "dB", "1:-oodB", "1:0dB");
}
void ir1_ir2_line2(float v, char* t) {
    crossfade(v, t, true, "2:", "dB", "2:0dB", "2:-oodB");
}
void ir1_ir2_mod_line1(float v, char* t) {
    crossfade(v, t, false, "(", "dB)", "(-oodB)", "(0dB)");
}
void ir1_ir2_mod_line2(float v, char* t) {
    crossfade(v, t, true, "(", "dB)", "(0dB)", "(-oodB)");
}

void dry_wet_db(float v, char* t) {
    const double wide = v;
    if (v == 2.f) {
        std::snprintf(t, kText, "Wet Solo");
    } else if (wide > 0.99) {
        std::snprintf(t, kText, "Wet");
    } else if (wide < 0.01) {
        std::snprintf(t, kText, "Dry");
    } else if (v == 0.5f) {
        std::snprintf(t, kText, "0:0dB");
    } else if (v > 0.5f) {
        const float d = static_cast<float>(20.0 * std::log10(std::fabs(std::min(1.0, 2.0 * (1.0 - wide)))));
        if (d <= -10.f)
            std::snprintf(t, kText, "%d:0dB", static_cast<int>(d));
        else
            std::snprintf(t, kText, "%.1f:0dB", d);
    } else {
        const float w = static_cast<float>(20.0 * std::log10(std::fabs(std::min(1.0, 2.0 * wide))));
        if (w <= -10.f)
            std::snprintf(t, kText, "0:%ddB", static_cast<int>(w));
        else
            std::snprintf(t, kText, "0:%.1fdB", w);
    }
}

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
        return percent;
    case Converter::LengthMs:
        return length_ms;
    case Converter::Db:
        return db;
    case Converter::DbZeroIsOff:
        return db_zero_is_off;
    case Converter::DbIrGain:
        return db_ir_gain;
    case Converter::Freq:
        return freq;
    case Converter::FreqToMod:
        return freq_to_mod;
    case Converter::FreqMod:
        return freq_mod;
    case Converter::Gain:
        return gain;
    case Converter::GainModTo:
        return gain_mod_to;
    case Converter::GainMod:
        return gain_mod;
    case Converter::Q:
        return q;
    case Converter::LfoRate:
        return lfo_rate;
    case Converter::LfoRate1To10Hz:
        return lfo_rate_1_to_10;
    case Converter::UnityDegrees:
        return unity_degrees;
    case Converter::Balance:
        return balance;
    case Converter::BalanceModLine1:
        return balance_mod_line1;
    case Converter::BalanceModLine2:
        return balance_mod_line2;
    case Converter::Ir1Ir2Line1:
        return ir1_ir2_line1;
    case Converter::Ir1Ir2Line2:
        return ir1_ir2_line2;
    case Converter::Ir1Ir2ModLine1:
        return ir1_ir2_mod_line1;
    case Converter::Ir1Ir2ModLine2:
        return ir1_ir2_mod_line2;
    case Converter::DryWetDb:
        return dry_wet_db;
    case Converter::ChorusWidth:
        return chorus_width;
    case Converter::ChorusDelayMs:
        return chorus_delay;
    case Converter::ChorusDelayModMs:
        return chorus_delay_mod;
    case Converter::ChorusDelayModRateHz:
        return chorus_delay_mod_rate;
    }
    return nullptr;
}

} // namespace unbuilt_pages
