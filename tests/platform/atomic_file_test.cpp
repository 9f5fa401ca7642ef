// Replacing a file through a temporary file and a rename: a write that fails half-way (here at
// the file-size limit, as on a full disk) leaves the old file whole and nothing else.
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "settings_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include <sys/resource.h>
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

// A write to a symbolic link writes the file the link names, following links in a row, and
// the link stays: a live link, and a dangling one (relative to its folder, also at the end of
// a chain) whose file the write makes where it points.
TEST(AtomicFile, AWriteThroughALinkWritesTheFileItNamesAndTheLinkStays) {
    qvtest::TempDir dir;
    fs::create_directory(dir.path() / "files");
    const fs::path live = dir.write("files/live.fxb", "old bank");
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // name in dir -> what it points to
        fs::path written;                                       // the file the write lands in
    };
    const std::vector<Row> rows = {
        {"a live link", {{"to live", live.string()}}, live},
        {"a dangling link", {{"to new", "files/new.fxb"}}, dir.path() / "files/new.fxb"},
        {"a chain of links ending dangling",
         {{"first", "files/second"}, {"files/second", "third.fxb"}},
         dir.path() / "files/third.fxb"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto& [name, target] : row.links)
            fs::create_symlink(target, dir.path() / name);
        const fs::path link = dir.path() / row.links.front().first;
        ASSERT_TRUE(platform::replace_file_atomically(link.string(), std::string("bank of ") + row.name));
        EXPECT_EQ(qvtest::slurp(row.written.string()), std::string("bank of ") + row.name);
        for (const auto& [name, target] : row.links) {
            ASSERT_TRUE(fs::is_symlink(dir.path() / name)) << name << " was replaced";
            EXPECT_EQ(fs::read_symlink(dir.path() / name).string(), target);
        }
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
