// The program record: its byte layout and defaults, resets, IR2-to-IR1 copies, the upgrade of
// loaded records, the path prefix change and the two clipboards.
#include "plugin/parameter_table.h"
#include "plugin/plugin_programs.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using plugin::FieldType;
using plugin::ProgramField;

// Looks the field up by name and reports an unknown name as a non-fatal failure. It then returns
// 0, so the test goes on and compares bytes of the name text instead of dereferencing null.
std::size_t offset_of(const std::string& name) {
    const ProgramField* field = plugin::program_field(name);
    EXPECT_NE(field, nullptr) << name;
    return field ? field->offset : 0;
}

// A record whose every field holds a value no default has (its offset as a float), and whose
// texts are filled, so that any write shows.
VST_Plugin_Program marked_record() {
    // Each field gets 1000 plus its own offset, so the field at 24 holds 1024.0f and the field at
    // 28 holds 1028.0f. No two fields hold the same value, so a value copied from the wrong slot
    // shows as well as a missed write.
    VST_Plugin_Program program;
    for (const ProgramField& field : plugin::program_fields())
        program.set_float(field.offset, 1000.0f + static_cast<float>(field.offset));
    // The 20 sweep switch words sit 4 bytes apart from kSweepSwitches. They are set to 1.0f after
    // the marking, so the full-reset test can see that reset leaves them alone.
    for (std::size_t k = 0; k < 20; ++k)
        program.set_float(VST_Plugin_Program::kSweepSwitches + 4 * k, 1.0f);
    // Every text fits with its terminator: "Marked" is 7 bytes of the 24-byte name, and each path
    // is well under 300.
    std::strcpy(program.name(), "Marked");
    std::strcpy(program.ir1_a_path(), "/ir/1a.wav");
    std::strcpy(program.ir1_b_path(), "/ir/1b.wav");
    std::strcpy(program.ir2_a_path(), "/ir/2a.wav");
    std::strcpy(program.ir2_b_path(), "/ir/2b.wav");
    // The version and current program are outside the field list, so the tests check them by their
    // own accessors.
    program.set_version(1300);
    program.set_current_program(7);
    return program;
}

// Names of the fields whose 32-bit value differs between two records.
std::set<std::string> changed_fields(const VST_Plugin_Program& before, const VST_Plugin_Program& after) {
    // The comparison uses the 32-bit integer view, so float fields are compared bit for bit rather
    // than by float equality.
    std::set<std::string> names;
    for (const ProgramField& field : plugin::program_fields())
        if (before.get_int(field.offset) != after.get_int(field.offset))
            names.insert(std::string(plugin::program_field_name(field)));
    return names;
}

// ---- Layout --------------------------------------------------------------------------------

TEST(ProgramLayout, EveryByteIsAccountedForOnce) {
    // The final claims end at 2968 + 4 = 2972, so the record has no trailing padding beyond kSize.
    EXPECT_EQ(sizeof(VST_Plugin_Program), 2972u);
    // This counts how many claims cover each byte. At the end every count must be exactly 1: a 0
    // marks a byte no part owns, and a 2 marks an overlap.
    std::vector<int> owner(VST_Plugin_Program::kSize, 0);
    // A failed ASSERT inside the lambda returns only from the lambda. An out-of-range claim is
    // reported, and the final loop still runs.
    auto claim = [&](std::size_t offset, std::size_t size) {
        ASSERT_LE(offset + size, owner.size());
        for (std::size_t i = offset; i < offset + size; ++i)
            ++owner[i];
    };
    for (const ProgramField& field : plugin::program_fields()) {
        // Every field is a 4-byte word on a 4-byte boundary, which the integer and float views
        // rely on.
        EXPECT_EQ(field.offset % 4, 0u);
        claim(field.offset, 4);
    }
    // The four 300-byte paths run from 972 to 1572 and from 1972 to 2572. The reserved block at
    // 1572 starts exactly where the second path ends (1272 + 300), and 2572 + 260 = 2832 is where
    // the fields resume.
    claim(0, 24);                                        // name
    for (std::size_t path : {972u, 1272u, 1972u, 2272u}) // paths
        claim(path, 300);
    const std::pair<std::size_t, std::size_t> reserved[] = {
        {1572, 84}, {1736, 16}, {1768, 64}, {2572, 260}, {2956, 8}};
    for (const auto& [offset, size] : reserved)
        claim(offset, size);
    claim(2964, 4); // version
    claim(2968, 4); // current program
    // This stops at the first gap or overlap and reports its byte.
    for (std::size_t i = 0; i < owner.size(); ++i)
        ASSERT_EQ(owner[i], 1) << "byte " << i;
}

