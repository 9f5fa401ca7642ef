// The measured planner's wisdom cache file: FFTW's wisdom text under a first line that names
// the format and holds a 64-bit FNV-1a hash of that text. FFTW's importer aborts the process
// on some damaged entries (a flags number wider than its bit field fails an assertion), so
// only wisdom the plug-in wrote, intact, in the form FFTW's exporter writes and with every
// flags number within its field, is ever handed to it; anything else (damaged, truncated, an
// older file without the line, or a whole file whose numbers FFTW cannot hold) counts as no
// wisdom and is replaced at the next save.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vecops {

// The file's contents for the wisdom text. [any thread]
std::string sealed_wisdom(std::string_view wisdom);
// The wisdom text of the contents when the first line is this format's, its hash matches the
// rest and every entry's numbers fit FFTW's flag fields; nothing otherwise. [any thread]
std::optional<std::string> unsealed_wisdom(std::string_view contents);

// The checked wisdom of a regular file of plausible size; nothing for anything else, nor for a
// file reached through another user's link in a shared folder. Opened without blocking, so that
// a FIFO in its place never waits for a writer. [any thread but audio]
std::optional<std::string> read_wisdom_file(const std::string& path);
// Writes the sealed wisdom to a temporary file beside the path (making its folder by the rules a
// write obeys: nothing is made where another user's link points), then renames it over the
// path: a reader never sees half a file. A path taken by something other than a regular file
// (a folder, a FIFO) is left alone. [any thread but audio]
void write_wisdom_file(const std::string& path, std::string_view wisdom);

} // namespace vecops
