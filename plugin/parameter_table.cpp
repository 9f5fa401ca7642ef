/*
 * Builds, at compile time, one row per parameter index, holding its name, record byte offset,
 * default value, unit label, display form, IR request, IR slot and EQ update target. make_table
 * fills a constexpr Table, using helpers for the blocks that repeat (IR slots, IR EQ bands and
 * sweeps, choruses, delays). The static_asserts then check every offset against the record layout,
 * so a clash stops the build. The public lookups bounds-check the index and fall back to empty or
 * default values for indices outside the table. parameter_display turns a value into a
 * DisplayValue by the row's form, and two helpers map the program-select value and the locked mix.
 */
#include "plugin/parameter_table.h"

#include "dsp/value_mappings.h"
#include "plugin/plugin_programs.h"

#include <array>
#include <cmath>

namespace plugin {
namespace {

// One name per field index, in index order: make_table copies entry i into row i, so a name
// inserted or dropped here shifts every later row's name.
constexpr std::array<std::string_view, kNumParameterFields> kNames = {
    "Gain",      "ReverbMix1", "WetLockIg", "IROnOff1",  "IRTplgy1", "IRNorm1",  "IRGain1",   "Length1",
    "CropStrt1", "CropEnd1",   "IRRev1",    "PreDelay1", "Attack1",  "Decay1",   "Sustain1",  "Hold1",
    "Release1",  "Atk1Shp",    "Dec1Shp",   "Rel1Shp",   "Atk1ShpI", "Dec1ShpI", "Rel1ShpI",  "IR1Flt",
    "IR1Flt1",   "IR1Mode1",   "IR1Freq1",  "IR1Gain1",  "IR1Q1",    "IR1Flt2",  "IR1Mode2",  "IR1Freq2",
    "IR1Gain2",  "IR1Q2",      "IR1Flt3",   "IR1Mode3",  "IR1Freq3", "IR1Gain3", "IR1Q3",     "IR1Flt4",
    "IR1Mode4",  "IR1Freq4",   "IR1Gain4",  "IR1Q4",     "IR1Flt5",  "IR1Mode5", "IR1Freq5",  "IR1Gain5",
    "IR1Q5",     "IR1Fq1to",   "IR1Fq1st",  "IR1Fq1en",  "IR1Gn1to", "IR1Gn1st", "IR1Gn1en",  "IR1Fq2to",
    "IR1Fq2st",  "IR1Fq2en",   "IR1Gn2to",  "IR1Gn2st",  "IR1Gn2en", "IR1Fq3to", "IR1Fq3st",  "IR1Fq3en",
    "IR1Gn3to",  "IR1Gn3st",   "IR1Gn3en",  "IR1Fq4to",  "IR1Fq4st", "IR1Fq4en", "IR1Gn4to",  "IR1Gn4st",
    "IR1Gn4en",  "IR1Fq5to",   "IR1Fq5st",  "IR1Fq5en",  "IR1Gn5to", "IR1Gn5st", "IR1Gn5en",  "MixLock",
    "EQ1Frq1S",  "EQ1Frq2S",   "EQ1Frq3S",  "EQ1Frq4S",  "EQ1Frq5S", "EQ2Frq1S", "EQ2Frq2S",  "EQ2Frq3S",
    "EQ2Frq4S",  "EQ2Frq5S",   "EQ1Gn1S",   "EQ1Gn2S",   "EQ1Gn3S",  "EQ1Gn4S",  "EQ1Gn5S",   "EQ2Gn1S",
    "EQ2Gn2S",   "EQ2Gn3S",    "EQ2Gn4S",   "EQ2Gn5S",   "Prog#Sel", "",         "IR1/2Mix",  "IRMixMod",
    "MasterSt",  "IRBal1",     "IRBal1Md",  "IRBal1Ph",  "IR1St",    "IROnOff2", "IRTplgy2",  "IRNorm2",
    "IRGain2",   "IRBal2",     "IRBal2Md",  "IRBal2Ph",  "IR2St",    "Length2",  "CropStrt2", "CropEnd2",
    "IRRev2",    "PreDelay2",  "Attack2",   "Decay2",    "Sustain2", "Hold2",    "Release2",  "Atk2Shp",
    "Dec2Shp",   "Rel2Shp",    "Atk2ShpI",  "Dec2ShpI",  "Rel2ShpI", "IR2Flt",   "IR2Flt1",   "IR2Mode1",
    "IR2Freq1",  "IR2Gain1",   "IR2Q1",     "IR2Flt2",   "IR2Mode2", "IR2Freq2", "IR2Gain2",  "IR2Q2",
    "IR2Flt3",   "IR2Mode3",   "IR2Freq3",  "IR2Gain3",  "IR2Q3",    "IR2Flt4",  "IR2Mode4",  "IR2Freq4",
    "IR2Gain4",  "IR2Q4",      "IR2Flt5",   "IR2Mode5",  "IR2Freq5", "IR2Gain5", "IR2Q5",     "IR2Fq1to",
    "IR2Fq1st",  "IR2Fq1en",   "IR2Gn1to",  "IR2Gn1st",  "IR2Gn1en", "IR2Fq2to", "IR2Fq2st",  "IR2Fq2en",
    "IR2Gn2to",  "IR2Gn2st",   "IR2Gn2en",  "IR2Fq3to",  "IR2Fq3st", "IR2Fq3en", "IR2Gn3to",  "IR2Gn3st",
    "IR2Gn3en",  "IR2Fq4to",   "IR2Fq4st",  "IR2Fq4en",  "IR2Gn4to", "IR2Gn4st", "IR2Gn4en",  "IR2Fq5to",
    "IR2Fq5st",  "IR2Fq5en",   "IR2Gn5to",  "IR2Gn5st",  "IR2Gn5en", "LFO1Rate", "LFO2Rate",  "LFO3Rate",
    "Filters",   "Filter#1",   "Mode #1",   "Freq #1",   "FrqMod#1", "FrqMPh#1", "Gain #1",   "GainM#1",
    "GainMP#1",  "Q #1",       "Filter#2",  "Mode #2",   "Freq #2",  "FrqMod#2", "FrqMPh#2",  "Gain #2",
    "GainM#2",   "GainMP#2",   "Q #2",      "Filter#3",  "Mode #3",  "Freq #3",  "FrqMod#3",  "FrqMPh#3",
    "Gain #3",   "GainM#3",    "GainMP#3",  "Q #3",      "Filter#4", "Mode #4",  "Freq #4",   "FrqMod#4",
    "FrqMPh#4",  "Gain #4",    "GainM#4",   "GainMP#4",  "Q #4",     "Filter#5", "Mode #5",   "Freq #5",
    "FrqMod#5",  "FrqMPh#5",   "Gain #5",   "GainM#5",   "GainMP#5", "Q #5",     "ChrMFdB",   "ChrMWdth",
    "ChrMDry",   "ChrMWet",    "ChrMDly",   "ChrMDlMd",  "ChrMDlRt", "ChrMTgle", "Chr1FdB",   "Chr1Wdth",
    "Chr1Dry",   "Chr1Wet",    "Chr1Dly",   "Chr1DlMd",  "Chr1DlRt", "Chr1Tgle", "Chr2FdB",   "Chr2Wdth",
    "Chr2Dry",   "Chr2Wet",    "Chr2Dly",   "Chr2DlMd",  "Chr2DlRt", "Chr2Tgle", "IRChain",   "DlyMLDry",
    "DlyMLTgl",  "DlyMLDlM",   "DlyMLDlR",  "DlyMLFdB",  "DlyMLFBO", "DlyMLWet", "DlyMRTgl",  "DlyMRDlM",
    "DlyMRDlR",  "DlyMRFdB",   "DlyMRFBO",  "DlyMRWet",  "DlyM-LkL", "DlyM-LkR", "Dly1LDry",  "Dly1LTgl",
    "Dly1LDlM",  "Dly1LDlR",   "Dly1LFdB",  "Dly1LFBO",  "Dly1LWet", "Dly1RTgl", "Dly1RDlM",  "Dly1RDlR",
    "Dly1RFdB",  "Dly1RFBO",   "Dly1RWet",  "Dly1-LkL",  "Dly1-LkR", "Dly2LDry", "Dly2LTgl",  "Dly2LDlM",
    "Dly2LDlR",  "Dly2LFdB",   "Dly2LFBO",  "Dly2LWet",  "Dly2RTgl", "Dly2RDlM", "Dly2RDlR",  "Dly2RFdB",
    "Dly2RFBO",  "Dly2RWet",   "Dly2-LkL",  "Dly2-LkR",
};

using Form = DisplayForm;
using Bank = EqUpdate::Bank;
using Label = std::optional<std::string_view>;
// An absent label, which is not the same as the empty label "" that most chorus fields get.
constexpr Label kNoLabel = std::nullopt;

struct Table {
    // Rows never passed to field keep their value-initialised members; offsets_fit_the_record
    // requires those rows, and only those, to have a negative offset.
    std::array<ParameterRow, kNumParameterIndices> rows{};