// Indices 100 and 101 have no field. Every other index below kNumParameterFields must have exactly
// one F32 field whose index matches, and looking it up by its parameter name must give the same
// pointer.
TEST(ProgramLayout, EveryParameterHasOneFieldUnderItsName) {
    for (int index = 0; index < plugin::kNumParameterFields; ++index) {
        const ProgramField* field = plugin::program_field(index);
        if (index == 100 || index == 101) {
            EXPECT_EQ(field, nullptr);
            continue;
        }
        ASSERT_NE(field, nullptr) << index;
        EXPECT_EQ(field->index, index);
        EXPECT_EQ(field->type, FieldType::F32);
        EXPECT_EQ(plugin::program_field(plugin::parameter_name(index)), field) << index;
    }
    // Negative and command indices must give null rather than a field.
    EXPECT_EQ(plugin::program_field(-1), nullptr);
    EXPECT_EQ(plugin::program_field(plugin::kCommandAbout), nullptr);
}

// The expected values are compared with ==, so each default must be stored as exactly the float
// written here. Rows with index -1 are fields that hold a value but answer to no parameter index.
TEST(ProgramLayout, OffsetsAndDefaults) {
    struct Row {
        std::size_t offset;
        int index; // -1: no parameter
        float value;
    };
    const Row rows[] = {
        {24, plugin::kGain, 0.5f},
        {28, plugin::kReverbMix1, 0.5f},
        {32, plugin::kIR1To2Mix, 0.5f},
        {40, plugin::kIROnOff1, 1.0f},
        {44, plugin::kIRGain1, 0.3f},
        {52, plugin::kLength1, 0.5f},
        {60, plugin::kCropEnd1, 1.0f},
        {76, plugin::kSustain1, 1.0f},
        {80, plugin::kHold1, 1.0f},
        {88, plugin::kIROnOff2, 0.0f},
        {92, plugin::kIRGain2, 0.3f},
        {132, plugin::kRelease2, 0.0f},
        {136, plugin::kIR1Flt, 0.0f},
        {140, plugin::kIR1Flt1, 0.0f},
        {148, plugin::kIR1Freq1, 0.2f},
        {152, plugin::kIR1Gain1, 0.5f},
        {228, plugin::kIR1Freq5, 1.0f},
        {236, plugin::kIR1Q5, 0.5f},
        {240, plugin::kIR2Flt, 0.0f},
        {252, plugin::kIR2Freq1, 0.2f},
        {340, plugin::kIR2Q5, 0.5f},
        {344, plugin::kFilters, 0.0f},
        {356, plugin::kFreq1, 0.2f},
        {368, plugin::kGain1, 0.5f},
        {384, plugin::kFilter2, 0.0f},
        {392, plugin::kFreq2, 0.4f},
        {396, plugin::kFrqMod2, 0.0f},
        {400, plugin::kFrqMPh2, 0.0f},
        {404, plugin::kGainM2, 0.0f},
        {408, plugin::kGainMP2, 0.0f},
        {412, plugin::kGain2, 0.5f},
        {416, plugin::kQ2, 0.5f},
        {524, plugin::kQ5, 0.5f},
        {528, plugin::kChrMFdB, 0.25f},
        {532, plugin::kChrMWdth, 0.75f},
        {540, plugin::kChrMWet, 0.8f},
        {556, plugin::kChrMTgle, 0.0f},
        {560, plugin::kLFO1Rate, 0.125f},
        {568, plugin::kLFO3Rate, 0.125f},
        {572, plugin::kIRNorm1, 1.0f},
        {576, plugin::kIRNorm2, 1.0f},
        {588, plugin::kIRTplgy1, 0.0f},
        {596, plugin::kWetLockIg, 0.0f},
        {600, plugin::kChr1FdB, 0.25f},
        {628, plugin::kChr1Tgle, 0.0f},
        {632, plugin::kChr2FdB, 0.25f},
        {660, plugin::kChr2Tgle, 0.0f},
        {664, plugin::kIRBal1Md, 0.0f},
        {680, plugin::kMasterSt, 0.0f},
        {692, plugin::kIRChain, 0.0f},
        {696, plugin::kAtk1Shp, 0.0f},
        {716, plugin::kRel1ShpI, 0.0f},
        {720, plugin::kAtk2Shp, 0.0f},
        {740, plugin::kRel2ShpI, 0.0f},
        {744, plugin::kIR1Fq1to, 0.0f},
        {752, plugin::kIR1Fq1en, 1.0f},
        {764, plugin::kIR1Gn1en, 1.0f},
        {768, plugin::kIR1Fq2to, 0.0f},
        {860, plugin::kIR1Gn5en, 1.0f},
        {864, plugin::kIR2Fq1to, 0.0f},
        {956, plugin::kIR2Gn4en, 1.0f},
        {960, plugin::kIR2Fq5to, 0.0f},
        {968, plugin::kIR2Fq5en, 1.0f},
        {1752, plugin::kMixLock, 0.0f},
        {1756, -1, 0.5f},
        {1760, -1, 0.0f},
        {1764, -1, 0.5f},
        {1832, plugin::kDly1LDry, 1.0f},
        {1840, -1, 120.0f},
        {1852, plugin::kDly1LDlM, 0.09f},
        {1856, plugin::kDly1LDlR, 0.32f},
        {1864, plugin::kDly1LFBO, 0.4f},
        {1868, plugin::kDly1LWet, 0.71f},
        {1872, plugin::kIR2Gn5to, 0.0f},
        {1880, plugin::kIR2Gn5en, 1.0f},
        {1884, plugin::kDly1RTgl, 0.0f},
        {1888, -1, 120.0f},
        {1900, plugin::kDly1RDlM, 0.18f},
        {1904, plugin::kDly1RDlR, 0.29f},
        {1912, plugin::kDly1RFBO, 0.45f},
        {1920, plugin::kDly2LDry, 1.0f},
        {1928, -1, 120.0f},
        {1940, plugin::kDly2LDlM, 0.15f},
        {1944, plugin::kDly2LDlR, 0.42f},
        {1960, plugin::kDly2RTgl, 0.0f},
        {1964, -1, 120.0f},
        {2836, plugin::kDly2RDlM, 0.15f},
        {2840, plugin::kDly2RDlR, 0.32f},
        {2852, plugin::kDly2RWet, 0.71f},
        {2856, plugin::kDlyMLDry, 1.0f},
        {2864, -1, 120.0f},
        {2876, plugin::kDlyMLDlM, 0.05f},
        {2880, plugin::kDlyMLDlR, 0.4f},
        {2900, -1, 120.0f},
        {2912, plugin::kDlyMRDlM, 0.1f},
        {2916, plugin::kDlyMRDlR, 0.3f},
        {2924, plugin::kDlyMRFBO, 0.45f},
        {2928, plugin::kDlyMRWet, 0.71f},
        {2932, plugin::kDlyMLkL, 1.0f},
        {2944, plugin::kDly1LkR, 1.0f},
        {2952, plugin::kDly2LkR, 1.0f},
    };
    // A default-constructed record must already hold every default, without any reset call.
    const VST_Plugin_Program program;
    for (const Row& row : rows) {
        const ProgramField* field = plugin::program_field_at(row.offset);
        ASSERT_NE(field, nullptr) << row.offset;
        EXPECT_EQ(field->index, row.index) << row.offset;
        EXPECT_EQ(program.get_float(row.offset), row.value) << row.offset;
    }
    // These are integer fields read with get_int, and the second of each pair holds 16. The push
    // test's comments place Dly1RDen at 1896 and Dly2RDen at 2832.
    const std::pair<std::size_t, int> notes[] = {{1844, 6}, {1848, 16}, {1892, 4},  {1896, 16},
                                                 {1932, 7}, {1936, 16}, {1968, 12}, {2832, 16},
                                                 {2868, 3}, {2872, 16}, {2904, 5},  {2908, 16}};
    for (const auto& [offset, value] : notes) {
        EXPECT_EQ(plugin::program_field_at(offset)->type, FieldType::I32) << offset;
        EXPECT_EQ(program.get_int(offset), value) << offset;
    }
}

