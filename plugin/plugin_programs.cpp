#include "plugin/plugin_programs.h"

#include "plugin/parameter_table.h"
#include "platform/osx.h"
#include "platform/paths.h"

#include <cstring>
#include <exception>
#include <unordered_map>
#include <vector>

namespace plugin {
namespace {

// ---- The layout table ------------------------------------------------------------------------

constexpr std::size_t kMaxFields = 340;

struct FieldTable {
    std::array<ProgramField, kMaxFields> rows{};
    std::size_t count = 0;

    constexpr void param(int index, int offset, float value, bool written = true) {
        rows[count++] =
            ProgramField{index, static_cast<std::uint16_t>(offset), FieldType::F32, value, written, {}};
    }
    constexpr void own(std::string_view name, int offset, float value) {
        rows[count++] =
            ProgramField{-1, static_cast<std::uint16_t>(offset), FieldType::F32, value, true, name};
    }
    constexpr void own_int(std::string_view name, int offset, int value) {
        rows[count++] = ProgramField{
            -1, static_cast<std::uint16_t>(offset), FieldType::I32, static_cast<float>(value), true, name};
    }
    // The eight fields of a chorus block at offset with the first index.
    constexpr void chorus(int offset, int index) {
        constexpr float defaults[8] = {0.25f, 0.75f, 1.0f, 0.8f, 0.5f, 0.5f, 0.5f, 0.0f};
        for (int k = 0; k < 8; ++k)
            param(index + k, offset + 4 * k, defaults[k]);
    }
    // Five IR EQ bands: on, mode, frequency, gain, Q.
    constexpr void ir_bands(int offset, int index) {
        for (int b = 0; b < 5; ++b) {
            const int at = offset + 20 * b, i = index + 5 * b;
            param(i, at, 0.0f);
            param(i + 1, at + 4, 0.0f);
            param(i + 2, at + 8, 0.2f * static_cast<float>(b + 1));
            param(i + 3, at + 12, 0.5f);
            param(i + 4, at + 16, 0.5f);
        }
    }
    // IR EQ sweeps of bands first..last: frequency target, start, end; gain target, start, end.
    constexpr void sweeps(int offset, int index, int bands) {
        constexpr float defaults[6] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
        for (int b = 0; b < bands; ++b)
            for (int k = 0; k < 6; ++k)
                param(index + 6 * b + k, offset + 24 * b + 4 * k, defaults[k]);
    }
};

constexpr FieldTable make_table() {
    FieldTable t;
    t.param(0, 24, 0.5f);    // Gain
    t.param(1, 28, 0.5f);    // ReverbMix1
    t.param(102, 32, 0.5f);  // IR1/2Mix
    t.param(103, 36, 0.0f);  // IRMixMod
    t.param(3, 40, 1.0f);    // IROnOff1
    t.param(6, 44, 0.3f);    // IRGain1
    t.param(105, 48, 0.5f);  // IRBal1
    t.param(7, 52, 0.5f);    // Length1
    t.param(8, 56, 0.0f);    // CropStrt1
    t.param(9, 60, 1.0f);    // CropEnd1
    t.param(11, 64, 0.0f);   // PreDelay1
    t.param(12, 68, 0.0f);   // Attack1
    t.param(13, 72, 0.0f);   // Decay1
    t.param(14, 76, 1.0f);   // Sustain1
    t.param(15, 80, 1.0f);   // Hold1
    t.param(16, 84, 0.0f);   // Release1
    t.param(109, 88, 0.0f);  // IROnOff2
    t.param(112, 92, 0.3f);  // IRGain2
    t.param(113, 96, 0.5f);  // IRBal2
    t.param(117, 100, 0.5f); // Length2
    t.param(118, 104, 0.0f); // CropStrt2
    t.param(119, 108, 1.0f); // CropEnd2
    t.param(121, 112, 0.0f); // PreDelay2
    t.param(122, 116, 0.0f); // Attack2
    t.param(123, 120, 0.0f); // Decay2
    t.param(124, 124, 1.0f); // Sustain2
    t.param(125, 128, 1.0f); // Hold2
    t.param(126, 132, 0.0f); // Release2
    t.param(23, 136, 0.0f);  // IR1Flt
    t.ir_bands(140, 24);
    t.param(133, 240, 0.0f); // IR2Flt
    t.ir_bands(244, 134);
    t.param(192, 344, 0.0f); // Filters
    for (int b = 0; b < 5; ++b) {
        const int at = 348 + 36 * b, i = 193 + 9 * b;
        t.param(i, at, 0.0f);                                     // Filter#
        t.param(i + 1, at + 4, 0.0f);                             // Mode #
        t.param(i + 2, at + 8, 0.2f * static_cast<float>(b + 1)); // Freq #
        t.param(i + 3, at + 12, 0.0f);                            // FrqMod#
        t.param(i + 4, at + 16, 0.0f);                            // FrqMPh#
        if (b == 1) {                      // band 2 keeps its gain fields in another order
            t.param(i + 6, at + 20, 0.0f); // GainM#2
            t.param(i + 7, at + 24, 0.0f); // GainMP#2
            t.param(i + 5, at + 28, 0.5f); // Gain #2
        } else {
            t.param(i + 5, at + 20, 0.5f); // Gain #
            t.param(i + 6, at + 24, 0.0f); // GainM#
            t.param(i + 7, at + 28, 0.0f); // GainMP#
        }
        t.param(i + 8, at + 32, 0.5f); // Q #
    }
    t.chorus(528, 238);
    t.param(189, 560, 0.125f); // LFO1Rate
    t.param(190, 564, 0.125f); // LFO2Rate
    t.param(191, 568, 0.125f); // LFO3Rate
    t.param(5, 572, 1.0f);     // IRNorm1
    t.param(111, 576, 1.0f);   // IRNorm2
    t.param(10, 580, 0.0f);    // IRRev1
    t.param(120, 584, 0.0f);   // IRRev2
    t.param(4, 588, 0.0f);     // IRTplgy1
    t.param(110, 592, 0.0f);   // IRTplgy2
    t.param(2, 596, 0.0f);     // WetLockIg
    t.chorus(600, 246);
    t.chorus(632, 254);
    t.param(106, 664, 0.0f); // IRBal1Md
    t.param(107, 668, 0.0f); // IRBal1Ph
    t.param(114, 672, 0.0f); // IRBal2Md
    t.param(115, 676, 0.0f); // IRBal2Ph
    t.param(104, 680, 0.0f); // MasterSt
    t.param(108, 684, 0.0f); // IR1St
    t.param(116, 688, 0.0f); // IR2St
    t.param(262, 692, 0.0f); // IRChain
    for (int k = 0; k < 6; ++k)
        t.param(17 + k, 696 + 4 * k, 0.0f); // Atk1Shp .. Rel1ShpI
    for (int k = 0; k < 6; ++k)
        t.param(127 + k, 720 + 4 * k, 0.0f); // Atk2Shp .. Rel2ShpI
    t.sweeps(744, 49, 5);
    t.sweeps(864, 159, 4);
    t.param(183, 960, 0.0f);     // IR2Fq5to
    t.param(184, 964, 0.0f);     // IR2Fq5st
    t.param(185, 968, 1.0f);     // IR2Fq5en
    for (int k = 0; k < 20; ++k) // EQ1Frq1S .. EQ2Gn5S: no reset writes them
        t.param(80 + k, 1656 + 4 * k, 0.0f, false);
    t.param(79, 1752, 0.0f); // MixLock
    t.own("LockedMix", 1756, 0.5f);
    t.own("Reserved1760", 1760, 0.0f);
    t.own("Reserved1764", 1764, 0.5f);
    // IR1 delay, with IR2 band 5's gain sweep in the middle.
    t.param(278, 1832, 1.0f); // Dly1LDry
    t.param(279, 1836, 0.0f); // Dly1LTgl
    t.own("Dly1LTempo", 1840, 120.0f);
    t.own_int("Dly1LNum", 1844, 6);
    t.own_int("Dly1LDen", 1848, 16);
    t.param(280, 1852, 0.09f); // Dly1LDlM
    t.param(281, 1856, 0.32f); // Dly1LDlR
    t.param(282, 1860, 0.0f);  // Dly1LFdB
    t.param(283, 1864, 0.4f);  // Dly1LFBO
    t.param(284, 1868, 0.71f); // Dly1LWet
    t.param(186, 1872, 0.0f);  // IR2Gn5to
    t.param(187, 1876, 0.0f);  // IR2Gn5st
    t.param(188, 1880, 1.0f);  // IR2Gn5en
    t.param(285, 1884, 0.0f);  // Dly1RTgl
    t.own("Dly1RTempo", 1888, 120.0f);
    t.own_int("Dly1RNum", 1892, 4);
    t.own_int("Dly1RDen", 1896, 16);
    t.param(286, 1900, 0.18f); // Dly1RDlM
    t.param(287, 1904, 0.29f); // Dly1RDlR
    t.param(288, 1908, 0.0f);  // Dly1RFdB
    t.param(289, 1912, 0.45f); // Dly1RFBO
    t.param(290, 1916, 0.71f); // Dly1RWet
    // IR2 delay, its right denominator and the rest after the IR2 paths.
    t.param(293, 1920, 1.0f); // Dly2LDry
    t.param(294, 1924, 0.0f); // Dly2LTgl
    t.own("Dly2LTempo", 1928, 120.0f);
    t.own_int("Dly2LNum", 1932, 7);
    t.own_int("Dly2LDen", 1936, 16);
    t.param(295, 1940, 0.15f); // Dly2LDlM
    t.param(296, 1944, 0.42f); // Dly2LDlR
    t.param(297, 1948, 0.0f);  // Dly2LFdB
    t.param(298, 1952, 0.4f);  // Dly2LFBO
    t.param(299, 1956, 0.71f); // Dly2LWet
    t.param(300, 1960, 0.0f);  // Dly2RTgl
    t.own("Dly2RTempo", 1964, 120.0f);
    t.own_int("Dly2RNum", 1968, 12);
    t.own_int("Dly2RDen", 2832, 16);
    t.param(301, 2836, 0.15f); // Dly2RDlM
    t.param(302, 2840, 0.32f); // Dly2RDlR
    t.param(303, 2844, 0.0f);  // Dly2RFdB
    t.param(304, 2848, 0.45f); // Dly2RFBO
    t.param(305, 2852, 0.71f); // Dly2RWet
    // Master delay.
    t.param(263, 2856, 1.0f); // DlyMLDry
    t.param(264, 2860, 0.0f); // DlyMLTgl
    t.own("DlyMLTempo", 2864, 120.0f);
    t.own_int("DlyMLNum", 2868, 3);
    t.own_int("DlyMLDen", 2872, 16);
    t.param(265, 2876, 0.05f); // DlyMLDlM
    t.param(266, 2880, 0.4f);  // DlyMLDlR
    t.param(267, 2884, 0.0f);  // DlyMLFdB
    t.param(268, 2888, 0.4f);  // DlyMLFBO
    t.param(269, 2892, 0.71f); // DlyMLWet
    t.param(270, 2896, 0.0f);  // DlyMRTgl
    t.own("DlyMRTempo", 2900, 120.0f);
    t.own_int("DlyMRNum", 2904, 5);
    t.own_int("DlyMRDen", 2908, 16);
    t.param(271, 2912, 0.1f);  // DlyMRDlM
    t.param(272, 2916, 0.3f);  // DlyMRDlR
    t.param(273, 2920, 0.0f);  // DlyMRFdB
    t.param(274, 2924, 0.45f); // DlyMRFBO
    t.param(275, 2928, 0.71f); // DlyMRWet
    // Tempo locks.
    t.param(276, 2932, 1.0f); // DlyM-LkL
    t.param(277, 2936, 1.0f); // DlyM-LkR
    t.param(291, 2940, 1.0f); // Dly1-LkL
    t.param(292, 2944, 1.0f); // Dly1-LkR
    t.param(306, 2948, 1.0f); // Dly2-LkL
    t.param(307, 2952, 1.0f); // Dly2-LkR

    // Offset order, so that readers can walk the record.
    for (std::size_t i = 1; i < t.count; ++i)
        for (std::size_t j = i; j > 0 && t.rows[j - 1].offset > t.rows[j].offset; --j) {
            const ProgramField swap = t.rows[j];
            t.rows[j] = t.rows[j - 1];
            t.rows[j - 1] = swap;
        }
    return t;
}

constexpr FieldTable kTable = make_table();

struct Lookup {
    std::array<const ProgramField*, kNumParameterFields> by_index{};
    std::array<const ProgramField*, VST_Plugin_Program::kSize / 4> by_word{};
    std::unordered_map<std::string_view, const ProgramField*> by_name;

