/*
 * Answers the fake host's callbacks from one shared FakeHost and builds the effect in a sandboxed
 * temporary folder. Each fixture's constructor resets that host, so counts and hooks from an
 * earlier test never carry over.
 */
#include "effect_fixture.h"

#include <cstdio>

namespace qvtest {

// Made on first use and shared by every fixture and effect in the process.
FakeHost& fake_host() {
    static FakeHost host;
    return host;
}

intptr fake_host_callback(AEffect* /*effect*/, int32 opcode, int32 /*index*/, intptr /*value*/, void* ptr,
                          float /*opt*/) {
    FakeHost& host = fake_host();
    switch (opcode) {
    case vst::audioMasterVersion:
        return vst::kVstVersion;
    case vst::audioMasterGetVendorString:
        // At most 64 characters and a terminator go into the host's buffer; a longer string is
        // cut.
        std::snprintf(static_cast<char*>(ptr), 65, "%s", host.vendor.c_str());
        return 1;
    case vst::audioMasterGetProductString:
        std::snprintf(static_cast<char*>(ptr), 65, "%s", host.product.c_str());
        return 1;
    case vst::audioMasterAutomate:
        ++host.automated;
        return 0;
    case vst::audioMasterIOChanged:
        ++host.io_changed;
        return 1;
    case vst::audioMasterUpdateDisplay:
        ++host.display_updates;
        if (host.on_display_update) host.on_display_update();
        return 0;
    case vst::audioMasterGetCurrentProcessLevel:
        // The hook runs before the answer is read, so it may change process_level for this very
        // call.
        if (host.on_process_level) host.on_process_level();
        return host.process_level.load();
    default:
        return 0;
    }
}

void FakeHost::reset() {
    vendor = kVendor;
    product = kProduct;
    automated = 0;
    io_changed = 0;
    display_updates = 0;
    on_display_update = nullptr;
    process_level = 0;
    on_process_level = nullptr;
}

EffectFixture::EffectFixture() : sandbox_(dir_.path()) {
    fake_host().reset();
}

EffectFixture::~EffectFixture() {
    effect_.reset();
}

VST_Plugin& EffectFixture::make(plugin::EditorFactory make_editor, audioMasterCallback host) {
    if (write_preferences_) sandbox_.write_preferences();
    // Assigning over an earlier effect constructs the new one first and only then deletes the old
    // one.
    effect_ = std::make_unique<VST_Plugin>(host, make_editor);
    return *effect_;
}

int EffectFixture::messages_containing(const std::string& part) {
    int n = 0;
    for (const auto& m : sink_->messages())
        if (m.text.find(part) != std::string::npos) ++n;
    return n;
}

} // namespace qvtest
