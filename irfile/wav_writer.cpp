/*
 * Saves interleaved float frames as a 32-bit float WAV through libsndfile. The data goes into a
 * platform::AtomicFileReplacement opened beside the target, which is committed only after every
 * frame was written and the stream closed. Each failure throws std::runtime_error before the
 * commit, so the target keeps its previous contents.
 */
#include "irfile/wav_writer.h"

#include "irfile/descriptor_io.h"
#include "platform/atomic_file.h"

#include <sndfile.h>

#include <stdexcept>

namespace irfile {

void write_libsndfile_to_file(const std::string& path, const float* interleaved, long frames, int sample_rate,
                              int channel_count) {
    if (path.empty()) throw std::runtime_error("File saving error, no files selected.");
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = channel_count;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // sf_format_check refuses a rate or channel count that this format cannot store, before any
    // file is created.
    if (!sf_format_check(&info))
        throw std::runtime_error("File saving error, no invalid file format requested.");
    // Written beside the target and renamed over it only when complete: the file being
    // replaced may be the IR in use, and a failed save must leave it whole.
    platform::AtomicFileReplacement replacement(path);
    if (!replacement.is_open())
        throw std::runtime_error("File saving error, error opening file for writing (" +
                                 replacement.failure() + ").");
    descriptor_file target;
    SNDFILE* file = open_descriptor(target, replacement.descriptor(), SFM_WRITE, info);
    if (file == nullptr || sf_error(file) != SF_ERR_NO_ERROR) {
        if (file != nullptr) sf_close(file);
        throw std::runtime_error("File saving error, error opening file for writing.");
    }
    // A zero or negative frame count skips sf_writef_float and produces a file holding only the
    // header.
    const sf_count_t wanted = frames > 0 ? frames : 0;
    const sf_count_t written = wanted > 0 ? sf_writef_float(file, interleaved, wanted) : 0;
    // Closed before either check, so the handle is released on both error paths; a short write is
    // reported ahead of a close failure.
    const int closed = sf_close(file);
    if (written != wanted)
        throw std::runtime_error("File saving error, the file could not be written completely (is the disk "
                                 "full?). Any existing file of that name was left as it was.");
    if (closed != 0 || !replacement.commit())
        throw std::runtime_error("File saving error, the file could not be closed (is the disk full?). Any "
                                 "existing file of that name was left as it was.");
}

} // namespace irfile
