/*
 * Implements the path, string and small file helpers. Folder lookups delegate to folder_root, the
 * path tests use stat and so follow symbolic links, and path splitting works from the last
 * separator found. ReadableFile opens without blocking, checks type and size on the descriptor
 * with fstat, and then switches back to blocking reads. check_text_filter combines Tokenize and
 * to_lower_ascii.
 */
#include "platform/paths.h"

#include "platform/folders.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

std::string GetDesktopPath() {
    return platform::folder_root(platform::FolderRoot::Desktop);
}
std::string GetLibraryPath() {
    return GetLibraryPathRaw();
}
std::string GetLibraryPathRaw() {
    return platform::folder_root(platform::FolderRoot::Library);
}

bool check_file_path(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool check_dir_path(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Returns -1 for an empty path, a failed stat, or a size above INT_MAX, such as a 3 GiB file.
int get_file_size(const std::string& path) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) return -1;
    if (info.st_size < 0 || info.st_size > INT_MAX) return -1;
    return static_cast<int>(info.st_size);
}

// Only the path's tail is lowered, so the extension must be given in lower case. Example:
// "pad.FXB" has 7 characters, and its last four give ".fxb".
bool check_filename_extension(const std::string& path, const std::string& extension) {
    const auto tail_is = [&](std::size_t count) {
        return to_lower_ascii(path.substr(path.size() - count)) == extension;
    };
    if (path.size() >= 5 && tail_is(4)) return true;
    if (path.size() >= 6) return tail_is(5);
    // Paths shorter than five characters match only an empty extension.
    return extension.empty();
}

