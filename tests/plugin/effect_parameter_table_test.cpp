// The parameter index space as tables: names, labels, IR requests, EQ updates, display forms.
#include "plugin/parameter_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

using namespace plugin;
using Kind = DisplayValue::Kind;

TEST(ParameterTable, NamesCoverTheIndexSpace) {
    struct Row {
        int index;
        const char* name;
    };
    const Row rows[] = {
        {0, "Gain"},       {1, "ReverbMix1"}, {23, "IR1Flt"},    {24, "IR1Flt1"},   {48, "IR1Q5"},
        {49, "IR1Fq1to"},  {78, "IR1Gn5en"},  {79, "MixLock"},   {80, "EQ1Frq1S"},  {99, "EQ2Gn5S"},
        {100, "Prog#Sel"}, {101, ""},         {102, "IR1/2Mix"}, {133, "IR2Flt"},   {188, "IR2Gn5en"},
        {189, "LFO1Rate"}, {192, "Filters"},  {193, "Filter#1"}, {207, "Gain #2"},  {237, "Q #5"},
        {238, "ChrMFdB"},  {261, "Chr2Tgle"}, {262, "IRChain"},  {263, "DlyMLDry"}, {277, "DlyM-LkR"},
        {278, "Dly1LDry"}, {305, "Dly2RWet"}, {307, "Dly2-LkR"}, {308, ""},         {-1, ""}};
    for (const Row& row : rows)
        EXPECT_EQ(parameter_name(row.index), row.name) << row.index;
    // Every field index has a name of its own.
    std::set<std::string> seen;
    for (int i = 0; i < kNumParameterFields; ++i)
        if (i != kParamNone) {
            EXPECT_TRUE(seen.insert(std::string(parameter_name(i))).second) << i;
        }
    EXPECT_EQ(seen.size(), 307u);
}

TEST(ParameterTable, Labels) {
    struct Row {
        int index;
        const char* label; // nullptr: untouched
    };
    const Row rows[] = {
        {0, "dB"},      {1, "%"},       {2, "state"},   {4, "state"},   {5, "dB"},      {6, "dB"},
        {7, "%"},       {8, "ms"},      {11, "ms"},     {14, "dB"},     {17, "amt"},    {20, "state"},
        {24, "state"},  {25, "type"},   {26, "Hz"},     {27, "dB"},     {28, "amt"},    {49, "Hz"},
        {50, "ms"},     {52, "dB"},     {54, "ms"},     {79, nullptr},  {80, "state"},  {100, nullptr},
        {101, nullptr}, {103, "amt"},   {107, "deg"},   {112, "dB"},    {115, "deg"},   {116, "state"},
        {117, "%"},     {189, "Hz"},    {191, "Hz"},    {196, "Hz"},    {197, "deg"},   {199, "dB"},
        {201, "amt"},   {238, ""},      {244, ""},      {245, "state"}, {253, "state"}, {254, ""},
        {263, "dB"},    {264, "state"}, {265, "ms"},    {266, "Hz"},    {267, "amt"},   {268, "amt"},
        {269, "dB"},    {275, "dB"},    {276, "state"}, {277, "state"}, {278, "dB"},    {291, nullptr},
        {292, nullptr}, {306, nullptr}, {307, nullptr}, {308, nullptr}, {-5, nullptr}};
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
    const std::pair<int, R> requests[] = {
        {0, R::None},         {1, R::None},   {3, R::None},   {4, R::Ir1},           {5, R::Ir1},
        {6, R::None},         {7, R::Ir1},    {22, R::Ir1},   {23, R::Ir1},          {24, R::Ir1WhenEqOn},
        {78, R::Ir1WhenEqOn}, {79, R::None},  {80, R::Ir1},   {85, R::Ir2},          {90, R::Ir1},
        {99, R::Ir2},         {100, R::None}, {109, R::None}, {110, R::Ir2},         {112, R::None},
        {116, R::None},       {117, R::Ir2},  {133, R::Ir2},  {134, R::Ir2WhenEqOn}, {188, R::Ir2WhenEqOn},
        {189, R::None},       {262, R::None}, {309, R::None}, {310, R::Ir1},         {314, R::Ir1},
        {319, R::Ir2},        {323, R::Ir2}};
    for (auto [index, request] : requests)
        EXPECT_EQ(parameter_ir_request(index), request) << index;

    using B = EqUpdate::Bank;
    const std::tuple<int, B, int> updates[] = {
        {23, B::None, 0},  {24, B::Ir1, 0},     {48, B::Ir1, 4},
        {49, B::Ir1, 0},   {78, B::Ir1, 4},     {134, B::Ir2, 0},
        {159, B::Ir2, 0},  {188, B::Ir2, 4},    {189, B::MasterAllBands, 0},
        {191, B::None, 0}, {193, B::Master, 0}, {237, B::Master, 4}};
    for (auto [index, bank, band] : updates) {
        const EqUpdate u = parameter_eq_update(index);
        EXPECT_EQ(u.bank, bank) << index;
        if (bank != B::None) {
            EXPECT_EQ(u.band, band) << index;
        }
    }
}

