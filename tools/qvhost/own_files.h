// The plug-in's own files, which the tool never writes over: the ones the plug-in it loads keeps,
// found as that plug-in finds them in this process's environment.
#pragma once

#include <string>
#include <vector>

namespace qvhost {

struct OwnFile {
    std::string path;
    std::string role; // what it is to the plug-in, as a refusal says it
};

// Who keeps them, as a refusal says it.
inline constexpr const char* kKeptByThePlugIn = "the plug-in keeps";

// The preferences file, the lock file beside it and every name a kept copy of it takes, the
// factory bank and the FFT wisdom file. A preferences or wisdom file whose folder is unknown
// (no home folder), which the plug-in then keeps nowhere, is left out.
std::vector<OwnFile> plugin_own_files();

} // namespace qvhost
