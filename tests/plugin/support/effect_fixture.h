// An effect built against a fake host: preferences and bundle in a temporary folder, host
// vendor and product strings chosen by the test, message boxes recorded.
#pragma once

#include "plugin/effect/effect.h"
#include "effect_sandbox.h"
#include "test_support.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace qvtest {

// What the fake host answers. One host at a time (tests run one after another).
struct FakeHost {
    static constexpr const char* kVendor = "Test Vendor";
    static constexpr const char* kProduct = "Test Host";
    std::string vendor = kVendor;
    std::string product = kProduct;
    // Counted as they come from any thread: the effect tells the host after releasing its
    // locks, so two threads' calls may come at once.
    std::atomic<int> automated{0};       // audioMasterAutomate calls
    std::atomic<int> io_changed{0};      // audioMasterIOChanged calls
    std::atomic<int> display_updates{0}; // audioMasterUpdateDisplay calls
    // Runs inside each audioMasterUpdateDisplay call, on the calling thread.
    std::function<void()> on_display_update;
    // The answer to audioMasterGetCurrentProcessLevel (0: unknown, as a host that does not say).
    std::atomic<int> process_level{0};
    // Runs inside each audioMasterGetCurrentProcessLevel call, on the calling thread (set while
    // no effect calls the host).
    std::function<void()> on_process_level;

    // Back to the answers above, the counts at 0, no hook. [test thread, no effect alive]
    void reset();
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
    // A fresh home: make() writes no preferences file, so the effect installs the default one.
    void without_preferences_file() { write_preferences_ = false; }
    // Writes the preferences file (unless without_preferences_file()) and constructs the effect
    // (with the editor that `make_editor` makes, none by default) for the host behind `host`
    // (the fake host unless a test has a host of its own).
    VST_Plugin& make(plugin::EditorFactory make_editor = nullptr,
                     audioMasterCallback host = fake_host_callback);
    void destroy() { effect_.reset(); }
    // Gives the effect up: a host's effClose through its record deletes it.
    VST_Plugin* release() { return effect_.release(); }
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
    bool write_preferences_ = true;
    std::unique_ptr<VST_Plugin> effect_;
};

} // namespace qvtest
