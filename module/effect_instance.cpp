// The plug-in module: the one place where the effect and its editor meet. The effect is made
// with the editor's factory; below this folder neither library names the other's types.
#include "editor/frame/effect_adapter.h"
#include "gui/desktop_fallback.h"
#include "platform/notice_queue.h"
#include "plugin/effect/effect.h"

#include <exception>
#include <string>

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    try {
        // Without zenity or kdialog, panels and message boxes show the toolkit's own windows, from
        // the first effect until the module is unloaded.
        static const VSTGUI::ScopedDesktopFallback desktop_fallback;
        return new VST_Plugin(audioMaster, &editor::make_editor);
    } catch (const std::exception& e) {
        const std::string text = std::string(e.what()) + ": \nSeen during constructor";
        MessageBoxA(nullptr, text.c_str(), platform::kCaption, 0);
    } catch (...) {
        MessageBoxA(nullptr, "Unhandled exception error, please contact support", platform::kCaption, 0);
    }
    return nullptr;
}
