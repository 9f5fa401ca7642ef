// The effect's side of the IR EQ: the EQ pass over IR1 during its preparation and the view
// coefficients the IR display draws, from the program's sweep fields and the IR1 bank.
#include "plugin/effect/effect.h"

#include "dsp/biquad_filter.h"
#include "plugin/eq_sweep_maths.h"
#include "plugin/plugin_programs.h"

using namespace plugin;

namespace {

EqBankView bank_view(const BandBank& bank) {
    EqBankView view{};
    for (std::size_t b = 0; b < 5; ++b)
        for (std::size_t c = 0; c < 4; ++c)
            view[b][c] = bank[b][c].get();
    return view;
}

// Sweep fields and curve switches of the IR1 or IR2 bands, from the record itself: the IR thread
// must not go through the host's getParameter, which answers 0 while processing is off.
EqBankFields sweep_fields(const VST_Plugin_Program& record, int sweep_base, int freq_curve_base,
                          int gain_curve_base) {
    EqBankFields fields;
    for (int b = 0; b < 5; ++b) {
        const int i = sweep_base + kIrSweepStride * b;
        fields[static_cast<std::size_t>(b)] = {
            record.get_parameter(i + kSweepFreqStart), record.get_parameter(i + kSweepFreqEnd),
            record.get_parameter(i + kSweepGainStart), record.get_parameter(i + kSweepGainEnd),
            record.get_parameter(freq_curve_base + b), record.get_parameter(gain_curve_base + b)};
    }
    return fields;
}

} // namespace

void VST_Plugin::process_ir1_biquad_filters_inplace(float** channels, int length, int channel_count,
                                                    const vecops::StopRequest& stop) {
    // The bands' settings are written by other threads under the vis data lock: the pass works on
    // a copy taken under it, so a setting changed meanwhile waits for the next preparation.
    BandBank pass;
    const EqBankFields fields = sweep_fields(current(), kIR1Fq1to, kEQ1Frq1S, kEQ1Gn1S);
    {
        platform::ScopedLock vis(vis_data_lock);
        for (std::size_t b = 0; b < 5; ++b)
            for (std::size_t c = 0; c < 4; ++c) {
                pass[b][c] = std::make_unique<biquad_filter_upsampling>();
                if (ir1_.bands[b][0]) pass[b][c]->copy_settings(ir1_.bands[b][0].get());
            }
    }
    // Asked before every block of the pass: also whether to stop.
    run_eq_pass(bank_view(pass), fields, channels, length, channel_count, static_cast<int>(host_rate), [&] {
        stop.check();
        return current().get_parameter(kIR1Flt) > 0.0f;
    });
}

void VST_Plugin::update_ir1_filter_view_coeffs(float position, int length) {
    if (length < 1) return;
    const EqBankFields fields = sweep_fields(current(), kIR1Fq1to, kEQ1Frq1S, kEQ1Gn1S);
    platform::ScopedLock vis(vis_data_lock);
    compute_view_coefficients(bank_view(ir1_.bands), fields, position, length);
}

void VST_Plugin::update_ir2_filter_view_coeffs(float position, int length) {
    if (length < 1) return;
    const EqBankFields fields = sweep_fields(current(), kIR2Fq1to, kEQ2Frq1S, kEQ2Gn1S);
    platform::ScopedLock vis(vis_data_lock);
    compute_view_coefficients(bank_view(ir2_.bands), fields, position, length);
}
