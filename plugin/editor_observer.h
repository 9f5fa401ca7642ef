// What the effect tells its editor, and how the effect gets one. The effect knows its editor
// only through these: the editor lives in a library above the effect, and the plug-in module
// hands the effect a factory that makes it.
//
// Every call comes from whichever thread made the change (host, audio, IR thread, UI): an
// observer records what changed (an index or a task bit, no lock, no allocation) and applies it
// on the user-interface thread in its next idle.
#pragma once

#include "plugin/parameter_table.h"

#include <memory>

class AEffEditor;
class VST_Plugin;

namespace plugin {

// The busy lamps of the editor's sections.
enum class Lamp : int { Ir1, Ir2, Mixer, Settings, Chorus, Delay, MasterEq };
constexpr int kNumLamps = 7;

class EditorObserver {
  public:
    virtual ~EditorObserver() = default;
    // A parameter's value changed (host, program change, the editor itself). [any thread]
    virtual void parameter_changed(int index) = 0;
    // A section's busy lamp. [IR thread]
    virtual void lamp_changed(Lamp lamp, bool busy) = 0;
    // A preparation ended: the texts that depend on the IR lengths and rates are out of date,
    // and so are the slot labels and the IR display. [IR thread, UI]
    virtual void ir_prepared() = 0;
    // The IR display's level floor changed with the prepared IR's bit depth. [IR thread]
    virtual void display_floor_changed(int floor_db) = 0;
    // A program was selected: the browser follows its IR1-A folder. [any thread]
    virtual void program_selected() = 0;
    // A program name changed, or the bank did. [any thread]
    virtual void program_names_changed() = 0;
    // The note values or the tempo of one stereo delay changed. [any thread]
    virtual void delay_notes_changed(Section section) = 0;
    virtual void delay_tempo_changed(Section section, int channel, float tempo) = 0;
};

// An editor made for an effect: the hook the VST layer shows, and the observer the effect
// tells (owned by the hook, valid while it lives).
struct MadeEditor {
    std::unique_ptr<AEffEditor> hook;
    EditorObserver* observer = nullptr;
};
using EditorFactory = MadeEditor (*)(VST_Plugin& effect);

} // namespace plugin
