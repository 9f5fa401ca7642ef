// The control dispatch: every change the user makes at a control ends here, keyed by the
// control's tag. Parameter tags go to the effect (through the host's automation for 0..100),
// alias tags to the parameter they stand for, typed fields through their converters, note
// menus to a band frequency; the editor's own commands are in editor_commands.cpp. [UI]
#include "editor/frame/sd_editor.h"
#include "editor/browser/file_browser.h"

#include "dsp/biquad_filter.h"
#include "editor/frame/pairing.h"
#include "editor/frame/typed_values.h"
#include "editor/typed_entry/typed_entry.h"
#include "irfile/levels.h"
#include "platform/notice_queue.h"
#include "plugin/effect_constants.h"
#include "plugin/parameter_ids.h"
#include "plugin/plugin_programs.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace VSTGUI;
using namespace editor;
using namespace plugin;

namespace {

constexpr int kMixIndex = kReverbMix1;
constexpr int kWetLockIgIndex = kWetLockIg;
constexpr int kTopologyIndex1 = kIRTplgy1;
constexpr int kTopologyIndex2 = kIRTplgy2;
constexpr int kIr1EqOn = kIR1Flt;
constexpr int kReloadIr1 = kCommandReloadIr1A;
constexpr int kReloadIr2 = kCommandReloadIr2A;
constexpr float kDefaultMaxF0 = 22050.0f;

// Alias tags: a run of five tags (one per band) standing for one field of each band; mode
// menus send half their entry.
struct Alias {
    int first_tag;
    int (*parameter)(int band);
    bool half;
};
constexpr Alias kAliases[] = {
    {kTagMasterAllBandsFirst, [](int b) { return master_band(b, kMasterBandOn); }, false},
    {kTagMasterAllBandsGainFirst, [](int b) { return master_band(b, kMasterBandGain); }, false},
    {kTagMasterAllBandsFreqFirst, [](int b) { return master_band(b, kMasterBandFreq); }, false},
    {kTagMasterAllBandsQFirst, [](int b) { return master_band(b, kMasterBandQ); }, false},
    {kTagMasterAllBandsModeFirst, [](int b) { return master_band(b, kMasterBandMode); }, true},
    {kTagIr1AllBandsOnFirst, [](int b) { return ir1_band(b, kBandOn); }, false},
    {kTagIr1AllBandsGainFirst, [](int b) { return ir1_band(b, kBandGain); }, false},
    {kTagIr1AllBandsFreqFirst, [](int b) { return ir1_band(b, kBandFreq); }, false},
    {kTagIr1AllBandsQFirst, [](int b) { return ir1_band(b, kBandQ); }, false},
    {kTagIr1AllBandsModeFirst, [](int b) { return ir1_band(b, kBandMode); }, true},
    {kTagIr2AllBandsFirst, [](int b) { return ir2_band(b, kBandOn); }, false},
    {kTagIr2AllBandsGainFirst, [](int b) { return ir2_band(b, kBandGain); }, false},
    {kTagIr2AllBandsFreqFirst, [](int b) { return ir2_band(b, kBandFreq); }, false},
    {kTagIr2AllBandsQFirst, [](int b) { return ir2_band(b, kBandQ); }, false},
    {kTagIr2AllBandsModeFirst, [](int b) { return ir2_band(b, kBandMode); }, true},
};
// Section switches 342..357, in tag order: the parameter each switches.
constexpr int kSectionSwitchParameter[] = {kIROnOff1, kIROnOff2, kIR1Flt,   kIR2Flt,  kFilters,  kChrMTgle,
                                           kChr1Tgle, kChr2Tgle, kIRChain,  kIRChain, kDlyMLTgl, kDlyMRTgl,
                                           kDly1LTgl, kDly1RTgl, kDly2LTgl, kDly2RTgl};

} // namespace

void SDEditor::show_failure(const std::string& text, const std::string& context) const {
    const std::string message = text + context;
    MessageBoxA(nullptr, message.c_str(), plugin::kCaption, 0);
}

