// The host tool's process command through the built bundle: its output WAV is the input
// convolved with the IR file, as a double-precision convolution computes it; under a file-size
// limit the write fails as the plug-in's own do, and the tool says so and lives; an IR the
// plug-in could not use ends the run before anything is rendered.
#include "platform/process.h"
#include "plugin/fxb_bank.h"
#include "support/channel_wav.h"
#include "other_users.h"
#include "test_support.h"
#include "tools/factorygen/factory_content.h"
#include "tools/irgen/irgen.h"
#include "vecops/real_fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using qvtest::Channels;
using qvtest::read_wav;
using qvtest::write_wav;

std::vector<float> noise(std::size_t n, unsigned seed, float decay) {
    std::vector<float> x(n);
    unsigned s = seed;
    for (std::size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        x[i] =
            (static_cast<float>(s >> 8) / 16777216.0f - 0.5f) * std::exp(-decay * static_cast<float>(i) / n);
    }
    return x;
}

std::string tool_path() {
    return std::string(QV_BINARY_DIR) + "/tools/qvhost/qvhost";
}

std::string bundle_path() {
    return std::string(QV_BINARY_DIR) + "/QuorvellaneVesk.vst";
}

// How a program ended, and what it wrote to its standard error.
struct Ending {
    bool exited = false;
    int exit_code = -1;
    int signal = 0; // the signal that ended it, 0 when it exited
    std::string errors;
};

// Far longer than any run here takes, even under a sanitizer: a tool that still runs by then
// waits on something (a FIFO it opened) and is ended by the alarm's signal, failing the test
// instead of hanging it.
constexpr unsigned kHangingAfterSeconds = 60;

// Runs the program with its standard error through a pipe and, unless `limit` is infinite, the
// file-size limit (`ulimit -f`) at `limit` bytes and the limit's signal at its default action,
// which ends the process (the pipe is not covered). The limit is the child's only. A run still
// going after kHangingAfterSeconds is ended by SIGALRM. It runs in `working_folder` when one is
// given, else in the test's.
// Who runs the tool: the test's own user, or (only root can) the ordinary user a row names.
constexpr uid_t kTestsOwnUser = static_cast<uid_t>(-1);

Ending run_capturing_errors(const std::vector<std::string>& args, rlim_t limit = RLIM_INFINITY,
                            const std::filesystem::path& working_folder = {}, uid_t user = kTestsOwnUser) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int errors[2];
    if (::pipe2(errors, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(errors[0]);
        ::close(errors[1]);
        return {.errors = "(not started: fork failed)"};
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(errors[1], STDERR_FILENO);
        if (!working_folder.empty() && ::chdir(working_folder.c_str()) != 0) ::_exit(127);
        if (user != kTestsOwnUser && !qvtest::become_user(user)) ::_exit(126);
        // An alarm outlives exec.
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(kHangingAfterSeconds);
        if (limit != RLIM_INFINITY) {
            ::signal(SIGXFSZ, SIG_DFL);
            rlimit size{};
            ::getrlimit(RLIMIT_FSIZE, &size);
            size.rlim_cur = limit;
            ::setrlimit(RLIMIT_FSIZE, &size);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(errors[1]);
    Ending ending;
    char buffer[4096];
    for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        ending.errors.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(errors[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ending.exited = WIFEXITED(status);
    ending.exit_code = ending.exited ? WEXITSTATUS(status) : -1;
    ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (ending.signal == SIGALRM)
        ending.errors += "\n(still running after " + std::to_string(kHangingAfterSeconds) + " s: it waits)";
    return ending;
}

// Read whole, not byte by byte: the tables compare IR files with what they held.
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The tool's runs keep their preferences, factory bank and plans in `dir`, and their files in
// its "files" folder, which is returned. The tool's leaks at exit are not the test's concern.
std::filesystem::path tool_folders(const qvtest::TempDir& dir) {
    setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir.path() / "cache").c_str(), 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // The plug-in asks for a lost IR file in a panel where a display is set.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const std::filesystem::path files = dir.path() / "files";
    std::filesystem::create_directories(files);
    return files;
}

} // namespace

// `qvhost process` under `ulimit -f 4`, as a batch renderer runs it: the output WAV (tens of
// kilobytes) cannot be written. The tool says so and ends with an error of its own rather than
// being killed by the limit's signal, and leaves no partial file: no new output, an existing
// one as it was, nothing beside it.
TEST(RoadHostTool, ProcessUnderAFileSizeLimitFailsAsOnAFullDisk) {
    constexpr rlim_t kLimitBytes = 4 * 1024;
    qvtest::TempDir dir;
    const std::filesystem::path files = tool_folders(dir);
    const std::string ir_path = (files / "ir.wav").string();
    const std::string in_path = (files / "in.wav").string();
    write_wav(ir_path, {noise(2000, 1, 5.0f), noise(2000, 2, 5.0f)}, 44100);
    write_wav(in_path, {noise(9000, 3, 0.0f), noise(9000, 4, 0.0f)}, 44100);
    const auto process_into = [&](const std::string& out) {
        return std::vector<std::string>{tool_path(), "--bundle", bundle_path(), "--rate", "44100",   "--tail",
                                        "0.1",       "ir",       ir_path,       "-",      "process", in_path,
                                        out};
    };
    // Once without the limit: the plug-in's preferences exist before the limited run, and the
    // same command writes its output.
    const std::string unlimited = (dir.path() / "unlimited.wav").string();
    const platform::ProgramResult first = platform::run_program(process_into(unlimited));
    ASSERT_TRUE(first.exited);
    ASSERT_EQ(first.exit_code, 0) << first.output;
    ASSERT_GT(std::filesystem::file_size(unlimited), 8 * kLimitBytes);

    const std::string kept = "an earlier render, kept whole";
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over an existing file" : "a new file");
        const std::filesystem::path out = files / (existing ? "existing.wav" : "new.wav");
        if (existing) std::ofstream(out, std::ios::binary) << kept;
        std::size_t entries_before = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(files))
            ++entries_before;

        const Ending ending = run_capturing_errors(process_into(out.string()), kLimitBytes);
        EXPECT_EQ(ending.signal, 0) << "ended by signal " << ending.signal << "\n" << ending.errors;
        ASSERT_TRUE(ending.exited) << ending.errors;
        EXPECT_EQ(ending.exit_code, 1) << ending.errors;
        EXPECT_NE(ending.errors.find("cannot write " + out.string()), std::string::npos) << ending.errors;
        if (existing)
            EXPECT_EQ(file_bytes(out), kept);
        else
            EXPECT_FALSE(std::filesystem::exists(out));
        std::size_t entries_after = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(files))
            ++entries_after;
        EXPECT_EQ(entries_after, entries_before) << "a file was left beside the output";
    }
}

