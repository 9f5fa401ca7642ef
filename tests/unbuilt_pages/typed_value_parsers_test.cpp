// Typed values of the unbuilt sections: each parser's accepted range and mapping as a case
// table, and the texts that are no number (empty, blank, letters, nan, inf) sending nothing.
#include "editor/unbuilt_pages/typed_value_parsers.h"

#include "dsp/value_mappings.h"
#include "gui/text_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace unbuilt_pages;
using Parser = std::optional<float> (*)(const char*);

struct Case {
    const char* name;
    Parser parse;
    const char* text;
    std::optional<float> sent;
};

std::optional<float> gain_mod(const char* t) {
    return parse_gain_mod_entry(t);
}

const std::vector<Case> kCases = {
    {"gain mod -10 dB", gain_mod, "-10", -0.5f},
    {"gain mod beyond 20 dB is no depth", gain_mod, "25", 0.f},
    {"gain mod 20 dB", gain_mod, "20", 1.f},
    {"percent", parse_rate_percent_entry, "25", 0.25f},
    {"percent ends included", parse_rate_percent_entry, "100", 1.f},
    {"percent above", parse_rate_percent_entry, "100.5", std::nullopt},
    {"percent below", parse_rate_percent_entry, "-1", std::nullopt},
    {"phase", parse_phase_entry, "90", 0.25f},
    {"phase 360", parse_phase_entry, "360", 1.f},
    {"phase above", parse_phase_entry, "361", std::nullopt},
    {"pan mod", parse_pan_mod_entry, "25", 0.5f},
    {"pan mod above", parse_pan_mod_entry, "51", std::nullopt},
    {"lfo 1 Hz", parse_lfo_entry, "1", 0.5f},
    {"lfo 0.1 Hz", parse_lfo_entry, "0.1", 0.f},
    {"lfo 10 Hz", parse_lfo_entry, "10", 1.f},
    {"lfo below", parse_lfo_entry, "0.09", std::nullopt},
    {"lfo zero", parse_lfo_entry, "0", std::nullopt},
    {"lfo above", parse_lfo_entry, "10.5", std::nullopt},
    {"db above 0", parse_db_entry, "3", 1.f},
    {"db 0", parse_db_entry, "0", 1.f},
    {"db -6", parse_db_entry, "-6", static_cast<float>(std::pow(10.0, -6.0 / 20.0))},
    {"db -80", parse_db_entry, "-80", 0.f},
    {"db -90", parse_db_entry, "-90", 0.f},
    {"10 ms half", parse_time_0_10ms_entry, "5", 0.5f},
    {"10 ms negative", parse_time_0_10ms_entry, "-3", 0.f},
    {"10 ms at top", parse_time_0_10ms_entry, "10", 1.f},
    {"10 ms above", parse_time_0_10ms_entry, "40", 1.f},
    {"20 ms", parse_time_0_20ms_entry, "5", 0.25f},
    {"20 ms at top", parse_time_0_20ms_entry, "20", 1.f},
    {"rate 0.2 Hz", parse_rate_02_20hz_entry, "0.2", 1.f / 3.f},
    {"rate 20 Hz", parse_rate_02_20hz_entry, "20", 1.f},
    {"rate 2 Hz", parse_rate_02_20hz_entry, "2", 2.f / 3.f},
    {"rate below", parse_rate_02_20hz_entry, "0.19", std::nullopt},
    {"rate above", parse_rate_02_20hz_entry, "21", std::nullopt},
    {"number then text", parse_rate_percent_entry, "40 %", 0.4f},
    {"leading blanks", parse_rate_percent_entry, "   40", 0.4f},
};

TEST(TypedValueParsers, CaseTable) {
    for (const Case& c : kCases) {
        const std::optional<float> got = c.parse(c.text);
        ASSERT_EQ(got.has_value(), c.sent.has_value()) << c.name;
        if (got) {
            EXPECT_NEAR(*got, *c.sent, 1e-6f) << c.name;
        }
    }
}

