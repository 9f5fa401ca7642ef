// Paths, strings and small file helpers. No state; paths are POSIX paths, and some helpers
// also accept the backslash as a separator (paths written on other systems).
#pragma once

#include <string>
#include <vector>

// ---- Folder lookups, each ending in "/" (or "" when the folder cannot be determined).
// [any thread]
std::string GetDesktopPath();    // ~/Desktop when it exists, else ~
std::string GetLibraryPath();    // same as GetLibraryPathRaw()
std::string GetLibraryPathRaw(); // $XDG_DATA_HOME, else ~/.local/share

// ---- Path tests (symbolic links followed). [any thread]
bool check_file_path(const std::string& path); // exists and is not a folder
bool check_dir_path(const std::string& path);  // exists and is a folder
// Size in bytes; -1 when the file cannot be read or is larger than INT_MAX (callers treat
// anything below 1 as an error, so a size must never wrap).
int get_file_size(const std::string& path);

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
