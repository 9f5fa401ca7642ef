// PLACEHOLDER until the real effect lands: a pass-through effect with the plug-in's identity
// (2 in, 2 out, 48 programs, 101 parameters, "833p"), so that the bundle loads in hosts and
// the host tool and the ABI tests have something to drive. The effect replaces this file and
// its createEffectInstance.
#include "vst/audioeffect.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int32 kPrograms = 48;
constexpr int32 kParams = 101;

// Keeps each program's name and parameter values in memory and hands them to the host only as
// opaque chunks; audio passes through unchanged.
class PlaceholderEffect : public AudioEffectX {
  public:
    explicit PlaceholderEffect(audioMasterCallback audioMaster)
        : AudioEffectX(audioMaster, kPrograms, kParams) {
        setNumInputs(2);
        setNumOutputs(2);
        setUniqueID(vst::four_char_id('8', '3', '3', 'p'));
        setVersion(1300);
        canProcessReplacing(true);
        noTail(false);
        // With chunks, the host saves and restores state through getChunk and setChunk rather than
        // per parameter.
        programsAreChunks(true);
        // Every program starts named "Default" with all 101 values at 0.5.
        for (auto& program : programs_) {
            std::snprintf(program.name, sizeof program.name, "Default");
            program.values.fill(0.5f);
        }
    }

    // Copies input to output per channel, skipping null buffers and in-place buffers where output
    // already is the input; memmove also tolerates partly overlapping buffers.
    void processReplacing(float** inputs, float** outputs, int32 frames) override {
        for (int c = 0; c < 2; ++c)
            if (inputs[c] && outputs[c] && inputs[c] != outputs[c])
                std::memmove(outputs[c], inputs[c], sizeof(float) * static_cast<std::size_t>(frames));
    }

    // Out-of-range indices are ignored; the value goes into the current program only.
    void setParameter(int32 index, float value) override {
        if (index >= 0 && index < kParams) programs_[curProgram].values[index] = value;
    }
    float getParameter(int32 index) override {
        return index >= 0 && index < kParams ? programs_[curProgram].values[index] : 0.0f;
    }
    void getParameterName(int32 index, char* text) override {
        if (index < 0 || index >= kParams) return;
        char name[16];
        // Names run "Param0" to "Param100", which fit the 16-byte buffer.
        std::snprintf(name, sizeof name, "Param%d", index);
        vst_strncpy(text, name, vst::kVstMaxParamStrLen);
    }
    void getParameterLabel(int32 index, char* label) override {
        if (index >= 0 && index < kParams) vst_strncpy(label, "amt", vst::kVstMaxParamStrLen);
    }
    void getParameterDisplay(int32 index, char* text) override {
        if (index >= 0 && index < kParams) float2string(getParameter(index), text, vst::kVstMaxParamStrLen);
    }

    // The limit of 23 leaves the last byte of the 24-byte name for the terminator that vst_strncpy
    // writes.
    void setProgramName(char* name) override { vst_strncpy(programs_[curProgram].name, name, 23); }
    void getProgramName(char* name) override { vst_strncpy(name, programs_[curProgram].name, 23); }
    bool getProgramNameIndexed(int32, int32 index, char* text) override {
        // Returning false tells the host there is no program at that index.
        if (index < 0 || index >= kPrograms) return false;
        vst_strncpy(text, programs_[index].name, 23);
        return true;
    }

    int32 getChunk(void** data, bool isPreset) override {
        // A preset chunk is one Program record and a bank is all 48; chunk_ belongs to the effect,
        // and the pointer handed out stays valid until the next getChunk resizes it.
        chunk_.resize(isPreset ? sizeof(Program) : sizeof programs_);
        std::memcpy(chunk_.data(), isPreset ? static_cast<void*>(&programs_[curProgram]) : programs_.data(),
                    chunk_.size());
        *data = chunk_.data();
        return static_cast<int32>(chunk_.size());
    }
    int32 setChunk(void* data, int32 byteSize, bool isPreset) override {
        const std::size_t expected = isPreset ? sizeof(Program) : sizeof programs_;
        // Null data or any size other than the exact record size is rejected with 0.
        if (!data || static_cast<std::size_t>(byteSize) != expected) return 0;
        std::memcpy(isPreset ? static_cast<void*>(&programs_[curProgram]) : programs_.data(), data, expected);
        // The copied bytes may lack a terminator, so the last name byte of every program is forced
        // to 0.
        for (auto& program : programs_)
            program.name[sizeof program.name - 1] = 0;
        return 1;
    }

    int32 getPlugCategory() override { return vst::kPlugCategEffect; }
    bool getEffectName(char* name) override {
        return copy(name, "Quorvellane Vesk", vst::kVstMaxEffectNameLen);
    }
    bool getProductString(char* text) override {
        return copy(text, "Quorvellane Vesk", vst::kVstMaxProductStrLen);
    }
    bool getVendorString(char* text) override { return copy(text, "Pallisandrex", vst::kVstMaxVendorStrLen); }
    int32 getVendorVersion() override { return 1300; }

  private:
    static bool copy(char* text, const char* value, int32 limit) {
        vst_strncpy(text, value, limit);
        return true;
    }

    // The chunk format is this struct copied byte for byte, so changing its fields changes the
    // chunk size, and setChunk then rejects chunks saved earlier.
    struct Program {
        char name[24];
        std::array<float, kParams> values;
    };
    std::array<Program, kPrograms> programs_{};
    std::vector<unsigned char> chunk_;
};

} // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    // Each call builds a new, independent instance.
    return new PlaceholderEffect(audioMaster);
}
