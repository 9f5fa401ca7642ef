// Repair of untrusted texts (paths from banks and chunks, names from files) before they
// reach a display program: invalid UTF-8 becomes '?', control characters other than
// newline and tab are dropped.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string sanitise_text(std::string_view in); // [any thread]

} // namespace platform
