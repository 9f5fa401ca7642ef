// The effect's parameter index space as names: one constant per index 0..323. Indices 0..307
// address the current program's values; each is named after its field as getParameterName
// reports it ("IR1/2Mix" as kIR1To2Mix, "Prog#Sel" as kProgramSelect, "Gain #1" as kGain1 and
// so on, with the characters an identifier cannot hold left out). 308..323 are commands the
// editor sends; the effect acts only on the four reloads. No dependencies: cheap to include
// from editor code.
#pragma once

namespace plugin {

enum ParameterIndex : int {
    // Mixer and IR1 slot.
    kGain = 0,       // "Gain"
    kReverbMix1 = 1, // "ReverbMix1"
    kWetLockIg = 2,  // "WetLockIg"
    kIROnOff1 = 3,   // "IROnOff1"
    kIRTplgy1 = 4,   // "IRTplgy1"
    kIRNorm1 = 5,    // "IRNorm1"
    kIRGain1 = 6,    // "IRGain1"
    kLength1 = 7,    // "Length1"
    kCropStrt1 = 8,  // "CropStrt1"
    kCropEnd1 = 9,   // "CropEnd1"
    kIRRev1 = 10,    // "IRRev1"
    kPreDelay1 = 11, // "PreDelay1"
    kAttack1 = 12,   // "Attack1"
    kDecay1 = 13,    // "Decay1"
    kSustain1 = 14,  // "Sustain1"
    kHold1 = 15,     // "Hold1"
    kRelease1 = 16,  // "Release1"
    kAtk1Shp = 17,   // "Atk1Shp"
    kDec1Shp = 18,   // "Dec1Shp"
    kRel1Shp = 19,   // "Rel1Shp"
    kAtk1ShpI = 20,  // "Atk1ShpI"
    kDec1ShpI = 21,  // "Dec1ShpI"
    kRel1ShpI = 22,  // "Rel1ShpI"

    // IR1 EQ: switch, then bands 1..5 (on, mode, frequency, gain, Q).
    kIR1Flt = 23,   // "IR1Flt"
    kIR1Flt1 = 24,  // "IR1Flt1"
    kIR1Mode1 = 25, // "IR1Mode1"
    kIR1Freq1 = 26, // "IR1Freq1"
    kIR1Gain1 = 27, // "IR1Gain1"
    kIR1Q1 = 28,    // "IR1Q1"
    kIR1Flt2 = 29,  // "IR1Flt2"
    kIR1Mode2 = 30, // "IR1Mode2"
    kIR1Freq2 = 31, // "IR1Freq2"
    kIR1Gain2 = 32, // "IR1Gain2"
    kIR1Q2 = 33,    // "IR1Q2"
    kIR1Flt3 = 34,  // "IR1Flt3"
    kIR1Mode3 = 35, // "IR1Mode3"
    kIR1Freq3 = 36, // "IR1Freq3"
    kIR1Gain3 = 37, // "IR1Gain3"
    kIR1Q3 = 38,    // "IR1Q3"
    kIR1Flt4 = 39,  // "IR1Flt4"
    kIR1Mode4 = 40, // "IR1Mode4"
    kIR1Freq4 = 41, // "IR1Freq4"
    kIR1Gain4 = 42, // "IR1Gain4"
    kIR1Q4 = 43,    // "IR1Q4"
    kIR1Flt5 = 44,  // "IR1Flt5"
    kIR1Mode5 = 45, // "IR1Mode5"
    kIR1Freq5 = 46, // "IR1Freq5"
    kIR1Gain5 = 47, // "IR1Gain5"
    kIR1Q5 = 48,    // "IR1Q5"