    // A parameter with a field in the record.
    constexpr ParameterRow& field(int index, int offset, float value, Label label, Form display,
                                  IrRequest ir = IrRequest::None, int slot = 0) {
        ParameterRow& row = rows[static_cast<std::size_t>(index)];
        row.offset = offset;
        row.default_value = value;
        row.label = label;
        row.display = display;
        row.ir_request = ir;
        row.ir_slot = slot;
        // Returns the row so a caller can go on to set members that field does not take, such as
        // eq_update or written_by_reset.
        return row;
    }

    // The single values of IR slot s (1 or 2), as indices or as offsets: the IR2 indices are
    // not the IR1 ones shifted.
    struct SlotFields {
        // One struct serves twice per slot: once holding parameter indices and once holding byte
        // offsets. `shapes` is the first of six consecutive indices, whose words lie 4 bytes
        // apart.
        int on, topology, normalise, gain, length, crop_start, crop_end, reverse, pre_delay, attack, decay,
            sustain, hold, release, shapes, eq_on, balance, balance_mod, balance_phase, mono_sum;
    };
    // IR1 starts switched on and IR2 off. Only normalise, the crop points, attack, decay, hold and
    // release get the slot number as ir_slot, which parameter_display uses to choose the slot's
    // lengths and normalisation gain. On, gain, balance and mono sum ask for no IR.
    constexpr void slot(int s, const SlotFields& i, const SlotFields& o, Form gain_display) {
        const IrRequest ir = s == 1 ? IrRequest::Ir1 : IrRequest::Ir2;
        field(i.on, o.on, s == 1 ? 1.0f : 0.0f, "state", Form::OnOff);
        field(i.topology, o.topology, 0.0f, "state", Form::Topology, ir);
        field(i.normalise, o.normalise, 1.0f, "dB", Form::Normalisation, ir, s);
        field(i.gain, o.gain, 0.3f, "dB", gain_display);
        field(i.length, o.length, 0.5f, "%", Form::LengthPercent, ir);
        field(i.crop_start, o.crop_start, 0.0f, "ms", Form::FullLengthSquared, ir, s);
        field(i.crop_end, o.crop_end, 1.0f, "ms", Form::FullLengthSquared, ir, s);
        field(i.reverse, o.reverse, 0.0f, "state", Form::Reversed, ir);
        field(i.pre_delay, o.pre_delay, 0.0f, "ms", Form::PreDelay, ir);
        field(i.attack, o.attack, 0.0f, "ms", Form::LengthSquared, ir, s);
        field(i.decay, o.decay, 0.0f, "ms", Form::LengthSquared, ir, s);
        field(i.sustain, o.sustain, 1.0f, "dB", Form::Decibel, ir);
        field(i.hold, o.hold, 1.0f, "ms", Form::LengthSquared, ir, s);
        field(i.release, o.release, 0.0f, "ms", Form::LengthSquared, ir, s);
        for (int k = 0; k < 3; ++k) // attack, decay, release shapes, then their inversions
            field(i.shapes + k, o.shapes + 4 * k, 0.0f, "amt", Form::Number, ir);
        // For IR1, shapes starts at 696, so k = 0..5 lands on words 696, 700, 704, 708, 712 and
        // 716; IR2's six run from 720 to 740.
        for (int k = 3; k < 6; ++k)
            field(i.shapes + k, o.shapes + 4 * k, 0.0f, "state", Form::ShapeInvert, ir);
        field(i.eq_on, o.eq_on, 0.0f, "state", Form::OnOff, ir);
        field(i.balance, o.balance, 0.5f, "amt", Form::PercentDouble);
        field(i.balance_mod, o.balance_mod, 0.0f, "amt", Form::PercentDouble);
        field(i.balance_phase, o.balance_phase, 0.0f, "deg", Form::Phase);
        field(i.mono_sum, o.mono_sum, 0.0f, "state", Form::MonoSum);
    }

