/*
 * Builds the program record's field lookup from the parameter table plus the non-parameter fields
 * listed here, and implements the record's reads, writes, resets, slot-to-slot pushes, version
 * upgrade, path prefix changes and the chorus and delay clipboards on top of it. Lookup sorts
 * every field by byte offset and indexes it by parameter index, by 32-bit word and by name. Groups
 * then turns named field lists into offset lists once, and the process terminates if a name is
 * unknown. Resets write each group's defaults, pushes copy raw 32-bit words between matching
 * offsets of the two IR slots, and the clipboards hold words or floats outside any record. Both
 * lookup and groups are built on first use by whichever thread calls first.
 */
#include "plugin/plugin_programs.h"

#include "dsp/stereo_delay.h"
#include "dsp/value_mappings.h"
#include "plugin/parameter_table.h"
#include "platform/bounded_copy.h"
#include "platform/module_statics.h"
#include "platform/notice_queue.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <unordered_map>
#include <vector>

namespace plugin {
namespace {

// ---- The layout: a view of the parameter table plus the values that are no parameters ----------

struct OwnField {
    std::string_view name;
    std::size_t offset;
    FieldType type;
    float default_value;
    // nullopt: sanitised_value returns the stored value unchanged.
    std::optional<ValueRange> range;
};

// Delay tempo fields are clamped to the stereo delay's tempo limits.
constexpr ValueRange kTempoRange{stereo_delay::kLowestTempo, stereo_delay::kHighestTempo};
// kUnread and kInteger are both nullopt, so the fields they mark pass through unsanitised; the two
// names only record the reason.
constexpr std::nullopt_t kUnread = std::nullopt;  // reserved: carried as it came
constexpr std::nullopt_t kInteger = std::nullopt; // an integer, checked where it is used

using P = VST_Plugin_Program;
// Fields of the record without a parameter index; each gets index -1 and is reached by name or
// offset. Integer defaults are held as floats and cast back when written, so 6 becomes 6.
constexpr OwnField kOwnFields[] = {
    {"LockedMix", P::kLockedMix, FieldType::F32, 0.5f, kParameterRange},
    {"Reserved1760", P::kReserved1760, FieldType::F32, 0.0f, kUnread},
    {"Reserved1764", P::kReserved1764, FieldType::F32, 0.5f, kUnread},
    {"Dly1LTempo", P::kDly1LTempo, FieldType::F32, 120.0f, kTempoRange},
    {"Dly1LNum", P::kDly1LNum, FieldType::I32, 6, kInteger},
    {"Dly1LDen", P::kDly1LDen, FieldType::I32, 16, kInteger},
    {"Dly1RTempo", P::kDly1RTempo, FieldType::F32, 120.0f, kTempoRange},
    {"Dly1RNum", P::kDly1RNum, FieldType::I32, 4, kInteger},
    {"Dly1RDen", P::kDly1RDen, FieldType::I32, 16, kInteger},
    {"Dly2LTempo", P::kDly2LTempo, FieldType::F32, 120.0f, kTempoRange},
    {"Dly2LNum", P::kDly2LNum, FieldType::I32, 7, kInteger},
    {"Dly2LDen", P::kDly2LDen, FieldType::I32, 16, kInteger},
    {"Dly2RTempo", P::kDly2RTempo, FieldType::F32, 120.0f, kTempoRange},
    {"Dly2RNum", P::kDly2RNum, FieldType::I32, 12, kInteger},
    {"Dly2RDen", P::kDly2RDen, FieldType::I32, 16, kInteger},
    {"DlyMLTempo", P::kDlyMLTempo, FieldType::F32, 120.0f, kTempoRange},
    {"DlyMLNum", P::kDlyMLNum, FieldType::I32, 3, kInteger},
    {"DlyMLDen", P::kDlyMLDen, FieldType::I32, 16, kInteger},
    {"DlyMRTempo", P::kDlyMRTempo, FieldType::F32, 120.0f, kTempoRange},
    {"DlyMRNum", P::kDlyMRNum, FieldType::I32, 5, kInteger},
    {"DlyMRDen", P::kDlyMRDen, FieldType::I32, 16, kInteger},
};

// A Q typed into an IR EQ band's field is stored as log10(10 q) / 2, below 0 for a Q under 0.1;
// the lowest is that of the smallest normal float Q, below which the value means no Q.
bool is_ir_eq_q(int index) {
    // Checks the Q index of each of the 5 bands in both IR slots, 10 comparisons in all.
    for (int band = 0; band < kNumEqBands; ++band)
        if (index == ir1_band(band, kBandQ) || index == ir2_band(band, kBandQ)) return true;
    return false;
}

// Every parameter field is clamped to kParameterRange, except an IR EQ Q, whose lower bound
// reaches below 0 to the unity value of the smallest normal float Q.
ValueRange field_range(int index) {
    if (!is_ir_eq_q(index)) return kParameterRange;
    return {q_to_unity(std::numeric_limits<float>::min()), kParameterRange.highest};
}

// The index tables point into rows, so rows is filled and sorted completely before any pointer is
// taken; a later reallocation would leave them dangling.
struct Lookup {
    std::vector<ProgramField> rows; // offset order, so that readers can walk the record
    std::array<const ProgramField*, kNumParameterFields> by_index{};
    std::array<const ProgramField*, VST_Plugin_Program::kSize / 4> by_word{};
    std::unordered_map<std::string_view, const ProgramField*> by_name;

