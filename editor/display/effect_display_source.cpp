/*
 * Answers the IR display's questions from the live effect. Visual data is copied under the
 * effect's vis_data_lock, and lengths and the preview flag are read through atomic loads.
 * Parameter writes go straight to the effect's setParameter. Dropped files are handed to a slot
 * engine that this source builds on the same effect and owns.
 */
#include "dsp/biquad_filter.h"
#include "editor/browser/slot_selection.h"
#include "editor/display/display_links.h"
#include "plugin/effect/effect.h"

#include <mutex>

namespace display {

// The slot engine is created once and lives as long as this source, so slots() always returns the
// same object.
EffectDisplaySource::EffectDisplaySource(VST_Plugin& effect)
    : effect_(effect), slots_(std::make_unique<browser::EffectSlotEngine>(effect)) {}

EffectDisplaySource::~EffectDisplaySource() = default;

float EffectDisplaySource::get_parameter(int index) {
    return effect_.getParameter(index);
}

void EffectDisplaySource::set_parameter(int index, float value) {
    effect_.setParameter(index, value);
}

void EffectDisplaySource::copy_ir1_display(DisplayArrays& out) {
    // The lock is held for the whole copy, so all four channel arrays come from one consistent
    // state.
    std::lock_guard lock(effect_.vis_data_lock);
    for (size_t channel = 0; channel < out.size(); ++channel)
        out[channel] = effect_.ir1_display[channel];
}

void EffectDisplaySource::copy_ir1_bands(biquad_filter* const* copies) {
    std::lock_guard lock(effect_.vis_data_lock);
    for (size_t band = 0; band < static_cast<size_t>(kBands); ++band)
        if (copies[band] && effect_.ir1_bands[band][0])
            copies[band]->copy_settings(effect_.ir1_bands[band][0].get());
}

int EffectDisplaySource::ir1_band_mode(int band) {
    // at() throws std::out_of_range for a band outside the array. A band with no filter reports
    // peaking mode.
    const auto& filter = effect_.ir1_bands.at(static_cast<size_t>(band))[0];
    return filter ? filter->get_mode() : biquad_filter::kPeaking;
}

bool EffectDisplaySource::mixdown_preview() {
    return effect_.ir1_mixdown_preview.load();
}

int EffectDisplaySource::ir1_length_ms() {
    return effect_.ir1_length_ms.load();
}

int EffectDisplaySource::ir2_length_ms() {
    return effect_.ir2_length_ms.load();
}

bool EffectDisplaySource::host_rate_dependent() {
    // host_rate_dependent is answered from the normalisation_off flag of the rate preference.
    return effect_.rate_preference.normalisation_off;
}

int EffectDisplaySource::internal_sample_rate() {
    return effect_.get_vst_sample_rate();
}

browser::SlotEngine& EffectDisplaySource::slots() {
    return *slots_;
}

} // namespace display
