// The plug-in's own files, which the tool never writes over: the ones the plug-in it loads keeps,
// found as that plug-in finds them in this process's environment.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qvhost {

// Who keeps them, as a refusal says it.
inline constexpr const char* kKeptByThePlugIn = "the plug-in keeps";

// The preferences file, the lock file beside it and every name a kept copy of it takes, the
// factory bank, the FFT wisdom file, and the bundle of the plug-in's library `library`: its
// default preferences file, and every file in the bundle folder. A preferences or wisdom file
// whose folder is unknown (no home folder), which the plug-in then keeps nowhere, is left out.
class PluginOwnFiles {
  public:
    explicit PluginOwnFiles(const std::string& library);

    // Throws std::runtime_error naming the file when `output` is (same_file) one of them,
    // whether the file is there or not, or when a write of `output` lands in the bundle folder.
    void refuse_writing_over(const std::string& output) const;

  private:
    struct OwnFile {
        std::string path;
        std::string role; // what it is to the plug-in, as a refusal says it
    };
    std::vector<OwnFile> files_;   // all but the kept copies
    std::string preferences_;      // "" when its folder is unknown
    std::filesystem::path bundle_; // empty for a library outside a bundle
};

} // namespace qvhost