void SDEditor::valueChanged(CControl* control) {
    if (!control) return;
    const long tag = control->getTag();
    // Nothing escapes into the toolkit or the host: a failure is reported and the editor goes on.
    try {
        try {
            if (!run_command(control, tag) && !dispatch_parameter_tag(control, tag) &&
                !dispatch_alias(control, tag))
                dispatch_typed_field(control, tag);
        } catch (const std::exception& e) {
            show_failure(e.what(), ": Seen during valueChanged (tag " + std::to_string(tag) + ")");
            return;
        }
        auto_enable_ir1_eq(tag);
        if (tag >= kTagNoteMenuFirst && tag <= kTagNoteMenuLast) dispatch_note_menu(control, tag);
    } catch (const std::exception& e) {
        show_failure(e.what(), ": Seen during valueChanged (tag " + std::to_string(tag) + ")");
    } catch (...) {
        show_failure("Unknown failure", ": Seen during valueChanged (tag " + std::to_string(tag) + ")");
    }
}

bool SDEditor::dispatch_parameter_tag(CControl* control, long tag) {
    if (tag < 0 || tag >= kNumBoundIndices) return false;
    EffectForEditor& fx = *effect_;
    switch (tag) {
    case kProgramSelect:
    case kNone:
        return true;
    case kMixIndex:
        // The mix as the lock presents it becomes program 0's locked mix. In the error state
        // getParameter answers 0, which must not overwrite the stored value.
        if (fx.processing_enabled()) {
            const float mix = fx.get_parameter(kMixIndex);
            fx.edit_program(0, [mix](VST_Plugin_Program& first) {
                first.set_float(VST_Plugin_Program::kLockedMix, mix);
            });
        }
        fx.set_parameter_automated(kMixIndex, control->getValue());
        return true;
    case kWetLockIgIndex:
        if (CControl* c = this->control(kWetLockIgIndex)) fx.set_parameter(kWetLockIgIndex, c->getValue());
        return true;
    case kTopologyIndex1:
        topology_changed(1, control->getValue());
        return true;
    case kTopologyIndex2:
        topology_changed(2, control->getValue());
        return true;
    default:
        fx.set_parameter_automated(static_cast<int>(tag), control->getValue());
        return true;
    }
}

void SDEditor::topology_changed(int slot, float entry) {
    EffectForEditor& fx = *effect_;
    const int index = slot == 1 ? kTopologyIndex1 : kTopologyIndex2;
    const int reload = slot == 1 ? kReloadIr1 : kReloadIr2;
    const browser::Slot a_path = slot == 1 ? browser::Slot::Ir1A : browser::Slot::Ir2A;
    const browser::Slot b_path = slot == 1 ? browser::Slot::Ir1B : browser::Slot::Ir2B;
    fx.set_parameter_automated(index, entry * 0.5f);
    const float topology = current_program().get_parameter(index);
    const bool true_stereo = topology != 0.0f && topology != 1.0f;
    if (auto_pair && true_stereo) {
        const std::string partner = check_for_file_pair_file(program_path(a_path));
        if (!partner.empty() && set_program_path(b_path, partner)) fx.set_parameter(reload, 0.0f);
    }
    if (!true_stereo) {
        set_program_path(b_path, "");
        fx.set_parameter(reload, 0.0f);
    }
    fx.set_parameter(reload, 0.0f);
    file_browser->browser_update_gui_elements();
}