    // IR1 EQ sweeps, bands 1..5: frequency target, start, end; gain target, start, end.
    kIR1Fq1to = 49, // "IR1Fq1to"
    kIR1Fq1st = 50, // "IR1Fq1st"
    kIR1Fq1en = 51, // "IR1Fq1en"
    kIR1Gn1to = 52, // "IR1Gn1to"
    kIR1Gn1st = 53, // "IR1Gn1st"
    kIR1Gn1en = 54, // "IR1Gn1en"
    kIR1Fq2to = 55, // "IR1Fq2to"
    kIR1Fq2st = 56, // "IR1Fq2st"
    kIR1Fq2en = 57, // "IR1Fq2en"
    kIR1Gn2to = 58, // "IR1Gn2to"
    kIR1Gn2st = 59, // "IR1Gn2st"
    kIR1Gn2en = 60, // "IR1Gn2en"
    kIR1Fq3to = 61, // "IR1Fq3to"
    kIR1Fq3st = 62, // "IR1Fq3st"
    kIR1Fq3en = 63, // "IR1Fq3en"
    kIR1Gn3to = 64, // "IR1Gn3to"
    kIR1Gn3st = 65, // "IR1Gn3st"
    kIR1Gn3en = 66, // "IR1Gn3en"
    kIR1Fq4to = 67, // "IR1Fq4to"
    kIR1Fq4st = 68, // "IR1Fq4st"
    kIR1Fq4en = 69, // "IR1Fq4en"
    kIR1Gn4to = 70, // "IR1Gn4to"
    kIR1Gn4st = 71, // "IR1Gn4st"
    kIR1Gn4en = 72, // "IR1Gn4en"
    kIR1Fq5to = 73, // "IR1Fq5to"
    kIR1Fq5st = 74, // "IR1Fq5st"
    kIR1Fq5en = 75, // "IR1Fq5en"
    kIR1Gn5to = 76, // "IR1Gn5to"
    kIR1Gn5st = 77, // "IR1Gn5st"
    kIR1Gn5en = 78, // "IR1Gn5en"

    // Program 0's mix lock, whatever the current program.
    kMixLock = 79, // "MixLock"

    // Sweep curve switches (linear or logarithmic) of the IR1 and IR2 EQ bands.
    kEQ1Frq1S = 80, // "EQ1Frq1S"
    kEQ1Frq2S = 81, // "EQ1Frq2S"
    kEQ1Frq3S = 82, // "EQ1Frq3S"
    kEQ1Frq4S = 83, // "EQ1Frq4S"
    kEQ1Frq5S = 84, // "EQ1Frq5S"
    kEQ2Frq1S = 85, // "EQ2Frq1S"
    kEQ2Frq2S = 86, // "EQ2Frq2S"
    kEQ2Frq3S = 87, // "EQ2Frq3S"
    kEQ2Frq4S = 88, // "EQ2Frq4S"
    kEQ2Frq5S = 89, // "EQ2Frq5S"
    kEQ1Gn1S = 90,  // "EQ1Gn1S"
    kEQ1Gn2S = 91,  // "EQ1Gn2S"
    kEQ1Gn3S = 92,  // "EQ1Gn3S"
    kEQ1Gn4S = 93,  // "EQ1Gn4S"
    kEQ1Gn5S = 94,  // "EQ1Gn5S"
    kEQ2Gn1S = 95,  // "EQ2Gn1S"
    kEQ2Gn2S = 96,  // "EQ2Gn2S"
    kEQ2Gn3S = 97,  // "EQ2Gn3S"
    kEQ2Gn4S = 98,  // "EQ2Gn4S"
    kEQ2Gn5S = 99,  // "EQ2Gn5S"

    // Program selection (held by the effect, not in a record) and the index without a field.
    kProgramSelect = 100, // "Prog#Sel"
    kNone = 101,          // no name

    // Mixer, the IR1 stereo switch and the IR2 slot.
    kIR1To2Mix = 102, // "IR1/2Mix"
    kIRMixMod = 103,  // "IRMixMod"
    kMasterSt = 104,  // "MasterSt"
    kIRBal1 = 105,    // "IRBal1"
    kIRBal1Md = 106,  // "IRBal1Md"
    kIRBal1Ph = 107,  // "IRBal1Ph"
    kIR1St = 108,     // "IR1St"
    kIROnOff2 = 109,  // "IROnOff2"
    kIRTplgy2 = 110,  // "IRTplgy2"
    kIRNorm2 = 111,   // "IRNorm2"
    kIRGain2 = 112,   // "IRGain2"
    kIRBal2 = 113,    // "IRBal2"
    kIRBal2Md = 114,  // "IRBal2Md"
    kIRBal2Ph = 115,  // "IRBal2Ph"
    kIR2St = 116,     // "IR2St"
    kLength2 = 117,   // "Length2"
    kCropStrt2 = 118, // "CropStrt2"
    kCropEnd2 = 119,  // "CropEnd2"
    kIRRev2 = 120,    // "IRRev2"
    kPreDelay2 = 121, // "PreDelay2"
    kAttack2 = 122,   // "Attack2"
    kDecay2 = 123,    // "Decay2"
    kSustain2 = 124,  // "Sustain2"
    kHold2 = 125,     // "Hold2"
    kRelease2 = 126,  // "Release2"
    kAtk2Shp = 127,   // "Atk2Shp"
    kDec2Shp = 128,   // "Dec2Shp"
    kRel2Shp = 129,   // "Rel2Shp"
    kAtk2ShpI = 130,  // "Atk2ShpI"
    kDec2ShpI = 131,  // "Dec2ShpI"
    kRel2ShpI = 132,  // "Rel2ShpI"