    Lookup() {
        for (int i = 0; i < kNumParameterFields; ++i) {
            const ParameterRow& row = parameter_rows()[static_cast<std::size_t>(i)];
            // Indices without a record field, such as 100, 101 and the commands, get no row, and
            // their by_index entry stays null.
            if (row.offset < 0) continue;
            // Parameter fields are always floats and take their name from the parameter table, so
            // own_name stays empty.
            rows.push_back(ProgramField{i,
                                        static_cast<std::uint16_t>(row.offset),
                                        FieldType::F32,
                                        row.default_value,
                                        row.written_by_reset,
                                        {},
                                        field_range(i)});
        }
        for (const OwnField& own : kOwnFields)
            rows.push_back(ProgramField{-1, static_cast<std::uint16_t>(own.offset), own.type,
                                        own.default_value, true, own.name, own.range});
        // Sorting by offset lets readers walk the record in order.
        std::ranges::sort(rows, {}, &ProgramField::offset);
        for (const ProgramField& field : rows) {
            if (field.index >= 0) by_index[static_cast<std::size_t>(field.index)] = &field;
            // by_word is keyed by offset / 4; for example, offset 1760 falls in word 440.
            by_word[field.offset / 4] = &field;
            // If a name repeats, emplace keeps the first field in offset order.
            by_name.emplace(program_field_name(field), &field);
        }
    }
};

const Lookup& lookup() {
    // Read by every thread of an effect: kept while one is open at the process's exit.
    static platform::ModuleStatic<Lookup> instance;
    return instance.get();
}

} // namespace

std::span<const ProgramField> program_fields() {
    return lookup().rows;
}

// Returns nullptr both outside 0..kNumParameterFields-1 and for an index without a record field.
const ProgramField* program_field(int index) {
    if (index < 0 || index >= kNumParameterFields) return nullptr;
    return lookup().by_index[static_cast<std::size_t>(index)];
}

// A NaN is replaced by the default because clamping a NaN would still give NaN; for a 0..1 range,
// 1.5 becomes 1.0 and NaN becomes the default.
float sanitised_value(const ProgramField& field, float value) {
    if (!field.range) return value;
    if (std::isnan(value)) return field.default_value;
    return std::clamp(value, field.range->lowest, field.range->highest);
}

const ProgramField* program_field(std::string_view name) {
    const auto& map = lookup().by_name;
    auto found = map.find(name);
    return found == map.end() ? nullptr : found->second;
}

const ProgramField* program_field_at(std::size_t offset) {
    // Only word-aligned offsets inside the record are looked up; 1762, for example, gives nullptr,
    // and so do aligned words that belong to no field.
    if (offset >= VST_Plugin_Program::kSize || offset % 4) return nullptr;
    return lookup().by_word[offset / 4];
}

std::string_view program_field_name(const ProgramField& field) {
    return field.index >= 0 ? parameter_name(field.index) : field.own_name;
}

} // namespace plugin