// The render is the convolution in blocks of 300 frames and in the largest block --block takes
// (the whole input in one block), into an OUT named .wav and one named .WAV (taken in any case).
TEST(RoadHostTool, ProcessMatchesADoublePrecisionConvolution) {
    qvtest::TempDir dir;
    // The plug-in in the tool's process keeps its preferences and library in the test's folder.
    setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    // The FFT plan cache lives as long as the library; the tool unloads it on exit, which the
    // leak checker of a sanitizer build would count against the tool.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const int rate = 44100; // the IR keeps its level at 44.1 kHz
    const Channels ir = {noise(3000, 1, 5.0f), noise(3000, 2, 5.0f)};
    const Channels in = {noise(9000, 3, 0.0f), noise(9000, 4, 0.0f)};
    const std::string ir_path = (dir.path() / "ir.wav").string();
    const std::string in_path = (dir.path() / "in.wav").string();
    write_wav(ir_path, ir, rate);
    write_wav(in_path, in, rate);
    constexpr std::size_t kOutputFrames = 9000 + 4410;
    std::vector<std::vector<double>> expected(2, std::vector<double>(kOutputFrames));
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t n = 0; n < kOutputFrames; ++n) {
            double y = 0.0;
            for (std::size_t k = 0; k < ir[c].size() && k <= n; ++k)
                if (n - k < in[c].size()) y += static_cast<double>(in[c][n - k]) * ir[c][k];
            expected[c][n] = y;
        }

    const std::pair<const char*, const char*> renders[] = {{"300", "out.wav"}, {"65536", "out.WAV"}};
    for (const auto& [block, out_name] : renders) {
        SCOPED_TRACE(std::string("blocks of ") + block + " into " + out_name);
        const std::string out_path = (dir.path() / out_name).string();
        // Neutral preparation: no normalisation, stretch, crop, envelope or EQ; wet only at unity.
        std::vector<std::string> args = {std::string(QV_BINARY_DIR) + "/tools/qvhost/qvhost",
                                         "--bundle",
                                         std::string(QV_BINARY_DIR) + "/QuorvellaneVesk.vst",
                                         "--rate",
                                         "44100",
                                         "--block",
                                         block,
                                         "--tail",
                                         "0.1",
                                         "ir",
                                         ir_path,
                                         "-"};
        const std::pair<int, const char*> values[] = {{79, "0"}, {0, "0.5"}, {1, "1"},   {3, "1"},  {4, "0"},
                                                      {5, "0"},  {6, "0.5"}, {7, "0.5"}, {8, "0"},  {9, "1"},
                                                      {10, "0"}, {11, "0"},  {12, "0"},  {13, "0"}, {14, "1"},
                                                      {15, "1"}, {16, "0"},  {23, "0"}};
        for (const auto& [index, value] : values) {
            args.push_back("set");
            args.push_back(std::to_string(index));
            args.push_back(value);
        }
        args.push_back("process");
        args.push_back(in_path);
        args.push_back(out_path);
        const platform::ProgramResult result = platform::run_program(args);
        ASSERT_TRUE(result.exited);
        ASSERT_EQ(result.exit_code, 0) << result.output;

        int out_rate = 0;
        const Channels out = read_wav(out_path, out_rate);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out_rate, rate);
        ASSERT_EQ(out[0].size(), kOutputFrames);
        double worst = 0.0, peak = 0.0;
        for (std::size_t c = 0; c < 2; ++c) {
            for (std::size_t n = 0; n < out[c].size(); ++n) {
                if (n < 64) {
                    // The first sub-block after the IR swap of the program change is muted.
                    ASSERT_EQ(out[c][n], 0.0f) << n;
                    continue;
                }
                worst = std::max(worst, std::abs(expected[c][n] - out[c][n]));
                peak = std::max(peak, std::abs(expected[c][n]));
            }
        }
        EXPECT_GT(peak, 0.1);
        EXPECT_LT(worst, 1e-4 * peak);
    }
}

// An IR handed over with `ir` that the plug-in could not use (it would play its default IR or
// silence) ends the run with the file and the reason on standard error and exit code 1, before
// `process`: a script sees the failure, and an earlier render at OUT stays as it was.
TEST(RoadHostTool, AnUnusableIrEndsTheRunBeforeItRenders) {
    qvtest::TempDir dir;
    const std::filesystem::path files = tool_folders(dir);
    const std::string in_path = (files / "in.wav").string();
    write_wav(in_path, {noise(4000, 3, 0.0f), noise(4000, 4, 0.0f)}, 44100);
    const auto file = [&](const char* name) { return (files / name).string(); };

    const std::string text = dir.write("files/text.wav", "Not audio, whatever its name says.\n").string();
    std::filesystem::create_directory(file("folder.wav"));
    // A frame count far under the longest IR's, but at 8 kHz it lasts longer than 240 s.
    constexpr int kLowRate = 8000;
    constexpr long kBeyondLongestSeconds = 241;
    irgen::write_ramps(file("long.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, kLowRate, 1,
                       kBeyondLongestSeconds * kLowRate);
    constexpr std::size_t kPartOfAZepHeader = 16;
    irgen::write_bytes(file("short.zep"), std::vector<unsigned char>(kPartOfAZepHeader, 0));
    write_wav(file("a44.wav"), {noise(500, 5, 5.0f)}, 44100);
    write_wav(file("b48.wav"), {noise(500, 6, 5.0f)}, 48000);

    struct Row {
        const char* name;
        std::string a, b; // b "-" for none
        const char* reason;
    };
    std::vector<Row> rows = {
        {"missing", file("missing.wav"), "-", "not found: "},
        {"text named .wav", text, "-", "unrecognised format"},
        {"folder", file("folder.wav"), "-", "is not a regular file: "},
        {"longer than the longest IR", file("long.wav"), "-", "larger than the longest impulse response"},
        {"ZEP without its whole header", file("short.zep"), "-", "header incomplete"},
        {"A and B at different rates", file("a44.wav"), file("b48.wav"), "different sample rates"},
    };
    // Permissions do not keep root from reading.
    if (::geteuid() != 0) {
        const std::string locked = dir.write("files/locked.wav", file_bytes(file("a44.wav"))).string();
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        rows.push_back({"unreadable", locked, "-", "general file system error"});
    } else {
        qvtest::say_row_not_run("unreadable", "run as root, whom permissions do not keep from reading");
    }

    const std::string kept = "an earlier render, kept whole";
    const std::string out = file("out.wav");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ofstream(out, std::ios::binary | std::ios::trunc) << kept;
        const Ending ending = run_capturing_errors({tool_path(), "--bundle", bundle_path(), "--rate", "44100",
                                                    "ir", row.a, row.b, "process", in_path, out});
        ASSERT_TRUE(ending.exited) << "ended by signal " << ending.signal << "\n" << ending.errors;
        EXPECT_EQ(ending.exit_code, 1) << ending.errors;
        const std::string named = row.b == "-" ? "file " + row.a : "files " + row.a + " and " + row.b;
        EXPECT_NE(ending.errors.find("qvhost: cannot use IR " + named + ": "), std::string::npos)
            << ending.errors;
        EXPECT_NE(ending.errors.find(row.reason), std::string::npos) << ending.errors;
        // Compared whole, but a render is not printed byte by byte.
        const std::string after = file_bytes(out);
        EXPECT_TRUE(after == kept) << "OUT was replaced by " << after.size() << " bytes";
    }
}

