// The parameter index space of the effect as one table: per index 0..323 its host name, the
// byte offset and default of its field in the program record, its unit label, how its value
// is shown, the IR preparation it asks for and the EQ band it reconfigures. The program
// record's layout (plugin_programs.h) and the parameter functions are views of this table;
// its offsets are checked against the record layout at compile time. Pure data and
// functions. [any thread]
#pragma once

#include "plugin/parameter_ids.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace plugin {

// Which IR change request a stored value raises when the record changed.
enum class IrRequest : std::uint8_t { None, Ir1, Ir2, Ir1WhenEqOn, Ir2WhenEqOn };

// The EQ band reconfiguration that setParameter runs by index alone.
struct EqUpdate {
    enum class Bank : std::uint8_t { None, Ir1, Ir2, Master, MasterAllBands } bank = Bank::None;
    int band = 0; // 0..4
};

// How getParameterDisplay shows a value v (see parameter_display for each form).
enum class DisplayForm : std::uint8_t {
    Untouched,         // the caller's text stays
    DecibelOfTwice,    // dB(2v)
    Percent,           // int(100 v), single precision
    PercentDouble,     // int(100 v), double precision
    OnOff,             // "On" above 0, else "Off"
    Topology,          // "Parallel Stereo", "Mono to Stereo", "True Stereo"
    Normalisation,     // the slot's normalisation gain in dB above 0, else "Off"
    Object,            // the text of the band, chorus, delay or IR gain object
    LengthPercent,     // int((v + 0.5) x 100)
    HalfPercent,       // int((v + 0.5) x 50)
    FullLengthSquared, // the slot's full IR length x v squared
    LengthSquared,     // the slot's IR length x v squared
    Reversed,          // "Reversed" above 0, else "Normal"
    PreDelay,          // int(500 v)
    Decibel,           // dB(v)
    Number,            // v
    ShapeInvert,       // "Shape 1" above 0, else "Shape 2"
    SweepTarget,       // the band's end value while switched on, else "Mod Off"
    LinLog,            // "Lin" at exactly 0, else "Log"
    LfoRate,           // 100^v / 10
    ProgramNumber,     // the current program number
    MonoSum,           // "Mono" when not 0, else "Stereo"
    Phase,             // int(360 v)
    Chain,             // "Chain" above 0, else "Parallel"
};

// One index of the space.
struct ParameterRow {
    std::string_view name;                 // getParameterName before its cut; "" for 101, 308..323
    int offset = -1;                       // byte offset of its record field; -1: none (100, 101, commands)
    float default_value = 0.0f;            // what reset writes
    bool written_by_reset = true;          // false: the sweep curve switches
    std::optional<std::string_view> label; // nullopt: getParameterLabel leaves the text untouched
    DisplayForm display = DisplayForm::Untouched;
    int ir_slot = 0; // 1 or 2: the IR slot whose lengths and gain the display uses
    IrRequest ir_request = IrRequest::None;
    EqUpdate eq_update;
};

// Every index 0..323 in order.
std::span<const ParameterRow, kNumParameterIndices> parameter_rows();
// The row of an index, or nullptr outside 0..323.
const ParameterRow* parameter_row(int index);

// The name getParameterName reports (before its cut to 8 characters); empty for 101 and for
// indices outside 0..307.
std::string_view parameter_name(int index);

// The unit label; nullopt where getParameterLabel leaves the text untouched.
std::optional<std::string_view> parameter_label(int index);

IrRequest parameter_ir_request(int index);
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
