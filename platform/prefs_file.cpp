#include "platform/prefs_file.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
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

} // namespace

FileBytes read_whole_file(const std::string& path, std::int64_t max_bytes) {
    FileBytes result;
    ReadableFile file(path, max_bytes);
    switch (file.status()) {
    case ReadableFile::Status::Missing:
        return result;
    case ReadableFile::Status::TooLarge:
        result.state = FileBytes::State::TooLarge;
        return result;
    case ReadableFile::Status::NotRegular:
    case ReadableFile::Status::Unreadable:
        result.state = FileBytes::State::Unreadable;
        return result;
    case ReadableFile::Status::Opened:
        break;
    }
    result.state = file.read_all(result.bytes) ? FileBytes::State::Read : FileBytes::State::Unreadable;
    if (result.state != FileBytes::State::Read) result.bytes.clear();
    return result;
}

PrefsReadLock::PrefsReadLock() : lock_(process_mutex()) {}

std::string prefs_lock_path(const std::string& prefs_file) {
    return prefs_file + ".lock";
}

PrefsWriteLock::PrefsWriteLock(const std::string& prefs_file) {
    if (prefs_file.empty()) return;
    const std::string lock_path = prefs_lock_path(prefs_file);
    fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) fd_ = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    // flock has no time-out: poll, so that a process stopped while holding the lock cannot
    // hang this host's thread for good.
    using clock = std::chrono::steady_clock;
    const auto give_up = clock::now() + std::chrono::seconds(5);
    auto pause = std::chrono::microseconds(200);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return; // no flock here: process lock only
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

} // namespace platform