// ---- Field groups, named as the parameters are -------------------------------------------------
namespace {

using plugin::ProgramField;

const ProgramField& field_named(const std::string& name) {
    const ProgramField* field = plugin::program_field(name);
    // Names are resolved only while Groups is built, so an unknown name stops the process at its
    // first use.
    if (!field) std::terminate(); // a misspelt group entry: caught by the first test run
    return *field;
}

// The IR slot's name of a slot-1 field: its first "1" becomes the slot digit.
std::string in_slot(std::string_view slot1_name, char slot) {
    // "IRGain1" becomes "IRGain2", "Atk1Shp" becomes "Atk2Shp" and "IR1Flt" becomes "IR2Flt"; only
    // the first '1' changes.
    std::string name(slot1_name);
    name[name.find('1')] = slot;
    return name;
}

using Offsets = std::vector<std::uint16_t>;

// Offsets keep the order of the names, so two lists built from parallel name lists pair up element
// by element for copy_words.
Offsets offsets_of(const std::vector<std::string>& names) {
    Offsets offsets;
    for (const std::string& name : names)
        offsets.push_back(field_named(name).offset);
    return offsets;
}

const char* const kChorusSuffixes[8] = {"FdB", "Wdth", "Dry", "Wet", "Dly", "DlMd", "DlRt", "Tgle"};
// In clipboard slot order.
const char* const kDelaySuffixes[21] = {"LDry", "LTgl", "LTempo", "LNum", "LDen",   "LDlM", "LDlR",
                                        "LFdB", "LFBO", "LWet",   "RTgl", "RTempo", "RNum", "RDen",
                                        "RDlM", "RDlR", "RFdB",   "RFBO", "RWet",   "-LkL", "-LkR"};

// section: 'M' master, '1' IR1, '2' IR2.
std::vector<std::string> chorus_names(char section) {
    // Prefixes "Chr" and the section to each suffix; section '1' with "FdB" gives "Chr1FdB".
    std::vector<std::string> names;
    for (const char* suffix : kChorusSuffixes)
        names.push_back(std::string("Chr") + section + suffix);
    return names;
}

// Gives names such as "DlyMLDry", "Dly2RTempo" and "Dly1-LkL"; the tempo, numerator and
// denominator names are the non-parameter fields of kOwnFields.
std::vector<std::string> delay_names(char section) {
    std::vector<std::string> names;
    for (const char* suffix : kDelaySuffixes)
        names.push_back(std::string("Dly") + section + suffix);
    return names;
}

// Slot-1 names of the IR slot groups; in_slot gives the slot-2 names.
const std::vector<std::string> kCore1 = {"IROnOff1", "IRNorm1",   "Length1",  "IRRev1",  "CropStrt1",
                                         "CropEnd1", "PreDelay1", "Attack1",  "Decay1",  "Sustain1",
                                         "Hold1",    "Release1",  "IRTplgy1", "Atk1Shp", "Dec1Shp",
                                         "Rel1Shp",  "Atk1ShpI",  "Dec1ShpI", "Rel1ShpI"};
const std::vector<std::string> kMixerNoMonoSum1 = {"IRGain1", "IRBal1", "IRBal1Md", "IRBal1Ph"};

// Produces "IR1Flt", then five fields for each band (for example "IR1Freq3"), then six sweep
// fields per band with '%' replaced by the band digit, so "Fq%to" for band 3 becomes "IR1Fq3to":
// 56 names in all.
std::vector<std::string> eq_names1() {
    std::vector<std::string> names{"IR1Flt"};
    for (int b = 1; b <= 5; ++b)
        for (const char* field : {"Flt", "Mode", "Freq", "Gain", "Q"})
            names.push_back("IR1" + std::string(field) + std::to_string(b));
    for (int b = 1; b <= 5; ++b)
        for (const char* field : {"Fq%to", "Fq%st", "Fq%en", "Gn%to", "Gn%st", "Gn%en"}) {
            std::string name = "IR1" + std::string(field);
            name[name.find('%')] = static_cast<char>('0' + b);
            names.push_back(name);
        }
    return names;
}

// Both slots' lists come from the same slot-1 names, so element k names the same field in either
// slot, which push relies on.
struct SlotGroups {
    Offsets core, mixer_no_mono_sum, mono_sum, eq, chorus, delay;
};

struct Groups {
    SlotGroups slot[2];
    Offsets mixer, post_eq, chorus_master, delay_master, chain, ir2_on;