bool SDEditor::dispatch_alias(CControl* control, long tag) {
    if (tag >= kTagSectionSwitchFirst && tag <= kTagSectionSwitchLast) {
        const int parameter = kSectionSwitchParameter[tag - kTagSectionSwitchFirst];
        // The chorus and delay switches act only with their sub-tab view, which they select.
        if (tag >= kTagSwitchChorusMaster && tag <= kTagSwitchChorusIr2) {
            if (!chorus_sub_tab_view) return true;
            effect_->set_parameter_automated(parameter, control->getValue());
            chorus_sub_tab_view->selectTab(tag - kTagSwitchChorusMaster);
            chorus_sub_tab_view->invalid();
            return true;
        }
        if (tag >= kTagSwitchDelayMasterL) {
            if (!delay_sub_tab_view) return true;
            effect_->set_parameter_automated(parameter, control->getValue());
            delay_sub_tab_view->selectTab((tag - kTagSwitchDelayMasterL) / 2);
            delay_sub_tab_view->invalid();
            return true;
        }
        effect_->set_parameter_automated(parameter, control->getValue());
        return true;
    }
    for (const Alias& a : kAliases) {
        if (tag < a.first_tag || tag >= a.first_tag + 5) continue;
        const float v = control->getValue();
        effect_->set_parameter_automated(a.parameter(static_cast<int>(tag - a.first_tag)),
                                         a.half ? v * 0.5f : v);
        return true;
    }
    return false;
}

bool SDEditor::dispatch_typed_field(CControl* control, long tag) {
    if (tag >= kTagIr1FieldFirst && tag <= kTagIr1FieldLast) {
        const auto t = read_typed_field(control);
        if (!t) return true;
        Ir1Lengths lengths;
        lengths.full_length_ms = static_cast<float>(effect_->ir1_full_length_ms());
        lengths.length_ms = static_cast<float>(effect_->ir1_length_ms());
        lengths.gain_min_db = effect_->ir_gain_min();
        lengths.gain_max_db = effect_->ir_gain_max();
        if (const auto write = ir1_field_value(static_cast<int>(tag), *t, lengths))
            effect_->set_parameter(write->index, write->value);
        return true;
    }
    if (tag >= kTagAllBandsGainField && tag < kTagAllBandsGainField + 5) {
        process_user_gain_entry(control, ir1_band(static_cast<int>(tag - kTagAllBandsGainField), kBandGain));
        return true;
    }
    if (tag >= kTagAllBandsFreqField && tag < kTagAllBandsFreqField + 5) {
        process_user_freq_entry(control, ir1_band(static_cast<int>(tag - kTagAllBandsFreqField), kBandFreq));
        return true;
    }
    if (tag >= kTagAllBandsQField && tag < kTagAllBandsQField + 5) {
        process_user_q_entry(control, ir1_band(static_cast<int>(tag - kTagAllBandsQField), kBandQ));
        return true;
    }
    if (tag >= kTagBandFieldFirst && tag <= kTagBandFieldLast) {
        const int b = static_cast<int>(tag - kTagBandFieldFirst) / 9;
        switch (static_cast<int>(tag - kTagBandFieldFirst) % 9) {
        case 0:
            process_user_freq_entry(control, ir1_band(b, kBandFreq));
            break;
        case 1:
            process_user_freq_entry(control, ir1_sweep(b, kSweepFreqTarget));
            break;
        case 2:
            process_user_time_entry(control, ir1_sweep(b, kSweepFreqStart), 1);
            break;
        case 3:
            process_user_time_entry(control, ir1_sweep(b, kSweepFreqEnd), 1);
            break;
        case 4:
            process_user_gain_entry(control, ir1_band(b, kBandGain));
            break;
        case 5:
            process_user_gain_entry(control, ir1_sweep(b, kSweepGainTarget));
            break;
        case 6:
            process_user_time_entry(control, ir1_sweep(b, kSweepGainStart), 1);
            break;
        case 7:
            process_user_time_entry(control, ir1_sweep(b, kSweepGainEnd), 1);
            break;
        default:
            process_user_q_entry(control, ir1_band(b, kBandQ));
            break;
        }
        return true;
    }
    return false;
}

