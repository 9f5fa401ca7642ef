// The IR1 preparation's reads of a program record, and the configuration of an IR EQ band from them.
#include "plugin/ir1_records.h"

#include "dsp/biquad_filter.h"
#include "plugin/plugin_programs.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace plugin {

namespace {

// A path field of a record, word by word through its atomic access.
std::string path_words(const VST_Plugin_Program& record, std::size_t offset) {
    // The field is zero-initialised and then filled word by word, so the text comes from the
    // record's words in memory order.
    std::array<char, VST_Plugin_Program::kPathSize> field{};
    for (std::size_t i = 0; i < field.size(); i += sizeof(std::int32_t)) {
        // Each 32-bit word is read at offset + i through get_int and copied bytewise, which keeps
        // the field's byte layout.
        const std::int32_t word = record.get_int(offset + i);
        std::memcpy(field.data() + i, &word, sizeof word);
    }
    // strnlen stops at the first zero byte or at the field's end, so a path filling the whole
    // field without a terminator still gives a bounded string.
    return std::string(field.data(), strnlen(field.data(), field.size()));
}

// Copies each stored value unchanged; no clamping or conversion happens here, and the preparation
// interprets the raw values.
Ir1PreparationSettings read_ir1_settings(const VST_Plugin_Program& r) {
    Ir1PreparationSettings s;
    s.topology = r.get_parameter(kIRTplgy1);
    s.normalise = r.get_parameter(kIRNorm1);
    s.stretch = r.get_parameter(kLength1);
    s.crop_start = r.get_parameter(kCropStrt1);
    s.crop_end = r.get_parameter(kCropEnd1);
    s.reverse = r.get_parameter(kIRRev1);
    s.pre_delay = r.get_parameter(kPreDelay1);
    s.attack = r.get_parameter(kAttack1);
    s.decay = r.get_parameter(kDecay1);
    s.sustain = r.get_parameter(kSustain1);
    s.hold = r.get_parameter(kHold1);
    s.release = r.get_parameter(kRelease1);
    s.attack_shape = r.get_parameter(kAtk1Shp);
    s.decay_shape = r.get_parameter(kDec1Shp);
    s.release_shape = r.get_parameter(kRel1Shp);
    s.attack_invert = r.get_parameter(kAtk1ShpI);
    s.decay_invert = r.get_parameter(kDec1ShpI);
    s.release_invert = r.get_parameter(kRel1ShpI);
    s.eq_on = r.get_parameter(kIR1Flt);
    return s;
}

} // namespace

// Paths, settings, sweeps and bands are read one after another through the record's accessors. The
// result is one program's state only when nothing stores into the record during the whole call.
Ir1Records read_ir1_records(const VST_Plugin_Program& record) {
    Ir1Records records;
    records.path_a = path_words(record, VST_Plugin_Program::kIr1APath);
    records.path_b = path_words(record, VST_Plugin_Program::kIr1BPath);
    records.settings = read_ir1_settings(record);
    // kIR1Fq1to is IR1's sweep base both here and for every band below, so band b's targets come
    // from the same band's sweep entries.
    records.sweeps = read_sweep_fields(record, kIR1Fq1to, kEQ1Frq1S, kEQ1Gn1S);
    for (int b = 0; b < kNumEqBands; ++b)
        records.bands[static_cast<std::size_t>(b)] = read_ir_band_fields(record, b, kIR1Flt1, kIR1Fq1to);
    return records;
}

IrBandFields read_ir_band_fields(const VST_Plugin_Program& r, int band, int band_base, int sweep_base) {
    // Band fields lie kIrBandStride apart and sweep fields kIrSweepStride apart; for example, band
    // 2 reads from band_base + 2 * kIrBandStride. The braced order matches IrBandFields' members:
    // on, mode, freq, gain, q, then the two targets.
    const int b = band_base + kIrBandStride * band;
    const int s = sweep_base + kIrSweepStride * band;
    return {r.get_parameter(b + kBandOn),         r.get_parameter(b + kBandMode),
            r.get_parameter(b + kBandFreq),       r.get_parameter(b + kBandGain),
            r.get_parameter(b + kBandQ),          r.get_parameter(s + kSweepFreqTarget),
            r.get_parameter(s + kSweepGainTarget)};
}

EqBankFields read_sweep_fields(const VST_Plugin_Program& record, int sweep_base, int freq_curve_base,
                               int gain_curve_base) {
    EqBankFields fields;
    for (int b = 0; b < kNumEqBands; ++b) {
        // Only the sweep fields are strided. The two curve switches are one per band and
        // consecutive from their own bases, read at freq_curve_base + b and gain_curve_base + b.
        const int i = sweep_base + kIrSweepStride * b;
        fields[static_cast<std::size_t>(b)] = {
            record.get_parameter(i + kSweepFreqStart), record.get_parameter(i + kSweepFreqEnd),
            record.get_parameter(i + kSweepGainStart), record.get_parameter(i + kSweepGainEnd),
            record.get_parameter(freq_curve_base + b), record.get_parameter(gain_curve_base + b)};
    }
    return fields;
}

void configure_ir_band_filter(biquad_filter_upsampling& f, const IrBandFields& fields, float rate,
                              float max_f0) {
    // The rate and the highest frequency first: the frequencies are limited by them.
    f.set_freq_fs(rate);
    f.set_freq_max_f0(max_f0);
    // The stored fields go to the filter unchanged; the mode is set after frequency, gain and Q,
    // and the end targets come last.
    f.set_unity_range_toggle(fields.on);
    f.set_unity_range_freq_f0(fields.freq);
    f.set_unity_range_gain_db(fields.gain);
    f.set_unity_range_q(fields.q);
    f.set_unity_range_mode(fields.mode);
    f.set_unity_range_freq_f0_end(fields.freq_target);
    f.set_unity_range_gain_db_end(fields.gain_target);
}

} // namespace plugin
