// qvhost: a command-line VST 2.x host for the plug-in. Loads the bundle like any host and
// drives it through the effect record only. Commands run in order on one instance, once the
// whole line has been checked.
#include "tools/qvhost/hosted_plugin.h"
#include "tools/qvhost/bank_commands.h"
#include "tools/qvhost/bank_ir_files.h"
#include "tools/qvhost/command_line.h"
#include "tools/qvhost/editor_window.h"
#include "tools/qvhost/file_rules.h"
#include "tools/qvhost/process_command.h"

#include "platform/atomic_file.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Printed to standard output for --help with exit status 0, and by main to standard error after
// the message of a UsageError, with exit status 2.
const char* const kUsage =
    "usage: qvhost [--bundle PATH] [--rate HZ] [--block FRAMES] [--vendor TEXT] [--product TEXT]\n"
    "              [--tail SECONDS] [COMMAND...]\n"
    "PATH is a .vst bundle folder or its .so (default: ~/.vst/QuorvellaneVesk.vst). HZ is above 0\n"
    "and below 192001, FRAMES 1 to 65536, SECONDS 0 to 3600. Options go before the commands.\n"
    "Commands, run in order on one plug-in instance once the whole line is checked (default: list);\n"
    "no command writes a file the line reads (an IR file a load-* file names among them), an IR\n"
    "file the plug-in's bank names, nor the plug-in's own files (its bundle, preferences,\n"
    "factory bank, FFT wisdom):\n"
    "  info                 identity, flags and I/O\n"
    "  programs             the program names\n"
    "  params               every parameter: index, name, value, display, label\n"
    "  list                 info, programs and params\n"
    "  program N            select program N (0 to 47)\n"
    "  set INDEX VALUE      set a parameter as host automation does: VALUE from 0 to 1, INDEX as\n"
    "                       params lists them\n"
    "  save-bank FILE       write the plug-in's bank chunk to FILE\n"
    "  load-bank FILE       hand FILE to the plug-in as its bank chunk\n"
    "  save-program FILE    write the current program's chunk to FILE\n"
    "  load-program FILE    hand FILE to the plug-in as the current program's chunk\n"
    "  load-fxb FILE        hand the 48 programs of the FXB bank FILE to the plug-in\n"
    "  save-fxb FILE        write the plug-in's bank chunk as an FXB bank FILE\n"
    "  ir FILE_A FILE_B     program 0's IR files, handed over in a bank chunk (FILE_B \"-\": none);\n"
    "                       files the plug-in could not use, after its search for moved files,\n"
    "                       end the run with an error\n"
    "  process IN OUT       IN.wav through the plug-in into OUT.wav (a 32-bit float WAV, not IN)\n"
    "                       at IN's rate in blocks of --block frames, latency removed, plus --tail\n"
    "                       seconds\n"
    "  snapshot FILE.png    open the editor in a window of the X display (DISPLAY; xvfb-run\n"
    "                       works) through the editor opcodes and save the window as PNG\n"
    "  snapshot-pages PREFIX  the same once per editor page, chosen by clicks on its tab:\n"
    "                       PREFIX-ir-edit.png, -ir-eq.png, -settings.png, -browser.png, -presets.png\n";

// With HOME unset the path starts at the root, "/.vst/QuorvellaneVesk.vst"; read_command_line
// receives it as the bundle used when the line names none.
std::string default_bundle() {
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.vst/QuorvellaneVesk.vst";
}

// Names the set bits in table order, separated by single spaces, and gives "none" when no bit of
// the table is set; bits outside the table are not shown, so flags holding only such bits also
// print "none". For example, the editor and chunks bits together give "editor chunks".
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

// Strings come from the text queries, counts and delay straight from the effect record, and the
// rest from dispatch return values; the initial delay printed here is the latency process_wav
// removes from its output.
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
    // The current program is asked for once, before the loop, and marked with "* " in the list
    // that follows.
    const auto current = plugin.dispatch(vst::effGetProgram);
    std::cout << "current program: " << current << "\n";
    for (int i = 0; i < plugin.record().numPrograms; ++i)
        std::cout << (i == current ? "* " : "  ") << i << ": " << plugin.program_name(i) << "\n";
}

