// What the effect's neighbours (the editor's adapter, the tools) read and change of its state:
// copies taken, and stores made, under the lock that guards each part. The record lock is held
// only while records are copied or written, never through a preparation.
#include "dsp/biquad_filter.h"
#include "dsp/convolution_engine.h"
#include "plugin/effect/effect.h"

#include <cstring>

using namespace plugin;

VST_Plugin_Program VST_Plugin::copy_of_program(int index) {
    VST_Plugin_Program copy;
    if (index < 0 || index >= kNumPrograms) return copy;
    const RecordHold records(*this);
    copy.assign_words(program(index));
    return copy;
}

void VST_Plugin::edit_program(std::optional<int> index,
                              const std::function<void(VST_Plugin_Program&)>& edit) {
    if (index && (*index < 0 || *index >= kNumPrograms)) return;
    const RecordHold records(*this, RecordHold::Stores::bank);
    VST_Plugin_Program& r = index ? program(*index) : current();
    VST_Plugin_Program before;
    before.assign_words(r);
    VST_Plugin_Program edited;
    edited.assign_words(before);
    edit(edited);
    for (std::size_t offset = 0; offset < VST_Plugin_Program::kSize; offset += sizeof(std::int32_t))
        if (edited.get_int(offset) != before.get_int(offset)) r.set_int(offset, edited.get_int(offset));
}

std::string VST_Plugin::current_path(std::size_t offset) {
    const RecordHold records(*this);
    const auto* field = reinterpret_cast<const char*>(current().bytes() + offset);
    return std::string(field, strnlen(field, VST_Plugin_Program::kPathSize));
}

bool VST_Plugin::store_current_path(std::size_t offset, const std::string& path) {
    if (path.size() >= VST_Plugin_Program::kPathSize) return false;
    const RecordHold records(*this);
    store_path(current(), offset, path);
    return true;
}

bool VST_Plugin::copy_band_settings(Section bank, int band, biquad_filter& into) {
    if (band < 0 || band >= kNumBands) return false;
    const BandBank& filters = bank == Section::Master ? master_bands
                              : bank == Section::Ir1  ? ir1_.bands
                                                      : ir2_.bands;
    // setParameter and the IR thread reconfigure the band filters under the display lock.
    platform::ScopedLock vis(vis_data_lock);
    const auto& filter = filters[static_cast<std::size_t>(band)][0];
    if (!filter) return false;
    into.copy_settings(filter.get());
    return true;
}

VST_Plugin::DisplayCurves VST_Plugin::ir1_display_curves() {
    platform::ScopedLock vis(vis_data_lock);
    return ir1_.display;
}

VST_Plugin::PreparedIrs VST_Plugin::prepared_irs() const {
    PreparedIrs irs;
    irs.ir1_length = ir1_.length.load();
    irs.ir1_length_ms = ir1_.length_ms.load();
    irs.ir1_full_length_ms = ir1_.full_length_ms.load();
    irs.ir2_length_ms = ir2_.length_ms.load();
    irs.ir2_full_length_ms = ir2_.full_length_ms.load();
    irs.ir1_bit_depth = ir1_.bit_depth;
    irs.ir2_normalisation_gain = ir2_.normalisation_gain;
    irs.ir1_mixdown_preview = ir1_.mixdown_preview.load();
    return irs;
}

float VST_Plugin::output_meter(int channel) const {
    return (channel == 0 ? audio_.output_meter_left : audio_.output_meter_right)
        .load(std::memory_order_relaxed);
}

void VST_Plugin::apply_sample_rate_preference(SampleRatePreference preference) {
    // The preference and the change it makes are one rate change: a host's change cannot come
    // between them and apply the preference it read before. The audio path runs on beside it,
    // as beside a host's change, and reads the half-rate set whole.
    bool latency_changed = false;
    {
        platform::ScopedLock rates(rate_change_lock);
        rate_preference = preference;
        latency_changed = set_up_for_rate(getSampleRate());
    }
    // Told after the release, from inside the host's editor call as hosts expect.
    if (latency_changed) ioChanged();
}

std::uint64_t VST_Plugin::late_engine_handovers() const {
    return engine_1a ? engine_1a->get_late_handovers() : 0;
}
