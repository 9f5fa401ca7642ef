// The IR file-name rules: true-stereo partners by a left/right marker before the extension,
// centre files of a set and the browser's name order (the step to the neighbouring IR file of a
// folder is plugin::render::step_audio_file). Free functions on path strings with plain file-system checks;
// no state. [any thread]
#pragma once

#include <string>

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
