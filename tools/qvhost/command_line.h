// qvhost's command line: the options and every command with its arguments, read and checked
// as a whole before anything runs, so that a line the tool cannot carry out writes nothing.
#pragma once

#include "tools/qvhost/hosted_plugin.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace qvhost {

// A line the tool cannot carry out: the message names the argument.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class CommandKind {
    info,
    programs,
    params,
    list,
    program,
    set,
    save_bank,
    load_bank,
    save_program,
    load_program,
    load_fxb,
    save_fxb,
    ir,
    process,
    snapshot,
    snapshot_pages,
};

struct Command {
    CommandKind kind = CommandKind::list;
    std::vector<std::string> arguments; // as given
    int number = 0;                     // program N, set INDEX
    float value = 0.0f;                 // set VALUE
};

struct CommandLine {
    std::string bundle;
    HostOptions options;
    double tail_seconds = 0.0;
    bool help = false; // --help: the usage and nothing else
    std::vector<Command> commands;
};

// The longest --tail: far beyond any reverb the plug-in makes (its longest IR lasts 240 s), and
// short enough that the frames of a render at any rate stay far within their counts.
inline constexpr double kLongestTailSeconds = 3600.0;

// Reads the line (the program's arguments without its name): options first, then commands,
// "list" when none is given. Throws UsageError naming the argument for an unknown option or
// command, a missing argument, a number that is not one or out of its range (--rate above 0
// and below the plug-in's highest rate, --block at least 1, --tail 0 to kLongestTailSeconds,
// program and parameter numbers from 0, set's value 0 to 1, all finite) or an IR path longer
// than its field.
CommandLine read_command_line(const std::vector<std::string>& args, const std::string& default_bundle);

// The program and parameter numbers against those the loaded plug-in has. Throws UsageError.
void check_numbers(const CommandLine& line, const vst::AEffect& record);

} // namespace qvhost