// A '/' anywhere wins over a backslash: "C:\x/y" gives "C:\x/". With neither, the result is empty.
std::string get_file_path(const std::string& path) {
    size_t pos = path.rfind('/');
    if (pos == std::string::npos) pos = path.rfind('\\');
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string get_file_path_no_slash(const std::string& path) {
    const size_t pos = path.rfind('/');
    return pos == std::string::npos ? std::string() : path.substr(0, pos);
}

std::string get_filename_from_path_mac(const std::string& path) {
    const size_t pos = path.rfind('/');
    return pos == std::string::npos ? std::string() : path.substr(pos + 1);
}

// A path ending in '/' also falls back to the backslash search.
std::string get_filename_from_path(const std::string& path) {
    std::string name = get_filename_from_path_mac(path);
    if (!name.empty()) return name;
    const size_t pos = path.rfind('\\');
    return pos == std::string::npos ? std::string() : path.substr(pos + 1);
}

// "a/b.tar.gz" gives "b.tar". A name without a dot, or starting with its only dot as in ".hidden",
// gives "".
std::string get_filename_from_path_no_ext(const std::string& path) {
    const std::string name = get_filename_from_path(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(0, dot);
}

std::string get_filename_from_path_no_ext_lr_tidy(const std::string& path) {
    std::string name = get_filename_from_path_no_ext(path);
    // "PianoL.wav" gives "Piano", while a short stem such as "KL" keeps its L.
    if (name.size() >= 4 && (name.back() == 'L' || name.back() == 'R')) name.pop_back();
    return name;
}

std::string directory_above(const std::string& path) {
    const size_t pos = path.rfind('/');
    // "/a" gives "/", "a/b" gives "a", and a path without '/' gives "/".
    if (pos == std::string::npos || pos <= 1) return "/";
    return path.substr(0, pos);
}

std::string swap_backslash_for_forwardslash(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string swap_forwardslash_for_backslash(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// "a,,b" with "," gives "a", "", "b"; a trailing delimiter adds a final empty field.
std::vector<std::string> Tokenize(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> fields;
    if (text.empty()) return fields;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find_first_of(delimiters, start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fields;
}

std::string to_lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool check_text_filter(const std::string& name, const std::string& filter) {
    if (filter.empty()) return true;
    const std::string lower_name = to_lower_ascii(name);
    // A filter such as "*pad*" splits into "", "pad", ""; the empty pieces match every name, so
    // only "pad" matters.
    for (const auto& piece : Tokenize(to_lower_ascii(filter), "*"))
        if (lower_name.find(piece) == std::string::npos) return false;
    return true;
}

std::string crop_file_name(const std::string& name, int max) {
    if (name.size() < 6) return {};
    const size_t limit = static_cast<size_t>(max < 3 ? 3 : max);
    if (name.size() <= limit) return name;
    // "abcdefghij" with max 8 keeps "abc", then "...", then the last 5 characters, "fghij".
    return name.substr(0, 3) + "..." + name.substr(name.size() - (limit - 3));
}

namespace platform {

ReadableFile::ReadableFile(const std::string& path, std::int64_t max_bytes) {
    if (path.empty()) return;
    // O_NONBLOCK stops an open on a FIFO without a writer from waiting. O_CLOEXEC keeps the
    // descriptor out of spawned programs.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
        open_error_ = errno;
        // A missing file or a missing folder on the way is Missing; any other errno is Unreadable.
        status_ = open_error_ == ENOENT || open_error_ == ENOTDIR ? Status::Missing : Status::Unreadable;
        return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        status_ = Status::Unreadable;
    } else if (!S_ISREG(info.st_mode)) {
        status_ = Status::NotRegular;
    } else if (info.st_size < 0 || info.st_size > max_bytes) {
        status_ = Status::TooLarge;
    } else {
        // Blocking again for the reads themselves (a regular file never waits anyway).
        const int flags = ::fcntl(fd_, F_GETFL);
        // If F_GETFL fails, the file stays non-blocking, which does not change reads of a regular
        // file.
        if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        size_ = info.st_size;
        status_ = Status::Opened;
        return;
    }
    ::close(fd_);
    fd_ = -1;
}

ReadableFile::~ReadableFile() {
    if (fd_ >= 0) ::close(fd_);
}

// The source keeps its status and size but no longer owns a descriptor.
ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), status_(other.status_),
      open_error_(other.open_error_) {}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed before the other one is taken over.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        status_ = other.status_;
        open_error_ = other.open_error_;
    }
    return *this;
}

std::int64_t ReadableFile::read(void* out, std::int64_t count) {
    if (fd_ < 0 || count < 0) return -1;
    auto* bytes = static_cast<char*>(out);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, bytes + done, static_cast<std::size_t>(count - done));
        // An interrupted read is retried; only other errors give -1.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // End of file ends the loop, and the count so far is returned.
        if (n == 0) break;
        done += n;
    }
    return done;
}

// Uses the size from opening. A file that shrank gives a short read and false; one that grew is
// read only up to the old size.
bool ReadableFile::read_all(std::string& out) {
    out.assign(static_cast<std::size_t>(size_), '\0');
    return read(out.data(), size_) == size_;
}

} // namespace platform

// Compared as doubles, so min(3, 2.5) gives 2.5.
double platform::min(int a, double b) {
    return static_cast<double>(a) < b ? static_cast<double>(a) : b;
}
double platform::max(int a, double b) {
    return static_cast<double>(a) > b ? static_cast<double>(a) : b;
}

void swap_endian_bytes(int& value) {
    value = static_cast<int>(__builtin_bswap32(static_cast<uint32_t>(value)));
}

void swap_endian_bytes(long& value) {
    // Only the low 32 bits are reversed: 0x12345678 becomes 0x78563412, with any upper bits
    // cleared.
    const uint32_t low = static_cast<uint32_t>(static_cast<unsigned long>(value));
    value = static_cast<long>(static_cast<unsigned long>(__builtin_bswap32(low)));
}

void swap_endian_bytes(float& value) {
    value = std::bit_cast<float>(__builtin_bswap32(std::bit_cast<uint32_t>(value)));
}

void write_text_to_file(const std::string& path, const std::string& text) {
    // The "a" mode appends and creates the file when it is missing.
    FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

// Does nothing.
void get_drives_on_system() {}
