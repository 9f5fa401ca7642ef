// The VST 2.x binary interface on x86-64, written from its public facts: the effect record
// a host receives from the entry point, the function types on it, the dispatcher opcodes, the
// host callback opcodes, and the few records passed through the dispatcher. Layout matters
// here, not naming: hosts read these records at fixed offsets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vst {

using int32 = std::int32_t;
using intptr = std::intptr_t;

struct AEffect;

// Host -> effect and effect -> host calls share one shape.
using HostCallback = intptr (*)(AEffect* effect, int32 opcode, int32 index, intptr value, void* ptr,
                                float opt);
using DispatcherProc = intptr (*)(AEffect* effect, int32 opcode, int32 index, intptr value, void* ptr,
                                  float opt);
using ProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, int32 frames);
using ProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, int32 frames);
using SetParameterProc = void (*)(AEffect* effect, int32 index, float value);
using GetParameterProc = float (*)(AEffect* effect, int32 index);

// Four characters packed into 32 bits, the first in the most significant byte.
constexpr int32 four_char_id(char a, char b, char c, char d) {
    return static_cast<int32>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                              (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                              (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                              static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

constexpr int32 kEffectMagic = four_char_id('V', 's', 't', 'P');
constexpr int32 kVstVersion = 2400;

// The effect record: 192 bytes, pointer-aligned.
struct AEffect {
    int32 magic = kEffectMagic;
    DispatcherProc dispatcher = nullptr;
    ProcessProc process = nullptr; // accumulating process, kept for old hosts
    SetParameterProc setParameter = nullptr;
    GetParameterProc getParameter = nullptr;
    int32 numPrograms = 0;
    int32 numParams = 0;
    int32 numInputs = 0;
    int32 numOutputs = 0;
    int32 flags = 0;
    intptr resvd1 = 0;
    intptr resvd2 = 0;
    int32 initialDelay = 0;
    int32 realQualities = 0;
    int32 offQualities = 0;
    float ioRatio = 1.0f;
    void* object = nullptr; // the effect object behind the record
    void* user = nullptr;   // free for the host
    int32 uniqueID = 0;
    int32 version = 0;
    ProcessProc processReplacing = nullptr;
    ProcessDoubleProc processDoubleReplacing = nullptr;
    char future[56] = {};
};

static_assert(sizeof(void*) == 8, "this interface is laid out for 64-bit hosts");
static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);

// AEffect::flags
enum EffectFlags : int32 {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanMono = 1 << 3,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Host -> effect dispatcher opcodes (the numbering is the interface's).
enum EffectOpcodes : int32 {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetProcessPrecision = 77,
};

// Effect -> host callback opcodes.
enum HostOpcodes : int32 {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

// Answers of audioMasterGetCurrentProcessLevel.
enum ProcessLevels : int32 {
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,
    kVstProcessLevelRealtime = 2,
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline = 4,
};

// Answers of effGetPlugCategory.
enum PlugCategories : int32 {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
};

// Text limits of the string opcodes (characters, without the terminator).
constexpr int kVstMaxProgNameLen = 24;
constexpr int kVstMaxParamStrLen = 8;
constexpr int kVstMaxVendorStrLen = 64;
constexpr int kVstMaxProductStrLen = 64;
constexpr int kVstMaxEffectNameLen = 32;

// Editor rectangle (effEditGetRect hands the host a pointer to one).
struct ERect {
    std::int16_t top = 0;
    std::int16_t left = 0;
    std::int16_t bottom = 0;
    std::int16_t right = 0;
    bool operator==(const ERect&) const = default;
};
static_assert(sizeof(ERect) == 8);

// Key of effEditKeyDown / effEditKeyUp.
struct VstKeyCode {
    int32 character = 0;
    unsigned char virt = 0;
    unsigned char modifier = 0;
};

// One event of effProcessEvents; the effect reads only the header.
struct VstEvent {
    int32 type = 0;
    int32 byteSize = 0;
    int32 deltaFrames = 0;
    int32 flags = 0;
    char data[16] = {};
};

struct VstEvents {
    int32 numEvents = 0;
    intptr reserved = 0;
    VstEvent* events[2] = {}; // numEvents entries in fact
};

// Speaker arrangements (effSetSpeakerArrangement, effGetSpeakerArrangement).
enum SpeakerArrangementType : int32 {
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
};

struct VstSpeakerProperties {
    float azimuth = 0.0f;
    float elevation = 0.0f;
    float radius = 0.0f;
    float reserved = 0.0f;
    char name[64] = {};
    int32 type = 0;
    char future[28] = {};
};
static_assert(sizeof(VstSpeakerProperties) == 112);

struct VstSpeakerArrangement {
    int32 type = kSpeakerArrEmpty;
    int32 numChannels = 0;
    VstSpeakerProperties speakers[8] = {}; // numChannels entries, at most 8 here
};
static_assert(sizeof(VstSpeakerArrangement) == 904);

// Pin properties (effGetInputProperties / effGetOutputProperties).
enum PinFlags : int32 {
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2,
};

struct VstPinProperties {
    char label[64] = {};
    int32 flags = 0;
    int32 arrangementType = 0;
    char shortLabel[8] = {};
    char future[48] = {};
};
static_assert(sizeof(VstPinProperties) == 128);

} // namespace vst
