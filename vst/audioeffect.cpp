/*
 * Connects the VST 2.x effect record to a C++ effect object. The constructor fills the record's
 * function pointers with the free entry functions below and stores `this` in its object field.
 * Each entry recovers the object through fromAeffect, checks its arguments and forwards the call
 * inside a try block, so no exception reaches the host; a caught one is shown in a message box.
 * Dispatcher calls go through dispatchFromHost, which runs editor opcodes under the editor lock
 * and refuses them after closeEditorForShutdown. AudioEffectX::dispatcher handles the extended
 * opcodes and hands the rest to AudioEffect::dispatcher.
 */
#include "vst/audioeffect.h"

#include "platform/bounded_copy.h"
#include "platform/notice_queue.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>

namespace {

// Shown when an exception reached the record's entry; formats on the stack so that the audio
// entries stay free of allocation.
void report_boundary_exception(const char* what, const char* entry) noexcept {
    // The 512-byte buffer bounds the message; snprintf truncates a longer text instead of
    // overrunning the stack.
    char text[512];
    std::snprintf(text, sizeof text, "%s: \nSeen during %s", what ? what : "", entry);
    MessageBoxA(nullptr, text, platform::kCaption, 0);
}

// Must be called only from inside a catch handler: the bare `throw;` rethrows the exception being
// handled so that it can be sorted by type.
void report_current_exception(const char* entry) noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        report_boundary_exception(e.what(), entry);
    } catch (...) {
        report_boundary_exception("Unhandled exception error, please contact support", entry);
    }
}

// ---- The record's entries. Each checks the record, then forwards; nothing escapes.

intptr dispatcher_entry(AEffect* record, int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    // A null result means the record was not built by this class or has already been cleared; the
    // host then gets 0.
    AudioEffect* effect = AudioEffect::fromAeffect(record);
    if (!effect) return 0;
    try {
        // effClose is handled here rather than in dispatcher because the object is deleted.
        // Nothing touches `effect` after the delete.
        if (opcode == vst::effClose) {
            effect->close();
            delete effect;
            return 1;
        }
        return effect->dispatchFromHost(opcode, index, value, ptr, opt);
    } catch (...) {
        report_current_exception("dispatcher");
    }
    return 0;
}

void process_replacing_entry(AEffect* record, float** inputs, float** outputs, int32 frames) {
    AudioEffect* effect = AudioEffect::fromAeffect(record);
    // With null buffers or no frames, nothing is processed and the outputs stay as the host left
    // them.
    if (!effect || !inputs || !outputs || frames <= 0) return;
    try {
        effect->processReplacing(inputs, outputs, frames);
    } catch (...) {
        report_current_exception("processReplacing");
    }
}

void process_double_replacing_entry(AEffect* record, double** inputs, double** outputs, int32 frames) {
    AudioEffect* effect = AudioEffect::fromAeffect(record);
    if (!effect || !inputs || !outputs || frames <= 0) return;
    try {
        effect->processDoubleReplacing(inputs, outputs, frames);
    } catch (...) {
        report_current_exception("processDoubleReplacing");
    }
}

// The accumulating process of old hosts: the effect only replaces, so it adds nothing here
// rather than allocating a scratch block on the audio thread.
void process_accumulating_entry(AEffect*, float**, float**, int32) {}

void set_parameter_entry(AEffect* record, int32 index, float value) {
    AudioEffect* effect = AudioEffect::fromAeffect(record);
    // The host owns the parameters it was told of, no others: indices past them are the
    // effect's own fields.
    if (!effect || index < 0 || index >= record->numParams) return;
    try {
        effect->setParameter(index, value);
    } catch (...) {
        report_current_exception("setParameter");
    }
}

float get_parameter_entry(AEffect* record, int32 index) {
    AudioEffect* effect = AudioEffect::fromAeffect(record);
    if (!effect) return 0.0f;
    try {
        return effect->getParameter(index);
    } catch (...) {
        report_current_exception("getParameter");
    }
    return 0.0f;
}