    // IR2 EQ: switch, then bands 1..5.
    kIR2Flt = 133,   // "IR2Flt"
    kIR2Flt1 = 134,  // "IR2Flt1"
    kIR2Mode1 = 135, // "IR2Mode1"
    kIR2Freq1 = 136, // "IR2Freq1"
    kIR2Gain1 = 137, // "IR2Gain1"
    kIR2Q1 = 138,    // "IR2Q1"
    kIR2Flt2 = 139,  // "IR2Flt2"
    kIR2Mode2 = 140, // "IR2Mode2"
    kIR2Freq2 = 141, // "IR2Freq2"
    kIR2Gain2 = 142, // "IR2Gain2"
    kIR2Q2 = 143,    // "IR2Q2"
    kIR2Flt3 = 144,  // "IR2Flt3"
    kIR2Mode3 = 145, // "IR2Mode3"
    kIR2Freq3 = 146, // "IR2Freq3"
    kIR2Gain3 = 147, // "IR2Gain3"
    kIR2Q3 = 148,    // "IR2Q3"
    kIR2Flt4 = 149,  // "IR2Flt4"
    kIR2Mode4 = 150, // "IR2Mode4"
    kIR2Freq4 = 151, // "IR2Freq4"
    kIR2Gain4 = 152, // "IR2Gain4"
    kIR2Q4 = 153,    // "IR2Q4"
    kIR2Flt5 = 154,  // "IR2Flt5"
    kIR2Mode5 = 155, // "IR2Mode5"
    kIR2Freq5 = 156, // "IR2Freq5"
    kIR2Gain5 = 157, // "IR2Gain5"
    kIR2Q5 = 158,    // "IR2Q5"

    // IR2 EQ sweeps, bands 1..5.
    kIR2Fq1to = 159, // "IR2Fq1to"
    kIR2Fq1st = 160, // "IR2Fq1st"
    kIR2Fq1en = 161, // "IR2Fq1en"
    kIR2Gn1to = 162, // "IR2Gn1to"
    kIR2Gn1st = 163, // "IR2Gn1st"
    kIR2Gn1en = 164, // "IR2Gn1en"
    kIR2Fq2to = 165, // "IR2Fq2to"
    kIR2Fq2st = 166, // "IR2Fq2st"
    kIR2Fq2en = 167, // "IR2Fq2en"
    kIR2Gn2to = 168, // "IR2Gn2to"
    kIR2Gn2st = 169, // "IR2Gn2st"
    kIR2Gn2en = 170, // "IR2Gn2en"
    kIR2Fq3to = 171, // "IR2Fq3to"
    kIR2Fq3st = 172, // "IR2Fq3st"
    kIR2Fq3en = 173, // "IR2Fq3en"
    kIR2Gn3to = 174, // "IR2Gn3to"
    kIR2Gn3st = 175, // "IR2Gn3st"
    kIR2Gn3en = 176, // "IR2Gn3en"
    kIR2Fq4to = 177, // "IR2Fq4to"
    kIR2Fq4st = 178, // "IR2Fq4st"
    kIR2Fq4en = 179, // "IR2Fq4en"
    kIR2Gn4to = 180, // "IR2Gn4to"
    kIR2Gn4st = 181, // "IR2Gn4st"
    kIR2Gn4en = 182, // "IR2Gn4en"
    kIR2Fq5to = 183, // "IR2Fq5to"
    kIR2Fq5st = 184, // "IR2Fq5st"
    kIR2Fq5en = 185, // "IR2Fq5en"
    kIR2Gn5to = 186, // "IR2Gn5to"
    kIR2Gn5st = 187, // "IR2Gn5st"
    kIR2Gn5en = 188, // "IR2Gn5en"