TEST(ParameterTable, ChorusAndDelayFields) {
    EXPECT_FALSE(parameter_chorus_field(237));
    EXPECT_EQ(parameter_chorus_field(238)->section, Section::Master);
    EXPECT_EQ(parameter_chorus_field(253)->field, 7);
    EXPECT_EQ(parameter_chorus_field(254)->section, Section::Ir2);

    using K = DelayField::Kind;
    struct Row {
        int index;
        Section section;
        K kind;
        int channel;
    };
    const Row rows[] = {{263, Section::Master, K::Dry, 0},
                        {264, Section::Master, K::Toggle, 0},
                        {269, Section::Master, K::Wet, 0},
                        {270, Section::Master, K::Toggle, 1},
                        {274, Section::Master, K::FeedbackOpposite, 1},
                        {277, Section::Master, K::TempoLock, 1},
                        {278, Section::Ir1, K::Dry, 0},
                        {280, Section::Ir1, K::ModDepth, 0},
                        {291, Section::Ir1, K::TempoLock, 0},
                        {293, Section::Ir2, K::Dry, 0},
                        {301, Section::Ir2, K::ModDepth, 1},
                        {307, Section::Ir2, K::TempoLock, 1}};
    for (const Row& row : rows) {
        const auto field = parameter_delay_field(row.index);
        ASSERT_TRUE(field) << row.index;
        EXPECT_EQ(field->section, row.section) << row.index;
        EXPECT_EQ(field->kind, row.kind) << row.index;
        EXPECT_EQ(field->channel, row.channel) << row.index;
    }
    EXPECT_FALSE(parameter_delay_field(262));
    EXPECT_FALSE(parameter_delay_field(308));
}

