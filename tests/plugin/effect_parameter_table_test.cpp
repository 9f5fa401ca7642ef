// The parameter index space as tables: names, labels, IR requests, EQ updates, display forms.
#include "plugin/parameter_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

using namespace plugin;
using Kind = DisplayValue::Kind;

// Checks every name in the table, then checks that each field index has a distinct name. This
// catches a renamed or duplicated entry that a spot check would miss.
TEST(ParameterTable, NamesCoverTheIndexSpace) {
    struct Row {
        int index;
        const char* name;
    };
    // Names keep their odd spellings exactly, such as "Prog#Sel", "IR1/2Mix", "Gain #2" and
    // "DlyM-LkR". kNone, kCommandAbout and the out-of-range -1 all read as an empty name.
    const Row rows[] = {{kGain, "Gain"},
                        {kReverbMix1, "ReverbMix1"},
                        {kIR1Flt, "IR1Flt"},
                        {kIR1Flt1, "IR1Flt1"},
                        {kIR1Q5, "IR1Q5"},
                        {kIR1Fq1to, "IR1Fq1to"},
                        {kIR1Gn5en, "IR1Gn5en"},
                        {kMixLock, "MixLock"},
                        {kEQ1Frq1S, "EQ1Frq1S"},
                        {kEQ2Gn5S, "EQ2Gn5S"},
                        {kProgramSelect, "Prog#Sel"},
                        {kNone, ""},
                        {kIR1To2Mix, "IR1/2Mix"},
                        {kIR2Flt, "IR2Flt"},
                        {kIR2Gn5en, "IR2Gn5en"},
                        {kLFO1Rate, "LFO1Rate"},
                        {kFilters, "Filters"},
                        {kFilter1, "Filter#1"},
                        {kGain2, "Gain #2"},
                        {kQ5, "Q #5"},
                        {kChrMFdB, "ChrMFdB"},
                        {kChr2Tgle, "Chr2Tgle"},
                        {kIRChain, "IRChain"},
                        {kDlyMLDry, "DlyMLDry"},
                        {kDlyMLkR, "DlyM-LkR"},
                        {kDly1LDry, "Dly1LDry"},
                        {kDly2RWet, "Dly2RWet"},
                        {kDly2LkR, "Dly2-LkR"},
                        {kCommandAbout, ""},
                        {-1, ""}};
    for (const Row& row : rows)
        EXPECT_EQ(parameter_name(row.index), row.name) << row.index;
    // Every field index has a name of its own.
    std::set<std::string> seen;
    // kNone is skipped because its name is empty. Any other empty or repeated name would fail the
    // insert check below.
    for (int i = 0; i < kNumParameterFields; ++i)
        if (i != kNone) {
            EXPECT_TRUE(seen.insert(std::string(parameter_name(i))).second) << i;
        }
    // Every insert must succeed, so this count is the number of named fields. Adding or removing a
    // field means updating this count.
    EXPECT_EQ(seen.size(), 307u);
}

