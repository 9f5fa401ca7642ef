// The effect base classes behind the effect record: AudioEffect (programs, parameters,
// processing, chunks, the editor hook) and AudioEffectX (the 2.4 extensions and the host
// queries). The record's entries are trampolines into these classes; every exception stops at
// them, so none ever reaches the host.
#pragma once

#include "vst/aeffect.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class AudioEffect;

// Names the effect code uses without the namespace.
using audioMasterCallback = vst::HostCallback;
using vst::AEffect;
using vst::ERect;
using vst::int32;
using vst::intptr;
using vst::VstEvents;
using vst::VstKeyCode;
using vst::VstPinProperties;
using vst::VstSpeakerArrangement;

// The editor hook: what the host's editor opcodes reach. The editor toolkit implements it;
// the effect creates one and hands it over with setEditor (the effect then owns it).
// [UI] below: a host may call the editor opcodes from any of its threads, but the record's
// dispatcher runs them one at a time, each to its end (AudioEffect::dispatchFromHost), so the
// members are never called beside each other.
class AEffEditor {
  public:
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // [UI] *rect gets the editor's size; the rectangle stays owned by the editor.
    virtual bool getRect(ERect** rect) = 0;
    // [UI] parentWindow is the host's window (an X11 Window id on Linux).
    virtual bool open(void* parentWindow) = 0;
    // [UI]
    virtual void close() = 0;
    // [UI] called repeatedly by the host while the window is open.
    virtual void idle() = 0;
    // [UI] keys the host forwards; false when not used.
    virtual bool onKeyDown(VstKeyCode& /*key*/) { return false; }
    virtual bool onKeyUp(VstKeyCode& /*key*/) { return false; }
    virtual bool setKnobMode(int32 /*mode*/) { return false; }

    AudioEffect* getEffect() const { return effect; }

  protected:
    AudioEffect* effect;
};

class AudioEffect {
  public:
    // [UI] numPrograms and numParams are what the host sees.
    AudioEffect(audioMasterCallback audioMaster, int32 numPrograms, int32 numParams);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // The record handed to the host. [any thread]
    AEffect* getAeffect() { return &cEffect; }
    // The effect behind a record, or nullptr when the record is not one of ours. [any thread]
    static AudioEffect* fromAeffect(AEffect* effect);

    // What the record's dispatcher entry calls: dispatcher, with the editor opcodes (size, open,
    // close, idle, keys, knob mode) run one at a time whichever host threads call them, each to
    // its end, so that a close never runs beside an idle. A host may call an editor opcode back
    // from inside one on the same thread (the size while it answers a resize request). Only host
    // threads wait here: the effect's own threads reach the editor through its observer. [any thread]
    intptr dispatchFromHost(int32 opcode, int32 index, intptr value, void* ptr, float opt);
    // Opcode dispatch (after the entry's checks).
    virtual intptr dispatcher(int32 opcode, int32 index, intptr value, void* ptr, float opt);

    // ---- Overridden by the effect.
    virtual void open() {}                                        // [UI]
    virtual void close() {}                                       // [UI] just before deletion
    virtual void suspend() {}                                     // [UI]
    virtual void resume() {}                                      // [UI]
    virtual void setSampleRate(float rate) { sampleRate = rate; } // [while suspended]
    virtual void setBlockSize(int32 size) { blockSize = size; }   // [any thread but audio]
    virtual void processReplacing(float** inputs, float** outputs, int32 frames) = 0; // [audio]
    virtual void processDoubleReplacing(double** /*inputs*/, double** /*outputs*/, int32 /*frames*/) {
    }                                                              // [audio]
    virtual void setParameter(int32 /*index*/, float /*value*/) {} // [any thread]
    virtual float getParameter(int32 /*index*/) { return 0.0f; }   // [any thread]
    virtual int32 getProgram() { return curProgram; }              // [any thread]
    // [any thread] the dispatcher only passes programs 0 .. numPrograms - 1.
    virtual void setProgram(int32 program) { curProgram = program; }
    virtual void setProgramName(char* /*name*/) {}                       // [UI]
    virtual void getProgramName(char* name) { name[0] = 0; }             // [UI]
    virtual void getParameterLabel(int32 /*index*/, char* /*label*/) {}  // [UI]
    virtual void getParameterDisplay(int32 /*index*/, char* /*text*/) {} // [UI]
    virtual void getParameterName(int32 /*index*/, char* /*text*/) {}    // [UI]
    // [any thread] *data stays owned by the effect until the next call; returns its size.
    virtual int32 getChunk(void** /*data*/, bool /*isPreset*/ = false) { return 0; }
    // [any thread, also while audio runs]
    virtual int32 setChunk(void* /*data*/, int32 /*byteSize*/, bool /*isPreset*/ = false) { return 0; }

