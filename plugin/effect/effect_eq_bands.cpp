// The EQ configuration of the IR banks and the master bank: which setter gets which program
// field. The EQ pass along the IR and the view coefficients are in effect_eq_pass.cpp.
#include "plugin/effect/effect.h"

#include "dsp/biquad_filter.h"
#include "dsp/value_mappings.h"
#include "plugin/ir1_records.h"
#include "plugin/plugin_programs.h"

#include <cmath>

using namespace plugin;

float VST_Plugin::max_f0() const {
    return rate_preference.load().normalisation_off ? static_cast<float>(processing_rate / 2) : 22050.0f;
}

// Band fields from band_base (on, mode, frequency, gain, Q) and sweep fields from sweep_base
// (frequency and gain targets).
void VST_Plugin::configure_ir_band(BandBank& bank, int band, int band_base, int sweep_base) {
    if (band < 0 || band >= kNumBands) return;
    biquad_filter_upsampling* f = bank[static_cast<size_t>(band)][0].get();
    if (f == nullptr) return;
    // The band settings are shared with the EQ pass and the display under the vis data lock;
    // the program is read under it too, so a configuration that began before a load switched
    // the program cannot overwrite the load's own.
    platform::ScopedLock vis(vis_data_lock);
    configure_ir_band_filter(*f, read_ir_band_fields(current(), band, band_base, sweep_base),
                             static_cast<float>(processing_rate), max_f0());
}

void VST_Plugin::update_ir1_filter_coeffs(int band) {
    configure_ir_band(ir1_.bands, band, kIR1Flt1, kIR1Fq1to);
    // The editor's view position (0 while there is no editor).
    update_ir1_filter_view_coeffs(editor_eq_view_position(1), ir1_.length);
}

void VST_Plugin::update_ir2_filter_coeffs(int band) {
    configure_ir_band(ir2_.bands, band, kIR2Flt1, kIR2Fq1to);
    update_ir2_filter_view_coeffs(editor_eq_view_position(2), ir2_.length);
}

void VST_Plugin::update_master_filter_coeffs(int band) {
    if (band < 0 || band >= kNumBands) return;
    biquad_filter_upsampling* f = master_bands[static_cast<size_t>(band)][0].get();
    if (f == nullptr) return;
    const int base = master_band(band, kMasterBandOn);
    // As the IR banks: the settings are shared with the editor under the vis data lock, and the
    // program is read under it too.
    platform::ScopedLock vis(vis_data_lock);
    VST_Plugin_Program& r = current();
    f->set_freq_fs(static_cast<float>(processing_rate));
    f->set_freq_max_f0(max_f0());
    f->set_unity_range_toggle(r.get_parameter(base + kMasterBandOn));
    f->set_unity_range_freq_f0(r.get_parameter(base + kMasterBandFreq));
    f->set_unity_range_freq_mod(r.get_parameter(base + kMasterBandFreqMod));
    f->set_unity_range_freq_mod_phase(r.get_parameter(base + kMasterBandFreqModPhase));
    f->set_unity_range_gain_db(r.get_parameter(base + kMasterBandGain));
    f->set_unity_range_gain_db_mod(r.get_parameter(base + kMasterBandGainMod));
    f->set_unity_range_gain_db_mod_phase(r.get_parameter(base + kMasterBandGainModPhase));
    f->set_unity_range_q(r.get_parameter(base + kMasterBandQ));
    f->set_unity_range_mode(r.get_parameter(base + kMasterBandMode));
    f->set_lfo1_rate_hz(unity_to_lfo_rate_hz(r.get_parameter(kLFO1Rate)));
    f->set_lfo2_rate_hz(unity_to_lfo_rate_hz(r.get_parameter(kLFO2Rate)));
    f->compute_coeffs();
    if (biquad_filter_upsampling* right = master_bands[static_cast<size_t>(band)][1].get())
        right->copy_settings(f);
}
