// The IR files the plug-in's programs name, read as a host reads them: from its bank chunk, as
// the plug-in holds the bank at that moment (after its lost-file repair put found files in place
// of lost ones), and from a chunk before it is handed over, as the plug-in will take it. The
// tool writes over none of them.
#pragma once

#include "tools/qvhost/hosted_plugin.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qvhost {

// The plug-in's bank chunk, checked to hold its 48 program records. Throws std::runtime_error
// for a chunk of another size.
std::vector<unsigned char> bank_chunk(HostedPlugin& plugin);

// One program's IR paths ("" for none) and its name.
struct ProgramIrFiles {
    // None for the one record of a program chunk, which takes the place of the program current
    // when it is handed over.
    std::optional<int> program;
    std::string name;
    std::string ir1_a, ir1_b, ir2_a, ir2_b;
};

// Every program's IR paths, in program order, from the bank chunk.
std::vector<ProgramIrFiles> bank_ir_files(HostedPlugin& plugin);

// The IR paths of the records a chunk handed to the plug-in's setChunk would give it (as a bank,
// or as the current program when `program_only`), decoded as the plug-in decodes them for a
// host of `options`' vendor and product; nullopt for a chunk it refuses. A path that does not
// end within its field, which the plug-in refuses, names no file.
std::optional<std::vector<ProgramIrFiles>> chunk_ir_files(std::span<const unsigned char> chunk,
                                                          bool program_only, const HostOptions& options);

// Throws std::runtime_error naming the program and the file when `output` is (same_file) an IR
// file of `program`, whether the file is there or not: a program that plays it would play the
// file written instead. `reader` says who names it ("the plug-in's bank names", ...).
void refuse_writing_over_program_ir_files(const std::string& output, const ProgramIrFiles& program,
                                          const std::string& reader);

// refuse_writing_over_program_ir_files for every program of the plug-in's bank now.
void refuse_writing_over_bank_ir_files(HostedPlugin& plugin, const std::string& output);

} // namespace qvhost
