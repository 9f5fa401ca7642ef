#include "editor/unbuilt_pages/engine_page_values.h"

#include "dsp/biquad_filter.h"
#include "editor/frame/effect_for_editor.h"
#include "plugin/plugin_programs.h"
#include "plugin/parameter_ids.h"
#include "plugin/parameter_table.h"

namespace unbuilt_pages {

namespace {

// The program record's own field of a parameter (the stored value, as the record holds it).
float stored(const VST_Plugin_Program& program, int index) {
    return program.get_float(static_cast<std::size_t>(plugin::parameter_row(index)->offset));
}

// Record offsets of the delays' values that are no parameters.
struct DelayChannelFields {
    std::size_t tempo, numerator, denominator;
};
// [Delay][Channel].
using P = VST_Plugin_Program;
constexpr DelayChannelFields kDelayChannelOffsets[3][2] = {
    {{P::kDlyMLTempo, P::kDlyMLNum, P::kDlyMLDen}, {P::kDlyMRTempo, P::kDlyMRNum, P::kDlyMRDen}},
    {{P::kDly1LTempo, P::kDly1LNum, P::kDly1LDen}, {P::kDly1RTempo, P::kDly1RNum, P::kDly1RDen}},
    {{P::kDly2LTempo, P::kDly2LNum, P::kDly2LDen}, {P::kDly2RTempo, P::kDly2RNum, P::kDly2RDen}},
};

} // namespace

PageValues page_values_from(editor::EffectForEditor& effect, float ir2_eq_view_position) {
    PageValues v;
    for (int i = 0; i < kProgramParameterCount; ++i)
        v.parameters[static_cast<std::size_t>(i)] = effect.get_parameter(i);
    v.ableton_live = effect.live_host();

    const VST_Plugin_Program program = effect.program_record(effect.current_program());
    v.ir2_a_path = effect.slot_path(browser::Slot::Ir2A);
    v.ir2_b_path = effect.slot_path(browser::Slot::Ir2B);
    v.ir2_topology = stored(program, plugin::kIRTplgy2);
    v.lfo3_rate_stored = stored(program, plugin::kLFO3Rate);
    for (std::size_t d = 0; d < 3; ++d)
        for (std::size_t c = 0; c < 2; ++c) {
            const DelayChannelFields& f = kDelayChannelOffsets[d][c];
            v.delays[d][c] = {program.get_int(f.numerator), program.get_int(f.denominator),
                              program.get_float(f.tempo)};
        }

    v.ir2_length_ms = static_cast<float>(effect.ir2_full_length_ms());
    v.ir2_envelope_ms = static_cast<float>(effect.ir2_length_ms());
    v.ir2_normalisation_gain = effect.ir2_normalisation_gain();
    v.ir2_eq_view_position = ir2_eq_view_position;

    biquad_filter ir2;
    biquad_filter post;
    for (std::size_t b = 0; b < kBands; ++b) {
        const int band = static_cast<int>(b);
        if (effect.copy_band(editor::EqBank::Ir2, band, ir2))
            v.ir2_bands[b] = {ir2.get_freq_f0(),     ir2.get_freq_f0_end(), ir2.get_gain_db(),
                              ir2.get_gain_db_end(), ir2.get_q(),           ir2.get_mode_text_ret()};
        if (effect.copy_band(editor::EqBank::Master, band, post))
            v.post_bands[b] = {post.get_freq_f0(), post.get_freq_mod(),     post.get_freq_mod_phase(),
                               post.get_gain_db(), post.get_gain_db_mod(),  post.get_gain_db_mod_phase(),
                               post.get_q(),       post.get_mode_text_ret()};
    }
    if (effect.copy_band(editor::EqBank::Master, 0, post)) {
        v.lfo1_rate_hz = post.get_lfo1_rate_hz();
        v.lfo2_rate_hz = post.get_lfo2_rate_hz();
    }
    return v;
}

} // namespace unbuilt_pages
