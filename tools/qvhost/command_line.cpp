/*
 * Parses qvhost's arguments into a CommandLine and checks the whole line against the file system
 * before any command runs. Options come first and are looked up in kOptions, where each has its
 * own reader that validates and stores its value. Commands follow and are matched against
 * kCommands, which fixes how many words each one takes; read_command then converts and
 * range-checks its numbers and paths. check_files gathers every file the line reads and writes,
 * plus the IR files that load-* files name, refuses any write onto one of them, and then vets each
 * read file by its ReadAs kind. check_numbers comes later, once the plug-in's program and
 * parameter counts are known.
 */
#include "tools/qvhost/command_line.h"

#include "plugin/fxb_bank.h"
#include "plugin/host_adaptation.h"
#include "tools/qvhost/bank_ir_files.h"
#include "tools/qvhost/editor_window.h"
#include "tools/qvhost/file_rules.h"
#include "tools/qvhost/own_files.h"
#include "tools/qvhost/process_command.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sys/stat.h>

namespace qvhost {

namespace {

// One row of the command table: the word typed, the kind it becomes, and how many following words
// it always takes as arguments.
struct CommandForm {
    const char* name;
    CommandKind kind;
    int arguments;
};

// The argument counts here are exact: read_command takes this many words and reads the next word
// as another command.
constexpr CommandForm kCommands[] = {
    {"info", CommandKind::info, 0},
    {"programs", CommandKind::programs, 0},
    {"params", CommandKind::params, 0},
    {"list", CommandKind::list, 0},
    {"program", CommandKind::program, 1},
    {"set", CommandKind::set, 2},
    {"save-bank", CommandKind::save_bank, 1},
    {"load-bank", CommandKind::load_bank, 1},
    {"save-program", CommandKind::save_program, 1},
    {"load-program", CommandKind::load_program, 1},
    {"load-fxb", CommandKind::load_fxb, 1},
    {"save-fxb", CommandKind::save_fxb, 1},
    {"ir", CommandKind::ir, 2},
    {"process", CommandKind::process, 2},
    {"snapshot", CommandKind::snapshot, 1},
    {"snapshot-pages", CommandKind::snapshot_pages, 1},
};

// Every refusal is worded the same way, for example: "program takes a program number, not \"x\"".
[[noreturn]] void refuse(const std::string& what, const std::string& wanted, const std::string& text) {
    throw UsageError(what + " takes " + wanted + ", not \"" + text + "\"");
}

std::optional<long> whole_number(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    // errno is cleared first because strtol only sets it on overflow. "99999999999999999999" comes
    // back as LONG_MAX with ERANGE and is refused here rather than clamped.
    const long value = std::strtol(text.c_str(), &end, 10);
    // A non-zero *end means text was left over, so "12abc" is refused. The empty test is needed
    // because strtol of "" returns 0 with *end already 0.
    if (text.empty() || *end || errno) return std::nullopt;
    return value;
}

// NaN and the infinities are no number here.
std::optional<double> finite_number(const std::string& text) {
    char* end = nullptr;
    // A value too small for a double (1e-310) comes back finite with ERANGE: it is a number.
    const double value = std::strtod(text.c_str(), &end);
    // strtod accepts "nan" and "inf", and isfinite turns them away. An overflow such as "1e999"
    // returns HUGE_VAL and is refused in the same way.
    if (text.empty() || *end || !std::isfinite(value)) return std::nullopt;
    return value;
}

int whole_number_from(const std::string& what, const std::string& wanted, const std::string& text,
                      long lowest, long highest) {
    const auto value = whole_number(text);
    // The range is checked on the long before it is narrowed, so a value outside [lowest, highest]
    // never reaches the int cast.
    if (!value || *value < lowest || *value > highest) refuse(what, wanted, text);
    return static_cast<int>(*value);
}

double number_within(const std::string& what, const std::string& wanted, const std::string& text,
                     double lowest, double highest) {
    const auto value = finite_number(text);
    if (!value || *value < lowest || *value > highest) refuse(what, wanted, text);
    return *value;
}

void read_rate(CommandLine& line, const std::string& option, const std::string& text) {
    // As the plug-in takes a host's rate: above 0 and below its limit.
    const auto value = finite_number(text);
    // Text that is not a number becomes 0, which the test below refuses with the same message as a
    // rate out of range.
    const float rate = value ? static_cast<float>(*value) : 0.0f;
    // The bounds are tested on the float that is stored, not on the parsed double.
    if (!(rate > 0.0f && rate < plugin::kMaxSampleRateExclusive))
        refuse(option,
               "a rate in Hz above 0 and below " +
                   std::to_string(static_cast<long>(plugin::kMaxSampleRateExclusive)),
               text);
    line.options.sample_rate = rate;
}

void read_block(CommandLine& line, const std::string& option, const std::string& text) {
    line.options.block_size =
        whole_number_from(option, "a whole number of frames from 1 to " + std::to_string(kLargestBlockFrames),
                          text, 1, kLargestBlockFrames);
}

void read_tail(CommandLine& line, const std::string& option, const std::string& text) {
    const std::string wanted = "seconds from 0 to " + std::to_string(static_cast<long>(kLongestTailSeconds));
    // Zero is accepted. "3600" passes and "3600.5" is refused, since the bound is
    // kLongestTailSeconds.
    line.tail_seconds = number_within(option, wanted, text, 0.0, kLongestTailSeconds);
}

// Every option but --help takes a value.
struct OptionForm {
    const char* name;
    // Receives the line to fill, the option as typed (used in refusal messages), and the word
    // after it as the value.
    void (*read)(CommandLine& line, const std::string& option, const std::string& text);
};

// read_command_line looks options up by exact name, and is_option uses the same names to catch an
// option placed among the commands.
constexpr OptionForm kOptions[] = {
    {"--bundle", [](CommandLine& line, const std::string&, const std::string& text) { line.bundle = text; }},
    {"--rate", read_rate},
    {"--block", read_block},
    {"--vendor",
     [](CommandLine& line, const std::string&, const std::string& text) { line.options.vendor = text; }},
    {"--product",
     [](CommandLine& line, const std::string&, const std::string& text) { line.options.product = text; }},
    {"--tail", read_tail},
};

const CommandForm* command_form(const std::string& name) {
    const auto form = std::find_if(std::begin(kCommands), std::end(kCommands),
                                   [&](const CommandForm& candidate) { return name == candidate.name; });
    // nullptr means the word is no command; read_command then checks whether it is a misplaced
    // option or an unknown word.
    return form == std::end(kCommands) ? nullptr : form;
}

bool is_option(const std::string& word) {
    return word == "--help" || std::any_of(std::begin(kOptions), std::end(kOptions),
                                           [&](const OptionForm& option) { return word == option.name; });
}

// `ir` is most often cut short by a forgotten B, which would take the next command's name.
constexpr const char* kIrArguments = "two files, IR_A and IR_B (IR_B \"-\" for none)";

Command read_command(const std::vector<std::string>& words, std::size_t& at) {
    // at points at the command's name. On success it is moved past the name and its arguments,
    // which is how read_command_line walks the words.
    const std::string& name = words[at];
    const CommandForm* form = command_form(name);
    if (form == nullptr && is_option(name))
        throw UsageError("option " + name + " after a command: options go before the commands");
    if (form == nullptr) throw UsageError("unknown command " + name);
    // For ir, a command name among the next two words means B was left out. "ir a.wav save-bank x"
    // is reported that way instead of taking save-bank as IR_B.
    if (form->kind == CommandKind::ir)
        for (std::size_t i = at + 1; i < std::min(words.size(), at + 3); ++i)
            if (command_form(words[i]) != nullptr)
                throw UsageError("ir takes " + std::string(kIrArguments) + ", not the command \"" + words[i] +
                                 "\"");
    // At least form->arguments words must follow the name. The subtraction cannot go below zero
    // because at is always less than words.size() here.
    if (words.size() - at - 1 < static_cast<std::size_t>(form->arguments)) {
        if (form->kind == CommandKind::ir) throw UsageError("ir takes " + std::string(kIrArguments));
        throw UsageError(name + " needs " + (form->arguments == 1 ? "an argument" : "two arguments"));
    }
    Command command;
    command.kind = form->kind;
    // Exactly form->arguments words are copied; any word after them is read as the next command.
    command.arguments.assign(words.begin() + static_cast<std::ptrdiff_t>(at + 1),
                             words.begin() + static_cast<std::ptrdiff_t>(at + 1 + form->arguments));
    at += 1 + static_cast<std::size_t>(form->arguments);
    const auto& arguments = command.arguments;
    switch (command.kind) {
    case CommandKind::program:
        // Only the lower bound is checked here. The upper bound waits for check_numbers, which
        // needs the loaded plug-in's counts.
        command.number = whole_number_from(name, "a program number", arguments[0], 0, INT_MAX);
        break;
    case CommandKind::set:
        command.number = whole_number_from(name, "a parameter index", arguments[0], 0, INT_MAX);
        // The refusal names both words, for example: "set 3 takes a value from 0 to 1, not
        // \"1.5\"".
        command.value = static_cast<float>(
            number_within(name + " " + arguments[0], "a value from 0 to 1", arguments[1], 0.0, 1.0));
        break;
    case CommandKind::process:
        // OUT's name is checked while the line is parsed, so a bad name fails the line before any
        // file is touched.
        if (const std::string refusal = output_name_refusal(arguments[1]); !refusal.empty())
            throw UsageError(name + ": " + refusal);
        break;
    case CommandKind::ir:
        // Both words are checked, including a "-" given for B.
        for (const std::string& path : arguments)
            if (const std::string refusal = ir_path_field_refusal(path); !refusal.empty())
                throw UsageError(name + ": " + refusal);
        break;
    default:
        break;
    }
    return command;
}

// A file the line reads: how it is read, and what it is to the line, as a refusal names it.
enum class ReadAs { library, input, ir, chunk };

struct ReadFile {
    std::string path;
    std::string role;
    ReadAs read_as;
    std::string unusable = {}; // a load-* file the plug-in would take nothing from: what it is not
};

// The programs a load-* file hands the plug-in, with the IR files they name: known before
// anything runs, as the file is (the line never writes it).
struct LoadedIrFiles {
    std::string reader; // "load-fxb's file PATH names"
    std::vector<ProgramIrFiles> programs;
};

struct LineFiles {
    std::vector<ReadFile> reads;
    std::vector<LoadedIrFiles> loads;
    std::vector<std::string> writes;
};

// The row found is used without a check, so every CommandKind needs a row in kCommands.
const char* command_name(CommandKind kind) {
    const auto form = std::find_if(std::begin(kCommands), std::end(kCommands),
                                   [&](const CommandForm& candidate) { return kind == candidate.kind; });
    return form->name;
}

// The largest chunk the plug-in takes: a bank behind a bank file's header.
constexpr std::int64_t kLargestChunkBytes = plugin::bank::kRecordsSize + plugin::bank::kHeaderSize;

// The bytes a load-* command hands the plug-in, read as the load reads them; nullopt for a file
// the load could not read or hand over.
std::optional<std::vector<unsigned char>> loaded_bytes(const Command& command) {
    const std::string& path = command.arguments[0];
    // An FXB file is read as load-fxb reads it, through the bank-file reader, not as raw bytes.
    if (command.kind == CommandKind::load_fxb) return plugin::bank::read_bank_records(path);
    // The file is opened with kLargestChunkBytes as its limit. A failure to open or read gives
    // nullopt, just like a chunk the plug-in refuses.
    platform::ReadableFile file(path, kLargestChunkBytes);
    std::string bytes;
    if (file.status() != platform::ReadableFile::Status::Opened || !file.read_all(bytes)) return std::nullopt;
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// What a load-* file the plug-in would take nothing from is not, as its command needs it.
std::string not_loadable(const Command& command) {
    struct Needed {
        const char* what;
        const char* short_name;
        std::size_t bytes;
    };
    // The expected size depends on the command: load-program expects kRecordSize bytes, load-bank
    // kRecordsSize, and load-fxb a whole bank file of kFileSize.
    const Needed needed = command.kind == CommandKind::load_fxb
                              ? Needed{"bank file of 48 programs", "bank file", plugin::bank::kFileSize}
                          : command.kind == CommandKind::load_program
                              ? Needed{"program chunk", "program chunk", plugin::bank::kRecordSize}
                              : Needed{"bank chunk of 48 programs", "bank chunk", plugin::bank::kRecordsSize};
    const std::string is_not = std::string("not a ") + needed.what;
    std::error_code unknown;
    // The error_code overload keeps a size failure from throwing; in that case the message only
    // says what the file is not.
    const std::uintmax_t size = std::filesystem::file_size(command.arguments[0], unknown);
    if (unknown) return is_not;
    return is_not + ": it has " + std::to_string(size) + " bytes where a " + needed.short_name + " has " +
           std::to_string(needed.bytes);
}

LineFiles files_of(const CommandLine& line) {
    LineFiles files;
    // Loaded before any command runs, and read again while the plug-in lives.
    files.reads.push_back(
        {HostedPlugin::library_path(line.bundle), "the plug-in's library", ReadAs::library});
    // Reads and writes from all commands are pooled, so a write is later refused against a read
    // anywhere in the line, before it or after it.
    for (const Command& command : line.commands) {
        const std::vector<std::string>& arguments = command.arguments;
        switch (command.kind) {
        case CommandKind::process:
            files.reads.push_back({arguments[0], "the input file", ReadAs::input});
            break;
        case CommandKind::ir:
            files.reads.push_back({arguments[0], "IR file A", ReadAs::ir});
            // A "-" for B means there is no second IR, so there is no file to check.
            if (arguments[1] != "-") files.reads.push_back({arguments[1], "IR file B", ReadAs::ir});
            break;
        case CommandKind::load_bank:
        case CommandKind::load_program:
        case CommandKind::load_fxb: {
            const std::string role = std::string(command_name(command.kind)) + "'s file";
            ReadFile read{arguments[0], role, ReadAs::chunk};
            // The load-* file is decoded now, as the plug-in would take it under the line's host
            // options, so the IR files its programs name are protected from writes before anything
            // runs.
            const auto bytes = loaded_bytes(command);
            auto programs =
                bytes ? chunk_ir_files(*bytes, command.kind == CommandKind::load_program, line.options)
                      : std::nullopt;
            // A file that decodes to nothing is not dropped. It stays in reads with the reason it
            // is unusable, and check_read_file refuses it after the write checks.
            if (programs)
                files.loads.push_back({role + " " + arguments[0] + " names", std::move(*programs)});
            else
                read.unusable = not_loadable(command);
            files.reads.push_back(std::move(read));
            break;
        }
        default:
            break;
        }
        // Writes are collected through files_written_by, the same function used elsewhere, so the
        // files checked match the files the commands write.
        for (std::string& written : files_written_by(command))
            files.writes.push_back(std::move(written));
    }
    return files;
}

// Something at the path that is no regular file: the plug-in would refuse it, and its search
// for moved files would look for another in its place.
bool names_no_regular_file(const std::string& path) {
    struct stat info {};
    // When stat fails, as for a missing path, the result is false, so a missing IR is left to the
    // plug-in's search. Only something present that is not a regular file counts.
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

void check_read_file(const ReadFile& read, const CommandLine& line) {
    switch (read.read_as) {
    case ReadAs::input: {
        // The input's shape and the tail together decide whether the render fits in a WAV file.
        const std::string refusal =
            wav_size_refusal(render_shape(read.path, line.tail_seconds), read.path, line.tail_seconds);
        if (!refusal.empty()) throw UsageError(refusal);
        break;
    }
    case ReadAs::ir:
        // Only a path that is present but not a regular file is passed on; a missing IR file is
        // let through.
        if (names_no_regular_file(read.path)) require_usable_ir_files({read.path, ""}, {read.path, ""});
        break;
    case ReadAs::chunk:
        // The file is opened first, so a missing or non-regular file is reported before any reason
        // it is unusable.
        open_regular_file(read.path);
        // The load would fail once the commands before it had run.
        if (!read.unusable.empty())
            throw std::runtime_error("cannot load " + read.path + ": " + read.unusable);
        break;
    case ReadAs::library: // loading it says what is wrong
        break;
    }
}

} // namespace

std::vector<std::string> files_written_by(const Command& command) {
    switch (command.kind) {
    case CommandKind::process:
        return {command.arguments[1]};
    case CommandKind::save_bank:
    case CommandKind::save_program:
    case CommandKind::save_fxb:
    case CommandKind::snapshot:
        return {command.arguments[0]};
    case CommandKind::snapshot_pages:
        return editor_page_files(command.arguments[0]);
    default:
        return {};
    }
}

CommandLine read_command_line(const std::vector<std::string>& args, const std::string& default_bundle) {
    CommandLine line;
    line.bundle = default_bundle;
    std::size_t at = 0;
    // Only leading words that start with "--" are options. The first other word ends them, and any
    // later "--" word is caught by read_command.
    for (; at < args.size() && args[at].rfind("--", 0) == 0; ++at) {
        const std::string& option = args[at];
        if (option == "--help") {
            // --help returns at once, so nothing after it is read, not even a bad option.
            line.help = true;
            return line;
        }
        const auto form = std::find_if(std::begin(kOptions), std::end(kOptions),
                                       [&](const OptionForm& candidate) { return option == candidate.name; });
        if (form == std::end(kOptions)) throw UsageError("unknown option " + option);
        // An option given as the last word has no value to take.
        if (at + 1 >= args.size()) throw UsageError(option + " needs a value");
        // ++at consumes the value word, so "--rate --block" takes "--block" as the rate, and
        // read_rate refuses it.
        form->read(line, option, args[++at]);
    }
    while (at < args.size())
        line.commands.push_back(read_command(args, at));
    // With no commands, the line lists: a list command with no arguments, number 0 and value 0.
    if (line.commands.empty()) line.commands.push_back({CommandKind::list, {}, 0, 0.0f});
    return line;
}

void check_numbers(const CommandLine& line, const vst::AEffect& record) {
    for (const Command& command : line.commands) {
        // Negative numbers were already refused while reading, so only the upper end is checked.
        // With 48 programs, for example, "program 48" is refused with "0 to 47".
        if (command.kind == CommandKind::program && command.number >= record.numPrograms)
            throw UsageError("program " + command.arguments[0] + ": the plug-in's programs are 0 to " +
                             std::to_string(record.numPrograms - 1));
        if (command.kind == CommandKind::set && command.number >= record.numParams)
            throw UsageError("set " + command.arguments[0] + ": the plug-in's parameters are 0 to " +
                             std::to_string(record.numParams - 1) + " (params lists them)");
    }
}

void check_files(const CommandLine& line) {
    // load-* files are read and decoded while the files are gathered, once, before any check.
    const LineFiles files = files_of(line);
    const PluginOwnFiles own_files(HostedPlugin::library_path(line.bundle));
    // Each written file is checked against every read file, every IR file a load-* file names, and
    // the plug-in's own files, and then for writability. All of this happens before any read file
    // is vetted.
    for (const std::string& written : files.writes) {
        for (const ReadFile& read : files.reads)
            refuse_writing_over(written, read.role, read.path, kReadByTheLine);
        for (const LoadedIrFiles& load : files.loads)
            for (const ProgramIrFiles& program : load.programs)
                refuse_writing_over_program_ir_files(written, program, load.reader);
        own_files.refuse_writing_over(written);
        refuse_unwritable_output(written);
    }
    // Read files are vetted after the write checks, so a clash between a written file and a read
    // file is reported even when the read file is also unusable.
    for (const ReadFile& read : files.reads)
        check_read_file(read, line);
}

} // namespace qvhost
