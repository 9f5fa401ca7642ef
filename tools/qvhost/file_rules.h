// The rules qvhost keeps for the files a line names: it never writes a file the line reads,
// never waits on a FIFO or a device where a file is expected, and finds a file it cannot write
// before anything runs.
#pragma once

#include "platform/paths.h"

#include <filesystem>
#include <string>

namespace qvhost {

// Where a write of `path` lands: the path made absolute, the links of its existing part
// resolved, "." and ".." taken out (the path a file not written yet will have); through a
// dangling link, the file the link names.
std::filesystem::path where_written(const std::string& path);

// Whether two paths name the same file: by device and inode when both exist (any name, a
// symbolic or hard link, a bind mount), else, for a file not written yet, by the paths made
// absolute, with the links of their existing folders resolved and "." and ".." taken out; a
// dangling link by the path of the file it names, where a write through it lands.
bool same_file(const std::string& a, const std::string& b);

// Who reads a file, as a refusal says it.
inline constexpr const char* kReadByTheLine = "the line reads";

// Throws std::runtime_error when `output` is (same_file) `read`, a file that `reader` ("the
// line reads", ...) as `role` ("the input file", "IR file A", ...): an output replaces its file
// only when whole, but the file read would be gone with it.
void refuse_writing_over(const std::string& output, const std::string& role, const std::string& read,
                         const std::string& reader);

// Throws std::runtime_error when `output` cannot be written where the write lands (beside the
// file, or beside the file a link names): the write refuses it (platform::write_target: another
// user's link in a shared folder, a folder, FIFO, socket or device in its place), or its folder
// is missing or not writable.
void refuse_unwritable_output(const std::string& output);

// Opens a file the tool reads (IN, a load-* file) as the plug-in opens its files: a regular
// file only, so that a FIFO or a device in its place is refused, never waited on. Throws
// std::runtime_error "cannot read PATH: REASON".
platform::ReadableFile open_regular_file(const std::string& path);

} // namespace qvhost