TEST(ParameterTable, DisplayForms) {
    DisplayInputs in;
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
    const Row rows[] = {
        {0, 0.5f, Kind::Decibel, 1.0f, ""},
        {0, 0.0f, Kind::Decibel, 0.0f, ""},
        {1, 0.29f, Kind::Number, 29.0f, ""},        // single precision rounds 100 x 0.29f up to 29
        {1, std::nanf(""), Kind::Number, 0.0f, ""}, // a host may send any float
        {7, 1e30f, Kind::Number, 2147483647.0f, ""},
        {2, 1.0f, Kind::Text, 0, "On"},
        {3, 0.0f, Kind::Text, 0, "Off"},
        {4, 0.0f, Kind::Text, 0, "Parallel Stereo"},
        {4, 1.0f, Kind::Text, 0, "Mono to Stereo"},
        {4, 0.5f, Kind::Text, 0, "True Stereo"},
        {5, 1.0f, Kind::Decibel, 0.5f, ""},
        {5, 0.0f, Kind::Text, 0, "Off"},
        {6, 0.3f, Kind::Object, 0, ""},
        {7, 0.5f, Kind::Number, 100.0f, ""},
        {8, 0.5f, Kind::Number, 1000.0f, ""},
        {10, 1.0f, Kind::Text, 0, "Reversed"},
        {10, 0.0f, Kind::Text, 0, "Normal"},
        {11, 0.5f, Kind::Number, 250.0f, ""},
        {12, 0.5f, Kind::Number, 500.0f, ""},
        {14, 1.0f, Kind::Decibel, 1.0f, ""},
        {17, 0.25f, Kind::Number, 0.25f, ""},
        {20, 1.0f, Kind::Text, 0, "Shape 1"},
        {21, 0.0f, Kind::Text, 0, "Shape 2"},
        {26, 0.2f, Kind::Object, 0, ""},
        {49, 0.0f, Kind::Text, 0, "Mod Off"},
        {49, 0.4f, Kind::Object, 0, ""},
        {50, 0.5f, Kind::Number, 500.0f, ""},
        {52, 0.0f, Kind::Text, 0, "Mod Off"},
        {79, 1.0f, Kind::Untouched, 0, ""},
        {80, 0.0f, Kind::Text, 0, "Lin"},
        {99, 0.01f, Kind::Text, 0, "Log"},
        {100, 0.3f, Kind::Integer, 17.0f, ""},
        {101, 0.3f, Kind::Untouched, 0, ""},
        {104, 1.0f, Kind::Text, 0, "Mono"},
        {105, 0.29f, Kind::Number, 28.0f, ""}, // double precision: 28.9999991
        {111, 0.0f, Kind::Text, 0, "Off"},
        {112, 0.5f, Kind::Number, 50.0f, ""},
        {118, 0.5f, Kind::Number, 0.0f, ""}, // IR2 lengths stay 0
        {120, 1.0f, Kind::Text, 0, "Reversed"},
        {159, 0.0f, Kind::Text, 0, "Mod Off"},
        {189, 0.5f, Kind::Number, 1.0f, ""},
        {190, 1.0f, Kind::Number, 10.0f, ""},
        {238, 0.5f, Kind::Object, 0, ""},
        {262, 1.0f, Kind::Text, 0, "Chain"},
        {262, 0.0f, Kind::Text, 0, "Parallel"},
        {263, 1.0f, Kind::Object, 0, ""},
        {276, 1.0f, Kind::Text, 0, "On"},
        {292, 0.0f, Kind::Text, 0, "Off"},
        {308, 1.0f, Kind::Untouched, 0, ""},
    };
    for (const Row& row : rows) {
        in.value = row.value;
        const DisplayValue d = parameter_display(row.index, in);
        EXPECT_EQ(d.kind, row.kind) << row.index;
        if (row.kind == Kind::Text) {
            EXPECT_EQ(d.text, row.text) << row.index;
        }
        if (row.kind == Kind::Number || row.kind == Kind::Decibel || row.kind == Kind::Integer) {
            EXPECT_FLOAT_EQ(d.number, row.number) << row.index;
        }
    }
    // With processing off a sweep target reads as 0.
    in.processing_enabled = false;
    in.value = 0.4f;
    EXPECT_EQ(parameter_display(49, in).text, "Mod Off");
}

TEST(ParameterTable, ProgramSelectHitsEveryProgram) {
    // p/47 selects p for every p (p = 0 is 0.0, which selects nothing).
    EXPECT_FALSE(program_from_select_value(0.0f));
    for (int p = 1; p <= 47; ++p) {
        const float v = static_cast<float>(p) / 47.0f;
        EXPECT_EQ(program_from_select_value(v), p) << p;
    }
    EXPECT_EQ(program_from_select_value(0.5f), 23);
    EXPECT_EQ(program_from_select_value(1.0f), 47);
    EXPECT_FALSE(program_from_select_value(0.0009f));
    EXPECT_EQ(program_from_select_value(0.0011f), 0);
    EXPECT_EQ(program_from_select_value(7.0f), 47);
    EXPECT_EQ(program_from_select_value(std::numeric_limits<float>::infinity()), 47);
    EXPECT_FALSE(program_from_select_value(std::nanf("")));
    EXPECT_FALSE(program_from_select_value(-0.5f));
}

TEST(ParameterTable, EffectiveMix) {
    EXPECT_FLOAT_EQ(effective_mix(0.8f, 0.0f, 0.3f), 0.8f);
    EXPECT_FLOAT_EQ(effective_mix(0.8f, 1.0f, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(effective_mix(0.8f, 0.5f, 0.2f), 0.5f);
}
