// Replacing a file through a temporary file and a rename: a write that fails half-way (here at
// the file-size limit, as on a full disk) leaves the old file whole and nothing else.
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "other_users.h"
#include "settings_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::size_t entries(const fs::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++n;
    return n;
}

TEST(AtomicFile, ReplacesWholeOrNotAtAll) {
    qvtest::TempDir dir;
    const std::string path = dir.write("bank.fxb", "old bank").string();
    EXPECT_TRUE(platform::replace_file_atomically(path, "new bank"));
    EXPECT_EQ(qvtest::slurp(path), "new bank");
    {
        platform::AtomicFileReplacement abandoned(path);
        ASSERT_TRUE(abandoned.is_open());
        EXPECT_TRUE(abandoned.write("half", 4));
    } // never committed
    EXPECT_EQ(qvtest::slurp(path), "new bank");
    EXPECT_EQ(entries(dir.path()), 1u);
    EXPECT_FALSE(platform::replace_file_atomically(dir.str() + "/no/such/folder/x", "bytes"));
}

// Everything below a folder, links not followed: each regular file's bytes, each link's
// target and the kind of anything else (never opened), by path.
std::map<std::string, std::string> tree(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::file_status status = entry.symlink_status();
        std::string& seen = found[entry.path().string()];
        if (fs::is_symlink(status))
            seen = "link to " + fs::read_symlink(entry.path()).string();
        else if (fs::is_regular_file(status))
            seen = qvtest::slurp(entry.path().string());
        else
            seen = "kind " + std::to_string(static_cast<int>(status.type()));
    }
    return found;
}

// Users other than the one running the test, for links in a shared folder (only root can give
// a link another owner): the shared folder's owner, and someone else.
constexpr uid_t kTheUser = static_cast<uid_t>(-1); // lchown leaves the owner as it is
constexpr uid_t kSharedFolderOwner = 65533;
constexpr uid_t kAnotherUser = 65534;
// Who writes where a row asks for an ordinary user: root writes whatever root may, so a test
// run as root writes those rows as this user, in a child process.
constexpr uid_t kOrdinaryWriter = 65532;
// A character device that no driver serves (a major number kept for local use): the node is
// the test's own, and no write may ever reach a real device.
constexpr unsigned kUnservedDeviceMajor = 60;

