#include "platform/prefs_file.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

std::mutex& process_mutex() {
    static std::mutex mutex;
    return mutex;
}

// The longest wait for another process's hold on the lock (the README names it).
constexpr auto kLongestLockWait = std::chrono::seconds(5);

struct LockWaitObserver {
    std::mutex mutex;
    std::function<void()> observer;
};

LockWaitObserver& lock_wait_observer() {
    static LockWaitObserver o;
    return o;
}

void report_lock_wait() {
    std::function<void()> observer;
    {
        std::lock_guard lock(lock_wait_observer().mutex);
        observer = lock_wait_observer().observer;
    }
    if (observer) observer();
}

} // namespace

FileBytes read_whole_file(const std::string& path, std::int64_t max_bytes) {
    FileBytes result;
    if (std::string refusal = read_refusal(path); !refusal.empty()) {
        result.state = FileBytes::State::Refused;
        result.refusal = std::move(refusal);
        return result;
    }
    ReadableFile file(path, max_bytes);
    switch (file.status()) {
    case ReadableFile::Status::Missing:
        return result;
    case ReadableFile::Status::TooLarge:
        result.state = FileBytes::State::TooLarge;
        return result;
    case ReadableFile::Status::NotRegular:
        result.state = FileBytes::State::NotRegular;
        return result;
    case ReadableFile::Status::Unreadable:
        result.state = FileBytes::State::Unreadable;
        result.error = file.open_error();
        return result;
    case ReadableFile::Status::Opened:
        break;
    }
    if (file.read_all(result.bytes)) {
        result.state = FileBytes::State::Read;
    } else {
        result.state = FileBytes::State::Unreadable;
        result.error = EIO;
        result.bytes.clear();
    }
    return result;
}

std::string missing_folder_of_link(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return {};
    const std::string target = write_target(path).path;
    if (::stat(target.c_str(), &info) == 0) return {}; // the link's file exists
    const std::string folder = std::filesystem::path(target).parent_path().string();
    if (folder.empty() || ::stat(folder.c_str(), &info) == 0) return {};
    return folder;
}

PrefsReadLock::PrefsReadLock() : lock_(process_mutex()) {}

std::string prefs_lock_path(const std::string& prefs_file) {
    return prefs_file + ".lock";
}

PrefsWriteLock::PrefsWriteLock(const std::string& prefs_file, PrefsLockWait wait) {
    if (prefs_file.empty()) return;
    const WriteTarget lock_file = write_target(prefs_lock_path(prefs_file));
    if (lock_file.refused == WriteTarget::Refused::ForeignLink) {
        refusal_ = lock_file.refusal;
        return;
    }
    // Made only where a write may go (the file a link of the user's names); an existing lock file
    // the user may not write (another user's, read-only) still takes a lock when opened to read.
    // No link at the name is followed once it was judged, so none planted since is either.
    if (lock_file.refused == WriteTarget::Refused::No)
        fd_ = ::open(lock_file.path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) fd_ = ::open(lock_file.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) return;
    // flock has no time-out: poll, so that a process stopped while holding the lock cannot
    // hang this host's thread for good.
    using clock = std::chrono::steady_clock;
    const auto give_up = clock::now() + kLongestLockWait;
    auto pause = std::chrono::microseconds(200);
    bool waiting = false;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return; // no flock here: process lock only
        if (errno == EWOULDBLOCK && !waiting) {
            if (wait == PrefsLockWait::None) {
                timed_out_ = true;
                return;
            }
            waiting = true;
            report_lock_wait();
        }
        if (clock::now() >= give_up) {
            timed_out_ = true;
            return;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

PrefsWriteLock::~PrefsWriteLock() {
    if (fd_ >= 0) ::close(fd_); // closing releases the flock
}

void set_prefs_lock_wait_observer(std::function<void()> observer) {
    std::lock_guard lock(lock_wait_observer().mutex);
    lock_wait_observer().observer = std::move(observer);
}

} // namespace platform
