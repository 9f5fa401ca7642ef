// The parameter interface: setParameter / getParameter, the parameter texts, and the note and
// tempo functions that keep the stereo delays in step with the program.
#include "plugin/effect/effect.h"

#include "dsp/biquad_filter.h"
#include "dsp/chorus.h"
#include "dsp/convolution_engine.h"
#include "dsp/stereo_delay.h"
#include "irfile/levels.h"
#include "plugin/effect/effect_ir_thread.h"
#include "plugin/parameter_table.h"
#include "plugin/plugin_programs.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace plugin;

namespace {

// Room the texts of the objects may fill (hosts pass display buffers of at least 16 bytes
// in practice; the topology texts need as much).
constexpr int kObjectTextLength = 16;

void apply_chorus(chorus& c, int field, float v) {
    switch (field) {
    case 0:
        c.set_feedback_unity(v);
        break;
    case 1:
        c.set_width_unity(v);
        break;
    case 2:
        c.set_dry_unity(v);
        break;
    case 3:
        c.set_wet_unity(v);
        break;
    case 4:
        c.set_delay_ms_unity(v);
        break;
    case 5:
        c.set_delay_mod_ms_unity(v);
        break;
    case 6:
        c.set_delay_mod_rate_hz_unity(v);
        break;
    default:
        c.set_toggle_unity(v);
        break;
    }
}

void apply_delay(stereo_delay& d, const DelayField& f, float v) {
    using K = DelayField::Kind;
    switch (f.kind) {
    case K::Dry:
        d.set_dry_unity(v, 0);
        d.set_dry_unity(v, 1);
        break;
    case K::Toggle:
        d.set_toggle_unity(v, f.channel);
        break;
    case K::ModDepth:
        d.set_delay_mod_ms_unity(v, f.channel);
        break;
    case K::ModRate:
        d.set_delay_mod_rate_hz_unity(v, f.channel);
        break;
    case K::Feedback:
        d.set_feedback_unity(v, f.channel);
        break;
    case K::FeedbackOpposite:
        d.set_feedback_opposite_unity(v, f.channel);
        break;
    case K::Wet:
        d.set_wet_unity(v, f.channel);
        break;
    case K::TempoLock:
        break; // acts in the tempo functions
    }
}

void chorus_text(chorus& c, int field, char* text) {
    switch (field) {
    case 0:
        c.get_feedback_str(text, kObjectTextLength);
        break;
    case 1:
        c.get_width_str(text, kObjectTextLength);
        break;
    case 2:
        c.get_dry_str(text, kObjectTextLength);
        break;
    case 3:
        c.get_wet_str(text, kObjectTextLength);
        break;
    case 4:
        c.get_delay_ms_str(text, kObjectTextLength);
        break;
    case 5:
        c.get_delay_mod_ms_str(text, kObjectTextLength);
        break;
    case 6:
        c.get_delay_mod_rate_hz_str(text, kObjectTextLength);
        break;
    default:
        c.get_toggle_str(text, kObjectTextLength);
        break;
    }
}

// Applies a program value to its object until `read` (the current record's value) still gives
// what was applied: a load or an edit that stores the value meanwhile applies it too, so
// whichever of them applies last leaves the object as the record is (a value read once and
// applied afterwards would undo an edit stored between the two). Each fence orders the
// applies before it against the reads after it and the other threads' stores and applies.
template <typename Read, typename Apply> void apply_until_settled(Read read, Apply apply) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    float value = read();
    for (;;) {
        apply(value);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        const float now = read();
        if (std::bit_cast<std::uint32_t>(now) == std::bit_cast<std::uint32_t>(value)) return;
        value = now;
    }
}

void delay_text(stereo_delay& d, const DelayField& f, char* text) {
    using K = DelayField::Kind;
    switch (f.kind) {
    case K::Dry:
        d.get_dry_str(text, 0, kObjectTextLength);
        break;
    case K::Toggle:
        d.get_toggle_str(text, f.channel, kObjectTextLength);
        break;
    case K::ModDepth:
        d.get_delay_mod_ms_str(text, f.channel, kObjectTextLength);
        break;
    case K::ModRate:
        d.get_delay_mod_rate_hz_str(text, f.channel, kObjectTextLength);
        break;
    case K::Feedback:
        d.get_feedback_str(text, f.channel, kObjectTextLength);
        break;
    case K::FeedbackOpposite:
        d.get_feedback_opposite_str(text, f.channel, kObjectTextLength);
        break;
    case K::Wet:
        d.get_wet_str(text, f.channel, kObjectTextLength);
        break;
    case K::TempoLock:
        break;
    }
}

} // namespace

