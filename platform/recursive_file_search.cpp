/*
 * Finds a moved file by two routes: swapping the volume prefix of a lost path for each mounted
 * volume root, or a depth-first walk that looks for the lost file's name. The walk visits a
 * folder's files in case-insensitive order before its subfolders, which keep the order the file
 * system gives. It skips excluded names and any folder whose (device, inode) it has already seen.
 * FileNameIndex makes that same walk once under an entry and time budget and records every path of
 * each wanted name. find then picks from those paths as search would.
 */
#include "platform/recursive_file_search.h"

#include "platform/folders.h"
#include "platform/paths.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

struct Listing {
    std::vector<std::string> files;
    // Each name appears once, since the listing drops duplicates as it adds them.
    std::vector<std::string> folders; // in the order the file system delivers them
};

bool excluded_folder(const std::string& name) {
    // These are prefix, case-sensitive tests, so "RECYCLER.BIN" is excluded as well.
    return name.empty() || name[0] == '.' || name[0] == '$' || name.compare(0, 8, "RECYCLER") == 0 ||
           name.compare(0, 25, "System Volume Information") == 0;
}

// The folder's direct entries; an unreadable folder lists nothing. `may_read` is asked before
// each entry; listing stops at its first false.
template <typename MayRead> Listing list_folder(const std::string& folder, MayRead may_read) {
    Listing listing;
    std::error_code error;
    // The first error or the first false from may_read ends the loop, and the entries read so far
    // are kept.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end && may_read();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::string path = folder + "/" + name;
        if (check_dir_path(path)) {
            if (!excluded_folder(name) && std::ranges::find(listing.folders, name) == listing.folders.end())
                listing.folders.push_back(name);
        } else if (check_file_path(path)) {
            listing.files.push_back(name);
        }
    }
    return listing;
}

std::string parent_name(const std::string& path) {
    return get_filename_from_path(get_file_path_no_slash(path));
}

using Visited = std::set<std::pair<dev_t, ino_t>>;

std::string search(const std::string& lost, const std::string& target, const std::string& root, int depth,
                   bool match_parent, Visited& visited) {
    // "" and "/" are never searched, so a root of "/" finds nothing.
    if (root.size() <= 1) return {};
    struct stat info {};
    // Symbolic links may lead back up the tree; a loop of them would make the search explode.
    if (stat(root.c_str(), &info) != 0 || !visited.insert({info.st_dev, info.st_ino}).second) return {};

    Listing listing = list_folder(root, [] { return true; });
    // Sorting makes the first match the same from run to run; folders are not sorted.
    std::ranges::sort(listing.files, stringCompare_for_recursive);
    for (const auto& name : listing.files) {
        if (name != target) continue;
        const std::string candidate = root + "/" + name;
        if (!check_file_path(candidate)) continue;
        // Only folder names are compared, so "/a/IRs/x.wav" matches "/b/IRs/x.wav".
        if (!match_parent || parent_name(lost) == parent_name(candidate)) return candidate;
    }
    if (depth >= 1) {
        for (const auto& folder : listing.folders) {
            std::string found = search(lost, target, root + "/" + folder, depth - 1, match_parent, visited);
            // The first subtree that yields a file wins, and later subfolders are never read.
            if (!found.empty() && check_file_path(found)) return found;
        }
    }
    return {};
}

bool has_dot_component(const std::string& path) {
    for (const auto& component : Tokenize(path, "/"))
        if (component == "." || component == "..") return true;
    return false;
}

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

