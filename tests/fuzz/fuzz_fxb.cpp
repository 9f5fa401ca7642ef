// Any bytes as an FXB bank file loaded through the effect; the instance must go on processing
// finite output. Inputs of the one accepted size reach the records.
#include "fuzz_effect.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VST_Plugin& instance = qvfuzz::effect();
    const std::string path = qvfuzz::write_input("input.fxb", data, size);
    instance.set_chunk_from_file(path.c_str());
    qvfuzz::process_and_check(instance);
    return 0;
}