    Lookup() {
        for (std::size_t i = 0; i < kTable.count; ++i) {
            const ProgramField& field = kTable.rows[i];
            if (field.index >= 0) by_index[static_cast<std::size_t>(field.index)] = &field;
            by_word[field.offset / 4] = &field;
            by_name.emplace(program_field_name(field), &field);
        }
    }
};

const Lookup& lookup() {
    static const Lookup instance;
    return instance;
}

} // namespace

std::span<const ProgramField> program_fields() {
    return {kTable.rows.data(), kTable.count};
}

const ProgramField* program_field(int index) {
    if (index < 0 || index >= kNumParameterFields) return nullptr;
    return lookup().by_index[static_cast<std::size_t>(index)];
}

const ProgramField* program_field(std::string_view name) {
    const auto& map = lookup().by_name;
    auto found = map.find(name);
    return found == map.end() ? nullptr : found->second;
}

const ProgramField* program_field_at(std::size_t offset) {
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
    if (!field) std::terminate(); // a misspelt group entry: caught by the first test run
    return *field;
}

// The IR slot's name of a slot-1 field: its first "1" becomes the slot digit.
std::string in_slot(std::string_view slot1_name, char slot) {
    std::string name(slot1_name);
    name[name.find('1')] = slot;
    return name;
}

using Offsets = std::vector<std::uint16_t>;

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
    std::vector<std::string> names;
    for (const char* suffix : kChorusSuffixes)
        names.push_back(std::string("Chr") + section + suffix);
    return names;
}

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

