// The editor's own commands (tags from 308 up that are not aliases, typed fields or note
// menus): IR slot files, section menus, preference menus, programs and banks, the IR file
// browser, the EQ view position and the lower pane. [UI]
#include "editor/frame/sd_editor.h"
#include "editor/banks/bank_lists.h"
#include "editor/banks/program_commands.h"
#include "editor/browser/file_browser.h"
#include "editor/pages/editor_page_link.h"

#include "editor/frame/pairing.h"
#include "editor/typed_entry/typed_entry.h"
#include "editor/unbuilt_pages/delay_notes.h"
#include "editor/unbuilt_pages/program_menus.h"
#include "platform/file_panels.h"
#include "platform/notice_queue.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "plugin/effect_constants.h"
#include "plugin/parameter_ids.h"
#include "plugin/plugin_programs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

using namespace VSTGUI;
using namespace editor;

namespace {

constexpr int kIrOnOff1 = plugin::kIROnOff1;
constexpr int kIrOnOff2 = plugin::kIROnOff2;
constexpr int kTopology1 = plugin::kIRTplgy1;
constexpr int kTopology2 = plugin::kIRTplgy2;
constexpr int kReloadIr1A = plugin::kCommandReloadIr1A;
constexpr int kReloadIr1B = plugin::kCommandReloadIr1B;
constexpr int kReloadIr2A = plugin::kCommandReloadIr2A;
constexpr int kReloadIr2B = plugin::kCommandReloadIr2B;
constexpr int kMaxStoredSlots = 10;
// "Clear List" of the recent banks menu.
constexpr int kClearRecentEntry = 11;
// Most Recent, Current IR, User Default, Set Default.
constexpr int kHomePrefEntries = 4;
// The title of the panels that choose a bank file (a user bank, the initial bank).
constexpr const char* kFxbPanelTitle = "Select FXB Presets File (.fxb extension)";

bool is_true_stereo(float topology) {
    return topology != 0.0f && topology != 1.0f;
}

int entry_of(CControl* control) {
    return static_cast<int>(control->getValue());
}

void notice(const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), plugin::kCaption, 0);
}

bool ask(const char* text, const char* caption = plugin::kCaption) {
    return MessageBoxA(nullptr, text, caption, 1) == 1;
}

bool has_fxb_extension(const std::string& path) {
    return path.size() >= 4 && to_lower_ascii(path.substr(path.size() - 4)) == ".fxb";
}

// The context a failing command shows, or null for the general message.
const char* command_context(long tag) {
    switch (tag) {
    case 310:
    case 314:
    case 319:
    case 323:
        return ": Seen during eject";
    case 311:
        return ": Seen during ir1a arrow left";
    case 312:
        return ": Seen during ir1a arrow right";
    case 315:
        return ": Seen during ir1b arrow left";
    case 316:
        return ": Seen during ir1b arrow right";
    case 320:
        return ": Seen during ir2a arrow left";
    case 321:
        return ": Seen during ir2a arrow right";
    case 324:
        return ": Seen during ir2b arrow left";
    case 325:
        return ": Seen during ir2b arrow right";
    case 333:
        return ": Seen during latency switch";
    case 334:
        return ": Seen during default SR Normalisation switch";
    case 335:
        return ": Seen during default directory switch";
    case 336:
        return ": Seen during wet lock switch";
    case 337:
        return ": Seen during default initial preset switch";
    case 338:
        return ": Seen during default auto true selection stereo switch";
    case 339:
        return ": Seen during dials mode switch";
    case 478:
        return ": Seen during delay value switch (master left)";
    case 479:
        return ": Seen during delay value switch (ir1 left)";
    case 480:
        return ": Seen during delay value switch (ir2 left)";
    case 484:
        return ": Seen during delay value switch (master right)";
    case 485:
        return ": Seen during delay value switch (ir1 right)";
    case 486:
        return ": Seen during delay value switch (ir2 right)";
    default:
        return nullptr;
    }
}

