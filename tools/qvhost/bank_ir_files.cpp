/*
 * Reads the names and IR paths out of bank records, either from the plug-in's current bank chunk
 * or from a chunk before it is handed over, and refuses an output path that is one of those IR
 * files. Each record is decoded on its own through chunk::store_record_bytes into a
 * VST_Plugin_Program, whose name and four path fields become one ProgramIrFiles. chunk_ir_files
 * first classifies the chunk as the plug-in would for the detected host, then skips any leading
 * bytes before the records. The refuse_* functions pass each non-empty path to
 * refuse_writing_over, which throws on a match.
 */
#include "tools/qvhost/bank_ir_files.h"

#include "plugin/chunk_codec.h"
#include "plugin/host_adaptation.h"
#include "tools/qvhost/file_rules.h"

#include <cstring>
#include <stdexcept>

namespace qvhost {

namespace {

std::string text_field(const char* field, std::size_t size) {
    // strnlen stops at the field's end, so a name that fills its whole field with no terminator
    // still yields at most size characters.
    return {field, strnlen(field, size)};
}

// The plug-in clears a path field without its terminator (it refuses the path).
std::string path_field(const char* field) {
    // The terminator is looked for within kPathSize before the string is built from the pointer,
    // so building it never runs past the field; a path with no terminator becomes "" and names no
    // file.
    if (std::memchr(field, 0, VST_Plugin_Program::kPathSize) == nullptr) return {};
    return field;
}

ProgramIrFiles record_ir_files(const unsigned char* bytes, std::optional<int> program) {
    VST_Plugin_Program record;
    // The codec fills the record from the raw bytes, so names and paths come out as the plug-in
    // itself decodes them.
    plugin::chunk::store_record_bytes(record, bytes);
    return {program,
            text_field(record.name(), VST_Plugin_Program::kNameSize),
            path_field(record.ir1_a_path()),
            path_field(record.ir1_b_path()),
            path_field(record.ir2_a_path()),
            path_field(record.ir2_b_path())};
}

std::vector<ProgramIrFiles> records_ir_files(const unsigned char* records) {
    std::vector<ProgramIrFiles> programs;
    // Each record starts kRecordSize bytes after the one before it: program 2, for example, starts
    // at 2 * kRecordSize.
    for (int p = 0; p < plugin::bank::kPrograms; ++p)
        programs.push_back(
            record_ir_files(records + static_cast<std::size_t>(p) * plugin::bank::kRecordSize, p));
    return programs;
}

} // namespace

std::vector<unsigned char> bank_chunk(HostedPlugin& plugin) {
    // get_chunk(false) asks for the whole bank, not one program. Any size other than kRecordsSize
    // is refused here, so records_ir_files never reads past the end.
    std::vector<unsigned char> bank = plugin.get_chunk(false);
    if (bank.size() != plugin::bank::kRecordsSize)
        throw std::runtime_error("the plug-in's bank chunk has an unexpected size: " +
                                 std::to_string(bank.size()));
    return bank;
}

std::vector<ProgramIrFiles> bank_ir_files(HostedPlugin& plugin) {
    return records_ir_files(bank_chunk(plugin).data());
}

std::optional<std::vector<ProgramIrFiles>> chunk_ir_files(std::span<const unsigned char> chunk,
                                                          bool program_only, const HostOptions& options) {
    // The vendor and product decide how the chunk is classified, so the same bytes can decode
    // differently under different --vendor or --product values.
    const plugin::HostKind host = plugin::detect_host(options.vendor, options.product);
    const plugin::chunk::Decision decision = plugin::chunk::classify(
        static_cast<std::int64_t>(chunk.size()), program_only, host.au_wrapper, host.vstau_host);
    // decision.skip counts the leading bytes before the first record. The pointer is only read for
    // Bank or Program.
    const unsigned char* records = chunk.data() + decision.skip;
    switch (decision.form) {
    case plugin::chunk::Form::Bank:
        return records_ir_files(records);
    case plugin::chunk::Form::Program:
        // A program chunk holds one record with no program number, because it replaces whichever
        // program is current.
        return std::vector<ProgramIrFiles>{record_ir_files(records, std::nullopt)};
    case plugin::chunk::Form::Refused:
        break;
    }
    return std::nullopt;
}

void refuse_writing_over_program_ir_files(const std::string& output, const ProgramIrFiles& program,
                                          const std::string& reader) {
    // A program is named by its number when it has one; the single record of a program chunk is
    // named "the program".
    const std::string which = program.program ? "program " + std::to_string(*program.program) : "the program";
    const std::pair<const char*, const std::string*> slots[] = {{"IR1 file A", &program.ir1_a},
                                                                {"IR1 file B", &program.ir1_b},
                                                                {"IR2 file A", &program.ir2_a},
                                                                {"IR2 file B", &program.ir2_b}};
    for (const auto& [slot, path] : slots)
        if (!path->empty())
            refuse_writing_over(output, std::string(slot) + " of " + which + " \"" + program.name + "\"",
                                *path, reader);
}

void refuse_writing_over_bank_ir_files(HostedPlugin& plugin, const std::string& output) {
    for (const ProgramIrFiles& program : bank_ir_files(plugin))
        refuse_writing_over_program_ir_files(output, program, "the plug-in's bank names");
}

} // namespace qvhost
