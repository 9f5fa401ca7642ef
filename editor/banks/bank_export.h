// Writing a bank as an FXB file for the presets page: the name the file gets, and a write that
// never leaves a half-written file where the user's bank was.
#pragma once

#include "plugin/plugin_programs.h"

#include <cstdint>
#include <span>
#include <string>

namespace editor::banks {

// The path an export writes to: the chosen path when its last four characters are ".fxb" in
// any case, else the path with ".fxb" appended (also when it is shorter than four characters).
// "" (a cancelled panel) stays "". [any thread]
std::string export_path(const std::string& chosen);

// Writes the 160-byte header and the 48 records into a temporary file beside the target and
// renames it over the target, so the target is either the old file or the complete new one.
// Throws std::runtime_error, with the target untouched and no temporary left, when any step
// fails. [UI]
void write_bank_replacing(const std::string& path, std::span<const VST_Plugin_Program> programs,
                          std::int32_t current_program);

} // namespace editor::banks