    Groups() {
        const std::vector<std::string> eq1 = eq_names1();
        for (int s = 0; s < 2; ++s) {
            // For s = 0 the digit is '1', so in_slot leaves the slot-1 names as they are.
            const char digit = static_cast<char>('1' + s);
            auto in = [digit](const std::vector<std::string>& slot1) {
                std::vector<std::string> names;
                for (const std::string& name : slot1)
                    names.push_back(in_slot(name, digit));
                return offsets_of(names);
            };
            slot[s].core = in(kCore1);
            slot[s].mixer_no_mono_sum = in(kMixerNoMonoSum1);
            // The mono-sum switch is a group of its own so that a push can copy it apart from the
            // rest of the mixer.
            slot[s].mono_sum = in({"IR1St"});
            slot[s].eq = in(eq1);
            slot[s].chorus = offsets_of(chorus_names(digit));
            slot[s].delay = offsets_of(delay_names(digit));
        }
        // The mixer reset covers both slots' gains, balances and stereo switches together with the
        // master mix values and "IRChain".
        mixer = offsets_of({"Gain", "ReverbMix1", "IR1/2Mix", "IRMixMod", "MasterSt", "IR1St", "IR2St",
                            "IRGain1", "IRBal1", "IRGain2", "IRBal2", "IRBal1Md", "IRBal1Ph", "IRBal2Md",
                            "IRBal2Ph", "LFO3Rate", "WetLockIg", "IRChain"});
        std::vector<std::string> post{"Filters", "LFO1Rate", "LFO2Rate"};
        for (int b = 1; b <= 5; ++b)
            for (const char* field :
                 {"Filter#", "Mode #", "Freq #", "FrqMod#", "FrqMPh#", "Gain #", "GainM#", "GainMP#", "Q #"})
                post.push_back(field + std::to_string(b));
        post_eq = offsets_of(post);
        chorus_master = offsets_of(chorus_names('M'));
        delay_master = offsets_of(delay_names('M'));
        chain = offsets_of({"IRChain"});
        ir2_on = offsets_of({"IROnOff2"});
    }
};

const Groups& groups() {
    // A function-local static is constructed once, and concurrent first calls wait for that
    // construction.
    static const Groups instance;
    return instance;
}

void write_defaults(VST_Plugin_Program& program, const Offsets& offsets) {
    for (std::uint16_t offset : offsets) {
        // Every offset came from a named field, so program_field_at finds it; integer fields get
        // their float default truncated.
        const ProgramField& field = *plugin::program_field_at(offset);
        if (field.type == plugin::FieldType::I32)
            program.set_int(offset, static_cast<std::int32_t>(field.default_value));
        else
            program.set_float(offset, field.default_value);
    }
}

// Copies 32-bit words between the slots: from[k] onto to[k].
void copy_words(VST_Plugin_Program& program, const Offsets& from, const Offsets& to) {
    // Raw 32-bit copies move float and integer fields alike, bit for bit; `to` must hold at least
    // as many offsets as `from`.
    for (std::size_t k = 0; k < from.size(); ++k)
        program.set_int(to[k], program.get_int(from[k]));
}

// Copies a path field as a string, never past either field.
void copy_path(char* to, const char* from) {
    platform::copy_bounded(to, VST_Plugin_Program::kPathSize, from);
}

} // namespace

