#include "platform/prefs.h"
#include "platform/settings.h"

#include "platform/folders.h"
#include "platform/notice_queue.h"
#include "platform/prefs_file.h"
#include "platform/xml_io.h"

#include <cerrno>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <system_error>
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

// Why an unparsable preferences file stays as it is, and what the user can do about it.
struct StaysUnread {
    std::string why;
    std::string what_to_do;
};

StaysUnread unreplaced_because(CXmlIO::WriteFailure failure, const std::string& file) {
    const std::string folder = file.substr(0, file.rfind('/') + 1);
    switch (failure) {
    case CXmlIO::WriteFailure::KeptCopyNamesTaken:
        return {"it cannot be replaced, since every name for a copy of it is taken (" +
                    CXmlIO::kept_copy_name(file, 0) + " to " +
                    CXmlIO::kept_copy_name(file, CXmlIO::kKeptCopies - 1) + ")",
                "Remove some of those copies, or move them elsewhere"};
    case CXmlIO::WriteFailure::FolderNotWritable:
        return {"it cannot be replaced, since its folder " + folder + " is not writable",
                "Make the folder writable"};
    case CXmlIO::WriteFailure::None:
    case CXmlIO::WriteFailure::Other:
        break;
    }
    return {"it cannot be replaced, since no copy of it or new file could be written in " + folder,
            "Make room on that disk"};
}

// What a notice about a file that stays unread says besides its reason: how the file was found,
// what was left as it was, and what the next start does once the user has acted.
struct UnreadFile {
    const char* found;
    const char* left;
    const char* then;
};
constexpr UnreadFile kNotXml{" could not be read as XML, and it", "the file",
                             "the file is then kept as a copy beside it and replaced by the defaults"};
constexpr UnreadFile kNotOpened{"", "the file", "its settings are then read"};
constexpr UnreadFile kLinkIntoNowhere{"", "the link", "the defaults are then written where it points"};

// One notice for a file that stays as it is, unread: it says so, why, and what to do.
void report_unread(const std::string& file, const UnreadFile& kind, const StaysUnread& reason) {
    const std::string text = "The preferences file " + file + kind.found + " stays unread: " + reason.why +
                             ". Every setting takes its default meanwhile; " + kind.left +
                             " was left as it was. " + reason.what_to_do +
                             ", then add the plug-in again or restart the host: " + kind.then + ".";
    MessageBoxA(nullptr, text.c_str(), platform::kPreferencesNoticeCaption, 0);
}

// Why a file that cannot be opened (or read) stays as it is, from the errno of the failure.
StaysUnread unopened_because(int error) {
    if (error == EACCES || error == EPERM)
        return {"you have no permission to read it", "Give yourself permission to read and write it"};
    return {"it cannot be opened (" + std::generic_category().message(error) + ")",
            "Mend the file or remove it"};
}

// The bundle's default preferences file; "" when the bundle is unknown.
std::string default_preferences_path() {
    return platform::default_preferences_file(GetCurrentBundlePathName());
}

// The repair of an unparsable file (platform::replace_unparsable_preferences); nullopt when the
// file was kept and replaced, else why it stays as it is.
std::optional<StaysUnread> replace_unparsable(CXmlIO& current) {
    const std::string& file = current.path();
    const std::string defaults_path = default_preferences_path();
    const platform::FileBytes defaults = platform::read_whole_file(defaults_path);
    if (defaults.state != platform::FileBytes::State::Read)
        return StaysUnread{
            "the plug-in's own default preferences file " +
                (defaults_path.empty() ? std::string("(its bundle is unknown)") : defaults_path) +
                " cannot be read to replace it",
            "Install the plug-in again"};
    // The bytes only: a read-only resource must not make the user's file read-only.
    if (!current.Replace(defaults.bytes)) return unreplaced_because(current.write_failure(), file);
    const std::string text = "The preferences file " + file + " could not be read as XML: it was kept as " +
                             current.kept_copy() + " and replaced by the defaults.";
    MessageBoxA(nullptr, text.c_str(), platform::kPreferencesNoticeCaption, 0);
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

    // Held or not, the lock keeps this process's readers together: the file can be read.
    platform::PrefsWriteLock lock(file);
    platform::FileBytes bytes = platform::read_whole_file(file);
    // A file that cannot be read is never written over: its settings are the user's. (A folder,
    // FIFO or device in its place is no file: the readers say so, once per process.)
    if (bytes.state == platform::FileBytes::State::NotRegular) return;
    if (bytes.state == platform::FileBytes::State::Unreadable) {
        report_unread(file, kNotOpened, unopened_because(bytes.error));
        return;
    }
    if (bytes.state == platform::FileBytes::State::Missing) {
        // A dangling link is followed, as a first start writes through it; but a folder it names
        // that does not exist is not the plug-in's to make.
        const std::string missing_folder = platform::missing_folder_of_link(file);
        if (!missing_folder.empty()) {
            report_unread(file, kLinkIntoNowhere,
                          {"it is a link into the folder " + missing_folder + ", which does not exist",
                           "Create that folder, or point the link into a folder that exists"});
            return;
        }
    }
    CXmlIO current(file, std::move(bytes));
    const CXmlIO::Load current_load = current.load_result();
    if (lock.timed_out()) {
        // Nothing is written without the lock: a file that does not parse is left for a later
        // start to keep and replace, and is said so now, as every start that finds it says.
        if (current_load == CXmlIO::Load::Unparsable)
            report_unread(file, kNotXml,
                          {"another program holds the preferences lock (" + platform::prefs_lock_path(file) +
                               ") for longer than the plug-in waits",
                           "Close the other program or instance using the plug-in, or wait for it"});
        return;
    }
    if (current_load == CXmlIO::Load::Unparsable) {
        if (const auto reason = replace_unparsable(current)) report_unread(file, kNotXml, *reason);
        return;
    }

    const std::string defaults_path = default_preferences_path();
    if (defaults_path.empty()) return;
    if (!current.has_root()) {
        // A missing or empty file is a first start: the defaults, without a word.
        const platform::FileBytes defaults = platform::read_whole_file(defaults_path);
        if (defaults.state == platform::FileBytes::State::Read) current.Replace(defaults.bytes);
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

bool replace_unparsable_preferences(CXmlIO& current) {
    return !replace_unparsable(current);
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
