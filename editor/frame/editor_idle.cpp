// The idle call and everything other threads hand over to it: parameter indices, lamps, file
// labels, the browser's refresh after a program change, the program names, the delay menus and
// tempo views, and the scheduled screen update. Only this thread touches views.
#include "editor/frame/sd_editor.h"
#include "editor/browser/file_browser.h"

#include "editor/unbuilt_pages/delay_notes.h"

#include "platform/paths.h"
#include "plugin/effect/effect.h"
#include "plugin/parameter_ids.h"
#include "plugin/plugin_programs.h"

#include <cstdio>
#include <mutex>

using namespace VSTGUI;
using namespace editor;

namespace {
constexpr int kLabelCrop = 82;
constexpr const char* kEjectHint = "Click eject to load impulse response audio file";
// Tags of the master EQ's modulation-depth knobs (frequency, then gain), for its animation.
constexpr int kMasterModDepthTags[] = {plugin::kFrqMod1, plugin::kFrqMod2, plugin::kFrqMod3, plugin::kFrqMod4,
                                       plugin::kFrqMod5, plugin::kGainM1,  plugin::kGainM2,  plugin::kGainM3,
                                       plugin::kGainM4,  plugin::kGainM5};
constexpr int kMasterEqOn = plugin::kFilters;
// Delay note-value menus: left tags, right tags, by section.
constexpr int kNoteMenuLeft[] = {478, 479, 480};
constexpr int kNoteMenuRight[] = {484, 485, 486};
} // namespace

// ---------------------------------------------------------------- hand-over entry points

void SDEditor::setParameter(long index, float /*value*/) {
    if (index < 0 || index >= kNumBoundIndices) return;
    if (!isOpen()) return;
    if (on_ui_thread() && frame)
        apply_binding(static_cast<int>(index));
    else
        pending_indices_.mark(static_cast<int>(index));
}

void SDEditor::AddControlToUpdateList(CView* view) {
    redraw_queue_.add(view);
}

void SDEditor::schedule_screen_update() {
    screen_update_scheduled_.store(true, std::memory_order_release);
}

void SDEditor::post_lamp(Lamp lamp, bool busy) {
    if (lamp < 0 || lamp >= kNumLamps) return;
    lamp_states_[static_cast<std::size_t>(lamp)].store(busy ? 1 : 0, std::memory_order_relaxed);
    std::uint32_t tasks = kTaskLamps;
    if (!busy && lamp == kLampIr1) tasks |= kTaskIr1Labels;
    if (!busy && lamp == kLampIr2) tasks |= kTaskIr2Labels;
    tasks_.raise(tasks);
}

void SDEditor::post_delay_tempo(int section, int channel, float tempo) {
    if (section < 0 || section > 2 || channel < 0 || channel > 1) return;
    const int i = section * 2 + channel;
    delay_tempi_[static_cast<std::size_t>(i)].store(tempo, std::memory_order_relaxed);
    delay_tempo_channels_.fetch_or(1u << i, std::memory_order_acq_rel);
    tasks_.raise(kTaskDelayTempo);
}

// ---------------------------------------------------------------- idle

void SDEditor::idle() {
    if (!isOpen() || !frame) return;
    run_posted_tasks();
    pending_indices_.drain([this](int index) { apply_binding(index); });
    RunScheduledUpdates();
    UpdateControlsFromList();
    AEffGUIEditor::idle();
    if (!frame) return; // the toolkit's idle may have led to close
    refresh_meters();
}

void SDEditor::UpdateControlsFromList() {
    // The views are taken out under the lock and invalidated outside it.
    for (CView* view : redraw_queue_.take())
        view->invalid();
}

void SDEditor::RunScheduledUpdates() {
    // The flag is taken out first; the update itself runs with no lock held, so other threads
    // never wait for it, and a request made meanwhile is kept for the next idle.
    if (!screen_update_scheduled_.exchange(false, std::memory_order_acq_rel)) return;
    if (plugin_) plugin_->do_screen_update();
    screen_updates_run_.fetch_add(1, std::memory_order_relaxed);
}

