// Replacing a file through a temporary file beside it and a rename: a reader, and the file
// after a failed or interrupted write (a full disk, the file-size limit, a crash), sees the old
// file or the new one, never part of one.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Where a write to a path lands, and whether the write may go there.
struct WriteTarget {
    // Why a write may not go where the path leads.
    enum class Refused {
        No,
        ForeignLink, // another user's link in a shared folder (sticky and writable by all, as
                     // /tmp), not followed, as the kernel's protected_symlinks rule has it
                     // whatever the machine's setting: another user could aim it anywhere
        LinkLoop,    // more links in a row than the kernel follows (ELOOP)
        NotAFolder,  // a name on the way that is no folder, or a trailing slash after a file (ENOTDIR)
        NotAFile,    // a folder, FIFO, socket or device in the file's place, or a path naming a
                     // folder (a trailing slash): never replaced by a file
        NotWritable, // an existing file its user may not write, as the kernel judges it
                     // (effective ids, so root writes what root may; a read-only file system)
        Unreachable, // a folder on the way that cannot be searched, or a link that cannot be read
    };
    // The file the write replaces or makes: the file a symbolic link names, followed through
    // every link on the way (a folder's too) and every link in a row (to where a dangling one
    // points, relative to its folder), so that a link survives the write and is never replaced
    // by a file; `path` itself where no link is met, and for a refusal.
    std::string path;
    // Why the write may not go there, naming what is in the way; "" when it may.
    std::string refusal;
    Refused refused = Refused::No;
};

// [any thread, never the audio thread]
WriteTarget write_target(const std::string& path);

// Why a read must not go where the path leads: another user's link in a shared folder on the way
// (write_target's ForeignLink), which the kernel's rule refuses to every reader; "" when it may.
// [any thread, never the audio thread]
std::string read_refusal(const std::string& path);

// Makes the folder at `path` and its missing ancestors (0777 less the creation mask), by the
// rules a write obeys: another user's link in a shared folder is never followed, and, as mkdir
// itself, nothing is made where a dangling link points. "" when the folder is there afterwards,
// else why not, naming what is in the way; then `refused`, when given, holds the kind (a folder
// that cannot be made, or reached, is Unreachable). [any thread, never the audio thread]
std::string make_folders(const std::string& path, WriteTarget::Refused* refused = nullptr);

// The permission bits a new file gets: 0666 less this process's creation mask.
// [any thread]
unsigned new_file_mode();

// One replacement. The constructor creates the temporary file next to the target (the target
// of a symbolic link, so that the link survives); the caller writes through descriptor(), then
// commit() makes it the target. Without a successful commit the temporary file is removed and
// the target is untouched. A target write_target refuses is never opened (errno as the kernel
// would give: EACCES, ELOOP, ENOTDIR, EISDIR). The temporary file is readable by its owner only
// until it is whole: just before the rename it takes its final mode, the target's permission bits,
// or new_file_mode() for a new file. [any thread, never the audio thread]
class AtomicFileReplacement {
  public:
    explicit AtomicFileReplacement(const std::string& path);
    ~AtomicFileReplacement();
    AtomicFileReplacement(const AtomicFileReplacement&) = delete;
    AtomicFileReplacement& operator=(const AtomicFileReplacement&) = delete;

    // False when the temporary file could not be created (no folder, no permission) or the
    // target is refused.
    bool is_open() const { return fd_ >= 0; }
    // Why write_target refused the target; Refused::No when it did not.
    WriteTarget::Refused refused() const { return refused_; }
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
    WriteTarget::Refused refused_ = WriteTarget::Refused::No;
    std::size_t written_ = 0;
    bool failed_ = false;
};

// Writes the bytes to a temporary file beside the target and renames it over the target, so
// that a reader sees the old or the new file, never part of one, as AtomicFileReplacement does:
// a symbolic link is followed (the link stays); an existing file keeps its permission bits, a
// new one gets new_file_mode(). false, with the target untouched, when anything fails;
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

// Writes the bytes as a new file at the path, flushed to the disk, with the permission bits
// `mode` (readable by its owner only until it is whole). Never replaces anything at the path
// nor writes through a link there, so that two writers never take one name; a write that fails
// part-way removes what it wrote. [any thread, never the audio thread]
NewName write_new_file(const std::string& path, const std::string& bytes, unsigned mode);

// Gives the file at `from` (the file itself where `from` is a symbolic link) the new name `to`
// as a hard link; where the filesystem has none, `from` itself is renamed to `to` (Moved).
// Never replaces anything at `to`. [any thread, never the audio thread]
NewName add_new_name(const std::string& from, const std::string& to);

} // namespace platform