// Mended: an empty or blank field, letters, nan and inf send nothing (not 0, and from the dB
// parser not 1), from every parser that answers numbers.
TEST(TypedValueParsers, TextsThatAreNoNumberSendNothing) {
    const std::vector<Parser> parsers = {gain_mod,
                                         parse_rate_percent_entry,
                                         parse_phase_entry,
                                         parse_pan_mod_entry,
                                         parse_lfo_entry,
                                         parse_db_entry,
                                         parse_time_0_10ms_entry,
                                         parse_time_0_20ms_entry,
                                         parse_rate_02_20hz_entry,
                                         [](const char* t) { return parse_freq_mod_entry(t, 48000, false); }};
    for (const char* text : {"", "   ", "abc", "nan", "inf", "-inf", "NAN", "1e40"})
        for (std::size_t i = 0; i < parsers.size(); ++i)
            EXPECT_FALSE(parsers[i](text).has_value()) << "parser " << i << " text \"" << text << "\"";
}

// Mended: a long text is read as typed; its 25th character is not changed to a zero digit
// (which turned a padded 5 of 24 characters into 50, and one of 25 into 0).
TEST(TypedValueParsers, LongTextsAreReadAsTyped) {
    const std::string padded24 = std::string(23, ' ') + "5";
    const std::string padded25 = std::string(24, ' ') + "5";
    EXPECT_FLOAT_EQ(*parse_rate_percent_entry(padded24.c_str()), 0.05f);
    EXPECT_FLOAT_EQ(*parse_rate_percent_entry(padded25.c_str()), 0.05f);
    EXPECT_FLOAT_EQ(*parse_time_0_20ms_entry("10.00000000000000000000009"), 0.5f);
}

TEST(TypedValueParsers, PanReadsSideAndDepthElseCentre) {
    const struct {
        const char* text;
        float sent;
    } cases[] = {{"30L", 0.2f},  {"5r", 0.55f},  {"50R", 1.f},   {"0L", 0.5f},
                 {"60L", 0.5f},  {"5.5L", 0.5f}, {"L30", 0.5f},  {"Centre", 0.5f},
                 {"", 0.5f},     {"   ", 0.5f},  {"30", 0.5f},   {"nanL", 0.5f},
                 {"infR", 0.5f}, {"-5L", 0.5f},  {"12 L", 0.5f}, {" 5L", 0.45f}};
    for (const auto& c : cases)
        EXPECT_NEAR(parse_pan_entry(c.text), c.sent, 1e-6f) << c.text;
}

TEST(TypedValueParsers, FrequencyModulationDepth) {
    const auto depth_hz = [](const char* text, int rate, bool dependent) {
        const float top = dependent ? static_cast<float>(rate / 2) : 22050.f;
        return log_extend_low_unity_range(*parse_freq_mod_entry(text, rate, dependent)) * top;
    };
    // Below 20 the text is kHz: 5 is 5 kHz, a sweep of 20 kHz whose half is kept.
    EXPECT_NEAR(depth_hz("5", 48000, false), 10000.f, 1.f);
    EXPECT_FLOAT_EQ(*parse_freq_mod_entry("5", 48000, false), *parse_freq_mod_entry("5000", 48000, false));
    EXPECT_NEAR(depth_hz("20", 48000, false), 40.f, 0.01f);
    // The sweep stops at the band's top frequency: 22050 Hz, or half the rate when it depends on it.
    EXPECT_NEAR(depth_hz("15000", 96000, false), 22050.f / 2, 1.f);
    EXPECT_NEAR(depth_hz("15000", 96000, true), 48000.f / 2, 1.f);
    for (const char* none : {"0.01", "0", "-3", "-3000"})
        EXPECT_FLOAT_EQ(*parse_freq_mod_entry(none, 48000, false), 0.f) << none;
}

TEST(TypedValueParsers, ProcessTypedEntrySendsOnlyFromATextFieldWithANumber) {
    std::vector<std::pair<int, float>> sent;
    const auto send = [&](int index, float value) { sent.emplace_back(index, value); };
    VSTGUI::CTextEdit field(VSTGUI::CRect(0, 0, 40, 12), nullptr, 0, "50");
    process_typed_entry(&field, 241, parse_rate_percent_entry, send);
    field.setText("");
    process_typed_entry(&field, 241, parse_rate_percent_entry, send);
    process_typed_entry(nullptr, 241, parse_rate_percent_entry, send);
    VSTGUI::CParamDisplay display(VSTGUI::CRect(0, 0, 40, 12));
    process_typed_entry(&display, 241, parse_rate_percent_entry, send);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 241);
    EXPECT_FLOAT_EQ(sent[0].second, 0.5f);
}

} // namespace