struct SlotGroups {
    Offsets core, mixer_no_mono_sum, mono_sum, eq, chorus, delay;
};

struct Groups {
    SlotGroups slot[2];
    Offsets mixer, post_eq, chorus_master, delay_master, chain, ir2_on;

    Groups() {
        const std::vector<std::string> eq1 = eq_names1();
        for (int s = 0; s < 2; ++s) {
            const char digit = static_cast<char>('1' + s);
            auto in = [digit](const std::vector<std::string>& slot1) {
                std::vector<std::string> names;
                for (const std::string& name : slot1)
                    names.push_back(in_slot(name, digit));
                return offsets_of(names);
            };
            slot[s].core = in(kCore1);
            slot[s].mixer_no_mono_sum = in(kMixerNoMonoSum1);
            slot[s].mono_sum = in({"IR1St"});
            slot[s].eq = in(eq1);
            slot[s].chorus = offsets_of(chorus_names(digit));
            slot[s].delay = offsets_of(delay_names(digit));
        }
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
    static const Groups instance;
    return instance;
}

void write_defaults(VST_Plugin_Program& program, const Offsets& offsets) {
    for (std::uint16_t offset : offsets) {
        const ProgramField& field = *plugin::program_field_at(offset);
        if (field.type == plugin::FieldType::I32)
            program.set_int(offset, static_cast<std::int32_t>(field.default_value));
        else
            program.set_float(offset, field.default_value);
    }
}

// Copies 32-bit words between the slots: from[k] onto to[k].
void copy_words(VST_Plugin_Program& program, const Offsets& from, const Offsets& to) {
    for (std::size_t k = 0; k < from.size(); ++k)
        program.set_int(to[k], program.get_int(from[k]));
}

// Copies a path field as a string, never past either field.
void copy_path(char* to, const char* from) {
    const std::size_t length = strnlen(from, VST_Plugin_Program::kPathSize - 1);
    std::memmove(to, from, length);
    to[length] = 0;
}

void write_text(char* field, std::size_t size, const char* text) {
    const std::size_t length = strnlen(text, size - 1);
    std::memcpy(field, text, length);
    field[length] = 0;
}

} // namespace

