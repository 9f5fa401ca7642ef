#include "tools/qvhost/own_files.h"

#include "platform/atomic_file.h"
#include "platform/prefs.h"
#include "platform/prefs_file.h"
#include "platform/xml_io.h"
#include "plugin/fxb_bank.h"
#include "tools/qvhost/file_rules.h"
#include "vecops/real_fft.h"

#include <algorithm>
#include <stdexcept>

namespace qvhost {

namespace {

// The name of the folder between a bundle folder and its library's folder.
constexpr const char* kContentsFolderName = "Contents";

// The Contents folder the plug-in takes for its bundle's (with its trailing slash): found from
// the library's path as loaded, as the plug-in finds it from its own.
std::string plugin_contents_folder(const std::string& library) {
    std::error_code unknown;
    const std::filesystem::path absolute = std::filesystem::absolute(library, unknown);
    return unknown ? std::string() : platform::bundle_contents_folder(absolute.string());
}

// The bundle folder of a library inside one (BUNDLE/Contents/<arch>/LIBRARY), found from where
// the library really is, as its editor finds its images; empty for a library outside a bundle.
std::filesystem::path bundle_folder(const std::string& library) {
    std::error_code unknown;
    const std::filesystem::path absolute = std::filesystem::absolute(library, unknown);
    if (unknown) return {};
    const std::filesystem::path real = std::filesystem::weakly_canonical(absolute, unknown);
    if (unknown) return {};
    const std::filesystem::path contents = real.parent_path().parent_path();
    return contents.filename() == kContentsFolderName ? contents.parent_path() : std::filesystem::path();
}

bool is_within(const std::filesystem::path& path, const std::filesystem::path& folder) {
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

} // namespace

PluginOwnFiles::PluginOwnFiles(const std::string& library)
    : preferences_(platform::preferences_file_path()), bundle_(bundle_folder(library)) {
    if (!preferences_.empty()) {
        files_.push_back({preferences_, "the plug-in's preferences file"});
        files_.push_back(
            {platform::prefs_lock_path(preferences_), "the lock file of the plug-in's preferences"});
    }
    files_.push_back({plugin::bank::factory_bank_path(), "the plug-in's factory bank"});
    if (const std::string wisdom = vecops::MeasuredPlanner::default_wisdom_file(); !wisdom.empty())
        files_.push_back({wisdom, "the plug-in's FFT wisdom file"});
    // Copied as a new user's preferences at the plug-in's next start.
    if (const std::string defaults = platform::default_preferences_file(plugin_contents_folder(library));
        !defaults.empty())
        files_.push_back({defaults, "the plug-in's default preferences file"});
}

void PluginOwnFiles::refuse_writing_over(const std::string& output) const {
    for (const OwnFile& file : files_)
        qvhost::refuse_writing_over(output, file.role, file.path, kKeptByThePlugIn);
    // The plug-in reads its editor's images there by names it makes, and installing the plug-in
    // replaces the folder whole: a file written there breaks the plug-in or is lost.
    if (!bundle_.empty() && is_within(where_written(output), bundle_))
        throw std::runtime_error("cannot write " + output + ": it is in the plug-in's bundle " +
                                 bundle_.string() + ", whose files " + kKeptByThePlugIn +
                                 "; choose another output file");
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
