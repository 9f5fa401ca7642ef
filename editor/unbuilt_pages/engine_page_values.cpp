#include "editor/unbuilt_pages/engine_page_values.h"

#include "dsp/biquad_filter.h"
#include "plugin/ir_eq_vst.h"

namespace unbuilt_pages {

namespace {

// Record offsets of the values that are no parameters.
constexpr std::size_t kIr2Topology = 592;
constexpr std::size_t kLfo3Rate = 568;
struct DelayChannelFields {
    std::size_t tempo, numerator, denominator;
};
// [Delay][Channel]; the IR2 right denominator lies away from its numerator.
constexpr DelayChannelFields kDelayFields[3][2] = {
    {{2864, 2868, 2872}, {2900, 2904, 2908}},
    {{1840, 1844, 1848}, {1888, 1892, 1896}},
    {{1928, 1932, 1936}, {1964, 1968, 2832}},
};

} // namespace

PageValues page_values_from(VST_Plugin& effect, float ir2_eq_view_position) {
    PageValues v;
    for (int i = 0; i < kProgramParameterCount; ++i)
        v.parameters[static_cast<std::size_t>(i)] = effect.getParameter(i);
    v.ableton_live = effect.host.live;

    const VST_Plugin_Program& program = effect.current();
    v.ir2_a_path = program.ir2_a_path();
    v.ir2_b_path = program.ir2_b_path();
    v.ir2_topology = program.get_float(kIr2Topology);
    v.lfo3_rate_stored = program.get_float(kLfo3Rate);
    for (std::size_t d = 0; d < 3; ++d)
        for (std::size_t c = 0; c < 2; ++c) {
            const DelayChannelFields& f = kDelayFields[d][c];
            v.delays[d][c] = {program.get_int(f.numerator), program.get_int(f.denominator),
                              program.get_float(f.tempo)};
        }

    v.ir2_length_ms = static_cast<float>(effect.ir2_full_length_ms.load());
    v.ir2_envelope_ms = static_cast<float>(effect.ir2_length_ms.load());
    v.ir2_normalisation_gain = effect.ir2_normalisation_gain;
    v.ir2_eq_view_position = ir2_eq_view_position;

    platform::ScopedLock vis(effect.vis_data_lock);
    for (std::size_t b = 0; b < kBands; ++b) {
        const biquad_filter& ir2 = *effect.ir2_bands[b][0];
        v.ir2_bands[b] = {ir2.get_freq_f0(),     ir2.get_freq_f0_end(), ir2.get_gain_db(),
                          ir2.get_gain_db_end(), ir2.get_q(),           ir2.get_mode_text_ret()};
        const biquad_filter& post = *effect.master_bands[b][0];
        v.post_bands[b] = {post.get_freq_f0(), post.get_freq_mod(),     post.get_freq_mod_phase(),
                           post.get_gain_db(), post.get_gain_db_mod(),  post.get_gain_db_mod_phase(),
                           post.get_q(),       post.get_mode_text_ret()};
    }
    v.lfo1_rate_hz = effect.master_bands[0][0]->get_lfo1_rate_hz();
    v.lfo2_rate_hz = effect.master_bands[0][0]->get_lfo2_rate_hz();
    return v;
}

} // namespace unbuilt_pages
