#include "gui/editor_base.h"

#include <chrono>

namespace VSTGUI {

AEffGUIEditor::AEffGUIEditor(EditorHost* host) : effect(host) {}

AEffGUIEditor::~AEffGUIEditor() {
    if (frame) {
        CFrame* f = frame;
        frame = nullptr;
        f->forget();
    }
}

bool AEffGUIEditor::getRect(ERect** out) {
    if (!out) return false;
    *out = &rect;
    return true;
}

bool AEffGUIEditor::open(void* ptr) {
    systemWindow = ptr;
    controlDown_ = false;
    return true;
}

void AEffGUIEditor::close() {
    if (frame) {
        CFrame* f = frame;
        frame = nullptr;
        f->forget();
    }
    systemWindow = nullptr;
}

void AEffGUIEditor::idle() {
    if (inIdle_ || !frame) return;
    inIdle_ = true;
    frame->idle();
    inIdle_ = false;
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& key) {
    if (key.virt == VKEY_CONTROL)
        controlDown_ = true;
    else if (key.modifier == 0 && controlDown_)
        key.modifier = MODIFIER_CONTROL;
    return frame && frame->onKeyDown(key) == 1;
}
bool AEffGUIEditor::onKeyUp(VstKeyCode& key) {
    if (key.virt == VKEY_CONTROL)
        controlDown_ = false;
    else if (key.modifier == 0 && controlDown_)
        key.modifier = MODIFIER_CONTROL;
    return frame && frame->onKeyUp(key) == 1;
}

bool AEffGUIEditor::setKnobMode(int mode) {
    if (mode < kCircularMode || mode > kLinearMode) return false;
    knobMode = mode;
    return true;
}

void AEffGUIEditor::doIdleStuff() {
    if (effect) effect->masterIdle();
}

void AEffGUIEditor::beginEdit(long index) {
    if (effect) effect->beginEdit(index);
}

void AEffGUIEditor::endEdit(long index) {
    if (effect) effect->endEdit(index);
}

long AEffGUIEditor::getTicks() {
    using namespace std::chrono;
    return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace VSTGUI
