// The idle call and everything other threads hand over to it: parameter indices, lamps, file
// labels, the browser's refresh after a program change, the program names, the delay menus and
// tempo views, and the scheduled screen update. Only this thread touches views.
#include "editor/frame/sd_editor.h"
#include "editor/browser/file_browser.h"

#include "editor/pages/builders/page_builders.h"
#include "editor/unbuilt_pages/delay_notes.h"

#include "platform/paths.h"
#include "plugin/effect_constants.h"
#include "plugin/parameter_ids.h"
#include "plugin/plugin_programs.h"

#include <cstdio>
#include <mutex>

using namespace VSTGUI;
using namespace editor;

namespace {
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
    // Indices outside 0..kNumBoundIndices-1 are dropped here, so neither apply_binding nor
    // pending_indices_ ever sees one. The value argument is not used: only the index is passed on,
    // and the binding is applied from the index alone.
    if (index < 0 || index >= kNumBoundIndices) return;
    if (!isOpen()) return;
    // Inside an editor call with a frame present, the view is updated at once. Otherwise the index
    // is only marked, and the next idle applies it through pending_indices_.drain.
    if (in_editor_call() && frame)
        apply_binding(static_cast<int>(index));
    else
        pending_indices_.mark(static_cast<int>(index));
}

// Queued views are not redrawn here. UpdateControlsFromList invalidates them during idle, on the
// editor's thread.
void SDEditor::AddControlToUpdateList(CView* view) {
    redraw_queue_.add(view);
}

// Routed through setParameter with a placeholder value, so the same range and open checks apply.
void SDEditor::parameter_changed(int index) {
    setParameter(index, 0.0f);
}

// Only raises a flag. Several calls before one idle collapse into a single run of
// refresh_ir_dependent_views, because the flag is a bool that RunScheduledUpdates clears as it
// reads it.
void SDEditor::ir_prepared() {
    screen_update_scheduled_.store(true, std::memory_order_release);
}

void SDEditor::lamp_changed(plugin::Lamp lamp, bool busy) {
    const int which = static_cast<int>(lamp);
    // Lamp values outside 0..kNumLamps-1 are ignored, so lamp_states_ is never indexed out of
    // range.
    if (which < 0 || which >= plugin::kNumLamps) return;
    lamp_states_[static_cast<std::size_t>(which)].store(busy ? 1 : 0, std::memory_order_relaxed);
    std::uint32_t tasks = kTaskLamps;
    // When an IR lamp goes off, that slot's labels are rewritten too. For example, Lamp::Ir2 with
    // busy false raises kTaskLamps | kTaskIr2Labels.
    if (!busy && lamp == plugin::Lamp::Ir1) tasks |= kTaskIr1Labels;
    if (!busy && lamp == plugin::Lamp::Ir2) tasks |= kTaskIr2Labels;
    tasks_.raise(tasks);
}

void SDEditor::delay_notes_changed(plugin::Section section) {
    // Indexed by section: 0 master, 1 IR1, 2 IR2. Other section values raise nothing.
    static constexpr std::uint32_t kTasks[] = {kTaskDelayNotesMaster, kTaskDelayNotesIr1, kTaskDelayNotesIr2};
    const int i = static_cast<int>(section);
    if (i >= 0 && i <= 2) tasks_.raise(kTasks[i]);
}

void SDEditor::delay_tempo_changed(plugin::Section section, int channel, float tempo) {
    const int index = static_cast<int>(section);
    if (index < 0 || index > 2 || channel < 0 || channel > 1) return;
    // Flat channel index 0..5. For example, section 2 (IR2) with channel 1 gives 2*2+1 = 5, so bit
    // 32 is set.
    const int i = index * 2 + channel;
    delay_tempi_[static_cast<std::size_t>(i)].store(tempo, std::memory_order_relaxed);
    // The tempo is stored before the bit is set with release ordering. apply_delay_tempo exchanges
    // the bits with acquire ordering before loading, so it sees this tempo. A newer tempo for the
    // same channel before idle overwrites the older one, and only the newest is shown.
    delay_tempo_channels_.fetch_or(1u << i, std::memory_order_acq_rel);
    tasks_.raise(kTaskDelayTempo);
}