void VST_Plugin::raise_ir_change_request(bool ir1, bool ir2) {
    platform::ScopedLock lock(request_flags_lock);
    if (ir1) ir1_.change_request = true;
    if (ir2) ir2_.change_request = true;
    requests_.ir_requests_made.fetch_add(1, std::memory_order_relaxed);
}

void VST_Plugin::setParameter(int32 index, float value) {
    if (!processing_enabled || index < 0 || index >= kNumParameterIndices) return;
    // The value as the record stores it (in its field's range: 0..1, an IR EQ band's Q down to
    // the negative values a typed Q below 0.1 gives; NaN the field's default), also where it
    // goes on to the mix lock, the choruses and the delays.
    if (const plugin::ProgramField* field = plugin::program_field(index))
        value = plugin::sanitised_value(*field, value);
    else if (!std::isfinite(value))
        value = 0.0f;
    try {
        if (parameter_store_seam) parameter_store_seam(index);
        if (index == kProgramSelect) {
            // Kept beside the records; outside an AU wrapper a program load, ordered with the
            // others under the load lock.
            program_select_value = value;
            if (!host.au_wrapper)
                if (const auto p = program_from_select_value(value); p && *p != curProgram) setProgram(*p);
            editor_parameter_changed(index, value);
            return;
        }
        // Handed to the record lock's holder, which stores it in the current program it chooses
        // and applies it after leaving the lock: this thread when it takes the lock at once,
        // else the thread holding it, which this one never waits for (the lock order at the top
        // of effect.h).
        handed_edits.push(index, value);
        const RecordHold hold(*this, std::try_to_lock);
    } catch (const std::exception& e) {
        report(e.what(), ": \nSeen during setParameter");
    }
}

void VST_Plugin::apply_parameter(int index) {
    if (index == kIROnOff1 && engine_1a) engine_1a->silence_x_y_buffers();
    const auto current_value = [this, index] { return current().get_parameter(index); };
    const auto seam = [this, index] {
        if (object_apply_seam) object_apply_seam(index);
    };
    if (const auto c = parameter_chorus_field(index)) {
        // A chorus that could not be made keeps only the stored value.
        if (chorus* object = lines_.choruses[static_cast<size_t>(c->section)].get())
            apply_until_settled(current_value, [&](float value) {
                seam();
                apply_chorus(*object, c->field, value);
            });
    }
    if (const auto d = parameter_delay_field(index)) {
        if (stereo_delay* object = lines_.delays[static_cast<size_t>(d->section)].get())
            apply_until_settled(current_value, [&](float value) {
                seam();
                apply_delay(*object, *d, value);
            });
    }
    // EQ updates, by index alone.
    const EqUpdate eq = parameter_eq_update(index);
    switch (eq.bank) {
    case EqUpdate::Bank::Ir1:
        update_ir1_filter_coeffs(eq.band);
        break;
    case EqUpdate::Bank::Ir2:
        update_ir2_filter_coeffs(eq.band);
        break;
    case EqUpdate::Bank::Master:
        update_master_filter_coeffs(eq.band);
        break;
    case EqUpdate::Bank::MasterAllBands:
        for (int band = 0; band < kNumBands; ++band)
            update_master_filter_coeffs(band);
        break;
    case EqUpdate::Bank::None:
        break;
    }
}

float VST_Plugin::getParameter(int32 index) {
    if (!processing_enabled || static_cast<unsigned>(index) >= static_cast<unsigned>(kNumParameterFields))
        return 0.0f;
    if (index == kProgramSelect && host.au_wrapper) return program_select_value.load();
    // Without the record lock: an edit handed over and not yet stored reads back as the value it
    // stores; while a load stores a bank, the values from before it (one whole bank's either way).
    if (index != kNone)
        if (const auto handed = handed_edits.value_of(index)) return *handed;
    return parameter_snapshot.read(index, [this](int i) { return parameter_value(i); });
}

float VST_Plugin::parameter_value(int index) {
    const VST_Plugin_Program& record = current();
    const VST_Plugin_Program& first = program(0);
    switch (index) {
    case kReverbMix1:
        return effective_mix(record.get_parameter(kReverbMix1), first.get_parameter(kMixLock),
                             first.get_float(VST_Plugin_Program::kLockedMix));
    case kMixLock:
        return first.get_parameter(kMixLock);
    case kProgramSelect:
        return host.au_wrapper ? program_select_value.load() : static_cast<float>(curProgram) / 47.0f;
    case kNone:
        return 0.0f;
    default:
        return record.get_parameter(index);
    }
}

