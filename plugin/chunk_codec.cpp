/*
 * Decides how a host chunk is read from its size and the host flags, and moves program records to
 * and from raw bytes one 32-bit word at a time. classify serves setChunk; get_form and
 * ChunkBuffer::serialise serve getChunk. serialise stamps the live records, then, under its mutex,
 * fills one of two buffers sized at construction, so the span it returns points into memory the
 * effect owns.
 */
#include "plugin/chunk_codec.h"

#include <algorithm>
#include <cstring>

namespace plugin::chunk {

Decision classify(std::int64_t size, bool preset, bool au_wrapper, bool vstau_host) {
    const auto record = static_cast<std::int64_t>(bank::kRecordSize);
    const auto records = static_cast<std::int64_t>(bank::kRecordsSize);
    // Under the AU wrapper the preset flag is ignored and only the size decides. For example,
    // au_wrapper with size == kRecordSize gives {Program, 0}, and any other size goes on to the
    // bank checks.
    const bool single = au_wrapper ? size == record : preset;
    // A single-record request whose size is wrong is refused outright and is never retried as a
    // bank.
    if (single) return size == record ? Decision{Form::Program, 0} : Decision{};
    // The header-prefixed size is accepted only from a VSTAU host; the same size from any other
    // host falls through and is refused.
    if (vstau_host && size == records + static_cast<std::int64_t>(bank::kHeaderSize))
        return {Form::Bank, bank::kHeaderSize};
    return size == records ? Decision{Form::Bank, 0} : Decision{};
}

Form get_form(bool preset, bool au_wrapper) {
    return preset && !au_wrapper ? Form::Program : Form::Bank;
}

void load_record_bytes(const VST_Plugin_Program& record, unsigned char* bytes) {
    for (std::size_t offset = 0; offset < VST_Plugin_Program::kSize; offset += 4) {
        // The cast and memcpy keep the word's bit pattern in host byte order, so
        // store_record_bytes restores the same int.
        const auto word = static_cast<std::uint32_t>(record.get_int(offset));
        std::memcpy(bytes + offset, &word, 4);
    }
}

void store_record_bytes(VST_Plugin_Program& record, const unsigned char* bytes) {
    for (std::size_t offset = 0; offset < VST_Plugin_Program::kSize; offset += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes + offset, 4);
        record.set_int(offset, static_cast<std::int32_t>(word));
    }
}

ChunkBuffer::ChunkBuffer() : bank_(bank::kRecordsSize), program_(bank::kRecordSize) {}

std::span<const unsigned char> ChunkBuffer::serialise(std::span<VST_Plugin_Program> programs, int current,
                                                      Form form) {
    std::lock_guard lock(lock_);
    // The stamping is done on the live records before the copy, so the copied bytes carry the
    // version and the current-program field.
    for (VST_Plugin_Program& record : programs) {
        record.set_version(bank::kVendorVersion);
        record.set_current_program(current);
    }
    if (form == Form::Program) {
        // An out-of-range current, such as -1 or a value equal to the size, falls back to record
        // 0.
        const std::size_t index = current >= 0 && static_cast<std::size_t>(current) < programs.size()
                                      ? static_cast<std::size_t>(current)
                                      : 0;
        // With no programs the buffer keeps its previous bytes, which are zeros until the first
        // serialisation.
        if (!programs.empty()) load_record_bytes(programs[index], program_.data());
        return program_;
    }
    // Records past kPrograms are dropped; with fewer programs the rest of the bank buffer keeps
    // what it held before.
    const std::size_t count = std::min<std::size_t>(programs.size(), bank::kPrograms);
    for (std::size_t p = 0; p < count; ++p)
        load_record_bytes(programs[p], bank_.data() + p * bank::kRecordSize);
    return bank_;
}

} // namespace plugin::chunk
