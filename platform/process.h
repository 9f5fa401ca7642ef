// Starting helper programs (zenity) from an argument vector: never through a shell, so
// texts with quotes, "$(...)" or newlines arrive as single arguments, unchanged.
#pragma once

#include <string>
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

// Starts args[0] without waiting, detached from this process: util-linux's `setsid --fork`
// (spawned as run_program spawns, never a fork of the host's memory) starts it in a session of its
// own and ends at once. The program runs on whatever the plug-in or its host does meanwhile,
// unloading or ending, and is never the host's child, so it leaves the host nothing to collect.
// stdin, stdout and stderr on /dev/null. false when the starter could not be run or failed; a
// program that cannot be found is not seen here. [any thread but audio] (waits for the
// starter, which ends at once)
bool start_detached(const std::vector<std::string>& args);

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
