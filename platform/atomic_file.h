// Replacing a file through a temporary file beside it and a rename: a reader, and the file
// after a failed or interrupted write (a full disk, the file-size limit, a crash), sees the old
// file or the new one, never part of one.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// One replacement. The constructor creates the temporary file next to the target (the target
// of a symbolic link, so that the link survives); the caller writes through descriptor(), then
// commit() makes it the target. Without a successful commit the temporary file is removed and
// the target is untouched. An existing target keeps its permission bits; a new one gets 0666
// less the creation mask. [any thread, never the audio thread]
class AtomicFileReplacement {
  public:
    explicit AtomicFileReplacement(const std::string& path);
    ~AtomicFileReplacement();
    AtomicFileReplacement(const AtomicFileReplacement&) = delete;
    AtomicFileReplacement& operator=(const AtomicFileReplacement&) = delete;

    // False when the temporary file could not be created (no folder, no permission).
    bool is_open() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    // Appends every byte (retrying short writes); false on a write error, a write that would
    // cross the process's file-size limit among them (platform/limited_write.h).
    bool write(const void* data, std::size_t size);
    // Flushes, closes and renames over the target; false, with the target untouched, when any
    // step fails (a late write error shows at the flush or the close).
    bool commit();

  private:
    void discard();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    std::size_t written_ = 0;
    bool failed_ = false;
};

// Writes the bytes to a temporary file beside the target and renames it over the target, so
// that a reader sees the old or the new file, never part of one. A symbolic link is followed
// (the link stays); an existing file keeps its permission bits, a new one gets the usual
// 0666 reduced by the creation mask. false, with the target untouched, when anything fails.
// [any thread, never the audio thread]
bool replace_file_atomically(const std::string& path, const std::string& bytes);

} // namespace platform