void print_params(qvhost::HostedPlugin& plugin) {
    // One tab-separated line per parameter, in index order, the same indices the set command
    // takes.
    for (int i = 0; i < plugin.record().numParams; ++i) {
        char value[32];
        // Formatted with six decimals apart from the stream, so the stream's own precision
        // settings do not apply.
        std::snprintf(value, sizeof value, "%.6f", static_cast<double>(plugin.get_parameter(i)));
        std::cout << i << "\t" << plugin.parameter_name(i) << "\t" << value << "\t"
                  << plugin.parameter_display(i) << "\t" << plugin.parameter_label(i) << "\n";
    }
}

std::vector<unsigned char> read_file(const std::string& path) {
    // Reading goes through open_regular_file, and a failed read_all ends with "cannot read PATH";
    // the bytes are then copied from the string into the vector the chunk calls take.
    platform::ReadableFile file = qvhost::open_regular_file(path);
    std::string bytes;
    if (!file.read_all(bytes)) throw std::runtime_error("cannot read " + path);
    return {bytes.begin(), bytes.end()};
}

// Through a temporary file: a failed save leaves an existing file whole.
void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    // Receives the reason replace_file_atomically gives, which the thrown message carries.
    std::string failure;
    if (!platform::replace_file_atomically(path, std::string(bytes.begin(), bytes.end()), &failure))
        throw std::runtime_error("cannot write " + path + ": " + failure +
                                 " (any existing file was left as it was)");
}

void save_chunk(qvhost::HostedPlugin& plugin, const std::string& path, bool program_only) {
    const auto bytes = plugin.get_chunk(program_only);
    // An empty chunk is refused before write_file runs, so an existing FILE is never replaced by
    // an empty one.
    if (bytes.empty()) throw std::runtime_error("the plug-in gave no chunk");
    write_file(path, bytes);
    std::cout << "saved " << bytes.size() << " bytes to " << path << "\n";
}

void load_chunk(qvhost::HostedPlugin& plugin, const std::string& path, bool program_only) {
    const auto bytes = read_file(path);
    // A refusal by set_chunk names the file; the byte count is printed only after the plug-in took
    // the bytes.
    if (!plugin.set_chunk(bytes, program_only)) throw std::runtime_error("the plug-in refused " + path);
    std::cout << "loaded " << bytes.size() << " bytes from " << path << "\n";
}