namespace {

// A watched folder: each entry as it was before a line ran, and each regular file's bytes, read
// once, so that what a line wrote can be put back. A line is judged by a look at each entry
// (what it is; a file's inode, size and modification time to the nanosecond), and only a file
// whose look changed is read: a write, in place or by a rename over it, changes that look.
class WatchedFolder {
  public:
    explicit WatchedFolder(std::filesystem::path folder) : folder_(std::move(folder)), looks_(look()) {
        for (const auto& [name, entry] : looks_)
            if (entry.regular()) bytes_[name] = file_bytes(folder_ / name);
    }

    const std::filesystem::path& path() const { return folder_; }

    // What the line changed, by name ("" for nothing): an entry added or removed, a file written
    // (also with the bytes it had) or replaced, a link or another entry put in another's place.
    std::string changes() const {
        std::string changed;
        const std::map<std::string, Entry> now = look();
        for (const auto& [name, entry] : now) {
            const auto was = looks_.find(name);
            if (was == looks_.end())
                changed += name + ": added; ";
            else if (entry != was->second)
                changed += name + ": " + how_changed(name, was->second, entry) + "; ";
        }
        for (const auto& [name, entry] : looks_)
            if (!now.contains(name)) changed += name + ": removed; ";
        return changed;
    }

    // Puts back what a line changed, so that one line's writes do not hide the next one's:
    // removes what it added and puts back each entry it changed or removed (a file's bytes).
    void restore() {
        const std::map<std::string, Entry> now = look();
        for (const auto& [name, entry] : now)
            if (!looks_.contains(name)) std::filesystem::remove_all(folder_ / name);
        for (auto& [name, was] : looks_) {
            const auto found = now.find(name);
            if (found != now.end() && found->second == was) continue;
            const std::filesystem::path path = folder_ / name;
            if (found != now.end() && !(was.regular() && found->second.regular()))
                std::filesystem::remove_all(path);
            if (was.regular())
                std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes_.at(name);
            else if (was.is_link())
                std::filesystem::create_symlink(was.target, path);
            else if (S_ISDIR(was.kind))
                std::filesystem::create_directory(path);
            else
                qvtest::make_fifo(path.string());
            // Written back in place: from here on, the file's look is this one.
            was = look_at(path);
        }
    }

  private:
    // One entry as a look shows it: a link's target, or a regular file's inode, size and
    // modification time; for the other kinds (a folder, a FIFO) the kind alone.
    struct Entry {
        mode_t kind = 0;
        std::string target;
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t modified_ns = 0;
        bool regular() const { return S_ISREG(kind); }
        bool is_link() const { return S_ISLNK(kind); }
        bool operator==(const Entry&) const = default;
    };

    static Entry look_at(const std::filesystem::path& path) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            throw std::system_error(errno, std::generic_category(), "cannot look at " + path.string());
        Entry entry;
        entry.kind = info.st_mode & S_IFMT;
        if (entry.is_link()) entry.target = std::filesystem::read_symlink(path).string();
        if (entry.regular()) {
            constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
            entry.inode = info.st_ino;
            entry.size = info.st_size;
            entry.modified_ns = info.st_mtim.tv_sec * kNanosecondsPerSecond + info.st_mtim.tv_nsec;
        }
        return entry;
    }

    std::map<std::string, Entry> look() const {
        std::map<std::string, Entry> looks;
        for (const auto& item : std::filesystem::directory_iterator(folder_))
            looks[item.path().filename().string()] = look_at(item.path());
        return looks;
    }

    std::string how_changed(const std::string& name, const Entry& was, const Entry& now) const {
        if (was.kind != now.kind) return "another kind of entry in its place";
        if (was.is_link()) return "a link to " + now.target + " in place of one to " + was.target;
        if (!was.regular()) return "changed";
        const bool same_bytes = file_bytes(folder_ / name) == bytes_.at(name);
        if (now.inode != was.inode)
            return same_bytes ? "replaced by a file of the same bytes" : "replaced by other bytes";
        return same_bytes ? "written with the bytes it had" : "written";
    }

    std::filesystem::path folder_;
    std::map<std::string, Entry> looks_;
    std::map<std::string, std::string> bytes_; // each regular file's, as it was
};

// Short IR files under every name the factory bank gives its programs' IRs (as the table's own
// bank has): the tool's runs load them, and the table looks at their folder after every line.
void write_short_factory_irs(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (const std::string& name : factorygen::ir_file_names())
        write_wav((folder / name).string(), {noise(500, 13, 5.0f), noise(500, 14, 5.0f)}, 44100);
}

} // namespace

