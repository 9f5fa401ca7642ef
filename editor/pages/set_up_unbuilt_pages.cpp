// The page builders of the sections this edition does not show (second IR slot and its EQ, post
// EQ, mixer, choruses, delays). No tab view holds these pages; a frame that shows one hands a
// page container to its builder. Each builder makes the page from its table
// (editor/unbuilt_pages/), puts its controls where the binding, the dispatch and the effect's
// lamps and labels look for them, and keeps the page so that every view bound to a parameter
// is refreshed, also where a tag sits on two pages (1, 6 and 112 on the IR pages and the
// mixer). Their typed-value members are here too. [UI]
#include "editor/frame/sd_editor.h"

#include "editor/unbuilt_pages/engine_page_values.h"
#include "editor/unbuilt_pages/typed_value_parsers.h"
#include "editor/unbuilt_pages/unbuilt_pages.h"
#include "plugin/parameter_ids.h"

#include <algorithm>
#include <optional>

using namespace VSTGUI;
using unbuilt_pages::Kind;
using unbuilt_pages::LabelText;
using unbuilt_pages::Source;

namespace {

// Whether a row's value reads the parameter its value names.
bool reads_parameter(const unbuilt_pages::Control& row) {
    const Source s = row.value.source;
    return s == Source::Parameter || s == Source::SquaredTimesIr2 || s == Source::SquaredTimesIr2Env;
}

// The mixer's fifth meter (counted from 1) and the sixth after it show the output level.
constexpr int kMixerLevelMeterLeft = 5;

std::size_t band_slot(int band) {
    return static_cast<std::size_t>(std::clamp(band, 0, unbuilt_pages::kBands - 1));
}

} // namespace

void SDEditor::keep_unbuilt_page(UnbuiltPage kind, unbuilt_pages::BuiltPage page) {
    int meters = 0;
    for (const unbuilt_pages::BuiltView& built : page.views) {
        const unbuilt_pages::Control& row = *built.row;
        CView* view = built.view;
        switch (row.kind) {
        case Kind::TextLabel: {
            auto* label = dynamic_cast<CTextLabel*>(view);
            switch (row.label) {
            case LabelText::Ir2AName:
                ir2a_label = label;
                break;
            case LabelText::Ir2BName:
                ir2b_label = label;
                break;
            case LabelText::Ir2BandMode:
                ir2_band_mode_labels[band_slot(row.value.index)] = label;
                break;
            case LabelText::PostBandMode:
                master_band_mode_labels[band_slot(row.value.index)] = label;
                break;
            case LabelText::ChainState:
                mixer_chain_label = label;
                break;
            case LabelText::Empty: // the EQ view position's label
                if (kind == UnbuiltPage::Ir2Eq) ir2_eq_view_label = label;
                break;
            case LabelText::Fixed:
                break;
            }
            continue;
        }
        case Kind::ValueDisplay: {
            const int index = row.follows >= 0 ? row.follows : reads_parameter(row) ? row.value.index : -1;
            if (index < 0) continue;
            CParamDisplay*& display = display_slot(index);
            if (!display) display = dynamic_cast<CParamDisplay*>(view);
            continue;
        }
        case Kind::TempoField: {
            const auto channel = static_cast<std::size_t>(row.value.index * 2 + row.value.field);
            if (channel < delay_tempo_views.size())
                delay_tempo_views[channel][0] = dynamic_cast<CParamDisplay*>(view);
            break; // a typed field also takes its tag's slot
        }
        case Kind::VuMeter:
            // The mixer's last pair, beside Gain, takes the level meters' members: the idle
            // refresh drives whichever pair was built last (the IR page's or this one).
            if (kind == UnbuiltPage::Mixer) {
                ++meters;
                if (meters == kMixerLevelMeterLeft) vu_meter_left = dynamic_cast<CVuMeter*>(view);
                if (meters == kMixerLevelMeterLeft + 1) vu_meter_right = dynamic_cast<CVuMeter*>(view);
            }
            continue;
        default:
            break;
        }
        auto* control = dynamic_cast<CControl*>(view);
        if (!control || row.tag == unbuilt_pages::kNoTag || control->getTag() != row.tag) continue;
        if (row.tag == unbuilt_pages::kBusyLampTag) {
            auto* lamp = dynamic_cast<CMovieBitmap*>(view);
            switch (kind) {
            case UnbuiltPage::Ir2:
                ir2_busy_lamps[0] = lamp;
                break;
            case UnbuiltPage::Ir2Eq:
                ir2_busy_lamps[1] = lamp;
                break;
            case UnbuiltPage::PostEq:
                master_eq_busy_lamp = lamp;
                break;
            case UnbuiltPage::Mixer:
                mixer_busy_lamp = lamp;
                break;
            case UnbuiltPage::ChorusSection:
                chorus_busy_lamp = lamp;
                break;
            case UnbuiltPage::DelaySection:
                delay_busy_lamp = lamp;
                break;
            default:
                break;
            }
            continue;
        }
        if (row.kind == Kind::OptionMenu && row.tag == plugin::kIRTplgy2) { // beside its indicator
            ir2_topology_menu = dynamic_cast<COptionMenu*>(view);
            continue;
        }
        // The first control of a tag takes its slot; the binding reaches the others through
        // the kept page.
        CControl*& kept = slot(row.tag);
        if (!kept) kept = control;
    }
    unbuilt_pages_.push_back(std::move(page));
}

