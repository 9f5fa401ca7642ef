// The effect's side of the IR EQ: the EQ pass over IR1 during its preparation and the view
// coefficients the IR display draws, from the program's sweep fields and the IR1 bank.
#include "plugin/effect/effect.h"

#include "dsp/biquad_filter.h"
#include "plugin/eq_sweep_maths.h"
#include "plugin/ir1_records.h"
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

} // namespace

void VST_Plugin::process_ir1_biquad_filters_inplace(float** channels, int length, int channel_count,
                                                    const Ir1Records& records,
                                                    const vecops::StopRequest& stop) {
    // The pass works on copies of the bank's filters, configured from the records the
    // preparation read: the bank itself follows the current program, which another thread may
    // have moved on since, and its settings are written by other threads under the vis data lock.
    BandBank pass;
    {
        platform::ScopedLock vis(vis_data_lock);
        for (std::size_t b = 0; b < 5; ++b)
            for (std::size_t c = 0; c < 4; ++c) {
                pass[b][c] = std::make_unique<biquad_filter_upsampling>();
                if (ir1_.bands[b][0]) {
                    pass[b][c]->copy_settings(ir1_.bands[b][0].get());
                    pass[b][c]->set_mode_restrict(ir1_.bands[b][0]->get_mode_restrict());
                }
            }
    }
    const float rate = static_cast<float>(processing_rate);
    const float highest = max_f0();
    for (std::size_t b = 0; b < 5; ++b)
        for (std::size_t c = 0; c < 4; ++c)
            configure_ir_band_filter(*pass[b][c], records.bands[b], rate, highest);
    // Asked before every block of the pass: whether to stop.
    run_eq_pass(bank_view(pass), records.sweeps, channels, length, channel_count, static_cast<int>(host_rate),
                [&] {
                    stop.check();
                    return true;
                });
}

void VST_Plugin::update_ir1_filter_view_coeffs(float position, int length) {
    if (length < 1) return;
    const EqBankFields fields = read_sweep_fields(current(), kIR1Fq1to, kEQ1Frq1S, kEQ1Gn1S);
    platform::ScopedLock vis(vis_data_lock);
    compute_view_coefficients(bank_view(ir1_.bands), fields, position, length);
}

void VST_Plugin::update_ir2_filter_view_coeffs(float position, int length) {
    if (length < 1) return;
    const EqBankFields fields = read_sweep_fields(current(), kIR2Fq1to, kEQ2Frq1S, kEQ2Gn1S);
    platform::ScopedLock vis(vis_data_lock);
    compute_view_coefficients(bank_view(ir2_.bands), fields, position, length);
}
