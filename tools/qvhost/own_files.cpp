#include "tools/qvhost/own_files.h"

#include "platform/atomic_file.h"
#include "platform/prefs.h"
#include "platform/prefs_file.h"
#include "platform/xml_io.h"
#include "plugin/fxb_bank.h"
#include "tools/qvhost/file_rules.h"
#include "vecops/real_fft.h"

#include <filesystem>

namespace qvhost {

PluginOwnFiles::PluginOwnFiles() : preferences_(platform::preferences_file_path()) {
    if (!preferences_.empty()) {
        files_.push_back({preferences_, "the plug-in's preferences file"});
        files_.push_back(
            {platform::prefs_lock_path(preferences_), "the lock file of the plug-in's preferences"});
    }
    files_.push_back({plugin::bank::factory_bank_path(), "the plug-in's factory bank"});
    if (const std::string wisdom = vecops::MeasuredPlanner::default_wisdom_file(); !wisdom.empty())
        files_.push_back({wisdom, "the plug-in's FFT wisdom file"});
}

void PluginOwnFiles::refuse_writing_over(const std::string& output) const {
    for (const OwnFile& file : files_)
        qvhost::refuse_writing_over(output, file.role, file.path, kKeptByThePlugIn);
    if (preferences_.empty()) return;
    // A kept-copy name with nothing there is `output` only when the write lands on a file of
    // that name: judging all thousand names in full would resolve their folder a thousand
    // times for each file written.
    const std::filesystem::path lands =
        std::filesystem::path(platform::write_target(output).path).lexically_normal().filename();
    for (int copy = 0; copy < CXmlIO::kKeptCopies; ++copy) {
        const std::string kept = CXmlIO::kept_copy_name(preferences_, copy);
        std::error_code unknown;
        if (std::filesystem::path(kept).filename() == lands ||
            std::filesystem::exists(std::filesystem::symlink_status(kept, unknown)))
            qvhost::refuse_writing_over(output, "a kept copy of the plug-in's preferences file", kept,
                                        kKeptByThePlugIn);
    }
}

} // namespace qvhost
