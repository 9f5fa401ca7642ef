// The one adapter between the editor and the effect: the editor's interface over the effect's
// public calls. Every value is copied out; records are copied and stored word by word, their
// paths under the effect's own record lock, which no preparation holds for long.
#include "editor/frame/effect_adapter.h"

#include "dsp/biquad_filter.h"
#include "editor/frame/sd_editor.h"
#include "plugin/effect/effect.h"
#include "plugin/parameter_ids.h"
#include "vst/editor_adapter.h"

#include <cstring>

namespace editor {

namespace {

// Maps a browser slot to the offset of its path field in the program record, each of the four
// slots to its own offset. A value outside the four enumerators falls through the switch and gets
// IR1 A's offset.
std::size_t path_offset(browser::Slot slot) {
    switch (slot) {
    case browser::Slot::Ir1A:
        return VST_Plugin_Program::kIr1APath;
    case browser::Slot::Ir1B:
        return VST_Plugin_Program::kIr1BPath;
    case browser::Slot::Ir2A:
        return VST_Plugin_Program::kIr2APath;
    case browser::Slot::Ir2B:
        return VST_Plugin_Program::kIr2BPath;
    }
    return VST_Plugin_Program::kIr1APath;
}

// Master and Ir1 map directly. Ir2 breaks out of the switch, so the final return serves both Ir2
// and any value outside the three enumerators.
plugin::Section section_of(EqBank bank) {
    switch (bank) {
    case EqBank::Master:
        return plugin::Section::Master;
    case EqBank::Ir1:
        return plugin::Section::Ir1;
    case EqBank::Ir2:
        break;
    }
    return plugin::Section::Ir2;
}

// Forwards each editor call to one VST_Plugin held by reference, so the effect must outlive the
// adapter. Copying and locking happen inside the effect's own calls (copy_of_program,
// edit_program, copy_band_settings); the adapter adds range checks, loops and small conversions.
// It also serves as its own browser::SlotEngine.
class EffectAdapter final : public EffectForEditor {
  public:
    explicit EffectAdapter(VST_Plugin& effect) : fx_(effect) {}

    // ---- Parameters.
    float get_parameter(int index) override { return fx_.getParameter(index); }
    void set_parameter(int index, float value) override { fx_.setParameter(index, value); }
    void set_parameter_automated(int index, float value) override { fx_.setParameterAutomated(index, value); }
    void begin_edit(int index) override { fx_.beginEdit(index); }
    void end_edit(int index) override { fx_.endEdit(index); }
    bool size_window(int width, int height) override { return fx_.sizeWindow(width, height); }
    void update_host_display() override { fx_.updateDisplay(); }

    // ---- Programs.
    int current_program() override { return fx_.getProgram(); }
    int program_count() override { return fx_.getNumPrograms(); }
    void select_program(int program) override { fx_.setProgram(program); }
    // The record comes back by value, so a host store to the program after this call does not
    // change what the editor holds.
    VST_Plugin_Program program_record(int program) override { return fx_.copy_of_program(program); }
    void edit_program(int program, const std::function<void(VST_Plugin_Program&)>& edit) override {
        fx_.edit_program(program, edit);
    }
    void edit_current_program(const std::function<void(VST_Plugin_Program&)>& edit) override {
        // Passing std::nullopt rather than getProgram() leaves the choice of program to the
        // effect's edit_program.
        fx_.edit_program(std::nullopt, edit);
    }
    std::string program_name(int program) override {
        // An index outside 0..kNumPrograms-1 returns an empty name without taking a copy.
        if (program < 0 || program >= plugin::kNumPrograms) return "";
        const VST_Plugin_Program copy = fx_.copy_of_program(program);
        // strnlen caps the length at kNameSize. A name that fills the field without a terminating
        // zero still yields exactly kNameSize characters, and the read stays inside the copy.
        return std::string(copy.name(), strnlen(copy.name(), VST_Plugin_Program::kNameSize));
    }
    void set_program_name(const char* name) override { fx_.setProgramName(const_cast<char*>(name)); }
    // Both clipboards come back as pointers returned by the effect, not as copies, so writes
    // through them reach the effect's objects directly.
    VST_Plugin_Program_Chorus_Scratch* chorus_clipboard() override { return fx_.chorus_scratch(); }
    VST_Plugin_Program_Delay_Scratch* delay_clipboard() override { return fx_.delay_scratch(); }
    bool load_bank_file(const std::string& path) override { return fx_.set_chunk_from_file(path.c_str()); }
    std::vector<VST_Plugin_Program> bank_records() override {
        std::vector<VST_Plugin_Program> records;
        // Reserving kNumPrograms up front avoids regrowth. Each record is copied in its own call
        // in index order, so element i is program i; the vector is not one snapshot, and a host
        // store between two copies shows only in the later ones.
        records.reserve(static_cast<std::size_t>(plugin::kNumPrograms));
        for (int i = 0; i < plugin::kNumPrograms; ++i)
            records.push_back(fx_.copy_of_program(i));
        return records;
    }

