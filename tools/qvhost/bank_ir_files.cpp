#include "tools/qvhost/bank_ir_files.h"

#include "plugin/chunk_codec.h"
#include "tools/qvhost/file_rules.h"

#include <cstring>
#include <stdexcept>

namespace qvhost {

namespace {

std::string text_field(const char* field, std::size_t size) {
    return {field, strnlen(field, size)};
}

std::string path_field(const char* field) {
    return text_field(field, VST_Plugin_Program::kPathSize);
}

} // namespace

std::vector<unsigned char> bank_chunk(HostedPlugin& plugin) {
    std::vector<unsigned char> bank = plugin.get_chunk(false);
    if (bank.size() != plugin::bank::kRecordsSize)
        throw std::runtime_error("the plug-in's bank chunk has an unexpected size: " +
                                 std::to_string(bank.size()));
    return bank;
}

std::vector<ProgramIrFiles> bank_ir_files(HostedPlugin& plugin) {
    const std::vector<unsigned char> bank = bank_chunk(plugin);
    std::vector<ProgramIrFiles> programs;
    VST_Plugin_Program record;
    for (int p = 0; p < plugin::bank::kPrograms; ++p) {
        plugin::chunk::store_record_bytes(record, bank.data() + static_cast<std::size_t>(p) *
                                                                    plugin::bank::kRecordSize);
        programs.push_back({p, text_field(record.name(), VST_Plugin_Program::kNameSize),
                            path_field(record.ir1_a_path()), path_field(record.ir1_b_path()),
                            path_field(record.ir2_a_path()), path_field(record.ir2_b_path())});
    }
    return programs;
}

void refuse_writing_over_bank_ir_files(HostedPlugin& plugin, const std::string& output) {
    for (const ProgramIrFiles& program : bank_ir_files(plugin)) {
        const std::pair<const char*, const std::string*> slots[] = {{"IR1 file A", &program.ir1_a},
                                                                    {"IR1 file B", &program.ir1_b},
                                                                    {"IR2 file A", &program.ir2_a},
                                                                    {"IR2 file B", &program.ir2_b}};
        for (const auto& [slot, path] : slots)
            if (!path->empty())
                refuse_writing_over(output,
                                    std::string(slot) + " of program " + std::to_string(program.program) +
                                        " \"" + program.name + "\"",
                                    *path, "the plug-in's bank names");
    }
}

} // namespace qvhost
