// Safe access to the preferences file shared by every instance in every host: whole-file reads,
// atomic replacement, and the locks that keep one writer at a time.
#pragma once

#include "platform/atomic_file.h" // replace_file_atomically

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace platform {

// The whole content of a file, or why there is none.
struct FileBytes {
    enum class State {
        Missing,    // nothing at the path
        Read,       // bytes holds the whole file
        NotRegular, // a folder, FIFO or device: never opened in a way that could block
        Unreadable, // a file that cannot be opened or read (no permission, an I/O error)
        TooLarge,   // a regular file larger than the caller's cap: nothing read
        Refused,    // reached through another user's link in a shared folder: never followed
    };
    State state = State::Missing;
    std::string bytes;
    int error = 0;       // Unreadable: the errno of the failed open, or EIO for a failed read
    std::string refusal; // Refused: why, naming the link (platform::read_refusal)
};

// The preferences file holds a few dozen short values: anything far larger is no preferences
// file a person wrote, and is never read whole.
constexpr std::int64_t kMaxPreferencesBytes = std::int64_t{1} << 20;

// Only a regular file of at most max_bytes is read, and only by the rule every reader obeys
// (platform::read_refusal). [any thread]
FileBytes read_whole_file(const std::string& path, std::int64_t max_bytes = kMaxPreferencesBytes);

// Every load of the preferences file in this process holds this lock: TinyXML's white-space
// switch is process-wide, and it keeps the parse and the switch together. [any thread]
class PrefsReadLock {
  public:
    PrefsReadLock();

  private:
    std::lock_guard<std::mutex> lock_;
};

// The folder that the symbolic link at `path` (followed through every link in a row) names for
// its file, when that folder does not exist: nothing can be read or written there. "" for
// anything but a dangling link, and for a link into a folder that exists. [any thread]
std::string missing_folder_of_link(const std::string& path);

// The lock file beside the preferences file that PrefsWriteLock holds. [any thread]
std::string prefs_lock_path(const std::string& prefs_file);

// How long a PrefsWriteLock waits while another process holds the lock.
enum class PrefsLockWait {
    UpToTheLimit, // a few seconds: a start's check, a change the user made
    None,         // not at all: a write the user did not ask for is left for a later start
};

// One writer at a time across threads and processes: the read lock of this process, then an
// exclusive flock on "<file>.lock" (a file of its own, since the preferences file itself is
// replaced by each write). Waits at most a few seconds for another process (or not at all, as
// asked): timed_out() then tells the caller to give up its write. The lock file is made by the
// rules a write obeys: where another user's link in a shared folder stands in its way, nothing is
// opened or made, and refusal() tells the caller to give up its write. When the lock file
// cannot be opened at all (no folder yet, a folder that is not writable) only the process lock
// is held. A load-modify-save sequence runs inside one of these. [any thread, never the audio
// thread]
class PrefsWriteLock {
  public:
    explicit PrefsWriteLock(const std::string& prefs_file, PrefsLockWait wait = PrefsLockWait::UpToTheLimit);
    ~PrefsWriteLock();
    PrefsWriteLock(const PrefsWriteLock&) = delete;
    PrefsWriteLock& operator=(const PrefsWriteLock&) = delete;
    bool timed_out() const { return timed_out_; }
    // Why the lock file was not opened, naming the link in its way; "" when nothing refused it.
    const std::string& refusal() const { return refusal_; }

  private:
    PrefsReadLock process_lock_;
    int fd_ = -1;
    bool timed_out_ = false;
    std::string refusal_;
};

// Test seam: `observer` runs each time a PrefsWriteLock starts waiting for another process's
// hold, on the waiting thread before the wait, with this process's preferences lock held (it
// must not touch the preferences); an empty function removes it. [any thread]
void set_prefs_lock_wait_observer(std::function<void()> observer);

} // namespace platform
