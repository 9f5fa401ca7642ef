// The parameter index space of the effect: names, unit labels, the IR preparation each index
// asks for, the EQ band it reconfigures, and how its value is shown. Pure data and functions,
// shared by the effect's parameter functions and their tests.
#pragma once

#include "plugin/parameter_ids.h"

#include <optional>
#include <string_view>

namespace plugin {

// The name getParameterName reports (before its cut to 8 characters); empty for 101 and for
// indices outside 0..307.
std::string_view parameter_name(int index);

// The unit label; nullopt where getParameterLabel leaves the text untouched.
std::optional<std::string_view> parameter_label(int index);

// Which IR change request a stored value raises when the record changed.
enum class IrRequest { None, Ir1, Ir2, Ir1WhenEqOn, Ir2WhenEqOn };
IrRequest parameter_ir_request(int index);

// The EQ band reconfiguration that setParameter runs by index alone.
struct EqUpdate {
    enum class Bank { None, Ir1, Ir2, Master, MasterAllBands } bank = Bank::None;
    int band = 0; // 0..4
};
EqUpdate parameter_eq_update(int index);

// Chorus and stereo delay blocks addressed by an index.
enum class Section { Master = 0, Ir1 = 1, Ir2 = 2 };
struct ChorusField {
    Section section;
    int field; // 0..7: feedback, width, dry, wet, delay, mod depth, mod rate, on
};
std::optional<ChorusField> parameter_chorus_field(int index);

struct DelayField {
    enum class Kind { Dry, Toggle, ModDepth, ModRate, Feedback, FeedbackOpposite, Wet, TempoLock };
    Section section;
    Kind kind;
    int channel; // 0 left, 1 right (Dry acts on both)
};
std::optional<DelayField> parameter_delay_field(int index);

// What getParameterDisplay writes, as far as it follows from the stored value and the
// effect's figures alone. Band, sweep-target, chorus, delay and IR gain texts come from the
// objects that hold those values (Kind::Object).
struct DisplayInputs {
    float value = 0.0f; // the index's field in the current program
    bool processing_enabled = true;
    int current_program = 0;
    int ir1_length_ms = 0, ir1_full_length_ms = 0;
    int ir2_length_ms = 0, ir2_full_length_ms = 0;
    float ir1_normalisation_gain = 1.0f, ir2_normalisation_gain = 1.0f;
};

struct DisplayValue {
    enum class Kind {
        Untouched, // leave the caller's text as it is
        Text,      // write `text`
        Number,    // AudioEffect::float2string(number)
        Decibel,   // AudioEffect::dB2string(number)
        Integer,   // "%d" of (int)number
        Object,    // the band, chorus, delay or IR gain text of the effect's objects
    } kind = Kind::Untouched;
    float number = 0.0f;
    std::string_view text;
};
DisplayValue parameter_display(int index, const DisplayInputs& in);

// Program selection from a host value: nullopt when the value selects nothing (0.001 or
// less, NaN); otherwise floor(v x 47 + 0.001) clamped to 0..47, so that p/47 selects p.
std::optional<int> program_from_select_value(float value);

// Effective mix under program 0's mix lock: (1 - L) x m in double, L x k in single, their
// sum in double, rounded to float.
float effective_mix(float mix, float lock, float locked_mix);

} // namespace plugin
