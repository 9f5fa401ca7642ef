// The effect behind the editor's interface, and the factory the plug-in module hands the
// effect. The only part of the editor that knows the effect's class.
#pragma once

#include "editor/frame/effect_for_editor.h"
#include "plugin/editor_observer.h"

#include <memory>

class VST_Plugin;

namespace editor {

// The effect as the editor sees it.
std::unique_ptr<EffectForEditor> make_effect_adapter(VST_Plugin& effect);

// The editor of an effect: the SDEditor behind the VST layer's editor hook, its adapter of the
// effect, and the observer the effect tells. [UI]
plugin::MadeEditor make_editor(VST_Plugin& effect);

} // namespace editor