void SDEditor::refresh_meters() {
    const long now = tick_source();
    // Unsigned difference: correct across a wrap of the tick count.
    const unsigned long elapsed =
        static_cast<unsigned long>(now) - static_cast<unsigned long>(last_meter_tick);
    if (elapsed <= static_cast<unsigned long>(kMeterIntervalMs)) return;
    last_meter_tick = tick_source();
    if (vis_panel && control(kMasterEqOn) && control(kMasterEqOn)->getValue() > 0.0f &&
        vis_panel->display_mode() == IrDisplayBase::kModeMasterEq) {
        bool modulated = false;
        for (int tag : kMasterModDepthTags)
            if (CControl* knob = control(tag); knob && knob->getValue() != 0.0f) modulated = true;
        if (modulated) {
            vis_panel->set_oc_dirty();
            vis_panel->invalid();
        }
    }
    if (vis_panel && vis_panel->display_mode() == IrDisplayBase::kModeIr1 && plugin_) {
        if (vu_meter_left) {
            vu_meter_left->setValue(plugin_->output_meter_left.load(std::memory_order_relaxed));
            vu_meter_left->invalid();
        }
        if (vu_meter_right) {
            vu_meter_right->setValue(plugin_->output_meter_right.load(std::memory_order_relaxed));
            vu_meter_right->invalid();
        }
    }
}

// ---------------------------------------------------------------- posted tasks

void SDEditor::run_posted_tasks() {
    const std::uint32_t tasks = tasks_.take();
    if (tasks == 0) return;
    if (tasks & kTaskLamps) apply_lamps();
    if (tasks & kTaskIr1Labels) apply_ir1_labels();
    if (tasks & kTaskIr2Labels) apply_ir2_labels();
    if (tasks & kTaskBrowserRefresh) apply_browser_refresh();
    if (tasks & kTaskPresetNames) browser_update_preset_names();
    if (tasks & kTaskDelayNotesMaster) apply_delay_note_menus(0);
    if (tasks & kTaskDelayNotesIr1) apply_delay_note_menus(1);
    if (tasks & kTaskDelayNotesIr2) apply_delay_note_menus(2);
    if (tasks & kTaskDelayTempo) apply_delay_tempo();
}

void SDEditor::apply_lamps() {
    auto set = [this](CControl* lamp, Lamp which) {
        if (!lamp) return;
        lamp->setValue(lamp_states_[static_cast<std::size_t>(which)].load(std::memory_order_relaxed) ? 1.0f
                                                                                                     : 0.0f);
        AddControlToUpdateList(lamp);
    };
    // The IR slots' lamps act only as a pair (page and EQ container).
    if (ir1_busy_lamps[0] && ir1_busy_lamps[1])
        for (CMovieBitmap* lamp : ir1_busy_lamps)
            set(lamp, kLampIr1);
    if (ir2_busy_lamps[0] && ir2_busy_lamps[1])
        for (CMovieBitmap* lamp : ir2_busy_lamps)
            set(lamp, kLampIr2);
    set(mixer_busy_lamp, kLampMixer);
    set(settings_busy_lamp, kLampSettings);
    set(chorus_busy_lamp, kLampChorus);
    set(delay_busy_lamp, kLampDelay);
    set(master_eq_busy_lamp, kLampMasterEq);
}

namespace {

// "IR-A: " + the cropped path, or the hint; and the B label by topology.
struct SlotLabels {
    std::string a, b;
};
SlotLabels slot_label_texts(const char* prefix_a, const char* prefix_b, const std::string& path_a,
                            const std::string& path_b, float topology) {
    SlotLabels t;
    t.a = std::string(prefix_a) +
          (path_a.empty() ? std::string(kEjectHint) : crop_file_name(path_a, kLabelCrop));
    if (topology == 0.0f)
        t.b = std::string(prefix_b) + "Inactive in Parallel Stereo mode";
    else if (topology == 1.0f)
        t.b = std::string(prefix_b) + "Inactive in Mono to Stereo mode";
    else
        t.b = std::string(prefix_b) +
              (path_b.empty() ? std::string(kEjectHint) : crop_file_name(path_b, kLabelCrop));
    return t;
}

} // namespace

void SDEditor::apply_ir1_labels() {
    apply_slot_labels(1);
}

void SDEditor::apply_ir2_labels() {
    apply_slot_labels(2);
}

void SDEditor::apply_slot_labels(int slot) {
    const bool ir1 = slot == 1;
    const auto& lamps = ir1 ? ir1_busy_lamps : ir2_busy_lamps;
    CTextLabel* a_label = ir1 ? ir1a_label : ir2a_label;
    CTextLabel* b_label = ir1 ? ir1b_label : ir2b_label;
    if (!plugin_ || !lamps[0] || !lamps[1] || !a_label || !b_label) return;
    // The paths are read under the IR computation lock, never waiting for an IR pass to end:
    // while it runs, the labels are done at a later idle.
    std::unique_lock lock(plugin_->ir_computation_lock, std::try_to_lock);
    if (!lock.owns_lock()) {
        tasks_.raise(ir1 ? kTaskIr1Labels : kTaskIr2Labels);
        return;
    }
    VST_Plugin_Program& r = plugin_->current();
    const SlotLabels t = ir1 ? slot_label_texts("IR-A: ", "IR-B: ", r.ir1_a_path(), r.ir1_b_path(),
                                                r.get_parameter(plugin::kIRTplgy1))
                             : slot_label_texts("IR2-A: ", "IR2-B: ", r.ir2_a_path(), r.ir2_b_path(),
                                                r.get_parameter(plugin::kIRTplgy2));
    lock.unlock();
    a_label->setText(t.a.c_str());
    b_label->setText(t.b.c_str());
    AddControlToUpdateList(a_label);
    AddControlToUpdateList(b_label);
    mark_ir_display();
}

