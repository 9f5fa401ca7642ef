// What one IR1 preparation reads of a program: its file paths, the preparation's settings and
// the EQ's band and sweep fields, read from one record at one time, so that the IR it prepares
// is that program's as stored and never half of one program and half of another. The band
// fields configure a filter as the effect's own IR1 bank is configured from the same record.
#pragma once

#include "plugin/eq_sweep_maths.h"
#include "plugin/ir_preparation.h"
#include "plugin/parameter_ids.h"

#include <array>
#include <string>

class VST_Plugin_Program;
class biquad_filter_upsampling;

namespace plugin {

// The stored 0..1 fields of one IR EQ band that configure its filter.
struct IrBandFields {
    float on = 0.0f;
    float mode = 0.0f;
    float freq = 0.0f;
    float gain = 0.0f;
    float q = 0.0f;
    float freq_target = 0.0f;
    float gain_target = 0.0f;
};

struct Ir1Records {
    std::string path_a, path_b;
    Ir1PreparationSettings settings;
    EqBankFields sweeps{};
    std::array<IrBandFields, kNumEqBands> bands{};
};

// Each reads the record word by word (other threads store into it meanwhile): a caller that
// needs the fields of one time reads them where no program load can store. [any thread]
Ir1Records read_ir1_records(const VST_Plugin_Program& record);
// Band `band` (0..4) of the bank whose bands begin at `band_base` and sweeps at `sweep_base`.
IrBandFields read_ir_band_fields(const VST_Plugin_Program& record, int band, int band_base, int sweep_base);
// The sweep fields and curve switches of the bank whose sweeps begin at `sweep_base`.
EqBankFields read_sweep_fields(const VST_Plugin_Program& record, int sweep_base, int freq_curve_base,
                               int gain_curve_base);

// Configures `filter` from `fields` at processing rate `rate`, its frequencies up to `max_f0`;
// the filter keeps its mode restriction. [the filter's owner]
void configure_ir_band_filter(biquad_filter_upsampling& filter, const IrBandFields& fields, float rate,
                              float max_f0);

} // namespace plugin