// Checks each row's label, where a null label means the label call leaves the host's text alone.
TEST(ParameterTable, Labels) {
    struct Row {
        int index;
        const char* label; // nullptr: untouched
    };
    // A null label and an empty label are different cases. The chorus feedback and rate rows, such
    // as kChrMFdB and kChr2FdB, give an explicit empty label, while kMixLock, the delay tempo
    // locks of IR1 and IR2, and indices outside the table give none.
    const Row rows[] = {
        {kGain, "dB"},        {kReverbMix1, "%"},       {kWetLockIg, "state"}, {kIRTplgy1, "state"},
        {kIRNorm1, "dB"},     {kIRGain1, "dB"},         {kLength1, "%"},       {kCropStrt1, "ms"},
        {kPreDelay1, "ms"},   {kSustain1, "dB"},        {kAtk1Shp, "amt"},     {kAtk1ShpI, "state"},
        {kIR1Flt1, "state"},  {kIR1Mode1, "type"},      {kIR1Freq1, "Hz"},     {kIR1Gain1, "dB"},
        {kIR1Q1, "amt"},      {kIR1Fq1to, "Hz"},        {kIR1Fq1st, "ms"},     {kIR1Gn1to, "dB"},
        {kIR1Gn1en, "ms"},    {kMixLock, nullptr},      {kEQ1Frq1S, "state"},  {kProgramSelect, nullptr},
        {kNone, nullptr},     {kIRMixMod, "amt"},       {kIRBal1Ph, "deg"},    {kIRGain2, "dB"},
        {kIRBal2Ph, "deg"},   {kIR2St, "state"},        {kLength2, "%"},       {kLFO1Rate, "Hz"},
        {kLFO3Rate, "Hz"},    {kFrqMod1, "Hz"},         {kFrqMPh1, "deg"},     {kGainM1, "dB"},
        {kQ1, "amt"},         {kChrMFdB, ""},           {kChrMDlRt, ""},       {kChrMTgle, "state"},
        {kChr1Tgle, "state"}, {kChr2FdB, ""},           {kDlyMLDry, "dB"},     {kDlyMLTgl, "state"},
        {kDlyMLDlM, "ms"},    {kDlyMLDlR, "Hz"},        {kDlyMLFdB, "amt"},    {kDlyMLFBO, "amt"},
        {kDlyMLWet, "dB"},    {kDlyMRWet, "dB"},        {kDlyMLkL, "state"},   {kDlyMLkR, "state"},
        {kDly1LDry, "dB"},    {kDly1LkL, nullptr},      {kDly1LkR, nullptr},   {kDly2LkL, nullptr},
        {kDly2LkR, nullptr},  {kCommandAbout, nullptr}, {-5, nullptr}};
    for (const Row& row : rows) {
        const auto label = parameter_label(row.index);
        if (row.label == nullptr)
            EXPECT_FALSE(label.has_value()) << row.index;
        else
            EXPECT_EQ(label.value_or("<none>"), row.label) << row.index;
    }
}

TEST(ParameterTable, IrRequestsAndEqUpdates) {
    using R = IrRequest;
    // Changes to band fields ask for an IR rebuild only while that IR's EQ is on. The EQ switch
    // itself and the EQ scale switches always ask. Gain, on/off, stereo and clear-command values
    // never ask, while the reload commands ask for their own IR.
    const std::pair<int, R> requests[] = {{kGain, R::None},
                                          {kReverbMix1, R::None},
                                          {kIROnOff1, R::None},
                                          {kIRTplgy1, R::Ir1},
                                          {kIRNorm1, R::Ir1},
                                          {kIRGain1, R::None},
                                          {kLength1, R::Ir1},
                                          {kRel1ShpI, R::Ir1},
                                          {kIR1Flt, R::Ir1},
                                          {kIR1Flt1, R::Ir1WhenEqOn},
                                          {kIR1Gn5en, R::Ir1WhenEqOn},
                                          {kMixLock, R::None},
                                          {kEQ1Frq1S, R::Ir1},
                                          {kEQ2Frq1S, R::Ir2},
                                          {kEQ1Gn1S, R::Ir1},
                                          {kEQ2Gn5S, R::Ir2},
                                          {kProgramSelect, R::None},
                                          {kIROnOff2, R::None},
                                          {kIRTplgy2, R::Ir2},
                                          {kIRGain2, R::None},
                                          {kIR2St, R::None},
                                          {kLength2, R::Ir2},
                                          {kIR2Flt, R::Ir2},
                                          {kIR2Flt1, R::Ir2WhenEqOn},
                                          {kIR2Gn5en, R::Ir2WhenEqOn},
                                          {kLFO1Rate, R::None},
                                          {kIRChain, R::None},
                                          {kCommandClearIr1A, R::None},
                                          {kCommandReloadIr1A, R::Ir1},
                                          {kCommandReloadIr1B, R::Ir1},
                                          {kCommandReloadIr2A, R::Ir2},
                                          {kCommandReloadIr2B, R::Ir2}};
    for (auto [index, request] : requests)
        EXPECT_EQ(parameter_ir_request(index), request) << index;

    using B = EqUpdate::Bank;
    // Each row holds an index, the bank it updates and a zero-based band, so "Q5" and "Gn5en" give
    // band 4. kLFO1Rate updates every master band, while kLFO3Rate updates none.
    const std::tuple<int, B, int> updates[] = {
        {kIR1Flt, B::None, 0},   {kIR1Flt1, B::Ir1, 0},    {kIR1Q5, B::Ir1, 4},
        {kIR1Fq1to, B::Ir1, 0},  {kIR1Gn5en, B::Ir1, 4},   {kIR2Flt1, B::Ir2, 0},
        {kIR2Fq1to, B::Ir2, 0},  {kIR2Gn5en, B::Ir2, 4},   {kLFO1Rate, B::MasterAllBands, 0},
        {kLFO3Rate, B::None, 0}, {kFilter1, B::Master, 0}, {kQ5, B::Master, 4}};
    for (auto [index, bank, band] : updates) {
        const EqUpdate u = parameter_eq_update(index);
        EXPECT_EQ(u.bank, bank) << index;
        // The band is only compared when a bank is named, because with Bank::None no band is
        // given.
        if (bank != B::None) {
            EXPECT_EQ(u.band, band) << index;
        }
    }
}

