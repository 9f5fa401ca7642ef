// The file an export of the presets page writes its bank to (written by plugin/fxb_bank's
// writer, which never leaves a half-written file where the user's bank was).
#pragma once

#include <string>

namespace editor::banks {

// The path an export writes to: the chosen path when its last four characters are ".fxb" in
// any case, else the path with ".fxb" appended (also when it is shorter than four characters).
// "" (a cancelled panel) stays "". [any thread]
std::string export_path(const std::string& chosen);

} // namespace editor::banks
