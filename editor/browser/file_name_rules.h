// The IR file-name rules: true-stereo partners by a left/right marker before the extension,
// centre files of a set, the browser's name order and the step to the neighbouring IR file of
// a folder. Free functions on path strings with plain file-system checks; no state.
// [any thread]
#pragma once

#include <string>

// True when the name ends in one of the IR audio extensions (".wav", ".zep", ".aif", ".sd2",
// ".wir", ".flac", ".aiff", ".sdir"), letters compared without case.
bool is_ir_audio_file_name(const std::string& name);

// The partner of a true-stereo file ("HallL.wav" <-> "HallR.wav", "Plate Left.aif" <->
// "Plate Right.aif") when it exists as a file; "" otherwise. The extension starts at the
// path's last ".", in a folder name too ("SetL.old/impulse" <-> "SetR.old/impulse").
std::string check_for_file_pair_file(std::string path);

// True when the name carries a centre marker ("c."/"C.", or "Centre." and its spellings).
bool check_for_file_this_is_centre_file(std::string path);

// True when a centre file of the set that `path` belongs to exists.
bool check_for_file_centre_file(std::string path);

// The browser's order: ASCII letters without case, bytes as signed 8-bit values, a shorter
// name first on a common prefix.
bool stringCompare(const std::string& a, const std::string& b);

// The IR audio file after (next) or before (!next) the path's file in its folder, by plain
// byte order with case; "" at either end, for a file not in its folder and on any failure.
// Only regular files count (folders named like audio files are skipped); dot-files count.
std::string get_next_prev_file(std::string path, bool next);
