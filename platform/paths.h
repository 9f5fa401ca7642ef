// Paths, strings and small file helpers. No state; paths are POSIX paths, and some helpers
// also accept the backslash as a separator (paths written on other systems).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- Folder lookups, each ending in "/" (or "" when the folder cannot be determined).
// [any thread]
std::string GetDesktopPath();    // ~/Desktop when it exists, else ~
std::string GetLibraryPath();    // same as GetLibraryPathRaw()
std::string GetLibraryPathRaw(); // $XDG_DATA_HOME, else ~/.local/share

// ---- Path tests (symbolic links followed). [any thread]
// Exists and is a regular file: never a folder, FIFO, socket or device, which no reader can
// take (opening a FIFO blocks until a writer comes).
bool check_file_path(const std::string& path);
bool check_dir_path(const std::string& path); // exists and is a folder
// Size in bytes; -1 when the file cannot be read or is larger than INT_MAX (callers treat
// anything below 1 as an error, so a size must never wrap).
int get_file_size(const std::string& path);
// True when the name ends in `extension` (given in lower case with its dot, four or five
// characters), compared without regard to case: the last four characters are tried when the
// name has at least five, else the last five when it has at least six.
bool check_filename_extension(const std::string& path, const std::string& extension);

// ---- Path splitting; "last" means the rightmost occurrence. [any thread]
std::string get_file_path(const std::string& path);              // up to and with the last "/" (else "\")
std::string get_file_path_no_slash(const std::string& path);     // before the last "/"
std::string get_filename_from_path_mac(const std::string& path); // after the last "/"; "" without one
std::string get_filename_from_path(const std::string& path);     // the above, else after the last "\"
std::string get_filename_from_path_no_ext(const std::string& path);
// The name without extension, less a final upper-case L or R when it has 4 characters or more.
std::string get_filename_from_path_no_ext_lr_tidy(const std::string& path);
// Before the last "/"; "/" when that would be empty or one character, or without a "/".
std::string directory_above(const std::string& path);
std::string swap_backslash_for_forwardslash(std::string path);
std::string swap_forwardslash_for_backslash(std::string path);

// ---- Strings. [any thread]
// Fields separated by any one of the delimiters; empty fields are kept; "" gives no fields.
std::vector<std::string> Tokenize(const std::string& text, const std::string& delimiters);
// Case-insensitive (ASCII letters only): true when every "*"-separated piece of the filter
// occurs in the name; an empty filter passes every name.
bool check_text_filter(const std::string& name, const std::string& filter);
// Names under 6 characters give ""; longer than max: first 3, "...", last max - 3
// characters. A max below 3 is taken as 3.
std::string crop_file_name(const std::string& name, int max);
// ASCII-only lower-casing: bytes of 128 and above are left alone, whatever the locale.
std::string to_lower_ascii(std::string text);

namespace platform {

// A file opened for reading only when it is a regular file of at most a given size. The open
// never blocks (a FIFO or a device in place of a file is refused, not waited on), and the
// checks are made on the opened descriptor, so the file cannot be swapped in between.
// [any thread, never the audio thread]
class ReadableFile {
  public:
    enum class Status {
        Opened,
        Missing,    // nothing at the path (or no path)
        NotRegular, // a folder, FIFO, socket or device
        TooLarge,   // larger than the caller's cap
        Unreadable, // no permission or another open error
    };

    ReadableFile() = default;
    ReadableFile(const std::string& path, std::int64_t max_bytes);
    ~ReadableFile();
    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&& other) noexcept;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    Status status() const { return status_; }
    bool is_open() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    std::int64_t size() const { return size_; } // bytes, from the opened file
    // The errno of the failed open (Missing, Unreadable); 0 otherwise.
    int open_error() const { return open_error_; }
    // Reads up to `count` bytes from the current position into `out`, stopping early only at
    // the end of the file; the number read, or -1 on an I/O error.
    std::int64_t read(void* out, std::int64_t count);
    // The whole file (size() bytes); false on an I/O error or a file that shrank meanwhile.
    bool read_all(std::string& out);

  private:
    int fd_ = -1;
    std::int64_t size_ = 0;
    Status status_ = Status::Missing;
    int open_error_ = 0;
};

// Kept out of the global namespace so that they never compete with std::min/std::max.
double min(int a, double b);
double max(int a, double b);
} // namespace platform

// ---- Bytes and files. [any thread]
void swap_endian_bytes(int& value);   // reverses the four bytes (FXB numbers are big-endian)
void swap_endian_bytes(long& value);  // the low four bytes, stored zero-extended
void swap_endian_bytes(float& value); // the float's four bytes
// Appends the text and a line feed; nothing happens when the file cannot be opened.
void write_text_to_file(const std::string& path, const std::string& text);
void get_drives_on_system();