void SDEditor::apply_browser_refresh() {
    if (!plugin_) return;
    std::string folder;
    {
        std::unique_lock lock(plugin_->ir_computation_lock, std::try_to_lock);
        if (!lock.owns_lock()) {
            tasks_.raise(kTaskBrowserRefresh);
            return;
        }
        folder = get_file_path_no_slash(plugin_->current().ir1_a_path());
    }
    file_browser->show_folder(folder);
    if (control(kTagProgramRadioFirst)) browser_update_update_all_presets_radios();
}

void SDEditor::apply_delay_note_menus(int section) {
    using Calc = int (SDEditor::*)();
    static constexpr Calc kLeft[] = {&SDEditor::calculate_delay_menu_index_master_l,
                                     &SDEditor::calculate_delay_menu_index_ir1_l,
                                     &SDEditor::calculate_delay_menu_index_ir2_l};
    static constexpr Calc kRight[] = {&SDEditor::calculate_delay_menu_index_master_r,
                                      &SDEditor::calculate_delay_menu_index_ir1_r,
                                      &SDEditor::calculate_delay_menu_index_ir2_r};
    if (section < 0 || section > 2 || !plugin_) return;
    if (CControl* left = control(kNoteMenuLeft[section])) {
        left->setValue(static_cast<float>((this->*kLeft[section])()));
        AddControlToUpdateList(left);
    }
    if (CControl* right = control(kNoteMenuRight[section])) {
        right->setValue(static_cast<float>((this->*kRight[section])()));
        AddControlToUpdateList(right);
    }
}

void SDEditor::apply_delay_tempo() {
    const std::uint32_t channels = delay_tempo_channels_.exchange(0, std::memory_order_acq_rel);
    for (int i = 0; i < 6; ++i) {
        if (!(channels & (1u << i))) continue;
        char text[64];
        std::snprintf(
            text, sizeof text, "%.2f",
            static_cast<double>(delay_tempi_[static_cast<std::size_t>(i)].load(std::memory_order_relaxed)));
        for (CParamDisplay* view : delay_tempo_views[static_cast<std::size_t>(i)]) {
            if (!view) continue;
            if (auto* edit = dynamic_cast<CTextEdit*>(view))
                edit->setText(text);
            else if (auto* label = dynamic_cast<CTextLabel*>(view))
                label->setText(text);
            AddControlToUpdateList(view);
        }
    }
}

// ---------------------------------------------------------------- delay note menus

namespace {
int note_menu_index(std::int32_t numerator, std::int32_t denominator) {
    return static_cast<int>(unbuilt_pages::delay_menu_index(numerator, denominator));
}
} // namespace

int SDEditor::calculate_delay_menu_index_master_l() {
    return note_menu_index(current_program().get_int(VST_Plugin_Program::kDlyMLNum),
                           current_program().get_int(VST_Plugin_Program::kDlyMLDen));
}
int SDEditor::calculate_delay_menu_index_master_r() {
    return note_menu_index(current_program().get_int(VST_Plugin_Program::kDlyMRNum),
                           current_program().get_int(VST_Plugin_Program::kDlyMRDen));
}
int SDEditor::calculate_delay_menu_index_ir1_l() {
    return note_menu_index(current_program().get_int(VST_Plugin_Program::kDly1LNum),
                           current_program().get_int(VST_Plugin_Program::kDly1LDen));
}
int SDEditor::calculate_delay_menu_index_ir1_r() {
    return note_menu_index(current_program().get_int(VST_Plugin_Program::kDly1RNum),
                           current_program().get_int(VST_Plugin_Program::kDly1RDen));
}
int SDEditor::calculate_delay_menu_index_ir2_l() {
    return note_menu_index(current_program().get_int(VST_Plugin_Program::kDly2LNum),
                           current_program().get_int(VST_Plugin_Program::kDly2LDen));
}
int SDEditor::calculate_delay_menu_index_ir2_r() {
    return note_menu_index(current_program().get_int(VST_Plugin_Program::kDly2RNum),
                           current_program().get_int(VST_Plugin_Program::kDly2RDen));
}