    // Five IR EQ bands from index: on, mode, frequency, gain, Q.
    constexpr void ir_bands(int s, int index, int offset) {
        // Band b, field k goes to index index + kIrBandStride*b + k and to byte offset + 20*b +
        // 4*k. For IR1 from 140, band 0's Q lands on 156 and band 4's Q on 236; IR2 from 244 ends
        // on 340. The default frequency rises 0.2, 0.4, ... 1.0 across the bands. Each field
        // reloads the IR only while the slot's EQ is on, and updates that slot's bank.
        constexpr Label labels[kIrBandStride] = {"state", "type", "Hz", "dB", "amt"};
        const IrRequest ir = s == 1 ? IrRequest::Ir1WhenEqOn : IrRequest::Ir2WhenEqOn;
        for (int b = 0; b < kNumEqBands; ++b) {
            const float defaults[kIrBandStride] = {0.0f, 0.0f, 0.2f * static_cast<float>(b + 1), 0.5f, 0.5f};
            for (int k = 0; k < kIrBandStride; ++k) {
                ParameterRow& row = field(index + kIrBandStride * b + k, offset + 20 * b + 4 * k, defaults[k],
                                          labels[k], Form::Object, ir);
                row.eq_update = {s == 1 ? Bank::Ir1 : Bank::Ir2, b};
            }
        }
    }

