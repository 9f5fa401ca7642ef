// The binding of parameter values to controls: for one index, every control that shows it gets
// the effect's current value (in display units where a field shows them), the IR display is
// marked out of date where it shows the parameter, and every touched view is queued. [UI]
// A binding acts only when every control it writes exists.
#include "editor/frame/sd_editor.h"

#include "dsp/biquad_filter.h"
#include "irfile/levels.h"
#include "plugin/effect_constants.h"
#include "plugin/plugin_programs.h"
#include "plugin/parameter_ids.h"

#include <initializer_list>

using namespace VSTGUI;
using namespace editor;

namespace {

constexpr int kBands = 5;
constexpr int kTopologyIndex1 = plugin::kIRTplgy1;
constexpr int kTopologyIndex2 = plugin::kIRTplgy2;
constexpr int kMixLockIndex = plugin::kMixLock;
// The pre-delay field shows 500 ms times the value: 0.5 shows 250.
constexpr float kPreDelayMs = 500.0f;
// The fields of one IR1 EQ band, in the order of its parameter indices.
enum class BandRole : int { On, Mode, Frequency, Gain, Q };
// Five roles per band, so offset % stride gives the role and offset / stride gives the band.
static_assert(static_cast<int>(BandRole::Q) + 1 == plugin::kIrBandStride);

// The menu entry of a topology value: 0 parallel, 1 true stereo, 2 mono to stereo.
float topology_entry(float v) {
    // Exactly 0 maps to entry 0, exactly 1 to entry 2, and any other value, such as 0.5, to entry
    // 1.
    if (v == 0.0f) return 0.0f;
    if (v == 1.0f) return 2.0f;
    return 1.0f;
}

// Section switches of the built display container bound with their parameter.
struct SwitchOf {
    int index;
    int tag;
};
using namespace plugin;
// Used only on the generic path: an index listed here also needs its section switch to exist, and
// the switch gets the same value.
constexpr SwitchOf kSectionSwitchOf[] = {
    {kIROnOff1, kTagSwitchIr1On},        {kIROnOff2, kTagSwitchIr2On},
    {kIR1Flt, kTagSwitchIr1Eq},          {kIR2Flt, kTagSwitchIr2Eq},
    {kFilters, kTagSwitchMasterEq},      {kChrMTgle, kTagSwitchChorusMaster},
    {kChr1Tgle, kTagSwitchChorusIr1},    {kChr2Tgle, kTagSwitchChorusIr2},
    {kDlyMLTgl, kTagSwitchDelayMasterL}, {kDlyMRTgl, kTagSwitchDelayMasterR},
    {kDly1LTgl, kTagSwitchDelayIr1L},    {kDly1RTgl, kTagSwitchDelayIr1R},
    {kDly2LTgl, kTagSwitchDelayIr2L},    {kDly2RTgl, kTagSwitchDelayIr2R}};

} // namespace

// An empty list counts as all present; the first null ends the check.
bool SDEditor::all_exist(std::initializer_list<const CView*> views) {
    for (const CView* v : views)
        if (!v) return false;
    return true;
}

// Sets the value and only queues the control; nothing is redrawn here.
void SDEditor::show(CControl* control, float value) {
    control->setValue(value);
    AddControlToUpdateList(control);
}

// Without an IR display nothing is marked. Otherwise its image is flagged for recomputation and
// the panel is queued.
void SDEditor::mark_ir_display() {
    if (!vis_panel) return;
    vis_panel->set_oc_dirty();
    AddControlToUpdateList(vis_panel);
}

void SDEditor::apply_binding(int index) {
    // Indices outside 0..kNumBoundIndices-1, or a missing frame, do nothing. Otherwise the slot
    // binding runs before refresh_unbuilt_views.
    if (!frame || index < 0 || index >= kNumBoundIndices) return;
    apply_slot_binding(index);
    refresh_unbuilt_views(index);
}

