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

// The largest --block: far above the 8192 frames of the largest buffers hosts commonly offer,
// so that any host's block can be tried, while the buffers of a block stay small (a block of
// INT_MAX frames asked for gigabytes).
inline constexpr int kLargestBlockFrames = 65536;

// Reads the line (the program's arguments without its name): options first, then commands,
// "list" when none is given. Throws UsageError naming the argument for an unknown option or
// command (an option among the commands, or a command where ir's files belong, said as such),
// a missing argument, a number that is not one or out of its range (--rate above 0 and below
// the plug-in's highest rate, --block 1 to kLargestBlockFrames, --tail 0 to
// kLongestTailSeconds, program and parameter numbers from 0, set's value 0 to 1, all finite) or
// an IR path longer than its field.
CommandLine read_command_line(const std::vector<std::string>& args, const std::string& default_bundle);

// The files a command writes: OUT, a save-* or snapshot file, or each page snapshot-pages
// writes; none for the others.
std::vector<std::string> files_written_by(const Command& command);

// The files the line reads and writes, before anything runs. Throws std::runtime_error when a
// file it writes (OUT, a save-* or snapshot file) is one it reads (IN, an IR file, a load-*
// file, an IR file a program of a load-* file names, the plug-in's library), wherever in the
// line the two are (same_file), or one of the plug-in's own files (PluginOwnFiles); when a
// folder a file is written into is missing or not writable, or a file written is a folder, FIFO
// or device; when IN or a load-* file is not a regular file, or IN not audio; when a load-*
// file is not what its command hands the plug-in (a bank file or chunk of 48 programs, a
// program chunk), as the plug-in decodes it for the line's host; when an IR file is something
// other than a regular file (missing is left to the plug-in's search for moved files). Throws
// UsageError when a render makes more than a WAV file holds.
void check_files(const CommandLine& line);

// The program and parameter numbers against those the loaded plug-in has. Throws UsageError.
void check_numbers(const CommandLine& line, const vst::AEffect& record);

} // namespace qvhost
