#include "editor/unbuilt_pages/typed_value_parsers.h"

#include "dsp/biquad_filter.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace unbuilt_pages {

namespace {

constexpr float kHighestFreqAtFixedRate = 22050.f;
constexpr float kPanSideRange = 50.f;
constexpr float kCentre = 0.5f;
constexpr float kFloorDb = -80.f;

bool within(float v, float low, float high) {
    return v >= low && v <= high;
}

// The character at `index`, or 0 past the text's end.
char char_at(const char* text, std::size_t index) {
    const std::size_t length = std::strlen(text);
    return index < length ? text[index] : '\0';
}

// The pan side letter stands second or third ("5L", "30L").
bool side_letter(const char* text, char upper) {
    for (std::size_t i : {1u, 2u})
        if (std::toupper(static_cast<unsigned char>(char_at(text, i))) == upper) return true;
    return false;
}

float time_fraction(float ms, float full_scale) {
    if (ms <= 0.f) return 0.f;
    if (ms < full_scale) return ms / full_scale;
    return 1.f;
}

} // namespace

std::optional<float> parse_freq_mod_entry(const char* text, int internal_rate, bool host_rate_dependent) {
    std::optional<float> v = editor::read_typed_number(text);
    if (!v) return std::nullopt;
    *v = editor::typed_frequency_hz(*v);
    biquad_filter band;
    band.set_freq_fs(static_cast<float>(internal_rate));
    band.set_freq_max_f0(host_rate_dependent ? static_cast<float>(internal_rate / 2)
                                             : kHighestFreqAtFixedRate);
    band.set_freq_mod(4.f * *v); // the band takes the whole sweep range and keeps half
    return band.get_unity_range_freq_mod();
}

std::optional<float> parse_gain_mod_entry(const char* text) {
    const std::optional<float> v = editor::read_typed_number(text);
    if (!v) return std::nullopt;
    biquad_filter band;
    band.set_gain_db_mod(*v);
    return band.get_unity_range_gain_db_mod();
}

std::optional<float> parse_rate_percent_entry(const char* text) {
    const std::optional<float> v = editor::read_typed_number(text);
    if (!v || !within(*v, 0.f, 100.f)) return std::nullopt;
    return *v / 100.f;
}

std::optional<float> parse_phase_entry(const char* text) {
    const std::optional<float> v = editor::read_typed_number(text);
    if (!v || !within(*v, 0.f, 360.f)) return std::nullopt;
    return *v / 360.f;
}

float parse_pan_entry(const char* text) {
    const std::optional<float> v = editor::read_typed_number(text);
    if (!v || !within(*v, 0.f, kPanSideRange)) return kCentre;
    const double depth = *v;
    if (side_letter(text, 'L')) return static_cast<float>((depth / -kPanSideRange + 1.0) * 0.5);
    if (side_letter(text, 'R')) return static_cast<float>(depth / kPanSideRange * 0.5 + 0.5);
    return kCentre;
}

std::optional<float> parse_pan_mod_entry(const char* text) {
    const std::optional<float> v = editor::read_typed_number(text);
    if (!v || !within(*v, 0.f, kPanSideRange)) return std::nullopt;
    return *v / kPanSideRange;
}

std::optional<float> parse_lfo_entry(const char* text) {
    const std::optional<float> v = editor::read_typed_number(text);
    if (!v || static_cast<double>(*v) < 0.1 || *v > 10.f) return std::nullopt;
    return static_cast<float>(std::log10(10.0 * *v) / 2.0);
}

std::optional<float> parse_db_entry(const char* text) {
    const std::optional<float> v = editor::read_typed_number(text);
    if (!v) return std::nullopt;
    if (*v >= 0.f) return 1.f;
    if (*v <= kFloorDb) return 0.f;
    return static_cast<float>(std::pow(10.0, *v / 20.0));
}

std::optional<float> parse_time_0_10ms_entry(const char* text) {
    const std::optional<float> v = editor::read_typed_number(text);
    if (!v) return std::nullopt;
    return time_fraction(*v, 10.f);
}

std::optional<float> parse_time_0_20ms_entry(const char* text) {
    const std::optional<float> v = editor::read_typed_number(text);
    if (!v) return std::nullopt;
    return time_fraction(*v, 20.f);
}

std::optional<float> parse_rate_02_20hz_entry(const char* text) {
    const std::optional<float> v = editor::read_typed_number(text);
    if (!v || static_cast<double>(*v) < 0.2 || *v > 20.f) return std::nullopt;
    return static_cast<float>(std::log10(50.0 * *v) / 3.0);
}

} // namespace unbuilt_pages
