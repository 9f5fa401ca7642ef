// What a notice-free read of IR files came to. The loaders' public functions show its text
// and set their fallback IR; a caller that must not show notices (the host tool judging files
// before it hands them over) reads the same outcome without either.
#pragma once

#include <string>

namespace irfile {

// The rate a notice-free read converts to when it only judges the files: each file's own, so
// nothing is converted.
inline constexpr int kFilesOwnRate = 0;

struct IrRead {
    enum class Outcome {
        loaded,  // the IR holds the files
        silence, // the files give silence: no file named, a path that is no file, rates that differ
        failed,  // the files cannot be used
    };
    Outcome outcome = Outcome::loaded;
    // Why the files were not loaded: the failure's text, or the silence's ("" when the silence
    // has no reason to tell).
    std::string text;
    // A failure the loader does not show (a ZEP file that is not there is reported elsewhere).
    bool quiet = false;
};

} // namespace irfile