bool stringCompare_for_recursive(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Only ASCII letters fold, so "abc" sorts before "ABD", while "ab" and "AB" are equivalent
        // and neither sorts first.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

std::string recursive_file_search(std::string lost, std::string root, int depth, bool match_parent) {
    if (lost.find('\\') != std::string::npos) lost = swap_backslash_for_forwardslash(lost);
    // "/x/" would give candidates "/x//name", whose folder name no longer matches.
    root = without_trailing_slashes(root);
    const std::string target = get_filename_from_path(lost);
    if (target.empty()) return {};
    Visited visited;
    return search(lost, target, root, depth, match_parent, visited);
}

std::string check_other_mac_volumes(const std::string& lost) {
    const std::vector<std::string> volumes = platform::volume_roots();
    if (lost.size() < 11 || has_dot_component(lost)) return lost;

    // The folders whose subfolders are volumes; the longest one that holds the lost path
    // tells where the path below its volume begins.
    std::vector<std::string> parents = platform::volume_parent_folders();
    parents.push_back("/Volumes/");
    for (const auto& volume : volumes)
        parents.push_back(get_file_path(without_trailing_slashes(volume)));
    size_t volume_start = 0;
    // The longest parent wins, and parent.size() > 1 stops "/" from matching every path. For
    // "/Volumes/Disk/IR/x.wav", "/Volumes/" gives 9, the next slash is at 13, and the rest is
    // "/IR/x.wav".
    for (const auto& parent : parents)
        if (parent.size() > 1 && lost.compare(0, parent.size(), parent) == 0 && parent.size() > volume_start)
            volume_start = parent.size();
    if (volume_start == 0) return lost;
    const size_t slash = lost.find('/', volume_start);
    // A path that names only the volume itself has no rest to move.
    if (slash == std::string::npos) return lost;
    const std::string rest = lost.substr(slash);

    for (const auto& volume : volumes) {
        // Volumes are tried in the order volume_roots gives them, and the first existing file is
        // returned.
        const std::string candidate = without_trailing_slashes(volume) + rest;
        if (check_file_path(candidate)) return candidate;
    }
    return lost;
}

namespace platform {

struct FileNameIndex::Walk {
    const std::set<std::string>& wanted;
    SearchBudget budget;
    std::chrono::steady_clock::time_point deadline;
    Visited visited;
};

FileNameIndex::FileNameIndex(std::string root, int depth, const std::set<std::string>& wanted,
                             SearchBudget budget) {
    root = without_trailing_slashes(root);
    // The deadline is fixed once here, so the budget covers the whole walk and not each folder.
    Walk walk{wanted, budget, std::chrono::steady_clock::now() + budget.time, {}};
    index_folder(root, depth, walk);
}

// The search's order without its early end, until the budget is spent.
void FileNameIndex::index_folder(const std::string& folder, int depth, Walk& walk) {
    // Once the budget is spent, every later call returns here, so the index holds a leading part
    // of the search order.
    if (folder.size() <= 1 || !stopped_in_.empty()) return;
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !walk.visited.insert({info.st_dev, info.st_ino}).second) return;
    ++folders_walked_;
    // The clock is read only when entries_read_ is 0, 64, 128 and so on, and the entry count is
    // checked on every entry.
    constexpr std::size_t kEntriesPerClockRead = 64;
    Listing listing = list_folder(folder, [&] {
        const bool spent =
            entries_read_ >= walk.budget.entries ||
            (entries_read_ % kEntriesPerClockRead == 0 && std::chrono::steady_clock::now() > walk.deadline);
        if (spent) {
            // The files of this folder listed before the stop are still indexed below.
            stopped_in_ = folder;
            return false;
        }
        ++entries_read_;
        return true;
    });
    std::ranges::sort(listing.files, stringCompare_for_recursive);
    for (const auto& name : listing.files)
        if (walk.wanted.empty() || walk.wanted.count(name) != 0) paths_[name].push_back(folder + "/" + name);
    if (depth < 1) return;
    for (const auto& sub : listing.folders)
        index_folder(folder + "/" + sub, depth - 1, walk);
}

std::string FileNameIndex::find(std::string lost, bool match_parent) const {
    if (lost.find('\\') != std::string::npos) lost = swap_backslash_for_forwardslash(lost);
    const std::string target = get_filename_from_path(lost);
    const auto found = paths_.find(target);
    if (target.empty() || found == paths_.end()) return {};
    for (const auto& candidate : found->second) {
        if (match_parent && parent_name(lost) != parent_name(candidate)) continue;
        // A candidate deleted since the walk is skipped, and the next one in walk order is tried.
        if (check_file_path(candidate)) return candidate;
    }
    return {};
}

} // namespace platform
