// Any bytes as the preferences file: read with its size and depth bounds, parsed, every value
// listed.
#include "fuzz_support.h"
#include "platform/xml_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qvfuzz::set_up();
    const std::string path = qvfuzz::write_input("QuorvellaneVesk.xml", data, size);
    const CXmlIO io(path);
    std::size_t total = 0;
    for (const auto& [name, text] : io.values())
        total += name.size() + text.size();
    return total == 0 ? 0 : 0;
}
