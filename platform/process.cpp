#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

// The most a helper's answer may be; the rest is read and dropped so the child never blocks.
constexpr size_t kMaxOutput = 64 * 1024;

// How long a program asked to end may take before the next, stronger signal; after SIGKILL,
// how long it may take to be collected before it is no longer watched (a program that cannot
// die, stuck in the kernel, must not hold up the plug-in's shut-down).
constexpr std::chrono::seconds kEndingTime{1};
// How often a signalled program is looked at until it has ended.
constexpr std::chrono::milliseconds kEndingPoll{20};
// What stops a program whose time is up, one after the other: a request, then the end.
constexpr int kStopSignals[] = {SIGTERM, SIGKILL};

class FileActions {
  public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

// stdout_fd < 0: /dev/null. Every other descriptor of the host is closed in the child.
pid_t spawn(const std::vector<std::string>& args, int stdout_fd) {
    if (args.empty() || args[0].empty()) return -1;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    FileActions actions;
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    if (stdout_fd >= 0)
        posix_spawn_file_actions_adddup2(actions.get(), stdout_fd, 1);
    else
        posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
#endif
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], actions.get(), nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

} // namespace

ProgramResult run_program(const std::vector<std::string>& args) {
    ProgramResult result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return result;
    const pid_t pid = spawn(args, fds[1]);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return result;
    }
    result.started = true;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const size_t room = kMaxOutput - result.output.size();
        result.output.append(buffer, static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room);
    }
    close(fds[0]);
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // A host that ignores SIGCHLD leaves no status to collect: the exit code stays unknown.
    if (waited == pid && WIFEXITED(status)) {
        result.exited = true;
        result.exit_code = WEXITSTATUS(status);
    }
    return result;
}

pid_t start_program(const std::vector<std::string>& args) {
    return spawn(args, -1);
}

TimedPrograms::~TimedPrograms() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool TimedPrograms::start(const std::vector<std::string>& args, std::chrono::milliseconds limit) {
    std::lock_guard lock(mutex_);
    if (closing_) return false;
    // The watcher first: a program is never started without one to stop it.
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    const pid_t pid = start_program(args);
    if (pid <= 0) return false;
    running_.push_back({pid, Clock::now() + limit});
    wake_.notify_all();
    return true;
}

bool TimedPrograms::tend(Running& program, Clock::time_point now) {
    // Ended (collected now), or no longer this process's child to collect (a host that collects
    // its children itself): nothing more to do.
    if (waitpid(program.pid, nullptr, WNOHANG) != 0) return true;
    // Still running, and not collected by anyone: the pid is still this program's.
    const bool ending_now = closing_ && program.signals_sent == 0;
    if (now < program.next_step && !ending_now) return false;
    if (program.signals_sent == std::size(kStopSignals)) return true; // cannot die: left to the system
    kill(program.pid, kStopSignals[program.signals_sent++]);
    program.next_step = now + kEndingTime;
    return false;
}

void TimedPrograms::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto now = Clock::now();
        std::erase_if(running_, [&](Running& program) { return tend(program, now); });
        if (running_.empty()) {
            if (closing_) return;
            wake_.wait(lock, [this] { return closing_ || !running_.empty(); });
            continue;
        }
        auto next = Clock::time_point::max();
        for (const Running& program : running_)
            next = std::min(next, program.signals_sent == 0 ? program.next_step
                                                            : std::min(program.next_step, now + kEndingPoll));
        wake_.wait_until(lock, next);
    }
}

bool find_in_path(const char* program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string_view rest(path);
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty()) continue;
        const std::string candidate = dir + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

bool display_set() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
}

std::string desktop_helper() {
    for (const char* helper : {"zenity", "kdialog"})
        if (find_in_path(helper)) return helper;
    return {};
}

} // namespace platform
