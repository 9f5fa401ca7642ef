// Finding an IR file that has moved: the same path on another mounted volume, or the same
// file name in a folder tree. Neither changes anything on disk.
#pragma once

#include <chrono>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// The first existing file made by putting the lost path on another volume (see
// platform::volume_roots), or the lost path unchanged. Paths below "/Volumes/<name>/" (from
// banks saved on other systems) and below the Linux volume folders both count. A lost path
// with "." or ".." components comes back unchanged: it could name a file outside every
// volume. [any thread but audio]
std::string check_other_mac_volumes(const std::string& lost);

// Depth-first search below root for a file named exactly as the lost path's file (backslash
// separators accepted): a folder's files before its subfolders, `depth` levels of subfolders.
// With match_parent the file's folder must also be named as the lost path's folder. Hidden,
// "$..." and recycle-bin folders are skipped, and a folder reached again through a symbolic
// link is not searched twice. Returns the path found, or "". [any thread but audio]
std::string recursive_file_search(std::string lost, std::string root, int depth, bool match_parent);

// Case-insensitive (ASCII letters) ordering; a prefix sorts first. [any thread]
bool stringCompare_for_recursive(const std::string& a, const std::string& b);

namespace platform {

// What one walk may read: a search folder may be as large as /usr, and the walk runs inside
// the host's setChunk.
struct SearchBudget {
    std::size_t entries; // folder entries read, files and folders alike
    std::chrono::steady_clock::duration time;
};
inline constexpr SearchBudget kLostFileSearchBudget{10000, std::chrono::seconds(1)};

// One walk of a folder tree answering any number of lost-file searches in it: a bank with
// dozens of lost paths walks each search folder once, not once per path. The walk visits
// what recursive_file_search(lost, root, depth, match_parent) visits, in its order, and
// remembers where files of the wanted names are. [any thread but audio; the walk can take
// long for a large tree, so never under a lock that the audio or host threads wait on]
class FileNameIndex {
  public:
    // Walks root now, until the budget is spent. With `wanted` empty every file name is
    // remembered; otherwise only those.
    FileNameIndex(std::string root, int depth, const std::set<std::string>& wanted = {},
                  SearchBudget budget = kLostFileSearchBudget);

    // What recursive_file_search(lost, root, depth, match_parent) would have found at the
    // time of the walk, if that file still exists; "" otherwise.
    std::string find(std::string lost, bool match_parent) const;

    std::size_t folders_walked() const { return folders_walked_; }
    std::size_t entries_read() const { return entries_read_; }
    // The folder the walk was reading when its budget ran out; "" when it walked the whole tree.
    const std::string& stopped_in() const { return stopped_in_; }

  private:
    struct Walk;
    void index_folder(const std::string& folder, int depth, Walk& walk);

    std::unordered_map<std::string, std::vector<std::string>> paths_; // name -> paths in search order
    std::size_t folders_walked_ = 0;
    std::size_t entries_read_ = 0;
    std::string stopped_in_;
};

} // namespace platform
