#include "effect_fixture.h"

#include "platform/folders.h"
#include "platform/prefs.h"
#include "platform/settings.h"

#include <cstring>
#include <fstream>

namespace qvtest {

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
    default:
        return 0;
    }
}

EffectFixture::EffectFixture() {
    fake_host() = FakeHost{};
    const std::string config = (dir_.path() / "config").string();
    const std::string library = (dir_.path() / "library").string();
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(library);
    platform::set_folder_root_override(platform::FolderRoot::Preferences, [config] { return config + "/"; });
    platform::set_folder_root_override(platform::FolderRoot::Library, [library] { return library + "/"; });
    const std::string contents = (dir_.path() / "QuorvellaneVesk.vst" / "Contents").string();
    std::filesystem::create_directories(contents + "/Resources");
    std::filesystem::copy_file(std::string(QV_SOURCE_DIR) + "/resources/QuorvellaneVesk.xml",
                               contents + "/Resources/QuorvellaneVesk.xml");
    platform::set_bundle_path_override([contents] { return contents; });
    // The defaults of the shipped preferences file, every one of them.
    for (const auto& [name, value] : default_settings())
        settings_[name] = value;
}

EffectFixture::~EffectFixture() {
    effect_.reset();
    platform::set_folder_root_override(platform::FolderRoot::Preferences, {});
    platform::set_folder_root_override(platform::FolderRoot::Library, {});
    platform::set_bundle_path_override({});
}

std::string EffectFixture::preferences_file() const {
    return (dir_.path() / "config" / "Pallisandrex" / "Quorvellane Vesk" / "QuorvellaneVesk.xml").string();
}

VST_Plugin& EffectFixture::make() {
    std::filesystem::create_directories(std::filesystem::path(preferences_file()).parent_path());
    std::ofstream file(preferences_file(), std::ios::trunc);
    file << "<?xml version=\"1.0\" ?>\n<Registry>\n";
    for (const auto& [name, value] : settings_) {
        const std::string tag = "HKEY_CURRENT_USER:SOFTWARE:Pallisandrex:QuorvellaneVesk:" + name;
        file << "    <" << tag << ">" << value << "</" << tag << ">\n";
    }
    file << "</Registry>\n";
    file.close();
    effect_ = std::make_unique<VST_Plugin>(fake_host_callback);
    return *effect_;
}

int EffectFixture::messages_containing(const std::string& part) {
    int n = 0;
    for (const auto& m : sink_->messages())
        if (m.text.find(part) != std::string::npos) ++n;
    return n;
}

} // namespace qvtest
