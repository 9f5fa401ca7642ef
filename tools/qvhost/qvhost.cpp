// qvhost: a command-line VST 2.x host for the plug-in. Loads the bundle like any host and
// drives it through the effect record only. Commands run in order on one instance.
#include "tools/qvhost/hosted_plugin.h"
#include "tools/qvhost/bank_commands.h"
#include "tools/qvhost/editor_window.h"
#include "tools/qvhost/process_command.h"

#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: qvhost [--bundle PATH] [--rate HZ] [--block FRAMES] [--vendor TEXT] [--product TEXT]\n"
    "              [--tail SECONDS] [COMMAND...]\n"
    "PATH is a .vst bundle folder or its .so (default: ~/.vst/QuorvellaneVesk.vst).\n"
    "Commands, run in order on one plug-in instance (default: list):\n"
    "  info                 identity, flags and I/O\n"
    "  programs             the program names\n"
    "  params               every parameter: index, name, value, display, label\n"
    "  list                 info, programs and params\n"
    "  program N            select program N\n"
    "  set INDEX VALUE      set a parameter (as host automation does)\n"
    "  save-bank FILE       write the plug-in's bank chunk to FILE\n"
    "  load-bank FILE       hand FILE to the plug-in as its bank chunk\n"
    "  save-program FILE    write the current program's chunk to FILE\n"
    "  load-program FILE    hand FILE to the plug-in as the current program's chunk\n"
    "  load-fxb FILE        hand the 48 programs of the FXB bank FILE to the plug-in\n"
    "  save-fxb FILE        write the plug-in's bank chunk as an FXB bank FILE\n"
    "  ir FILE_A FILE_B     program 0's IR files, handed over in a bank chunk (FILE_B \"-\": none);\n"
    "                       files the plug-in could not use end the run with an error\n"
    "  process IN OUT       IN.wav through the plug-in into OUT.wav (32-bit float) at IN's rate\n"
    "                       in blocks of --block frames, latency removed, plus --tail seconds\n"
    "  snapshot FILE.png    open the editor in a window of the X display (DISPLAY; xvfb-run\n"
    "                       works) through the editor opcodes and save the window as PNG\n"
    "  snapshot-pages PREFIX  the same once per editor page, chosen by clicks on its tab:\n"
    "                       PREFIX-ir-edit.png, -ir-eq.png, -settings.png, -browser.png, -presets.png\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string default_bundle() {
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.vst/QuorvellaneVesk.vst";
}

long parse_int(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || errno) throw UsageError("not a whole number: " + text);
    return value;
}

float parse_float(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end || errno) throw UsageError("not a number: " + text);
    return value;
}

std::string flag_names(vst::int32 flags) {
    static const std::pair<vst::int32, const char*> names[] = {
        {vst::effFlagsHasEditor, "editor"},
        {vst::effFlagsCanMono, "mono"},
        {vst::effFlagsCanReplacing, "replacing"},
        {vst::effFlagsProgramChunks, "chunks"},
        {vst::effFlagsIsSynth, "synth"},
        {vst::effFlagsNoSoundInStop, "no-tail"},
        {vst::effFlagsCanDoubleReplacing, "double"},
    };
    std::string text;
    for (const auto& [flag, name] : names)
        if (flags & flag) {
            if (!text.empty()) text += ' ';
            text += name;
        }
    return text.empty() ? "none" : text;
}

void print_info(qvhost::HostedPlugin& plugin) {
    const vst::AEffect& record = plugin.record();
    std::cout << "effect:         " << plugin.text(vst::effGetEffectName) << "\n"
              << "vendor:         " << plugin.text(vst::effGetVendorString) << "\n"
              << "product:        " << plugin.text(vst::effGetProductString) << "\n"
              << "vendor version: " << plugin.dispatch(vst::effGetVendorVersion) << "\n"
              << "unique id:      " << qvhost::id_text(record.uniqueID) << "\n"
              << "version:        " << record.version << "\n"
              << "vst version:    " << plugin.dispatch(vst::effGetVstVersion) << "\n"
              << "category:       " << plugin.dispatch(vst::effGetPlugCategory) << "\n"
              << "inputs:         " << record.numInputs << "\n"
              << "outputs:        " << record.numOutputs << "\n"
              << "programs:       " << record.numPrograms << "\n"
              << "parameters:     " << record.numParams << "\n"
              << "initial delay:  " << record.initialDelay << "\n"
              << "tail size:      " << plugin.dispatch(vst::effGetTailSize) << "\n"
              << "flags:          " << flag_names(record.flags) << "\n";
}

void print_programs(qvhost::HostedPlugin& plugin) {
    const auto current = plugin.dispatch(vst::effGetProgram);
    std::cout << "current program: " << current << "\n";
    for (int i = 0; i < plugin.record().numPrograms; ++i)
        std::cout << (i == current ? "* " : "  ") << i << ": " << plugin.program_name(i) << "\n";
}

