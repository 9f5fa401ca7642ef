/*
 * Keeps the host's parent window and a frame that a derived editor makes, releasing the frame with
 * forget on close or destruction. Idle and key calls go to the frame, and edit gestures and idle
 * work to the EditorHost, each only when one is present. Key presses track Control's own key, so
 * that later keys without modifier bits can be given the Control modifier.
 */
#include "gui/editor_base.h"

#include <chrono>
#include <optional>

namespace VSTGUI {

AEffGUIEditor::AEffGUIEditor(EditorHost* host) : effect(host) {}

AEffGUIEditor::~AEffGUIEditor() {
    if (frame) {
        // The member is cleared before the release, so a call made while the frame is being
        // released finds no frame.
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
    // inIdle_ stops re-entry: an idle call reached from inside frame->idle() returns at once
    // instead of nesting.
    if (inIdle_ || !frame) return;
    inIdle_ = true;
    frame->idle();
    inIdle_ = false;
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& key) {
    if (key.virt == VKEY_CONTROL)
        controlDown_ = true;
    else
        add_held_control(key);
    return frame && frame->onKeyDown(key) == 1;
}
bool AEffGUIEditor::onKeyUp(VstKeyCode& key) {
    if (key.virt == VKEY_CONTROL)
        controlDown_ = false;
    else
        add_held_control(key);
    return frame && frame->onKeyUp(key) == 1;
}

void AEffGUIEditor::add_held_control(VstKeyCode& key) {
    if (key.modifier != 0 || !controlDown_) return;
    // A host may never send Control's release (its window lost the focus mid-chord): the server
    // tells whether Control is still down, and a released one is forgotten. Off-screen, or when
    // the server cannot tell, the host's word stands.
    const std::optional<bool> held = frame ? frame->isControlKeyDown() : std::nullopt;
    if (held && !*held) {
        controlDown_ = false;
        return;
    }
    key.modifier = MODIFIER_CONTROL;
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
    // steady_clock is monotonic, so the difference of two readings is not thrown off by changes to
    // the wall clock.
    return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace VSTGUI
