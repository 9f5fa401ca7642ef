// A VST 2.x plug-in loaded the way a host loads it: dlopen, the entry point with our own host
// callback, and from then on only the effect record. Used by the qvhost tool and the tests.
#pragma once

#include "vst/aeffect.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qvhost {

struct HostOptions {
    float sample_rate = 44100.0f;
    vst::int32 block_size = 512;
    std::string vendor = "qvhost";  // what the host callback reports as the host's vendor
    std::string product = "qvhost"; // ... and product
    vst::int32 process_level = vst::kVstProcessLevelUser;
};

class HostedPlugin {
  public:
    // The library of a bundle folder (NAME.vst/Contents/x86_64-linux/NAME.so) or a .so path.
    static std::string library_path(const std::string& bundle_or_library);

    // Loads, creates the effect, opens it and sets rate and block size. Throws
    // std::runtime_error with the reason when any step fails.
    explicit HostedPlugin(const std::string& bundle_or_library, HostOptions options = {});
    // Suspends, closes the effect and unloads the library.
    ~HostedPlugin();
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    vst::AEffect& record() { return *effect_; }
    const HostOptions& options() const { return options_; }

    vst::intptr dispatch(vst::int32 opcode, vst::int32 index = 0, vst::intptr value = 0, void* ptr = nullptr,
                         float opt = 0.0f);
    // A string opcode answered into a cleared 256-byte buffer.
    std::string text(vst::int32 opcode, vst::int32 index = 0, vst::intptr value = 0);

    std::string parameter_name(int index) { return text(vst::effGetParamName, index); }
    std::string parameter_display(int index) { return text(vst::effGetParamDisplay, index); }
    std::string parameter_label(int index) { return text(vst::effGetParamLabel, index); }
    float get_parameter(int index) { return effect_->getParameter(effect_, index); }
    void set_parameter(int index, float value) { effect_->setParameter(effect_, index, value); }
    std::string program_name(int index) { return text(vst::effGetProgramNameIndexed, index); }

    // What the host callback answers for the process level from now on.
    void set_process_level(vst::int32 level) { options_.process_level = level; }
    // Suspends, tells the effect the new rate (the host callback reports it too), resumes.
    void set_sample_rate(float rate) {
        suspend();
        options_.sample_rate = rate;
        dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);
        resume();
    }

    void resume() { dispatch(vst::effMainsChanged, 0, 1); }
    void suspend() { dispatch(vst::effMainsChanged, 0, 0); }
    void process(float** inputs, float** outputs, vst::int32 frames) {
        effect_->processReplacing(effect_, inputs, outputs, frames);
    }

    // The effect's chunk copied out (empty when it gives none).
    std::vector<unsigned char> get_chunk(bool program_only);
    // Hands the bytes to the effect; its answer (1 accepted, 0 refused).
    vst::intptr set_chunk(std::span<const unsigned char> bytes, bool program_only);

    // What the effect told the host (it may call back from any thread).
    std::vector<std::pair<int, float>> automation() const {
        std::lock_guard lock(answers_);
        return automation_;
    }
    int host_calls(vst::int32 opcode) const;
    // The editor window size the effect last asked for (0, 0 before any request).
    std::pair<int, int> window_size() const {
        std::lock_guard lock(answers_);
        return window_size_;
    }

  private:
    static vst::intptr host_callback(vst::AEffect* effect, vst::int32 opcode, vst::int32 index,
                                     vst::intptr value, void* ptr, float opt);
    vst::intptr answer(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr, float opt);

    HostOptions options_;
    void* library_ = nullptr;
    vst::AEffect* effect_ = nullptr;
    // Guards what the answers record: the effect calls back from every thread a host calls it on.
    mutable std::mutex answers_;
    std::vector<std::pair<int, float>> automation_;
    std::map<vst::int32, int> calls_;
    std::pair<int, int> window_size_{0, 0};
};

// Four-character identifiers as text ("833p"); other values in hexadecimal.
std::string id_text(vst::int32 id);

} // namespace qvhost
