#include "plugin/parameter_table.h"

#include <array>
#include <cmath>

namespace plugin {
namespace {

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

constexpr std::string_view kBandLabels[5] = {"state", "type", "Hz", "dB", "amt"};
constexpr std::string_view kSweepLabels[6] = {"Hz", "ms", "ms", "dB", "ms", "ms"};
constexpr std::string_view kMasterBandLabels[9] = {"state", "type", "Hz",  "Hz", "deg",
                                                   "dB",    "dB",   "deg", "amt"};
constexpr std::string_view kDelayChannelLabels[6] = {"state", "ms", "Hz", "amt", "amt", "dB"};

bool within(int index, int first, int last) {
    return index >= first && index <= last;
}

// Labels of the single-valued parameters.
std::optional<std::string_view> slot_label(int index) {
    switch (index) {
    case 0:
        return "dB";
    case 1:
    case 7:
    case 102:
    case 117:
        return "%";
    case 2:
    case 3:
    case 4:
    case 10:
    case 23:
    case 104:
    case 108:
    case 109:
    case 110:
    case 116:
    case 120:
    case 133:
    case 192:
    case 262:
        return "state";
    case 5:
    case 6:
    case 14:
    case 111:
    case 112:
    case 124:
        return "dB";
    case 8:
    case 9:
    case 11:
    case 12:
    case 13:
    case 15:
    case 16:
    case 118:
    case 119:
    case 121:
    case 122:
    case 123:
    case 125:
    case 126:
        return "ms";
    case 103:
    case 105:
    case 106:
    case 113:
    case 114:
        return "amt";
    case 107:
    case 115:
        return "deg";
    default:
        return std::nullopt;
    }
}

// Index of the first field of the delay blocks.
constexpr int kDelayBase[3] = {263, 278, 293};

} // namespace

std::string_view parameter_name(int index) {
    if (index < 0 || index >= kNumParameterFields) return {};
    return kNames[static_cast<size_t>(index)];
}

std::optional<std::string_view> parameter_label(int index) {
    if (index < 0 || index >= kNumParameterFields) return std::nullopt;
    if (auto label = slot_label(index)) return label;
    if (within(index, 17, 19) || within(index, 127, 129)) return "amt";
    if (within(index, 20, 22) || within(index, 130, 132) || within(index, 80, 99)) return "state";
    if (within(index, 24, 48)) return kBandLabels[(index - 24) % 5];
    if (within(index, 134, 158)) return kBandLabels[(index - 134) % 5];
    if (within(index, 49, 78)) return kSweepLabels[(index - 49) % 6];
    if (within(index, 159, 188)) return kSweepLabels[(index - 159) % 6];
    if (within(index, 189, 191)) return "Hz";
    if (within(index, 193, 237)) return kMasterBandLabels[(index - 193) % 9];
    if (within(index, 238, 261)) return (index - 238) % 8 == 7 ? "state" : "";
    if (auto delay = parameter_delay_field(index)) {
        using K = DelayField::Kind;
        if (delay->kind == K::Dry) return "dB";
        if (delay->kind == K::TempoLock) {
            // Only the master block's locks carry a label.
            if (delay->section == Section::Master) return "state";
            return std::nullopt;
        }
        const int offset = (index - kDelayBase[static_cast<int>(delay->section)] - 1) % 6;
        return kDelayChannelLabels[offset];
    }
    return std::nullopt;
}

IrRequest parameter_ir_request(int index) {
    if (index == kCommandReloadIr1A || index == kCommandReloadIr1B) return IrRequest::Ir1;
    if (index == kCommandReloadIr2A || index == kCommandReloadIr2B) return IrRequest::Ir2;
    if (within(index, 4, 5) || within(index, 7, 23) || within(index, 80, 84) || within(index, 90, 94))
        return IrRequest::Ir1;
    if (within(index, 24, 78)) return IrRequest::Ir1WhenEqOn;
    if (within(index, 110, 111) || within(index, 117, 133) || within(index, 85, 89) || within(index, 95, 99))
        return IrRequest::Ir2;
    if (within(index, 134, 188)) return IrRequest::Ir2WhenEqOn;
    return IrRequest::None;
}

EqUpdate parameter_eq_update(int index) {
    using B = EqUpdate::Bank;
    if (within(index, 24, 48)) return {B::Ir1, (index - 24) / 5};
    if (within(index, 49, 78)) return {B::Ir1, (index - 49) / 6};
    if (within(index, 134, 158)) return {B::Ir2, (index - 134) / 5};
    if (within(index, 159, 188)) return {B::Ir2, (index - 159) / 6};
    if (within(index, 193, 237)) return {B::Master, (index - 193) / 9};
    if (index == 189 || index == 190) return {B::MasterAllBands, 0};
    return {};
}

std::optional<ChorusField> parameter_chorus_field(int index) {
    if (!within(index, 238, 261)) return std::nullopt;
    return ChorusField{static_cast<Section>((index - 238) / 8), (index - 238) % 8};
}

std::optional<DelayField> parameter_delay_field(int index) {
    using K = DelayField::Kind;
    static constexpr K kChannelKinds[6] = {K::Toggle,   K::ModDepth,         K::ModRate,
                                           K::Feedback, K::FeedbackOpposite, K::Wet};
    for (int s = 0; s < 3; ++s) {
        const int offset = index - kDelayBase[s];
        if (offset < 0 || offset > 14) continue;
        const auto section = static_cast<Section>(s);
        if (offset == 0) return DelayField{section, K::Dry, 0};
        if (offset <= 12) return DelayField{section, kChannelKinds[(offset - 1) % 6], (offset - 1) / 6};
        return DelayField{section, K::TempoLock, offset - 13};
    }
    return std::nullopt;
}

namespace {

using Kind = DisplayValue::Kind;

// The int(...) display forms: truncation toward zero, with NaN as 0 and out-of-range values
// held at the int range (a host may send any float).
float truncated(double x) {
    if (std::isnan(x)) return 0.0f;
    if (x >= 2147483647.0) return 2147483647.0f;
    if (x <= -2147483648.0) return -2147483648.0f;
    return static_cast<float>(static_cast<int>(x));
}

DisplayValue text(std::string_view t) {
    return {Kind::Text, 0.0f, t};
}
DisplayValue number(float n) {
    return {Kind::Number, n, {}};
}
DisplayValue decibel(float n) {
    return {Kind::Decibel, n, {}};
}
DisplayValue on_off(float v) {
    return text(v > 0.0f ? "On" : "Off");
}
DisplayValue object() {
    return {Kind::Object, 0.0f, {}};
}

DisplayValue topology(float v) {
    if (v == 0.0f) return text("Parallel Stereo");
    if (v == 1.0f) return text("Mono to Stereo");
    return text("True Stereo");
}

// A length in milliseconds times the squared value, in single precision.
DisplayValue scaled_length(int length_ms, float v) {
    return number(static_cast<float>(length_ms) * v * v);
}

// The IR slot parameters, told by their IR1 index.
DisplayValue slot_display(int i, float v, int length_ms, int full_length_ms, float normalisation_gain) {
    switch (i) {
    case 5:
        return v > 0.0f ? decibel(normalisation_gain) : text("Off");
    case 8:
    case 9:
        return scaled_length(full_length_ms, v);
    case 10:
        return text(v > 0.0f ? "Reversed" : "Normal");
    case 11:
        return number(truncated(500.0f * v));
    case 12:
    case 13:
    case 15:
    case 16:
        return scaled_length(length_ms, v);
    case 14:
        return decibel(v);
    case 17:
    case 18:
    case 19:
        return number(v);
    case 20:
    case 21:
    case 22:
        return text(v > 0.0f ? "Shape 1" : "Shape 2");
    default:
        return {};
    }
}

DisplayValue sweep_display(int offset, const DisplayInputs& in, int length_ms) {
    if (offset == 0 || offset == 3) {
        // A target shows its end value only while it is switched on.
        const float shown = in.processing_enabled ? in.value : 0.0f;
        return shown > 0.0f ? object() : text("Mod Off");
    }
    return scaled_length(length_ms, in.value);
}

// Display texts of the mono-sum switches, which the audio path reads as "not 0".
DisplayValue mono_sum(float v) {
    return text(v != 0.0f ? "Mono" : "Stereo");
}

} // namespace

DisplayValue parameter_display(int index, const DisplayInputs& in) {
    const float v = in.value;
    if (index < 0 || index >= kNumParameterFields) return {};
    // The IR1 slot block, and the IR2 block whose indices 118..132 mirror 8..22.
    if (index == 5 || within(index, 8, 22))
        return slot_display(index, v, in.ir1_length_ms, in.ir1_full_length_ms, in.ir1_normalisation_gain);
    if (index == 111 || within(index, 118, 132)) {
        const int mirrored = index == 111 ? 5 : index - 110;
        return slot_display(mirrored, v, in.ir2_length_ms, in.ir2_full_length_ms, in.ir2_normalisation_gain);
    }
    if (within(index, 24, 48) || within(index, 134, 158) || within(index, 193, 261)) return object();
    if (within(index, 49, 78)) return sweep_display((index - 49) % 6, in, in.ir1_length_ms);
    if (within(index, 159, 188)) return sweep_display((index - 159) % 6, in, in.ir2_length_ms);
    if (within(index, 80, 99)) return text(v == 0.0f ? "Lin" : "Log");
    if (within(index, 189, 191)) return number(std::pow(100.0f, v) / 10.0f);
    if (auto delay = parameter_delay_field(index))
        return delay->kind == DelayField::Kind::TempoLock ? on_off(v) : object();
    switch (index) {
    case 0:
        return decibel(2.0f * v);
    case 1:
    case 102:
        return number(truncated(100.0f * v));
    case 2:
    case 3:
    case 23:
    case 109:
    case 133:
    case 192:
        return on_off(v);
    case 4:
    case 110:
        return topology(v);
    case 6:
        return object();
    case 7:
    case 117:
        return number(truncated((static_cast<double>(v) + 0.5) * 100.0));
    case 100:
        return {Kind::Integer, static_cast<float>(in.current_program), {}};
    case 103:
    case 105:
    case 106:
    case 113:
    case 114:
        return number(truncated(100.0 * static_cast<double>(v)));
    case 104:
    case 108:
    case 116:
        return mono_sum(v);
    case 107:
    case 115:
        return number(truncated(360.0 * static_cast<double>(v)));
    case 112:
        return number(truncated((static_cast<double>(v) + 0.5) * 50.0));
    case 262:
        return text(v > 0.0f ? "Chain" : "Parallel");
    default:
        return {}; // 79, 101
    }
}

std::optional<int> program_from_select_value(float value) {
    if (!(static_cast<double>(value) > 0.001)) return std::nullopt; // also NaN
    const double p = std::floor(static_cast<double>(value) * 47.0 + 0.001);
    if (p >= 47.0) return 47;
    return static_cast<int>(p);
}

float effective_mix(float mix, float lock, float locked_mix) {
    const double dry_part = (1.0 - static_cast<double>(lock)) * static_cast<double>(mix);
    const float locked_part = lock * locked_mix;
    return static_cast<float>(dry_part + static_cast<double>(locked_part));
}

} // namespace plugin
