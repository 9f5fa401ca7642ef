/*
 * Builds the browser's folder listing with std::filesystem, reads a file's rate, bits, length and
 * channels when its row is shown, and does the scroll and path arithmetic. Rows are numbered
 * folders first, then files, both sorted with stringCompare. Statistics are kept in a map by row
 * number; each lookup first drops rows outside the page, so at most fifteen are kept.
 * location_menu_texts turns the saved and search location settings into the texts of the location
 * submenus.
 */
#include "editor/browser/file_browser_model.h"

#include "editor/browser/file_name_rules.h"
#include "irfile/wir.h"
#include "platform/paths.h"
#include "plugin/ir_export.h"
#include "platform/settings.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace browser {

namespace {

// Folders the listing never shows (system and recycle folders of other systems).
bool hidden_folder(const std::string& name) {
    // Names are matched by prefix, so any folder whose name begins with "RECYCLER" or "System
    // Volume Information" is hidden, as is any name starting with "." or "$".
    return name.empty() || name[0] == '.' || name[0] == '$' || name.compare(0, 8, "RECYCLER") == 0 ||
           name.compare(0, 25, "System Volume Information") == 0;
}

std::string format(const char* pattern, double value) {
    char text[64];
    // The 64-byte buffer cuts longer texts short; snprintf always ends them with NUL.
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string bit_text(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
        return "16";
    case SF_FORMAT_PCM_24:
        return "24";
    case SF_FORMAT_PCM_32:
    // Float data is counted as 32 bits; every other sample format shows "---".
    case SF_FORMAT_FLOAT:
        return "32";
    default:
        return kNoStatistic;
    }
}

// The stream description, or nullopt when the file cannot be described. The name is opened
// once, without waiting, and only a regular file is read: a FIFO or a device swapped in under
// a listed name is refused at once, never waited on.
std::optional<SF_INFO> describe(const std::string& path) {
    SF_INFO info{};
    if (check_filename_extension(path, ".wir")) {
        // ".wir" files are described by their own reader; a non-zero result means no description.
        if (irfile::populate_wir_sndfile_stats(path, &info) != 0) return std::nullopt;
        return info;
    }
    // Any size: only the header is read.
    platform::ReadableFile file(path, INT64_MAX);
    if (!file.is_open()) return std::nullopt;
    irfile::SoundStream stream;
    stream.open_file(std::move(file));
    if (!stream.is_open()) return std::nullopt;
    return stream.info();
}

} // namespace

FileStatistics read_file_statistics(const std::string& path) {
    const std::optional<SF_INFO> info = describe(path);
    // A zero rate or channel count gives all four "---", which also keeps the length from dividing
    // by zero.
    if (!info || info->samplerate <= 0 || info->channels <= 0) return {};
    FileStatistics stats;
    // 44100 Hz gives "44.1"; 88200 frames at 44100 Hz give a length of "2.000".
    stats.rate = format("%.1f", info->samplerate / 1000.0);
    stats.length = format(
        "%.3f", static_cast<double>(static_cast<float>(info->frames) / static_cast<float>(info->samplerate)));
    stats.channels = std::to_string(info->channels);
    stats.bits = bit_text(info->format);
    return stats;
}