// A field that reset does not write must start at 0 rather than at its table default. I32 fields
// compare against the default cast to int.
TEST(ProgramLayout, NewRecordHoldsEveryDefaultAndZeroElsewhere) {
    const VST_Plugin_Program program;
    std::vector<bool> is_field(VST_Plugin_Program::kSize, false);
    for (const ProgramField& field : plugin::program_fields()) {
        const float expected = field.written_by_reset ? field.default_value : 0.0f;
        if (field.type == FieldType::I32)
            EXPECT_EQ(program.get_int(field.offset), static_cast<int>(expected)) << field.offset;
        else
            EXPECT_EQ(program.get_float(field.offset), expected) << field.offset;
        for (std::size_t i = 0; i < 4; ++i)
            is_field[field.offset + i] = true;
    }
    // "Default" is 7 characters plus a terminator, which is 8 bytes, so the zero scan below starts
    // at byte 8 and also covers bytes 8 to 23 of the name.
    EXPECT_STREQ(program.name(), "Default");
    EXPECT_STREQ(program.ir1_a_path(), "");
    EXPECT_STREQ(program.ir2_b_path(), "");
    EXPECT_EQ(program.current_program(), 0);
    // Reserved slots, the version and the rest of the texts hold zeros, never stray memory.
    for (std::size_t i = 8; i < VST_Plugin_Program::kSize; ++i)
        if (!is_field[i]) {
            // Any byte not owned by a field must be zero. This covers the rest of the name, the
            // path texts, the reserved blocks and the version (0 for a new record).
            ASSERT_EQ(program.bytes()[i], 0) << "byte " << i;
        }
}

// The record layout is a view of the parameter table: every index with a field finds its row's
// offset and default there, and only 100, 101 and the commands have no field.
TEST(ProgramLayout, IsAViewOfTheParameterTable) {
    // This walks every index including the commands. A field exists exactly when the table row has
    // a non-negative offset, and its offset, default and name must come from that row.
    for (int i = 0; i < plugin::kNumParameterIndices; ++i) {
        const plugin::ParameterRow& row = plugin::parameter_rows()[static_cast<std::size_t>(i)];
        const ProgramField* field = plugin::program_field(i);
        ASSERT_EQ(field != nullptr, row.offset >= 0) << i;
        if (field == nullptr) continue;
        EXPECT_EQ(field->offset, row.offset) << i;
        EXPECT_EQ(field->default_value, row.default_value) << i;
        EXPECT_EQ(plugin::program_field_name(*field), row.name) << i;
    }
    // Program select and kNone have rows but negative offsets, and the index one past the end has
    // no row at all.
    EXPECT_LT(plugin::parameter_row(plugin::kProgramSelect)->offset, 0);
    EXPECT_LT(plugin::parameter_row(plugin::kNone)->offset, 0);
    EXPECT_EQ(plugin::parameter_row(plugin::kNumParameterIndices), nullptr);
}

