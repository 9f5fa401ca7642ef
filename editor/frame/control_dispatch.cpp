// The control dispatch: every change the user makes at a control ends here, keyed by the
// control's tag. Parameter tags go to the effect (through the host's automation for 0..100),
// alias tags to the parameter they stand for, typed fields through their converters, note
// menus to a band frequency; the editor's own commands are in editor_commands.cpp. [UI]
#include "editor/frame/sd_editor.h"

#include "dsp/biquad_filter.h"
#include "editor/frame/pairing.h"
#include "editor/frame/typed_values.h"
#include "irfile/levels.h"
#include "platform/notice_queue.h"
#include "platform/sync_primitives.h"
#include "plugin/effect/effect.h"
#include "plugin/plugin_programs.h"

#include <string>

using namespace VSTGUI;
using namespace editor;

namespace {

constexpr int kMixIndex = 1;
constexpr int kWetLockIgIndex = 2;
constexpr int kTopologyIndex1 = 4;
constexpr int kTopologyIndex2 = 110;
constexpr int kIr1EqOn = 23;
constexpr int kReloadIr1 = 310;
constexpr int kReloadIr2 = 319;
constexpr float kDefaultMaxF0 = 22050.0f;

// Alias tags: the parameter each stands for; mode menus send half their entry.
struct Alias {
    int first_tag;
    int parameters[5];
    bool half;
};
constexpr Alias kAliases[] = {
    {358, {193, 202, 211, 220, 229}, false}, {363, {198, 207, 216, 225, 234}, false},
    {368, {195, 204, 213, 222, 231}, false}, {373, {201, 210, 219, 228, 237}, false},
    {378, {194, 203, 212, 221, 230}, true},  {383, {24, 29, 34, 39, 44}, false},
    {388, {27, 32, 37, 42, 47}, false},      {393, {26, 31, 36, 41, 46}, false},
    {398, {28, 33, 38, 43, 48}, false},      {403, {25, 30, 35, 40, 45}, true},
    {408, {134, 139, 144, 149, 154}, false}, {413, {137, 142, 147, 152, 157}, false},
    {418, {136, 141, 146, 151, 156}, false}, {423, {138, 143, 148, 153, 158}, false},
    {428, {135, 140, 145, 150, 155}, true},
};
// Section switches 342..357 (none of 347..349 and 352..357 acts without its sub-tab view).
constexpr int kSectionSwitchParameter[] = {3,   109, 23,  133, 192, 245, 253, 261,
                                           262, 262, 264, 270, 279, 285, 294, 300};

// The text of a typed field, or nothing when the control is not a text field.
std::optional<std::string> field_text(CControl* control) {
    if (auto* edit = dynamic_cast<CTextEdit*>(control)) return std::string(edit->getText());
    return std::nullopt;
}

} // namespace

void SDEditor::show_failure(const std::string& text, const std::string& context) const {
    const std::string message = text + context;
    MessageBoxA(nullptr, message.c_str(), plugin::kCaption, 0);
}

void SDEditor::valueChanged(CControl* control) {
    if (!control || !plugin_) return;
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
    VST_Plugin& fx = *plugin_;
    switch (tag) {
    case 100:
    case 101:
        return true;
    case kMixIndex:
        // The mix as the lock presents it becomes program 0's locked mix. In the error state
        // getParameter answers 0, which must not overwrite the stored value.
        if (fx.processing_enabled)
            fx.program(0).set_float(VST_Plugin_Program::kLockedMix, fx.getParameter(kMixIndex));
        fx.setParameterAutomated(kMixIndex, control->getValue());
        return true;
    case kWetLockIgIndex:
        if (CControl* c = this->control(kWetLockIgIndex)) fx.setParameter(kWetLockIgIndex, c->getValue());
        return true;
    case kTopologyIndex1:
        topology_changed(1, control->getValue());
        return true;
    case kTopologyIndex2:
        topology_changed(2, control->getValue());
        return true;
    default:
        fx.setParameterAutomated(static_cast<int32>(tag), control->getValue());
        return true;
    }
}

