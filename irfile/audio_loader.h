// Loading an IR file pair (file A and file B of an IR slot) from audio files.
#pragma once

#include "irfile/in_memory_ir.h"
#include "irfile/ir_read.h"
#include "vecops/stop_request.h"

#include <string>

namespace irfile {

// Texts and caption of the loader's notices.
inline constexpr const char* kLoaderCaption = "Pallisandrex: Quorvellane Vesk";

// Fills `ir` from file A (channels 0 and 1) and file B (channels 2 and 3), either path may be
// empty, converted to `host_rate`. WAV, AIFF, FLAC and whatever else libsndfile opens are read
// from the file, WIR files from a patched image in memory. Ends in one of three IRs, always
// with four channels allocated:
// - the loaded IR;
// - the silence IR, without a notice, when both paths are empty or a given path is not a file;
//   with a notice naming both rates when the two files' rates differ;
// - the default IR (four zeroed channels of 2 x host_rate floats, IR length host_rate), after
//   a notice with the reason, for every other failure; among them a file that lasts as long
//   as the longest IR or longer (ir_length_limit.h), refused before any buffer is sized.
// Only an allocation failure while making the default IR leaves the loader, as a
// std::runtime_error; and vecops::Stopped when `stop` is requested while the files are read
// or converted (the IR is then unspecified). [IR computation thread]
void load_libsndfile_into_unallocated_memory(const std::string& path_a, const std::string& path_b,
                                             InMemoryIr& ir, int host_rate, void* owner = nullptr,
                                             const vecops::StopRequest& stop = {});

// The same read without the notices and fallbacks: `ir` holds the loaded IR when the read says
// so, else whatever the read left of it (its channels perhaps released, the rate and depth read
// so far). A silence has a text only when the two files' rates differ; a failure's text is the
// notice the loader shows for it. A `host_rate` of kFilesOwnRate reads at the files' own rate,
// converting nothing. vecops::Stopped as above. [any thread that may block]
IrRead read_libsndfile_into_unallocated_memory(const std::string& path_a, const std::string& path_b,
                                               InMemoryIr& ir, int host_rate,
                                               const vecops::StopRequest& stop = {});

} // namespace irfile