void SDEditor::build_unbuilt_page(UnbuiltPage kind, const unbuilt_pages::Page& page,
                                  CViewContainer* container) {
    if (!container) return;
    unbuilt_pages::BuildHooks hooks;
    // The delay takes each channel's stored tempo once its field exists and reports the tempo
    // it took, which the next idle writes into the field.
    hooks.apply_delay_tempo = [this](int delay, int channel, float tempo, CView*) {
        effect_->update_delay_tempo(static_cast<plugin::Section>(delay), channel, tempo);
    };
    const unbuilt_pages::PageValues values = unbuilt_pages::page_values_from(*effect_, ir2_eq_view_position);
    keep_unbuilt_page(kind, unbuilt_pages::build_page(page, container, this, values, hooks));
}

void SDEditor::refresh_unbuilt_views(int index) {
    if (unbuilt_pages_.empty()) return;
    const unbuilt_pages::PageValues values = unbuilt_pages::page_values_from(*effect_, ir2_eq_view_position);
    for (const unbuilt_pages::BuiltPage& page : unbuilt_pages_)
        for (CView* view : unbuilt_pages::refresh_parameter(page, index, values))
            AddControlToUpdateList(view);
}

std::vector<CControl*> SDEditor::controls_with_tag(long tag) const {
    std::vector<CControl*> found;
    CControl* first = control(tag);
    if (first) found.push_back(first);
    for (const unbuilt_pages::BuiltPage& page : unbuilt_pages_)
        for (const unbuilt_pages::BuiltView& built : page.views)
            if (auto* c = dynamic_cast<CControl*>(built.view);
                c && c != first && built.row->tag == tag && c->getTag() == tag)
                found.push_back(c);
    return found;
}

// ---------------------------------------------------------------- builders

void SDEditor::set_up_tab_ir_2(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::Ir2, unbuilt_pages::ir2_page(), page);
}
void SDEditor::set_up_tab_ir2_eq(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::Ir2Eq, unbuilt_pages::ir2_eq_page(), page);
}
void SDEditor::set_up_tab_ir2_eq_tab_1(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::Ir2Band, unbuilt_pages::ir2_eq_band_page(1), page);
}
void SDEditor::set_up_tab_ir2_eq_tab_2(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::Ir2Band, unbuilt_pages::ir2_eq_band_page(2), page);
}
void SDEditor::set_up_tab_ir2_eq_tab_3(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::Ir2Band, unbuilt_pages::ir2_eq_band_page(3), page);
}
void SDEditor::set_up_tab_ir2_eq_tab_4(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::Ir2Band, unbuilt_pages::ir2_eq_band_page(4), page);
}
void SDEditor::set_up_tab_ir2_eq_tab_5(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::Ir2Band, unbuilt_pages::ir2_eq_band_page(5), page);
}
void SDEditor::set_up_tab_ir2_eq_tab_star(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::Ir2AllBands, unbuilt_pages::ir2_eq_all_bands_page(), page);
}
void SDEditor::set_up_tab_eq(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::PostEq, unbuilt_pages::post_eq_page(), page);
}
void SDEditor::set_up_tab_eq_tab_1(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::PostBand, unbuilt_pages::post_eq_band_page(1), page);
}
void SDEditor::set_up_tab_eq_tab_2(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::PostBand, unbuilt_pages::post_eq_band_page(2), page);
}
void SDEditor::set_up_tab_eq_tab_3(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::PostBand, unbuilt_pages::post_eq_band_page(3), page);
}
void SDEditor::set_up_tab_eq_tab_4(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::PostBand, unbuilt_pages::post_eq_band_page(4), page);
}
void SDEditor::set_up_tab_eq_tab_5(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::PostBand, unbuilt_pages::post_eq_band_page(5), page);
}
void SDEditor::set_up_tab_eq_tab_star(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::PostAllBands, unbuilt_pages::post_eq_all_bands_page(), page);
}
void SDEditor::set_up_tab_mixer(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::Mixer, unbuilt_pages::mixer_page(), page);
    // The LFO 3 rate knob's own zoom factor becomes the multiplier of every dial's zoom.
    for (CControl* c : controls_with_tag(plugin::kLFO3Rate))
        if (auto* knob = dynamic_cast<CKnob*>(c); knob && knob->getParentView() == page)
            zoom_multiplier = knob->getZoomFactor();
}
void SDEditor::set_up_tab_chorus(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::ChorusSection, unbuilt_pages::chorus_section_page(), page);
}
void SDEditor::set_up_tab_chorus_subtab_master(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::Chorus, unbuilt_pages::chorus_page(unbuilt_pages::kMasterDelay), page);
}
void SDEditor::set_up_tab_chorus_subtab_ir1(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::Chorus, unbuilt_pages::chorus_page(unbuilt_pages::kIr1Delay), page);
}
void SDEditor::set_up_tab_chorus_subtab_ir2(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::Chorus, unbuilt_pages::chorus_page(unbuilt_pages::kIr2Delay), page);
}
void SDEditor::set_up_tab_delay(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::DelaySection, unbuilt_pages::delay_section_page(), page);
}
void SDEditor::set_up_tab_delay_subtab_master(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::Delay, unbuilt_pages::delay_page(unbuilt_pages::kMasterDelay), page);
}
void SDEditor::set_up_tab_delay_subtab_ir1(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::Delay, unbuilt_pages::delay_page(unbuilt_pages::kIr1Delay), page);
}
void SDEditor::set_up_tab_delay_subtab_ir2(CViewContainer* page) {
    build_unbuilt_page(UnbuiltPage::Delay, unbuilt_pages::delay_page(unbuilt_pages::kIr2Delay), page);
}

