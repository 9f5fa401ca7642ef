// Float WAV files from and into one vector per channel, for the tests that feed the effect or
// the host tool files of their own making.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstddef>
#include <string>
#include <vector>

namespace qvtest {

using Channels = std::vector<std::vector<float>>;

// 32-bit float WAV; a file that cannot be written fails the calling test.
inline void write_wav(const std::string& path, const Channels& channels, int rate = 48000) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = static_cast<int>(channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path;
    const std::size_t frames = channels[0].size();
    std::vector<float> interleaved(frames * channels.size());
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < channels.size(); ++c)
            interleaved[i * channels.size() + c] = channels[c][i];
    sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
}

// Every channel of an audio file, or nothing when it cannot be read.
inline Channels read_wav(const std::string& path, int& rate) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return {};
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    rate = info.samplerate;
    Channels out(static_cast<std::size_t>(info.channels),
                 std::vector<float>(static_cast<std::size_t>(info.frames)));
    for (std::size_t i = 0; i < out[0].size(); ++i)
        for (std::size_t c = 0; c < out.size(); ++c)
            out[c][i] = interleaved[i * out.size() + c];
    return out;
}

} // namespace qvtest
