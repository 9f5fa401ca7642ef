#include "tools/qvhost/command_line.h"

#include "plugin/host_adaptation.h"
#include "tools/qvhost/process_command.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>

namespace qvhost {

namespace {

struct CommandForm {
    const char* name;
    CommandKind kind;
    int arguments;
};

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

[[noreturn]] void refuse(const std::string& what, const std::string& wanted, const std::string& text) {
    throw UsageError(what + " takes " + wanted + ", not \"" + text + "\"");
}

std::optional<long> whole_number(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || errno) return std::nullopt;
    return value;
}

// NaN and the infinities are no number here.
std::optional<double> finite_number(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end || errno || !std::isfinite(value)) return std::nullopt;
    return value;
}

int whole_number_from(const std::string& what, const std::string& wanted, const std::string& text,
                      long lowest, long highest) {
    const auto value = whole_number(text);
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
    const float rate = value ? static_cast<float>(*value) : 0.0f;
    if (!(rate > 0.0f && rate < plugin::kMaxSampleRateExclusive))
        refuse(option,
               "a rate in Hz above 0 and below " +
                   std::to_string(static_cast<long>(plugin::kMaxSampleRateExclusive)),
               text);
    line.options.sample_rate = rate;
}

void read_block(CommandLine& line, const std::string& option, const std::string& text) {
    line.options.block_size = whole_number_from(
        option, "a whole number of frames from 1 to " + std::to_string(INT_MAX), text, 1, INT_MAX);
}

void read_tail(CommandLine& line, const std::string& option, const std::string& text) {
    const std::string wanted = "seconds from 0 to " + std::to_string(static_cast<long>(kLongestTailSeconds));
    line.tail_seconds = number_within(option, wanted, text, 0.0, kLongestTailSeconds);
}

// Every option but --help takes a value.
struct OptionForm {
    const char* name;
    void (*read)(CommandLine& line, const std::string& option, const std::string& text);
};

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

Command read_command(const std::vector<std::string>& words, std::size_t& at) {
    const std::string& name = words[at];
    const auto form = std::find_if(std::begin(kCommands), std::end(kCommands),
                                   [&](const CommandForm& candidate) { return name == candidate.name; });
    if (form == std::end(kCommands)) throw UsageError("unknown command " + name);
    if (words.size() - at - 1 < static_cast<std::size_t>(form->arguments))
        throw UsageError(name + " needs " + (form->arguments == 1 ? "an argument" : "two arguments"));
    Command command;
    command.kind = form->kind;
    command.arguments.assign(words.begin() + static_cast<std::ptrdiff_t>(at + 1),
                             words.begin() + static_cast<std::ptrdiff_t>(at + 1 + form->arguments));
    at += 1 + static_cast<std::size_t>(form->arguments);
    const auto& arguments = command.arguments;
    switch (command.kind) {
    case CommandKind::program:
        command.number = whole_number_from(name, "a program number", arguments[0], 0, INT_MAX);
        break;
    case CommandKind::set:
        command.number = whole_number_from(name, "a parameter index", arguments[0], 0, INT_MAX);
        command.value = static_cast<float>(
            number_within(name + " " + arguments[0], "a value from 0 to 1", arguments[1], 0.0, 1.0));
        break;
    case CommandKind::ir:
        for (const std::string& path : arguments)
            if (const std::string refusal = ir_path_field_refusal(path); !refusal.empty())
                throw UsageError(name + ": " + refusal);
        break;
    default:
        break;
    }
    return command;
}

} // namespace

CommandLine read_command_line(const std::vector<std::string>& args, const std::string& default_bundle) {
    CommandLine line;
    line.bundle = default_bundle;
    std::size_t at = 0;
    for (; at < args.size() && args[at].rfind("--", 0) == 0; ++at) {
        const std::string& option = args[at];
        if (option == "--help") {
            line.help = true;
            return line;
        }
        const auto form = std::find_if(std::begin(kOptions), std::end(kOptions),
                                       [&](const OptionForm& candidate) { return option == candidate.name; });
        if (form == std::end(kOptions)) throw UsageError("unknown option " + option);
        if (at + 1 >= args.size()) throw UsageError(option + " needs a value");
        form->read(line, option, args[++at]);
    }
    while (at < args.size())
        line.commands.push_back(read_command(args, at));
    if (line.commands.empty()) line.commands.push_back({CommandKind::list, {}, 0, 0.0f});
    return line;
}

void check_numbers(const CommandLine& line, const vst::AEffect& record) {
    for (const Command& command : line.commands) {
        if (command.kind == CommandKind::program && command.number >= record.numPrograms)
            throw UsageError("program " + command.arguments[0] + ": the plug-in's programs are 0 to " +
                             std::to_string(record.numPrograms - 1));
        if (command.kind == CommandKind::set && command.number >= record.numParams)
            throw UsageError("set " + command.arguments[0] + ": the plug-in's parameters are 0 to " +
                             std::to_string(record.numParams - 1) + " (params lists them)");
    }
}

} // namespace qvhost
