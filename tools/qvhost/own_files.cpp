#include "tools/qvhost/own_files.h"

#include "platform/prefs.h"
#include "platform/prefs_file.h"
#include "platform/xml_io.h"
#include "plugin/fxb_bank.h"
#include "vecops/real_fft.h"

namespace qvhost {

std::vector<OwnFile> plugin_own_files() {
    std::vector<OwnFile> files;
    if (const std::string preferences = platform::preferences_file_path(); !preferences.empty()) {
        files.push_back({preferences, "the plug-in's preferences file"});
        files.push_back(
            {platform::prefs_lock_path(preferences), "the lock file of the plug-in's preferences"});
        for (int copy = 0; copy < CXmlIO::kKeptCopies; ++copy)
            files.push_back(
                {CXmlIO::kept_copy_name(preferences, copy), "a kept copy of the plug-in's preferences file"});
    }
    files.push_back({plugin::bank::factory_bank_path(), "the plug-in's factory bank"});
    if (const std::string wisdom = vecops::MeasuredPlanner::default_wisdom_file(); !wisdom.empty())
        files.push_back({wisdom, "the plug-in's FFT wisdom file"});
    return files;
}

} // namespace qvhost
