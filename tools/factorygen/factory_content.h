// The factory content: a set of generated IRs and the factory bank whose 48 programs use them.
// Everything is made by the project's own generators, the same on every build.
#pragma once

#include <string>
#include <vector>

namespace factorygen {

inline constexpr const char* kBankName = "Quorvellane_Vesk_Initial_presets.fxb";
// Below the Library folder.
inline constexpr const char* kFactoryFolder =
    "Audio/Impulse Responses/Pallisandrex/Quorvellane Vesk/Factory/";

struct IrFile {
    std::string name; // file name in the factory folder
    int channels = 2;
    double seconds = 1.0;
    double decay_seconds = 0.5;
    double colour = 0.3;
    unsigned seed = 1;
    std::string partner; // the right-input file of a true-stereo pair ("" for none)
};

// The IR sets the programs use, in program order (a pair's right file is its partner).
const std::vector<IrFile>& ir_files();

// Every file name the content consists of: the IRs, pair partners included.
std::vector<std::string> ir_file_names();

// Writes the IR files into `folder` (created when missing). Throws std::runtime_error.
void write_irs(const std::string& folder);

// Writes the factory bank into `folder`, its programs naming the IRs below `ir_folder` (with
// a trailing "/"). Throws std::runtime_error, also when a path would not fit its field.
void write_bank(const std::string& folder, const std::string& ir_folder);

} // namespace factorygen