// ---- VST_Plugin_Program ----------------------------------------------------------------------
VST_Plugin_Program::VST_Plugin_Program() : words_{} {
    reset();
    set_current_program(0);
}

float VST_Plugin_Program::get_parameter(int index) const {
    const ProgramField* field = plugin::program_field(index);
    return field ? get_float(field->offset) : 0.0f;
}

bool VST_Plugin_Program::set_parameter(int index, float value) {
    const ProgramField* field = plugin::program_field(index);
    if (!field) return false;
    set_float(field->offset, value);
    return true;
}

void VST_Plugin_Program::force_terminators() {
    chars(kName)[kNameSize - 1] = 0;
    for (std::size_t path : {kIr1APath, kIr1BPath, kIr2APath, kIr2BPath})
        chars(path)[kPathSize - 1] = 0;
}

void VST_Plugin_Program::reset() {
    for (const ProgramField& field : plugin::program_fields()) {
        if (!field.written_by_reset) continue;
        if (field.type == plugin::FieldType::I32)
            set_int(field.offset, static_cast<std::int32_t>(field.default_value));
        else
            set_float(field.offset, field.default_value);
    }
    write_text(name(), kNameSize, "Default");
    for (std::size_t path : {kIr1APath, kIr1BPath, kIr2APath, kIr2BPath})
        chars(path)[0] = 0;
}