// ---- VST_Plugin_Program ----------------------------------------------------------------------
VST_Plugin_Program::VST_Plugin_Program() : words_{} {
    // words_ is zeroed first, so fields that reset skips, and the bytes of each path after its
    // first, start at zero.
    reset();
    set_current_program(0);
}

float VST_Plugin_Program::get_parameter(int index) const {
    const ProgramField* field = plugin::program_field(index);
    // Sanitising on read means a record loaded with out-of-range values never reports them.
    return field ? plugin::sanitised_value(*field, get_float(field->offset)) : 0.0f;
}

bool VST_Plugin_Program::set_parameter(int index, float value) {
    const ProgramField* field = plugin::program_field(index);
    // false for an index without a record field; otherwise the stored value is already clamped.
    if (!field) return false;
    set_float(field->offset, plugin::sanitised_value(*field, value));
    return true;
}

void VST_Plugin_Program::sanitise_values() {
    for (const ProgramField& field : plugin::program_fields()) {
        if (!field.range) continue;
        const float stored = get_float(field.offset);
        const float value = plugin::sanitised_value(field, stored);
        // Comparing bit patterns rewrites only words that actually change; a float comparison
        // would treat a stored NaN as different from every value.
        if (std::bit_cast<std::uint32_t>(value) != std::bit_cast<std::uint32_t>(stored))
            set_float(field.offset, value);
    }
}

void VST_Plugin_Program::force_terminators() {
    // The last byte of the name and of each path is zeroed, so string reads stop inside their
    // field.
    chars(kName)[kNameSize - 1] = 0;
    for (std::size_t path : {kIr1APath, kIr1BPath, kIr2APath, kIr2BPath})
        chars(path)[kPathSize - 1] = 0;
}

void VST_Plugin_Program::reset() {
    for (const ProgramField& field : plugin::program_fields()) {
        // Fields marked as not written by reset, the sweep curve switches, keep whatever they
        // held.
        if (!field.written_by_reset) continue;
        if (field.type == plugin::FieldType::I32)
            set_int(field.offset, static_cast<std::int32_t>(field.default_value));
        else
            set_float(field.offset, field.default_value);
    }
    platform::copy_bounded(name(), kNameSize, "Default");
    // Each path's first character, through its word's atomic access: the IR thread copies the
    // paths word by word without the record lock.
    for (std::size_t path : {kIr1APath, kIr1BPath, kIr2APath, kIr2BPath}) {
        std::int32_t word = get_int(path);
        // Zeroes the word's first byte in memory, which is the path's first character whatever the
        // byte order.
        std::memset(&word, 0, 1);
        set_int(path, word);
    }
}

void VST_Plugin_Program::reset_mixer() {
    write_defaults(*this, groups().mixer);
}

void VST_Plugin_Program::reset_chorus() {
    // The full chorus reset is the master block followed by both IR slots.
    reset_chorus_post();
    reset_chorus_ir1();
    reset_chorus_ir2();
}
void VST_Plugin_Program::reset_chorus_post() {
    write_defaults(*this, groups().chorus_master);
}
void VST_Plugin_Program::reset_chorus_ir1() {
    write_defaults(*this, groups().slot[0].chorus);
}
void VST_Plugin_Program::reset_chorus_ir2() {
    write_defaults(*this, groups().slot[1].chorus);
}
void VST_Plugin_Program::reset_post_eq() {
    write_defaults(*this, groups().post_eq);
}
void VST_Plugin_Program::reset_delay_master() {
    write_defaults(*this, groups().delay_master);
}
void VST_Plugin_Program::reset_delay_ir1() {
    write_defaults(*this, groups().slot[0].delay);
}
void VST_Plugin_Program::reset_delay_ir2() {
    write_defaults(*this, groups().slot[1].delay);
}
void VST_Plugin_Program::reset_ir1_eq() {
    write_defaults(*this, groups().slot[0].eq);
}
void VST_Plugin_Program::reset_ir2_eq() {
    write_defaults(*this, groups().slot[1].eq);
}

