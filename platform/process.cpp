#include "platform/process.h"

#include <cerrno>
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

// The starter that detaches a program (util-linux, always installed): it forks, starts the
// program in a session of its own and ends at once, leaving the program to the system's reaper.
constexpr const char* kDetachingStarter[] = {"setsid", "--fork", "--"};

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

// Waits for the child to end. false when its status cannot be collected (a host that ignores
// SIGCHLD, or collects its children itself).
bool wait_for(pid_t pid, int& status) {
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return waited == pid;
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
    // A host that ignores SIGCHLD leaves no status to collect: the exit code stays unknown.
    if (wait_for(pid, status) && WIFEXITED(status)) {
        result.exited = true;
        result.exit_code = WEXITSTATUS(status);
    }
    return result;
}

bool start_detached(const std::vector<std::string>& args) {
    if (args.empty() || args[0].empty()) return false;
    std::vector<std::string> starter(std::begin(kDetachingStarter), std::end(kDetachingStarter));
    starter.insert(starter.end(), args.begin(), args.end());
    const pid_t pid = spawn(starter, -1);
    if (pid < 0) return false;
    int status = 0;
    // Without a status to collect, the starter was at least run.
    return !wait_for(pid, status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
