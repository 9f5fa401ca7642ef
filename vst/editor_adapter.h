// Hands an editor of the toolkit to the effect's editor hook. The toolkit's editor offers the
// same operations (getRect, open, close, idle, onKeyDown, onKeyUp, setKnobMode) with records of
// its own; the adapter converts them, so that vst/ and the toolkit stay independent.
#pragma once

#include "vst/audioeffect.h"

#include <memory>
#include <type_traits>

template <class Editor> class EditorAdapter final : public AEffEditor {
  public:
    EditorAdapter(AudioEffect* effect, std::unique_ptr<Editor> editor)
        : AEffEditor(effect), editor_(std::move(editor)) {}

    Editor* get() const { return editor_.get(); }

    // The rectangle handed out is this adapter's and is rewritten only when the editor's size
    // changed: a host thread may still be reading the one an earlier call handed it.
    bool getRect(ERect** rect) override {
        Rect* theirs = nullptr;
        if (!editor_->getRect(&theirs) || !theirs) return false;
        const ERect now{static_cast<std::int16_t>(theirs->top), static_cast<std::int16_t>(theirs->left),
                        static_cast<std::int16_t>(theirs->bottom), static_cast<std::int16_t>(theirs->right)};
        if (now != rect_) rect_ = now;
        *rect = &rect_;
        return true;
    }
    bool open(void* parentWindow) override { return editor_->open(parentWindow); }
    void close() override { editor_->close(); }
    void idle() override { editor_->idle(); }
    bool onKeyDown(VstKeyCode& key) override { return forward_key(key, true); }
    bool onKeyUp(VstKeyCode& key) override { return forward_key(key, false); }
    bool setKnobMode(int32 mode) override { return editor_->setKnobMode(mode); }

  private:
    template <class R, class C> static R rect_of(bool (C::*)(R**));
    template <class K, class C> static K key_of(bool (C::*)(K&));
    using Rect = decltype(rect_of(&Editor::getRect));
    using Key = decltype(key_of(&Editor::onKeyDown));

    bool forward_key(VstKeyCode& key, bool down) {
        Key theirs{};
        theirs.character = key.character;
        theirs.virt = key.virt;
        theirs.modifier = key.modifier;
        return down ? editor_->onKeyDown(theirs) : editor_->onKeyUp(theirs);
    }

    std::unique_ptr<Editor> editor_;
    ERect rect_;
};