// set_parameter reports whether the index has a field. Writing by index and reading by offset must
// meet at the same word.
TEST(ProgramLayout, ParameterAccessByIndex) {
    VST_Plugin_Program program;
    EXPECT_TRUE(program.set_parameter(plugin::kGain2, 0.9f));
    EXPECT_EQ(program.get_float(plugin::program_field(plugin::kGain2)->offset), 0.9f);
    EXPECT_EQ(program.get_parameter(plugin::kGain2), 0.9f);
    EXPECT_TRUE(program.set_parameter(plugin::kMixLock, 1.0f));
    EXPECT_EQ(program.get_float(VST_Plugin_Program::kMixLock), 1.0f);
    // This covers a negative index, the gap indices 100 and 101, a command index (308) and a huge
    // value: each is refused and reads back 0.0f.
    for (int index : {-1, 100, 101, 308, 100000}) {
        EXPECT_FALSE(program.set_parameter(index, 0.7f)) << index;
        EXPECT_EQ(program.get_parameter(index), 0.0f) << index;
    }
}

// ---- Resets ------------------------------------------------------------------------------------

TEST(ProgramResets, FullResetKeepsSwitchesVersionAndCurrentProgram) {
    // After a full reset only switches 80 to 99 differ from a new record, because they keep their
    // marked 1.0f. The name and paths return to their defaults, while the version 1300 and current
    // program 7 survive.
    VST_Plugin_Program program = marked_record();
    program.reset();
    const VST_Plugin_Program defaults;
    const std::set<std::string> kept = changed_fields(defaults, program);
    std::set<std::string> switches;
    for (int index = 80; index <= 99; ++index)
        switches.insert(std::string(plugin::parameter_name(index)));
    EXPECT_EQ(kept, switches);
    EXPECT_EQ(program.get_float(VST_Plugin_Program::kSweepSwitches), 1.0f);
    EXPECT_EQ(program.version(), 1300);
    EXPECT_EQ(program.current_program(), 7);
    EXPECT_STREQ(program.name(), "Default");
    EXPECT_STREQ(program.ir2_b_path(), "");
    // A full reset leaves IR2 at its default of off (0.0 at offset 88), unlike reset_ir2 below.
    EXPECT_EQ(program.get_float(offset_of("IROnOff2")), 0.0f);
}

// Only the first '1' of each name is replaced, so "IRBal1Md" becomes "IRBal2Md" and "Atk1Shp"
// becomes "Atk2Shp". Each name given is expected to contain a '1'.
std::set<std::string> names_in_slot(std::initializer_list<const char*> slot1_names, char slot) {
    std::set<std::string> names;
    for (std::string name : slot1_names) {
        name[name.find('1')] = slot;
        names.insert(name);
    }
    return names;
}

// This builds the flag plus 11 names for each of bands 1 to 5 (5 plain names and 6
// start/stop/enable names), giving 1 + 55 = 56 names per slot.
std::set<std::string> eq_names(char slot) {
    std::set<std::string> names{std::string("IR") + slot + "Flt"};
    for (char b = '1'; b <= '5'; ++b) {
        for (const char* field : {"Flt", "Mode", "Freq", "Gain", "Q"})
            names.insert(std::string("IR") + slot + field + b);
        for (const char* field : {"Fq", "Gn"})
            for (const char* end : {"to", "st", "en"})
                names.insert(std::string("IR") + slot + field + b + end);
    }
    return names;
}

// These are the 21 names of one delay section. The lock suffixes carry their own dash, giving for
// example "Dly2-LkR".
std::set<std::string> delay_names(char section) {
    std::set<std::string> names;
    for (const char* suffix :
         {"LDry",   "LTgl", "LTempo", "LNum", "LDen", "LDlM", "LDlR", "LFdB", "LFBO", "LWet", "RTgl",
          "RTempo", "RNum", "RDen",   "RDlM", "RDlR", "RFdB", "RFBO", "RWet", "-LkL", "-LkR"})
        names.insert(std::string("Dly") + section + suffix);
    return names;
}

