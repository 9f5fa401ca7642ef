// File tests the IR loaders share.
#pragma once

#include <cstdint>
#include <string>

namespace irfile {

// True when the path names an existing file that is not a folder.
bool check_file_path(const std::string& path);

// The file's size in bytes; -1 when it cannot be read.
std::int64_t get_file_size(const std::string& path);

// True when the name ends in `extension` (given in lower case with its dot, four or five
// characters), compared without regard to case: the last four characters are tried when the
// name has at least five, else the last five when it has at least six.
bool check_filename_extension(const std::string& path, const std::string& extension);

} // namespace irfile
