// IR file names: the left/right partner of a true-stereo file, the centre-file test and the
// step to the neighbouring audio file of a folder. Free functions on paths; no state, no
// messages. [any thread]
#pragma once

#include <string>

// The partner's full path when `path` carries a left/right marker before its extension and the
// partner exists as a file; otherwise "".
std::string check_for_file_pair_file(std::string path);
// True when the name carries a centre marker before its extension.
bool check_for_file_this_is_centre_file(std::string path);
// The audio file after (next) or before `path`'s file in its folder, in byte order; "" at
// either end and on any failure (no wrap-around).
std::string get_next_prev_file(std::string path, bool next);