void SDEditor::topology_changed(int slot, float entry) {
    VST_Plugin& fx = *plugin_;
    const int index = slot == 1 ? kTopologyIndex1 : kTopologyIndex2;
    const int reload = slot == 1 ? kReloadIr1 : kReloadIr2;
    const std::size_t a_path = slot == 1 ? VST_Plugin_Program::kIr1APath : VST_Plugin_Program::kIr2APath;
    const std::size_t b_path = slot == 1 ? VST_Plugin_Program::kIr1BPath : VST_Plugin_Program::kIr2BPath;
    fx.setParameterAutomated(index, entry * 0.5f);
    const float topology = current_program().get_parameter(index);
    const bool true_stereo = topology != 0.0f && topology != 1.0f;
    if (auto_pair && true_stereo) {
        const std::string partner = check_for_file_pair_file(program_path(a_path));
        if (!partner.empty() && set_program_path(b_path, partner)) fx.setParameter(reload, 0.0f);
    }
    if (!true_stereo) {
        set_program_path(b_path, "");
        fx.setParameter(reload, 0.0f);
    }
    fx.setParameter(reload, 0.0f);
    browser_update_gui_elements();
}

bool SDEditor::dispatch_alias(CControl* control, long tag) {
    if (tag >= kTagSectionSwitchFirst && tag <= kTagSectionSwitchLast) {
        const int parameter = kSectionSwitchParameter[tag - kTagSectionSwitchFirst];
        // The chorus and delay switches act only with their sub-tab view, which they select.
        if (tag >= 347 && tag <= 349) {
            if (!chorus_sub_tab_view) return true;
            plugin_->setParameterAutomated(parameter, control->getValue());
            chorus_sub_tab_view->selectTab(tag - 347);
            chorus_sub_tab_view->invalid();
            return true;
        }
        if (tag >= 352) {
            if (!delay_sub_tab_view) return true;
            plugin_->setParameterAutomated(parameter, control->getValue());
            delay_sub_tab_view->selectTab((tag - 352) / 2);
            delay_sub_tab_view->invalid();
            return true;
        }
        plugin_->setParameterAutomated(parameter, control->getValue());
        return true;
    }
    for (const Alias& a : kAliases) {
        if (tag < a.first_tag || tag >= a.first_tag + 5) continue;
        const float v = control->getValue();
        plugin_->setParameterAutomated(a.parameters[tag - a.first_tag], a.half ? v * 0.5f : v);
        return true;
    }
    return false;
}

bool SDEditor::dispatch_typed_field(CControl* control, long tag) {
    if (tag >= kTagIr1FieldFirst && tag <= kTagIr1FieldLast) {
        const auto text = field_text(control);
        if (!text) return true;
        const auto t = read_typed_number(*text);
        if (!t) return true;
        Ir1Lengths lengths;
        lengths.full_length_ms = static_cast<float>(plugin_->ir1_full_length_ms.load());
        lengths.length_ms = static_cast<float>(plugin_->ir1_length_ms.load());
        lengths.gain_min_db = plugin_->ir_gain_min;
        lengths.gain_max_db = plugin_->ir_gain_max;
        if (const auto write = ir1_field_value(static_cast<int>(tag), *t, lengths))
            plugin_->setParameter(write->index, write->value);
        return true;
    }
    if (tag >= kTagAllBandsGainField && tag < kTagAllBandsGainField + 5) {
        process_user_gain_entry(control, 27 + 5 * static_cast<int>(tag - kTagAllBandsGainField));
        return true;
    }
    if (tag >= kTagAllBandsFreqField && tag < kTagAllBandsFreqField + 5) {
        process_user_freq_entry(control, 26 + 5 * static_cast<int>(tag - kTagAllBandsFreqField));
        return true;
    }
    if (tag >= kTagAllBandsQField && tag < kTagAllBandsQField + 5) {
        process_user_q_entry(control, 28 + 5 * static_cast<int>(tag - kTagAllBandsQField));
        return true;
    }
    if (tag >= kTagBandFieldFirst && tag <= kTagBandFieldLast) {
        const int b = static_cast<int>(tag - kTagBandFieldFirst) / 9;
        switch (static_cast<int>(tag - kTagBandFieldFirst) % 9) {
        case 0:
            process_user_freq_entry(control, 26 + 5 * b);
            break;
        case 1:
            process_user_freq_entry(control, 49 + 6 * b);
            break;
        case 2:
            process_user_time_entry(control, 50 + 6 * b, 1);
            break;
        case 3:
            process_user_time_entry(control, 51 + 6 * b, 1);
            break;
        case 4:
            process_user_gain_entry(control, 27 + 5 * b);
            break;
        case 5:
            process_user_gain_entry(control, 52 + 6 * b);
            break;
        case 6:
            process_user_time_entry(control, 53 + 6 * b, 1);
            break;
        case 7:
            process_user_time_entry(control, 54 + 6 * b, 1);
            break;
        default:
            process_user_q_entry(control, 28 + 5 * b);
            break;
        }
        return true;
    }
    return false;
}