// These are the opcodes that dispatchFromHost runs under EditorCall. The key and knob-mode opcodes
// are answered only by AudioEffectX::dispatcher.
bool is_editor_opcode(int32 opcode) {
    switch (opcode) {
    case vst::effEditGetRect:
    case vst::effEditOpen:
    case vst::effEditClose:
    case vst::effEditIdle:
    case vst::effEditKeyDown:
    case vst::effEditKeyUp:
    case vst::effSetEditKnobMode:
        return true;
    default:
        return false;
    }
}

// Opcodes whose ptr the effect writes to or reads from: refused when the host passes none.
bool needs_pointer(int32 opcode) {
    // effSetChunk and the speaker-arrangement opcodes are absent because their cases check their
    // own pointers: a chunk of size 0 may come with a null ptr.
    switch (opcode) {
    case vst::effSetProgramName:
    case vst::effGetProgramName:
    case vst::effGetParamLabel:
    case vst::effGetParamDisplay:
    case vst::effGetParamName:
    case vst::effEditGetRect:
    case vst::effGetChunk:
    case vst::effProcessEvents:
    case vst::effString2Parameter:
    case vst::effGetProgramNameIndexed:
    case vst::effGetInputProperties:
    case vst::effGetOutputProperties:
    case vst::effGetEffectName:
    case vst::effGetVendorString:
    case vst::effGetProductString:
    case vst::effCanDo:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
AudioEffect::AudioEffect(audioMasterCallback audioMaster, int32 numPrograms, int32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
    cEffect.magic = vst::kEffectMagic;
    cEffect.dispatcher = &dispatcher_entry;
    cEffect.process = &process_accumulating_entry;
    cEffect.setParameter = &set_parameter_entry;
    cEffect.getParameter = &get_parameter_entry;
    cEffect.processReplacing = &process_replacing_entry;
    cEffect.processDoubleReplacing = &process_double_replacing_entry;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    // Together with the address check in fromAeffect, this pointer is how every entry finds its
    // object again.
    cEffect.object = this;
    cEffect.version = 1;
}

AudioEffect::~AudioEffect() {
    // The record must not lead back here once the object is gone.
    cEffect.object = nullptr;
    // With a zero magic, fromAeffect rejects the record even before it looks at the object
    // pointer.
    cEffect.magic = 0;
}

AudioEffect* AudioEffect::fromAeffect(AEffect* effect) {
    if (!effect || effect->magic != vst::kEffectMagic || !effect->object) return nullptr;
    auto* object = static_cast<AudioEffect*>(effect->object);
    // The object's own record must be the one passed in, so a record whose object field points at
    // some other effect is refused.
    return &object->cEffect == effect ? object : nullptr;
}

void AudioEffect::setFlag(int32 flag, bool state) {
    // For example, clearing effFlagsHasEditor (1) from flags 0x31 leaves 0x30; the other bits are
    // kept.
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

intptr AudioEffect::callHost(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    // Without a host callback every query answers 0, and callers fall back to their defaults;
    // getMasterVersion, for instance, then reports 1.
    if (!audioMaster) return 0;
    return audioMaster(&cEffect, opcode, index, value, ptr, opt);
}

// Holds the editorOpcodes lock for the object's lifetime and marks the calling thread in
// editorCallThread. The previous value is kept in outer and restored by the destructor, so a
// nested call leaves the outer mark intact.
AudioEffect::EditorCall::EditorCall(AudioEffect& effect)
    : effect(effect), lock(effect.editorOpcodes),
      outer(effect.editorCallThread.load(std::memory_order_relaxed)) {
    effect.editorCallThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

AudioEffect::EditorCall::~EditorCall() {
    effect.editorCallThread.store(outer, std::memory_order_relaxed);
}

intptr AudioEffect::dispatchFromHost(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    if (!is_editor_opcode(opcode)) return dispatcher(opcode, index, value, ptr, opt);
    const EditorCall call(*this);
    // The flag is read only after the lock is taken, so a call that was waiting while shutdown ran
    // still sees it and returns 0.
    if (editorShutDown) return 0;
    return dispatcher(opcode, index, value, ptr, opt);
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
    const EditorCall call(*this);
    // The replacement happens under the same lock that editor opcodes hold, so no editor opcode
    // runs while the editor is being swapped.
    editor.reset(newEditor);
    setFlag(vst::effFlagsHasEditor, editor != nullptr);
}

void AudioEffect::closeEditorForShutdown() {
    const EditorCall call(*this);
    // A second call returns at once, so the editor is closed once at most by this path.
    if (editorShutDown) return;
    editorShutDown = true;
    // Closing a closed editor does nothing; a host need not have closed it first.
    if (editor) editor->close();
}

int32 AudioEffect::getMasterVersion() {
    const auto version = static_cast<int32>(callHost(vst::audioMasterVersion));
    // An answer of 0, or having no host at all, is reported as version 1.
    return version ? version : 1;
}

void AudioEffect::setParameterAutomated(int32 index, float value) {
    // Indices outside the parameters the host knows are ignored: neither the effect nor the host
    // is told.
    if (index < 0 || index >= numParams) return;
    setParameter(index, value);
    // The effect's value is set first; the host is then told the same value, carried in opt.
    callHost(vst::audioMasterAutomate, index, 0, nullptr, value);
}

intptr AudioEffect::dispatcher(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    // Returns 0 without calling any handler when an opcode that reads or writes through ptr has
    // none.
    if (needs_pointer(opcode) && !ptr) return 0;
    switch (opcode) {
    case vst::effOpen:
        open();
        return 0;
    case vst::effSetProgram:
        // A program number outside 0 to numPrograms - 1 is ignored, though the answer is still 0.
        if (value >= 0 && value < numPrograms) setProgram(static_cast<int32>(value));
        return 0;
    case vst::effGetProgram:
        return getProgram();
    case vst::effSetProgramName:
        setProgramName(static_cast<char*>(ptr));
        return 0;
    case vst::effGetProgramName:
        getProgramName(static_cast<char*>(ptr));
        return 0;
    case vst::effGetParamLabel:
        getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case vst::effGetParamDisplay:
        getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case vst::effGetParamName:
        getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case vst::effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case vst::effSetBlockSize:
        // Only positive sizes that fit int32 reach setBlockSize; a value of 0 or -1, for example,
        // is dropped.
        if (value > 0 && value <= std::numeric_limits<int32>::max()) setBlockSize(static_cast<int32>(value));
        return 0;
    case vst::effMainsChanged:
        // Any nonzero value resumes and zero suspends.
        if (value)
            resume();
        else
            suspend();
        return 0;
    case vst::effEditGetRect: {
        auto** rect = static_cast<ERect**>(ptr);
        *rect = nullptr;
        return editor && editor->getRect(rect) && *rect ? 1 : 0;
    }
    case vst::effEditOpen:
        return editor && editor->open(ptr) ? 1 : 0;
    case vst::effEditClose:
        if (editor) editor->close();
        return 0;
    case vst::effEditIdle:
        if (editor) editor->idle();
        return 0;
    case vst::effGetChunk:
        *static_cast<void**>(ptr) = nullptr;
        return getChunk(static_cast<void**>(ptr), index != 0);
    case vst::effSetChunk:
        // Sizes that are negative or wider than int32 are refused, as is a nonzero size with no
        // data.
        if (value < 0 || value > std::numeric_limits<int32>::max() || (value > 0 && !ptr)) return 0;
        return setChunk(ptr, static_cast<int32>(value), index != 0);
    default:
        // Opcodes this level does not know answer 0.
        return 0;
    }
}

// ---- Text helpers -----------------------------------------------------------------------------
void AudioEffect::vst_strncpy(char* dst, const char* src, int32 maxLen) {
    // maxLen counts characters without the terminator, so the copy is bounded by maxLen + 1 bytes;
    // a negative maxLen writes nothing.
    if (maxLen < 0) return;
    platform::copy_bounded(dst, static_cast<std::size_t>(maxLen) + 1, src);
}

void AudioEffect::float2string(float value, char* text, int32 maxLen) {
    if (!text || maxLen < 0) return;
    char buffer[64];
    // Tries 6 decimals down to 0 and keeps the first that fits. For example, 1234.5678 with maxLen
    // 8 gives 11, 10 and 9 characters, then fits at 3 decimals as "1234.568".
    for (int decimals = 6; decimals >= 0; --decimals) {
        int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
        if (length > 0 && length <= maxLen) {
            vst_strncpy(text, buffer, maxLen);
            return;
        }
    }
    // Reached when even zero decimals is too long: 1e9 prints as 10 characters, which does not fit
    // a maxLen of 8.
    vst_strncpy(text, "Huge!", maxLen);
}

void AudioEffect::dB2string(float value, char* text, int32 maxLen) {
    // Zero or negative gain shows as "-oo". Otherwise the value is 20·log10: 0.5 gives about
    // -6.0206, which fits a maxLen of 8 as "-6.02060".
    if (value <= 0.0f)
        vst_strncpy(text, "-oo", maxLen);
    else
        float2string(static_cast<float>(20.0 * std::log10(static_cast<double>(value))), text, maxLen);
}

void AudioEffect::int2string(int32 value, char* text, int32 maxLen) {
    char buffer[16];
    int length = std::snprintf(buffer, sizeof buffer, "%d", value);
    // A number longer than maxLen shows "Huge!"; -12345 needs 6 characters, so it does not fit a
    // maxLen of 5.
    vst_strncpy(text, length <= maxLen ? buffer : "Huge!", maxLen);
}

void AudioEffect::Hz2string(float samples, float sampleRate, char* text, int32 maxLen) {
    // A period in samples becomes a frequency: 100 samples at 48000 is 480. A period of zero shows
    // 0.
    float2string(samples != 0.0f ? sampleRate / samples : 0.0f, text, maxLen);
}

void AudioEffect::ms2string(float samples, float sampleRate, char* text, int32 maxLen) {
    // 48 samples at 48000 is 1 ms; a zero sample rate shows 0.
    float2string(sampleRate != 0.0f ? samples * 1000.0f / sampleRate : 0.0f, text, maxLen);
}

// ---------------------------------------------------------------------------------------------
AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, int32 numPrograms, int32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams) {}

intptr AudioEffectX::dispatcher(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    // The check is repeated here because the extended opcodes are matched before the base
    // dispatcher runs.
    if (needs_pointer(opcode) && !ptr) return 0;
    switch (opcode) {
    case vst::effProcessEvents:
        return processEvents(static_cast<VstEvents*>(ptr));
    case vst::effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case vst::effString2Parameter:
        return string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0;
    case vst::effGetProgramNameIndexed:
        return getProgramNameIndexed(static_cast<int32>(value), index, static_cast<char*>(ptr)) ? 1 : 0;
    case vst::effGetInputProperties:
        return getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case vst::effGetOutputProperties:
        return getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case vst::effGetPlugCategory:
        return getPlugCategory();
    case vst::effSetSpeakerArrangement: {
        // The input arrangement arrives as a pointer in value and the output in ptr; both are
        // required.
        auto* input = reinterpret_cast<VstSpeakerArrangement*>(value);
        auto* output = static_cast<VstSpeakerArrangement*>(ptr);
        if (!input || !output) return 0;
        return setSpeakerArrangement(input, output) ? 1 : 0;
    }
    case vst::effGetSpeakerArrangement: {
        auto** input = reinterpret_cast<VstSpeakerArrangement**>(value);
        auto** output = static_cast<VstSpeakerArrangement**>(ptr);
        if (!input || !output) return 0;
        *input = nullptr;
        *output = nullptr;
        return getSpeakerArrangement(input, output) ? 1 : 0;
    }
    case vst::effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case vst::effGetEffectName:
        return getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case vst::effGetVendorString:
        return getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case vst::effGetProductString:
        return getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case vst::effGetVendorVersion:
        return getVendorVersion();
    case vst::effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case vst::effCanDo:
        return canDo(static_cast<char*>(ptr));
    case vst::effGetTailSize:
        return getGetTailSize();
    case vst::effGetVstVersion:
        return getVstVersion();
    case vst::effEditKeyDown:
    case vst::effEditKeyUp: {
        // Without an editor the key is not used. index carries the character, value the virtual
        // key and opt the modifier, each narrowed into VstKeyCode.
        if (!editor) return 0;
        VstKeyCode key;
        key.character = index;
        key.virt = static_cast<unsigned char>(value);
        key.modifier = static_cast<unsigned char>(opt);
        const bool used = opcode == vst::effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
        return used ? 1 : 0;
    }
    case vst::effSetEditKnobMode:
        return editor && editor->setKnobMode(static_cast<int32>(value)) ? 1 : 0;
    case vst::effBeginSetProgram:
        return beginSetProgram() ? 1 : 0;
    case vst::effEndSetProgram:
        return endSetProgram() ? 1 : 0;
    case vst::effStartProcess:
        return startProcess();
    case vst::effStopProcess:
        return stopProcess();
    case vst::effSetProcessPrecision:
        return setProcessPrecision(static_cast<int32>(value)) ? 1 : 0;
    default:
        // Every other opcode goes to the base dispatcher, which applies the pointer check again.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) {
    // By default there is no arrangement: both slots are left null and the answer is false.
    if (input) *input = nullptr;
    if (output) *output = nullptr;
    return false;
}

bool AudioEffectX::getHostVendorString(char* text) {
    if (!text) return false;
    // The text is emptied first, so a host that does not answer leaves an empty string behind.
    text[0] = 0;
    return callHost(vst::audioMasterGetVendorString, 0, 0, text) != 0;
}

bool AudioEffectX::getHostProductString(char* text) {
    if (!text) return false;
    text[0] = 0;
    return callHost(vst::audioMasterGetProductString, 0, 0, text) != 0;
}

int32 AudioEffectX::getHostVendorVersion() {
    return static_cast<int32>(callHost(vst::audioMasterGetVendorVersion));
}

int32 AudioEffectX::canHostDo(char* text) {
    // Any nonzero answer becomes 1, so both an unanswered query and a 0 answer give 0.
    return callHost(vst::audioMasterCanDo, 0, 0, text) != 0 ? 1 : 0;
}

bool AudioEffectX::ioChanged() {
    return callHost(vst::audioMasterIOChanged) != 0;
}

bool AudioEffectX::sizeWindow(int32 width, int32 height) {
    return callHost(vst::audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::updateDisplay() {
    return callHost(vst::audioMasterUpdateDisplay) != 0;
}

bool AudioEffectX::beginEdit(int32 index) {
    // Edit brackets are limited to the parameters the host knows, matching setParameterAutomated.
    if (index < 0 || index >= numParams) return false;
    return callHost(vst::audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(int32 index) {
    if (index < 0 || index >= numParams) return false;
    return callHost(vst::audioMasterEndEdit, index) != 0;
}

int32 AudioEffectX::getCurrentProcessLevel() {
    return static_cast<int32>(callHost(vst::audioMasterGetCurrentProcessLevel));
}

bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, int32 channels) {
    // At most 8 channels, the size of the speakers array. Any earlier arrangement is freed first,
    // and the new one starts with the empty type.
    if (!arrangement || channels < 0 || channels > 8) return false;
    deallocateArrangement(arrangement);
    *arrangement = new VstSpeakerArrangement{};
    (*arrangement)->numChannels = channels;
    return true;
}

bool AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement) {
    if (!arrangement) return false;
    // Deleting a null arrangement does nothing, so freeing an empty slot is harmless.
    delete *arrangement;
    *arrangement = nullptr;
    return true;
}

bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, const VstSpeakerArrangement* from) {
    if (!to || !from || from->numChannels < 0 || from->numChannels > 8) return false;
    // Only the type and the first numChannels speakers are copied; the remaining speakers keep
    // their defaults.
    if (!allocateArrangement(to, from->numChannels)) return false;
    (*to)->type = from->type;
    for (int32 i = 0; i < from->numChannels; ++i)
        (*to)->speakers[i] = from->speakers[i];
    return true;
}