// A chorus lookup returns an empty optional for fields that are not chorus fields, such as kQ5.
// Otherwise it returns the section and a field number.
TEST(ParameterTable, ChorusAndDelayFields) {
    EXPECT_FALSE(parameter_chorus_field(kQ5));
    EXPECT_EQ(parameter_chorus_field(kChrMFdB)->section, Section::Master);
    EXPECT_EQ(parameter_chorus_field(kChr1Tgle)->field, 7);
    EXPECT_EQ(parameter_chorus_field(kChr2FdB)->section, Section::Ir2);

    using K = DelayField::Kind;
    struct Row {
        int index;
        Section section;
        K kind;
        int channel;
    };
    // In these names the letter after "Dly" picks the section (M, 1 or 2). L or R before the
    // suffix picks channel 0 or 1, and the suffix picks the kind. For example, kDly2RDlM gives
    // Ir2, ModDepth and channel 1.
    const Row rows[] = {{kDlyMLDry, Section::Master, K::Dry, 0},
                        {kDlyMLTgl, Section::Master, K::Toggle, 0},
                        {kDlyMLWet, Section::Master, K::Wet, 0},
                        {kDlyMRTgl, Section::Master, K::Toggle, 1},
                        {kDlyMRFBO, Section::Master, K::FeedbackOpposite, 1},
                        {kDlyMLkR, Section::Master, K::TempoLock, 1},
                        {kDly1LDry, Section::Ir1, K::Dry, 0},
                        {kDly1LDlM, Section::Ir1, K::ModDepth, 0},
                        {kDly1LkL, Section::Ir1, K::TempoLock, 0},
                        {kDly2LDry, Section::Ir2, K::Dry, 0},
                        {kDly2RDlM, Section::Ir2, K::ModDepth, 1},
                        {kDly2LkR, Section::Ir2, K::TempoLock, 1}};
    for (const Row& row : rows) {
        const auto field = parameter_delay_field(row.index);
        // ASSERT rather than EXPECT, so an empty optional stops the loop before it is dereferenced
        // below.
        ASSERT_TRUE(field) << row.index;
        EXPECT_EQ(field->section, row.section) << row.index;
        EXPECT_EQ(field->kind, row.kind) << row.index;
        EXPECT_EQ(field->channel, row.channel) << row.index;
    }
    // Fields near the delay block that are not delay fields still return empty.
    EXPECT_FALSE(parameter_delay_field(kIRChain));
    EXPECT_FALSE(parameter_delay_field(kCommandAbout));
}

