// The effect as the editor sees it: the one interface through which every part of the editor
// reads and changes the effect. The slot selection, the IR display and the page builders each
// name the slice they need (browser::SlotEngine, display::DisplaySource, pages::PageEngine);
// this interface is all of them and the rest, and one adapter (effect_adapter.cpp) implements
// it over the effect. Tests put a fake behind it where the real effect is not the point.
//
// Nothing here hands out the effect's fields or its locks: values are copied, records are
// copied and stored word by word, and the IR paths go through their own small lock, so the
// user-interface thread never waits for an IR preparation. Every call is [UI] unless marked.
#pragma once

#include "editor/browser/slot_selection.h"
#include "editor/display/display_links.h"
#include "editor/pages/builders/page_engine.h"
#include "plugin/host_adaptation.h"
#include "plugin/parameter_table.h"

#include <functional>
#include <string>
#include <vector>

class biquad_filter;
class VST_Plugin_Program;
class VST_Plugin_Program_Chorus_Scratch;
class VST_Plugin_Program_Delay_Scratch;

namespace editor {

// The three EQ banks of the effect.
enum class EqBank { Master, Ir1, Ir2 };

class EffectForEditor : public browser::SlotEngine, public display::DisplaySource, public pages::PageEngine {
  public:
    ~EffectForEditor() override = default;

    // ---- Parameters.
    float get_parameter(int index) override = 0;
    // The effect's own setParameter: the host is not told (commands 308.. and editor echoes).
    void set_parameter(int index, float value) override = 0;
    // setParameterAutomated: the effect, then the host (indices it sees).
    virtual void set_parameter_automated(int index, float value) = 0;
    virtual void begin_edit(int index) = 0;
    virtual void end_edit(int index) = 0;
    // The host's window and display.
    virtual bool size_window(int width, int height) = 0;
    virtual void update_host_display() = 0;

    // ---- Programs.
    // current_program() and program_name() are the page builders'.
    virtual int program_count() = 0;
    virtual void select_program(int program) = 0;
    // A copy of a record, taken word by word (a host thread may store meanwhile).
    virtual VST_Plugin_Program program_record(int program) = 0;
    // Changes a record: a copy is edited and the words the edit changed are stored back, in one
    // hold of the effect's record lock (the host's writes to other words before or after stay).
    // A program out of range is left alone. `edit` only changes the copy.
    virtual void edit_program(int program, const std::function<void(VST_Plugin_Program&)>& edit) = 0;
    // The same for the current program, chosen in that hold: a host's program or bank load
    // beside it lands wholly before the edit (which then changes the loaded current program)
    // or after it, never between the choice and the store.
    virtual void edit_current_program(const std::function<void(VST_Plugin_Program&)>& edit) = 0;
    virtual void set_program_name(const char* name) = 0;
    // Clipboards of a chorus and of a stereo delay, shared by the programs.
    virtual VST_Plugin_Program_Chorus_Scratch* chorus_clipboard() = 0;
    virtual VST_Plugin_Program_Delay_Scratch* delay_clipboard() = 0;
    // Loads a bank file into the 48 programs; false when it was not loaded.
    virtual bool load_bank_file(const std::string& path) = 0;
    // Copies of the 48 records (for an export).
    virtual std::vector<VST_Plugin_Program> bank_records() = 0;

    // ---- The IR slots and the prepared IRs.
    std::string slot_path(browser::Slot slot) override = 0;
    void store_slot_path(browser::Slot slot, const std::string& path) override = 0;
    int ir1_length_ms() override = 0;
    int ir1_full_length_ms() override = 0;
    int ir2_length_ms() override = 0;
    virtual int ir2_full_length_ms() = 0;
    virtual float ir2_normalisation_gain() = 0;
    // Copies the settings of band `band` (channel 0) of an EQ bank into `into`, under the
    // effect's display lock; false when the band has no filter.
    virtual bool copy_band(EqBank bank, int band, biquad_filter& into) = 0;
    // Recomputes the coefficients of a band after the editor changed its settings.
    virtual void update_band_coefficients(EqBank bank, int band) = 0;
    // The position along IR slot 1 or 2 at which the EQ is shown (0..1).
    virtual void set_eq_view_position(int slot, float position) = 0;

    // ---- Rates, latency, host. [any thread]
    virtual float host_sample_rate() = 0;
    virtual bool zero_latency() = 0;
    virtual int base_block_length() = 0;
    virtual int channel_format() = 0;
    virtual plugin::HostKind host_kind() = 0;
    virtual bool processing_enabled() = 0;
    // Output levels of the last blocks, 0..1.
    virtual float output_meter(int channel) = 0;
    virtual float host_tempo() = 0;
    // Whether the calling thread is the one inside a host's editor call of this effect (the
    // VST layer's dispatcher holds its editor-opcode lock for it): the only thread that may
    // touch views.
    virtual bool in_editor_call() const = 0;

    // ---- Settings the effect holds for the editor.
    // ir_folder(), set_ir_folder(), wet_lock() and owner_window() are the slices'.
    // The main tab the editor opens on.
    virtual long default_view() = 0;
    virtual void set_default_view(long tab) = 0;
    // Takes a new rate preference and prepares the effect again for the host's rate.
    virtual void apply_rate_preference(plugin::SampleRatePreference preference) = 0;

    // ---- Delays.
    virtual void update_delay_notes(plugin::Section section) = 0;
    virtual void update_delay_tempo(plugin::Section section, int channel, float tempo) = 0;

    // ---- Renders.
    virtual void write_ir_to_file() = 0;
    virtual void preview_mixdown() = 0;
    virtual void create_sequential_bank() = 0;
};

} // namespace editor