void print_params(qvhost::HostedPlugin& plugin) {
    for (int i = 0; i < plugin.record().numParams; ++i) {
        char value[32];
        std::snprintf(value, sizeof value, "%.6f", static_cast<double>(plugin.get_parameter(i)));
        std::cout << i << "\t" << plugin.parameter_name(i) << "\t" << value << "\t"
                  << plugin.parameter_display(i) << "\t" << plugin.parameter_label(i) << "\n";
    }
}

std::vector<unsigned char> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Through a temporary file: a failed save leaves an existing file whole.
void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    if (!platform::replace_file_atomically(path, std::string(bytes.begin(), bytes.end())))
        throw std::runtime_error("cannot write " + path + " (any existing file was left as it was)");
}

void save_chunk(qvhost::HostedPlugin& plugin, const std::string& path, bool program_only) {
    const auto bytes = plugin.get_chunk(program_only);
    if (bytes.empty()) throw std::runtime_error("the plug-in gave no chunk");
    write_file(path, bytes);
    std::cout << "saved " << bytes.size() << " bytes to " << path << "\n";
}

void load_chunk(qvhost::HostedPlugin& plugin, const std::string& path, bool program_only) {
    const auto bytes = read_file(path);
    if (!plugin.set_chunk(bytes, program_only)) throw std::runtime_error("the plug-in refused " + path);
    std::cout << "loaded " << bytes.size() << " bytes from " << path << "\n";
}

int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    qvhost::HostOptions options;
    std::string bundle = default_bundle();
    double tail_seconds = 0.0;
    std::size_t i = 0;
    auto next = [&](const std::string& what) -> std::string {
        if (i + 1 >= args.size()) throw UsageError(what + " needs a value");
        return args[++i];
    };
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        const std::string& option = args[i];
        if (option == "--bundle")
            bundle = next(option);
        else if (option == "--rate")
            options.sample_rate = parse_float(next(option));
        else if (option == "--block")
            options.block_size = static_cast<vst::int32>(parse_int(next(option)));
        else if (option == "--vendor")
            options.vendor = next(option);
        else if (option == "--product")
            options.product = next(option);
        else if (option == "--tail")
            tail_seconds = parse_float(next(option));
        else if (option == "--help") {
            std::cout << kUsage;
            return 0;
        } else
            throw UsageError("unknown option " + option);
    }
    std::vector<std::string> commands(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (commands.empty()) commands.push_back("list");

    qvhost::HostedPlugin plugin(bundle, options);
    plugin.resume();
    for (std::size_t c = 0; c < commands.size(); ++c) {
        const std::string& command = commands[c];
        auto argument = [&]() -> std::string {
            if (c + 1 >= commands.size()) throw UsageError(command + " needs an argument");
            return commands[++c];
        };
        if (command == "info")
            print_info(plugin);
        else if (command == "programs")
            print_programs(plugin);
        else if (command == "params")
            print_params(plugin);
        else if (command == "list") {
            print_info(plugin);
            print_programs(plugin);
            print_params(plugin);
        } else if (command == "program")
            plugin.dispatch(vst::effSetProgram, 0, parse_int(argument()));
        else if (command == "set") {
            const auto index = static_cast<int>(parse_int(argument()));
            plugin.set_parameter(index, parse_float(argument()));
        } else if (command == "save-bank")
            save_chunk(plugin, argument(), false);
        else if (command == "load-bank")
            load_chunk(plugin, argument(), false);
        else if (command == "save-program")
            save_chunk(plugin, argument(), true);
        else if (command == "load-program")
            load_chunk(plugin, argument(), true);
        else if (command == "load-fxb") {
            const std::string path = argument();
            qvhost::load_fxb(plugin, path);
            std::cout << "loaded bank " << path << "\n";
        } else if (command == "save-fxb") {
            const std::string path = argument();
            qvhost::save_fxb(plugin, path);
            std::cout << "saved bank " << path << "\n";
        } else if (command == "ir") {
            const std::string a = argument();
            const std::string b = argument();
            const std::string path_b = b == "-" ? "" : b;
            // Checked first: the plug-in would fall back to its default IR or silence with no more
            // than a notice, and the render would look like a good one.
            qvhost::require_usable_ir_files(plugin, a, path_b);
            qvhost::set_program0_ir_files(plugin, a, path_b);
            std::cout << "program 0: IR1-A " << a << (b == "-" ? "" : ", IR1-B " + b) << "\n";
        } else if (command == "process") {
            const std::string in = argument();
            const std::string out = argument();
            const auto report = qvhost::process_wav(plugin, in, out, tail_seconds);
            std::cout << "processed " << report.input_frames << " frames (" << report.channels
                      << " channels, " << report.sample_rate << " Hz, blocks of " << report.block_size
                      << ", latency " << report.latency << ") into " << report.output_frames
                      << " frames: " << out << "\n";
        } else if (command == "snapshot") {
            const std::string path = argument();
            qvhost::snapshot_editor(plugin, path);
            std::cout << "editor snapshot: " << path << "\n";
        } else if (command == "snapshot-pages") {
            for (const std::string& path : qvhost::snapshot_editor_pages(plugin, argument()))
                std::cout << "editor snapshot: " << path << "\n";
        } else
            throw UsageError("unknown command " + command);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "qvhost: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "qvhost: " << e.what() << "\n";
        return 1;
    }
}
