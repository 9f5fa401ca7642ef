#include "irfile/wav_writer.h"

#include <sndfile.h>

#include <cstdio>
#include <stdexcept>

namespace irfile {

void write_libsndfile_to_file(const std::string& path, const float* interleaved, long frames, int sample_rate,
                              int channel_count) {
    if (path.empty()) throw std::runtime_error("File saving error, no files selected.");
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = channel_count;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    if (!sf_format_check(&info))
        throw std::runtime_error("File saving error, no invalid file format requested.");
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr || sf_error(file) != SF_ERR_NO_ERROR) {
        if (file != nullptr) sf_close(file);
        throw std::runtime_error("File saving error, error opening file for writing.");
    }
    const sf_count_t wanted = frames > 0 ? frames : 0;
    const sf_count_t written = wanted > 0 ? sf_writef_float(file, interleaved, wanted) : 0;
    const int closed = sf_close(file);
    // A short file would pass for a complete render: report it and take it away.
    if (written != wanted) {
        std::remove(path.c_str());
        throw std::runtime_error("File saving error, the file could not be written completely.");
    }
    if (closed != 0) {
        std::remove(path.c_str());
        throw std::runtime_error("File saving error, the file could not be closed.");
    }
}

} // namespace irfile
