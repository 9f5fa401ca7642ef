// The library's only exports: the entry point hosts look up, under its current name and the
// legacy name "main" that older Linux hosts use. Built into the plug-in library itself (not
// into qv_vst), so that it always links and tests can build it with an effect of their own.
#include "vst/audioeffect.h"

#include "platform/notice_queue.h"

#include <exception>

namespace {

AEffect* create_effect(audioMasterCallback audioMaster) noexcept {
    if (!audioMaster) return nullptr;
    try {
        // A host that reports no interface version gets no effect.
        if (audioMaster(nullptr, vst::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
        AudioEffect* effect = createEffectInstance(audioMaster);
        return effect ? effect->getAeffect() : nullptr;
    } catch (const std::exception& e) {
        MessageBoxA(nullptr, e.what(), platform::kCaption, 0);
    } catch (...) {
        MessageBoxA(nullptr, "Unhandled exception error, please contact support", platform::kCaption, 0);
    }
    return nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
    return create_effect(audioMaster);
}

// "main" cannot be declared as an ordinary C++ function; an assembler name gives the symbol.
extern "C" __attribute__((visibility("default"))) AEffect*
vst_legacy_main(audioMasterCallback audioMaster) __asm__("main");

AEffect* vst_legacy_main(audioMasterCallback audioMaster) {
    return create_effect(audioMaster);
}