void VST_Plugin::getParameterName(int32 index, char* text) {
    const std::string_view name = parameter_name(index);
    if (name.empty()) return;
    vst_strncpy(text, std::string(name).c_str(), vst::kVstMaxParamStrLen);
}

void VST_Plugin::getParameterLabel(int32 index, char* label) {
    const auto text = parameter_label(index);
    if (!text) return;
    vst_strncpy(label, std::string(*text).c_str(), vst::kVstMaxParamStrLen);
}

void VST_Plugin::getParameterDisplay(int32 index, char* text) {
    if (index < 0 || index >= kNumParameterFields) return;
    DisplayInputs in;
    {
        // The current program of one whole bank, with the edits handed over before.
        const RecordHold records(*this);
        in.value = current().get_parameter(index);
        in.current_program = curProgram;
    }
    in.processing_enabled = processing_enabled;
    in.ir1_length_ms = ir1_.length_ms;
    in.ir1_full_length_ms = ir1_.full_length_ms;
    in.ir2_length_ms = ir2_.length_ms;
    in.ir2_full_length_ms = ir2_.full_length_ms;
    in.ir1_normalisation_gain = ir1_.normalisation_gain;
    in.ir2_normalisation_gain = ir2_.normalisation_gain;
    const DisplayValue d = parameter_display(index, in);
    using Kind = DisplayValue::Kind;
    switch (d.kind) {
    case Kind::Untouched:
        return;
    case Kind::Text:
        std::snprintf(text, 16, "%.*s", static_cast<int>(d.text.size()), d.text.data());
        return;
    case Kind::Number:
        float2string(d.number, text, vst::kVstMaxParamStrLen);
        return;
    case Kind::Decibel:
        dB2string(d.number, text, vst::kVstMaxParamStrLen);
        return;
    case Kind::Integer:
        std::snprintf(text, 9, "%d", static_cast<int>(d.number));
        return;
    case Kind::Object:
        break;
    }
    object_display(index, in.value, text);
}

// The texts held by the band filters, choruses, delays and the IR gain mapping.
void VST_Plugin::object_display(int index, float value, char* text) {
    // The band settings are configured under the vis data lock, from any thread: read under it,
    // so that no text shows a band half configured.
    auto band_text = [&](BandBank& bank, int band, int field, bool master) {
        biquad_filter_upsampling* f = bank[static_cast<size_t>(band)][0].get();
        if (f == nullptr) return;
        platform::ScopedLock vis(vis_data_lock);
        // An IR band's fields as the master band's field they show.
        static constexpr int kIrFields[kIrBandStride] = {kMasterBandOn, kMasterBandMode, kMasterBandFreq,
                                                         kMasterBandGain, kMasterBandQ};
        const int kind = master ? field : kIrFields[field];
        switch (kind) {
        case kMasterBandOn:
            f->get_toggle_text(text, vst::kVstMaxParamStrLen);
            break;
        case kMasterBandMode:
            f->get_mode_text(text, vst::kVstMaxParamStrLen);
            break;
        case kMasterBandFreq:
            float2string(f->get_freq_f0(), text, vst::kVstMaxParamStrLen);
            break;
        case kMasterBandFreqMod:
            float2string(f->get_freq_mod(), text, vst::kVstMaxParamStrLen);
            break;
        case kMasterBandFreqModPhase:
            float2string(f->get_freq_mod_phase(), text, vst::kVstMaxParamStrLen);
            break;
        case kMasterBandGain:
            float2string(f->get_gain_db(), text, vst::kVstMaxParamStrLen);
            break;
        case kMasterBandGainMod:
            float2string(f->get_gain_db_mod(), text, vst::kVstMaxParamStrLen);
            break;
        case kMasterBandGainModPhase:
            float2string(f->get_gain_db_mod_phase(), text, vst::kVstMaxParamStrLen);
            break;
        default:
            float2string(f->get_q(), text, vst::kVstMaxParamStrLen);
            break;
        }
    };
    auto sweep_target = [&](BandBank& bank, int band, bool frequency) {
        biquad_filter_upsampling* f = bank[static_cast<size_t>(band)][0].get();
        if (f == nullptr) return;
        platform::ScopedLock vis(vis_data_lock);
        float2string(frequency ? f->get_freq_f0_end() : f->get_gain_db_end(), text, vst::kVstMaxParamStrLen);
    };
    auto within = [index](int first, int last) { return index >= first && index <= last; };
    if (index == kIRGain1) {
        float2string(irfile::get_db_gain_from_dual_scaling(value, ir_gain_min, ir_gain_max), text,
                     vst::kVstMaxParamStrLen);
    } else if (within(kIR1Flt1, kIR1Q5)) {
        band_text(ir1_.bands, (index - kIR1Flt1) / kIrBandStride, (index - kIR1Flt1) % kIrBandStride, false);
    } else if (within(kIR2Flt1, kIR2Q5)) {
        band_text(ir2_.bands, (index - kIR2Flt1) / kIrBandStride, (index - kIR2Flt1) % kIrBandStride, false);
    } else if (within(kFilter1, kQ5)) {
        band_text(master_bands, (index - kFilter1) / kMasterBandStride,
                  (index - kFilter1) % kMasterBandStride, true);
    } else if (within(kIR1Fq1to, kIR1Gn5en)) {
        sweep_target(ir1_.bands, (index - kIR1Fq1to) / kIrSweepStride,
                     (index - kIR1Fq1to) % kIrSweepStride == kSweepFreqTarget);
    } else if (within(kIR2Fq1to, kIR2Gn5en)) {
        sweep_target(ir2_.bands, (index - kIR2Fq1to) / kIrSweepStride,
                     (index - kIR2Fq1to) % kIrSweepStride == kSweepFreqTarget);
    } else if (const auto c = parameter_chorus_field(index)) {
        if (chorus* object = lines_.choruses[static_cast<size_t>(c->section)].get())
            chorus_text(*object, c->field, text);
    } else if (const auto d = parameter_delay_field(index)) {
        if (stereo_delay* object = lines_.delays[static_cast<size_t>(d->section)].get())
            delay_text(*object, *d, text);
    }
}

