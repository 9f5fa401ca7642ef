/*
 * Decides, before anything runs, whether an output path may be written. where_written finds the
 * file a write of a path would land on, and same_file compares two paths by inode or by that
 * landing place. The two refuse functions use these and throw std::runtime_error with a message
 * that names the output. open_regular_file opens an input through platform::ReadableFile and turns
 * each failing status into its own message.
 */
#include "tools/qvhost/file_rules.h"

#include "platform/atomic_file.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <unistd.h>

namespace qvhost {

namespace {

// Any error, such as a folder on the path that cannot be searched, counts as the file not
// existing.
bool exists(const std::string& path) {
    std::error_code unknown;
    return std::filesystem::exists(path, unknown);
}

} // namespace

std::filesystem::path where_written(const std::string& path) {
    const std::string target = platform::write_target(path).path;
    std::error_code unknown;
    const std::filesystem::path absolute = std::filesystem::absolute(target, unknown);
    // When the path cannot be made absolute, the target is only normalised, so comparisons still
    // work on the text of the path.
    if (unknown) return std::filesystem::path(target).lexically_normal();
    // weakly_canonical resolves the links of the part that exists and keeps the rest as written,
    // so a file not created yet still gets the path it will have.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, unknown);
    return unknown ? absolute.lexically_normal() : resolved;
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code unknown;
    // equivalent reports an error and false when either path is missing; that case falls through
    // to the checks below.
    if (std::filesystem::equivalent(a, b, unknown)) return true;
    if (exists(a) && exists(b)) return false; // two files, each with its own inode
    // Reached when at most one of the two exists: for example, a new out.wav and dir/../out.wav
    // both land on the same absolute path and compare equal.
    return where_written(a) == where_written(b);
}

void refuse_writing_over(const std::string& output, const std::string& role, const std::string& read,
                         const std::string& reader) {
    if (same_file(output, read))
        throw std::runtime_error("cannot write " + output + ": it is " + role + " " + read + ", which " +
                                 reader + "; choose another output file");
}

void refuse_unwritable_output(const std::string& output) {
    if (output.empty()) throw std::runtime_error("cannot write \"\": no file is named");
    // As every write of the plug-in refuses it: another user's link in a shared folder, or a
    // folder, FIFO, socket or device where the file would be.
    if (const std::string refusal = platform::write_target(output).refusal; !refusal.empty())
        throw std::runtime_error("cannot write " + output + ": " + refusal);
    // A file is written beside the file it replaces, the one a link names when it is a link.
    const std::filesystem::path folder = where_written(output).parent_path();
    std::error_code unknown;
    // An error while checking counts as there being no folder.
    if (!std::filesystem::is_directory(folder, unknown))
        throw std::runtime_error("cannot write " + output + ": there is no folder " + folder.string());
    // W_OK is needed to create the new file in the folder and X_OK to reach names inside it; both
    // are checked for the process's real user.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw std::runtime_error("cannot write " + output + ": the folder " + folder.string() +
                                 " is not writable");
}

platform::ReadableFile open_regular_file(const std::string& path) {
    // The largest int64 as the size limit, so size is not a reason to refuse here; TooLarge still
    // shares the generic message below.
    platform::ReadableFile file(path, std::numeric_limits<std::int64_t>::max());
    using Status = platform::ReadableFile::Status;
    switch (file.status()) {
    case Status::Opened:
        return file;
    case Status::Missing:
        throw std::runtime_error("cannot read " + path + ": not found");
    case Status::NotRegular:
        throw std::runtime_error("cannot read " + path + ": not a regular file (a folder, FIFO or device)");
    case Status::TooLarge:
    case Status::Unreadable:
        break;
    }
    // Reached for TooLarge and Unreadable, and for any status the switch does not name.
    throw std::runtime_error("cannot read " + path + ": no permission, or another error opening it");
}

} // namespace qvhost
