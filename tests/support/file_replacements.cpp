#include "file_replacements.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace qvtest {

FileReplacements::FileReplacements(const std::filesystem::path& file) : name_(file.filename().string()) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd_, 0) << std::strerror(errno);
    if (fd_ < 0) return;
    // The kernel merges an event with an identical one queued last and not yet read: the
    // temporary file's move away from its own name comes between two renames onto the file.
    const int watch = ::inotify_add_watch(fd_, file.parent_path().c_str(), IN_MOVED_FROM | IN_MOVED_TO);
    EXPECT_GE(watch, 0) << file.parent_path() << ": " << std::strerror(errno);
}

FileReplacements::~FileReplacements() {
    if (fd_ >= 0) ::close(fd_);
}

int FileReplacements::take() {
    int writes = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = fd_ < 0 ? -1 : ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            EXPECT_EQ(event->mask & IN_Q_OVERFLOW, 0u) << "events were lost";
            if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 && name_ == event->name) ++writes;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return writes;
}

} // namespace qvtest
