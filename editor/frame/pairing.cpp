/*
 * Applies IR file-name rules: finding the left or right partner of a file, recognising a centre
 * file, and stepping to the next or previous audio file of a folder. split cuts a path at its last
 * backslash into a prefix and a name, then cuts the name at its last dot into a stem that keeps
 * the dot and an extension. The pair and centre checks match marker tables against the stem's end.
 * Stepping instead splits at the last slash, lists the folder with std::filesystem, keeps the
 * audio names, sorts them and returns a neighbour.
 */
#include "editor/frame/pairing.h"

#include "platform/paths.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

namespace {

// prefix | stem (up to and with the last ".") | extension.
struct NameParts {
    std::string prefix, stem, extension;
    bool has_dot = false;
};

// "D:\ir\HallL.wav" gives prefix "D:\ir\", stem "HallL." and extension "wav". Without a backslash
// the prefix is the first character, so "HallL.wav" gives prefix "H" and stem "allL.". A name
// without a dot gives a one-character stem, the rest as extension, and has_dot false.
NameParts split(const std::string& path) {
    NameParts p;
    const std::size_t slash = path.rfind('\\');
    const std::size_t prefix_length = slash == std::string::npos ? 1 : slash + 1;
    p.prefix = path.substr(0, prefix_length);
    const std::string examined = path.substr(prefix_length);
    const std::size_t dot = examined.rfind('.');
    if (dot == std::string::npos) {
        p.stem = examined.substr(0, 1);
        p.extension = examined.size() > 1 ? examined.substr(1) : "";
        return p;
    }
    p.has_dot = true;
    p.stem = examined.substr(0, dot + 1);
    p.extension = examined.substr(dot + 1);
    return p;
}

bool ends_with(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// min_stem is the shortest stem that matches, one more than the marker's length, so at least one
// character precedes the marker.
struct Marker {
    std::string_view marker, partner;
    std::size_t min_stem;
};
// Entries are tried in order, and each case form is listed separately.
constexpr std::array<Marker, 10> kMarkers = {{{"L.", "R.", 3},
                                              {"l.", "r.", 3},
                                              {"R.", "L.", 3},
                                              {"r.", "l.", 3},
                                              {"Left.", "Right.", 6},
                                              {"left.", "right.", 6},
                                              {"LEFT.", "RIGHT.", 6},
                                              {"Right.", "Left.", 7},
                                              {"right.", "left.", 7},
                                              {"RIGHT.", "LEFT.", 7}}};

constexpr std::array<std::string_view, 6> kCentreWords = {"centre.", "Centre.", "center.",
                                                          "Center.", "CENTRE.", "CENTER."};

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares the last four and last five characters, lowercased, with the known extensions. A name
// shorter than a tail compares an empty string and cannot match that extension.
bool is_audio_name(const std::string& name) {
    auto tail = [&](std::size_t n) {
        std::string t = name.size() >= n ? name.substr(name.size() - n) : "";
        std::transform(t.begin(), t.end(), t.begin(), lower);
        return t;
    };
    const std::string four = tail(4), five = tail(5);
    return four == ".wav" || four == ".zep" || four == ".aif" || four == ".sd2" || four == ".wir" ||
           five == ".flac" || five == ".aiff" || five == ".sdir";
}

} // namespace

// The stem "HallL." ends with "L." and is at least 3 long, giving the candidate prefix + "HallR."
// + "wav". The first matching marker decides: if check_file_path rejects its candidate, the result
// is empty and no later marker is tried.
std::string check_for_file_pair_file(std::string path) {
    if (path.empty()) return "";
    const NameParts p = split(path);
    if (!p.has_dot) return "";
    for (const Marker& m : kMarkers) {
        if (p.stem.size() < m.min_stem || !ends_with(p.stem, m.marker)) continue;
        const std::string candidate = p.prefix + p.stem.substr(0, p.stem.size() - m.marker.size()) +
                                      std::string(m.partner) + p.extension;
        return check_file_path(candidate) ? candidate : "";
    }
    return "";
}

bool check_for_file_this_is_centre_file(std::string path) {
    if (path.empty()) return false;
    const NameParts p = split(path);
    if (!p.has_dot) return false;
    // "c." needs at least two characters before it. A centre word needs at least one.
    if (p.stem.size() >= 4 && (ends_with(p.stem, "c.") || ends_with(p.stem, "C."))) return true;
    if (p.stem.size() >= 8)
        for (std::string_view word : kCentreWords)
            if (ends_with(p.stem, word)) return true;
    return false;
}

// An error while listing, a folder without audio names, or a name not among them gives an empty
// string. Stepping past either end of the sorted list does too.
std::string get_next_prev_file(std::string path, bool next) {
    if (path.empty()) return "";
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (is_audio_name(entry)) names.push_back(std::move(entry));
    }
    if (ec || names.empty()) return "";
    std::sort(names.begin(), names.end()); // unsigned bytes, case significant
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) return "";
    if (next) {
        const auto after = std::next(found);
        return after == names.end() ? "" : folder + *after;
    }
    return found == names.begin() ? "" : folder + *std::prev(found);
}
