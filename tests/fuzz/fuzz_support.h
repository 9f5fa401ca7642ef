// What every fuzz target shares: a private scratch folder, a file written from the input, and
// a message sink that drops the readers' notices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvfuzz {

// Installs the silent sink and makes the scratch folder (once per process).
void set_up();
// The scratch folder, with a trailing slash.
const std::string& scratch();
// Writes the input to scratch() + name and returns the path.
std::string write_input(const std::string& name, const std::uint8_t* data, std::size_t size);

} // namespace qvfuzz