void SDEditor::process_user_freq_entry(CControl* field, int index) {
    const auto typed = read_typed_field(field);
    if (!typed) return;
    const int rate = effect_->internal_sample_rate();
    biquad_filter filter;
    filter.set_freq_fs(static_cast<float>(rate));
    filter.set_freq_max_f0(effect_->host_rate_dependent() ? static_cast<float>(rate / 2) : kDefaultMaxF0);
    filter.set_freq_f0(typed_frequency_hz(*typed));
    effect_->set_parameter_automated(index, filter.get_unity_range_freq_f0());
}

void SDEditor::process_user_gain_entry(CControl* field, int index) {
    const auto typed = read_typed_field(field);
    if (!typed) return;
    biquad_filter filter;
    filter.set_gain_db(*typed);
    effect_->set_parameter_automated(index, filter.get_unity_range_gain_db());
}

void SDEditor::process_user_q_entry(CControl* field, int index) {
    const auto typed = read_typed_field(field);
    if (!typed) return;
    biquad_filter filter;
    filter.set_q(*typed);
    effect_->set_parameter_automated(index, filter.get_unity_range_q());
}

void SDEditor::process_user_time_entry(CControl* field, int index, int slot) {
    if (slot != 1 && slot != 2) return;
    const auto typed = read_typed_field(field);
    if (!typed) return;
    // The envelope length (after cropping), the length the sweep fields show their times by.
    const int length_ms = slot == 1 ? effect_->ir1_length_ms() : effect_->ir2_length_ms();
    if (const auto v = time_to_unity(*typed, static_cast<float>(length_ms)))
        effect_->set_parameter(index, *v);
}

void SDEditor::dispatch_note_menu(CControl* control, long tag) {
    const int row = static_cast<int>(tag - kTagNoteMenuFirst) / kNotesPerBand;
    const int octave = static_cast<int>(tag - kTagNoteMenuFirst) % kNotesPerBand;
    const int note = static_cast<int>(control->getValue());
    const float frequency = irfile::convert_note_to_frequency(note, octave, 0);
    biquad_filter band1;
    if (!effect_->copy_band(EqBank::Ir1, 0, band1)) return;
    float unity = band1.query_unity_range_freq_f0(frequency);
    // At low host rates a high note maps above the top of the range.
    if (std::isnan(unity)) return;
    unity = std::clamp(unity, 0.0f, 1.0f);
    effect_->set_parameter_automated(ir1_band(row, kBandFreq), unity);
}

void SDEditor::auto_enable_ir1_eq(long tag) {
    EffectForEditor& fx = *effect_;
    const bool eq_tag = (tag >= kIR1Flt1 && tag <= kIR1Gn5en) ||
                        (tag >= kTagIr1AllBandsOnFirst && tag < kTagIr1AllBandsModeFirst + kNumEqBands) ||
                        (tag >= kTagAllBandsGainField && tag < kTagAllBandsQField + kNumEqBands);
    if (!eq_tag) return;
    const VST_Plugin_Program before = current_program();
    if (before.get_parameter(kIr1EqOn) == 0.0f) fx.set_parameter_automated(kIr1EqOn, 1.0f);
    for (int b = 0; b < kNumEqBands; ++b) {
        const bool band_tag = (tag >= ir1_band(b, kBandMode) && tag <= ir1_band(b, kBandQ)) ||
                              (tag >= ir1_sweep(b, kSweepFreqTarget) && tag <= ir1_sweep(b, kSweepGainEnd)) ||
                              tag == kTagIr1AllBandsGainFirst + b || tag == kTagIr1AllBandsFreqFirst + b ||
                              tag == kTagIr1AllBandsQFirst + b || tag == kTagIr1AllBandsModeFirst + b ||
                              tag == kTagAllBandsGainField + b || tag == kTagAllBandsFreqField + b ||
                              tag == kTagAllBandsQField + b;
        if (band_tag && before.get_parameter(ir1_band(b, kBandOn)) == 0.0f)
            fx.set_parameter_automated(ir1_band(b, kBandOn), 1.0f);
    }
}