// ---------------------------------------------------------------- idle

void SDEditor::idle() {
    if (!isOpen() || !frame) return;
    // Order matters: tasks and pending indices set control values first, then the IR refresh, then
    // the queued views are invalidated. This way every view changed by the earlier steps is
    // redrawn before the toolkit's idle.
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
    refresh_ir_dependent_views();
    // Counts completed screen updates. Relaxed ordering is enough because nothing else is
    // published through this counter.
    screen_updates_run_.fetch_add(1, std::memory_order_relaxed);
}

void SDEditor::refresh_meters() {
    const long now = tick_source();
    // Unsigned difference: correct across a wrap of the tick count.
    const unsigned long elapsed =
        static_cast<unsigned long>(now) - static_cast<unsigned long>(last_meter_tick);
    // Meters update only once more than kMeterIntervalMs has passed. With an interval of 30, a
    // last tick of 1000 and now at 1030, elapsed is 30 and the call returns; at 1031 it proceeds.
    if (elapsed <= static_cast<unsigned long>(kMeterIntervalMs)) return;
    last_meter_tick = tick_source();
    // The EQ curve is redrawn only when the master EQ switch is above zero, the panel is in master
    // EQ mode, and at least one of the ten modulation-depth knobs is non-zero.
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
    // The output VU meters are fed only while the panel shows IR1. Channel 0 feeds the left meter
    // and channel 1 the right.
    if (vis_panel && vis_panel->display_mode() == IrDisplayBase::kModeIr1) {
        if (vu_meter_left) {
            vu_meter_left->setValue(effect_->output_meter(0));
            vu_meter_left->invalid();
        }
        if (vu_meter_right) {
            vu_meter_right->setValue(effect_->output_meter(1));
            vu_meter_right->invalid();
        }
    }
}

// ---------------------------------------------------------------- posted tasks

void SDEditor::run_posted_tasks() {
    const std::uint32_t tasks = tasks_.take();
    // All raised bits are handled in one pass, in the fixed order below. Lamps come before labels,
    // and each label task also calls mark_ir_display itself.
    if (tasks == 0) return;
    if (tasks & kTaskLamps) apply_lamps();
    if (tasks & kTaskIr1Labels) apply_ir1_labels();
    if (tasks & kTaskIrDisplay) mark_ir_display();
    if (tasks & kTaskIr2Labels) apply_ir2_labels();
    if (tasks & kTaskBrowserRefresh) apply_browser_refresh();
    if (tasks & kTaskPresetNames) browser_update_preset_names();
    if (tasks & kTaskDelayNotesMaster) apply_delay_note_menus(0);
    if (tasks & kTaskDelayNotesIr1) apply_delay_note_menus(1);
    if (tasks & kTaskDelayNotesIr2) apply_delay_note_menus(2);
    if (tasks & kTaskDelayTempo) apply_delay_tempo();
}

void SDEditor::apply_lamps() {
    using plugin::Lamp;
    // Writes 1 or 0 from the stored lamp state and queues the view for redraw. A null lamp is
    // skipped, so a page that has not been built is left alone.
    auto set = [this](CControl* lamp, Lamp which) {
        if (!lamp) return;
        lamp->setValue(lamp_states_[static_cast<std::size_t>(which)].load(std::memory_order_relaxed) ? 1.0f
                                                                                                     : 0.0f);
        AddControlToUpdateList(lamp);
    };
    // The IR slots' lamps act only as a pair (page and EQ container).
    if (ir1_busy_lamps[0] && ir1_busy_lamps[1])
        for (CMovieBitmap* lamp : ir1_busy_lamps)
            set(lamp, Lamp::Ir1);
    if (ir2_busy_lamps[0] && ir2_busy_lamps[1])
        for (CMovieBitmap* lamp : ir2_busy_lamps)
            set(lamp, Lamp::Ir2);
    set(mixer_busy_lamp, Lamp::Mixer);
    set(settings_busy_lamp, Lamp::Settings);
    set(chorus_busy_lamp, Lamp::Chorus);
    set(delay_busy_lamp, Lamp::Delay);
    set(master_eq_busy_lamp, Lamp::MasterEq);
}

