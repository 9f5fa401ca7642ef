// Replacing a file through a temporary file beside it and a rename: a reader, and the file
// after a failed or interrupted write (a full disk, the file-size limit, a crash), sees the old
// file or the new one, never part of one.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Where a write to a path lands, and whether the write may go there.
struct WriteTarget {
    // The file the write replaces or makes: the file a symbolic link names, followed through
    // every link on the way (a folder's too) and every link in a row (to where a dangling one
    // points, relative to its folder), so that a link survives the write and is never replaced
    // by a file; `path` itself where no link is met, for a loop of links and for a refusal.
    std::string path;
    // Why the write may not go there, naming what is in the way; "" when it may. A link that
    // another user left in a shared folder (sticky and writable by all, as /tmp) is not
    // followed, as the kernel's protected_symlinks rule has it whatever the machine's setting:
    // another user could aim it anywhere the writer may write. A folder, FIFO, socket or
    // device in the file's place is never replaced by a file.
    std::string refusal;
};

// [any thread, never the audio thread]
WriteTarget write_target(const std::string& path);

// One replacement. The constructor creates the temporary file next to the target (the target
// of a symbolic link, so that the link survives); the caller writes through descriptor(), then
// commit() makes it the target. Without a successful commit the temporary file is removed and
// the target is untouched. A target write_target refuses is never opened (errno EACCES, as
// the kernel refuses such a link). An existing target keeps its permission bits; a new one gets 0666
// less the creation mask. [any thread, never the audio thread]
class AtomicFileReplacement {
  public:
    explicit AtomicFileReplacement(const std::string& path);
    ~AtomicFileReplacement();
    AtomicFileReplacement(const AtomicFileReplacement&) = delete;
    AtomicFileReplacement& operator=(const AtomicFileReplacement&) = delete;

    // False when the temporary file could not be created (no folder, no permission) or the
    // target is refused.
    bool is_open() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    // Appends every byte (retrying short writes); false on a write error, a write that would
    // cross the process's file-size limit among them (platform/limited_write.h).
    bool write(const void* data, std::size_t size);
    // Flushes, closes and renames over the target; false, with the target untouched, when any
    // step fails (a late write error shows at the flush or the close).
    bool commit();
    // Why the file was not opened or written, for a message after the file's name ("there is
    // no folder /x/missing"); "" while nothing failed.
    const std::string& failure() const { return failure_; }

  private:
    void discard();
    // Keeps errno's reason as failure().
    void fail();

    std::string target_;
    std::string temp_;
    std::string failure_;
    int fd_ = -1;
    std::size_t written_ = 0;
    bool failed_ = false;
};

// Writes the bytes to a temporary file beside the target and renames it over the target, so
// that a reader sees the old or the new file, never part of one. A symbolic link is followed
// (the link stays); an existing file keeps its permission bits, a new one gets the usual
// 0666 reduced by the creation mask. false, with the target untouched, when anything fails;
// then `failure`, when given, holds why (AtomicFileReplacement::failure).
// [any thread, never the audio thread]
bool replace_file_atomically(const std::string& path, const std::string& bytes,
                             std::string* failure = nullptr);

// What became of giving something a name that must be new.
enum class NewName {
    Made,   // the name holds the new file, or a second name of the file
    Moved,  // (add_new_name) the file itself went to the name: its old name is free
    Taken,  // something is already there (a file, a folder, a link, even a dangling one): nothing
            // was changed, and another name may be tried
    Failed, // anything else (no folder, a full disk, no permission): nothing was changed
};

// Writes the bytes as a new file at the path, flushed to the disk (0666 less the creation
// mask). Never replaces anything at the path nor writes through a link there, so that two
// writers never take one name; a write that fails part-way removes what it wrote.
// [any thread, never the audio thread]
NewName write_new_file(const std::string& path, const std::string& bytes);

// Gives the file at `from` (the file itself where `from` is a symbolic link) the new name `to`
// as a hard link; where the filesystem has none, `from` itself is renamed to `to` (Moved).
// Never replaces anything at `to`. [any thread, never the audio thread]
NewName add_new_name(const std::string& from, const std::string& to);

} // namespace platform
