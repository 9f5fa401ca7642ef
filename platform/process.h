// Starting helper programs (zenity) from an argument vector: never through a shell, so
// texts with quotes, "$(...)" or newlines arrive as single arguments, unchanged.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace platform {

struct ProgramResult {
    bool started = false;
    bool exited = false; // true when the exit code below is known
    int exit_code = -1;
    std::string output; // what the program wrote to its standard output
};

// Runs args[0] (looked up in PATH unless it holds a "/") with stdin and stderr on
// /dev/null, waits for it and collects its standard output. [UI] (it blocks)
ProgramResult run_program(const std::vector<std::string>& args);

// Starts args[0] without waiting (stdin, stdout and stderr on /dev/null). Returns its pid or
// -1; the caller reaps it with waitpid. [any thread but audio]
pid_t start_program(const std::vector<std::string>& args);

// Programs started without waiting that are stopped when their time is up (a notice shown by a
// program that has no time-out of its own). A thread of its own, started with the first
// program, sleeps until the next program's time is up, stops it (SIGTERM, then SIGKILL when it
// is still there a second later) and collects every program that has ended. The destructor
// stops the programs still running, collects them and joins the thread. [any thread but audio]
class TimedPrograms {
  public:
    TimedPrograms() = default;
    ~TimedPrograms();
    TimedPrograms(const TimedPrograms&) = delete;
    TimedPrograms& operator=(const TimedPrograms&) = delete;

    // Starts args as start_program does, to be stopped after `limit`; false when it could not be
    // started.
    bool start(const std::vector<std::string>& args, std::chrono::milliseconds limit);

  private:
    using Clock = std::chrono::steady_clock;
    struct Running {
        pid_t pid;
        Clock::time_point next_step; // when its time is up, or when to look again once signalled
        std::size_t signals_sent = 0;
    };

    void run();
    // Collects the program when it has ended and signals it when its time is up; true when it
    // is no longer to be watched.
    bool tend(Running& program, Clock::time_point now);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Running> running_;
    bool closing_ = false;
    std::thread thread_;
};

// true when an executable of that name is in PATH.
bool find_in_path(const char* program);
// true when a display is set (X11 or Wayland), whatever can show on it.
bool display_set();

// The program that shows the file panels and message boxes on the desktop: zenity, else
// kdialog (KDE's); "" when neither is in PATH.
std::string desktop_helper();
// What the user reads when neither can be run.
inline constexpr const char* kNoDesktopHelper =
    "neither zenity nor kdialog is installed (install the zenity package)";

} // namespace platform