    // Master EQ: modulation rates, switch, then bands 1..5 (on, mode, frequency, frequency
    // modulation and phase, gain, gain modulation and phase, Q).
    kLFO1Rate = 189, // "LFO1Rate"
    kLFO2Rate = 190, // "LFO2Rate"
    kLFO3Rate = 191, // "LFO3Rate"
    kFilters = 192,  // "Filters"
    kFilter1 = 193,  // "Filter#1"
    kMode1 = 194,    // "Mode #1"
    kFreq1 = 195,    // "Freq #1"
    kFrqMod1 = 196,  // "FrqMod#1"
    kFrqMPh1 = 197,  // "FrqMPh#1"
    kGain1 = 198,    // "Gain #1"
    kGainM1 = 199,   // "GainM#1"
    kGainMP1 = 200,  // "GainMP#1"
    kQ1 = 201,       // "Q #1"
    kFilter2 = 202,  // "Filter#2"
    kMode2 = 203,    // "Mode #2"
    kFreq2 = 204,    // "Freq #2"
    kFrqMod2 = 205,  // "FrqMod#2"
    kFrqMPh2 = 206,  // "FrqMPh#2"
    kGain2 = 207,    // "Gain #2"
    kGainM2 = 208,   // "GainM#2"
    kGainMP2 = 209,  // "GainMP#2"
    kQ2 = 210,       // "Q #2"
    kFilter3 = 211,  // "Filter#3"
    kMode3 = 212,    // "Mode #3"
    kFreq3 = 213,    // "Freq #3"
    kFrqMod3 = 214,  // "FrqMod#3"
    kFrqMPh3 = 215,  // "FrqMPh#3"
    kGain3 = 216,    // "Gain #3"
    kGainM3 = 217,   // "GainM#3"
    kGainMP3 = 218,  // "GainMP#3"
    kQ3 = 219,       // "Q #3"
    kFilter4 = 220,  // "Filter#4"
    kMode4 = 221,    // "Mode #4"
    kFreq4 = 222,    // "Freq #4"
    kFrqMod4 = 223,  // "FrqMod#4"
    kFrqMPh4 = 224,  // "FrqMPh#4"
    kGain4 = 225,    // "Gain #4"
    kGainM4 = 226,   // "GainM#4"
    kGainMP4 = 227,  // "GainMP#4"
    kQ4 = 228,       // "Q #4"
    kFilter5 = 229,  // "Filter#5"
    kMode5 = 230,    // "Mode #5"
    kFreq5 = 231,    // "Freq #5"
    kFrqMod5 = 232,  // "FrqMod#5"
    kFrqMPh5 = 233,  // "FrqMPh#5"
    kGain5 = 234,    // "Gain #5"
    kGainM5 = 235,   // "GainM#5"
    kGainMP5 = 236,  // "GainMP#5"
    kQ5 = 237,       // "Q #5"

    // Choruses: master, IR1, IR2 (feedback, width, dry, wet, delay, modulation depth and rate, on).
    kChrMFdB = 238,  // "ChrMFdB"
    kChrMWdth = 239, // "ChrMWdth"
    kChrMDry = 240,  // "ChrMDry"
    kChrMWet = 241,  // "ChrMWet"
    kChrMDly = 242,  // "ChrMDly"
    kChrMDlMd = 243, // "ChrMDlMd"
    kChrMDlRt = 244, // "ChrMDlRt"
    kChrMTgle = 245, // "ChrMTgle"
    kChr1FdB = 246,  // "Chr1FdB"
    kChr1Wdth = 247, // "Chr1Wdth"
    kChr1Dry = 248,  // "Chr1Dry"
    kChr1Wet = 249,  // "Chr1Wet"
    kChr1Dly = 250,  // "Chr1Dly"
    kChr1DlMd = 251, // "Chr1DlMd"
    kChr1DlRt = 252, // "Chr1DlRt"
    kChr1Tgle = 253, // "Chr1Tgle"
    kChr2FdB = 254,  // "Chr2FdB"
    kChr2Wdth = 255, // "Chr2Wdth"
    kChr2Dry = 256,  // "Chr2Dry"
    kChr2Wet = 257,  // "Chr2Wet"
    kChr2Dly = 258,  // "Chr2Dly"
    kChr2DlMd = 259, // "Chr2DlMd"
    kChr2DlRt = 260, // "Chr2DlRt"
    kChr2Tgle = 261, // "Chr2Tgle"