    // ---- The IR slots.
    std::string slot_path(browser::Slot slot) override { return fx_.current_path(path_offset(slot)); }
    void store_slot_path(browser::Slot slot, const std::string& path) override {
        fx_.store_current_path(path_offset(slot), path);
    }
    std::string ir1_a_path() override { return slot_path(browser::Slot::Ir1A); }
    std::string ir1_b_path() override { return slot_path(browser::Slot::Ir1B); }
    // Read from the effect's current() program with the kIRTplgy1 index, not through
    // get_parameter.
    float ir1_topology() override { return fx_.current().get_parameter(plugin::kIRTplgy1); }
    std::string ir_folder() override { return fx_.ir_folder(); }
    void set_ir_folder(const std::string& folder) override { fx_.set_ir_folder(folder); }
    void* owner_window() override { return fx_.owner_window(); }
    // The adapter implements SlotEngine itself, so the slice is this object.
    browser::SlotEngine& slots() override { return *this; }

    // ---- The prepared IRs and the EQ banks.
    int ir1_length_ms() override { return fx_.prepared_irs().ir1_length_ms; }
    int ir1_full_length_ms() override { return fx_.prepared_irs().ir1_full_length_ms; }
    int ir2_length_ms() override { return fx_.prepared_irs().ir2_length_ms; }
    int ir2_full_length_ms() override { return fx_.prepared_irs().ir2_full_length_ms; }
    float ir2_normalisation_gain() override { return fx_.prepared_irs().ir2_normalisation_gain; }
    float ir_gain_min() override { return fx_.get_ir_gain_min(); }
    float ir_gain_max() override { return fx_.get_ir_gain_max(); }
    bool mixdown_preview() override { return fx_.prepared_irs().ir1_mixdown_preview; }
    // The curves are taken once, then one entry is copied per channel of out; the curves must have
    // at least out.size() entries.
    void copy_ir1_display(display::DisplayArrays& out) override {
        const VST_Plugin::DisplayCurves curves = fx_.ir1_display_curves();
        for (std::size_t channel = 0; channel < out.size(); ++channel)
            out[channel] = curves[channel];
    }
    // copies must hold display::kBands pointers, and a null entry is skipped.
    void copy_ir1_bands(biquad_filter* const* copies) override {
        for (int band = 0; band < display::kBands; ++band)
            if (copies[band]) copy_band(EqBank::Ir1, band, *copies[band]);
    }
    // A band with no filter reads as biquad_filter::kPeaking.
    int ir1_band_mode(int band) override {
        biquad_filter copy;
        return copy_band(EqBank::Ir1, band, copy) ? copy.get_mode() : biquad_filter::kPeaking;
    }
    // A band with no filter gives a default-constructed BandReading. Otherwise every field comes
    // from the same single copy, so all of them describe one state of the band.
    pages::BandReading ir1_band(int band) override {
        pages::BandReading reading;
        biquad_filter copy;
        if (!copy_band(EqBank::Ir1, band, copy)) return reading;
        reading.freq = copy.get_freq_f0();
        reading.freq_end = copy.get_freq_f0_end();
        reading.gain = copy.get_gain_db();
        reading.gain_end = copy.get_gain_db_end();
        reading.q = copy.get_q();
        reading.mode = copy.get_mode_text_ret();
        return reading;
    }
    bool copy_band(EqBank bank, int band, biquad_filter& into) override {
        return fx_.copy_band_settings(section_of(bank), band, into);
    }
    // Each bank goes to its own coefficient update; a value outside the three enumerators does
    // nothing.
    void update_band_coefficients(EqBank bank, int band) override {
        switch (bank) {
        case EqBank::Master:
            fx_.update_master_filter_coeffs(band);
            return;
        case EqBank::Ir1:
            fx_.update_ir1_filter_coeffs(band);
            return;
        case EqBank::Ir2:
            fx_.update_ir2_filter_coeffs(band);
            return;
        }
    }
    void set_eq_view_position(int slot, float position) override { fx_.set_eq_view_position(slot, position); }

