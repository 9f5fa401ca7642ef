#include "editor/banks/bank_export.h"

#include "platform/paths.h"

#include <cstddef>

namespace editor::banks {
namespace {

constexpr const char* kExtension = ".fxb";
constexpr std::size_t kExtensionLength = 4;

} // namespace

std::string export_path(const std::string& chosen) {
    if (chosen.empty()) return chosen;
    if (chosen.size() >= kExtensionLength &&
        to_lower_ascii(chosen.substr(chosen.size() - kExtensionLength)) == kExtension)
        return chosen;
    return chosen + kExtension;
}

} // namespace editor::banks
