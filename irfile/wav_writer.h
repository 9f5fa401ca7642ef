// Saves rendered IRs as 32-bit float WAV files.
#pragma once

#include <string>

namespace irfile {

// Writes `frames` interleaved frames of `channel_count` channels at `sample_rate`, replacing
// any file at the path. Throws std::runtime_error with the reason; a file that could not be
// written completely is never left behind, and an existing file is replaced only by a complete
// one (written beside it, then renamed). [any thread]
void write_libsndfile_to_file(const std::string& path, const float* interleaved, long frames, int sample_rate,
                              int channel_count);

} // namespace irfile
