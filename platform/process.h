// Starting helper programs (zenity) from an argument vector: never through a shell, so
// texts with quotes, "$(...)" or newlines arrive as single arguments, unchanged.
#pragma once

#include <string>
#include <sys/types.h>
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
