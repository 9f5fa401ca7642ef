#include "dsp/modulated_line_text.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace dsp_text {
namespace {

template <typename... Args> void format(char* text, int length, const char* pattern, Args... args) {
    if (text != nullptr && length > 0) std::snprintf(text, static_cast<size_t>(length), pattern, args...);
}

} // namespace

int truncate_to_int(double v) {
    if (!(v == v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

void string_convert_db(float level, char* text, int length) {
    const float a = std::fabs(level);
    if (a > 0.001f) {
        format(text, length, "%.1f dB", static_cast<double>(20.0f * log10f(a)));
    } else {
        format(text, length, "-oo dB");
    }
}

void percent_str(float value, char* text, int length) {
    format(text, length, "%i%%", truncate_to_int(value * 100.0f));
}

void hundredths_str(float value, char* text, int length) {
    format(text, length, "%i", truncate_to_int(value * 100.0f));
}

void ms_str(float ms, char* text, int length) {
    format(text, length, "%.1fms", static_cast<double>(ms));
}
void hz_str(float hz, char* text, int length) {
    format(text, length, "%.2fHz", static_cast<double>(hz));
}
void on_off_str(bool on, char* text, int length) {
    format(text, length, "%s", on ? "On" : "Off");
}
void int_str(int n, char* text, int length) {
    format(text, length, "%i", n);
}

void width_or_original_str(int n, char* text, int length) {
    if (n <= 0) {
        format(text, length, "Original");
    } else {
        format(text, length, "%i", n);
    }
}

} // namespace dsp_text