    // IR chain (IR1 into IR2) or parallel.
    kIRChain = 262, // "IRChain"

    // Stereo delays: master, IR1, IR2 (dry; per channel on, modulation depth and rate, feedback,
    // opposite feedback, wet; tempo locks).
    kDlyMLDry = 263, // "DlyMLDry"
    kDlyMLTgl = 264, // "DlyMLTgl"
    kDlyMLDlM = 265, // "DlyMLDlM"
    kDlyMLDlR = 266, // "DlyMLDlR"
    kDlyMLFdB = 267, // "DlyMLFdB"
    kDlyMLFBO = 268, // "DlyMLFBO"
    kDlyMLWet = 269, // "DlyMLWet"
    kDlyMRTgl = 270, // "DlyMRTgl"
    kDlyMRDlM = 271, // "DlyMRDlM"
    kDlyMRDlR = 272, // "DlyMRDlR"
    kDlyMRFdB = 273, // "DlyMRFdB"
    kDlyMRFBO = 274, // "DlyMRFBO"
    kDlyMRWet = 275, // "DlyMRWet"
    kDlyMLkL = 276,  // "DlyM-LkL"
    kDlyMLkR = 277,  // "DlyM-LkR"
    kDly1LDry = 278, // "Dly1LDry"
    kDly1LTgl = 279, // "Dly1LTgl"
    kDly1LDlM = 280, // "Dly1LDlM"
    kDly1LDlR = 281, // "Dly1LDlR"
    kDly1LFdB = 282, // "Dly1LFdB"
    kDly1LFBO = 283, // "Dly1LFBO"
    kDly1LWet = 284, // "Dly1LWet"
    kDly1RTgl = 285, // "Dly1RTgl"
    kDly1RDlM = 286, // "Dly1RDlM"
    kDly1RDlR = 287, // "Dly1RDlR"
    kDly1RFdB = 288, // "Dly1RFdB"
    kDly1RFBO = 289, // "Dly1RFBO"
    kDly1RWet = 290, // "Dly1RWet"
    kDly1LkL = 291,  // "Dly1-LkL"
    kDly1LkR = 292,  // "Dly1-LkR"
    kDly2LDry = 293, // "Dly2LDry"
    kDly2LTgl = 294, // "Dly2LTgl"
    kDly2LDlM = 295, // "Dly2LDlM"
    kDly2LDlR = 296, // "Dly2LDlR"
    kDly2LFdB = 297, // "Dly2LFdB"
    kDly2LFBO = 298, // "Dly2LFBO"
    kDly2LWet = 299, // "Dly2LWet"
    kDly2RTgl = 300, // "Dly2RTgl"
    kDly2RDlM = 301, // "Dly2RDlM"
    kDly2RDlR = 302, // "Dly2RDlR"
    kDly2RFdB = 303, // "Dly2RFdB"
    kDly2RFBO = 304, // "Dly2RFBO"
    kDly2RWet = 305, // "Dly2RWet"
    kDly2LkL = 306,  // "Dly2-LkL"
    kDly2LkR = 307,  // "Dly2-LkR"