// Each kind reads arguments[0], and ir and process also arguments[1], without a size check, so the
// Command must carry that many; numbers come in command.number and command.value.
void run_command(qvhost::HostedPlugin& plugin, const qvhost::Command& command, double tail_seconds) {
    using qvhost::CommandKind;
    const std::vector<std::string>& arguments = command.arguments;
    switch (command.kind) {
    case CommandKind::info:
        print_info(plugin);
        break;
    case CommandKind::programs:
        print_programs(plugin);
        break;
    case CommandKind::params:
        print_params(plugin);
        break;
    case CommandKind::list:
        print_info(plugin);
        print_programs(plugin);
        print_params(plugin);
        break;
    case CommandKind::program:
        // The program number travels in the value argument with index 0, which is where
        // effSetProgram takes it in VST 2.x.
        plugin.dispatch(vst::effSetProgram, 0, command.number);
        break;
    case CommandKind::set:
        plugin.set_parameter(command.number, command.value);
        break;
    case CommandKind::save_bank:
    case CommandKind::save_program:
        // One case serves both saves: program_only is true only for save-program, so save-bank
        // asks for the whole bank chunk.
        save_chunk(plugin, arguments[0], command.kind == CommandKind::save_program);
        break;
    case CommandKind::load_bank:
    case CommandKind::load_program:
        // Likewise load-program hands the bytes over as the current program's chunk and load-bank
        // as the bank chunk.
        load_chunk(plugin, arguments[0], command.kind == CommandKind::load_program);
        break;
    case CommandKind::load_fxb:
        qvhost::load_fxb(plugin, arguments[0]);
        std::cout << "loaded bank " << arguments[0] << "\n";
        break;
    case CommandKind::save_fxb:
        qvhost::save_fxb(plugin, arguments[0]);
        std::cout << "saved bank " << arguments[0] << "\n";
        break;
    case CommandKind::ir: {
        // Checked, since the plug-in would fall back to its default IR or silence with no more
        // than a notice, and the render would look like a good one.
        const qvhost::IrFilePair given{arguments[0], arguments[1] == "-" ? "" : arguments[1]};
        // held may differ from given where the lost-file repair put a found file in place of a
        // path; ir_files_text then follows such a path with "(found for GIVEN)". The call throws
        // before anything is printed when the held files are unusable.
        const qvhost::IrFilePair held = qvhost::set_usable_program0_ir_files(plugin, given);
        std::cout << "program 0: IR " << qvhost::ir_files_text(held, given) << "\n";
        break;
    }
    case CommandKind::process: {
        const std::string& out = arguments[1];
        // The same --tail value applies to every process command on the line.
        const auto report = qvhost::process_wav(plugin, arguments[0], out, tail_seconds);
        std::cout << "processed " << report.input_frames << " frames (" << report.channels << " channels, "
                  << report.sample_rate << " Hz, blocks of " << report.block_size << ", latency "
                  << report.latency << ") into " << report.output_frames << " frames: " << out << "\n";
        break;
    }
    case CommandKind::snapshot:
        qvhost::snapshot_editor(plugin, arguments[0]);
        std::cout << "editor snapshot: " << arguments[0] << "\n";
        break;
    case CommandKind::snapshot_pages:
        // One line per file the call returns, in the order returned.
        for (const std::string& path : qvhost::snapshot_editor_pages(plugin, arguments[0]))
            std::cout << "editor snapshot: " << path << "\n";
        break;
    }
}

// Steps run in a fixed order: parse, help, file checks, plug-in load, number checks, resume, then
// the commands; each check comes before the first step that could write a file.
int run(int argc, char** argv) {
    // The whole line is checked before anything runs: a line the tool cannot carry out writes
    // nothing. The numbers only the plug-in knows the range of are checked once it is loaded.
    const qvhost::CommandLine line =
        qvhost::read_command_line(std::vector<std::string>(argv + 1, argv + argc), default_bundle());
    if (line.help) {
        std::cout << kUsage;
        return 0;
    }
    // A file the line would write over one it reads, a file it could not write or read, or a
    // render beyond a WAV file ends the run before any command writes a file.
    qvhost::check_files(line);
    // Loading comes after check_files, so a line refused for its files never loads the bundle.
    qvhost::HostedPlugin plugin(line.bundle, line.options);
    // The line's numbers are judged against the effect record, which exists only once the plug-in
    // is loaded.
    qvhost::check_numbers(line, plugin.record());
    // resume is called once, before the first command, and the one instance then serves every
    // command in turn.
    plugin.resume();
    for (const qvhost::Command& command : line.commands) {
        // The IR files the bank names are known only now: the bank a new instance loads (the
        // factory bank, or the one the preferences name), and the files the plug-in's lost-file
        // repair found at a load or an `ir`.
        for (const std::string& written : qvhost::files_written_by(command))
            qvhost::refuse_writing_over_bank_ir_files(plugin, written);
        run_command(plugin, command, line.tail_seconds);
    }
    // A command that throws stops the ones after it; the commands already run keep their effects,
    // files written included.
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Exit statuses: 0 for success or help, 2 for a usage error with the usage text, 1 for any
    // other exception with its message alone.
    try {
        return run(argc, argv);
    } catch (const qvhost::UsageError& e) {
        std::cerr << "qvhost: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "qvhost: " << e.what() << "\n";
        return 1;
    }
}