    // The sweep fields of one IR EQ band: frequency target, start, end; gain target, start, end.
    constexpr void sweep(int s, int band, int index, const int (&offsets)[kIrSweepStride]) {
        // The two targets use the SweepTarget form; the start and end times use LengthSquared with
        // slot s, so they show as milliseconds of that slot's length. Starts default to 0 and ends
        // to 1.
        constexpr Label labels[kIrSweepStride] = {"Hz", "ms", "ms", "dB", "ms", "ms"};
        constexpr float defaults[kIrSweepStride] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
        const IrRequest ir = s == 1 ? IrRequest::Ir1WhenEqOn : IrRequest::Ir2WhenEqOn;
        for (int k = 0; k < kIrSweepStride; ++k) {
            const bool target = k == kSweepFreqTarget || k == kSweepGainTarget;
            ParameterRow& row = field(index + k, offsets[k], defaults[k], labels[k],
                                      target ? Form::SweepTarget : Form::LengthSquared, ir, s);
            row.eq_update = {s == 1 ? Bank::Ir1 : Bank::Ir2, band};
        }
    }
    constexpr void sweeps(int s, int index, int offset, int bands) {
        for (int b = 0; b < bands; ++b) {
            // Band b takes six consecutive words at offset + 24*b. IR1 from 744 ends on 860, and
            // IR2 from 864 with four bands ends on 956. That is why IR2's fifth band is added on
            // its own below.
            const int at = offset + 24 * b;
            sweep(s, b, index + kIrSweepStride * b, {at, at + 4, at + 8, at + 12, at + 16, at + 20});
        }
    }

    // A chorus block: feedback, width, dry, wet, delay, modulation depth and rate, on.
    constexpr void chorus(int index, int offset) {
        // The eight fields take consecutive indices and words. Only the last, the on switch, is
        // labelled "state". For example, the master chorus at 528 covers 528..556, chorus 1 covers
        // 600..628 and chorus 2 covers 632..660.
        constexpr float defaults[kChorusFields] = {0.25f, 0.75f, 1.0f, 0.8f, 0.5f, 0.5f, 0.5f, 0.0f};
        for (int k = 0; k < kChorusFields; ++k)
            field(index + k, offset + 4 * k, defaults[k], k == kChorusFields - 1 ? "state" : "",
                  Form::Object);
    }