// ---------------------------------------------------------------- typed values

namespace {
// Sends through the host's automation, as every parameter edit of a page does.
auto automated(editor::EffectForEditor* effect) {
    return [effect](int index, float value) { effect->set_parameter_automated(index, value); };
}
} // namespace

void SDEditor::process_user_freq_mod_entry(CControl* field, int index) {
    const int rate = effect_->internal_sample_rate();
    const bool rate_dependent = effect_->host_rate_dependent();
    unbuilt_pages::process_typed_entry(
        field, index,
        [rate, rate_dependent](const char* text) {
            return unbuilt_pages::parse_freq_mod_entry(text, rate, rate_dependent);
        },
        automated(effect_));
}
void SDEditor::process_user_gain_mod_entry(CControl* field, int index) {
    unbuilt_pages::process_typed_entry(field, index, unbuilt_pages::parse_gain_mod_entry, automated(effect_));
}
void SDEditor::process_user_rate_percent_entry(CControl* field, int index) {
    unbuilt_pages::process_typed_entry(field, index, unbuilt_pages::parse_rate_percent_entry,
                                       automated(effect_));
}
void SDEditor::process_user_phase_entry(CControl* field, int index) {
    unbuilt_pages::process_typed_entry(field, index, unbuilt_pages::parse_phase_entry, automated(effect_));
}
void SDEditor::process_user_pan_entry(CControl* field, int index) {
    unbuilt_pages::process_typed_entry(
        field, index,
        [](const char* text) { return std::optional<float>(unbuilt_pages::parse_pan_entry(text)); },
        automated(effect_));
}
void SDEditor::process_user_pan_mod_entry(CControl* field, int index) {
    unbuilt_pages::process_typed_entry(field, index, unbuilt_pages::parse_pan_mod_entry, automated(effect_));
}
void SDEditor::process_user_lfo_entry(CControl* field, int index) {
    unbuilt_pages::process_typed_entry(field, index, unbuilt_pages::parse_lfo_entry, automated(effect_));
}
void SDEditor::process_user_db_entry(CControl* field, int index) {
    unbuilt_pages::process_typed_entry(field, index, unbuilt_pages::parse_db_entry, automated(effect_));
}
void SDEditor::process_user_time_0_10ms_entry(CControl* field, int index) {
    unbuilt_pages::process_typed_entry(field, index, unbuilt_pages::parse_time_0_10ms_entry,
                                       automated(effect_));
}
void SDEditor::process_user_time_0_20ms_entry(CControl* field, int index) {
    unbuilt_pages::process_typed_entry(field, index, unbuilt_pages::parse_time_0_20ms_entry,
                                       automated(effect_));
}
void SDEditor::process_user_rate_02_20hz_entry(CControl* field, int index) {
    unbuilt_pages::process_typed_entry(field, index, unbuilt_pages::parse_rate_02_20hz_entry,
                                       automated(effect_));
}