namespace {

// What the IR slot resets share: the slot's own values, optionally its mixer values and
// "IRChain", the name "Default" and empty paths.
void reset_slot(VST_Plugin_Program& program, int slot, bool mixer, bool eq_chorus_delay) {
    // core is always written; mixer adds the slot's gain, balance, mono-sum and "IRChain" values,
    // and eq_chorus_delay adds the slot's EQ, chorus and delay blocks.
    const SlotGroups& g = groups().slot[slot];
    write_defaults(program, g.core);
    if (mixer) {
        write_defaults(program, g.mixer_no_mono_sum);
        write_defaults(program, g.mono_sum);
        write_defaults(program, groups().chain);
    }
    if (eq_chorus_delay) {
        write_defaults(program, g.eq);
        write_defaults(program, g.chorus);
        write_defaults(program, g.delay);
    }
    // Resetting the second slot switches it on, unlike the full reset.
    if (slot == 1) program.set_float(groups().ir2_on[0], 1.0f);
    platform::copy_bounded(program.name(), VST_Plugin_Program::kNameSize, "Default");
    char* a = slot == 0 ? program.ir1_a_path() : program.ir2_a_path();
    char* b = slot == 0 ? program.ir1_b_path() : program.ir2_b_path();
    // Only the first character of each path is cleared; the rest of the field stays as it was.
    a[0] = 0;
    b[0] = 0;
}

} // namespace

void VST_Plugin_Program::reset_ir1() {
    reset_slot(*this, 0, true, true);
}
void VST_Plugin_Program::reset_ir2() {
    reset_slot(*this, 1, true, true);
}
void VST_Plugin_Program::reset_ir1_except_eq_and_chorus_and_delay() {
    reset_slot(*this, 0, true, false);
}
void VST_Plugin_Program::reset_ir1_except_eq_and_chorus_and_delay_and_mixer() {
    reset_slot(*this, 0, false, false);
}
void VST_Plugin_Program::reset_ir2_except_eq_and_chorus_and_delay() {
    reset_slot(*this, 1, true, false);
}
void VST_Plugin_Program::reset_ir2_except_eq_and_chorus_and_delay_and_mixer() {
    reset_slot(*this, 1, false, false);
}

namespace {

struct PushSet {
    bool mixer_no_mono_sum;
    bool mono_sum;
    bool eq_chorus_delay;
};

// Copies from slot `from` (0 or 1) to the other slot; core values and both paths always move, and
// the flags select the other groups.
void push(VST_Plugin_Program& program, int from, PushSet set) {
    const SlotGroups& f = groups().slot[from];
    const SlotGroups& t = groups().slot[1 - from];
    copy_words(program, f.core, t.core);
    if (set.mixer_no_mono_sum) copy_words(program, f.mixer_no_mono_sum, t.mixer_no_mono_sum);
    if (set.mono_sum) copy_words(program, f.mono_sum, t.mono_sum);
    if (set.eq_chorus_delay) {
        copy_words(program, f.eq, t.eq);
        copy_words(program, f.chorus, t.chorus);
        copy_words(program, f.delay, t.delay);
    }
    if (from == 1) {
        // Paths are copied as strings bounded by the field size, not as words.
        copy_path(program.ir1_a_path(), program.ir2_a_path());
        copy_path(program.ir1_b_path(), program.ir2_b_path());
    } else {
        copy_path(program.ir2_a_path(), program.ir1_a_path());
        copy_path(program.ir2_b_path(), program.ir1_b_path());
    }
}

} // namespace

