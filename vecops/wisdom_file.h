// The measured planner's wisdom cache file: FFTW's wisdom text under a first line that names
// the format and holds a 64-bit FNV-1a hash of that text. FFTW's importer aborts the process
// on some damaged entries (a flags word out of range fails an assertion), so only wisdom the
// plug-in wrote, intact, is ever handed to it; anything else (damaged, truncated, or an older
// file without the line) counts as no wisdom and is replaced at the next save.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vecops {

// The file's contents for the wisdom text. [any thread]
std::string sealed_wisdom(std::string_view wisdom);
// The wisdom text of the contents when the first line is this format's and its hash matches
// the rest; nothing otherwise. [any thread]
std::optional<std::string> unsealed_wisdom(std::string_view contents);

// The checked wisdom of a regular file of plausible size; nothing for anything else. Opened
// without blocking, so that a FIFO in its place never waits for a writer. [any thread but audio]
std::optional<std::string> read_wisdom_file(const std::string& path);
// Writes the sealed wisdom to a temporary file beside the path (making its folder), then
// renames it over the path: a reader never sees half a file. A path taken by something other
// than a regular file (a folder, a FIFO) is left alone. [any thread but audio]
void write_wisdom_file(const std::string& path, std::string_view wisdom);

} // namespace vecops