// The command menus of the unbuilt sections (IR2 settings, post-EQ and mixer resets, the chorus
// and delay clipboards) carry out their entry's action on the current program. A clipboard
// menu whose clipboard the effect could not make does nothing.
void apply_section_menu(EffectForEditor& fx, VST_Plugin_Program& program, long tag, int entry) {
    using namespace unbuilt_pages;
    std::span<const MenuEntry> menu;
    switch (tag) {
    case kTagIr2Menu:
        menu = kIr2SettingsMenu;
        break;
    case kTagPostEqMenu:
        menu = kPostEqResetMenu;
        break;
    case kTagMixerMenu:
        menu = kMixerResetMenu;
        break;
    case kTagChorusClipboard:
        if (fx.chorus_clipboard()) menu = kChorusClipboardMenu;
        break;
    case kTagDelayClipboard:
        if (fx.delay_clipboard()) menu = kDelayClipboardMenu;
        break;
    default:
        break;
    }
    const ProgramAction action = menu_action(menu, entry);
    if (action == ProgramAction::None) return;
    // The menus of the other sections never touch the clipboards; spares stand in for one
    // the effect lacks.
    VST_Plugin_Program_Chorus_Scratch spare_chorus;
    VST_Plugin_Program_Delay_Scratch spare_delay;
    apply_program_action(action, program, fx.chorus_clipboard() ? *fx.chorus_clipboard() : spare_chorus,
                         fx.delay_clipboard() ? *fx.delay_clipboard() : spare_delay);
}

} // namespace

// ---------------------------------------------------------------- program paths

std::string SDEditor::program_path(browser::Slot slot) {
    return effect_->slot_path(slot);
}

bool SDEditor::set_program_path(browser::Slot slot, const std::string& path) {
    return browser::write_slot_path(*effect_, slot, path);
}

void SDEditor::home_folder_rule(const std::string& path) {
    const int home = extract_data_from_registry_home_pref();
    if (home == 0 || home == 1) effect_->set_ir_folder(get_file_path(path));
}

// ---------------------------------------------------------------- dispatch of commands

bool SDEditor::run_command(CControl* control, long tag) {
    if (tag < kTagAbout) return false;
    try {
        if (tag <= kTagIr2BNext && tag != kTagIr1ResetMenu) {
            if (tag != kTagAbout) {
                ir_slot_command(tag);
                // A file button is one command per click: it is lit only while pressed.
                if (auto* button = dynamic_cast<COnOffButton*>(control)) {
                    button->setValue(0.0f);
                    button->invalid();
                }
            }
        } else if (tag == kTagIr1ResetMenu || tag == kTagIr2Menu || (tag >= 329 && tag <= 332)) {
            if (this->control(tag)) section_menu(tag, entry_of(control));
        } else if (tag >= kTagLatencyMenu && tag <= kTagVisSelectionMenu) {
            if (tag == kTagInitialPresetsMenu)
                program_command(control, tag, entry_of(control));
            else if (tag != kTagIgnored340 && this->control(tag))
                settings_menu(control, tag, entry_of(control));
        } else if (tag >= kTagSectionSwitchFirst && tag <= 432) {
            return false; // aliases
        } else if (tag >= kTagDelayNoteFirst && tag <= 495) {
            delay_command(control, tag);
        } else if (tag >= kTagIr1FieldFirst && tag <= kTagBandFieldLast) {
            return false; // typed fields
        } else if (tag == kTagIr1EqViewPosition || tag == kTagIr2EqViewPosition) {
            eq_view_position(tag);
        } else if (tag == kTagProgramName || tag == kTagProgramPrevious || tag == kTagProgramNext ||
                   (tag >= kTagPresetsPageMenu && tag <= kTagFactoryMenu) || tag == kTagCompactMenu ||
                   tag == kTagShowLowerPane ||
                   (tag >= kTagProgramRadioFirst && tag < kTagProgramLineFirst + kNumPrograms)) {
            program_command(control, tag, entry_of(control));
        } else if ((tag >= kTagBrowserFilter && tag <= kTagBrowserEditSaved) || tag == kTagBrowserParent ||
                   (tag >= kTagBrowserLineFirst && tag <= kTagBrowserRadioLast)) {
            file_browser->handle_control(control);
        }
        // Everything else from 308 up (ignored ranges, note menus) has no command.
    } catch (const std::exception& e) {
        const char* context = command_context(tag);
        if (!context) throw;
        show_failure(e.what(), context);
    }
    return tag < kTagNoteMenuFirst || tag > kTagNoteMenuLast;
}

// ---------------------------------------------------------------- IR slots

