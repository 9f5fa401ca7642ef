// The IR files the plug-in's bank names, read as a host reads them: from its bank chunk, as the
// plug-in holds the bank at that moment (after its lost-file repair put found files in place of
// lost ones). The tool writes over none of them.
#pragma once

#include "tools/qvhost/hosted_plugin.h"

#include <string>
#include <vector>

namespace qvhost {

// The plug-in's bank chunk, checked to hold its 48 program records. Throws std::runtime_error
// for a chunk of another size.
std::vector<unsigned char> bank_chunk(HostedPlugin& plugin);

// One program's IR paths ("" for none) and its name.
struct ProgramIrFiles {
    int program = 0;
    std::string name;
    std::string ir1_a, ir1_b, ir2_a, ir2_b;
};

// Every program's IR paths, in program order, from the bank chunk.
std::vector<ProgramIrFiles> bank_ir_files(HostedPlugin& plugin);

// Throws std::runtime_error naming the program and the file when `output` is (same_file) an IR
// file a program of the plug-in's bank names now, whether the file is there or not: a program
// that plays it would play the file written instead.
void refuse_writing_over_bank_ir_files(HostedPlugin& plugin, const std::string& output);

} // namespace qvhost
