#include "platform/atomic_file.h"

#include "platform/limited_write.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kNameAttempts = 100;
// As many links in a row as the kernel follows: more is a loop of links.
constexpr int kMostLinksFollowed = 40;
// Folders made on the way to one: far more than a path holds, so that a folder another process
// keeps removing cannot hold the caller for good.
constexpr int kMostFoldersMade = 4096;

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

constexpr const char* kTempMarker = ".tmp-";
// A file being written is its owner's alone until it takes its final mode.
constexpr mode_t kPrivateMode = 0600;

// The errno the kernel gives for what write_target refuses.
int errno_of(WriteTarget::Refused why) {
    switch (why) {
    case WriteTarget::Refused::LinkLoop:
        return ELOOP;
    case WriteTarget::Refused::NotAFolder:
        return ENOTDIR;
    case WriteTarget::Refused::NotAFile:
        return EISDIR;
    case WriteTarget::Refused::No:
    case WriteTarget::Refused::ForeignLink:
    case WriteTarget::Refused::NotWritable:
    case WriteTarget::Refused::Unreachable:
        break;
    }
    return EACCES;
}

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

// The names a path goes through, in order ("." and ".." among them, empty ones left out).
std::deque<std::string> names_in(const std::string& path) {
    std::deque<std::string> names;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) names.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return names;
}