// A line the tool cannot carry out ends it before anything runs: a bad option, an option
// among the commands, a value no parameter takes, a parameter or program the plug-in does not
// have, an unknown or cut-short command anywhere in the line, a block larger than a host's, a
// render beyond a WAV file, an OUT named for another audio format (a link by the file it names)
// end it with exit code 2 and a message naming the argument. A line that would write a file it
// reads, wherever in the line (OUT that is IN by its name, a symbolic or a hard link; an IR or
// load-* file; a file a later command reads, not there yet, also through a dangling link), or
// write into a folder that is missing, through another user's link in a shared folder, or over
// a folder, FIFO or device (through a link too), or read a FIFO, a folder or nothing where it
// needs a file, ends with exit code 1 before any command writes a file, and without waiting on
// the FIFO. A write over an IR file the plug-in's bank names when the write comes (a bank
// loaded, the factory bank of a new instance, a file the lost-file repair found) ends it with
// exit code 1 and a message naming the program and the file. Every file stays as it was, an
// earlier render at OUT, IN and the IR files among them.
TEST(RoadHostTool, ALineThatCannotBeCarriedOutWritesNothing) {
    qvtest::TempDir dir;
    const std::filesystem::path files = tool_folders(dir);
    // Installed, as a user has it: a new instance loads the factory bank, which names its IRs.
    const std::filesystem::path factory = dir.path() / "data" / factorygen::kFactoryFolder;
    write_short_factory_irs(factory);
    factorygen::write_bank(factory.string(), factory.string());
    // Where the plug-in's lost-file repair finds an IR whose path names no file.
    const std::filesystem::path found_folder =
        dir.path() / "config/Pallisandrex/Quorvellane Vesk/Presets/Factory";
    std::filesystem::create_directories(found_folder);
    const std::string found = (found_folder / "Hall.wav").string();
    write_wav(found, {noise(500, 9, 5.0f), noise(500, 10, 5.0f)}, 44100);
    const auto file = [&](const char* name) { return (files / name).string(); };
    const std::string ir = file("ir.wav");
    const std::string ir_b = file("ir_b.wav");
    const std::string in = file("in.wav");
    const std::string out = file("out.wav");
    const std::string symbolic = file("symbolic.wav");
    const std::string hard = file("hard.wav");
    write_wav(ir, {noise(500, 1, 5.0f), noise(500, 2, 5.0f)}, 44100);
    write_wav(ir_b, {noise(500, 5, 5.0f), noise(500, 6, 5.0f)}, 44100);
    write_wav(in, {noise(4000, 3, 0.0f), noise(4000, 4, 0.0f)}, 44100);
    std::ofstream(out, std::ios::binary) << "an earlier render, kept whole";
    std::filesystem::create_symlink(in, symbolic);
    std::filesystem::create_hard_link(in, hard);
    const std::string too_long = (files / std::string(300, 'x')).string();
    // Written by no row: a file a command would write first.
    const std::string bank = file("bank.fxb");
    const std::string not_yet = file("new.wav");
    // Read by the rows, never written: a bank and a bank chunk the tool saves, so that a line
    // could load them and go on.
    const std::string loaded = file("loaded.fxb");
    const std::string chunk = file("chunk.bin");
    const Ending saved = run_capturing_errors(
        {tool_path(), "--bundle", bundle_path(), "save-fxb", loaded, "save-bank", chunk});
    ASSERT_TRUE(saved.exited && saved.exit_code == 0) << saved.errors;
    // A bank whose programs name IR files beside it, as a user's own bank does (short ones).
    for (const std::string& name : factorygen::ir_file_names())
        write_wav((files / name).string(), {noise(500, 11, 5.0f), noise(500, 12, 5.0f)}, 44100);
    factorygen::write_bank(files.string(), files.string() + "/");
    const std::string own_bank = file(factorygen::kBankName);
    const std::string own_chunk = file("own chunk.bin");
    const std::string own_program = file("own program.bin");
    const Ending own =
        run_capturing_errors({tool_path(), "--bundle", bundle_path(), "load-fxb", own_bank, "save-bank",
                              own_chunk, "program", "24", "save-program", own_program});
    ASSERT_TRUE(own.exited && own.exit_code == 0) << own.errors;
    // A bank chunk whose program 24 names a file in its IR2-A slot, and a program chunk (of
    // program 24) that names one in its IR2-B slot.
    const std::string ir2_a = file("ir2 a.wav");
    const std::string ir2_b = file("ir2 b.wav");
    write_wav(ir2_a, {noise(500, 13, 5.0f), noise(500, 14, 5.0f)}, 44100);
    write_wav(ir2_b, {noise(500, 15, 5.0f), noise(500, 16, 5.0f)}, 44100);
    const auto naming = [](std::string records, std::size_t field, const std::string& path) {
        records.replace(field, path.size() + 1, path.c_str(), path.size() + 1);
        return records;
    };
    constexpr std::size_t kConcertHall = 24;
    const std::string ir2_chunk =
        dir.write("files/ir2 chunk.bin",
                  naming(file_bytes(own_chunk),
                         kConcertHall * plugin::bank::kRecordSize + VST_Plugin_Program::kIr2APath, ir2_a))
            .string();
    const std::string ir2_program =
        dir.write("files/ir2 program.bin",
                  naming(file_bytes(own_program), VST_Plugin_Program::kIr2BPath, ir2_b))
            .string();
    // Another spelling of a factory IR file, and the plug-in's own files.
    const std::string relative_factory =
        std::string("./../data/") + factorygen::kFactoryFolder + "Small Room.wav";
    const std::string room_link = file("room link.wav");
    std::filesystem::create_symlink(factory / "Studio Room.wav", room_link);
    const std::string preferences =
        (dir.path() / "config/Pallisandrex/Quorvellane Vesk/QuorvellaneVesk.xml").string();
    const std::string lock_link = file("lock link");
    std::filesystem::create_symlink(preferences + ".lock", lock_link);
    const std::string factory_bank = (factory / factorygen::kBankName).string();
    const std::string factory_hard = file("factory hard.fxb");
    std::filesystem::create_hard_link(factory_bank, factory_hard);
    const std::string wisdom = vecops::MeasuredPlanner::default_wisdom_file();
    std::filesystem::create_directories(std::filesystem::path(wisdom).parent_path());
    // Links to files not there yet: one a later command reads, one in a folder that is missing.
    const std::string later = file("later.wav");
    const std::string dangling = file("dangling.wav");
    std::filesystem::create_symlink("later.wav", dangling);
    const std::string dangling_far = file("dangling far.wav");
    std::filesystem::create_symlink("no folder/far.wav", dangling_far);
    const std::string fifo = file("fifo.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(file("folder"));
    std::filesystem::create_directory_symlink(files, file("linked"));
    // The line is refused before the tool loads its library: any file stands for one.
    const std::string library = dir.write("files/plugin.so", "a library the line loads").string();
    // A page snapshot-pages writes for the prefix "page".
    const std::string page = dir.write("files/page-settings.png", file_bytes(in)).string();
    // 1 s at 192 kHz: with 2800 s of tail, 537,792,000 frames of 8 bytes, past a WAV's 4 GiB.
    const std::string high_rate = file("in192.wav");
    constexpr int kHighRate = 192000;
    write_wav(high_rate, {noise(kHighRate, 7, 0.0f), noise(kHighRate, 8, 0.0f)}, kHighRate);
    // In OUT's place: another user's links in a shared folder (sticky and writable by all, as
    // /tmp; only root can give a link another owner), a link to a FIFO, a device node of the
    // test's own (a number no driver serves; left out where mknod is refused), and a link to a
    // file named for another format.
    const std::filesystem::path shared = files / "shared";
    std::filesystem::create_directory(shared);
    std::filesystem::permissions(shared, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    const std::string theirs = (shared / "theirs.wav").string();
    const std::string theirs_dangling = (shared / "theirs new.wav").string();
    std::filesystem::create_symlink(out, theirs);
    std::filesystem::create_symlink(file("planted.wav"), theirs_dangling);
    constexpr uid_t kAnotherUser = 65534;
    // A test run as that user could give the links no other owner.
    const bool theirs_made = ::geteuid() != kAnotherUser &&
                             ::lchown(theirs.c_str(), kAnotherUser, static_cast<gid_t>(-1)) == 0 &&
                             ::lchown(theirs_dangling.c_str(), kAnotherUser, static_cast<gid_t>(-1)) == 0;
    const std::string fifo_link = file("fifo link.wav");
    std::filesystem::create_symlink("fifo.wav", fifo_link);
    const std::string device = file("device.wav");
    constexpr unsigned kUnservedDeviceMajor = 60; // kept for local use
    const bool device_made = ::mknod(device.c_str(), S_IFCHR | 0600, ::makedev(kUnservedDeviceMajor, 0)) == 0;
    const std::string flac_link = file("dlink.wav");
    std::filesystem::create_symlink("target.flac", flac_link);
    // An ordinary user's own folder (root writes whatever root may: a test run as root runs
    // these rows as another user) with a read-only render and bank of theirs, root's file, and
    // their link to it; more links in a row than the kernel follows, a loop of two, and a link
    // to a file taken for a folder.
    constexpr uid_t kOrdinaryUser = 65532;
    const bool as_root = ::geteuid() == 0;
    const std::filesystem::path own_folder = files / "own";
    std::filesystem::create_directory(own_folder);
    const auto read_only = [&](const char* name, const std::string& bytes) {
        const std::string path = dir.write(("files/own/" + std::string(name)).c_str(), bytes).string();
        std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
        return path;
    };
    const std::string read_only_out = read_only("kept.wav", "a render kept read-only");
    const std::string read_only_bank = read_only("kept.fxb", "a bank kept read-only");
    const std::string roots = dir.write("files/own/root's.wav", "root's render").string();
    const std::string to_roots = (own_folder / "to root's.wav").string();
    std::filesystem::create_symlink("root's.wav", to_roots);
    if (as_root) {
        for (const std::string& theirs_too : {own_folder.string(), read_only_out, read_only_bank})
            ASSERT_EQ(::chown(theirs_too.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
        ASSERT_EQ(::lchown(to_roots.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    }
    const uid_t ordinary = as_root ? kOrdinaryUser : kTestsOwnUser;
    constexpr int kMostLinksFollowed = 40;
    for (int n = 0; n <= kMostLinksFollowed; ++n)
        std::filesystem::create_symlink(n < kMostLinksFollowed ? "chain" + std::to_string(n + 1)
                                                               : std::string("out.wav"),
                                        files / ("chain" + std::to_string(n)));
    std::filesystem::create_symlink("loop b", files / "loop a");
    std::filesystem::create_symlink("loop a", files / "loop b");
    const std::string out_link = file("out link");
    std::filesystem::create_symlink("out.wav", out_link);

    struct Row {
        const char* name;
        std::vector<std::string> line; // after --bundle
        int exit_code;
        std::string said;
        uid_t user = kTestsOwnUser;
    };
    const std::vector<std::string> render = {"ir", ir, "-", "process", in, out};
    const auto with = [&](std::vector<std::string> before, std::vector<std::string> after) {
        before.insert(before.end(), render.begin(), render.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    std::vector<Row> rows = {
        {"a bad value after process", with({}, {"set", "1", "x"}), 2,
         "set 1 takes a value from 0 to 1, not \"x\""},
        {"50 for 50 %", with({"set", "1", "50"}, {}), 2, "set 1 takes a value from 0 to 1, not \"50\""},
        {"a value below 0", with({"set", "1", "-0.5"}, {}), 2, "not \"-0.5\""},
        {"NaN", with({"set", "1", "nan"}, {}), 2, "not \"nan\""},
        {"a parameter past the last", with({"set", "101", "0.5"}, {}), 2,
         "set 101: the plug-in's parameters are 0 to 100"},
        {"a program past the last", with({"program", "99"}, {}), 2,
         "program 99: the plug-in's programs are 0 to 47"},
        {"no frames in a block", with({"--block", "0"}, {}), 2, "--block takes a whole number"},
        {"a block larger than a host's", with({"--block", "65537"}, {}), 2,
         "--block takes a whole number of frames from 1 to 65536, not \"65537\""},
        {"the largest int as a block", with({"--block", "2147483647"}, {}), 2, "not \"2147483647\""},
        {"a negative tail", with({"--tail", "-1"}, {}), 2, "--tail takes seconds from 0"},
        {"no rate", with({"--rate", "0"}, {}), 2, "--rate takes a rate in Hz above 0"},
        {"an infinite rate", with({"--rate", "inf"}, {}), 2, "--rate takes a rate in Hz above 0"},
        {"an option after the commands", with({}, {"--tail", "1"}), 2,
         "option --tail after a command: options go before the commands"},
        {"an unknown command last", with({}, {"render"}), 2, "unknown command render"},
        {"a command cut short", with({}, {"process", in}), 2, "process needs two arguments"},
        {"ir without its file B",
         {"ir", ir, "process", in, out},
         2,
         "ir takes two files, IR_A and IR_B (IR_B \"-\" for none), not the command \"process\""},
        {"ir without its file B, last", with({}, {"ir", ir}), 2, "ir takes two files, IR_A and IR_B"},
        {"an IR path longer than its field", with({}, {"ir", too_long, "-"}), 2,
         "path longer than its 299-byte field"},
        {"a render beyond a WAV file",
         {"--tail", "2800", "save-fxb", bank, "process", high_rate, out},
         2,
         "--tail 2800: " + high_rate +
             " (192000 frames at 192000 Hz) with the tail makes 537792000 frames, "
             "more than a WAV file holds (4 GiB"},
        {"OUT is IN", {"ir", ir, "-", "process", in, in}, 1, "cannot write " + in + ": it is the input file"},
        {"OUT is IN through . and ..",
         {"process", in, file("folder/.././in.wav")},
         1,
         "it is the input file"},
        {"OUT is a symbolic link to IN", {"ir", ir, "-", "process", in, symbolic}, 1, "it is the input file"},
        {"OUT is a hard link to IN", {"ir", ir, "-", "process", in, hard}, 1, "it is the input file"},
        {"OUT is IN after a command that writes",
         {"save-fxb", bank, "ir", ir, "-", "process", in, in},
         1,
         "it is the input file"},
        {"OUT is IR file A",
         {"save-fxb", bank, "ir", ir, "-", "process", in, ir},
         1,
         "cannot write " + ir + ": it is IR file A " + ir + ", which the line reads"},
        {"OUT is IR file B", {"ir", ir, ir_b, "process", in, ir_b}, 1, "it is IR file B " + ir_b},
        {"OUT is the bank load-fxb reads",
         {"load-fxb", loaded, "process", in, loaded},
         1,
         "it is load-fxb's file " + loaded},
        {"save-fxb over the bank load-fxb reads",
         {"load-fxb", loaded, "save-fxb", file("./loaded.fxb")},
         1,
         "it is load-fxb's file"},
        {"save-bank over the file a later load-bank reads",
         {"save-bank", chunk, "load-bank", chunk},
         1,
         "it is load-bank's file"},
        {"a snapshot page over IN",
         {"process", page, out, "snapshot-pages", file("page")},
         1,
         "cannot write " + page + ": it is the input file"},
        {"OUT is the plug-in's library",
         {"--bundle", library, "process", in, library},
         1,
         "it is the plug-in's library"},
        {"a new OUT a later command reads",
         {"save-fxb", bank, "process", in, not_yet, "process", not_yet, not_yet},
         1,
         "cannot write " + not_yet + ": it is the input file " + not_yet},
        {"a new OUT a later command reads through a linked folder",
         {"save-fxb", bank, "process", in, not_yet, "process", file("linked/new.wav"), out},
         1,
         "cannot write " + not_yet + ": it is the input file"},
        {"a new OUT a later ir reads",
         {"save-fxb", bank, "process", in, not_yet, "ir", not_yet, "-"},
         1,
         "cannot write " + not_yet + ": it is IR file A " + not_yet},
        {"a dangling OUT to a file a later ir reads",
         {"save-fxb", bank, "process", in, dangling, "ir", later, "-"},
         1,
         "cannot write " + dangling + ": it is IR file A " + later + ", which the line reads"},
        {"a dangling OUT to a file a later process reads",
         {"save-fxb", bank, "process", in, dangling, "process", later, out},
         1,
         "cannot write " + dangling + ": it is the input file " + later},
        {"a dangling OUT into a missing folder",
         {"save-fxb", bank, "process", in, dangling_far},
         1,
         "cannot write " + dangling_far + ": there is no folder " + file("no folder")},
        {"OUT named .flac", with({}, {"process", in, file("out.flac")}), 2,
         "process: OUT " + file("out.flac") +
             " is written as a 32-bit float WAV file, but its name says another format (\".flac\")"},
        {"OUT named .AIFF", with({}, {"process", in, file("out.AIFF")}), 2, "another format (\".aiff\")"},
        {"OUT named .ogg", with({}, {"process", in, file("out.ogg")}), 2, "another format (\".ogg\")"},
        {"OUT is an IR file of a bank load-fxb loaded",
         {"load-fxb", own_bank, "process", in, file("Concert Hall.wav")},
         1,
         "cannot write " + file("Concert Hall.wav") + ": it is IR1 file A of program 24 \"Concert Hall\" " +
             file("Concert Hall.wav") + ", which load-fxb's file " + own_bank + " names"},
        {"save-fxb over an IR file of a bank load-fxb loaded",
         {"load-fxb", own_bank, "save-fxb", file("True Stereo Hall R.wav")},
         1,
         "it is IR1 file B of program 42 \"True Stereo Hall\""},
        {"OUT is an IR file of a bank chunk load-bank loaded",
         {"load-bank", own_chunk, "process", in, file("Bright Plate.wav")},
         1,
         "IR1 file A of program 12 \"Bright Plate\""},
        {"OUT is an IR file of a program chunk load-program loaded",
         {"load-program", own_program, "process", in, file("Concert Hall.wav")},
         1,
         "IR1 file A of the program \"Concert Hall\""},
        {"OUT is an IR file of the factory bank",
         {"process", in, (factory / "Small Room.wav").string()},
         1,
         "cannot write " + (factory / "Small Room.wav").string() +
             ": it is IR1 file A of program 0 \"Small Room\""},
        {"a snapshot over an IR file of the factory bank",
         {"snapshot", (factory / "Mono Spring.wav").string()},
         1,
         "of program 36 \"Mono Spring\""},
        {"OUT is the file the lost-file repair found for an ir",
         {"ir", file("old place/Hall.wav"), "-", "process", in, found},
         1,
         "cannot write " + found + ": it is IR1 file A of program 0 \"Small Room\" " + found +
             ", which the plug-in's bank names"},
        // A load-* file's IR files are known before anything runs: a write before the load is
        // refused too, and so is one over the plug-in's own files. Every path is judged by the
        // file it names, however spelled (the tool runs in the files' folder).
        {"OUT before a load-fxb is an IR file of its bank",
         {"process", in, file("Concert Hall.wav"), "load-fxb", own_bank, "process", in, out},
         1,
         "cannot write " + file("Concert Hall.wav") + ": it is IR1 file A of program 24 \"Concert Hall\" " +
             file("Concert Hall.wav") + ", which load-fxb's file " + own_bank + " names"},
        {"save-fxb before a load-program over its program's IR file",
         {"save-fxb", file("Concert Hall.wav"), "load-program", own_program},
         1,
         "it is IR1 file A of the program \"Concert Hall\" " + file("Concert Hall.wav") +
             ", which load-program's file " + own_program + " names"},
        {"OUT before a load-bank is IR2 file A of a program in its chunk",
         {"process", in, ir2_a, "load-bank", ir2_chunk},
         1,
         "cannot write " + ir2_a + ": it is IR2 file A of program 24 \"Concert Hall\" " + ir2_a +
             ", which load-bank's file " + ir2_chunk + " names"},
        {"save-bank after a load-program over IR2 file B of its program",
         {"load-program", ir2_program, "save-bank", ir2_b},
         1,
         "it is IR2 file B of the program \"Concert Hall\" " + ir2_b + ", which load-program's file " +
             ir2_program + " names"},
        {"OUT is an IR file of a load-fxb's bank, relative to the working folder",
         {"load-fxb", own_bank, "process", in, "Concert Hall.wav"},
         1,
         "cannot write Concert Hall.wav: it is IR1 file A of program 24 \"Concert Hall\" " +
             file("Concert Hall.wav")},
        {"OUT is an IR file of the factory bank through ./ and ..",
         {"process", in, relative_factory},
         1,
         "cannot write " + relative_factory + ": it is IR1 file A of program 0 \"Small Room\" " +
             (factory / "Small Room.wav").string() + ", which the plug-in's bank names"},
        {"OUT is a link to an IR file of the factory bank",
         {"process", in, room_link},
         1,
         "cannot write " + room_link + ": it is IR1 file A of program 6 \"Studio Room\""},
        {"OUT is the plug-in's preferences file",
         {"process", in, "../config/Pallisandrex/Quorvellane Vesk/QuorvellaneVesk.xml"},
         1,
         "cannot write ../config/Pallisandrex/Quorvellane Vesk/QuorvellaneVesk.xml: it is the plug-in's "
         "preferences file " +
             preferences + ", which the plug-in keeps"},
        {"save-fxb over the preferences file's lock through a link",
         {"save-fxb", lock_link},
         1,
         "it is the lock file of the plug-in's preferences " + preferences + ".lock"},
        {"save-bank over a kept copy of the preferences file",
         {"save-bank", "./../config/Pallisandrex/Quorvellane Vesk/QuorvellaneVesk.xml.bad.7"},
         1,
         "it is a kept copy of the plug-in's preferences file " + preferences + ".bad.7"},
        {"OUT is a hard link to the factory bank",
         {"process", in, factory_hard},
         1,
         "cannot write " + factory_hard + ": it is the plug-in's factory bank " + factory_bank},
        {"save-program over the FFT wisdom file",
         {"save-program", wisdom},
         1,
         "it is the plug-in's FFT wisdom file " + wisdom},
        {"OUT's folder missing",
         {"save-fxb", bank, "process", in, file("no folder/out.wav")},
         1,
         "cannot write " + file("no folder/out.wav") + ": there is no folder"},
        {"OUT named by nothing",
         {"save-fxb", bank, "process", in, ""},
         1,
         "cannot write \"\": no file is named"},
        {"OUT is a folder",
         {"save-fxb", bank, "process", in, file("folder")},
         1,
         "cannot write " + file("folder") + ": " + file("folder") + " is a folder, not a regular file"},
        {"IN missing",
         {"save-fxb", bank, "process", file("missing.wav"), out},
         1,
         "cannot read " + file("missing.wav") + ": not found"},
        {"IN is a FIFO",
         {"save-fxb", bank, "process", fifo, out},
         1,
         "cannot read " + fifo + ": not a regular file (a folder, FIFO or device)"},
        {"IR file A is a FIFO",
         {"save-fxb", bank, "ir", fifo, "-", "process", in, out},
         1,
         "cannot use IR file " + fifo + ": is not a regular file"},
        {"IR file B is a FIFO",
         {"save-fxb", bank, "ir", ir, fifo, "process", in, out},
         1,
         "cannot use IR file " + fifo + ": is not a regular file"},
        {"load-bank reads a FIFO", {"save-fxb", bank, "load-bank", fifo}, 1, "cannot read " + fifo},
        {"load-fxb reads a folder",
         {"save-fxb", bank, "load-fxb", file("folder")},
         1,
         "cannot read " + file("folder") + ": not a regular file"},
        {"OUT is a link to a FIFO",
         {"save-fxb", bank, "process", in, fifo_link},
         1,
         "cannot write " + fifo_link + ": " + fifo + " is a FIFO, not a regular file"},
        {"OUT is a link to a file named for another format", with({}, {"process", in, flac_link}), 2,
         "process: OUT " + flac_link + " (a link to " + file("target.flac") +
             ") is written as a 32-bit float WAV file, but its name says another format (\".flac\")"},
        {"OUT is a read-only file",
         {"process", in, read_only_out},
         1,
         "cannot write " + read_only_out + ": " + read_only_out + " is not writable",
         ordinary},
        {"save-fxb over a read-only bank",
         {"save-fxb", read_only_bank},
         1,
         "cannot write " + read_only_bank + ": " + read_only_bank + " is not writable",
         ordinary},
        {"OUT through more links in a row than the kernel follows",
         {"save-fxb", bank, "process", in, file("chain0")},
         1,
         "cannot write " + file("chain0") + ": " + file("chain0") + " leads through more links in a row"},
        {"OUT through a loop of two links",
         {"save-fxb", bank, "process", in, file("loop a")},
         1,
         "a loop of links"},
        {"OUT through a link to a file, taken for a folder",
         {"save-fxb", bank, "process", in, out_link + "/"},
         1,
         "cannot write " + out_link + "/: " + out + " is not a folder"},
    };
    if (as_root)
        rows.insert(rows.end(), {{"OUT is another user's file in the user's own folder",
                                  {"process", in, roots},
                                  1,
                                  "cannot write " + roots + ": " + roots + " is not writable",
                                  ordinary},
                                 {"OUT through the user's own link to another user's file",
                                  {"process", in, to_roots},
                                  1,
                                  "cannot write " + to_roots + ": " + roots + " is not writable",
                                  ordinary}});
    else
        qvtest::say_row_not_run("OUT is another user's file, directly or through the user's link",
                                "needs root, who alone can make a file another user's");
    const char* const kNeedsRoot = "needs root, who alone can give a link another owner or make a device";
    if (theirs_made)
        rows.insert(rows.end(), {{"OUT through another user's link in a shared folder",
                                  {"save-fxb", bank, "process", in, theirs},
                                  1,
                                  "cannot write " + theirs + ": " + theirs +
                                      " is a link another user left in the shared folder " + shared.string()},
                                 {"OUT through another user's dangling link in a shared folder",
                                  {"save-fxb", bank, "process", in, theirs_dangling},
                                  1,
                                  "cannot write " + theirs_dangling + ": " + theirs_dangling +
                                      " is a link another user left"}});
    else
        qvtest::say_row_not_run("OUT through another user's links in a shared folder", kNeedsRoot);
    if (device_made)
        rows.push_back({"OUT is a device node",
                        {"save-fxb", bank, "process", in, device},
                        1,
                        "cannot write " + device + ": " + device + " is a device, not a regular file"});
    else
        qvtest::say_row_not_run("OUT is a device node", kNeedsRoot);
    // A bundle of the test's own (the built library, its Resources copied): its default
    // preferences file, which a new user's preferences are copied from, and its other files. And
    // load-* files that are not what their command hands the plug-in. Each ends the line before
    // anything runs.
    std::filesystem::create_directories(dir.path() / "bundle/QuorvellaneVesk.vst/Contents/x86_64-linux");
    // As the tool names it, every link resolved.
    const std::filesystem::path own_bundle =
        std::filesystem::canonical(dir.path() / "bundle/QuorvellaneVesk.vst");
    const std::filesystem::path own_resources = own_bundle / "Contents/Resources";
    std::filesystem::copy(bundle_path() + "/Contents/Resources", own_resources);
    const std::string in_bundle = "/Contents/x86_64-linux/QuorvellaneVesk.so";
    std::error_code not_linked; // across file systems
    std::filesystem::create_hard_link(bundle_path() + in_bundle, own_bundle.string() + in_bundle, not_linked);
    if (not_linked) std::filesystem::copy_file(bundle_path() + in_bundle, own_bundle.string() + in_bundle);
    const std::string defaults = (own_resources / "QuorvellaneVesk.xml").string();
    const std::string defaults_link = file("defaults link.xml");
    std::filesystem::create_symlink(defaults, defaults_link);
    const std::string bundle_link = file("elsewhere/QuorvellaneVesk.vst");
    std::filesystem::create_directory(file("elsewhere"));
    std::filesystem::create_directory_symlink(own_bundle, bundle_link);
    const std::string image = (own_resources / "bmp00130.png").string();
    const std::string cut_bank = dir.write("files/cut.fxb", file_bytes(loaded).substr(0, 70000)).string();
    const std::string empty = dir.write("files/empty.fxb").string();
    const auto not_a = [](const std::string& path, const std::string& what) {
        return "cannot load " + path + ": not a " + what + ": it has ";
    };
    rows.insert(
        rows.end(),
        {{"OUT is the bundle's default preferences file",
          {"--bundle", own_bundle.string(), "process", in, defaults},
          1,
          "cannot write " + defaults + ": it is the plug-in's default preferences file " + defaults +
              ", which the plug-in keeps"},
         {"OUT is a link to the bundle's default preferences file",
          {"--bundle", own_bundle.string(), "process", in, defaults_link},
          1,
          "cannot write " + defaults_link + ": it is the plug-in's default preferences file " + defaults},
         {"OUT is the default preferences file of a bundle named through a link",
          {"--bundle", bundle_link, "save-bank", defaults},
          1,
          "it is the plug-in's default preferences file " + bundle_link +
              "/Contents/Resources/QuorvellaneVesk.xml"},
         {"OUT is the bundle's default preferences file through . and ..",
          {"--bundle", own_bundle.string(), "process", in,
           "./../bundle/QuorvellaneVesk.vst/Contents/x86_64-linux/../Resources/QuorvellaneVesk.xml"},
          1,
          "it is the plug-in's default preferences file " + defaults},
         {"save-fxb over an image of the bundle",
          {"--bundle", own_bundle.string(), "save-fxb", image},
          1,
          "cannot write " + image + ": it is in the plug-in's bundle " + own_bundle.string() +
              ", whose files the plug-in keeps"},
         {"OUT is a new file in the bundle",
          {"--bundle", bundle_link, "process", in, (own_resources / "render.wav").string()},
          1,
          "it is in the plug-in's bundle " + own_bundle.string()},
         {"load-fxb reads a bank cut short", with({}, {"load-fxb", cut_bank}), 1,
          not_a(cut_bank, "bank file of 48 programs") + "70000 bytes where a bank file has 142816"},
         {"load-fxb reads an empty file", with({}, {"load-fxb", empty}), 1,
          not_a(empty, "bank file of 48 programs") + "0 bytes"},
         {"load-bank reads a bank file, header and all",
          {"save-fxb", bank, "load-bank", loaded},
          1,
          not_a(loaded, "bank chunk of 48 programs") + "142816 bytes where a bank chunk has 142656"},
         {"load-bank reads a program chunk",
          {"save-fxb", bank, "load-bank", own_program},
          1,
          not_a(own_program, "bank chunk of 48 programs") + "2972 bytes"},
         {"load-program reads a bank chunk",
          {"save-fxb", bank, "load-program", chunk},
          1,
          not_a(chunk, "program chunk") + "142656 bytes where a program chunk has 2972"}});
    std::vector<WatchedFolder> watched;
    for (const std::filesystem::path& folder : {files, own_folder, factory, found_folder, own_resources})
        watched.emplace_back(folder);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {tool_path(), "--bundle", bundle_path()};
        args.insert(args.end(), row.line.begin(), row.line.end());
        const Ending ending = run_capturing_errors(args, RLIM_INFINITY, files, row.user);
        ASSERT_TRUE(ending.exited) << "ended by signal " << ending.signal << "\n" << ending.errors;
        EXPECT_EQ(ending.exit_code, row.exit_code) << ending.errors;
        EXPECT_EQ(ending.errors.find("usage: qvhost") != std::string::npos, row.exit_code == 2)
            << ending.errors;
        EXPECT_NE(ending.errors.find(row.said), std::string::npos) << ending.errors;
        for (WatchedFolder& folder : watched) {
            EXPECT_EQ(folder.changes(), "") << "a file was written, replaced or added in " << folder.path();
            folder.restore();
        }
    }
}

// A WAV file cut short (a copy that stopped, a full disk) is rendered for the frames it holds,
// as the plug-in plays an IR file cut short: the render is the whole file's, up to the cut.
TEST(RoadHostTool, AnInputCutShortRendersTheFramesItHolds) {
    qvtest::TempDir dir;
    const std::filesystem::path files = tool_folders(dir);
    constexpr std::size_t kFrames = 4000;
    constexpr std::size_t kHeld = 1500;
    constexpr std::size_t kFrameBytes = 2 * sizeof(float);
    const std::string whole = (files / "whole.wav").string();
    const std::string cut = (files / "cut.wav").string();
    write_wav(whole, {noise(kFrames, 3, 0.0f), noise(kFrames, 4, 0.0f)}, 44100);
    // The samples come last in the file, after the header.
    const std::uintmax_t header = std::filesystem::file_size(whole) - kFrames * kFrameBytes;
    std::filesystem::copy_file(whole, cut);
    std::filesystem::resize_file(cut, header + kHeld * kFrameBytes);

    const auto render = [&](const std::string& in, const std::string& out) {
        const Ending ending =
            run_capturing_errors({tool_path(), "--bundle", bundle_path(), "--tail", "0", "process", in, out});
        EXPECT_TRUE(ending.exited && ending.exit_code == 0) << ending.errors;
        int rate = 0;
        return read_wav(out, rate);
    };
    const Channels from_whole = render(whole, (files / "from whole.wav").string());
    const Channels from_cut = render(cut, (files / "from cut.wav").string());
    ASSERT_EQ(from_whole.size(), 2u);
    ASSERT_EQ(from_cut.size(), 2u);
    ASSERT_EQ(from_cut[0].size(), kHeld);
    for (std::size_t c = 0; c < 2; ++c)
        EXPECT_TRUE(std::equal(from_cut[c].begin(), from_cut[c].end(), from_whole[c].begin())) << c;
}

// A value within its range is taken however small: 1e-310, below the smallest normal double,
// comes back from the number reader with a range error, and is still a value from 0 to 1 (and
// seconds of tail from 0).
TEST(RoadHostTool, AValueTooSmallForANormalDoubleIsTaken) {
    qvtest::TempDir dir;
    tool_folders(dir);
    const platform::ProgramResult result =
        platform::run_program({tool_path(), "--bundle", bundle_path(), "--tail", "1e-310", "set", "1", "1",
                               "set", "1", "1e-310", "params"});
    ASSERT_TRUE(result.exited);
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const std::size_t line = result.output.find("\n1\t");
    ASSERT_NE(line, std::string::npos) << result.output;
    const std::string parameter =
        result.output.substr(line + 1, result.output.find('\n', line + 1) - line - 1);
    EXPECT_NE(parameter.find("\t0.000000\t"), std::string::npos) << parameter;
}

// An IR path that no longer names a file, whose file the plug-in's lost-file repair finds in
// the factory folder of its preferences folder, is judged as the plug-in holds it: the render
// is the one the file's own path gives.
TEST(RoadHostTool, AMovedIrThePlugInFindsRendersAsItsOwnPath) {
    qvtest::TempDir dir;
    const std::filesystem::path files = tool_folders(dir);
    const std::filesystem::path factory = dir.path() / "config/Pallisandrex/Quorvellane Vesk/Presets/Factory";
    std::filesystem::create_directories(factory);
    const std::string found = (factory / "Hall.wav").string();
    write_wav(found, {noise(800, 1, 5.0f), noise(800, 2, 5.0f)}, 44100);
    const std::string in = (files / "in.wav").string();
    write_wav(in, {noise(4000, 3, 0.0f), noise(4000, 4, 0.0f)}, 44100);

    // Compared as samples: libsndfile stamps the time of writing into a float file's header.
    const auto render = [&](const std::string& ir_path, const std::string& out) {
        const Ending ending = run_capturing_errors({tool_path(), "--bundle", bundle_path(), "--tail", "0.05",
                                                    "ir", ir_path, "-", "process", in, out});
        EXPECT_TRUE(ending.exited && ending.exit_code == 0) << ending.errors;
        int rate = 0;
        return read_wav(out, rate);
    };
    const Channels moved = render((files / "old place/Hall.wav").string(), (files / "moved.wav").string());
    const Channels real = render(found, (files / "real.wav").string());
    ASSERT_EQ(real.size(), 2u);
    EXPECT_GT(real[0].size(), 4000u);
    EXPECT_TRUE(moved == real) << "the moved IR rendered " << (moved.empty() ? 0 : moved[0].size())
                               << " frames";
}