void SDEditor::apply_ir1_labels() {
    apply_slot_labels(1);
}

void SDEditor::apply_ir2_labels() {
    apply_slot_labels(2);
}

void SDEditor::apply_slot_labels(int slot) {
    // Slot 1 selects IR1; any other value is treated as IR2. Nothing is done unless both lamps and
    // both labels of that slot exist.
    const bool ir1 = slot == 1;
    const auto& lamps = ir1 ? ir1_busy_lamps : ir2_busy_lamps;
    CTextLabel* a_label = ir1 ? ir1a_label : ir2a_label;
    CTextLabel* b_label = ir1 ? ir1b_label : ir2b_label;
    if (!lamps[0] || !lamps[1] || !a_label || !b_label) return;
    using browser::Slot;
    // The A and B texts come from the slot's two file paths and its topology parameter, both read
    // from the effect now.
    const auto [text_a, text_b] =
        editor::pages::ir_label_texts(slot, effect_->slot_path(ir1 ? Slot::Ir1A : Slot::Ir2A),
                                      effect_->slot_path(ir1 ? Slot::Ir1B : Slot::Ir2B),
                                      effect_->get_parameter(ir1 ? plugin::kIRTplgy1 : plugin::kIRTplgy2));
    a_label->setText(text_a.c_str());
    b_label->setText(text_b.c_str());
    AddControlToUpdateList(a_label);
    AddControlToUpdateList(b_label);
    // The IR display is marked as well, since new files change what it shows.
    mark_ir_display();
}

void SDEditor::apply_browser_refresh() {
    // The browser moves to the folder of IR1 A's file, taken without a trailing slash. The program
    // radios are refreshed only if the first program radio exists.
    file_browser->show_folder(get_file_path_no_slash(effect_->slot_path(browser::Slot::Ir1A)));
    if (control(kTagProgramRadioFirst)) browser_update_update_all_presets_radios();
}

void SDEditor::apply_delay_note_menus(int section) {
    using Calc = int (SDEditor::*)();
    // Member-function tables indexed by section, matching kNoteMenuLeft and kNoteMenuRight. A
    // section outside 0..2 is rejected before either table is read.
    static constexpr Calc kLeft[] = {&SDEditor::calculate_delay_menu_index_master_l,
                                     &SDEditor::calculate_delay_menu_index_ir1_l,
                                     &SDEditor::calculate_delay_menu_index_ir2_l};
    static constexpr Calc kRight[] = {&SDEditor::calculate_delay_menu_index_master_r,
                                      &SDEditor::calculate_delay_menu_index_ir1_r,
                                      &SDEditor::calculate_delay_menu_index_ir2_r};
    if (section < 0 || section > 2) return;
    if (CControl* left = control(kNoteMenuLeft[section])) {
        // The menu entry index is set as the control's value. For example, entry 3 becomes 3.0f.
        left->setValue(static_cast<float>((this->*kLeft[section])()));
        AddControlToUpdateList(left);
    }
    if (CControl* right = control(kNoteMenuRight[section])) {
        right->setValue(static_cast<float>((this->*kRight[section])()));
        AddControlToUpdateList(right);
    }
}