void SDEditor::apply_slot_binding(int index) {

    // The band filter getters read a copy of what the effect configured.
    biquad_filter scratch;
    // All band reads share one scratch filter. Each call overwrites it, so a returned pointer is
    // valid only until the next call and only within this function.
    auto band = [this, &scratch](EqBank bank, int b) -> biquad_filter* {
        return effect_->copy_band(bank, b, scratch) ? &scratch : nullptr;
    };
    EffectForEditor& fx = *effect_;
    // The value and both IR1 lengths are read once per call and shared by every case below.
    const float v = fx.get_parameter(index);
    const float length_ms = static_cast<float>(fx.ir1_length_ms());
    const float full_length_ms = static_cast<float>(fx.ir1_full_length_ms());

    // The primary control with one value field beside it.
    auto knob_and_field = [&](int field_tag, float shown, bool display) {
        CControl* knob = control(index);
        CControl* field = control(field_tag);
        if (!all_exist({knob, field})) return;
        show(knob, v);
        show(field, shown);
        if (display) mark_ir_display();
    };
    auto single = [&](CControl* c, bool display) {
        if (!c) return;
        show(c, v);
        if (display) mark_ir_display();
    };

    switch (index) {
    case plugin::kReverbMix1:
        if (!all_exist({control(plugin::kReverbMix1), ir1_mix_display})) return;
        show(control(plugin::kReverbMix1), v);
        // The mix display shows the raw value, unconverted.
        show(ir1_mix_display, v);
        return;
    case plugin::kIROnOff1:
        if (!all_exist({control(plugin::kIROnOff1), control(kTagSwitchIr1On)})) return;
        show(control(plugin::kIROnOff1), v);
        show(control(kTagSwitchIr1On), v);
        mark_ir_display();
        return;
    case kTopologyIndex1:
        // The channel selection resets before the existence check, so it resets even when the
        // controls are missing.
        selected_ir1_channel = 0;
        if (!all_exist({control(kTopologyIndex1), ir1_topology_menu})) return;
        show(control(kTopologyIndex1), v);
        show(ir1_topology_menu, topology_entry(v));
        mark_ir_display();
        return;
    case plugin::kIRNorm1:
    case plugin::kIRRev1:
        single(control(index), true);
        return;
    case plugin::kIRGain1:
        // The gain field shows decibels computed from the value and the effect's gain range. Gain
        // does not mark the IR display.
        knob_and_field(kTagIr1FieldGain,
                       irfile::get_db_gain_from_dual_scaling(v, fx.ir_gain_min(), fx.ir_gain_max()), false);
        return;
    case plugin::kLength1:
        // The length field shows the value plus 0.5.
        knob_and_field(kTagIr1FieldLength, v + 0.5f, true);
        return;
    case plugin::kCropStrt1:
        // Crop points scale the squared value by the full IR1 length: 0.5 with a 2000 ms full
        // length shows 500 ms.
        knob_and_field(kTagIr1FieldCropStart, v * v * full_length_ms, true);
        return;
    case plugin::kCropEnd1:
        knob_and_field(kTagIr1FieldCropEnd, v * v * full_length_ms, true);
        return;
    case plugin::kPreDelay1:
        knob_and_field(kTagIr1FieldPreDelay, kPreDelayMs * v, true);
        return;
    case plugin::kAttack1:
        // Envelope times scale the squared value by the prepared length rather than the full one:
        // 0.2 with 1000 ms shows 40 ms.
        knob_and_field(kTagIr1FieldAttack, v * v * length_ms, true);
        return;
    case plugin::kDecay1:
        knob_and_field(kTagIr1FieldDecay, v * v * length_ms, true);
        return;
    case plugin::kSustain1:
        knob_and_field(kTagIr1FieldSustain, v, true);
        return;
    case plugin::kHold1:
        knob_and_field(kTagIr1FieldHold, v * v * length_ms, true);
        return;
    case plugin::kRelease1:
        knob_and_field(kTagIr1FieldRelease, v * v * length_ms, true);
        return;
    case plugin::kAtk1Shp:
    case plugin::kDec1Shp:
    case plugin::kRel1Shp:
    case plugin::kAtk1ShpI:
    case plugin::kDec1ShpI:
    case plugin::kRel1ShpI:
        single(control(index), true);
        return;
    case plugin::kIR1Flt:
        if (!all_exist({control(plugin::kIR1Flt), control(kTagSwitchIr1Eq)})) return;
        show(control(plugin::kIR1Flt), v);
        show(control(kTagSwitchIr1Eq), v);
        mark_ir_display();
        return;
    case kMixLockIndex:
        // Displays only: the mix controls show the mix as the lock presents it. Adopting the
        // locked mix belongs to the dispatch of the mix control, never to a display refresh.
        if (!control(kMixLockIndex)) return;
        // The recursive call refreshes the mix controls before the lock control shows its own
        // value; it writes displays only.
        apply_binding(plugin::kReverbMix1);
        show(control(kMixLockIndex), v);
        return;
    case plugin::kMasterSt:
    case plugin::kIR1St:
    case plugin::kIR2St:
        single(control(index), false);
        return;
    default:
        break;
    }

    // IR1 EQ bands: 24 + 5k .. 28 + 5k, sweeps 49 + 6k .. 54 + 6k, toggles 80 + k and 90 + k.
    if (index >= plugin::kIR1Flt1 && index <= plugin::kIR1Q5) {
        const int k = (index - plugin::kIR1Flt1) / plugin::kIrBandStride;
        const auto role = static_cast<BandRole>((index - plugin::kIR1Flt1) % plugin::kIrBandStride);
        CControl* primary = control(index);
        switch (role) {
        case BandRole::On: {
            // The all-bands page has its own on switch per band at kTagIr1AllBandsOnFirst + k.
            CControl* all_bands = control(kTagIr1AllBandsOnFirst + k);
            if (!all_exist({primary, all_bands})) return;
            show(primary, v);
            show(all_bands, v);
            break;
        }
        case BandRole::Mode: {
            CTextLabel* label = ir1_band_mode_labels[static_cast<size_t>(k)];
            CControl* menu = control(kTagIr1AllBandsModeFirst + k);
            if (!all_exist({primary, label, menu})) return;
            show(primary, v);
            {
                // The label text changes only when the band has a filter, but the label is queued
                // either way. The menu shows twice the value.
                if (biquad_filter* f = band(EqBank::Ir1, k)) label->setText(f->get_mode_text_ret());
            }
            AddControlToUpdateList(label);
            show(menu, 2.0f * v);
            break;
        }
        case BandRole::Frequency:
        case BandRole::Gain:
        case BandRole::Q: { // knob and field, slider and field on the all-bands page
            // Offsets within the band's nine-field group: frequency 0, gain 4, Q 8. The On and
            // Mode entries are unused zeros.
            static constexpr int kBandField[] = {0, 0, 0, 4, 8}; // 522 + 9k + this
            static constexpr int kSliderFirst[] = {0, 0, kTagIr1AllBandsFreqFirst, kTagIr1AllBandsGainFirst,
                                                   kTagIr1AllBandsQFirst}; // + k
            static constexpr int kStarField[] = {0, 0, kTagAllBandsFreqField, kTagAllBandsGainField,
                                                 kTagAllBandsQField}; // + k
            const auto r = static_cast<std::size_t>(role);
            // For the gain of band 2 this is kTagBandFieldFirst + 18 + 4.
            CControl* field = control(kTagBandFieldFirst + 9 * k + kBandField[r]);
            CControl* slider = control(kSliderFirst[r] + k);
            CControl* star_field = control(kStarField[r] + k);
            if (!all_exist({primary, field, slider, star_field})) return;
            // Without a filter both fields show 0, while the knob and the slider still show the
            // value.
            float shown = 0.0f;
            {
                if (biquad_filter* f = band(EqBank::Ir1, k))
                    shown = role == BandRole::Frequency ? f->get_freq_f0()
                            : role == BandRole::Gain    ? f->get_gain_db()
                                                        : f->get_q();
            }
            show(primary, v);
            show(field, shown);
            show(slider, v);
            show(star_field, shown);
            break;
        }
        }
        // Every role, including On, marks the IR display.
        mark_ir_display();
        return;
    }
    if (index >= plugin::kIR1Fq1to && index <= plugin::kIR1Gn5en) {
        // With a stride of 6, offset 8 is band 1, role 2, a frequency sweep.
        const int k = (index - plugin::kIR1Fq1to) / plugin::kIrSweepStride;
        const int role =
            (index - plugin::kIR1Fq1to) %
            plugin::kIrSweepStride; // 0 freq target, 1-2 freq sweep, 3 gain target, 4-5 gain sweep
        // The sweep fields fill offsets 1-3 and 5-7 between the band's frequency, gain and Q
        // fields. Role 4 of band 1 uses kTagBandFieldFirst + 9 + 6.
        static constexpr int kField[] = {1, 2, 3, 5, 6, 7}; // 522 + 9k + this
        CControl* primary = control(index);
        CControl* field = control(kTagBandFieldFirst + 9 * k + kField[role]);
        if (!all_exist({primary, field})) return;
        // Sweep roles show the squared value times the prepared IR1 length. The two target roles
        // replace this with the filter's end frequency or end gain when the band has a filter, and
        // otherwise keep it.
        float shown = v * v * length_ms;
        if (role == 0 || role == 3) {
            if (biquad_filter* f = band(EqBank::Ir1, k))
                shown = role == 0 ? f->get_freq_f0_end() : f->get_gain_db_end();
        }
        show(primary, v);
        show(field, shown);
        mark_ir_display();
        return;
    }
    if ((index >= plugin::kEQ1Frq1S && index <= plugin::kEQ1Frq5S) ||
        (index >= plugin::kEQ1Gn1S && index <= plugin::kEQ1Gn5S)) {
        // These controls have no field; they only mark the IR display.
        single(control(index), true);
        return;
    }

    // The pages of the unbuilt sections (none is built in this edition): their value fields are
    // display-only fields without tags, in display_slot(index).
    if (bind_unbuilt(index, v)) return;
    CControl* primary = control(index);
    if (!primary) return;
    CControl* section_switch = nullptr;
    bool has_switch = false;
    // The scan does not stop at a match. has_switch records that the index needs a switch even
    // when control(s.tag) is null, and a null switch then blocks the whole binding.
    for (const SwitchOf& s : kSectionSwitchOf)
        if (s.index == index) {
            has_switch = true;
            section_switch = control(s.tag);
        }
    if (has_switch && !section_switch) return;
    show(primary, v);
    if (section_switch) show(section_switch, v);
    // A tagless value display, when present, shows the raw value.
    if (CParamDisplay* display = display_slot(index)) show(display, v);
}