void SDEditor::ir_slot_command(long tag) {
    EffectForEditor& fx = *effect_;
    const bool ir1 = tag <= kTagIr1BNext;
    const int on_off = ir1 ? kIrOnOff1 : kIrOnOff2;
    const int reload_a = ir1 ? kReloadIr1A : kReloadIr2A;
    const int reload_b = ir1 ? kReloadIr1B : kReloadIr2B;
    const browser::Slot a_path = ir1 ? browser::Slot::Ir1A : browser::Slot::Ir2A;
    const browser::Slot b_path = ir1 ? browser::Slot::Ir1B : browser::Slot::Ir2B;
    const bool true_stereo = is_true_stereo(current_program().get_parameter(ir1 ? kTopology1 : kTopology2));
    const int action = static_cast<int>(tag - (ir1 ? kTagIr1AClear : kTagIr2AClear));
    switch (action) {
    case 0: // clear A
        set_program_path(a_path, "");
        fx.set_parameter(reload_a, 0.0f);
        file_browser->browser_update_gui_elements();
        return;
    case 1: // eject A: the open panel
        extract_data_from_registry_home_pref();
        fx.set_parameter(on_off, 1.0f);
        home_folder_rule(program_path(a_path));
        ir1 ? reload_ir1a_from_editor() : reload_ir2a_from_editor();
        if (auto_pair && true_stereo) {
            const std::string partner = check_for_file_pair_file(program_path(a_path));
            if (!partner.empty() && set_program_path(b_path, partner)) fx.set_parameter(reload_a, 0.0f);
        }
        file_browser->browser_update_gui_elements();
        return;
    case 2: // previous A
    case 3: // next A
        step_slot_a(ir1, action == 3);
        fx.set_parameter(on_off, 1.0f);
        file_browser->browser_update_gui_elements();
        return;
    case 4: // clear B
        if (!true_stereo) return;
        set_program_path(b_path, "");
        fx.set_parameter(reload_b, 0.0f);
        file_browser->browser_update_gui_elements();
        return;
    case 5: // eject B
        if (!true_stereo) return;
        home_folder_rule(program_path(b_path));
        ir1 ? reload_ir1b_from_editor() : reload_ir2b_from_editor();
        fx.set_parameter(on_off, 1.0f);
        file_browser->browser_update_gui_elements();
        return;
    case 6: // previous B
    case 7: // next B
        if (true_stereo) {
            if (action == 7)
                ir1 ? reload_ir1b_from_editor_next_file() : reload_ir2b_from_editor_next_file();
            else
                ir1 ? reload_ir1b_from_editor_prev_file() : reload_ir2b_from_editor_prev_file();
            fx.set_parameter(on_off, 1.0f);
        }
        file_browser->browser_update_gui_elements();
        return;
    default:
        return;
    }
}

void SDEditor::step_slot_a(bool ir1, bool forwards) {
    auto back = [&] { ir1 ? reload_ir1a_from_editor_prev_file() : reload_ir2a_from_editor_prev_file(); };
    auto fore = [&] { ir1 ? reload_ir1a_from_editor_next_file() : reload_ir2a_from_editor_next_file(); };
    auto step = [&](bool f) { f ? fore() : back(); };
    const browser::Slot a_path = ir1 ? browser::Slot::Ir1A : browser::Slot::Ir2A;
    const browser::Slot b_path = ir1 ? browser::Slot::Ir1B : browser::Slot::Ir2B;
    const int reload = ir1 ? kReloadIr1A : kReloadIr2A;
    const bool true_stereo = is_true_stereo(current_program().get_parameter(ir1 ? kTopology1 : kTopology2));
    if (!auto_pair || !true_stereo || check_for_file_pair_file(program_path(a_path)).empty()) {
        step(forwards);
        return;
    }
    // The current A file is one of a pair: move by pairs, skipping centre files.
    auto centre = [&] { return check_for_file_this_is_centre_file(program_path(a_path)); };
    auto partner = [&] { return check_for_file_pair_file(program_path(a_path)); };
    step(forwards);
    if (centre()) step(forwards);
    step(forwards);
    if (!forwards && centre()) step(forwards);
    std::string p = partner();
    if (forwards && p.empty()) {
        step(true);
        p = partner();
    }
    if (p.empty()) {
        step(!forwards);
        return;
    }
    if (set_program_path(b_path, p)) effect_->set_parameter(reload, 0.0f);
}