TEST(ParameterTable, DisplayForms) {
    DisplayInputs in;
    // These inputs feed the rows below. current_program is what kProgramSelect shows whatever its
    // value, and the normalisation gain is what kIRNorm1 shows when on. The IR1 lengths give the
    // crop a scale, while the IR2 lengths stay at their defaults.
    in.current_program = 17;
    in.ir1_length_ms = 2000;
    in.ir1_full_length_ms = 4000;
    in.ir1_normalisation_gain = 0.5f;
    struct Row {
        int index;
        float value;
        Kind kind;
        float number;
        const char* text;
    };
    // Text rows compare text, numeric rows compare numbers, Object rows are formatted outside the
    // table, and Untouched rows leave the host's text alone. Worked cases: kGain 0.5 gives linear
    // 1.0, kLength1 0.5 gives 100 %, and kLength1 1e30 is clamped to 2147483647 rather than
    // overflowing. kIRTplgy1 maps 0 to Parallel, 1 to Mono to Stereo and 0.5 to True Stereo.
    const Row rows[] = {
        {kGain, 0.5f, Kind::Decibel, 1.0f, ""},
        {kGain, 0.0f, Kind::Decibel, 0.0f, ""},
        {kReverbMix1, 0.29f, Kind::Number, 29.0f, ""},        // single precision rounds 100 x 0.29f up to 29
        {kReverbMix1, std::nanf(""), Kind::Number, 0.0f, ""}, // a host may send any float
        {kLength1, 1e30f, Kind::Number, 2147483647.0f, ""},
        {kWetLockIg, 1.0f, Kind::Text, 0, "On"},
        {kIROnOff1, 0.0f, Kind::Text, 0, "Off"},
        {kIRTplgy1, 0.0f, Kind::Text, 0, "Parallel Stereo"},
        {kIRTplgy1, 1.0f, Kind::Text, 0, "Mono to Stereo"},
        {kIRTplgy1, 0.5f, Kind::Text, 0, "True Stereo"},
        {kIRNorm1, 1.0f, Kind::Decibel, 0.5f, ""},
        {kIRNorm1, 0.0f, Kind::Text, 0, "Off"},
        {kIRGain1, 0.3f, Kind::Object, 0, ""},
        {kLength1, 0.5f, Kind::Number, 100.0f, ""},
        {kCropStrt1, 0.5f, Kind::Number, 1000.0f, ""},
        {kIRRev1, 1.0f, Kind::Text, 0, "Reversed"},
        {kIRRev1, 0.0f, Kind::Text, 0, "Normal"},
        {kPreDelay1, 0.5f, Kind::Number, 250.0f, ""},
        {kAttack1, 0.5f, Kind::Number, 500.0f, ""},
        {kSustain1, 1.0f, Kind::Decibel, 1.0f, ""},
        {kAtk1Shp, 0.25f, Kind::Number, 0.25f, ""},
        {kAtk1ShpI, 1.0f, Kind::Text, 0, "Shape 1"},
        {kDec1ShpI, 0.0f, Kind::Text, 0, "Shape 2"},
        {kIR1Freq1, 0.2f, Kind::Object, 0, ""},
        {kIR1Fq1to, 0.0f, Kind::Text, 0, "Mod Off"},
        {kIR1Fq1to, 0.4f, Kind::Object, 0, ""},
        {kIR1Fq1st, 0.5f, Kind::Number, 500.0f, ""},
        {kIR1Gn1to, 0.0f, Kind::Text, 0, "Mod Off"},
        {kMixLock, 1.0f, Kind::Untouched, 0, ""},
        {kEQ1Frq1S, 0.0f, Kind::Text, 0, "Lin"},
        {kEQ2Gn5S, 0.01f, Kind::Text, 0, "Log"},
        {kProgramSelect, 0.3f, Kind::Integer, 17.0f, ""},
        {kNone, 0.3f, Kind::Untouched, 0, ""},
        {kMasterSt, 1.0f, Kind::Text, 0, "Mono"},
        {kIRBal1, 0.29f, Kind::Number, 28.0f, ""}, // double precision: 28.9999991
        {kIRNorm2, 0.0f, Kind::Text, 0, "Off"},
        {kIRGain2, 0.5f, Kind::Number, 50.0f, ""},
        {kCropStrt2, 0.5f, Kind::Number, 0.0f, ""}, // IR2 lengths stay 0
        {kIRRev2, 1.0f, Kind::Text, 0, "Reversed"},
        {kIR2Fq1to, 0.0f, Kind::Text, 0, "Mod Off"},
        {kLFO1Rate, 0.5f, Kind::Number, 1.0f, ""},
        {kLFO2Rate, 1.0f, Kind::Number, 10.0f, ""},
        {kChrMFdB, 0.5f, Kind::Object, 0, ""},
        {kIRChain, 1.0f, Kind::Text, 0, "Chain"},
        {kIRChain, 0.0f, Kind::Text, 0, "Parallel"},
        {kDlyMLDry, 1.0f, Kind::Object, 0, ""},
        {kDlyMLkL, 1.0f, Kind::Text, 0, "On"},
        {kDly1LkR, 0.0f, Kind::Text, 0, "Off"},
        {kCommandAbout, 1.0f, Kind::Untouched, 0, ""},
    };
    // One DisplayInputs is reused, and only value changes per row. So every row sees program 17
    // and the same IR1 lengths.
    for (const Row& row : rows) {
        in.value = row.value;
        const DisplayValue d = parameter_display(row.index, in);
        EXPECT_EQ(d.kind, row.kind) << row.index;
        // Only the member that the kind uses is compared. Object and Untouched rows check the kind
        // alone.
        if (row.kind == Kind::Text) {
            EXPECT_EQ(d.text, row.text) << row.index;
        }
        if (row.kind == Kind::Number || row.kind == Kind::Decibel || row.kind == Kind::Integer) {
            EXPECT_FLOAT_EQ(d.number, row.number) << row.index;
        }
    }
    // With processing off a sweep target reads as 0.
    in.processing_enabled = false;
    // The same 0.4 gave Object in the table above, so here the processing flag, not the value,
    // decides the text.
    in.value = 0.4f;
    EXPECT_EQ(parameter_display(kIR1Fq1to, in).text, "Mod Off");
}