    // ---- Rates, latency, host.
    float host_sample_rate() override { return fx_.getSampleRate(); }
    int internal_sample_rate() override { return fx_.get_vst_sample_rate(); }
    // True when the sample-rate preference has normalisation_off set.
    bool host_rate_dependent() override { return fx_.get_sample_rate_preference().normalisation_off; }
    bool zero_latency() override { return fx_.get_zero_latency_status(); }
    int base_block_length() override { return fx_.get_base_block_processing_length(); }
    int channel_format() override { return fx_.get_channel_format(); }
    plugin::HostKind host_kind() override { return fx_.host_kind(); }
    // Only the live flag of the host kind.
    bool live_host() override { return fx_.host_kind().live; }
    bool in_editor_call() const override { return fx_.inEditorCall(); }
    bool processing_enabled() override { return fx_.is_processing(); }
    float output_meter(int channel) override { return fx_.output_meter(channel); }
    float host_tempo() override { return fx_.current_host_tempo(); }

    // ---- Settings.
    long default_view() override { return fx_.get_editor_default_view(); }
    void set_default_view(long tab) override { fx_.set_editor_default_view(tab); }
    int wet_lock() override { return fx_.wet_lock(); }
    void set_wet_lock(int lock) override { fx_.set_wet_lock(lock); }
    void apply_rate_preference(plugin::SampleRatePreference preference) override {
        fx_.apply_sample_rate_preference(preference);
    }

    // ---- Delays and renders.
    void update_delay_notes(plugin::Section section) override { fx_.update_delay_num_den(section); }
    void update_delay_tempo(plugin::Section section, int channel, float tempo) override {
        fx_.update_delay_tempo(section, channel, tempo);
    }
    void write_ir_to_file() override { fx_.write_ir_to_file(); }
    void preview_mixdown() override { fx_.preview_mixdown(); }
    void create_sequential_bank() override { fx_.create_sequential_bank(); }

  private:
    VST_Plugin& fx_;
};

} // namespace

// The caller owns the adapter, which keeps a reference to effect; effect must outlive it.
std::unique_ptr<EffectForEditor> make_effect_adapter(VST_Plugin& effect) {
    return std::make_unique<EffectAdapter>(effect);
}

// The SDEditor owns its adapter. Its raw pointer is taken before the unique_ptr is moved into the
// EditorAdapter, so the observer stays valid as long as the EditorAdapter keeps the editor.
plugin::MadeEditor make_editor(VST_Plugin& effect) {
    auto editor = std::make_unique<SDEditor>(make_effect_adapter(effect));
    SDEditor* observer = editor.get();
    return {std::make_unique<EditorAdapter<SDEditor>>(&effect, std::move(editor)), observer};
}

} // namespace editor