// ---------------------------------------------------------------- section menus

void SDEditor::section_menu(long tag, int entry) {
    EffectForEditor& fx = *effect_;
    const bool display = tag == kTagIr1ResetMenu || tag == kTagIr2Menu;
    const std::string name_before = fx.program_name(fx.current_program());
    // The menus change a copy of the current record, stored back word by word.
    fx.edit_current_program([&](VST_Plugin_Program& r) {
        if (tag == kTagIr1ResetMenu) {
            if (entry == 0) r.reset_ir1();
            if (entry == 1) r.reset_ir1_eq();
        } else {
            apply_section_menu(fx, r, tag, entry);
        }
    });
    fx.select_program(fx.current_program());
    // "Reset Program" empties the name: renamed as every rename is, so the program lines and
    // the host follow.
    const bool renamed = fx.program_name(fx.current_program()) != name_before;
    if (renamed) editor::banks::rename_current_to_itself(fx);
    if (display || renamed) fx.update_host_display();
    file_browser->browser_update_gui_elements();
}

// ---------------------------------------------------------------- preference menus

void SDEditor::settings_menu(CControl* control, long tag, int v) {
    EffectForEditor& fx = *effect_;
    auto* menu = dynamic_cast<COptionMenu*>(control);
    switch (tag) {
    case kTagLatencyMenu: {
        const int latency = v == 0 ? 0 : 64 << v;
        const bool running = fx.zero_latency() ? latency == 0 : 2 * fx.base_block_length() == latency;
        set_latency_in_registry(latency);
        if (menu) menu->setFontColor(running ? kBlackCColor : kRedCColor);
        control->invalid();
        if (running) return;
        if (latency == 0) {
            if (frame && frame->getSystemWindow())
                notice("Zero latency mode will be set next time the plugin is loaded.");
            return;
        }
        const float rate = fx.host_sample_rate();
        const double delay_ms =
            rate > 0.0f ? static_cast<double>(latency) * 1000.0 / static_cast<double>(rate) : 0.0;
        char text[300];
        std::snprintf(
            text, sizeof text,
            "A latency of %i samples (%.2fms delay at the current samping rate of %iHz) will be used the "
            "next time the plugin is started.",
            latency, delay_ms, static_cast<int>(rate));
        if (frame && frame->getSystemWindow()) notice(text);
        return;
    }
    case kTagSrNormMenu: {
        static constexpr const char* kValues[] = {"0", "1", "2"};
        static constexpr const char* kNotices[] = {
            "The sample rate setting of the host will not affect the gain or filter behaviour of "
            "Quorvellane. IRs "
            "will be scaled relative to the host sample rate to ensure that the output convolution amplitude "
            "is "
            "equal regardless of the host or soundcard sample rate setting, and filters are always limited "
            "to a "
            "maximum frequency of 22 kHz. \n\nThis is a system-wide setting and you should re-load your "
            "project "
            "files before resuming work if more than one instance of Quorvellane is loaded.",
            "The sample rate of the host can affect the gain and filter settings of Quorvellane. IRs will be "
            "normalised with respect to their amplitude only. Running at different host or soundcard sample "
            "rates "
            "will cause the convolution of IRs to result in differing amplitudes. Filters are limited to the "
            "Nyquist of the host sample rate instead of being fixed to 22 kHz.\n\nFor example, running "
            "Quorvellane "
            "in a host set to 88.2 kHz will result in the convolved audio output being twice as loud as if "
            "set to "
            "44.1 khz using the same IR. This mode of operation is included for compatibility with "
            "Quorvellane "
            "versions 1.240 and below.\n\nThis is a system-wide setting and you should re-load your project "
            "files "
            "before resuming work if more than one instance of Quorvellane is loaded.",
            "Quorvellane will run at half the host sample rate when the host is running at sample rates "
            "greater "
            "than 48 kHz. Audio is downsampled to half rate, processed, and then upsampled to reduce CPU "
            "consumption. For example, 48 kHz runs at 48 kHz, 88.2 kHz runs at 44.1 kHz, 96 kHz runs at 48 "
            "kHz, "
            "192 kHz runs at 96 kHz.\n\nThis is a system-wide setting and you should re-load your project "
            "files "
            "before resuming work if more than one instance of Quorvellane is loaded."};
        if (v < 0 || v > 2) return;
        set_sr_gain_in_registry(kValues[v]);
        notice(kNotices[v]);
        // Applied at once, the effect prepared again for the host's rate.
        fx.apply_rate_preference({.normalisation_off = v == 1, .half_rate = v == 2});
        return;
    }
    case kTagHomePrefMenu: {
        // Back on the stored choice (its first entry for a value it has none for, as the page shows it).
        auto show_stored = [&] {
            const int stored = extract_data_from_registry_home_pref();
            control->setValue(stored >= 0 && stored < kHomePrefEntries ? static_cast<float>(stored) : 0.0f);
            control->invalid();
        };
        switch (v) {
        case 0:
            fx.set_ir_folder("");
            set_home_pref_in_registry(0);
            return;
        case 1:
            set_home_pref_in_registry(1);
            return;
        case 2: {
            const std::string folder = extract_data_from_registry_home_pref_dir();
            if (folder.empty()) {
                // Nothing to stand for until a folder is chosen: the stored choice stays.
                show_stored();
                notice("No home IR directory is saved (choose set default to set a home IR directory).");
                return;
            }
            fx.set_ir_folder(folder);
            set_home_pref_in_registry(2);
            notice("The home IR directory is currently set to:\n" + fx.ir_folder());
            return;
        }
        case 3: {
            const std::string d = get_directory_name(nullptr, fx.owner_window());
            if (d.empty()) {
                show_stored();
                return;
            }
            set_home_pref_dir_in_registry(d);
            control->setValue(2.0f);
            control->invalid();
            set_home_pref_in_registry(2);
            fx.set_ir_folder(extract_data_from_registry_home_pref_dir());
            return;
        }
        default:
            return;
        }
    }
    case kTagWetLockMenu:
        fx.set_wet_lock(v);
        set_wet_lock_in_registry(v);
        setParameter(plugin::kReverbMix1, fx.get_parameter(plugin::kReverbMix1));
        return;
    case kTagAutoPairMenu:
        set_auto_pair_ts_in_registry(v);
        auto_pair = v != 0;
        if (v == 1)
            notice("When in true stereo mode and auto pairing is selected,\n"
                   "loading a true impulse response of the format\n"
                   "<name>Left.<extension> or <name>L.<extension>\n"
                   "will result in auto pairing seeking an appropriate file named\n"
                   "<name>Right.<extension> or <name>R.<extension>\n"
                   "for paired loading. This is only active when loading files into\n"
                   "the IR-A containers when using the eject\n"
                   "or left/right spinner buttons.\n\n"
                   "The IR-B controls do not automatically pair files\n"
                   "to enable rapid auditioning of alternative pairings for true stereo\n"
                   "impulse responses.");
        return;
    case kTagDialsModeMenu: {
        static constexpr const char* kModes[] = {"Circular dials mode selected. ",
                                                 "Relative circular dials mode selected. ",
                                                 "Linear (slider) mode selected. Holding shift while "
                                                 "dragging in this mode allows for finer control. "};
        if (v < 0 || v > 2) return;
        set_dials_mode_in_registry(v);
        setKnobMode(v);
        notice(std::string(kModes[v]) +
               "You may need to restart Quorvellane for this change to take effect depending on your host.");
        return;
    }
    case kTagVisSelectionMenu:
        set_data_in_registry_int("IRVisSelectionMode", v);
        channel_selection = v == 0;
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------- delay menus and tempo fields

void SDEditor::delay_command(CControl* control, long tag) {
    // Numerator and denominator offsets of each delay channel: master, IR1, IR2; left, right.
    using P = VST_Plugin_Program;
    static constexpr std::size_t kNumOffset[3][2] = {
        {P::kDlyMLNum, P::kDlyMRNum}, {P::kDly1LNum, P::kDly1RNum}, {P::kDly2LNum, P::kDly2RNum}};
    static constexpr std::size_t kDenOffset[3][2] = {
        {P::kDlyMLDen, P::kDlyMRDen}, {P::kDly1LDen, P::kDly1RDen}, {P::kDly2LDen, P::kDly2RDen}};
    EffectForEditor& fx = *effect_;
    if ((tag >= 478 && tag <= 480) || (tag >= 484 && tag <= 486)) {
        if (this->control(tag) != control) return; // only the menu a page built
        const int section = static_cast<int>(tag >= 484 ? tag - 484 : tag - 478);
        const int channel = tag >= 484 ? 1 : 0;
        const unbuilt_pages::NoteValue note = unbuilt_pages::note_value_at(entry_of(control));
        const int num = note.numerator;
        const int den = note.denominator;
        fx.edit_current_program([&](VST_Plugin_Program& r) {
            r.set_int(kNumOffset[section][channel], num);
            r.set_int(kDenOffset[section][channel], den);
        });
        fx.update_delay_notes(static_cast<plugin::Section>(section));
        control->invalid();
        return;
    }
    if (tag == 490 || tag == 491) {
        const int channel = tag == 491 ? 1 : 0;
        static constexpr int kLock[] = {plugin::kDlyMLkL, plugin::kDlyMLkR};
        static constexpr std::size_t kTempo[] = {VST_Plugin_Program::kDlyMLTempo,
                                                 VST_Plugin_Program::kDlyMRTempo};
        const VST_Plugin_Program r = current_program();
        const float stored = r.get_float(kTempo[channel]);
        const std::optional<std::string> typed = editor::typed_field_text(control);
        const float tempo = unbuilt_pages::tempo_to_apply(typed ? typed->c_str() : "",
                                                          r.get_parameter(kLock[channel]) > 0.0f, stored);
        fx.update_delay_tempo(plugin::Section::Master, channel, tempo);
    }
}

// ---------------------------------------------------------------- EQ view position

void SDEditor::eq_view_position(long tag) {
    EffectForEditor& fx = *effect_;
    const bool ir1 = tag == kTagIr1EqViewPosition;
    CControl* knob = control(tag);
    if (!knob) return;
    // The position first: the filter update computes the view there.
    const float v = knob->getValue();
    (ir1 ? ir1_eq_view_position : ir2_eq_view_position) = v;
    fx.set_eq_view_position(ir1 ? 1 : 2, v);
    fx.update_band_coefficients(ir1 ? EqBank::Ir1 : EqBank::Ir2, 0);
    if (vis_panel) {
        vis_panel->set_oc_dirty();
        vis_panel->invalid();
    }
    CTextLabel* label = ir1 ? ir1_eq_view_label : ir2_eq_view_label;
    if (!label) return;
    const int length_ms = ir1 ? fx.ir1_length_ms() : fx.ir2_length_ms();
    char text[64];
    if (v == 0.0f)
        std::snprintf(text, sizeof text, "Start EQ");
    else if (v == 1.0f)
        std::snprintf(text, sizeof text, "Final EQ");
    else
        std::snprintf(text, sizeof text, "%.3fs", std::fabs(static_cast<double>(v) * length_ms / 1000.0));
    label->setText(text);
    label->invalid();
}

// ---------------------------------------------------------------- programs and banks

void SDEditor::program_command(CControl* control, long tag, int entry) {
    EffectForEditor& fx = *effect_;
    const int number = fx.current_program();
    switch (tag) {
    case kTagProgramName:
        // At most 23 bytes, ending on a character boundary.
        if (auto* edit = dynamic_cast<CTextEdit*>(control))
            editor::banks::rename_current(fx, edit->getText());
        return;
    case kTagProgramPrevious:
        if (number > 0) editor::banks::choose_program(fx, number - 1);
        return;
    case kTagProgramNext:
        if (number < fx.program_count() - 1) editor::banks::choose_program(fx, number + 1);
        return;
    case kTagInitialPresetsMenu:
        if (!this->control(tag)) return;
        initial_presets_menu(control, entry);
        return;
    case kTagPresetsPageMenu:
        if (entry == 7) {
            lower_pane_hidden = true;
            do_resize_ui();
        }
        return;
    case kTagCurrentPresetMenu:
        switch (entry) {
        case 0:
            editor::banks::copy_program(fx, *program_clipboard);
            return;
        case 1:
            editor::banks::paste_program(fx, *program_clipboard);
            return;
        case 2:
            editor::banks::clear_program(fx);
            return;
        case 6:
            fx.write_ir_to_file();
            return;
        case 7:
            fx.preview_mixdown();
            return;
        default:
            return;
        }
    case kTagSwapMenu:
        editor::banks::swap_programs(fx, entry);
        return;
    case kTagCurrentBankMenu:
        switch (entry) {
        case 0:
            browser_presets_load_fxb();
            return;
        case 1:
            browser_presets_export_fxb();
            return;
        case 5:
            browser_presets_load_factory_fxb();
            return;
        case 6:
            browser_presets_clear_fxb();
            return;
        case 8:
            fx.create_sequential_bank();
            return;
        default:
            return;
        }
    case kTagRecentBanksMenu:
        if (entry >= 0 && entry < kMaxStoredSlots) {
            // Through the list as shown, where a slot never written is an empty entry.
            const std::string p = recent_banks_.read(entry);
            if (!p.empty() && check_file_path(p)) browser_presets_load_fxb(p);
        } else if (entry == kClearRecentEntry) {
            // An entry that cannot be written is skipped; the others are still cleared.
            editor::banks::clear_all(recent_banks_);
            refresh_recent_menus();
        }
        return;
    case kTagClearRecentMenu:
        if (entry >= 0 && entry < kMaxStoredSlots) browser_presets_remove_recent(entry);
        refresh_recent_menus();
        return;
    case kTagUserBankMenu: {
        const std::string p = editor::banks::UserBanksSetting().read(entry);
        if (check_file_path(p) && has_fxb_extension(p)) browser_presets_load_fxb(p);
        return;
    }
    case kTagChooseUserBankMenu: {
        const std::string p =
            get_ir_file_name_to_load(nullptr, "", fx.owner_window(), fx.ir_folder().c_str(), kFxbPanelTitle);
        if (!p.empty() && has_fxb_extension(p))
            set_data_in_registry_string("UserFXB" + std::to_string(entry), p);
        populate_coptionmenu_preset_banks_user_defined();
        return;
    }
    case kTagClearUserBankMenu:
        if (ask("Clear entry?", platform::kCaption)) {
            set_data_in_registry_string("UserFXB" + std::to_string(entry), "");
            populate_coptionmenu_preset_banks_user_defined();
        }
        return;
    case kTagFactoryMenu:
        if (entry == 0) browser_presets_load_factory_fxb();
        return;
    case kTagCompactMenu: {
        // The programs follow the bank entries only when the bar was built with them.
        const editor::pages::CompactBarControls bar = editor::pages::compact_bar_of(*this);
        const int program = editor::pages::compact_bar_program(bar, entry);
        if (program >= 0)
            editor::banks::choose_program(fx, program);
        else if (bar.program_offset > 0 && entry == 2)
            browser_presets_load_fxb();
        return;
    }
    case kTagShowLowerPane:
        control->setValue(0.0f);
        lower_pane_hidden = false;
        do_resize_ui();
        return;
    default:
        break;
    }
    if (tag >= kTagProgramRadioFirst && tag < kTagProgramLineFirst + kNumPrograms) {
        if (!this->control(tag)) return;
        const int program = static_cast<int>(tag < kTagProgramLineFirst ? tag - kTagProgramRadioFirst
                                                                        : tag - kTagProgramLineFirst);
        editor::banks::choose_program(fx, program);
        browser_update_update_all_presets_radios();
    }
}

void SDEditor::initial_presets_menu(CControl* control, int entry) {
    auto show_stored = [&] {
        const std::string stored = extract_data_from_registry_initial_presets();
        control->setValue(stored == "0" ? 0.0f : stored == "1" ? 1.0f : 2.0f);
        control->invalid();
        return stored;
    };
    switch (entry) {
    case 0:
        set_initial_presets_in_registry("0");
        return;
    case 1:
        set_initial_presets_in_registry("1");
        return;
    case 2: {
        const std::string stored = show_stored();
        if (stored == "0" || stored == "1")
            notice("No user selected presets file is saved (choose set default to set an fxb bank file).");
        else
            notice("User selected presets file: " + stored);
        return;
    }
    case 3: {
        // Only a bank file can be an initial bank.
        const std::string p =
            get_ir_file_name_to_load(nullptr, "", effect_->owner_window(), "", kFxbPanelTitle);
        if (!p.empty() && check_file_path(p) && has_fxb_extension(p)) {
            set_initial_presets_in_registry(p);
            control->setValue(2.0f);
            control->invalid();
            return;
        }
        show_stored();
        return;
    }
    default:
        return;
    }
}