void VST_Plugin_Program::push_ir2_to_ir1() {
    push(*this, 1, {true, true, true});
}
void VST_Plugin_Program::push_ir2_to_ir1_except_mixer() {
    push(*this, 1, {false, false, true});
}
void VST_Plugin_Program::push_ir2_to_ir1_except_eq_and_chorus_and_delay() {
    push(*this, 1, {true, true, false});
}
void VST_Plugin_Program::push_ir2_to_ir1_except_eq_and_chorus_and_delay_and_mixer() {
    push(*this, 1, {false, false, false});
}
void VST_Plugin_Program::push_ir1_to_ir2() {
    push(*this, 0, {true, true, true});
}
void VST_Plugin_Program::push_ir1_to_ir2_except_mixer() {
    push(*this, 0, {false, false, true});
}
void VST_Plugin_Program::push_ir1_to_ir2_except_eq_and_chorus_and_delay() {
    push(*this, 0, {true, false, false});
}
void VST_Plugin_Program::push_ir1_to_ir2_except_eq_and_chorus_and_delay_and_mixer() {
    push(*this, 0, {false, false, false});
}

void VST_Plugin_Program::check_and_upgrade_program(const std::function<int()>& read_wet_lock) {
    // Records of 1020 or earlier get the mix lock off and a locked mix copied word for word from
    // the reverb mix; if the callback reports 1, the lock and the locked mix both become 1. Such
    // records also pass the 1050 step below.
    if (version() <= 1020) {
        set_float(kMixLock, 0.0f);
        set_int(kLockedMix, get_int(kReverbMix));
        try {
            if (read_wet_lock && read_wet_lock() == 1) {
                set_float(kMixLock, 1.0f);
                set_float(kLockedMix, 1.0f);
            }
        } catch (const std::exception&) {
            // An unreadable setting keeps the unlocked values.
        }
    }
    // The 20 sweep switches sit 4 bytes apart from kSweepSwitches; here they are all switched off.
    // The stored version is left as it was.
    if (version() <= 1050)
        for (std::size_t k = 0; k < 20; ++k)
            set_float(kSweepSwitches + 4 * k, 0.0f);
}

// Keeps only the file name after the last '/' and prepends prefix directly, so the prefix needs
// its own trailing slash; "/old/hall.wav" with "/new/" gives "/new/hall.wav". An empty path, a
// path without '/', a failed check or a result over 299 characters returns false with the field
// unchanged.
bool VST_Plugin_Program::change_file_path_prefix(std::size_t path_offset, const std::string& prefix) {
    char* field = chars(path_offset);
    // strnlen stops at kPathSize - 1, so an unterminated field is read no further than that.
    const std::string path(field, strnlen(field, kPathSize - 1));
    const std::size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) return false;
    const std::string changed = prefix + path.substr(slash + 1);
    if (!check_file_path(changed)) return false;
    if (changed.size() > kPathSize - 1) {
        const std::string text = "File path too long (more than 299 characters): " + changed;
        MessageBoxA(nullptr, text.c_str(), platform::kCaption, 0);
        return false;
    }
    // The copy includes the terminator and fits, because the length was checked above.
    std::memcpy(field, changed.c_str(), changed.size() + 1);
    return true;
}

bool VST_Plugin_Program::change_file_path_prefix_ir1(std::string prefix) {
    // Only the slot's A path is changed; the B path stays.
    return change_file_path_prefix(kIr1APath, prefix);
}

bool VST_Plugin_Program::change_file_path_prefix_ir2(std::string prefix) {
    return change_file_path_prefix(kIr2APath, prefix);
}