// Whether a socket file could be made at the path (its name must fit a socket address).
bool make_socket_file(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.string().size() >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

struct WriteResult {
    bool replaced = false;
    std::string failure;
};

// replace_file_atomically as `writer`: this process itself for kTheUser, else a child that
// becomes the writer (only root can) and sends back what became of the write.
WriteResult write_as(uid_t writer, const std::string& path, const std::string& bytes) {
    WriteResult result;
    if (writer == kTheUser) {
        result.replaced = platform::replace_file_atomically(path, bytes, &result.failure);
        return result;
    }
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return {false, "no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        std::string failure = "could not become the writer";
        char replaced = 0;
        if (qvtest::become_user(writer))
            replaced = platform::replace_file_atomically(path, bytes, &failure) ? 1 : 0;
        const std::string message = std::string(1, replaced) + failure;
        [[maybe_unused]] const auto sent = ::write(pipe_ends[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (message.empty()) return {false, "the writer sent nothing"};
    return {message[0] == 1, message.substr(1)};
}

// A write to a symbolic link writes the file the link names, following links in a row and
// links to folders on the way, and the link stays: a live link, and a dangling one (relative to
// its folder, also at the end of a chain) whose file the write makes where it points. In a
// shared folder (sticky and writable by all, as /tmp) a link is followed as the kernel's rule
// has it: the user's own and the folder owner's, never another user's, anywhere in the path.
// A folder, FIFO, socket or device where the file would be, through a link or not, is never
// replaced, nor is a file its writer may not write (read-only, or another user's), though its
// folder lets the rename through; nor is anything reached through more links than the kernel
// follows, or through a file taken for a folder. A refused write names what is in the way and
// changes nothing.
TEST(AtomicFile, AWriteThroughALinkWritesTheFileItNamesAndTheLinkStays) {
    qvtest::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    fs::create_directory(root / "files");
    fs::create_directory(root / "files/folder");
    const fs::path live = dir.write("files/live.fxb", "old bank");
    const fs::path shared = root / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const bool root_user = ::geteuid() == 0;
    if (root_user) {
        ASSERT_EQ(::chown(shared.c_str(), kSharedFolderOwner, kSharedFolderOwner), 0);
    }
    qvtest::make_fifo((root / "files/fifo").string());
    const bool socket_made = make_socket_file(root / "files/socket");
    const bool device_made =
        ::mknod((root / "files/device").c_str(), S_IFCHR | 0600, ::makedev(kUnservedDeviceMajor, 0)) == 0;
    // The ordinary writer's own folder, with a read-only file of theirs and root's file in it.
    const uid_t writer = root_user ? kOrdinaryWriter : kTheUser;
    fs::create_directory(root / "own");
    const fs::path read_only = dir.write("own/read-only.fxb", "a bank kept read-only");
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::path roots_file = dir.write("own/root's.fxb", "root's bank");
    if (root_user) {
        for (const fs::path& writers : {root / "own", read_only})
            ASSERT_EQ(::chown(writers.c_str(), kOrdinaryWriter, kOrdinaryWriter), 0);
    }
    // A chain of one link more than the kernel follows, ending at a file.
    std::vector<std::string> chain_links;
    for (int n = 0; n <= 40; ++n)
        chain_links.push_back("chain" + std::to_string(n));
    struct Link {
        std::string name;   // in root
        std::string target; // what it points to
        uid_t owner = kTheUser;
    };
    std::vector<Link> chain;
    for (std::size_t n = 0; n < chain_links.size(); ++n)
        chain.push_back({chain_links[n], n + 1 < chain_links.size() ? chain_links[n + 1] : live.string()});
    struct Row {
        const char* name;
        std::vector<Link> links;
        std::string write_to;       // in root
        std::string written;        // in root: the file the write lands in; "" where it is refused
        std::string refused = {};   // in root: what a refusal names
        bool runs = true;           // false where the test cannot make what the row needs
        const char* says = " is a"; // what the refusal says after the name
        uid_t writer = kTheUser;    // who writes
    };
    const std::vector<Row> rows = {
        {"a live link", {{"to live", live.string()}}, "to live", "files/live.fxb"},
        {"a dangling link", {{"to new", "files/new.fxb"}}, "to new", "files/new.fxb"},
        {"a chain of links ending dangling",
         {{"first", "files/second"}, {"files/second", "third.fxb"}},
         "first",
         "files/third.fxb"},
        {"a linked folder on the way", {{"linked", "files"}}, "linked/live.fxb", "files/live.fxb"},
        {"the user's own link in a shared folder",
         {{"shared/mine", "../files/mine.fxb"}},
         "shared/mine",
         "files/mine.fxb"},
        {"the shared folder's owner's link",
         {{"shared/owner's", live.string(), kSharedFolderOwner}},
         "shared/owner's",
         "files/live.fxb",
         "",
         root_user},
        {"another user's live link in a shared folder",
         {{"shared/theirs", live.string(), kAnotherUser}},
         "shared/theirs",
         "",
         "shared/theirs",
         root_user},
        {"another user's dangling link in a shared folder",
         {{"shared/theirs new", (root / "files/planted.fxb").string(), kAnotherUser}},
         "shared/theirs new",
         "",
         "shared/theirs new",
         root_user},
        {"another user's link in a shared folder, second in a row",
         {{"hop", "shared/theirs next"}, {"shared/theirs next", live.string(), kAnotherUser}},
         "hop",
         "",
         "shared/theirs next",
         root_user},
        {"another user's link to a folder on the way",
         {{"shared/their folder", (root / "files").string(), kAnotherUser}},
         "shared/their folder/live.fxb",
         "",
         "shared/their folder",
         root_user},
        {"a FIFO", {}, "files/fifo", "", "files/fifo"},
        {"a link to a FIFO", {{"to fifo", "files/fifo"}}, "to fifo", "", "files/fifo"},
        {"a folder", {}, "files/folder", "", "files/folder"},
        {"a socket", {}, "files/socket", "", "files/socket", socket_made},
        {"a link to a device node",
         {{"to device", "files/device"}},
         "to device",
         "",
         "files/device",
         device_made},
        {"a read-only file",
         {},
         "own/read-only.fxb",
         "",
         "own/read-only.fxb",
         true,
         " is not writable",
         writer},
        {"the writer's link to their read-only file",
         {{"own/to read-only", "read-only.fxb", writer}},
         "own/to read-only",
         "",
         "own/read-only.fxb",
         true,
         " is not writable",
         writer},
        {"another user's file in the writer's folder",
         {},
         "own/root's.fxb",
         "",
         "own/root's.fxb",
         root_user,
         " is not writable",
         writer},
        {"the writer's link to another user's file",
         {{"own/to root's", roots_file.string(), writer}},
         "own/to root's",
         "",
         "own/root's.fxb",
         root_user,
         " is not writable",
         writer},
        {"more links in a row than the kernel follows", chain, "chain0", "", "chain0", true,
         " leads through"},
        {"a loop of two links",
         {{"loop a", "loop b"}, {"loop b", "loop a"}},
         "loop a",
         "",
         "loop a",
         true,
         " leads through"},
        {"a file taken for a folder through a link",
         {{"lk", live.string()}},
         "lk/",
         "",
         "files/live.fxb",
         true,
         " is not a folder"},
        {"a file taken for a folder", {}, "files/live.fxb/x", "", "files/live.fxb", true, " is not a folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.runs) {
            qvtest::say_row_not_run(row.name, "needs root (a link's or a file's owner, a device node)");
            continue;
        }
        for (const Link& link : row.links) {
            fs::create_symlink(link.target, root / link.name);
            ASSERT_EQ(::lchown((root / link.name).c_str(), link.owner, static_cast<gid_t>(-1)), 0);
        }
        const std::string bytes = std::string("bank of ") + row.name;
        const auto before = tree(root);
        const auto [replaced, failure] = write_as(row.writer, (root / row.write_to).string(), bytes);
        if (row.written.empty()) {
            EXPECT_FALSE(replaced);
            EXPECT_NE(failure.find((root / row.refused).string() + row.says), std::string::npos) << failure;
            EXPECT_TRUE(tree(root) == before) << "something was written, replaced or added";
            continue;
        }
        ASSERT_TRUE(replaced) << failure;
        EXPECT_EQ(qvtest::slurp((root / row.written).string()), bytes);
        for (const Link& link : row.links) {
            ASSERT_TRUE(fs::is_symlink(root / link.name)) << link.name << " was replaced";
            EXPECT_EQ(fs::read_symlink(root / link.name).string(), link.target);
        }
    }
}

// The file being written is its owner's alone from its creation, so that no other user can
// open it and read the new content meanwhile; it takes its final mode just before the rename:
// the target's, or a new file's (0666 less the creation mask).
TEST(AtomicFile, TheFileBeingWrittenIsItsOwnersAloneUntilItTakesItsFinalMode) {
    qvtest::TempDir dir;
    struct Row {
        const char* name;
        std::optional<mode_t> existing; // the target's mode; none for a new file
        mode_t mask;
        mode_t final_mode;
    };
    const Row rows[] = {
        {"a private file", 0600, 022, 0600},
        {"a file others may read", 0644, 077, 0644},
        {"a file its group may write", 0664, 022, 0664},
        {"a new file", std::nullopt, 022, 0644},
        {"a new file under a stricter mask", std::nullopt, 027, 0640},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = dir.path() / row.name;
        if (row.existing) {
            dir.write(row.name, "the old content");
            ASSERT_EQ(::chmod(path.c_str(), *row.existing), 0);
        }
        const mode_t mask_before = ::umask(row.mask);
        platform::AtomicFileReplacement replacement(path.string());
        ASSERT_TRUE(replacement.is_open()) << replacement.failure();
        struct stat being_written {};
        ASSERT_EQ(::fstat(replacement.descriptor(), &being_written), 0);
        EXPECT_EQ(being_written.st_mode & 07777, 0600u);
        ASSERT_TRUE(replacement.write("the new content", 15));
        ASSERT_EQ(::fstat(replacement.descriptor(), &being_written), 0);
        EXPECT_EQ(being_written.st_mode & 07777, 0600u);
        EXPECT_TRUE(replacement.commit()) << replacement.failure();
        ::umask(mask_before);
        struct stat written {};
        ASSERT_EQ(::stat(path.c_str(), &written), 0);
        EXPECT_EQ(written.st_mode & 07777, row.final_mode);
        EXPECT_EQ(qvtest::slurp(path.string()), "the new content");
    }
}

// A file as large as the file-size limit is written; a larger one fails as on a full disk,
// with the file it would replace whole and no temporary file beside it, whether the limit's
// signal is ignored or at its default action, which would end the process (the host's).
[[noreturn]] void write_at_and_past_the_limit(const std::string& path, void (*disposition)(int)) {
    std::signal(SIGXFSZ, disposition);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string full(4096, 'a');
    const bool at_limit = platform::replace_file_atomically(path, full);
    const bool byte_past = platform::replace_file_atomically(path, std::string(4097, 'b'));
    const bool far_past = platform::replace_file_atomically(path, std::string(100000, 'c'));
    ::_exit(at_limit && !byte_past && !far_past && qvtest::slurp(path) == full &&
                    entries(fs::path(path).parent_path()) == 1
                ? 0
                : 3);
}

TEST(AtomicFileDeathTest, AWritePastTheFileSizeLimitFailsAndTheProcessLives) {
    for (void (*disposition)(int) : {SIG_IGN, SIG_DFL}) {
        SCOPED_TRACE(disposition == SIG_IGN ? "signal ignored" : "signal at its default");
        qvtest::TempDir dir;
        const std::string path = dir.write("bank.fxb", "the bank in use").string();
        EXPECT_EXIT(write_at_and_past_the_limit(path, disposition), ::testing::ExitedWithCode(0), "");
    }
}

// A writer killed mid-write, as a host killed while saving: its temporary file stays until the
// next save of the same target removes it.
[[noreturn]] void killed_while_writing(const std::string& path) {
    platform::AtomicFileReplacement replacement(path);
    replacement.write("half a bank", 11);
    std::raise(SIGKILL);
    ::_exit(0);
}

TEST(AtomicFileDeathTest, TheNextSaveRemovesTheTemporaryFileOfAKilledOne) {
    qvtest::TempDir dir;
    const std::string path = dir.write("bank.fxb", "the bank in use").string();
    const std::string other = dir.write("other.fxb", "another target").string();
    EXPECT_EXIT(killed_while_writing(path), ::testing::KilledBySignal(SIGKILL), "");
    ASSERT_EQ(entries(dir.path()), 3u); // the leftover is there
    // A save of another target, and a living writer's file, leave it alone.
    const std::string living = path + ".tmp-" + std::to_string(::getppid()) + "-0";
    std::ofstream(living) << "a save in progress";
    EXPECT_TRUE(platform::replace_file_atomically(other, "saved"));
    EXPECT_EQ(entries(dir.path()), 4u);
    EXPECT_TRUE(platform::replace_file_atomically(path, "saved"));
    EXPECT_EQ(entries(dir.path()), 3u);
    EXPECT_TRUE(fs::exists(living));
    EXPECT_EQ(qvtest::slurp(path), "saved");
}

// The one regular-file check every reader shares, and the reader's open that never blocks.
TEST(ReadableFile, OnlyRegularFilesOpenAndNothingBlocks) {
    qvtest::TempDir dir;
    const std::string file = dir.write("a.wav", "12345").string();
    const std::string fifo = dir.str() + "/f.wav";
    qvtest::make_fifo(fifo);
    EXPECT_TRUE(check_file_path(file));
    EXPECT_FALSE(check_file_path(fifo));
    EXPECT_FALSE(check_file_path("/dev/zero"));
    EXPECT_FALSE(check_file_path(dir.str()));
    using Status = platform::ReadableFile::Status;
    EXPECT_TRUE(qvtest::returns_within(
        [&] {
            EXPECT_EQ(platform::ReadableFile(fifo, 100).status(), Status::NotRegular);
            EXPECT_EQ(platform::ReadableFile("/dev/zero", 100).status(), Status::NotRegular);
        },
        std::chrono::seconds(10), {fifo}));
    EXPECT_EQ(platform::ReadableFile(dir.str(), 100).status(), Status::NotRegular);
    EXPECT_EQ(platform::ReadableFile(dir.str() + "/none", 100).status(), Status::Missing);
    EXPECT_EQ(platform::ReadableFile(file, 4).status(), Status::TooLarge);
    platform::ReadableFile opened(file, 5);
    ASSERT_EQ(opened.status(), Status::Opened);
    std::string bytes;
    EXPECT_TRUE(opened.read_all(bytes));
    EXPECT_EQ(bytes, "12345");
}

} // namespace
