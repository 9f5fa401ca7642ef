// Any bytes as a WIR file: the browser's header read, then a load as file A.
#include "fuzz_support.h"
#include "irfile/audio_loader.h"
#include "irfile/wir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qvfuzz::set_up();
    const std::string path = qvfuzz::write_input("input.wir", data, size);
    SF_INFO info{};
    irfile::populate_wir_sndfile_stats(path, &info);
    irfile::InMemoryIr ir;
    irfile::load_libsndfile_into_unallocated_memory(path, "", ir, 48000);
    return 0;
}