TEST(ParameterTable, ProgramSelectHitsEveryProgram) {
    // p/47 selects p for every p (p = 0 is 0.0, which selects nothing).
    EXPECT_FALSE(program_from_select_value(0.0f));
    // p / 47 in single precision may land just under p / 47 exactly. Each p is checked so that
    // such rounding never selects p - 1.
    for (int p = 1; p <= 47; ++p) {
        const float v = static_cast<float>(p) / 47.0f;
        EXPECT_EQ(program_from_select_value(v), p) << p;
    }
    // 0.5 × 47 = 23.5 selects 23, so between the exact steps the lower program wins.
    EXPECT_EQ(program_from_select_value(0.5f), 23);
    EXPECT_EQ(program_from_select_value(1.0f), 47);
    // 0.0009 selects nothing while 0.0011 already selects program 0. The cut lies between them,
    // not at zero itself.
    EXPECT_FALSE(program_from_select_value(0.0009f));
    EXPECT_EQ(program_from_select_value(0.0011f), 0);
    // Values above 1, including infinity, clamp to the last program, 47. NaN and negative values
    // select nothing.
    EXPECT_EQ(program_from_select_value(7.0f), 47);
    EXPECT_EQ(program_from_select_value(std::numeric_limits<float>::infinity()), 47);
    EXPECT_FALSE(program_from_select_value(std::nanf("")));
    EXPECT_FALSE(program_from_select_value(-0.5f));
}

// Arguments are the program's mix, the lock amount and the locked mix. A lock of 0 keeps the
// program's mix, and a lock of 1 takes the locked mix.
TEST(ParameterTable, EffectiveMix) {
    EXPECT_FLOAT_EQ(effective_mix(0.8f, 0.0f, 0.3f), 0.8f);
    EXPECT_FLOAT_EQ(effective_mix(0.8f, 1.0f, 0.3f), 0.3f);
    // A lock of 0.5 matches a linear blend: 0.8 × 0.5 + 0.2 × 0.5 = 0.5.
    EXPECT_FLOAT_EQ(effective_mix(0.8f, 0.5f, 0.2f), 0.5f);
}
