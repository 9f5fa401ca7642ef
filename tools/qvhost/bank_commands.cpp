/*
 * Moves program banks between a hosted plug-in and FXB files. Loading reads the bank's records and
 * gives them to the plug-in as a chunk. Saving puts a header naming the plug-in's current program
 * in front of the chunk it returns.
 */
#include "tools/qvhost/bank_commands.h"

#include "platform/atomic_file.h"
#include "plugin/fxb_bank.h"
#include "tools/qvhost/bank_ir_files.h"

#include <stdexcept>

namespace qvhost {

void load_fxb(HostedPlugin& plugin, const std::string& path) {
    const auto records = plugin::bank::read_bank_records(path);
    if (!records) throw std::runtime_error("not a bank file of 48 programs: " + path);
    // The records are passed as a bank chunk (false), and a rejection becomes an error.
    if (!plugin.set_chunk(*records, false)) throw std::runtime_error("the plug-in refused the bank " + path);
}

void save_fxb(HostedPlugin& plugin, const std::string& path) {
    const std::vector<unsigned char> records = bank_chunk(plugin);
    const auto header =
        plugin::bank::bank_header(static_cast<std::int32_t>(plugin.dispatch(vst::effGetProgram)));
    std::string bytes(header.begin(), header.end());
    bytes.append(records.begin(), records.end());
    // Through a temporary file: a failed save leaves an existing bank whole.
    std::string failure;
    if (!platform::replace_file_atomically(path, bytes, &failure))
        throw std::runtime_error("cannot write " + path + ": " + failure +
                                 " (any existing file was left as it was)");
}

} // namespace qvhost
