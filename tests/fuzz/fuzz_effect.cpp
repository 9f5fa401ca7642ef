/*
 * Builds one effect for the whole fuzzing process inside a scratch tree. The tree holds a bundle
 * with the XML resource copied in and separate config and library folders, and the platform
 * overrides point at them. The host callback answers only the version query. process_and_check
 * feeds 256 frames of a sine to both inputs and aborts on any non-finite output, so the fuzzer
 * records that input as a crash.
 */
#include "fuzz_effect.h"

#include "fuzz_support.h"
#include "platform/folders.h"
#include "platform/prefs.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace qvfuzz {
namespace {

// Only the version query gets an answer; every other opcode gets 0.
intptr silent_host(AEffect*, int32 opcode, int32, intptr, void*, float) {
    return opcode == vst::audioMasterVersion ? vst::kVstVersion : 0;
}

std::unique_ptr<VST_Plugin> make_effect() {
    set_up();
    const std::string root = scratch();
    const std::string contents = root + "QuorvellaneVesk.vst/Contents/";
    std::filesystem::create_directories(contents + "Resources");
    std::filesystem::create_directories(root + "config");
    std::filesystem::create_directories(root + "library");
    // With an error_code, a failed copy sets ignored instead of throwing; a file left from an
    // earlier run is one such failure.
    std::error_code ignored;
    std::filesystem::copy_file(QV_SOURCE_DIR "/resources/QuorvellaneVesk.xml",
                               contents + "Resources/QuorvellaneVesk.xml", ignored);
    // The overrides are installed before the effect is constructed, so its start-up reads and
    // writes the scratch folders.
    platform::set_folder_root_override(platform::FolderRoot::Preferences,
                                       [root] { return root + "config/"; });
    platform::set_folder_root_override(platform::FolderRoot::Library, [root] { return root + "library/"; });
    platform::set_bundle_path_override([contents] { return contents; });
    auto made = std::make_unique<VST_Plugin>(&silent_host);
    made->setSampleRate(48000.0f);
    return made;
}

} // namespace

VST_Plugin& effect() {
    // A function-local static: the effect is made on the first call and shared by every later
    // input.
    static const std::unique_ptr<VST_Plugin> instance = make_effect();
    return *instance;
}

void process_and_check(VST_Plugin& instance) {
    constexpr int kFrames = 256;
    std::vector<float> left(kFrames), right(kFrames), out_left(kFrames), out_right(kFrames);
    for (int i = 0; i < kFrames; ++i)
        left[static_cast<std::size_t>(i)] = right[static_cast<std::size_t>(i)] =
            std::sin(0.05f * static_cast<float>(i));
    float* ins[2] = {left.data(), right.data()};
    float* outs[2] = {out_left.data(), out_right.data()};
    // Aborting rather than returning makes the fuzzer keep the input that caused it.
    instance.processReplacing(ins, outs, kFrames);
    for (int i = 0; i < kFrames; ++i)
        if (!std::isfinite(out_left[static_cast<std::size_t>(i)]) ||
            !std::isfinite(out_right[static_cast<std::size_t>(i)]))
            std::abort();
}

} // namespace qvfuzz