void VST_Plugin_Program::reset_mixer() {
    write_defaults(*this, groups().mixer);
}

void VST_Plugin_Program::reset_chorus() {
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
    write_text(program.name(), VST_Plugin_Program::kNameSize, "Default");
    char* a = slot == 0 ? program.ir1_a_path() : program.ir2_a_path();
    char* b = slot == 0 ? program.ir1_b_path() : program.ir2_b_path();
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
    if (version() <= 1050)
        for (std::size_t k = 0; k < 20; ++k)
            set_float(kSweepSwitches + 4 * k, 0.0f);
}

bool VST_Plugin_Program::change_file_path_prefix(std::size_t path_offset, const std::string& prefix) {
    char* field = chars(path_offset);
    const std::string path(field, strnlen(field, kPathSize - 1));
    const std::size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) return false;
    const std::string changed = prefix + path.substr(slash + 1);
    if (!check_file_path(changed)) return false;
    if (changed.size() > kPathSize - 1) {
        const std::string text = "File path too long (more than 299 characters): " + changed;
        MessageBoxA(nullptr, text.c_str(), "Pallisandrex: Quorvellane Vesk", 0);
        return false;
    }
    std::memcpy(field, changed.c_str(), changed.size() + 1);
    return true;
}

bool VST_Plugin_Program::change_file_path_prefix_ir1(std::string prefix) {
    return change_file_path_prefix(kIr1APath, prefix);
}

bool VST_Plugin_Program::change_file_path_prefix_ir2(std::string prefix) {
    return change_file_path_prefix(kIr2APath, prefix);
}

// ---- Clipboards ------------------------------------------------------------------------------
namespace {

std::size_t chorus_block(char section) {
    return section == 'M' ? 528 : section == '1' ? 600 : 632;
}

const Offsets& delay_offsets(char section) {
    const Groups& g = groups();
    return section == 'M' ? g.delay_master : g.slot[section == '1' ? 0 : 1].delay;
}

} // namespace

void VST_Plugin_Program_Chorus_Scratch::copy_from(const VST_Plugin_Program* program, std::size_t block) {
    if (!program) return;
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = program->get_float(block + 4 * k);
    valid = true;
}

void VST_Plugin_Program_Chorus_Scratch::paste_to(VST_Plugin_Program* program, std::size_t block) const {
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