void SDEditor::process_user_freq_entry(CControl* field, int index) {
    const auto text = field_text(field);
    const auto typed = text ? read_typed_number(*text) : std::nullopt;
    if (!typed) return;
    const int rate = plugin_->processing_rate.load();
    biquad_filter filter;
    filter.set_freq_fs(static_cast<float>(rate));
    filter.set_freq_max_f0(plugin_->rate_preference.normalisation_off ? static_cast<float>(rate / 2)
                                                                      : kDefaultMaxF0);
    filter.set_freq_f0(typed_frequency_hz(*typed));
    plugin_->setParameterAutomated(index, filter.get_unity_range_freq_f0());
}

void SDEditor::process_user_gain_entry(CControl* field, int index) {
    const auto text = field_text(field);
    const auto typed = text ? read_typed_number(*text) : std::nullopt;
    if (!typed) return;
    biquad_filter filter;
    filter.set_gain_db(*typed);
    plugin_->setParameterAutomated(index, filter.get_unity_range_gain_db());
}

void SDEditor::process_user_q_entry(CControl* field, int index) {
    const auto text = field_text(field);
    const auto typed = text ? read_typed_number(*text) : std::nullopt;
    if (!typed) return;
    biquad_filter filter;
    filter.set_q(*typed);
    plugin_->setParameterAutomated(index, filter.get_unity_range_q());
}

void SDEditor::process_user_time_entry(CControl* field, int index, int slot) {
    if (slot != 1 && slot != 2) return;
    const auto text = field_text(field);
    const auto typed = text ? read_typed_number(*text) : std::nullopt;
    if (!typed) return;
    const int length_ms = slot == 1 ? plugin_->ir1_full_length_ms.load() : plugin_->ir2_full_length_ms.load();
    if (const auto v = time_to_unity(*typed, static_cast<float>(length_ms))) plugin_->setParameter(index, *v);
}

void SDEditor::dispatch_note_menu(CControl* control, long tag) {
    const int row = static_cast<int>(tag - kTagNoteMenuFirst) / kNotesPerBand;
    const int octave = static_cast<int>(tag - kTagNoteMenuFirst) % kNotesPerBand;
    const int note = static_cast<int>(control->getValue());
    const float frequency = irfile::convert_note_to_frequency(note, octave, 0);
    float unity = 0.0f;
    {
        platform::ScopedLock lock(plugin_->vis_data_lock);
        biquad_filter_upsampling* band1 = plugin_->ir1_bands[0][0].get();
        if (!band1) return;
        unity = band1->query_unity_range_freq_f0(frequency);
    }
    plugin_->setParameterAutomated(26 + 5 * row, unity);
}

void SDEditor::auto_enable_ir1_eq(long tag) {
    VST_Plugin& fx = *plugin_;
    const bool eq_tag = (tag >= 24 && tag <= 78) || (tag >= 383 && tag <= 407) || (tag >= 507 && tag <= 521);
    if (!eq_tag) return;
    if (current_program().get_parameter(kIr1EqOn) == 0.0f) fx.setParameterAutomated(kIr1EqOn, 1.0f);
    for (int b = 0; b < 5; ++b) {
        const bool band_tag = (tag >= 25 + 5 * b && tag <= 28 + 5 * b) ||
                              (tag >= 49 + 6 * b && tag <= 54 + 6 * b) || tag == 388 + b || tag == 393 + b ||
                              tag == 398 + b || tag == 403 + b || tag == 507 + b || tag == 512 + b ||
                              tag == 517 + b;
        if (band_tag && current_program().get_parameter(24 + 5 * b) == 0.0f)
            fx.setParameterAutomated(24 + 5 * b, 1.0f);
    }
}
