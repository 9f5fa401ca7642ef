// The user's folders on Linux, each replaceable for the process by a test seam.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class FolderRoot {
    Preferences, // $XDG_CONFIG_HOME, else ~/.config
    Library,     // $XDG_DATA_HOME, else ~/.local/share (factory bank and IRs)
    Desktop,     // ~/Desktop when it exists, else ~
    Home,        // $HOME, else the password database
};

// The folder with a trailing slash, or "" when it cannot be determined.
std::string folder_root(FolderRoot root);

// Mount points that stand for other volumes: the folders directly below /media/$USER,
// /run/media/$USER, /media and /mnt (each with a trailing slash).
std::vector<std::string> volume_roots();
// The folders whose subfolders are volumes, most specific first: /media/$USER/,
// /run/media/$USER/, /media/, /mnt/.
std::vector<std::string> volume_parent_folders();

// Test seams: replace a lookup for this process; an empty function restores the default.
void set_folder_root_override(FolderRoot root, std::function<std::string()> lookup);
void set_volume_roots_override(std::function<std::vector<std::string>()> lookup);

} // namespace platform