void SDEditor::apply_delay_tempo() {
    // Bits are taken out in one exchange. Bits set after this point stay for the next idle.
    const std::uint32_t channels = delay_tempo_channels_.exchange(0, std::memory_order_acq_rel);
    for (int i = 0; i < 6; ++i) {
        if (!(channels & (1u << i))) continue;
        char text[64];
        // Two decimals: a tempo of 120.5 becomes "120.50".
        std::snprintf(
            text, sizeof text, "%.2f",
            static_cast<double>(delay_tempi_[static_cast<std::size_t>(i)].load(std::memory_order_relaxed)));
        for (CParamDisplay* view : delay_tempo_views[static_cast<std::size_t>(i)]) {
            if (!view) continue;
            // Text edits and text labels receive the text. Any other display type is only queued
            // for redraw.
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
// The note menu entry of a delay channel's numerator and denominator, both read from one copy
// of the record.
int note_menu_index(const VST_Plugin_Program& r, std::size_t numerator, std::size_t denominator) {
    // The menu entry is looked up from the integer numerator and denominator stored in the program
    // record.
    return static_cast<int>(unbuilt_pages::delay_menu_index(r.get_int(numerator), r.get_int(denominator)));
}
} // namespace

int SDEditor::calculate_delay_menu_index_master_l() {
    // The six calculators differ only in which numerator and denominator field pair they read.
    return note_menu_index(current_program(), VST_Plugin_Program::kDlyMLNum, VST_Plugin_Program::kDlyMLDen);
}
int SDEditor::calculate_delay_menu_index_master_r() {
    return note_menu_index(current_program(), VST_Plugin_Program::kDlyMRNum, VST_Plugin_Program::kDlyMRDen);
}
int SDEditor::calculate_delay_menu_index_ir1_l() {
    return note_menu_index(current_program(), VST_Plugin_Program::kDly1LNum, VST_Plugin_Program::kDly1LDen);
}
int SDEditor::calculate_delay_menu_index_ir1_r() {
    return note_menu_index(current_program(), VST_Plugin_Program::kDly1RNum, VST_Plugin_Program::kDly1RDen);
}
int SDEditor::calculate_delay_menu_index_ir2_l() {
    return note_menu_index(current_program(), VST_Plugin_Program::kDly2LNum, VST_Plugin_Program::kDly2LDen);
}
int SDEditor::calculate_delay_menu_index_ir2_r() {
    return note_menu_index(current_program(), VST_Plugin_Program::kDly2RNum, VST_Plugin_Program::kDly2RDen);
}

// ---------------------------------------------------------------- IR-dependent views

namespace {
// The values whose texts are times along the IR (crop, envelope, pre-delay, sweep times) or
// depend on its level: their views are out of date whenever an IR has been prepared.
constexpr int kIrShapeIndices[] = {
    plugin::kCropEnd1,  plugin::kCropStrt1, plugin::kPreDelay1, plugin::kAttack1, plugin::kDecay1,
    plugin::kSustain1,  plugin::kHold1,     plugin::kRelease1,  plugin::kIRNorm1, plugin::kCropEnd2,
    plugin::kCropStrt2, plugin::kPreDelay2, plugin::kAttack2,   plugin::kDecay2,  plugin::kSustain2,
    plugin::kHold2,     plugin::kRelease2,  plugin::kIRNorm2};
// The four sweep fields are applied per band and for both IRs in refresh_ir_dependent_views.
constexpr int kSweepTimeFields[] = {plugin::kSweepFreqStart, plugin::kSweepFreqEnd, plugin::kSweepGainStart,
                                    plugin::kSweepGainEnd};
} // namespace

void SDEditor::refresh_ir_dependent_views() {
    if (!frame) return;
    // Bindings are reapplied so that their texts are rebuilt against the newly prepared IR. This
    // covers 18 shape indices plus 8 sweep indices per band.
    for (int index : kIrShapeIndices)
        apply_binding(index);
    for (int band = 0; band < plugin::kNumBands; ++band)
        for (int field : kSweepTimeFields) {
            // ir1_sweep and ir2_sweep map a band and field to the bound parameter index of that
            // IR's sweep value.
            apply_binding(plugin::ir1_sweep(band, field));
            apply_binding(plugin::ir2_sweep(band, field));
        }
}
