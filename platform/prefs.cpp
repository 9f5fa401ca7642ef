#include "platform/prefs.h"
#include "platform/settings.h"

#include "platform/folders.h"
#include "platform/notice_queue.h"
#include "platform/prefs_file.h"
#include "platform/xml_io.h"

#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {

struct BundleOverride {
    std::mutex mutex;
    std::function<std::string()> lookup;
};

BundleOverride& bundle_override() {
    static BundleOverride o;
    return o;
}

// An address inside this library, for dladdr.
void bundle_anchor() {}

} // namespace

std::string GetPreferencePathRaw() {
    return platform::folder_root(platform::FolderRoot::Preferences);
}

std::string GetPreferencePath() {
    const std::string raw = GetPreferencePathRaw();
    return raw.empty() ? std::string() : raw + "Pallisandrex/Quorvellane Vesk/";
}

int CreateDirectory(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty()) return 0;
    // Ancestors from the top down; the root itself needs nothing.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0777);
    ::mkdir(path.c_str(), 0777);
    return 0;
}

void CheckPrefs() {
    const std::string folder = GetPreferencePath();
    if (folder.empty()) return;
    CreateDirectory(folder);
    const std::string file = platform::preferences_file_path();

    platform::PrefsWriteLock lock(file);
    if (lock.timed_out()) return;
    CXmlIO current(file);
    const CXmlIO::Load current_load = current.load_result();
    if (current_load == CXmlIO::Load::Unreadable) return; // the readers say so, value by value

    const std::string bundle = GetCurrentBundlePathName();
    if (bundle.empty()) return;
    const std::string defaults_path = bundle + "Resources/" + platform::kPreferencesFileName;
    if (!current.has_root()) {
        const platform::FileBytes defaults = platform::read_whole_file(defaults_path);
        if (defaults.state != platform::FileBytes::State::Read) return;
        // The bytes only: a read-only resource must not make the user's file read-only.
        const bool replaced = current.Replace(defaults.bytes);
        // A missing or empty file is a first start: nothing of the user's is set aside.
        if (current_load != CXmlIO::Load::Unparsable) return;
        const std::string text =
            "The preferences file " + file + " could not be read as XML: " +
            (replaced ? "it was kept as " + current.kept_copy() + " and replaced by the defaults."
                      : "the defaults are used, but the file cannot be replaced; it was left as it was.");
        MessageBoxA(nullptr, text.c_str(), platform::kPreferencesNoticeCaption, 0);
        return;
    }
    // A file that lost settings (cut short, edited by hand, written by an older version) gets
    // their defaults back, all in one save.
    const CXmlIO defaults(defaults_path);
    std::vector<std::string> added;
    const bool saved = current.AppendMissing(defaults, added, [](const std::string& element) {
        return setting_absence_has_meaning(element.substr(element.rfind(':') + 1));
    });
    if (added.empty()) return;
    std::string names;
    for (const auto& name : added)
        names += (names.empty() ? "" : ", ") + name.substr(name.rfind(':') + 1);
    const std::string text = "The preferences file " + file + " lacked settings (" + names +
                             "): their defaults " +
                             (saved ? "were written back." : "are used, but the file cannot be written.");
    MessageBoxA(nullptr, text.c_str(), platform::kPreferencesNoticeCaption, 0);
}

std::string GetCurrentBundlePathName() {
    std::function<std::string()> lookup;
    {
        std::lock_guard lock(bundle_override().mutex);
        lookup = bundle_override().lookup;
    }
    if (lookup) {
        std::string path = lookup();
        if (!path.empty() && path.back() != '/') path.push_back('/');
        return path;
    }
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&bundle_anchor), &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] == '\0')
        return {};
    std::string library = info.dli_fname;
    // A host that loaded us by a relative name: anchor it now, not in whatever folder is
    // current when the path is used.
    if (library[0] != '/') {
        std::error_code ec;
        library = std::filesystem::absolute(library, ec).string();
        if (ec) return {};
    }
    return platform::bundle_contents_folder(library);
}

namespace platform {

std::string preferences_file_path() {
    const std::string folder = GetPreferencePath();
    return folder.empty() ? std::string() : folder + kPreferencesFileName;
}

std::string bundle_contents_folder(const std::string& library_path) {
    const auto last = library_path.rfind('/');
    if (last == std::string::npos || last == 0) return {};
    const auto previous = library_path.rfind('/', last - 1);
    if (previous == std::string::npos) return {};
    return library_path.substr(0, previous + 1);
}

void set_bundle_path_override(std::function<std::string()> lookup) {
    std::lock_guard lock(bundle_override().mutex);
    bundle_override().lookup = std::move(lookup);
}

} // namespace platform
