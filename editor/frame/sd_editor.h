// The plug-in's editor: the object the host opens and closes, which owns everything the window
// shows. The effect makes it once in its constructor, through the factory the plug-in module
// hands it (make_editor, effect_adapter.h); it lives as long as the effect. While the window is
// closed only the settings, the clipboard and the browser state exist.
//
// The effect. The editor sees it only through editor::EffectForEditor (effect_for_editor.h),
// which copies values and records out and never lends the effect's fields or locks; the effect
// tells the editor what changed through plugin::EditorObserver, which SDEditor implements.
//
// Threads. The host opens, idles and closes the editor through its editor calls ([UI]); only
// the thread inside such a call touches views, and it never waits for the IR thread or the
// audio thread. A host that calls the editor opcodes from several threads gets them one at a
// time from the VST layer's dispatcher, each to its end, so an idle never runs beside a close;
// the dispatcher also says which thread is inside (EffectForEditor::in_editor_call), and no
// other thread, not even the one that opened the window, touches a view between two calls.
// Every other thread reaches the editor through the observer calls and setParameter, which
// record an index or a task bit without a lock or an allocation; the next idle applies them.
//
// Where its work lives (editor/frame/):
//   sd_editor.cpp          construction, open/close, tab views, display, about hot spot, resize
//   editor_idle.cpp        idle, the redraw queue, the scheduled update, meters, posted tasks
//   parameter_binding.cpp  setParameter and the bindings of every index
//   control_dispatch.cpp   valueChanged: parameter tags, aliases, typed fields, note menus
//   editor_commands.cpp    the editor's own commands (IR slots, menus, programs, browser)
//   effect_adapter.cpp     the effect behind EffectForEditor, and the editor's factory
//   dial_zoom.cpp          set_dials_zoom_factor
// Page builders: one file each under editor/pages/; the IR file browser under editor/browser/,
// the IR display under editor/display/, the presets page's services in editor/pages/.
#pragma once

#include "editor/banks/bank_lists.h"
#include "editor/frame/editor_tags.h"
#include "editor/frame/effect_for_editor.h"
#include "editor/frame/ir_display_base.h"
#include "editor/frame/redraw_queue.h"
#include "editor/unbuilt_pages/page_builder.h"
#include "gui/vstgui.h"
#include "plugin/editor_observer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class VST_Plugin_Program;
class AEffEditor;
namespace browser {
class FileBrowser;
class SlotEngine;
} // namespace browser
namespace display {
class DisplaySource;
class DisplayEditor;
} // namespace display

namespace editor {

// The editor's link to the effect for the toolkit's requests (edit gestures, window size). It
// owns the editor's one view of the effect.
class EffectLink : public VSTGUI::EditorHost {
  public:
    explicit EffectLink(std::unique_ptr<EffectForEditor> effect) : owned_effect_(std::move(effect)) {}
    void beginEdit(long index) override;
    void endEdit(long index) override;
    bool sizeWindow(long width, long height) override;

  private:
    std::unique_ptr<EffectForEditor> owned_effect_;

  protected:
    // Never null: an SDEditor is always made with an effect (its constructor requires one).
    EffectForEditor* const effect_ = owned_effect_.get();
};

// One colour scheme: 24 entries, read by the pages and the IR display.
struct ColourScheme {
    std::array<VSTGUI::CColor, 24> colours{};
    int alpha(int entry) const { return colours[static_cast<std::size_t>(entry)].alpha; }
};

// Milliseconds for the meter timing; tests replace it.
using TickSource = long (*)();

} // namespace editor