std::string folder_of_file(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "/a/b.wav" gives "/a"; a path with no "/" gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string root_folder() {
    return kRootFolder;
}

std::string join_path(const std::string& folder, const std::string& name) {
    // The root gets no second slash: "/" and "x" give "/x", while "/a" and "x" give "/a/x".
    return folder == kRootFolder ? folder + name : folder + "/" + name;
}

void FileBrowserModel::populate(const std::optional<std::string>& filter) {
    folder_names.clear();
    file_names.clear();
    statistics_.clear();
    // The vectors are cleared first, so a path shorter than two characters other than the root,
    // such as "", lists nothing.
    if (browser_path.size() < 2 && browser_path != kRootFolder) return;
    std::string filter_text = filter.value_or("");
    if (filter_text == kFilterPlaceholder) filter_text.clear();

    std::error_code error;
    std::filesystem::directory_iterator it(browser_path, error), end;
    // A failure to open or to advance stops the loop quietly, keeping the rows gathered so far.
    for (; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code type_error; // the entry's type comes with the listing; links are followed
        if (it->is_directory(type_error)) {
            if (!hidden_folder(name)) folder_names.push_back(name);
            continue;
        }
        // The filter applies to files only; folders are listed unless hidden.
        if (!check_text_filter(name, filter_text)) continue;
        if (plugin::render::is_audio_file_name(name) && name[0] != '.') file_names.push_back(name);
    }
    std::sort(file_names.begin(), file_names.end(), stringCompare);
    std::sort(folder_names.begin(), folder_names.end(), stringCompare);
}

const std::string& FileBrowserModel::row_name(int k) const {
    const auto folders = static_cast<int>(folder_names.size());
    // Rows below the folder count are folders, the rest are files; at() throws for a row outside
    // both.
    return k < folders ? folder_names.at(static_cast<size_t>(k))
                       : file_names.at(static_cast<size_t>(k - folders));
}

std::string FileBrowserModel::row_path(int k) const {
    return join_path(browser_path, row_name(k));
}

const FileStatistics& FileBrowserModel::statistics(int k) {
    static const FileStatistics kNone;
    if (!is_file_row(k)) return kNone;
    // Rows that scrolled off the page are forgotten.
    std::erase_if(statistics_, [&](const auto& kept) {
        // With offset 15 only rows 15 to 29 stay; the eviction runs before the lookup, so a row
        // just scrolled back to is read again.
        return kept.first < scroll_offset || kept.first >= scroll_offset + kVisibleRows;
    });
    auto found = statistics_.find(k);
    // The reader runs only on a miss, so each shown row's file is opened once while it stays on
    // the page.
    if (found == statistics_.end()) found = statistics_.emplace(k, read_statistics_(row_path(k))).first;
    return found->second;
}

int FileBrowserModel::max_offset() const {
    // 40 rows give 25; 15 rows or fewer give 0.
    return std::max(rows() - kVisibleRows, 0);
}

float FileBrowserModel::slider_position() const {
    const int span = max_offset();
    // Offset 5 of 25 gives 0.8; with nothing to scroll the slider sits at the top.
    return span == 0 ? 1.0f : 1.0f - static_cast<float>(scroll_offset) / static_cast<float>(span);
}

void FileBrowserModel::scroll_to_slider(float value) {
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    // The slider runs opposite to the offset: 1 gives 0, 0 gives max_offset, and 0.5 of 25 gives
    // 12.5, truncated to 12.
    scroll_offset = static_cast<int>(static_cast<float>(max_offset()) * (1.0f - clamped));
    scroll_offset = std::clamp(scroll_offset, 0, max_offset());
}

void FileBrowserModel::scroll_up() {
    scroll_offset = std::max(scroll_offset - 1, 0);
}

void FileBrowserModel::scroll_down() {
    // With fewer than fifteen rows the offset stays as it is.
    if (rows() >= kVisibleRows) scroll_offset = std::min(scroll_offset + 1, rows() - kVisibleRows);
}

void FileBrowserModel::go_to_parent() {
    browser_path = directory_above(browser_path);
}

namespace {
std::string numbered(const char* pattern, int n, const std::string& text = {}) {
    // Texts longer than the 400-byte buffer are cut short by snprintf.
    char buffer[400];
    if (text.empty())
        std::snprintf(buffer, sizeof buffer, pattern, n);
    else
        std::snprintf(buffer, sizeof buffer, pattern, n, text.c_str());
    return buffer;
}
} // namespace

LocationMenuTexts location_menu_texts(const SettingReader& saved, const SettingReader& search) {
    LocationMenuTexts texts;
    for (int n = 0; n < kSavedLocations; ++n) {
        const auto i = static_cast<size_t>(n);
        const std::string empty = numbered("%d: Empty", n + 1);
        // Load and delete entries start as "n: Empty" (slot from 1) and are replaced only for a
        // folder that exists.
        texts.load[i] = texts.remove_saved[i] = empty;
        try {
            const std::string folder = saved(n);
            if (!folder.empty() && check_dir_path(folder)) {
                texts.load[i] = numbered("%d: %s", n + 1, folder);
                texts.remove_saved[i] = numbered("%d: Delete %s", n + 1, folder);
                texts.save[i] = numbered("Save As User %d (%s)", n + 1, folder);
            } else {
                // A saved slot that is empty or whose folder has gone offers to save into an empty
                // slot; when the read throws, the save entry stays nullopt and its menu entry is
                // left unchanged.
                texts.save[i] = numbered("Save As User %d (empty)", n + 1);
            }
        } catch (const std::exception&) {
            // An absent value shows as empty; the save entry keeps its text.
        }
        // Search entries follow the same rule; a read that throws leaves both as "n: Empty".
        texts.search[i] = texts.remove_search[i] = empty;
        try {
            const std::string folder = search(n);
            if (!folder.empty() && check_dir_path(folder)) {
                texts.search[i] = numbered("%d: %s", n + 1, folder);
                texts.remove_search[i] = numbered("Delete %d (%s)", n + 1, folder);
            }
        } catch (const std::exception&) {
        }
    }
    return texts;
}

} // namespace browser
