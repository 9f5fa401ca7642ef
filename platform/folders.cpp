/*
 * Finds the user's folders on Linux from absolute environment values, falling back to the password
 * database and fixed subfolders, and lists the folders below the usual mount parents as volumes.
 * Each lookup can be replaced for the process by a function kept in one mutex-guarded table. A
 * replaced lookup is copied out under the lock and run after it is released.
 */
#include "platform/folders.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

// Each of the four `roots` slots is indexed by the `FolderRoot` value. An empty function in any
// slot, or in `volumes`, means the default lookup.
struct Overrides {
    std::mutex mutex;
    std::array<std::function<std::string()>, 4> roots;
    std::function<std::vector<std::string>()> volumes;
};

Overrides& overrides() {
    static Overrides o;
    return o;
}

// An empty path stays empty, so a failed lookup still reads as "". "/home/a" becomes "/home/a/".
std::string with_slash(std::string path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

std::string env_path(const char* name) {
    const char* value = std::getenv(name);
    // Relative values are ignored, as the XDG rules ask: they would land in the host's
    // working folder.
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

std::string home_folder() {
    std::string home = env_path("HOME");
    if (!home.empty()) return with_slash(home);
    // The password entry is used only when HOME is unset or relative, and only if its folder is
    // absolute.
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/')
        return with_slash(pw->pw_dir);
    return {};
}

std::string default_root(FolderRoot root) {
    switch (root) {
    case FolderRoot::Home:
        return home_folder();
    case FolderRoot::Preferences: {
        std::string xdg = env_path("XDG_CONFIG_HOME");
        if (!xdg.empty()) return with_slash(xdg);
        const std::string home = home_folder();
        // With HOME=/home/a this gives "/home/a/.config/". Without a home it gives "" rather than
        // a relative ".config/".
        return home.empty() ? std::string() : home + ".config/";
    }
    case FolderRoot::Library: {
        std::string xdg = env_path("XDG_DATA_HOME");
        if (!xdg.empty()) return with_slash(xdg);
        const std::string home = home_folder();
        return home.empty() ? std::string() : home + ".local/share/";
    }
    case FolderRoot::Desktop: {
        const std::string home = home_folder();
        if (home.empty()) return {};
        std::error_code ec;
        // The error-code form answers false instead of throwing when home cannot be read, and the
        // answer falls back to home itself.
        if (std::filesystem::is_directory(home + "Desktop", ec)) return home + "Desktop/";
        return home;
    }
    }
    return {};
}

std::vector<std::string> default_volume_roots() {
    const std::vector<std::string> parents = volume_parent_folders();
    std::vector<std::string> result;
    for (const auto& parent : parents) {
        std::error_code ec;
        // A parent that does not exist, such as /run/media/u/, sets `ec` and ends this loop
        // without throwing.
        for (std::filesystem::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code dir_ec;
            if (!it->is_directory(dir_ec)) continue;
            std::string path = with_slash(it->path().string());
            // /media/$USER is itself below /media: list only real volumes once.
            bool seen = false;
            for (const auto& p : parents)
                seen = seen || p == path;
            for (const auto& r : result)
                seen = seen || r == path;
            if (!seen) result.push_back(path);
        }
    }
    return result;
}

} // namespace

std::vector<std::string> volume_parent_folders() {
    std::vector<std::string> parents;
    const char* user = std::getenv("USER");
    // An empty USER, or one containing '/', adds no per-user parents.
    if (user != nullptr && *user != '\0' && std::string(user).find('/') == std::string::npos) {
        parents.push_back(std::string("/media/") + user + "/");
        parents.push_back(std::string("/run/media/") + user + "/");
    }
    parents.push_back("/media/");
    parents.push_back("/mnt/");
    return parents;
}

std::string folder_root(FolderRoot root) {
    std::function<std::string()> lookup;
    {
        std::lock_guard lock(overrides().mutex);
        // The lookup is copied so that it runs without the mutex held. It may therefore call the
        // setters without deadlocking.
        lookup = overrides().roots[static_cast<size_t>(root)];
    }
    return lookup ? with_slash(lookup()) : default_root(root);
}

std::vector<std::string> volume_roots() {
    std::function<std::vector<std::string>()> lookup;
    {
        std::lock_guard lock(overrides().mutex);
        lookup = overrides().volumes;
    }
    // Unlike root overrides, the volume list is returned as given, with no slashes added.
    return lookup ? lookup() : default_volume_roots();
}

void set_folder_root_override(FolderRoot root, std::function<std::string()> lookup) {
    std::lock_guard lock(overrides().mutex);
    overrides().roots[static_cast<size_t>(root)] = std::move(lookup);
}

void set_volume_roots_override(std::function<std::vector<std::string>()> lookup) {
    std::lock_guard lock(overrides().mutex);
    overrides().volumes = std::move(lookup);
}

} // namespace platform