class SDEditor : private editor::EffectLink,
                 public VSTGUI::AEffGUIEditor,
                 public VSTGUI::CControlListener,
                 public plugin::EditorObserver {
  public:
    // [UI] Reads its settings; never throws for a settings failure (each falls back). Sees the
    // effect only through `effect`, which must exist.
    explicit SDEditor(std::unique_ptr<editor::EffectForEditor> effect);
    // [UI] Closes the window if still open; writes "HideLowerPane" when the pane's state differs
    // from the one read or stored when the editor was made (a failure is ignored).
    ~SDEditor() override;

    // ================= Window lifecycle [UI]
    // Builds the editor in the host's X11 window, or off-screen for null; false, with nothing
    // built, for a window id that names no window.
    bool open(void* window) override;
    void close() override;
    void idle() override;
    bool isOpen() const override { return editor_open_.load(std::memory_order_acquire); }
    void null_gui_objects();
    void configure_scheme_colours();
    void set_up_all_tabs(VSTGUI::CFrame* frame);
    void set_up_vis(VSTGUI::CFrame* frame);
    void set_up_splash(VSTGUI::CFrame* frame);
    void do_resize_ui();
    void set_dials_zoom_factor(float factor);

    // ================= Page builders (editor/pages/, one file each) [UI]
    // Each builds into `page`, gives every control this editor as listener and its tag, stores
    // it in its slot (slot(tag) or a named member below) and takes its value from the effect.
    void set_up_tab_ir_1(VSTGUI::CViewContainer* page);
    void set_up_tab_ir1_eq(VSTGUI::CViewContainer* page);
    void set_up_tab_ir1_eq_tab_1(VSTGUI::CViewContainer* page);
    void set_up_tab_ir1_eq_tab_2(VSTGUI::CViewContainer* page);
    void set_up_tab_ir1_eq_tab_3(VSTGUI::CViewContainer* page);
    void set_up_tab_ir1_eq_tab_4(VSTGUI::CViewContainer* page);
    void set_up_tab_ir1_eq_tab_5(VSTGUI::CViewContainer* page);
    void set_up_tab_ir1_eq_tab_star(VSTGUI::CViewContainer* page);
    void set_up_tab_settings(VSTGUI::CViewContainer* page);
    void set_up_file_browser(VSTGUI::CViewContainer* page);
    void set_up_presets_browser(VSTGUI::CViewContainer* page);
    void set_up_hidden_browser_elements(VSTGUI::CFrame* frame);

    // ================= Page builders of the unbuilt sections (editor/pages/set_up_unbuilt_pages.cpp) [UI]
    // No tab view of this edition holds these pages. Each builds its page's table into `page`,
    // puts the controls into the slots (the first control of a tag), labels, lamps, menus and
    // tempo views that the binding, the dispatch and the effect's lamps use, and keeps the page
    // until the window closes: the binding refreshes every view of a kept page that shows the
    // parameter, also the second control of a tag that two pages carry (1, 6, 112).
    void set_up_tab_ir_2(VSTGUI::CViewContainer* page);
    void set_up_tab_ir2_eq(VSTGUI::CViewContainer* page);
    void set_up_tab_ir2_eq_tab_1(VSTGUI::CViewContainer* page);
    void set_up_tab_ir2_eq_tab_2(VSTGUI::CViewContainer* page);
    void set_up_tab_ir2_eq_tab_3(VSTGUI::CViewContainer* page);
    void set_up_tab_ir2_eq_tab_4(VSTGUI::CViewContainer* page);
    void set_up_tab_ir2_eq_tab_5(VSTGUI::CViewContainer* page);
    void set_up_tab_ir2_eq_tab_star(VSTGUI::CViewContainer* page);
    void set_up_tab_eq(VSTGUI::CViewContainer* page); // post EQ
    void set_up_tab_eq_tab_1(VSTGUI::CViewContainer* page);
    void set_up_tab_eq_tab_2(VSTGUI::CViewContainer* page);
    void set_up_tab_eq_tab_3(VSTGUI::CViewContainer* page);
    void set_up_tab_eq_tab_4(VSTGUI::CViewContainer* page);
    void set_up_tab_eq_tab_5(VSTGUI::CViewContainer* page);
    void set_up_tab_eq_tab_star(VSTGUI::CViewContainer* page);
    // Also takes the LFO 3 rate knob's zoom factor as the dial zoom multiplier.
    void set_up_tab_mixer(VSTGUI::CViewContainer* page);
    void set_up_tab_chorus(VSTGUI::CViewContainer* page);
    void set_up_tab_chorus_subtab_master(VSTGUI::CViewContainer* page);
    void set_up_tab_chorus_subtab_ir1(VSTGUI::CViewContainer* page);
    void set_up_tab_chorus_subtab_ir2(VSTGUI::CViewContainer* page);
    void set_up_tab_delay(VSTGUI::CViewContainer* page);
    void set_up_tab_delay_subtab_master(VSTGUI::CViewContainer* page);
    void set_up_tab_delay_subtab_ir1(VSTGUI::CViewContainer* page);
    void set_up_tab_delay_subtab_ir2(VSTGUI::CViewContainer* page);
    // The pages of the unbuilt sections built since the window opened.
    const std::vector<unbuilt_pages::BuiltPage>& unbuilt_pages_built() const { return unbuilt_pages_; }
    // Every control carrying `tag`: its slot's first, then those of the kept pages.
    std::vector<VSTGUI::CControl*> controls_with_tag(long tag) const;

    // ================= Binding and redraw
    // [any thread] The effect calls this last in its setParameter. On the thread inside a
    // host's editor call while open the index's controls are set at once; from anywhere else
    // (another thread, or the thread that opened the window between two editor calls) the
    // index is recorded and the next idle sets them. `value` is not used: the effect's value
    // is read back.
    void setParameter(long index, float value) override;
    // [UI] Sets the controls bound to `index` from the effect's value and queues them.
    void apply_binding(int index);
    // [any thread] Queues a view for invalidation by the next idle (once per idle).
    void AddControlToUpdateList(VSTGUI::CView* view);
    // [UI] The two steps of idle.
    void UpdateControlsFromList();
    void RunScheduledUpdates();
    // [any thread] The IR display's level floor in dB.
    int get_vis_db() const { return vis_db_.load(std::memory_order_relaxed); }

    // ================= What the effect tells [any thread]: recorded, applied by the next idle
    void parameter_changed(int index) override;
    void lamp_changed(plugin::Lamp lamp, bool busy) override;
    // The next idle refreshes the views whose texts depend on the IR lengths and rates, once.
    void ir_prepared() override;
    // A new level floor redraws the IR display (its dB scale and curves) at the next idle.
    void display_floor_changed(int floor_db) override {
        if (vis_db_.exchange(floor_db, std::memory_order_relaxed) != floor_db) tasks_.raise(kTaskIrDisplay);
    }
    // A program is selected also at the end of every bank a host loads: the names follow too.
    void program_selected() override { tasks_.raise(kTaskBrowserRefresh | kTaskPresetNames); }
    void program_names_changed() override { tasks_.raise(kTaskPresetNames); }
    void delay_notes_changed(plugin::Section section) override;
    void delay_tempo_changed(plugin::Section section, int channel, float tempo) override;

    // ================= Work posted by other threads, done by the next idle [any thread]
    enum Task : std::uint32_t {
        kTaskLamps = 1u << 0,            // lamp states changed
        kTaskIr1Labels = 1u << 1,        // IR-A / IR-B labels and the display mark
        kTaskIr2Labels = 1u << 2,        // IR2 twins
        kTaskBrowserRefresh = 1u << 3,   // after a program selection: browser follows IR1-A
        kTaskPresetNames = 1u << 4,      // program menu and labels
        kTaskDelayNotesMaster = 1u << 5, // delay note-value menus of one section
        kTaskDelayNotesIr1 = 1u << 6,
        kTaskDelayNotesIr2 = 1u << 7,
        kTaskDelayTempo = 1u << 8, // delay tempo fields (channel bits below)
        kTaskIrDisplay = 1u << 9,  // the IR display is out of date
    };
    void post_task(std::uint32_t tasks) { tasks_.raise(tasks); }

    // ================= Control dispatch [UI]
    void valueChanged(VSTGUI::CControl* control) override;
    void process_user_freq_entry(VSTGUI::CControl* field, int index);
    void process_user_gain_entry(VSTGUI::CControl* field, int index);
    void process_user_q_entry(VSTGUI::CControl* field, int index);
    void process_user_time_entry(VSTGUI::CControl* field, int index, int slot);
    // Typed values of the unbuilt sections: the field's text through its parser
    // (editor/unbuilt_pages/typed_value_parsers.h) to the host-automated parameter write; a
    // text the parser refuses sends nothing. No field of this edition carries them.
    void process_user_freq_mod_entry(VSTGUI::CControl* field, int index);
    void process_user_gain_mod_entry(VSTGUI::CControl* field, int index);
    void process_user_rate_percent_entry(VSTGUI::CControl* field, int index);
    void process_user_phase_entry(VSTGUI::CControl* field, int index);
    void process_user_pan_entry(VSTGUI::CControl* field, int index);
    void process_user_pan_mod_entry(VSTGUI::CControl* field, int index);
    void process_user_lfo_entry(VSTGUI::CControl* field, int index);
    void process_user_db_entry(VSTGUI::CControl* field, int index);
    void process_user_time_0_10ms_entry(VSTGUI::CControl* field, int index);
    void process_user_time_0_20ms_entry(VSTGUI::CControl* field, int index);
    void process_user_rate_02_20hz_entry(VSTGUI::CControl* field, int index);
    // Whether an edit of an IR EQ is applied at once: always.
    bool determine_if_ir1eq_immediate_update() const { return true; }
    bool determine_if_ir2eq_immediate_update() const { return true; }

    // ================= Services of the pages and display [UI]
    void browser_update_update_all_presets_radios();
    void browser_update_preset_names();
    void browser_presets_load_fxb();
    void browser_presets_load_fxb(std::string path);
    bool browser_presets_export_fxb();
    void browser_presets_load_factory_fxb();
    void browser_presets_clear_fxb();
    void browser_presets_remove_recent(int n);
    void populate_coptionmenu_preset_banks_user_defined();
    void reload_ir1a_from_editor();
    void reload_ir1b_from_editor();
    void reload_ir2a_from_editor();
    void reload_ir2b_from_editor();
    void reload_ir1a_from_editor_prev_file();
    void reload_ir1a_from_editor_next_file();
    void reload_ir1b_from_editor_prev_file();
    void reload_ir1b_from_editor_next_file();
    void reload_ir2a_from_editor_prev_file();
    void reload_ir2a_from_editor_next_file();
    void reload_ir2b_from_editor_prev_file();
    void reload_ir2b_from_editor_next_file();
    int calculate_delay_menu_index_master_l();
    int calculate_delay_menu_index_master_r();
    int calculate_delay_menu_index_ir1_l();
    int calculate_delay_menu_index_ir1_r();
    int calculate_delay_menu_index_ir2_l();
    int calculate_delay_menu_index_ir2_r();
    // The IR display, main tab view and about hot spot as their owners make them.
    editor::IrDisplayBase* make_vis_panel(const VSTGUI::CRect& size, VSTGUI::CBitmap* image);
    VSTGUI::CTabView* make_main_tab_view(const VSTGUI::CRect& size, VSTGUI::CFrame* frame,
                                         VSTGUI::CBitmap* tabs);
    VSTGUI::CControl* make_about_hot_spot(const VSTGUI::CRect& size, VSTGUI::CBitmap* image,
                                          VSTGUI::CRect& area);

    // ================= Slots and helpers for the page builders
    // The control stored for a tag (for tags below 308, the control whose tag is that
    // parameter index): null while the window is closed and for every control not built.
    VSTGUI::CControl*& slot(long tag);
    VSTGUI::CControl* control(long tag) const;
    // The slot's control as a kind, or null when absent or of another kind.
    template <class T> T* control_as(long tag) const { return dynamic_cast<T*>(control(tag)); }
    // The value-display field beside the control of a parameter on the pages of the unbuilt
    // sections (they have no tags), by parameter index.
    VSTGUI::CParamDisplay*& display_slot(int index);
    // A bitmap slot shared by the page builders of one opening (loaded on first use,
    // released when the pages are built).
    VSTGUI::CBitmap* shared_bitmap(long id);
    // Entry e of the colour scheme in use.
    VSTGUI::CColor scheme_colour(int entry) const;
    // The effect as the editor sees it.
    editor::EffectForEditor* effect() const { return effect_; }
    // A copy of the current program's record.
    VST_Plugin_Program current_program() const;
    // A slot's path in the current program, read or written under the effect's path lock. A
    // path of 300 bytes or more is refused with a notice (false). [UI]
    std::string program_path(browser::Slot slot);
    bool set_program_path(browser::Slot slot, const std::string& path);
    bool is_ableton_live() const;
    // The frame, when the window is open. [UI]
    VSTGUI::CFrame* frame_if_open() const { return frame; }

    // ================= State (neighbouring code reads and writes these directly)
    // Control slots with names: the controls that share a tag or have none.
    VSTGUI::COptionMenu* ir1_topology_menu = nullptr;      // tag 4 (the indicator is slot(4))
    VSTGUI::COptionMenu* ir2_topology_menu = nullptr;      // tag 110 (the indicator is slot(110))
    VSTGUI::CParamDisplay* ir1_mix_display = nullptr;      // beside knob 1
    std::array<VSTGUI::CMovieBitmap*, 2> ir1_busy_lamps{}; // IR1 page, IR1 EQ container (tag 327)
    std::array<VSTGUI::CMovieBitmap*, 2> ir2_busy_lamps{};
    VSTGUI::CMovieBitmap* mixer_busy_lamp = nullptr;
    VSTGUI::CMovieBitmap* settings_busy_lamp = nullptr;
    VSTGUI::CMovieBitmap* chorus_busy_lamp = nullptr;
    VSTGUI::CMovieBitmap* delay_busy_lamp = nullptr;
    VSTGUI::CMovieBitmap* master_eq_busy_lamp = nullptr;
    VSTGUI::CTextLabel* ir1a_label = nullptr;
    VSTGUI::CTextLabel* ir1b_label = nullptr;
    VSTGUI::CTextLabel* ir2a_label = nullptr;
    VSTGUI::CTextLabel* ir2b_label = nullptr;
    std::array<VSTGUI::CTextLabel*, 5> ir1_band_mode_labels{}; // beside each band's mode switch
    std::array<VSTGUI::CTextLabel*, 5> ir2_band_mode_labels{};
    std::array<VSTGUI::CTextLabel*, 5> master_band_mode_labels{};
    VSTGUI::CTextLabel* ir1_eq_view_label = nullptr; // beside knob 574
    VSTGUI::CTextLabel* ir2_eq_view_label = nullptr; // beside knob 575
    VSTGUI::CTextLabel* mixer_chain_label = nullptr;
    // The output level meters: the IR page's, or the mixer's pair beside Gain when that page
    // was built later.
    VSTGUI::CVuMeter* vu_meter_left = nullptr;
    VSTGUI::CVuMeter* vu_meter_right = nullptr;
    // Compact program bar (built into the frame): 595, 568, 569, 594 and the program name.
    VSTGUI::CControl* compact_show_button = nullptr;
    VSTGUI::CControl* compact_previous = nullptr;
    VSTGUI::CControl* compact_next = nullptr;
    VSTGUI::COptionMenu* compact_program_menu = nullptr;
    VSTGUI::CTextLabel* compact_program_name = nullptr;
    // The two tempo views of each delay channel on the unbuilt delay pages (section x 2 + channel).
    std::array<std::array<VSTGUI::CParamDisplay*, 2>, 6> delay_tempo_views{};

    // Structure.
    VSTGUI::CTabView* main_tab_view = nullptr;
    VSTGUI::CTabView* eq_band_tab_view = nullptr;
    VSTGUI::CTabView* lower_tab_view = nullptr;
    VSTGUI::CTabView* delay_sub_tab_view = nullptr;  // unbuilt pages
    VSTGUI::CTabView* chorus_sub_tab_view = nullptr; // unbuilt pages
    VSTGUI::CViewContainer* display_container = nullptr;
    VSTGUI::CViewContainer* section_switch_container = nullptr;
    editor::IrDisplayBase* vis_panel = nullptr; // tag 328
    VSTGUI::CControl* about_hot_spot = nullptr; // tag 308

    // Images: the background while open; the shared page images while the pages are built.
    VSTGUI::CBitmap* background_image = nullptr;

    // The IR file browser: its listing is kept while closed, its page's controls while open.
    std::unique_ptr<browser::FileBrowser> file_browser;
    // The IR display's links to the effect and to this editor (editor/display/).
    std::unique_ptr<display::DisplayEditor> display_link;

    // Program clipboard (owned, created with the editor).
    std::unique_ptr<VST_Plugin_Program> program_clipboard;

    // Flags and values (kept while closed).
    int remembered_lower_tab = 1; // Presets
    float zoom_multiplier = 1.0f;
    // The positions along IR1 and IR2 at which the EQ is shown (the effect keeps its own copy).
    float ir1_eq_view_position = 0.0f;
    float ir2_eq_view_position = 0.0f;
    bool auto_pair = false;
    int selected_ir1_channel = 0;
    int selected_ir2_channel = 0;
    bool channel_selection = false;
    bool lower_pane_hidden = false;
    // The pane's state as the preferences held it when the editor was made (or as written then).
    bool lower_pane_hidden_as_stored = false;
    int scheme_index = 0;
    std::array<editor::ColourScheme, 2> schemes{};

    // Meters: the tick source (tests replace it) and the last refresh.
    editor::TickSource tick_source = &VSTGUI::AEffGUIEditor::getTicks;
    long last_meter_tick = 0;
    static constexpr long kMeterIntervalMs = 250;

    // What the redraw and hand-over state holds (tests read these). [any thread]
    const editor::RedrawQueue& redraw_queue() const { return redraw_queue_; }
    bool binding_pending(int index) const { return pending_indices_.marked(index); }
    bool screen_update_scheduled() const { return screen_update_scheduled_.load(); }
    // How often the scheduled screen update has run (tests).
    unsigned screen_updates_run() const { return screen_updates_run_.load(); }

  private:
    // The thread inside a host's editor call: the one that may touch views now. [any thread]
    bool in_editor_call() const;
    // The bindings of the pages of the unbuilt sections; false for an index they do not cover.
    bool bind_unbuilt(int index, float v);
    // Binding steps: whether every control exists; a value set and queued; the display marked.
    static bool all_exist(std::initializer_list<const VSTGUI::CView*> views);
    void show(VSTGUI::CControl* control, float value);
    void mark_ir_display();
    void run_posted_tasks();
    // Sets the views whose texts depend on the prepared IRs from the effect's values.
    void refresh_ir_dependent_views();
    void apply_lamps();
    void apply_ir1_labels();
    void apply_ir2_labels();
    void apply_slot_labels(int slot);
    void apply_browser_refresh();
    void apply_delay_note_menus(int section);
    void apply_delay_tempo();
    void refresh_meters();
    void release_shared_bitmaps();
    // The binding of `index` on the kept pages of the unbuilt sections.
    void refresh_unbuilt_views(int index);
    // The bindings of the slots and named members (parameter_binding.cpp).
    void apply_slot_binding(int index);
    enum class UnbuiltPage {
        Ir2,
        Ir2Eq,
        Ir2Band,
        Ir2AllBands,
        PostEq,
        PostBand,
        PostAllBands,
        Mixer,
        ChorusSection,
        Chorus,
        DelaySection,
        Delay
    };
    void build_unbuilt_page(UnbuiltPage kind, const unbuilt_pages::Page& page,
                            VSTGUI::CViewContainer* container);
    void keep_unbuilt_page(UnbuiltPage kind, unbuilt_pages::BuiltPage page);
    void show_failure(const std::string& text, const std::string& context) const;
    // Dispatch parts (control_dispatch.cpp, editor_commands.cpp).
    bool dispatch_parameter_tag(VSTGUI::CControl* control, long tag);
    bool dispatch_alias(VSTGUI::CControl* control, long tag);
    bool dispatch_typed_field(VSTGUI::CControl* control, long tag);
    void dispatch_note_menu(VSTGUI::CControl* control, long tag);
    void auto_enable_ir1_eq(long tag);
    void topology_changed(int slot, float entry);
    bool run_command(VSTGUI::CControl* control, long tag);
    void ir_slot_command(long tag);
    void step_slot_a(bool ir1, bool forwards);
    void section_menu(long tag, int entry);
    void delay_command(VSTGUI::CControl* control, long tag);
    void initial_presets_menu(VSTGUI::CControl* control, int entry);
    void refresh_recent_menus();
    void settings_menu(VSTGUI::CControl* control, long tag, int entry);
    void program_command(VSTGUI::CControl* control, long tag, int entry);
    void eq_view_position(long tag);
    void home_folder_rule(const std::string& path);

    std::array<VSTGUI::CControl*, editor::kNumTags> controls_{};
    std::array<VSTGUI::CParamDisplay*, editor::kNumBoundIndices> displays_{};
    std::vector<std::pair<long, VSTGUI::CBitmap*>> shared_bitmaps_;
    std::vector<unbuilt_pages::BuiltPage> unbuilt_pages_; // views owned by their containers

    // The wrapper host's first-run advice was given in this instance (its marker may be unstored).
    bool wrapper_advice_given_ = false;
    // The recent banks as this editor shows them: a prune it could not store stays shown.
    editor::banks::RecentBanksSetting stored_recent_banks_;
    editor::banks::ShownRecentBanks recent_banks_{stored_recent_banks_};

    std::atomic<bool> editor_open_{false};
    std::atomic<int> vis_db_{-100};
    editor::RedrawQueue redraw_queue_;
    editor::PendingIndices<editor::kNumBoundIndices> pending_indices_;
    editor::PendingTasks tasks_;
    std::array<std::atomic<int>, plugin::kNumLamps> lamp_states_{}; // 0 off, 1 busy
    std::array<std::atomic<float>, 6> delay_tempi_{};
    std::atomic<std::uint32_t> delay_tempo_channels_{0};
    std::atomic<bool> screen_update_scheduled_{false};
    std::atomic<unsigned> screen_updates_run_{0};
};

namespace editor {
// The SDEditor inside an editor hook made by make_editor, or null. [any thread]
SDEditor* sd_editor_of(AEffEditor* hook);
} // namespace editor
