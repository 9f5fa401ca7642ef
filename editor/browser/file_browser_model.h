// The IR file browser's listing: the folder shown, its sub-folders and IR audio files with
// their statistics, the scroll position over the fifteen visible rows and the parent rule.
// Independent of the views. A listing holds names only: a file is opened for its statistics
// when its row is shown, and only the shown rows' statistics are kept, so a folder of any
// size costs one directory read and at most a page of opened files per refresh.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace browser {

constexpr int kVisibleRows = 15;
constexpr int kSavedLocations = 10;
constexpr const char* kFilterPlaceholder = "File Filter Text";
constexpr const char* kNoStatistic = "---";
// The root of the folder tree: the parent of every top-level folder, and "Local Drives".
constexpr const char* kRootFolder = "/";

// The four statistics texts of one file (or "---" in each).
struct FileStatistics {
    std::string rate = kNoStatistic;
    std::string bits = kNoStatistic;
    std::string length = kNoStatistic;
    std::string channels = kNoStatistic;
};

// Reads the statistics of a regular file with a supported extension; "---" in all four when
// it is not a regular file or cannot be opened. The name is opened once and never waited on
// (a FIFO swapped in under it is refused). [any thread]
FileStatistics read_file_statistics(const std::string& path);

using StatisticsReader = std::function<FileStatistics(const std::string& path)>;

// The folder of a file path (the text before its last "/"); "" when there is none.
std::string folder_of_file(const std::string& path);

// The root folder as a string (kept out of line: GCC 12 warns falsely on assigning the literal).
std::string root_folder();

// "path/name", without doubling the root's "/".
std::string join_path(const std::string& folder, const std::string& name);

// [UI] unless marked.
class FileBrowserModel {
  public:
    // The listing: rebuilds every row vector from the browser path. `filter` is the filter
    // field's text, or nullopt when there is no filter field (every file passes); the
    // placeholder text counts as empty.
    void populate(const std::optional<std::string>& filter);

    int rows() const { return static_cast<int>(folder_names.size() + file_names.size()); }
    bool is_folder_row(int k) const { return k >= 0 && k < static_cast<int>(folder_names.size()); }
    bool is_file_row(int k) const { return k >= static_cast<int>(folder_names.size()) && k < rows(); }
    // The largest scroll offset: max(rows - 15, 0).
    int max_offset() const;
    // The slider's position for the offset: 1 - offset / max_offset, and 1 when that is 0.
    float slider_position() const;
    // Scroll controls: the slider (value 1 at the top), the up and the down button.
    void scroll_to_slider(float value);
    void scroll_up();
    void scroll_down();

    // Row k (0 <= k < rows()): its name, its path and, for a file, its statistics ("---" for a
    // folder), read when first asked for while the row is on the page.
    const std::string& row_name(int k) const;
    std::string row_path(int k) const;
    const FileStatistics& statistics(int k);
    // How many rows' statistics are kept (the visible ones at most).
    size_t kept_statistics() const { return statistics_.size(); }
    // Where statistics come from (the file reader unless replaced).
    void set_statistics_reader(StatisticsReader reader) { read_statistics_ = std::move(reader); }

    // The parent folder: the text before the last "/", the root for a top-level folder or an
    // empty path; the root's parent is the root.
    void go_to_parent();

    std::string browser_path;
    std::vector<std::string> folder_names;
    std::vector<std::string> file_names;
    int scroll_offset = 0;

  private:
    StatisticsReader read_statistics_ = read_file_statistics;
    // Statistics of file rows on the page, by row.
    std::map<int, FileStatistics> statistics_;
};

// Entry texts of the location submenus: 577 load, 581 delete and 580 save (saved locations),
// 578 set and 579 delete (search locations). nullopt leaves the entry as it is.
struct LocationMenuTexts {
    std::array<std::string, kSavedLocations> load;
    std::array<std::string, kSavedLocations> remove_saved;
    std::array<std::optional<std::string>, kSavedLocations> save;
    std::array<std::string, kSavedLocations> search;
    std::array<std::string, kSavedLocations> remove_search;
};

// Reads setting n; throws when the value is absent.
using SettingReader = std::function<std::string(int n)>;
// The texts from the saved-location and search-location settings. [UI]
LocationMenuTexts location_menu_texts(const SettingReader& saved, const SettingReader& search);

} // namespace browser
