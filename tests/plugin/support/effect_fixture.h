// An effect built against a fake host: preferences and bundle in a temporary folder, host
// vendor and product strings chosen by the test, message boxes recorded.
#pragma once

#include "plugin/effect/effect.h"
#include "effect_sandbox.h"
#include "test_support.h"

#include <memory>
#include <string>

namespace qvtest {

// What the fake host answers. One host at a time (tests run one after another).
struct FakeHost {
    std::string vendor = "Test Vendor";
    std::string product = "Test Host";
    int automated = 0;  // audioMasterAutomate calls
    int io_changed = 0; // audioMasterIOChanged calls
    // The answer to audioMasterGetCurrentProcessLevel (0: unknown, as a host that does not say).
    // Set before the audio runs.
    int process_level = 0;
};
FakeHost& fake_host();
intptr fake_host_callback(AEffect* effect, int32 opcode, int32 index, intptr value, void* ptr, float opt);

class EffectFixture {
  public:
    // Settings written to the preferences file before the effect is made (the shipped
    // defaults unless set or removed).
    EffectFixture();
    ~EffectFixture();

    void set(const std::string& name, const std::string& value) { sandbox_.set(name, value); }
    void remove(const std::string& name) { sandbox_.remove(name); }
    // Writes the preferences file and constructs the effect (with the editor that
    // `make_editor` makes, none by default).
    VST_Plugin& make(plugin::EditorFactory make_editor = nullptr);
    void destroy() { effect_.reset(); }
    VST_Plugin& effect() { return *effect_; }
    ScriptedSink& sink() { return *sink_; }
    // Messages so far that contain `part`.
    int messages_containing(const std::string& part);
    std::string preferences_file() const { return sandbox_.preferences_file(); }
    const TempDir& dir() const { return dir_; }

  private:
    TempDir dir_;
    EffectSandbox sandbox_;
    ScopedScriptedSink sink_;
    std::unique_ptr<VST_Plugin> effect_;
};

} // namespace qvtest