// The kernel's rule for a link in a shared folder (fs.protected_symlinks): in a folder that is
// sticky and writable by all, a link is followed only when the user or the folder's owner owns it.
bool may_follow(const struct stat& link, const struct stat& folder) {
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

std::string folder_named(const std::string& target) {
    const std::string folder = std::filesystem::path(target).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

// Why no temporary file could be made beside `target`, from the open's errno.
std::string creation_failure(const std::string& target, int error) {
    const std::string folder = folder_named(target);
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return "there is no folder " + folder;
    case EACCES:
    case EPERM:
    case EROFS:
        return "the folder " + folder + " is not writable";
    default:
        return "no file can be made in the folder " + folder + ": " + std::strerror(error);
    }
}

// Why a name on the way could not be looked at, from lstat's errno.
WriteTarget::Refused refusal_for(int error) {
    return error == ENOTDIR ? WriteTarget::Refused::NotAFolder : WriteTarget::Refused::Unreachable;
}

// Where a path leads, resolved name by name as the kernel resolves it, by the rules a write
// obeys; with `make_missing`, missing folders on the way (the last name too) are made.
struct Walk {
    std::filesystem::path at; // a place reached without links: ".." is its parent
    bool exists = false;      // something is at `at`
    int followed = 0;         // links followed
    WriteTarget::Refused refused = WriteTarget::Refused::No;
    std::string refusal;
};

Walk walk(const std::string& path, bool make_missing) {
    namespace fs = std::filesystem;
    Walk walk;
    const auto refuse = [&walk](WriteTarget::Refused why, std::string text) {
        walk.refused = why;
        walk.refusal = std::move(text);
        return walk;
    };
    std::error_code error;
    walk.at = path.front() == '/' ? fs::path("/") : fs::current_path(error);
    if (error) return refuse(WriteTarget::Refused::Unreachable, "the current folder cannot be found");
    std::deque<std::string> ahead = names_in(path);
    // A trailing slash asks for a folder, as "." after the name does.
    if (path.back() == '/') ahead.push_back(".");
    // The path's own names end the list; those before them come from links being followed.
    std::size_t own_names = ahead.size();
    int made = 0;
    while (!ahead.empty()) {
        const bool from_link = ahead.size() > own_names;
        if (!from_link) --own_names;
        const std::string name = std::move(ahead.front());
        ahead.pop_front();
        if (name == ".") continue;
        if (name == "..") {
            walk.at = walk.at.parent_path();
            continue;
        }
        const fs::path next = walk.at / name;
        struct stat entry {};
        if (::lstat(next.c_str(), &entry) != 0) {
            const int lookup_error = errno;
            if (lookup_error != ENOENT)
                return refuse(refusal_for(lookup_error),
                              lookup_error == ENOTDIR
                                  ? walk.at.string() + " is not a folder"
                                  : next.string() + " cannot be looked at: " + std::strerror(lookup_error));
            if (!make_missing) {
                // Nothing there yet: the rest of the path stands as it is (a dangling link's file
                // is made there, as an open through the link makes it; a missing folder fails the
                // write).
                walk.at = next;
                for (const std::string& rest : ahead)
                    walk.at /= rest;
                return walk;
            }
            // mkdir makes no folder through a dangling link, and neither does this.
            if (from_link)
                return refuse(WriteTarget::Refused::Unreachable, "a link on the way to " + path +
                                                                     " points into " + next.string() +
                                                                     ", which does not exist");
            if (++made > kMostFoldersMade)
                return refuse(WriteTarget::Refused::Unreachable,
                              "the folders on the way to " + path + " keep changing");
            if (::mkdir(next.c_str(), 0777) != 0 && errno != EEXIST)
                return refuse(WriteTarget::Refused::Unreachable,
                              "the folder " + next.string() + " cannot be made: " + std::strerror(errno));
            // Made here, or by another writer meanwhile: looked at again.
            ahead.push_front(name);
            ++own_names;
            continue;
        }
        if (!S_ISLNK(entry.st_mode)) {
            walk.at = next;
            if (!ahead.empty() && !S_ISDIR(entry.st_mode))
                return refuse(WriteTarget::Refused::NotAFolder, next.string() + " is not a folder");
            continue;
        }
        if (++walk.followed > kMostLinksFollowed)
            return refuse(WriteTarget::Refused::LinkLoop,
                          path + " leads through more links in a row than the system follows (" +
                              std::to_string(kMostLinksFollowed) + "): a loop of links");
        struct stat folder {};
        if (::stat(walk.at.c_str(), &folder) == 0 && !may_follow(entry, folder))
            return refuse(WriteTarget::Refused::ForeignLink,
                          next.string() + " is a link another user left in the shared folder " +
                              walk.at.string() +
                              " (sticky and writable by all), and such a link is not followed");
        const fs::path named = fs::read_symlink(next, error);
        if (error)
            return refuse(WriteTarget::Refused::Unreachable,
                          "the link " + next.string() + " cannot be read: " + error.message());
        if (named.is_absolute()) walk.at = "/";
        const std::deque<std::string> names = names_in(named.string());
        ahead.insert(ahead.begin(), names.begin(), names.end());
    }
    walk.exists = true;
    return walk;
}

} // namespace

WriteTarget write_target(const std::string& path) {
    WriteTarget where{path, {}, WriteTarget::Refused::No};
    if (path.empty()) return where;
    Walk walked = walk(path, false);
    if (walked.refused != WriteTarget::Refused::No) {
        where.refused = walked.refused;
        where.refusal = std::move(walked.refusal);
        return where;
    }
    if (walked.followed > 0) where.path = walked.at.string();
    const auto refuse = [&where](WriteTarget::Refused why, std::string text) {
        where.refused = why;
        where.refusal = std::move(text);
        return where;
    };
    struct stat found {};
    if (::lstat(walked.at.c_str(), &found) == 0) {
        if (!S_ISREG(found.st_mode))
            return refuse(WriteTarget::Refused::NotAFile,
                          where.path + " is " + kind_of(found.st_mode) + ", not a regular file");
        // The rename needs only the folder to be writable: the file is judged as an open for
        // writing would judge it.
        if (::faccessat(AT_FDCWD, walked.at.c_str(), W_OK, AT_EACCESS) != 0)
            return refuse(
                WriteTarget::Refused::NotWritable,
                where.path + " is not writable" +
                    (errno == EROFS ? std::string(" (its file system is read-only)") : std::string()));
    } else if (!walked.exists && path.back() == '/') {
        return refuse(WriteTarget::Refused::NotAFile,
                      path + " ends with a slash: it names a folder, not a file");
    }
    return where;
}

