// Repair of untrusted texts (paths from banks and chunks, names from files) before they
// reach a display program: invalid UTF-8 becomes '?', control characters other than
// newline and tab are dropped.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string sanitise_text(std::string_view in); // [any thread]

// Text on its way to cairo, which accepts only valid UTF-8: each byte that starts no valid
// sequence becomes U+FFFD; the stored text (a path, a name) is left as it is.
std::string valid_utf8(std::string_view in); // [any thread]

} // namespace platform
