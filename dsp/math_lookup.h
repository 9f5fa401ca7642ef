// Sine and cosine tables over two periods (angles 0 to just below 4 pi) for the band filters'
// oscillators; angles outside the tables, or tables that could not be allocated, fall back to
// the library functions.
#pragma once

#include "vecops/aligned.h"

class math_lookup {
  public:
    static constexpr int kTableSize = 4096;

    math_lookup(); // [any thread] never throws: a table that cannot be allocated stays absent
    // The one pair of tables every band filter reads (built on first use; read-only after).
    // [any thread]
    static const math_lookup& shared();
    math_lookup(const math_lookup&) = delete;
    math_lookup& operator=(const math_lookup&) = delete;

    // [any thread] the tables are read-only after construction.
    float sin_lookup(float a) const;
    float cos_lookup(float a) const;
    float sin_lookup_interp(float a) const;
    float cos_lookup_interp(float a) const;

    bool has_sin_table() const { return !sin_table_.empty(); }
    bool has_cos_table() const { return !cos_table_.empty(); }

  private:
    vecops::AlignedFloats sin_table_;
    vecops::AlignedFloats cos_table_;
};

namespace lookup_tables {

// Entry i holds sin (or cos) of i / 2048 x 2 pi: angle in single precision, the function in
// double precision, rounded to float. Returns false (table left empty) when memory is short.
bool fill_sine_table(vecops::AlignedFloats& table);
bool fill_cosine_table(vecops::AlignedFloats& table);

// The library functions the lookups fall back on.
float library_sin(float a);
float library_cos(float a);

// Nearest-lower entry of a two-period table, or sinf/cosf-style fallback(a) outside it.
float lookup(const vecops::AlignedFloats& table, float a, float (*fallback)(float));
// Linear interpolation between neighbouring entries, or fallback(a) outside the table.
float lookup_interp(const vecops::AlignedFloats& table, float a, float (*fallback)(float));

} // namespace lookup_tables
