// The binding of parameter values to controls: for one index, every control that shows it gets
// the effect's current value (in display units where a field shows them), the IR display is
// marked out of date where it shows the parameter, and every touched view is queued. [UI]
// A binding acts only when every control it writes exists.
#include "editor/frame/sd_editor.h"

#include "dsp/biquad_filter.h"
#include "irfile/levels.h"
#include "plugin/effect/effect.h"

#include <initializer_list>

using namespace VSTGUI;
using namespace editor;

namespace {

constexpr int kBands = 5;
constexpr int kTopologyIndex1 = 4;
constexpr int kTopologyIndex2 = 110;
constexpr int kMixLockIndex = 79;
constexpr float kPreDelayMs = 500.0f;

// The menu entry of a topology value: 0 parallel, 1 true stereo, 2 mono to stereo.
float topology_entry(float v) {
    if (v == 0.0f) return 0.0f;
    if (v == 1.0f) return 2.0f;
    return 1.0f;
}

// Section switches of the built display container bound with their parameter.
struct SwitchOf {
    int index;
    int tag;
};
constexpr SwitchOf kSectionSwitchOf[] = {{3, 342},   {109, 343}, {23, 344},  {133, 345}, {192, 346},
                                         {245, 347}, {253, 348}, {261, 349}, {264, 352}, {270, 353},
                                         {279, 354}, {285, 355}, {294, 356}, {300, 357}};

} // namespace

