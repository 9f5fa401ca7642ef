// Any bytes as a ZEP filter file, loaded at 44.1 kHz (so that the conversion runs too).
#include "fuzz_support.h"
#include "irfile/zep.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qvfuzz::set_up();
    const std::string path = qvfuzz::write_input("input.zep", data, size);
    irfile::InMemoryIr ir;
    irfile::load_binary_zep_into_unallocated_memory(path, ir, 44100, 0.5f);
    return 0;
}
