/*
 * Builds, reads and writes FXB bank files: a fixed 160-byte header followed by 48 program records.
 * Reading keeps only the record bytes and discards the header, while writing assembles header and
 * records in one buffer. That buffer is then passed to an atomic replacement, so a failed save
 * leaves any earlier file in place.
 */
#include "plugin/fxb_bank.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "plugin/chunk_codec.h"
#include "plugin/effect_constants.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace plugin::bank {
namespace {

void put_be32(unsigned char* at, std::uint32_t value) {
    // Most significant byte first, so 0x12345678 is stored as 12 34 56 78.
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

void put_magic(unsigned char* at, const char (&magic)[5]) {
    // Only the four characters are copied, not the literal's terminating zero.
    std::memcpy(at, magic, 4);
}

} // namespace

std::string factory_folder() {
    return GetLibraryPath() + kFactoryFolder;
}

std::string factory_bank_path() {
    return factory_folder() + kFactoryBank;
}

bool accepted_file_size(std::uintmax_t size) {
    return size == kFileSize || size == kFileSize + 2;
}

std::array<unsigned char, kHeaderSize> bank_header(std::int32_t current_program) {
    std::array<unsigned char, kHeaderSize> header{};
    put_magic(&header[0], "CcnK");
    // The size counts the bytes after this field and the magic before it: 142,816 - 8 = 142,808.
    put_be32(&header[4], static_cast<std::uint32_t>(kFileSize - 8));
    put_magic(&header[8], "FBCh");
    put_be32(&header[12], 1);
    put_be32(&header[16], static_cast<std::uint32_t>(kUniqueId));
    put_be32(&header[20], 0);
    put_be32(&header[24], kPrograms);
    put_be32(&header[28], static_cast<std::uint32_t>(current_program));
    // Bytes 32 to 155 keep the zeroes from value-initialisation, and the record byte count sits in
    // the last four header bytes.
    put_be32(&header[156], static_cast<std::uint32_t>(kRecordsSize));
    return header;
}

int sanitise_current_program(std::int32_t stored) {
    // With 48 programs, 48 and -1 both read as 0, while 47 is kept.
    return stored >= 0 && stored < kPrograms ? stored : 0;
}

std::optional<std::vector<unsigned char>> read_bank_records(const std::string& path) {
    // A regular file only, opened without blocking (a FIFO named like a bank is refused).
    platform::ReadableFile file(path, static_cast<std::int64_t>(kFileSize + 2));
    if (file.status() != platform::ReadableFile::Status::Opened ||
        !accepted_file_size(static_cast<std::uintmax_t>(file.size())))
        return std::nullopt;
    std::vector<unsigned char> header(kHeaderSize);
    std::vector<unsigned char> records(kRecordsSize);
    const auto header_size = static_cast<std::int64_t>(header.size());
    const auto records_size = static_cast<std::int64_t>(records.size());
    // The header is read only to move past it; its contents are never checked.
    if (file.read(header.data(), header_size) != header_size) return std::nullopt;
    if (file.read(records.data(), records_size) != records_size) return std::nullopt;
    return records;
}

void stamp_for_file(std::span<VST_Plugin_Program> programs) {
    for (VST_Plugin_Program& record : programs) {
        record.set_version(kVendorVersion);
        // Each record is stamped 0 because the bank's current program travels in the header.
        record.set_current_program(0);
    }
}

void write_bank_file(const std::string& path, std::span<const VST_Plugin_Program> programs,
                     std::int32_t current_program) {
    if (programs.size() != static_cast<std::size_t>(kPrograms))
        throw std::runtime_error("A bank holds 48 programs.");
    std::vector<unsigned char> bytes(kFileSize);
    const auto header = bank_header(current_program);
    std::memcpy(bytes.data(), header.data(), header.size());
    // Record p lands at offset 160 + p × 2,972, so program 1 starts at byte 3,132.
    for (std::size_t p = 0; p < programs.size(); ++p)
        chunk::load_record_bytes(programs[p], bytes.data() + kHeaderSize + p * kRecordSize);

    // Through a temporary file and a rename: a save that fails half-way (a full disk) leaves
    // an existing bank whole.
    platform::AtomicFileReplacement file(path);
    if (!file.is_open())
        throw std::runtime_error("Cannot write bank file: " + path + " (" + file.failure() + ")");
    // A short write or a failed commit both report a full disk, and leave the earlier file as it
    // was.
    if (!file.write(bytes.data(), bytes.size()) || !file.commit())
        throw std::runtime_error("Cannot write bank file: " + path +
                                 " (is the disk full?). Any existing file of that name was left as it was.");
}

} // namespace plugin::bank
