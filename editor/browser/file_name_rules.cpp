#include "editor/browser/file_name_rules.h"

#include "platform/paths.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace {

// A path seen by the pairing rules: prefix, then the stem (ending in its last ".") and the
// extension. The last "." may lie in a folder name: "SetL.old/impulse" pairs with
// "SetR.old/impulse". `has_extension` is false when the examined text has no ".".
struct SplitPath {
    std::string prefix;
    std::string stem;
    std::string extension;
    bool has_extension = false;
};

SplitPath split_for_markers(const std::string& path) {
    SplitPath split;
    const size_t backslash = path.rfind('\\');
    const size_t prefix_length = backslash == std::string::npos ? 1 : backslash + 1;
    split.prefix = path.substr(0, prefix_length);
    const std::string examined = path.substr(std::min(prefix_length, path.size()));
    const size_t dot = examined.rfind('.');
    if (dot == std::string::npos) {
        split.stem = examined.substr(0, std::min<size_t>(1, examined.size()));
        split.extension = examined.substr(split.stem.size());
        return split;
    }
    split.stem = examined.substr(0, dot + 1);
    split.extension = examined.substr(dot + 1);
    split.has_extension = true;
    return split;
}

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

struct Marker {
    std::string_view marker;
    std::string_view partner;
    size_t min_stem;
};

// Tested in this order; the first that matches decides.
constexpr std::array<Marker, 10> kMarkers = {{
    {"L.", "R.", 3},
    {"l.", "r.", 3},
    {"R.", "L.", 3},
    {"r.", "l.", 3},
    {"Left.", "Right.", 6},
    {"left.", "right.", 6},
    {"LEFT.", "RIGHT.", 6},
    {"Right.", "Left.", 7},
    {"right.", "left.", 7},
    {"RIGHT.", "LEFT.", 7},
}};

constexpr size_t kShortCentreStem = 4;
constexpr size_t kLongCentreStem = 8;
constexpr std::array<std::string_view, 2> kShortCentreMarkers = {"c.", "C."};
constexpr std::array<std::string_view, 6> kCentreWords = {"centre.", "Centre.", "center.",
                                                          "Center.", "CENTRE.", "CENTER."};
// The order in which a set's centre file is looked for.
constexpr std::array<std::string_view, 6> kCentreCandidates = {"Center.", "Centre.", "CENTER.",
                                                               "CENTRE.", "center.", "centre."};

signed char lower_signed(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return static_cast<signed char>(c);
}

} // namespace

std::string check_for_file_pair_file(std::string path) {
    if (path.empty()) return {};
    const SplitPath split = split_for_markers(path);
    if (!split.has_extension) return {};
    for (const Marker& m : kMarkers) {
        if (split.stem.size() < m.min_stem || !ends_with(split.stem, m.marker)) continue;
        const std::string candidate = split.prefix +
                                      split.stem.substr(0, split.stem.size() - m.marker.size()) +
                                      std::string(m.partner) + split.extension;
        return check_file_path(candidate) ? candidate : std::string();
    }
    return {};
}

bool check_for_file_this_is_centre_file(std::string path) {
    if (path.empty()) return false;
    const SplitPath split = split_for_markers(path);
    if (!split.has_extension) return false;
    if (split.stem.size() >= kShortCentreStem)
        for (auto marker : kShortCentreMarkers)
            if (ends_with(split.stem, marker)) return true;
    if (split.stem.size() >= kLongCentreStem)
        for (auto word : kCentreWords)
            if (ends_with(split.stem, word)) return true;
    return false;
}

bool check_for_file_centre_file(std::string path) {
    if (path.empty()) return false;
    const SplitPath split = split_for_markers(path);
    if (!split.has_extension || split.stem.size() < kShortCentreStem) return false;
    const std::string short_base = split.prefix + split.stem.substr(0, split.stem.size() - 2);
    for (auto marker : kShortCentreMarkers)
        if (check_file_path(short_base + std::string(marker) + split.extension)) return true;
    if (split.stem.size() >= kLongCentreStem) {
        const std::string long_base = split.prefix + split.stem.substr(0, split.stem.size() - 7);
        for (auto word : kCentreCandidates)
            if (check_file_path(long_base + std::string(word) + split.extension)) return true;
    }
    return false;
}

bool stringCompare(const std::string& a, const std::string& b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const signed char x = lower_signed(a[i]), y = lower_signed(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}