// ---- Clipboards ------------------------------------------------------------------------------
namespace {

std::size_t chorus_block(char section) {
    // Byte offsets of the master, IR1 and IR2 chorus blocks; a block's values are read as
    // consecutive floats from there.
    return section == 'M' ? 528 : section == '1' ? 600 : 632;
}

const Offsets& delay_offsets(char section) {
    const Groups& g = groups();
    // The offsets come in clipboard slot order, the order of kDelaySuffixes.
    return section == 'M' ? g.delay_master : g.slot[section == '1' ? 0 : 1].delay;
}

} // namespace

void VST_Plugin_Program_Chorus_Scratch::copy_from(const VST_Plugin_Program* program, std::size_t block) {
    // A null program leaves both the values and valid unchanged.
    if (!program) return;
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = program->get_float(block + 4 * k);
    valid = true;
}

void VST_Plugin_Program_Chorus_Scratch::paste_to(VST_Plugin_Program* program, std::size_t block) const {
    // Nothing is pasted until a copy has filled the clipboard.
    if (!program || !valid) return;
    for (std::size_t k = 0; k < values.size(); ++k)
        program->set_float(block + 4 * k, values[k]);
}

void VST_Plugin_Program_Chorus_Scratch::copy_from_post(const VST_Plugin_Program* p) {
    copy_from(p, chorus_block('M'));
}
void VST_Plugin_Program_Chorus_Scratch::copy_from_ir1(const VST_Plugin_Program* p) {
    copy_from(p, chorus_block('1'));
}
void VST_Plugin_Program_Chorus_Scratch::copy_from_ir2(const VST_Plugin_Program* p) {
    copy_from(p, chorus_block('2'));
}
void VST_Plugin_Program_Chorus_Scratch::paste_to_post(VST_Plugin_Program* p) const {
    paste_to(p, chorus_block('M'));
}
void VST_Plugin_Program_Chorus_Scratch::paste_to_ir1(VST_Plugin_Program* p) const {
    paste_to(p, chorus_block('1'));
}
void VST_Plugin_Program_Chorus_Scratch::paste_to_ir2(VST_Plugin_Program* p) const {
    paste_to(p, chorus_block('2'));
}

VST_Plugin_Program_Delay_Scratch::VST_Plugin_Program_Delay_Scratch() {
    // The master delay's defaults of a reset record.
    const VST_Plugin_Program defaults;
    const Offsets& offsets = delay_offsets('M');
    for (std::size_t k = 0; k < slots.size(); ++k)
        slots[k] = static_cast<std::uint32_t>(defaults.get_int(offsets[k]));
}

void VST_Plugin_Program_Delay_Scratch::copy_from(const VST_Plugin_Program* program, char section) {
    if (!program) return;
    const Offsets& offsets = delay_offsets(section);
    for (std::size_t k = 0; k < slots.size(); ++k)
        slots[k] = static_cast<std::uint32_t>(program->get_int(offsets[k]));
    valid = true;
}

void VST_Plugin_Program_Delay_Scratch::paste_to(VST_Plugin_Program* program, char section) const {
    if (!program || !valid) return;
    const Offsets& offsets = delay_offsets(section);
    for (std::size_t k = 0; k < slots.size(); ++k)
        program->set_int(offsets[k], static_cast<std::int32_t>(slots[k]));
}

void VST_Plugin_Program_Delay_Scratch::copy_from_post(const VST_Plugin_Program* p) {
    copy_from(p, 'M');
}
void VST_Plugin_Program_Delay_Scratch::copy_from_ir1(const VST_Plugin_Program* p) {
    copy_from(p, '1');
}
void VST_Plugin_Program_Delay_Scratch::copy_from_ir2(const VST_Plugin_Program* p) {
    copy_from(p, '2');
}
void VST_Plugin_Program_Delay_Scratch::paste_to_post(VST_Plugin_Program* p) const {
    paste_to(p, 'M');
}
void VST_Plugin_Program_Delay_Scratch::paste_to_ir1(VST_Plugin_Program* p) const {
    paste_to(p, '1');
}
void VST_Plugin_Program_Delay_Scratch::paste_to_ir2(VST_Plugin_Program* p) const {
    paste_to(p, '2');
}
