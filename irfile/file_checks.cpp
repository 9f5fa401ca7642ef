/*
 * Path tests over POSIX access and stat, plus a case-insensitive comparison of a name's suffix.
 */
#include "irfile/file_checks.h"

#include <cctype>
#include <sys/stat.h>
#include <unistd.h>

namespace irfile {

bool check_file_path(const std::string& path) {
    if (path.empty() || access(path.c_str(), F_OK) != 0) return false;
    struct stat info {};
    // stat then rules out folders, so anything else that exists passes.
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::int64_t get_file_size(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

namespace {
std::string lower_tail(const std::string& name, std::size_t count) {
    std::string tail = name.substr(name.size() - count);
    for (char& ch : tail)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return tail;
}
} // namespace

bool check_filename_extension(const std::string& path, const std::string& extension) {
    // Example: "ir.WAV" has six characters and its last four, lowered to ".wav", match; for
    // ".flac" the four-character tail fails and the five-character tail is tried.
    if (path.size() >= 5 && lower_tail(path, 4) == extension) return true;
    if (path.size() >= 6) return lower_tail(path, 5) == extension;
    // Names shorter than five characters match only an empty extension.
    return extension.empty();
}

} // namespace irfile
