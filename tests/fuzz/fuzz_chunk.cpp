// Any bytes as a host chunk, in the bank form and (when long enough) the program form; the
// instance must go on processing finite output.
#include "fuzz_effect.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VST_Plugin& instance = qvfuzz::effect();
    std::vector<unsigned char> bytes(data, data + size);
    instance.setChunk(bytes.data(), static_cast<int32>(bytes.size()), false);
    instance.setChunk(bytes.data(), static_cast<int32>(bytes.size()), true);
    qvfuzz::process_and_check(instance);
    return 0;
}