// Returns true for every index it recognises, including when a required control is missing and
// nothing is shown, and false otherwise.
bool SDEditor::bind_unbuilt(int index, float v) {
    EffectForEditor& fx = *effect_;
    // A filter getter of a band's first channel, on a copy of the effect's filter.
    biquad_filter scratch;
    auto band = [this, &scratch](EqBank bank, int b) -> biquad_filter* {
        return effect_->copy_band(bank, b, scratch) ? &scratch : nullptr;
    };
    // A band without a filter reads as 0.
    auto getter = [&](EqBank bank, int b, float (biquad_filter::*get)() const) {
        const biquad_filter* f = band(bank, b);
        return f ? (f->*get)() : 0.0f;
    };
    // Primary control and its display (both required), then the display mark.
    auto with_display = [&](float shown, bool display) {
        CControl* primary = control(index);
        CParamDisplay* field = display_slot(index);
        if (!all_exist({primary, field})) return true;
        show(primary, v);
        show(field, shown);
        if (display) mark_ir_display();
        return true;
    };
    const float length2 = static_cast<float>(fx.ir2_length_ms());
    const float full2 = static_cast<float>(fx.ir2_full_length_ms());

    switch (index) {
    case plugin::kGain:
        // The gain field shows twice the value.
        return with_display(2.0f * v, false);
    case plugin::kIROnOff2:
    case plugin::kIR2Flt:
    case plugin::kFilters: {
        const int tag = index == plugin::kIROnOff2 ? kTagSwitchIr2On
                        : index == plugin::kIR2Flt ? kTagSwitchIr2Eq
                                                   : kTagSwitchMasterEq;
        if (!all_exist({control(index), control(tag)})) return true;
        show(control(index), v);
        show(control(tag), v);
        // Only IR2's on switch leaves the IR display alone; the IR2 EQ and master EQ switches mark
        // it.
        if (index != plugin::kIROnOff2) mark_ir_display();
        return true;
    }
    case kTopologyIndex2:
        if (!all_exist({control(kTopologyIndex2), ir2_topology_menu})) return true;
        show(control(kTopologyIndex2), v);
        show(ir2_topology_menu, topology_entry(v));
        mark_ir_display();
        return true;
    case plugin::kIRNorm2: {
        CControl* button = control(plugin::kIRNorm2);
        CParamDisplay* field = display_slot(plugin::kIRNorm2);
        if (!all_exist({button, field})) return true;
        show(button, v);
        // The button is set first, so the field reads its new value: off shows 0, on shows the
        // prepared IR2 normalisation gain.
        show(field, button->getValue() > 0.0f ? fx.ir2_normalisation_gain() : 0.0f);
        mark_ir_display();
        return true;
    }
    case plugin::kLength2:
        return with_display(v + 0.5f, true);
    case plugin::kCropStrt2:
    case plugin::kCropEnd2:
        return with_display(v * v * full2, true);
    case plugin::kPreDelay2:
        return with_display(kPreDelayMs * v, true);
    case plugin::kAttack2:
    case plugin::kDecay2:
    case plugin::kHold2:
    case plugin::kRelease2:
        return with_display(v * v * length2, true);
    case plugin::kSustain2:
        return with_display(v, true);
    case plugin::kIRRev2:
    case plugin::kAtk2Shp:
    case plugin::kDec2Shp:
    case plugin::kRel2Shp:
    case plugin::kAtk2ShpI:
    case plugin::kDec2ShpI:
    case plugin::kRel2ShpI:
        if (CControl* c = control(index)) {
            show(c, v);
            mark_ir_display();
        }
        return true;
    case plugin::kIRChain: // the chain: button, its label and both section switches
        if (!all_exist({control(plugin::kIRChain), mixer_chain_label, control(kTagSwitchChainA),
                        control(kTagSwitchChainB)}))
            return true;
        show(control(plugin::kIRChain), v);
        // The label follows the button value just set; above 0 reads as chained.
        mixer_chain_label->setText(control(plugin::kIRChain)->getValue() > 0.0f ? "Chain IR1/IR2"
                                                                                : "Chain inactive");
        AddControlToUpdateList(mixer_chain_label);
        show(control(kTagSwitchChainA), v);
        show(control(kTagSwitchChainB), v);
        return true;
    case plugin::kLFO1Rate:
        // Both LFO rates are read from band 0 of the master bank.
        return with_display(getter(EqBank::Master, 0, &biquad_filter::get_lfo1_rate_hz), false);
    case plugin::kLFO2Rate:
        return with_display(getter(EqBank::Master, 0, &biquad_filter::get_lfo2_rate_hz), false);
    case plugin::kDlyMLkL:
    case plugin::kDlyMLkR:
    case plugin::kDly1LkL:
    case plugin::kDly1LkR:
    case plugin::kDly2LkL:
    case plugin::kDly2LkR: {
        CControl* lock = control(index);
        if (!lock) return true;
        show(lock, v);
        // Showing a lock that is on also pushes the host tempo into that delay channel, so this
        // display refresh changes the effect.
        if (lock->getValue() > 0.0f) {
            // The locked delay channel takes the host tempo.
            const auto section = index < plugin::kDly1LkL   ? plugin::Section::Master
                                 : index < plugin::kDly2LkL ? plugin::Section::Ir1
                                                            : plugin::Section::Ir2;
            const bool right =
                index == plugin::kDlyMLkR || index == plugin::kDly1LkR || index == plugin::kDly2LkR;
            // Channel 0 is left and 1 is right.
            fx.update_delay_tempo(section, right ? 1 : 0, fx.host_tempo());
        }
        return true;
    }
    default:
        break;
    }

    // IR2 EQ bands, as IR1's with the IR2 bank and displays.
    if (index >= plugin::kIR2Flt1 && index <= plugin::kIR2Q5) {
        const int k = (index - plugin::kIR2Flt1) / plugin::kIrBandStride;
        const int role = (index - plugin::kIR2Flt1) % plugin::kIrBandStride;
        CControl* primary = control(index);
        if (role == 0) {
            if (!all_exist({primary, control(kTagIr2AllBandsFirst + k)})) return true;
            show(primary, v);
            show(control(kTagIr2AllBandsFirst + k), v);
        } else if (role == 1) {
            CTextLabel* label = ir2_band_mode_labels[static_cast<size_t>(k)];
            if (!all_exist({primary, label, control(kTagIr2AllBandsModeFirst + k)})) return true;
            show(primary, v);
            {
                if (biquad_filter* f = band(EqBank::Ir2, k)) label->setText(f->get_mode_text_ret());
            }
            AddControlToUpdateList(label);
            show(control(kTagIr2AllBandsModeFirst + k), 2.0f * v);
        } else {
            static constexpr int kSliderFirst[] = {0, 0, kTagIr2AllBandsFreqFirst, kTagIr2AllBandsGainFirst,
                                                   kTagIr2AllBandsQFirst};
            static constexpr float (biquad_filter::*kGet[])()
                const = {nullptr, nullptr, &biquad_filter::get_freq_f0, &biquad_filter::get_gain_db,
                         &biquad_filter::get_q};
            CParamDisplay* field = display_slot(index);
            CControl* slider = control(kSliderFirst[role] + k);
            if (!all_exist({primary, field, slider})) return true;
            show(primary, v);
            show(field, getter(EqBank::Ir2, k, kGet[role]));
            show(slider, v);
        }
        mark_ir_display();
        return true;
    }
    if (index >= plugin::kIR2Fq1to && index <= plugin::kIR2Gn5en) {
        const int k = (index - plugin::kIR2Fq1to) / plugin::kIrSweepStride;
        const int role = (index - plugin::kIR2Fq1to) % plugin::kIrSweepStride;
        // Targets read the end frequency or end gain (0 without a filter). Sweeps show the squared
        // value times the prepared IR2 length.
        const float shown = role == 0   ? getter(EqBank::Ir2, k, &biquad_filter::get_freq_f0_end)
                            : role == 3 ? getter(EqBank::Ir2, k, &biquad_filter::get_gain_db_end)
                                        : v * v * length2;
        return with_display(shown, true);
    }
    // A single control with a display mark, as for IR1.
    if (index >= plugin::kEQ2Frq1S && index <= plugin::kEQ2Frq5S) {
        if (CControl* c = control(index)) {
            show(c, v);
            mark_ir_display();
        }
        return true;
    }
    // Master EQ bands: 193 + 9k .. 201 + 9k.
    if (index >= plugin::kFilter1 && index <= plugin::kQ5) {
        // kGet and kSliderFirst have one entry per role. Role 5 of band 1 shows master band 1's
        // get_gain_db and moves kTagMasterAllBandsGainFirst + 1.
        const int k = (index - plugin::kFilter1) / plugin::kMasterBandStride;
        const int role = (index - plugin::kFilter1) % plugin::kMasterBandStride;
        CControl* primary = control(index);
        switch (role) {
        case plugin::kGain:
            if (!all_exist({primary, control(kTagMasterAllBandsFirst + k)})) return true;
            show(primary, v);
            show(control(kTagMasterAllBandsFirst + k), v);
            break;
        case plugin::kReverbMix1: {
            CTextLabel* label = master_band_mode_labels[static_cast<size_t>(k)];
            if (!all_exist({primary, label, control(kTagMasterAllBandsModeFirst + k)})) return true;
            show(primary, v);
            {
                if (biquad_filter* f = band(EqBank::Master, k)) label->setText(f->get_mode_text_ret());
            }
            AddControlToUpdateList(label);
            show(control(kTagMasterAllBandsModeFirst + k), 2.0f * v);
            break;
        }
        default: {
            static constexpr float (biquad_filter::*kGet[])() const = {nullptr,
                                                                       nullptr,
                                                                       &biquad_filter::get_freq_f0,
                                                                       &biquad_filter::get_freq_mod,
                                                                       &biquad_filter::get_freq_mod_phase,
                                                                       &biquad_filter::get_gain_db,
                                                                       &biquad_filter::get_gain_db_mod,
                                                                       &biquad_filter::get_gain_db_mod_phase,
                                                                       &biquad_filter::get_q};
            static constexpr int kSliderFirst[] = {0, 0, kTagMasterAllBandsFreqFirst,
                                                   0, 0, kTagMasterAllBandsGainFirst,
                                                   0, 0, kTagMasterAllBandsQFirst};
            CParamDisplay* field = display_slot(index);
            // Only roles 2, 5 and 8 (frequency, gain, Q) have an all-bands slider; the other roles
            // need only the control and its display.
            CControl* slider = kSliderFirst[role] ? control(kSliderFirst[role] + k) : nullptr;
            if (!all_exist({primary, field}) || (kSliderFirst[role] && !slider)) return true;
            show(primary, v);
            show(field, getter(EqBank::Master, k, kGet[role]));
            if (slider) show(slider, v);
            break;
        }
        }
        mark_ir_display();
        return true;
    }
    // Unrecognised index: the caller continues with the generic binding.
    return false;
}