    // ---- Called by the effect.
    // [any thread] setParameter and then tells the host, for indices 0 .. numParams - 1 only;
    // any other index does nothing at all.
    virtual void setParameterAutomated(int32 index, float value);
    void setUniqueID(int32 id) { cEffect.uniqueID = id; }
    void setNumInputs(int32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(int32 outputs) { cEffect.numOutputs = outputs; }
    // Stored atomically in the record: a host reads it on its own threads when told (ioChanged).
    void setInitialDelay(int32 delay) { std::atomic_ref<int32>(cEffect.initialDelay).store(delay); }
    void setVersion(int32 version) { cEffect.version = version; }
    void canProcessReplacing(bool state = true) { setFlag(vst::effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state = true) { setFlag(vst::effFlagsCanDoubleReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(vst::effFlagsProgramChunks, state); }
    // Takes ownership; also tells the host whether an editor exists. Waits for an editor opcode
    // running on another thread. [UI]
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() const { return editor.get(); }
    // The first step of taking the effect apart: waits for an editor opcode running on another
    // thread (a file panel may hold it for as long as the user takes, and what the user chose
    // then applies to the whole effect), closes the editor's window, and from then on the
    // editor opcodes reach the editor no more. The editor object stays, for the effect's own
    // threads to tell until they have stopped. [any thread but one inside an editor opcode]
    void closeEditorForShutdown();
    // True on the thread running one of this effect's editor opcodes (or replacing or closing
    // its editor): the one thread that may touch the editor's views. [any thread]
    bool inEditorCall() const {
        return editorCallThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    float getSampleRate() const { return sampleRate.load(); } // [any thread]
    int32 getBlockSize() const { return blockSize.load(); }   // [any thread]
    int32 getNumPrograms() const { return numPrograms; }
    int32 getNumParams() const { return numParams; }
    // The host's interface version (1 when it does not answer).
    int32 getMasterVersion();
    audioMasterCallback getAudioMaster() const { return audioMaster; }

    // ---- Text helpers. Each writes at most maxLen characters and a terminator.
    static void vst_strncpy(char* dst, const char* src, int32 maxLen);
    // A number in at most maxLen characters, as many decimals as fit; "Huge!" when none do.
    static void float2string(float value, char* text, int32 maxLen);
    // "-oo" for 0 and below, else 20 log10(value) as float2string writes it.
    static void dB2string(float value, char* text, int32 maxLen);
    static void int2string(int32 value, char* text, int32 maxLen);
    static void Hz2string(float samples, float sampleRate, char* text, int32 maxLen);
    static void ms2string(float samples, float sampleRate, char* text, int32 maxLen);

    // One editor call, as the dispatcher makes one for each editor opcode: waits for an editor
    // call on another thread, then holds the editor-opcode lock and names this thread as the
    // one inside until it ends (a nested call on the same thread gives the name back to the
    // outer one). [any thread]
    class EditorCall {
      public:
        explicit EditorCall(AudioEffect& effect);
        ~EditorCall();
        EditorCall(const EditorCall&) = delete;
        EditorCall& operator=(const EditorCall&) = delete;

      private:
        AudioEffect& effect;
        std::scoped_lock<std::recursive_mutex> lock;
        std::thread::id outer;
    };

  private:
    // Held through each editor opcode and while the editor is replaced or closed for the
    // shut-down; made before the editor and gone after it.
    std::recursive_mutex editorOpcodes;
    // The thread holding editorOpcodes, none outside an editor call. Written only under
    // editorOpcodes by the thread holding it: a thread reads its own id here only while inside.
    std::atomic<std::thread::id> editorCallThread{};
    // Set by closeEditorForShutdown; under editorOpcodes.
    bool editorShutDown = false;

  protected:
    void setFlag(int32 flag, bool state);
    intptr callHost(int32 opcode, int32 index = 0, intptr value = 0, void* ptr = nullptr, float opt = 0.0f);

    audioMasterCallback audioMaster;
    std::unique_ptr<AEffEditor> editor;
    // Set by a host's rate change, read by any thread meanwhile (the editor, the host's queries).
    std::atomic<float> sampleRate{44100.0f};
    // Set by a host's size change (any of its threads), read by any thread.
    std::atomic<int32> blockSize{1024};
    int32 numPrograms;
    int32 numParams;
    // Written by setProgram and setChunk, read by setParameter and getParameter on other threads.
    std::atomic<int32> curProgram{0};
    AEffect cEffect;
};

class AudioEffectX : public AudioEffect {
  public:
    AudioEffectX(audioMasterCallback audioMaster, int32 numPrograms, int32 numParams);

    intptr dispatcher(int32 opcode, int32 index, intptr value, void* ptr, float opt) override;

    // ---- Overridden by the effect.
    virtual int32 processEvents(VstEvents* /*events*/) { return 0; } // [audio]
    virtual bool canParameterBeAutomated(int32 index) { return index >= 0 && index < numParams; }
    virtual bool string2parameter(int32 /*index*/, char* /*text*/) { return false; } // [UI]
    virtual bool getProgramNameIndexed(int32 /*category*/, int32 /*index*/, char* /*text*/) { return false; }
    virtual bool getInputProperties(int32 /*index*/, VstPinProperties* /*properties*/) { return false; }
    virtual bool getOutputProperties(int32 /*index*/, VstPinProperties* /*properties*/) { return false; }
    virtual int32 getPlugCategory() { return vst::kPlugCategUnknown; }
    // [while suspended] false: the layout is refused.
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* /*input*/, VstSpeakerArrangement* /*output*/) {
        return false;
    }
    // [UI] the base answer: no arrangements.
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output);
    virtual bool setBypass(bool /*onOff*/) { return false; }
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual int32 getVendorVersion() { return 0; }
    virtual intptr vendorSpecific(int32 /*lArg*/, intptr /*lArg2*/, void* /*ptrArg*/, float /*floatArg*/) {
        return 0;
    }
    // 1: can do, -1: cannot, 0: does not know.
    virtual int32 canDo(char* /*text*/) { return 0; }
    // Tail in samples; 0 means the default of the host.
    virtual int32 getGetTailSize() { return 0; }
    virtual int32 getVstVersion() { return vst::kVstVersion; }
    virtual int32 startProcess() { return 0; }
    virtual int32 stopProcess() { return 0; }
    virtual bool setProcessPrecision(int32 /*precision*/) { return false; }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }

    // ---- Called by the effect: host queries and notices.
    bool getHostVendorString(char* text);  // text of at least 65 bytes
    bool getHostProductString(char* text); // text of at least 65 bytes
    int32 getHostVendorVersion();
    int32 canHostDo(char* text);
    bool ioChanged();
    bool sizeWindow(int32 width, int32 height);
    bool updateDisplay();
    bool beginEdit(int32 index);
    bool endEdit(int32 index);
    int32 getCurrentProcessLevel();
    void noTail(bool state = true) { setFlag(vst::effFlagsNoSoundInStop, state); }
    void isSynth(bool state = true) { setFlag(vst::effFlagsIsSynth, state); }
    // Declares that mono use is supported (the flag old wrappers read).
    void __canMonoDeprecated(bool state = true) { setFlag(vst::effFlagsCanMono, state); }

    // Speaker arrangement records owned by the effect; up to 8 channels.
    bool allocateArrangement(VstSpeakerArrangement** arrangement, int32 channels);
    bool deallocateArrangement(VstSpeakerArrangement** arrangement);
    bool matchArrangement(VstSpeakerArrangement** to, const VstSpeakerArrangement* from);
};

// Defined by the plug-in: builds its effect for a host. May return nullptr; an exception
// thrown here is caught by the entry point, which then returns no effect.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);