// ---- Note values and tempi of the stereo delays.

namespace {
// Record byte offsets of each delay block's note pairs and tempi: left num, left den, right
// num, right den, left tempo, right tempo.
struct DelayNotes {
    std::size_t left_num, left_den, right_num, right_den, left_tempo, right_tempo;
    int left_lock_index, right_lock_index;
};
using P = VST_Plugin_Program;
constexpr DelayNotes kDelayNotes[3] = {{P::kDlyMLNum, P::kDlyMLDen, P::kDlyMRNum, P::kDlyMRDen,
                                        P::kDlyMLTempo, P::kDlyMRTempo, kDlyMLkL, kDlyMLkR},
                                       {P::kDly1LNum, P::kDly1LDen, P::kDly1RNum, P::kDly1RDen,
                                        P::kDly1LTempo, P::kDly1RTempo, kDly1LkL, kDly1LkR},
                                       {P::kDly2LNum, P::kDly2LDen, P::kDly2RNum, P::kDly2RDen,
                                        P::kDly2LTempo, P::kDly2RTempo, kDly2LkL, kDly2LkR}};
} // namespace

void VST_Plugin::update_delay_num_den(Section section) {
    const DelayNotes& n = kDelayNotes[static_cast<int>(section)];
    if (stereo_delay* d = lines_.delays[static_cast<size_t>(section)].get()) {
        VST_Plugin_Program& r = current();
        d->set_num_den(r.get_int(n.left_num), r.get_int(n.left_den), 0);
        d->set_num_den(r.get_int(n.right_num), r.get_int(n.right_den), 1);
    }
    editor_delay_note_menus(section);
}

void VST_Plugin::update_delay_tempo(Section section, int channel, float tempo) {
    const DelayNotes& n = kDelayNotes[static_cast<int>(section)];
    const int lock_index = channel == 0 ? n.left_lock_index : n.right_lock_index;
    // The current program is chosen under the record lock at the read and at the store, so a
    // program load beside the editor's change never takes the tempo into the program it left.
    bool locked_to_host = false;
    {
        const RecordHold records(*this);
        locked_to_host = current().get_parameter(lock_index) > 0.0f;
    }
    const float t = locked_to_host ? lines_.host_tempo : tempo;
    stereo_delay* d = lines_.delays[static_cast<size_t>(section)].get();
    if (d == nullptr) return;
    d->set_tempo(t, channel);
    const float held = d->get_tempo(channel);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(held));
    {
        const RecordHold records(*this);
        current().set_float(channel == 0 ? n.left_tempo : n.right_tempo, held);
    }
    editor_delay_tempo_views(section, channel, text);
}

void VST_Plugin::update_delay_master_num_den() {
    update_delay_num_den(Section::Master);
}
void VST_Plugin::update_delay_ir1_num_den() {
    update_delay_num_den(Section::Ir1);
}
void VST_Plugin::update_delay_ir2_num_den() {
    update_delay_num_den(Section::Ir2);
}
