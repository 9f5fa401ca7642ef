#include "dsp/math_lookup.h"

#include "platform/module_statics.h"

#include <cmath>
#include <new>

namespace lookup_tables {
namespace {

constexpr double kInverseTwoPi = 0.15915494309189535;
constexpr float kTwoPi = 6.2831855f;

bool fill(vecops::AlignedFloats& table, double (*function)(double)) {
    try {
        table.reset(math_lookup::kTableSize);
    } catch (const std::bad_alloc&) {
        table.release();
        return false;
    }
    for (int i = 0; i < math_lookup::kTableSize; ++i) {
        const float angle = static_cast<float>(i) * (1.0f / 2048.0f) * kTwoPi;
        table[i] = static_cast<float>(function(static_cast<double>(angle)));
    }
    return true;
}

double sine(double a) {
    return std::sin(a);
}
double cosine(double a) {
    return std::cos(a);
}

} // namespace

float library_sin(float a) {
    return std::sin(a);
}
float library_cos(float a) {
    return std::cos(a);
}

bool fill_sine_table(vecops::AlignedFloats& table) {
    return fill(table, sine);
}
bool fill_cosine_table(vecops::AlignedFloats& table) {
    return fill(table, cosine);
}

float lookup(const vecops::AlignedFloats& table, float a, float (*fallback)(float)) {
    const double position = static_cast<double>(a) * 2048.0 * kInverseTwoPi;
    // The negated test also sends NaN to the fallback.
    if (table.empty() || !(position >= 0.0 && position < math_lookup::kTableSize)) return fallback(a);
    return table[static_cast<int>(position)];
}

float lookup_interp(const vecops::AlignedFloats& table, float a, float (*fallback)(float)) {
    const float position = static_cast<float>(static_cast<double>(a) * 2048.0 * kInverseTwoPi);
    if (table.empty() || !(position >= 0.0f && position < math_lookup::kTableSize - 1)) return fallback(a);
    const int i = static_cast<int>(position);
    return table[i] + (position - static_cast<float>(i)) * (table[i + 1] - table[i]);
}

} // namespace lookup_tables

math_lookup::math_lookup() {
    lookup_tables::fill_sine_table(sin_table_);
    lookup_tables::fill_cosine_table(cos_table_);
}

const math_lookup& math_lookup::shared() {
    // Read by the IR thread's band filters: kept while an effect is open at the process's exit.
    static platform::ModuleStatic<math_lookup> tables;
    return tables.get();
}

float math_lookup::sin_lookup(float a) const {
    return lookup_tables::lookup(sin_table_, a, lookup_tables::library_sin);
}
float math_lookup::cos_lookup(float a) const {
    return lookup_tables::lookup(cos_table_, a, lookup_tables::library_cos);
}
float math_lookup::sin_lookup_interp(float a) const {
    return lookup_tables::lookup_interp(sin_table_, a, lookup_tables::library_sin);
}
float math_lookup::cos_lookup_interp(float a) const {
    return lookup_tables::lookup_interp(cos_table_, a, lookup_tables::library_cos);
}