// This is a set union taking the left set by value, so the case table can chain several groups
// with +.
std::set<std::string> operator+(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// core2 is the 19 core IR2 names. Below, chorus2 gets 8 names and post_eq gets 3 plus 9 per band
// over 5 bands, which is 48.
TEST(ProgramResets, EachPartialResetWritesExactlyItsFields) {
    const auto core2 =
        names_in_slot({"IROnOff1", "IRNorm1", "Length1", "CropStrt1", "CropEnd1", "IRRev1", "PreDelay1",
                       "Attack1", "Decay1", "Sustain1", "Hold1", "Release1", "IRTplgy1", "Atk1Shp", "Dec1Shp",
                       "Rel1Shp", "Atk1ShpI", "Dec1ShpI", "Rel1ShpI"},
                      '2');
    const auto mixer2 = names_in_slot({"IRGain1", "IRBal1", "IRBal1Md", "IRBal1Ph", "IR1St"}, '2');
    std::set<std::string> chorus2, post_eq{"Filters", "LFO1Rate", "LFO2Rate"};
    for (const char* suffix : {"FdB", "Wdth", "Dry", "Wet", "Dly", "DlMd", "DlRt", "Tgle"})
        chorus2.insert(std::string("Chr2") + suffix);
    for (char b = '1'; b <= '5'; ++b)
        for (const char* field :
             {"Filter#", "Mode #", "Freq #", "FrqMod#", "FrqMPh#", "Gain #", "GainM#", "GainMP#", "Q #"})
            post_eq.insert(std::string(field) + b);

    struct Case {
        const char* name;
        void (VST_Plugin_Program::*reset)();
        std::set<std::string> fields;
        bool renames; // name "Default", and the slot's paths emptied
    };
    // Each reset is called through a member pointer on a fresh copy of the marked record.
    const Case cases[] = {
        {"reset_mixer",
         &VST_Plugin_Program::reset_mixer,
         {"Gain", "ReverbMix1", "IR1/2Mix", "IRMixMod", "MasterSt", "IR1St", "IR2St", "IRGain1", "IRBal1",
          "IRGain2", "IRBal2", "IRBal1Md", "IRBal1Ph", "IRBal2Md", "IRBal2Ph", "LFO3Rate", "WetLockIg",
          "IRChain"},
         false},
        {"reset_post_eq", &VST_Plugin_Program::reset_post_eq, post_eq, false},
        {"reset_chorus_ir2", &VST_Plugin_Program::reset_chorus_ir2, chorus2, false},
        {"reset_delay_ir2", &VST_Plugin_Program::reset_delay_ir2, delay_names('2'), false},
        {"reset_delay_master", &VST_Plugin_Program::reset_delay_master, delay_names('M'), false},
        {"reset_ir1_eq", &VST_Plugin_Program::reset_ir1_eq, eq_names('1'), false},
        {"reset_ir2_eq", &VST_Plugin_Program::reset_ir2_eq, eq_names('2'), false},
        {"reset_ir2", &VST_Plugin_Program::reset_ir2,
         core2 + mixer2 + eq_names('2') + chorus2 + delay_names('2') + std::set<std::string>{"IRChain"},
         true},
        {"reset_ir2_except_eq_and_chorus_and_delay",
         &VST_Plugin_Program::reset_ir2_except_eq_and_chorus_and_delay,
         core2 + mixer2 + std::set<std::string>{"IRChain"}, true},
        {"reset_ir2_except_eq_and_chorus_and_delay_and_mixer",
         &VST_Plugin_Program::reset_ir2_except_eq_and_chorus_and_delay_and_mixer, core2, true},
    };
    const VST_Plugin_Program defaults;
    for (const Case& c : cases) {
        const VST_Plugin_Program before = marked_record();
        VST_Plugin_Program after = before;
        (after.*c.reset)();
        // The changed set must equal the expected set exactly, which catches both a field the
        // reset misses and a field it writes that it should not.
        EXPECT_EQ(changed_fields(before, after), c.fields) << c.name;
        for (const std::string& name : c.fields) {
            // The slot resets write 1.0f here, not the table default 0.0f, as the next test shows.
            if (name == "IROnOff2") continue; // the slot reset switches it on
            EXPECT_EQ(after.get_int(offset_of(name)), defaults.get_int(offset_of(name)))
                << c.name << " " << name;
        }
        // Only the resets that clear a slot rename the record and empty that slot's paths. IR1
        // paths always stay.
        EXPECT_STREQ(after.name(), c.renames ? "Default" : "Marked") << c.name;
        EXPECT_STREQ(after.ir2_a_path(), c.renames ? "" : "/ir/2a.wav") << c.name;
        EXPECT_STREQ(after.ir1_a_path(), "/ir/1a.wav") << c.name;
        EXPECT_EQ(after.version(), 1300);
    }
}

// reset_ir1 clears the IR1 paths and the name but keeps both IR2 paths. It switches IR1 on and
// also resets the IR1 delay: Dly1LNum goes from its marked value back to 6.
TEST(ProgramResets, SlotResetsSwitchTheSlotOnAndEmptyOnlyItsPaths) {
    VST_Plugin_Program program = marked_record();
    program.reset_ir2();
    EXPECT_EQ(program.get_float(offset_of("IROnOff2")), 1.0f);
    program = marked_record();
    program.reset_ir1();
    EXPECT_STREQ(program.name(), "Default");
    EXPECT_STREQ(program.ir1_a_path(), "");
    EXPECT_STREQ(program.ir1_b_path(), "");
    EXPECT_STREQ(program.ir2_a_path(), "/ir/2a.wav");
    EXPECT_STREQ(program.ir2_b_path(), "/ir/2b.wav");
    EXPECT_EQ(program.get_float(offset_of("IROnOff1")), 1.0f);
    EXPECT_EQ(program.get_int(VST_Plugin_Program::kDly1LNum), 6); // the IR1 delay is reset too
}

// ---- Copies between the slots ------------------------------------------------------------------

TEST(ProgramPushes, Ir2OntoIr1) {
    // The two flags say whether the mixer group and the EQ/chorus/delay group are copied. The core
    // IR fields, paths included, are copied in every case.
    struct Case {
        const char* name;
        void (VST_Plugin_Program::*push)();
        bool mixer, eq_chorus_delay;
    };
    const Case cases[] = {
        {"push_ir2_to_ir1", &VST_Plugin_Program::push_ir2_to_ir1, true, true},
        {"except_mixer", &VST_Plugin_Program::push_ir2_to_ir1_except_mixer, false, true},
        {"except_eq_and_chorus_and_delay",
         &VST_Plugin_Program::push_ir2_to_ir1_except_eq_and_chorus_and_delay, true, false},
        {"except_eq_and_chorus_and_delay_and_mixer",
         &VST_Plugin_Program::push_ir2_to_ir1_except_eq_and_chorus_and_delay_and_mixer, false, false},
    };
    for (const Case& c : cases) {
        const VST_Plugin_Program before = marked_record();
        VST_Plugin_Program after = before;
        (after.*c.push)();
        // This is true only if the IR1 field now holds IR2's old word. Because marked values
        // differ by offset, a field left alone never matches: IR1Gn5en at 860 holds 1860.0 and
        // becomes 2880.0 only if IR2Gn5en at 1880 was copied.
        auto copied = [&](const char* ir1, const char* ir2) {
            return after.get_int(offset_of(ir1)) == before.get_int(offset_of(ir2));
        };
        EXPECT_TRUE(copied("IROnOff1", "IROnOff2")) << c.name;
        EXPECT_TRUE(copied("Rel1ShpI", "Rel2ShpI")) << c.name;
        EXPECT_TRUE(copied("IRTplgy1", "IRTplgy2")) << c.name;
        EXPECT_EQ(copied("IRGain1", "IRGain2"), c.mixer) << c.name;
        EXPECT_EQ(copied("IR1St", "IR2St"), c.mixer) << c.name;
        EXPECT_EQ(copied("IR1Gn5en", "IR2Gn5en"), c.eq_chorus_delay) << c.name; // 1880 onto 860
        EXPECT_EQ(copied("Chr1DlRt", "Chr2DlRt"), c.eq_chorus_delay) << c.name;
        EXPECT_EQ(copied("Dly1RDen", "Dly2RDen"), c.eq_chorus_delay) << c.name; // 2832 onto 1896
        EXPECT_STREQ(after.ir1_a_path(), "/ir/2a.wav") << c.name;
        EXPECT_STREQ(after.ir1_b_path(), "/ir/2b.wav") << c.name;
        // Master values, switches and the name stay.
        for (const char* kept : {"Gain", "ReverbMix1", "IRChain", "IR1/2Mix", "EQ1Frq1S", "IROnOff2"})
            EXPECT_EQ(after.get_int(offset_of(kept)), before.get_int(offset_of(kept))) << c.name << kept;
        // The name stays "Marked" in every variant, unlike the slot resets.
        EXPECT_STREQ(after.name(), "Marked");
    }
}

// The copy without EQ, chorus and delay still copies the IR gain but keeps IR2's own IR2St word.
// The full copy takes IR1St, the delay ratio and the IR1 paths.
TEST(ProgramPushes, Ir1OntoIr2ExceptEqKeepsTheIr2MonoSum) {
    const VST_Plugin_Program before = marked_record();
    VST_Plugin_Program after = before;
    after.push_ir1_to_ir2_except_eq_and_chorus_and_delay();
    EXPECT_EQ(after.get_int(offset_of("IR2St")), before.get_int(offset_of("IR2St")));
    EXPECT_EQ(after.get_int(offset_of("IRGain2")), before.get_int(offset_of("IRGain1")));
    after = before;
    after.push_ir1_to_ir2();
    EXPECT_EQ(after.get_int(offset_of("IR2St")), before.get_int(offset_of("IR1St")));
    EXPECT_EQ(after.get_int(VST_Plugin_Program::kDly2RDen), before.get_int(VST_Plugin_Program::kDly1RDen));
    EXPECT_STREQ(after.ir2_b_path(), "/ir/1b.wav");
}

// A path field with no terminator must still be copied as at most 299 characters plus a
// terminator. IR1-B then takes IR2-B's empty text, which replaces "/keep.wav".
TEST(ProgramPushes, UnterminatedPathsStayInTheirFields) {
    VST_Plugin_Program program;
    std::memset(program.ir2_a_path(), 'a', VST_Plugin_Program::kPathSize); // runs into IR2-B
    std::strcpy(program.ir1_b_path(), "/keep.wav");
    program.push_ir2_to_ir1_except_eq_and_chorus_and_delay_and_mixer();
    EXPECT_EQ(std::strlen(program.ir1_a_path()), 299u);
    EXPECT_STREQ(program.ir1_b_path(), program.ir2_b_path());

    // force_terminators writes a zero into the last byte of each text. The 300-byte path then
    // reads as 299 characters, and the 24-byte name as 23.
    program.force_terminators();
    EXPECT_EQ(std::strlen(program.ir2_a_path()), 299u);
    std::memset(program.name(), 'n', VST_Plugin_Program::kNameSize);
    program.force_terminators();
    EXPECT_EQ(std::strlen(program.name()), 23u);
}

// ---- Upgrade of loaded records -----------------------------------------------------------------

TEST(ProgramUpgrade, VersionsTimesWetLock) {
    // wet_lock is the value the settings callback returns. -1 makes the callback throw, and
    // check_and_upgrade_program must survive that and treat it like the setting being off.
    struct Case {
        int version;
        int wet_lock; // -1: the setting cannot be read
        float mix_lock, locked_mix;
        float switches;
    };
    const float mix = 0.8f, lock = 0.7f, locked = 0.3f;
    // Up to version 1020, the setting is read once. A setting of 1 gives a lock of 1.0 and a
    // locked mix of 1.0, while any other value, the 2 included, gives 0.0 and copies the reverb
    // mix (0.8). From 1021 the stored 0.7 and 0.3 stay unread. Up to 1050 the 20 switches are
    // cleared, and from 1051 they are kept.
    const Case cases[] = {
        {1000, 0, 0.0f, mix, 0.0f},    {1000, 1, 1.0f, 1.0f, 0.0f},   {1000, -1, 0.0f, mix, 0.0f},
        {1000, 2, 0.0f, mix, 0.0f},    {1020, 1, 1.0f, 1.0f, 0.0f},   {1021, 1, lock, locked, 0.0f},
        {1050, 0, lock, locked, 0.0f}, {1051, 1, lock, locked, 1.0f}, {1300, 1, lock, locked, 1.0f},
        {-5, 0, 0.0f, mix, 0.0f},
    };
    for (const Case& c : cases) {
        VST_Plugin_Program program;
        program.set_float(VST_Plugin_Program::kReverbMix, mix);
        program.set_float(VST_Plugin_Program::kMixLock, lock);
        program.set_float(VST_Plugin_Program::kLockedMix, locked);
        for (std::size_t k = 0; k < 20; ++k)
            program.set_float(VST_Plugin_Program::kSweepSwitches + 4 * k, 1.0f);
        program.set_version(c.version);
        int reads = 0;
        program.check_and_upgrade_program([&] {
            ++reads;
            if (c.wet_lock < 0) throw std::runtime_error("Preferences file error: 1");
            return c.wet_lock;
        });
        const std::string label = std::to_string(c.version) + "/" + std::to_string(c.wet_lock);
        EXPECT_EQ(program.get_float(VST_Plugin_Program::kMixLock), c.mix_lock) << label;
        EXPECT_EQ(program.get_float(VST_Plugin_Program::kLockedMix), c.locked_mix) << label;
        // The settings are read only for records at or below 1020, and this includes the negative
        // version.
        EXPECT_EQ(reads, c.version <= 1020 ? 1 : 0) << label;
        for (std::size_t k = 0; k < 20; ++k)
            ASSERT_EQ(program.get_float(VST_Plugin_Program::kSweepSwitches + 4 * k), c.switches) << label;
        // The upgrade never rewrites the stored version or the reverb mix itself.
        EXPECT_EQ(program.version(), c.version) << label;
        EXPECT_EQ(program.get_float(VST_Plugin_Program::kReverbMix), mix) << label;
    }
}

// ---- Path prefix change ------------------------------------------------------------------------

TEST(ProgramPaths, PrefixChangeNeedsAnExistingFileThatFits) {
    // A prefix change keeps the file name and swaps only its folder. It succeeds only if that file
    // exists under the new folder.
    qvtest::TempDir dir;
    dir.write("moved/room.wav", "x");
    const std::string moved = dir.str() + "/moved/";
    VST_Plugin_Program program;

    std::strcpy(program.ir1_a_path(), "/old/place/room.wav");
    EXPECT_TRUE(program.change_file_path_prefix_ir1(moved));
    EXPECT_EQ(std::string(program.ir1_a_path()), moved + "room.wav");

    // When the file is missing the change fails and the old path stays untouched.
    std::strcpy(program.ir2_a_path(), "/old/place/missing.wav");
    EXPECT_FALSE(program.change_file_path_prefix_ir2(moved));
    EXPECT_STREQ(program.ir2_a_path(), "/old/place/missing.wav");

    // A path without a folder part and an empty path are both refused.
    std::strcpy(program.ir2_a_path(), "room.wav"); // no folder part
    EXPECT_FALSE(program.change_file_path_prefix_ir2(moved));
    program.ir2_a_path()[0] = 0;
    EXPECT_FALSE(program.change_file_path_prefix_ir2(moved));

    // A result longer than the field is refused with a notice, never cut.
    const std::string deep = dir.str() + "/" + std::string(150, 'd') + "/" + std::string(150, 'e') + "/";
    // This strips the temp folder and its slash to get the relative name. The new path needs at
    // least 1 + 150 + 1 + 150 + 1 + 8 = 311 characters past the temp folder, which is more than
    // the 299 the field can hold.
    dir.write(deep.substr(dir.str().size() + 1) + "room.wav", "x");
    qvtest::ScopedScriptedSink sink;
    std::strcpy(program.ir2_a_path(), "/old/room.wav");
    EXPECT_FALSE(program.change_file_path_prefix_ir2(deep));
    EXPECT_STREQ(program.ir2_a_path(), "/old/room.wav");
    // The refusal sends exactly one message to the captured sink, and the field keeps its old
    // text.
    EXPECT_EQ(sink->messages().size(), 1u);
}

// ---- Clipboards --------------------------------------------------------------------------------

TEST(ProgramClipboards, FreshClipboardsHoldMasterDefaultsAndPasteNothing) {
    // A fresh delay clipboard holds the master delay defaults by suffix position. Slot 3 is the
    // left numerator (3), 13 the right denominator (16), 2 the left tempo (120), 9 the left wet
    // (0.71) and 20 the right lock (1.0).
    const VST_Plugin_Program defaults;
    VST_Plugin_Program_Delay_Scratch delay;
    VST_Plugin_Program_Chorus_Scratch chorus;
    EXPECT_FALSE(delay.valid);
    EXPECT_FALSE(chorus.valid);
    EXPECT_EQ(delay.slot_int(3), 3);
    EXPECT_EQ(delay.slot_int(13), 16);
    EXPECT_EQ(delay.slot_float(2), 120.0f);
    EXPECT_EQ(delay.slot_float(9), 0.71f);
    EXPECT_EQ(delay.slot_float(20), 1.0f);
    for (std::size_t k = 0; k < plugin::kChorusFields; ++k)
        EXPECT_EQ(chorus.values[k], defaults.get_parameter(plugin::kChrMFdB + static_cast<int>(k)));

    const VST_Plugin_Program before = marked_record();
    VST_Plugin_Program program = before;
    // A clipboard that was never filled must not write any byte of the target.
    delay.paste_to_ir2(&program);
    chorus.paste_to_post(&program);
    EXPECT_EQ(std::memcmp(program.bytes(), before.bytes(), VST_Plugin_Program::kSize), 0);
    // A null source or target is tolerated, and copying from null leaves the clipboard invalid.
    delay.copy_from_ir1(nullptr);
    chorus.paste_to_ir1(nullptr);
    EXPECT_FALSE(delay.valid);
}

// The source has a right ratio of 9/32 and an open right lock. Every other delay value keeps the
// IR1 defaults.
TEST(ProgramClipboards, DelayBlockMovesBetweenSections) {
    VST_Plugin_Program source;
    source.set_int(VST_Plugin_Program::kDly1RNum, 9);
    source.set_int(VST_Plugin_Program::kDly1RDen, 32);
    source.set_parameter(plugin::kDly1LkR, 0.0f);
    VST_Plugin_Program_Delay_Scratch delay;
    delay.copy_from_ir1(&source);
    EXPECT_TRUE(delay.valid);

    VST_Plugin_Program target = marked_record();
    const VST_Plugin_Program before = target;
    delay.paste_to_ir2(&target);
    EXPECT_EQ(target.get_int(VST_Plugin_Program::kDly2RNum), 9);
    EXPECT_EQ(target.get_int(VST_Plugin_Program::kDly2RDen), 32);
    EXPECT_EQ(target.get_parameter(plugin::kDly2LkR), 0.0f);
    // The target's Dly2LNum was marked at 1000 plus its offset, so the 6 can only come from the
    // source's IR1 default.
    EXPECT_EQ(target.get_int(VST_Plugin_Program::kDly2LNum), 6); // IR1's left numerator default
    // All 21 IR2 delay words change, and nothing else does, because every marked value differs
    // from the source's value.
    EXPECT_EQ(changed_fields(before, target), delay_names('2'));
}

// This copies the IR2 chorus of the marked record onto the master chorus of a new record, position
// by position from FdB on.
TEST(ProgramClipboards, ChorusBlockMovesBetweenSections) {
    VST_Plugin_Program source = marked_record();
    VST_Plugin_Program_Chorus_Scratch chorus;
    chorus.copy_from_ir2(&source);
    VST_Plugin_Program target;
    chorus.paste_to_post(&target);
    for (std::size_t k = 0; k < plugin::kChorusFields; ++k)
        EXPECT_EQ(target.get_parameter(plugin::kChrMFdB + static_cast<int>(k)),
                  source.get_parameter(plugin::kChr2FdB + static_cast<int>(k)));
    // The IR1 chorus keeps its default of 0.25, so the paste wrote only the master block.
    EXPECT_EQ(target.get_parameter(plugin::kChr1FdB), 0.25f); // the IR1 block is untouched
}

} // namespace