void SDEditor::apply_binding(int index) {
    if (!frame || !plugin_ || index < 0 || index >= kNumBoundIndices) return;

    auto all = [](std::initializer_list<const CView*> views) {
        for (const CView* v : views)
            if (!v) return false;
        return true;
    };
    auto set = [this](CControl* c, float value) {
        c->setValue(value);
        AddControlToUpdateList(c);
    };
    auto mark_display = [this] {
        if (!vis_panel) return;
        vis_panel->set_oc_dirty();
        AddControlToUpdateList(vis_panel);
    };
    // The band filter getters read what the effect configured, under its display lock.
    auto band = [this](plugin::BandBank& bank, int b) -> biquad_filter* {
        return bank[static_cast<size_t>(b)][0].get();
    };
    VST_Plugin& fx = *plugin_;
    const float v = fx.getParameter(index);
    const float length_ms = static_cast<float>(fx.ir1_length_ms.load());
    const float full_length_ms = static_cast<float>(fx.ir1_full_length_ms.load());

    // The primary control with one value field beside it.
    auto knob_and_field = [&](int field_tag, float shown, bool display) {
        CControl* knob = control(index);
        CControl* field = control(field_tag);
        if (!all({knob, field})) return;
        set(knob, v);
        set(field, shown);
        if (display) mark_display();
    };
    auto single = [&](CControl* c, bool display) {
        if (!c) return;
        set(c, v);
        if (display) mark_display();
    };

    switch (index) {
    case 1:
        if (!all({control(1), ir1_mix_display})) return;
        set(control(1), v);
        set(ir1_mix_display, v);
        return;
    case 3:
        if (!all({control(3), control(342)})) return;
        set(control(3), v);
        set(control(342), v);
        mark_display();
        return;
    case kTopologyIndex1:
        selected_ir1_channel = 0;
        if (!all({control(kTopologyIndex1), ir1_topology_menu})) return;
        set(control(kTopologyIndex1), v);
        set(ir1_topology_menu, topology_entry(v));
        mark_display();
        return;
    case 5:
    case 10:
        single(control(index), true);
        return;
    case 6:
        knob_and_field(kTagIr1FieldGain,
                       irfile::get_db_gain_from_dual_scaling(v, fx.ir_gain_min, fx.ir_gain_max), false);
        return;
    case 7:
        knob_and_field(kTagIr1FieldLength, v + 0.5f, true);
        return;
    case 8:
        knob_and_field(kTagIr1FieldCropStart, v * v * full_length_ms, true);
        return;
    case 9:
        knob_and_field(kTagIr1FieldCropEnd, v * v * full_length_ms, true);
        return;
    case 11:
        knob_and_field(kTagIr1FieldPreDelay, kPreDelayMs * v, true);
        return;
    case 12:
        knob_and_field(kTagIr1FieldAttack, v * v * length_ms, true);
        return;
    case 13:
        knob_and_field(kTagIr1FieldDecay, v * v * length_ms, true);
        return;
    case 14:
        knob_and_field(kTagIr1FieldSustain, v, true);
        return;
    case 15:
        knob_and_field(kTagIr1FieldHold, v * v * length_ms, true);
        return;
    case 16:
        knob_and_field(kTagIr1FieldRelease, v * v * length_ms, true);
        return;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
        single(control(index), true);
        return;
    case 23:
        if (!all({control(23), control(344)})) return;
        set(control(23), v);
        set(control(344), v);
        mark_display();
        return;
    case kMixLockIndex:
        // Displays only: the mix controls show the mix as the lock presents it. Adopting the
        // locked mix belongs to the dispatch of the mix control, never to a display refresh.
        if (!control(kMixLockIndex)) return;
        apply_binding(1);
        set(control(kMixLockIndex), v);
        return;
    case 104:
    case 108:
    case 116:
        single(control(index), false);
        return;
    default:
        break;
    }

    // IR1 EQ bands: 24 + 5k .. 28 + 5k, sweeps 49 + 6k .. 54 + 6k, toggles 80 + k and 90 + k.
    if (index >= 24 && index <= 48) {
        const int k = (index - 24) / 5;
        const int role = (index - 24) % 5;
        CControl* primary = control(index);
        switch (role) {
        case 0: { // on
            CControl* all_bands = control(kTagIr1AllBandsOnFirst + k);
            if (!all({primary, all_bands})) return;
            set(primary, v);
            set(all_bands, v);
            break;
        }
        case 1: { // mode
            CTextLabel* label = ir1_band_mode_labels[static_cast<size_t>(k)];
            CControl* menu = control(kTagIr1AllBandsModeFirst + k);
            if (!all({primary, label, menu})) return;
            set(primary, v);
            {
                platform::ScopedLock lock(fx.vis_data_lock);
                if (biquad_filter* f = band(fx.ir1_bands, k)) label->setText(f->get_mode_text_ret());
            }
            AddControlToUpdateList(label);
            set(menu, 2.0f * v);
            break;
        }
        default: { // frequency, gain, Q: knob and field, slider and field on the all-bands page
            static constexpr int kBandField[] = {0, 0, 0, 4, 8};         // 522 + 9k + this
            static constexpr int kSliderFirst[] = {0, 0, 393, 388, 398}; // + k
            static constexpr int kStarField[] = {0, 0, 512, 507, 517};   // + k
            CControl* field = control(kTagBandFieldFirst + 9 * k + kBandField[role]);
            CControl* slider = control(kSliderFirst[role] + k);
            CControl* star_field = control(kStarField[role] + k);
            if (!all({primary, field, slider, star_field})) return;
            float shown = 0.0f;
            {
                platform::ScopedLock lock(fx.vis_data_lock);
                if (biquad_filter* f = band(fx.ir1_bands, k))
                    shown = role == 2 ? f->get_freq_f0() : role == 3 ? f->get_gain_db() : f->get_q();
            }
            set(primary, v);
            set(field, shown);
            set(slider, v);
            set(star_field, shown);
            break;
        }
        }
        mark_display();
        return;
    }
    if (index >= 49 && index <= 78) {
        const int k = (index - 49) / 6;
        const int role = (index - 49) % 6; // 0 freq target, 1-2 freq sweep, 3 gain target, 4-5 gain sweep
        static constexpr int kField[] = {1, 2, 3, 5, 6, 7}; // 522 + 9k + this
        CControl* primary = control(index);
        CControl* field = control(kTagBandFieldFirst + 9 * k + kField[role]);
        if (!all({primary, field})) return;
        float shown = v * v * length_ms;
        if (role == 0 || role == 3) {
            platform::ScopedLock lock(fx.vis_data_lock);
            if (biquad_filter* f = band(fx.ir1_bands, k))
                shown = role == 0 ? f->get_freq_f0_end() : f->get_gain_db_end();
        }
        set(primary, v);
        set(field, shown);
        mark_display();
        return;
    }
    if ((index >= 80 && index <= 84) || (index >= 90 && index <= 94)) {
        single(control(index), true);
        return;
    }

    // The pages of the unbuilt sections: the primary control, its section switch, and the
    // display-only field beside it, when all exist. None is built in this edition.
    if (index == 0) {
        CControl* knob = control(0);
        CParamDisplay* display = display_slot(0);
        if (!all({knob, display})) return;
        set(knob, v);
        set(display, 2.0f * v);
        return;
    }
    if (index == kTopologyIndex2) {
        if (!all({control(kTopologyIndex2), ir2_topology_menu})) return;
        set(control(kTopologyIndex2), v);
        set(ir2_topology_menu, topology_entry(v));
        mark_display();
        return;
    }
    if (index == 262) {
        if (!all({control(262), mixer_chain_label, control(350), control(351)})) return;
        set(control(262), v);
        mixer_chain_label->setText(control(262)->getValue() > 0.0f ? "Chain IR1/IR2" : "Chain inactive");
        AddControlToUpdateList(mixer_chain_label);
        set(control(350), v);
        set(control(351), v);
        return;
    }
    CControl* primary = control(index);
    if (!primary) return;
    CControl* section_switch = nullptr;
    for (const SwitchOf& s : kSectionSwitchOf)
        if (s.index == index) section_switch = control(s.tag);
    for (const SwitchOf& s : kSectionSwitchOf)
        if (s.index == index && !section_switch) return;
    set(primary, v);
    if (section_switch) set(section_switch, v);
    if (CParamDisplay* display = display_slot(index)) set(display, v);
}
