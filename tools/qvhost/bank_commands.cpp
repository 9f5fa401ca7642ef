#include "tools/qvhost/bank_commands.h"

#include "plugin/fxb_bank.h"

#include <fstream>
#include <stdexcept>

namespace qvhost {

void load_fxb(HostedPlugin& plugin, const std::string& path) {
    const auto records = plugin::bank::read_bank_records(path);
    if (!records) throw std::runtime_error("not a bank file of 48 programs: " + path);
    if (!plugin.set_chunk(*records, false)) throw std::runtime_error("the plug-in refused the bank " + path);
}

void save_fxb(HostedPlugin& plugin, const std::string& path) {
    const std::vector<unsigned char> records = plugin.get_chunk(false);
    if (records.size() != plugin::bank::kRecordsSize)
        throw std::runtime_error("the plug-in's bank chunk has an unexpected size: " +
                                 std::to_string(records.size()));
    const auto header =
        plugin::bank::bank_header(static_cast<std::int32_t>(plugin.dispatch(vst::effGetProgram)));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

} // namespace qvhost
