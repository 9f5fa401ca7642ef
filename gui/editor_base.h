// The editor base: the editor's rectangle, its frame, open/close/idle, the knob mode and the
// edit gestures, with the host reached through EditorHost (implemented by the VST layer).
#pragma once

#include "gui/frame.h"
#include "gui/knob.h"

#include <cstdint>

namespace VSTGUI {

// The editor rectangle as the VST interface hands it to the host (16-bit fields).
struct ERect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
};

// What the editor asks of the plug-in and, through it, of the host.
class EditorHost {
  public:
    virtual ~EditorHost() = default;
    // The host's automation gesture around a parameter edit. [UI]
    virtual void beginEdit(long index) = 0;
    virtual void endEdit(long index) = 0;
    // Asks the host to resize the editor's window; false when it refuses. [UI]
    virtual bool sizeWindow(long width, long height) = 0;
    // Lets the host do its idle work during a long operation. [UI]
    virtual void masterIdle() {}
};

// The VST layer forwards the editor opcodes here: effEditGetRect to getRect, effEditOpen to
// open (the pointer is the host's X11 Window), effEditClose to close, effEditIdle to idle,
// effEditKeyDown/Up to onKeyDown/onKeyUp, effSetEditKnobMode to setKnobMode.
// Every member runs on the host's user-interface thread. [UI]
class AEffGUIEditor : public VSTGUIEditorInterface {
  public:
    explicit AEffGUIEditor(EditorHost* effect);
    ~AEffGUIEditor() override;
    AEffGUIEditor(const AEffGUIEditor&) = delete;
    AEffGUIEditor& operator=(const AEffGUIEditor&) = delete;

    EditorHost* getEffect() const { return effect; }
    virtual bool getRect(ERect** rect);
    // Keeps the host's parent window; the derived editor then makes its frame in it.
    virtual bool open(void* ptr);
    // Deletes a frame the derived editor left behind and forgets the parent window.
    virtual void close();
    virtual bool isOpen() const { return systemWindow != nullptr || frame != nullptr; }
    // Pumps the window's events and repaints what is dirty.
    virtual void idle();
    virtual void draw(ERect* rect) { (void)rect; }
    // Keys a host hands over. Some hosts send no modifier bits and send Control's own press and
    // release as keys of their own: while Control is down, a key without modifier bits is taken
    // with the Control modifier (Ctrl+A selects a field's text, and no Control chord types). In
    // a window, such a key first asks the server whether Control is still down.
    virtual bool onKeyDown(VstKeyCode& key);
    virtual bool onKeyUp(VstKeyCode& key);
    virtual bool onWheel(float distance) {
        (void)distance;
        return false;
    }
    // 0 circular, 1 relative circular, 2 linear; other values are refused.
    virtual bool setKnobMode(int mode);
    // A parameter changed (the effect calls this; the derived editor shows it).
    virtual void setParameter(long index, float value) {
        (void)index;
        (void)value;
    }

    void doIdleStuff() override;
    long getKnobMode() const override { return knobMode; }
    void beginEdit(long index) override;
    void endEdit(long index) override;

    CFrame* getFrame() const { return frame; }
    void* getSystemWindow() const { return systemWindow; }
    // Milliseconds from a fixed moment; only differences mean anything.
    static long getTicks();

  protected:
    EditorHost* effect;
    ERect rect;
    CFrame* frame = nullptr;
    void* systemWindow = nullptr;
    long knobMode = kCircularMode;

  private:
    // Adds the Control modifier to a key without modifier bits while Control's own key is down.
    void add_held_control(VstKeyCode& key);

    bool inIdle_ = false;
    bool controlDown_ = false; // Control's own key is down, as the host told
};

} // namespace VSTGUI
