// FXB bank files: a 160-byte big-endian header ("CcnK" ... "FBCh", the chunk form of a VST 2
// bank) followed by the 48 program records exactly as they lie in memory (little-endian).
// The records are the host chunk's bank form, so reading a bank is reading those bytes.
#pragma once

#include "plugin/plugin_programs.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plugin::bank {

constexpr int kPrograms = 48;
constexpr std::size_t kRecordSize = VST_Plugin_Program::kSize; // 2,972
constexpr std::size_t kRecordsSize = kPrograms * kRecordSize;  // 142,656
constexpr std::size_t kHeaderSize = 160;                       //
constexpr std::size_t kFileSize = kHeaderSize + kRecordsSize;  // 142,816
constexpr std::int32_t kVendorVersion = 1300;                  // stamped into every record
constexpr std::int32_t kUniqueId = ('8' << 24) | ('3' << 16) | ('3' << 8) | 'p';

// The factory folder below the user's Library folder (GetLibraryPath()), which holds the factory
// IRs and is searched for lost ones, and the factory bank in it, which a new instance loads.
// [any thread]
std::string factory_folder();
std::string factory_bank_path();

// A bank file is read when it has exactly 142,816 bytes, or 142,818 (two trailing bytes some
// writers add, ignored).
bool accepted_file_size(std::uintmax_t size);

// The 160-byte header as written: magic, sizes, identifier, program count and the current
// program, every integer big-endian; the reserved bytes zero. [any thread]
std::array<unsigned char, kHeaderSize> bank_header(std::int32_t current_program);

// A current program read from a bank or chunk: outside 0..47 (a damaged or foreign file) it
// reads as 0, so it can never index past the bank. [any thread]
int sanitise_current_program(std::int32_t stored);

// The 142,656 record bytes of a bank file; nullopt for a missing file, a size that is not
// accepted or a short read. Checks nothing else, as every writer of the format differs in the
// header's details. [any thread but audio]
std::optional<std::vector<unsigned char>> read_bank_records(const std::string& path);

// Stamps the records as the bank writer does: every version field 1300 and every current-
// program field 0, so that a written bank selects program 0 when it is read back. [UI]
void stamp_for_file(std::span<VST_Plugin_Program> programs);

// Writes header and records (142,816 bytes), replacing any file at the path. The records are
// read word by word, so the audio thread may go on reading them. Throws std::runtime_error
// when the file cannot be written completely. [UI]
void write_bank_file(const std::string& path, std::span<const VST_Plugin_Program> programs,
                     std::int32_t current_program);

} // namespace plugin::bank
