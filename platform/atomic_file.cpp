#include "platform/atomic_file.h"

#include "platform/limited_write.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kNameAttempts = 100;
// As many links in a row as the kernel follows: more is a loop of links.
constexpr int kMostLinksFollowed = 40;

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

constexpr const char* kTempMarker = ".tmp-";

std::string temp_prefix(const std::string& target) {
    return std::filesystem::path(target).filename().string() + kTempMarker;
}

// The process id in "<prefix>PID-N", 0 when the name has another form.
pid_t writer_of(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
    const std::string rest = name.substr(prefix.size());
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size()) return 0;
    const auto digits = [](const std::string& text) {
        return text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1)) || dash > 9) return 0;
    return static_cast<pid_t>(std::stol(rest.substr(0, dash)));
}

// Temporary files of earlier writes of the same target whose process is gone (killed mid-write,
// by a signal or a file-size limit) are removed; a living writer's file is left alone.
void reclaim_abandoned(const std::string& target) {
    const std::string prefix = temp_prefix(target);
    std::error_code error;
    std::filesystem::directory_iterator it(folder_of(target), error), end;
    for (; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const pid_t writer = writer_of(name, prefix);
        if (writer <= 0 || writer == ::getpid()) continue;
        if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored)) std::filesystem::remove(it->path(), ignored);
    }
}

} // namespace

std::string write_target(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        std::string target(resolved);
        std::free(resolved);
        return target;
    }
    // A dangling link: the file it names is made there, as an open through the link makes it.
    std::filesystem::path at = path;
    for (int followed = 0; followed < kMostLinksFollowed; ++followed) {
        std::error_code error;
        const std::filesystem::path named = std::filesystem::read_symlink(at, error);
        if (error) return at.string(); // no link (any more): the end of the chain
        at = named.is_absolute() ? named : at.parent_path() / named;
    }
    return path;
}

AtomicFileReplacement::AtomicFileReplacement(const std::string& path) {
    if (path.empty()) return;
    target_ = write_target(path);
    reclaim_abandoned(target_);
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
        temp_ = target_ + kTempMarker + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // 0666 so that the creation mask applies as for any new file.
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) temp_.clear();
}

AtomicFileReplacement::~AtomicFileReplacement() {
    discard();
}

bool AtomicFileReplacement::write(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    const std::size_t done = write_within_size_limit(fd_, data, size, static_cast<off_t>(written_));
    written_ += done;
    failed_ = done != size;
    return !failed_;
}

bool AtomicFileReplacement::commit() {
    if (fd_ < 0 || failed_) {
        discard();
        return false;
    }
    bool ok = true;
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ok = ::fchmod(fd_, st.st_mode & 07777) == 0;
    ok = ok && ::fsync(fd_) == 0;
    const int fd = fd_;
    fd_ = -1;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    temp_.clear();
    // Make the rename itself durable; the new file is complete whether or not this succeeds.
    const int folder = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void AtomicFileReplacement::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

bool replace_file_atomically(const std::string& path, const std::string& bytes) {
    if (path.empty()) return false;
    AtomicFileReplacement replacement(path);
    return replacement.write(bytes.data(), bytes.size()) && replacement.commit();
}

NewName write_new_file(const std::string& path, const std::string& bytes) {
    if (path.empty()) return NewName::Failed;
    // O_EXCL: the name is taken by this open or not at all, and a link there is never followed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST ? NewName::Taken : NewName::Failed;
    bool ok = write_within_size_limit(fd, bytes.data(), bytes.size(), 0) == bytes.size();
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) return NewName::Made;
    ::unlink(path.c_str());
    return NewName::Failed;
}

NewName add_new_name(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return NewName::Failed;
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return NewName::Made;
    if (errno == EEXIST) return NewName::Taken;
    // No hard link here (a filesystem without them, a link to another one): the file moves.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return NewName::Moved;
    if (errno == EEXIST) return NewName::Taken;
    if (errno != EINVAL && errno != ENOSYS) return NewName::Failed;
    // A filesystem that cannot refuse to replace in the rename itself: looked at first (the
    // callers' write lock keeps other writers out meanwhile).
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return NewName::Taken;
    if (errno != ENOENT) return NewName::Failed;
    return ::rename(from.c_str(), to.c_str()) == 0 ? NewName::Moved : NewName::Failed;
}

} // namespace platform