    // Engine commands (308..323), numbered as the editor's IR slot controls that send them. The
    // effect acts on the four reloads (read the slot's files again); the others do nothing here.
    kCommandAbout = 308,
    kCommandClearIr1A = 309,
    kCommandReloadIr1A = 310,
    kCommandPreviousIr1A = 311,
    kCommandNextIr1A = 312,
    kCommandClearIr1B = 313,
    kCommandReloadIr1B = 314,
    kCommandPreviousIr1B = 315,
    kCommandNextIr1B = 316,
    kCommandResetIr1Menu = 317,
    kCommandClearIr2A = 318,
    kCommandReloadIr2A = 319,
    kCommandPreviousIr2A = 320,
    kCommandNextIr2A = 321,
    kCommandClearIr2B = 322,
    kCommandReloadIr2B = 323,
};

// Counts and ranges of the index space.
constexpr int kNumParameterFields = 308; // 0..307 address values of the current program
constexpr int kNumHostParameters = 101;  // the host sees 0..100
constexpr int kFirstEngineCommand = 308;
constexpr int kLastEngineCommand = 323;
constexpr int kNumParameterIndices = kLastEngineCommand + 1;

// Runs that repeat per band or per section: the index of a field of band b (0..4) is the
// run's first index plus b times its stride, plus the field's position.
constexpr int kNumEqBands = 5;
constexpr int kIrBandStride = 5;       // kIR1Flt1..kIR1Q1: on, mode, frequency, gain, Q
constexpr int kIrSweepStride = 6;      // kIR1Fq1to..kIR1Gn1en
constexpr int kMasterBandStride = 9;   // kFilter1..kQ1
constexpr int kChorusFields = 8;       // kChrMFdB..kChrMTgle
constexpr int kDelayFields = 15;       // kDlyMLDry..kDlyMLkR
constexpr int kDelayChannelFields = 6; // toggle, modulation depth, rate, feedback, opposite, wet

// Positions of the fields within one band of a run.
constexpr int kBandOn = kIR1Flt1 - kIR1Flt1;
constexpr int kBandMode = kIR1Mode1 - kIR1Flt1;
constexpr int kBandFreq = kIR1Freq1 - kIR1Flt1;
constexpr int kBandGain = kIR1Gain1 - kIR1Flt1;
constexpr int kBandQ = kIR1Q1 - kIR1Flt1;
constexpr int kSweepFreqTarget = kIR1Fq1to - kIR1Fq1to;
constexpr int kSweepFreqStart = kIR1Fq1st - kIR1Fq1to;
constexpr int kSweepFreqEnd = kIR1Fq1en - kIR1Fq1to;
constexpr int kSweepGainTarget = kIR1Gn1to - kIR1Fq1to;
constexpr int kSweepGainStart = kIR1Gn1st - kIR1Fq1to;
constexpr int kSweepGainEnd = kIR1Gn1en - kIR1Fq1to;
constexpr int kMasterBandOn = kFilter1 - kFilter1;
constexpr int kMasterBandMode = kMode1 - kFilter1;
constexpr int kMasterBandFreq = kFreq1 - kFilter1;
constexpr int kMasterBandFreqMod = kFrqMod1 - kFilter1;
constexpr int kMasterBandFreqModPhase = kFrqMPh1 - kFilter1;
constexpr int kMasterBandGain = kGain1 - kFilter1;
constexpr int kMasterBandGainMod = kGainM1 - kFilter1;
constexpr int kMasterBandGainModPhase = kGainMP1 - kFilter1;
constexpr int kMasterBandQ = kQ1 - kFilter1;

constexpr int ir1_band(int band, int field) {
    return kIR1Flt1 + kIrBandStride * band + field;
}
constexpr int ir2_band(int band, int field) {
    return kIR2Flt1 + kIrBandStride * band + field;
}
constexpr int ir1_sweep(int band, int field) {
    return kIR1Fq1to + kIrSweepStride * band + field;
}
constexpr int ir2_sweep(int band, int field) {
    return kIR2Fq1to + kIrSweepStride * band + field;
}
constexpr int master_band(int band, int field) {
    return kFilter1 + kMasterBandStride * band + field;
}

static_assert(kDly2LkR == kNumParameterFields - 1);
static_assert(kIR1Q5 == ir1_band(4, 4) && kIR2Q5 == ir2_band(4, 4) && kQ5 == master_band(4, 8));
static_assert(kIR1Gn5en == ir1_sweep(4, 5) && kIR2Gn5en == ir2_sweep(4, 5));
static_assert(kChr1FdB - kChrMFdB == kChorusFields && kDly1LDry - kDlyMLDry == kDelayFields);

} // namespace plugin