    // A stereo delay block in index order: dry; left toggle, modulation depth and rate,
    // feedback, opposite feedback, wet; the same for the right channel; the two tempo locks.
    constexpr void delay(int index, const int (&offsets)[kDelayFields], const float (&defaults)[kDelayFields],
                         bool master) {
        // With fifteen fields, k = 1..6 are the left channel and k = 7..12 the right, and both
        // reuse these labels through (k - 1) % kDelayChannelFields. k = 13 and 14 are the two
        // tempo locks.
        constexpr Label channel_labels[kDelayChannelFields] = {"state", "ms", "Hz", "amt", "amt", "dB"};
        field(index, offsets[0], defaults[0], "dB", Form::Object);
        for (int k = 1; k <= 2 * kDelayChannelFields; ++k)
            field(index + k, offsets[k], defaults[k], channel_labels[(k - 1) % kDelayChannelFields],
                  Form::Object);
        // Only the master block's locks carry a label.
        for (int k = 2 * kDelayChannelFields + 1; k < kDelayFields; ++k)
            field(index + k, offsets[k], defaults[k], master ? Label("state") : kNoLabel, Form::OnOff);
    }
};

// Names are set only for field indices. Command indices at or past kNumParameterFields get nothing
// but the ir_request set at the end.
constexpr Table make_table() {
    Table t;
    for (int i = 0; i < kNumParameterFields; ++i)
        t.rows[static_cast<std::size_t>(i)].name = kNames[static_cast<std::size_t>(i)];

    // Mixer.
    t.field(kGain, 24, 0.5f, "dB", Form::DecibelOfTwice);
    t.field(kReverbMix1, 28, 0.5f, "%", Form::Percent);
    // Offsets need not follow index order; offsets_fit_the_record only requires each one to take
    // its own word.
    t.field(kWetLockIg, 596, 0.0f, "state", Form::OnOff);
    t.field(kIR1To2Mix, 32, 0.5f, "%", Form::Percent);
    t.field(kIRMixMod, 36, 0.0f, "amt", Form::PercentDouble);
    t.field(kMasterSt, 680, 0.0f, "state", Form::MonoSum);
    t.field(kIRChain, 692, 0.0f, "state", Form::Chain);
    // The Untouched form makes parameter_display return an empty DisplayValue for this row.
    t.field(kMixLock, 1752, 0.0f, kNoLabel, Form::Untouched);
    // The program select gets only a display form and no field, which matches the exception for it
    // in offsets_fit_the_record.
    t.rows[kProgramSelect].display = Form::ProgramNumber;

    // The IR slots. IR1's gain shows the IR gain mapping; IR2's a plain percentage.
    t.slot(1, {kIROnOff1, kIRTplgy1,  kIRNorm1, kIRGain1,  kLength1,  kCropStrt1, kCropEnd1,
               kIRRev1,   kPreDelay1, kAttack1, kDecay1,   kSustain1, kHold1,     kRelease1,
               kAtk1Shp,  kIR1Flt,    kIRBal1,  kIRBal1Md, kIRBal1Ph, kIR1St},
           {40, 588, 572, 44, 52, 56, 60, 580, 64, 68, 72, 76, 80, 84, 696, 136, 48, 664, 668, 684},
           Form::Object);
    // IR2's gain uses HalfPercent, which shows (v + 0.5) * 50, so the default 0.3 shows as 40.
    t.slot(2, {kIROnOff2, kIRTplgy2,  kIRNorm2, kIRGain2,  kLength2,  kCropStrt2, kCropEnd2,
               kIRRev2,   kPreDelay2, kAttack2, kDecay2,   kSustain2, kHold2,     kRelease2,
               kAtk2Shp,  kIR2Flt,    kIRBal2,  kIRBal2Md, kIRBal2Ph, kIR2St},
           {88, 592, 576, 92, 100, 104, 108, 584, 112, 116, 120, 124, 128, 132, 720, 240, 96, 672, 676, 688},
           Form::HalfPercent);

    // The IR EQs. IR2 band 5's sweep fields lie apart from the others.
    t.ir_bands(1, kIR1Flt1, 140);
    t.ir_bands(2, kIR2Flt1, 244);
    t.sweeps(1, kIR1Fq1to, 744, kNumEqBands);
    t.sweeps(2, kIR2Fq1to, 864, kNumEqBands - 1);
    // Band index 4: the frequency sweep fields follow the other bands at 960..968, while the gain
    // sweep fields sit at 1872..1880.
    t.sweep(2, 4, kIR2Fq5to, {960, 964, 968, 1872, 1876, 1880});

    // Sweep curve switches: frequency curves of IR1 and IR2, then gain curves. No reset writes them.
    for (int k = 0; k < 4 * kNumEqBands; ++k) {
        // With five bands, k = 0..4 are IR1 frequency, 5..9 IR2 frequency, 10..14 IR1 gain and
        // 15..19 IR2 gain. Their words follow one another from kSweepSwitches.
        const bool ir1 = (k / kNumEqBands) % 2 == 0;
        ParameterRow& row =
            t.field(kEQ1Frq1S + k, static_cast<int>(VST_Plugin_Program::kSweepSwitches) + 4 * k, 0.0f,
                    "state", Form::LinLog, ir1 ? IrRequest::Ir1 : IrRequest::Ir2);
        row.written_by_reset = false;
    }

    // The master EQ; its second band keeps its gain fields in another order.
    t.field(kFilters, 344, 0.0f, "state", Form::OnOff);
    // The first two LFO rates update every master band; the third sets no eq_update.
    t.field(kLFO1Rate, 560, 0.125f, "Hz", Form::LfoRate).eq_update = {Bank::MasterAllBands, 0};
    t.field(kLFO2Rate, 564, 0.125f, "Hz", Form::LfoRate).eq_update = {Bank::MasterAllBands, 0};
    t.field(kLFO3Rate, 568, 0.125f, "Hz", Form::LfoRate);
    for (int b = 0; b < kNumEqBands; ++b) {
        constexpr Label labels[kMasterBandStride] = {"state", "type", "Hz",  "Hz", "deg",
                                                     "dB",    "dB",   "deg", "amt"};
        // Each master band takes nine words from 348 + 36*b, so band 4 ends on 524, just below the
        // master chorus at 528.
        const int at = 348 + 36 * b;
        // Band 1 rotates its gain words: with at = 384, the gain goes to 412, its modulation to
        // 404 and its phase to 408. Every other band uses at + 20, + 24 and + 28 in that order.
        const int gain_at = b == 1 ? at + 28 : at + 20, gain_mod_at = b == 1 ? at + 20 : at + 24,
                  gain_phase_at = b == 1 ? at + 24 : at + 28;
        const int offsets[kMasterBandStride] = {at,      at + 4,      at + 8,        at + 12, at + 16,
                                                gain_at, gain_mod_at, gain_phase_at, at + 32};
        const float defaults[kMasterBandStride] = {
            0.0f, 0.0f, 0.2f * static_cast<float>(b + 1), 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f};
        for (int k = 0; k < kMasterBandStride; ++k)
            t.field(master_band(b, k), offsets[k], defaults[k], labels[k], Form::Object).eq_update = {
                Bank::Master, b};
    }

    // Choruses.
    t.chorus(kChrMFdB, 528);
    t.chorus(kChr1FdB, 600);
    t.chorus(kChr2FdB, 632);

    // Stereo delays; their tempi and note values are record fields without an index.
    t.delay(
        kDlyMLDry, {2856, 2860, 2876, 2880, 2884, 2888, 2892, 2896, 2912, 2916, 2920, 2924, 2928, 2932, 2936},
        {1.0f, 0.0f, 0.05f, 0.4f, 0.0f, 0.4f, 0.71f, 0.0f, 0.1f, 0.3f, 0.0f, 0.45f, 0.71f, 1.0f, 1.0f}, true);
    // The lock words of delays 1 and 2 (2940..2952) lie past the master delay's block rather than
    // beside their own channel fields.
    t.delay(kDly1LDry,
            {1832, 1836, 1852, 1856, 1860, 1864, 1868, 1884, 1900, 1904, 1908, 1912, 1916, 2940, 2944},
            {1.0f, 0.0f, 0.09f, 0.32f, 0.0f, 0.4f, 0.71f, 0.0f, 0.18f, 0.29f, 0.0f, 0.45f, 0.71f, 1.0f, 1.0f},
            false);
    t.delay(kDly2LDry,
            {1920, 1924, 1940, 1944, 1948, 1952, 1956, 1960, 2836, 2840, 2844, 2848, 2852, 2948, 2952},
            {1.0f, 0.0f, 0.15f, 0.42f, 0.0f, 0.4f, 0.71f, 0.0f, 0.15f, 0.32f, 0.0f, 0.45f, 0.71f, 1.0f, 1.0f},
            false);

    // Engine commands: the reloads ask for the slot's IR even when the record did not change.
    t.rows[kCommandReloadIr1A].ir_request = IrRequest::Ir1;
    t.rows[kCommandReloadIr1B].ir_request = IrRequest::Ir1;
    t.rows[kCommandReloadIr2A].ir_request = IrRequest::Ir2;
    t.rows[kCommandReloadIr2B].ir_request = IrRequest::Ir2;
    return t;
}

constexpr Table kTable = make_table();

// ---- The offsets against the record layout.
using P = VST_Plugin_Program;

constexpr bool inside(int offset, std::size_t first, std::size_t size) {
    // A half-open range [first, first + size), compared as int.
    return offset >= static_cast<int>(first) && offset < static_cast<int>(first + size);
}

// Offsets of the record's values that are no parameters.
constexpr std::size_t kOwnOffsets[] = {
    P::kLockedMix,  P::kReserved1760, P::kReserved1764, P::kDly1LTempo, P::kDly1LNum,      P::kDly1LDen,
    P::kDly1RTempo, P::kDly1RNum,     P::kDly1RDen,     P::kDly2LTempo, P::kDly2LNum,      P::kDly2LDen,
    P::kDly2RTempo, P::kDly2RNum,     P::kDly2RDen,     P::kDlyMLTempo, P::kDlyMLNum,      P::kDlyMLDen,
    P::kDlyMRTempo, P::kDlyMRNum,     P::kDlyMRDen,     P::kVersion,    P::kCurrentProgram};

// Keeps one flag per 4-byte word of the record and first marks the record's own non-parameter
// words. For each index it then checks: a field exists exactly when the offset is non-negative;
// the offset is 4-aligned, inside the record and outside the name and path texts; and no earlier
// value took the same word. For example, offset 44 takes word 11.
constexpr bool offsets_fit_the_record() {
    std::array<bool, P::kSize / 4> used{};
    for (std::size_t own : kOwnOffsets)
        used[own / 4] = true;
    for (int i = 0; i < kNumParameterIndices; ++i) {
        const int offset = kTable.rows[static_cast<std::size_t>(i)].offset;
        // Field indices are those below kNumParameterFields, except the program select and kNone.
        const bool has_field = i < kNumParameterFields && i != kProgramSelect && i != kNone;
        if (has_field != (offset >= 0)) return false;
        if (!has_field) continue;
        if (offset % 4 != 0 || !inside(offset, 0, P::kSize)) return false;
        if (inside(offset, P::kName, P::kNameSize) || inside(offset, P::kIr1APath, P::kPathSize) ||
            inside(offset, P::kIr1BPath, P::kPathSize) || inside(offset, P::kIr2APath, P::kPathSize) ||
            inside(offset, P::kIr2BPath, P::kPathSize))
            return false;
        if (used[static_cast<std::size_t>(offset / 4)]) return false; // two values in one field
        used[static_cast<std::size_t>(offset / 4)] = true;
    }
    return true;
}
static_assert(offsets_fit_the_record(), "a parameter field overlaps another field or a text");
// Pins three table offsets to the layout's named constants, so moving either side without the
// other fails the build.
static_assert(kTable.rows[kReverbMix1].offset == static_cast<int>(P::kReverbMix));
static_assert(kTable.rows[kMixLock].offset == static_cast<int>(P::kMixLock));
static_assert(kTable.rows[kEQ1Frq1S].offset == static_cast<int>(P::kSweepSwitches));

} // namespace

// The span views the constexpr table, which lasts for the whole program.
std::span<const ParameterRow, kNumParameterIndices> parameter_rows() {
    return kTable.rows;
}

// The shared bounds check: every lookup below returns its fallback when this gives nullptr.
const ParameterRow* parameter_row(int index) {
    if (index < 0 || index >= kNumParameterIndices) return nullptr;
    return &kTable.rows[static_cast<std::size_t>(index)];
}

std::string_view parameter_name(int index) {
    const ParameterRow* row = parameter_row(index);
    // Out-of-range indices get an empty view, nullopt, IrRequest::None or a default EqUpdate in
    // the lookups that follow.
    return row ? row->name : std::string_view{};
}

std::optional<std::string_view> parameter_label(int index) {
    const ParameterRow* row = parameter_row(index);
    return row ? row->label : std::nullopt;
}

IrRequest parameter_ir_request(int index) {
    const ParameterRow* row = parameter_row(index);
    return row ? row->ir_request : IrRequest::None;
}

EqUpdate parameter_eq_update(int index) {
    const ParameterRow* row = parameter_row(index);
    return row ? row->eq_update : EqUpdate{};
}

std::optional<ChorusField> parameter_chorus_field(int index) {
    // Relies on the three chorus blocks being consecutive from kChrMFdB. For example, kChrMFdB + 9
    // gives section 1, field 1, the Chr1Wdth row. The range check runs first, so the subtraction
    // never overflows.
    if (index < kChrMFdB || index > kChr2Tgle) return std::nullopt;
    return ChorusField{static_cast<Section>((index - kChrMFdB) / kChorusFields),
                       (index - kChrMFdB) % kChorusFields};
}

std::optional<DelayField> parameter_delay_field(int index) {
    using K = DelayField::Kind;
    static constexpr K kChannelKinds[kDelayChannelFields] = {K::Toggle,   K::ModDepth,         K::ModRate,
                                                             K::Feedback, K::FeedbackOpposite, K::Wet};
    static constexpr int kFirst[3] = {kDlyMLDry, kDly1LDry, kDly2LDry};
    // Checked before any arithmetic: index - first must not overflow for INT_MIN.
    if (index < 0 || index >= kNumParameterFields) return std::nullopt;
    // Tries the master, delay 1 and delay 2 blocks in turn and returns on the first block that
    // holds the index.
    for (int s = 0; s < 3; ++s) {
        const int offset = index - kFirst[s];
        if (offset < 0 || offset >= kDelayFields) continue;
        const auto section = static_cast<Section>(s);
        if (offset == 0) return DelayField{section, K::Dry, 0};
        // For example, offset 8 gives kind (8 - 1) % 6 = 1 (ModDepth) on channel 7 / 6 = 1, the
        // right channel, matching DlyMRDlM. Offsets 13 and 14 fall through to tempo locks 0 and 1.
        if (offset <= 2 * kDelayChannelFields)
            return DelayField{section, kChannelKinds[(offset - 1) % kDelayChannelFields],
                              (offset - 1) / kDelayChannelFields};
        return DelayField{section, K::TempoLock, offset - 2 * kDelayChannelFields - 1};
    }
    return std::nullopt;
}

namespace {

using Kind = DisplayValue::Kind;

// The int(...) display forms: truncation toward zero, with NaN as 0 and out-of-range values
// held at the int range (a host may send any float).
float truncated(double x) {
    // The checks run in double before the cast, so the int conversion never sees a value it cannot
    // hold. For example, -2.7 gives -2.
    if (std::isnan(x)) return 0.0f;
    if (x >= 2147483647.0) return 2147483647.0f;
    if (x <= -2147483648.0) return -2147483648.0f;
    return static_cast<float>(static_cast<int>(x));
}

DisplayValue text(std::string_view t) {
    // The view is stored as given; every caller here passes a string literal.
    return {Kind::Text, 0.0f, t};
}
DisplayValue number(float n) {
    return {Kind::Number, n, {}};
}
DisplayValue decibel(float n) {
    return {Kind::Decibel, n, {}};
}
DisplayValue on_off(float v) {
    // Negative values and NaN show as "Off", unlike MonoSum, which tests "not 0".
    return text(v > 0.0f ? "On" : "Off");
}
DisplayValue object() {
    return {Kind::Object, 0.0f, {}};
}

DisplayValue topology(float v) {
    // Only exact 0 and exact 1 get their own names; any other value, such as 0.5 or NaN, shows as
    // "True Stereo".
    if (v == 0.0f) return text("Parallel Stereo");
    if (v == 1.0f) return text("Mono to Stereo");
    return text("True Stereo");
}

// A length in milliseconds times the squared value, in single precision.
DisplayValue scaled_length(int length_ms, float v) {
    // For example, a 2000 ms length with v = 0.5 shows 500.
    return number(static_cast<float>(length_ms) * v * v);
}

} // namespace

DisplayValue parameter_display(int index, const DisplayInputs& in) {
    // An invalid index gives a default DisplayValue. Any ir_slot other than 2 (0 or 1) takes the
    // IR1 inputs.
    const ParameterRow* row = parameter_row(index);
    if (row == nullptr) return {};
    const float v = in.value;
    const bool ir2 = row->ir_slot == 2;
    const int length_ms = ir2 ? in.ir2_length_ms : in.ir1_length_ms;
    const int full_length_ms = ir2 ? in.ir2_full_length_ms : in.ir1_full_length_ms;
    switch (row->display) {
    case Form::Untouched:
        return {};
    case Form::DecibelOfTwice:
        return decibel(2.0f * v);
    case Form::Percent:
        // Percent multiplies in float and PercentDouble in double, so the two can truncate
        // differently: for v = 0.29f the double product is just under 29 and gives 28.
        return number(truncated(100.0f * v));
    case Form::PercentDouble:
        return number(truncated(100.0 * static_cast<double>(v)));
    case Form::OnOff:
        return on_off(v);
    case Form::Topology:
        return topology(v);
    case Form::Normalisation:
        // The shown number is the slot's normalisation gain from the inputs, not v; v only
        // switches it on.
        return v > 0.0f ? decibel(ir2 ? in.ir2_normalisation_gain : in.ir1_normalisation_gain) : text("Off");
    case Form::Object:
        return object();
    case Form::LengthPercent:
        // This maps v = 0 to 50 and v = 0.5 to 100.
        return number(truncated((static_cast<double>(v) + 0.5) * 100.0));
    case Form::HalfPercent:
        return number(truncated((static_cast<double>(v) + 0.5) * 50.0));
    case Form::FullLengthSquared:
        return scaled_length(full_length_ms, v);
    case Form::LengthSquared:
        return scaled_length(length_ms, v);
    case Form::Reversed:
        return text(v > 0.0f ? "Reversed" : "Normal");
    case Form::PreDelay:
        // For example, v = 0.5 shows 250.
        return number(truncated(500.0f * v));
    case Form::Decibel:
        return decibel(v);
    case Form::Number:
        return number(v);
    case Form::ShapeInvert:
        return text(v > 0.0f ? "Shape 1" : "Shape 2");
    case Form::SweepTarget: {
        // A target shows its end value only while it is switched on.
        const float shown = in.processing_enabled ? v : 0.0f;
        // A positive target shows as Object, while zero, negative or disabled processing shows
        // "Mod Off".
        return shown > 0.0f ? object() : text("Mod Off");
    }
    case Form::LinLog:
        return text(v == 0.0f ? "Lin" : "Log");
    case Form::LfoRate:
        return number(unity_to_lfo_rate_hz(v));
    case Form::ProgramNumber:
        // v is ignored; the number shown is the current program from the inputs.
        return {Kind::Integer, static_cast<float>(in.current_program), {}};
    case Form::MonoSum:
        // The audio path reads these switches as "not 0".
        return text(v != 0.0f ? "Mono" : "Stereo");
    case Form::Phase:
        // For example, v = 0.25 shows 90.
        return number(truncated(360.0 * static_cast<double>(v)));
    case Form::Chain:
        return text(v > 0.0f ? "Chain" : "Parallel");
    }
    // Reached only by a form value outside the listed cases.
    return {};
}

std::optional<int> program_from_select_value(float value) {
    // Values up to 0.001, and NaN, select no program.
    if (!(static_cast<double>(value) > 0.001)) return std::nullopt; // also NaN
    // The 0.001 added before flooring lifts values that land just below a whole step. For example,
    // 0.5 gives floor(23.501) = 23, 0.002 gives 0, and 1.0 or +infinity are capped at 47.
    const double p = std::floor(static_cast<double>(value) * 47.0 + 0.001);
    if (p >= 47.0) return 47;
    return static_cast<int>(p);
}

float effective_mix(float mix, float lock, float locked_mix) {
    // Blends the mix with the locked mix by lock. The dry part is computed in double and the
    // locked part in float, and the sum is rounded to float once. For example, mix 0.8, lock 0.5
    // and locked 0.2 give 0.4 + 0.1 = 0.5; lock 0 returns mix and lock 1 returns locked_mix.
    const double dry_part = (1.0 - static_cast<double>(lock)) * static_cast<double>(mix);
    const float locked_part = lock * locked_mix;
    return static_cast<float>(dry_part + static_cast<double>(locked_part));
}

} // namespace plugin