std::string read_refusal(const std::string& path) {
    WriteTarget where = write_target(path);
    return where.refused == WriteTarget::Refused::ForeignLink ? std::move(where.refusal) : std::string();
}

std::string make_folders(const std::string& path, WriteTarget::Refused* refused) {
    if (path.empty()) return {};
    const Walk walked = walk(path, true);
    if (walked.refused != WriteTarget::Refused::No) {
        if (refused != nullptr) *refused = walked.refused;
        return walked.refusal;
    }
    struct stat found {};
    if (::stat(walked.at.c_str(), &found) != 0 || !S_ISDIR(found.st_mode)) {
        if (refused != nullptr) *refused = WriteTarget::Refused::NotAFolder;
        return walked.at.string() + " is not a folder";
    }
    return {};
}

unsigned new_file_mode() {
    // The mask can only be read by setting it, for every thread of the host at once: the
    // kernel's own account of it is read instead.
    constexpr mode_t kPrivateMask = 077;
    mode_t mask = kPrivateMask;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0) {
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
            break;
        }
    return 0666 & ~mask;
}

AtomicFileReplacement::AtomicFileReplacement(const std::string& path) {
    if (path.empty()) return;
    WriteTarget where = write_target(path);
    if (where.refused != WriteTarget::Refused::No) {
        refused_ = where.refused;
        failure_ = std::move(where.refusal);
        errno = errno_of(refused_);
        return;
    }
    target_ = std::move(where.path);
    reclaim_abandoned(target_);
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
        temp_ = target_ + kTempMarker + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // The owner's alone until it is whole: a descriptor another user opened now would read
        // the new content once written, whatever mode the file takes later.
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateMode);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int error = errno;
        temp_.clear();
        failure_ = creation_failure(target_, error);
        errno = error;
    }
}

AtomicFileReplacement::~AtomicFileReplacement() {
    discard();
}

bool AtomicFileReplacement::write(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    const std::size_t done = write_within_size_limit(fd_, data, size, static_cast<off_t>(written_));
    written_ += done;
    failed_ = done != size;
    if (failed_) fail();
    return !failed_;
}

bool AtomicFileReplacement::commit() {
    if (fd_ < 0 || failed_) {
        discard();
        return false;
    }
    // The final mode, now that the file is whole: the target's, or a new file's.
    struct stat st {};
    const mode_t mode =
        ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777 : new_file_mode();
    bool ok = ::fchmod(fd_, mode) == 0;
    ok = ok && ::fsync(fd_) == 0;
    const int fd = fd_;
    fd_ = -1;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        fail();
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

void AtomicFileReplacement::fail() {
    const int error = errno;
    failure_ = std::string("the file could not be written whole: ") + std::strerror(error);
    errno = error;
}

void AtomicFileReplacement::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

bool replace_file_atomically(const std::string& path, const std::string& bytes, std::string* failure) {
    if (path.empty()) {
        if (failure != nullptr) *failure = "no file is named";
        return false;
    }
    AtomicFileReplacement replacement(path);
    const bool replaced = replacement.write(bytes.data(), bytes.size()) && replacement.commit();
    if (!replaced && failure != nullptr) *failure = replacement.failure();
    return replaced;
}

NewName write_new_file(const std::string& path, const std::string& bytes, unsigned mode) {
    if (path.empty()) return NewName::Failed;
    // O_EXCL: the name is taken by this open or not at all, and a link there is never followed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateMode);
    if (fd < 0) return errno == EEXIST ? NewName::Taken : NewName::Failed;
    bool ok = write_within_size_limit(fd, bytes.data(), bytes.size(), 0) == bytes.size();
    ok = ok && ::fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0;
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
