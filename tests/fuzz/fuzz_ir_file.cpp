// Any bytes as an audio IR file (WAV, AIFF, FLAC, ... as libsndfile detects them), loaded as
// file A of a pair at 48 kHz.
#include "fuzz_support.h"
#include "irfile/audio_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qvfuzz::set_up();
    const std::string path = qvfuzz::write_input("input.wav", data, size);
    irfile::InMemoryIr ir;
    irfile::load_libsndfile_into_unallocated_memory(path, "", ir, 48000);
    return 0;
}
