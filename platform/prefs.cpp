#include "platform/prefs.h"
#include "platform/settings.h"

#include "platform/folders.h"
#include "platform/notice_queue.h"
#include "platform/prefs_file.h"
#include "platform/xml_io.h"

#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <optional>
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

void notify(const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), platform::kPreferencesNoticeCaption, 0);
}

// One notice for a file that stays as it is, unread: it says so, why, and what to do.
void report_unread(const std::string& file, const platform::UnreadPrefs& unread) {
    notify(platform::unread_notice(file, unread));
}

// The bundle's default preferences file; "" when the bundle is unknown.
std::string default_preferences_path() {
    return platform::default_preferences_file(GetCurrentBundlePathName());
}

// The repair of an unparsable file (platform::replace_unparsable_preferences); nullopt when the
// file was kept and replaced, else why it stays as it is.
std::optional<platform::PrefsReason> replace_unparsable(CXmlIO& current) {
    const std::string& file = current.path();
    const std::string defaults_path = default_preferences_path();
    const platform::FileBytes defaults = platform::read_whole_file(defaults_path);
    if (defaults.state != platform::FileBytes::State::Read)
        return platform::PrefsReason{
            "the plug-in's own default preferences file " +
                (defaults_path.empty() ? std::string("(its bundle is unknown)") : defaults_path) +
                " cannot be read to replace it",
            "Install the plug-in again"};
    // The bytes only: a read-only resource must not make the user's file read-only.
    if (!current.Replace(defaults.bytes)) return platform::unreplaced_because(current);
    notify("The preferences file " + file + " could not be read as XML: it was kept as " +
           current.kept_copy() + " and replaced by the defaults.");
    return std::nullopt;
}

} // namespace

std::string GetPreferencePathRaw() {
    return platform::folder_root(platform::FolderRoot::Preferences);
}

std::string GetPreferencePath() {
    const std::string raw = GetPreferencePathRaw();
    return raw.empty() ? std::string() : raw + "Pallisandrex/Quorvellane Vesk/";
}

void CheckPrefs() {
    const std::string file = platform::preferences_file_path();
    if (file.empty()) return;
    using Found = platform::UnreadPrefs::Found;
    if (auto refused = platform::make_preferences_folder()) {
        report_unread(file, {Found::Refused, std::move(*refused)});
        return;
    }

    // Held or not, the lock keeps this process's readers together: the file can be read.
    platform::PrefsWriteLock lock(file);
    if (!lock.refusal().empty()) {
        // The file is read as it stands; only writing it needs the lock.
        const platform::PrefsReason reason =
            platform::refused_because(platform::WriteTarget::Refused::ForeignLink, lock.refusal());
        notify("Nothing is written to the preferences file " + file + ", since " + reason.why +
               ". The settings it lacks take their defaults meanwhile. " + reason.what_to_do +
               ", then add the plug-in again or restart the host.");
        return;
    }
    platform::FileBytes bytes = platform::read_whole_file(file);
    // A file that cannot be read is never written over: its settings are the user's. (A folder,
    // FIFO or device in its place is no file: the readers say so, once per process.)
    if (bytes.state == platform::FileBytes::State::NotRegular) return;
    if (const auto unread = platform::unread_because(file, bytes)) {
        report_unread(file, *unread);
        return;
    }
    CXmlIO current(file, std::move(bytes));
    const CXmlIO::Load current_load = current.load_result();
    if (lock.timed_out()) {
        // Nothing is written without the lock: a file that does not parse is left for a later
        // start to keep and replace, and is said so now, as every start that finds it says.
        if (current_load == CXmlIO::Load::Unparsable)
            report_unread(file, {Found::NotXml, platform::lock_held_because(file)});
        return;
    }
    if (current_load == CXmlIO::Load::Unparsable) {
        if (auto reason = replace_unparsable(current))
            report_unread(file, {Found::NotXml, std::move(*reason)});
        return;
    }

    const std::string defaults_path = default_preferences_path();
    if (defaults_path.empty()) return;
    if (!current.has_root()) {
        // A missing or empty file is a first start: the defaults, without a word unless they
        // cannot be written where the file belongs.
        const platform::FileBytes defaults = platform::read_whole_file(defaults_path);
        if (defaults.state != platform::FileBytes::State::Read || current.Replace(defaults.bytes)) return;
        if (const auto reason = platform::unwritable_because(current))
            notify("The preferences file " + file + " cannot be made, since " + reason->why +
                   ". Every setting takes its default meanwhile. " + reason->what_to_do +
                   ", then add the plug-in again or restart the host: it is then made with the defaults.");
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
    std::string text = "The preferences file " + file + " lacked settings (" + names + "): their defaults ";
    if (saved) {
        text += "were written back.";
    } else if (const auto reason = platform::unwritable_because(current)) {
        // The readers write nothing back meanwhile: this is the one word about it.
        text += "are used, but they cannot be written back, since " + reason->why + ". " +
                reason->what_to_do +
                ", then add the plug-in again or restart the host: they are then written back.";
    } else {
        text += "are used, but the file cannot be written.";
    }
    notify(text);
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

std::optional<PrefsReason> make_preferences_folder() {
    const std::string folder = GetPreferencePath();
    WriteTarget::Refused kind = WriteTarget::Refused::No;
    const std::string refusal = make_folders(folder, &kind);
    if (refusal.empty()) return std::nullopt;
    return refused_because(kind, refusal);
}

std::optional<PrefsReason> replace_unparsable_preferences(CXmlIO& current) {
    return replace_unparsable(current);
}

std::string bundle_contents_folder(const std::string& library_path) {
    const auto last = library_path.rfind('/');
    if (last == std::string::npos || last == 0) return {};
    const auto previous = library_path.rfind('/', last - 1);
    if (previous == std::string::npos) return {};
    return library_path.substr(0, previous + 1);
}

std::string default_preferences_file(const std::string& contents) {
    return contents.empty() ? std::string() : contents + "Resources/" + kPreferencesFileName;
}

void set_bundle_path_override(std::function<std::string()> lookup) {
    std::lock_guard lock(bundle_override().mutex);
    bundle_override().lookup = std::move(lookup);
}

} // namespace platform
