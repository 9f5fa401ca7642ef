/*
 * Builds a sandbox for the effect. It seeds the settings from default_settings(), creates the
 * config and library folders and a bundle Contents folder under the root, and copies the shipped
 * QuorvellaneVesk.xml from the source tree into the bundle's Resources. It then redirects the
 * platform's preferences root, library root and bundle path there until destruction.
 * write_preferences later renders the settings map as an XML file at the path that
 * preferences_file builds under config.
 */
#include "effect_sandbox.h"

#include "platform/folders.h"
#include "platform/prefs.h"
#include "platform/settings.h"

#include <fstream>

namespace qvtest {

EffectSandbox::EffectSandbox(std::filesystem::path root)
    : root_(std::move(root)) {
    // The defaults of the shipped preferences file, every one of them.
    for (const auto& [name, value] : default_settings())
        settings_[name] = value;
    // The paths are strings captured by value in the override lambdas, so they stay valid after
    // the constructor returns; the folder roots are handed out with a trailing "/".
    const std::string config = (root_ / "config").string();
    const std::string library = (root_ / "library").string();
    const std::string contents = (root_ / "QuorvellaneVesk.vst" / "Contents").string();
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(library);
    std::filesystem::create_directories(contents + "/Resources");
    std::filesystem::copy_file(std::string(QV_SOURCE_DIR) + "/resources/QuorvellaneVesk.xml",
                               contents + "/Resources/QuorvellaneVesk.xml",
                               std::filesystem::copy_options::overwrite_existing);
    platform::set_folder_root_override(platform::FolderRoot::Preferences, [config] { return config + "/"; });
    platform::set_folder_root_override(platform::FolderRoot::Library, [library] { return library + "/"; });
    platform::set_bundle_path_override([contents] { return contents; });
}

EffectSandbox::~EffectSandbox() {
    // Empty functions remove the overrides; the created files stay in place.
    platform::set_folder_root_override(platform::FolderRoot::Preferences, {});
    platform::set_folder_root_override(platform::FolderRoot::Library, {});
    platform::set_bundle_path_override({});
}

std::string EffectSandbox::preferences_file() const {
    return (root_ / "config" / "Pallisandrex" / "Quorvellane Vesk" / "QuorvellaneVesk.xml").string();
}

void EffectSandbox::write_preferences() const {
    // The constructor creates only config itself, so the vendor and product folders are made here
    // before each write.
    std::filesystem::create_directories(std::filesystem::path(preferences_file()).parent_path());
    // Truncating means every write replaces the whole file, so a setting dropped with remove is
    // absent afterwards. Tags come out in the map's sorted name order, and values are written as
    // given. For example, name "A" with value "1" gives a line with a tag ending ":A" around the
    // text 1.
    std::ofstream file(preferences_file(), std::ios::trunc);
    file << "<?xml version=\"1.0\" ?>\n<Registry>\n";
    for (const auto& [name, value] : settings_) {
        const std::string tag = "HKEY_CURRENT_USER:SOFTWARE:Pallisandrex:QuorvellaneVesk:" + name;
        file << "    <" << tag << ">" << value << "</" << tag << ">\n";
    }
    file << "</Registry>\n";
}

} // namespace qvtest
