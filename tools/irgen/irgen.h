// IR generators and file writers: decaying-noise IRs, true-stereo pairs, audio files of any
// libsndfile format with distinct ramps per channel, WIR and ZEP files. They make the test
// fixtures and the factory content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace irgen {

// ---- Audio files

// The ramp of channel c: a line from (c + 1) / 8 x 1/frames up to (c + 1) / 8, negative on odd
// channels, so that every channel and every frame is told apart.
float ramp_sample(int channel, long frame, long frames);
std::vector<float> ramps(int channels, long frames); // interleaved

// Writes interleaved samples with libsndfile; `format` is a major format with its subtype
// (SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...). Throws std::runtime_error when it cannot.
void write_audio(const std::string& path, int format, int sample_rate, int channels,
                 const std::vector<float>& interleaved);
void write_ramps(const std::string& path, int format, int sample_rate, int channels, long frames);

// ---- Generated IRs

struct NoiseIr {
    int channels = 2; // 1 or 2 (any count works)
    int sample_rate = 48000;
    double seconds = 1.0;       // length
    double decay_seconds = 0.5; // time to fall by 60 dB
    double colour = 0.3;        // 0 white; towards 1 darker (a one-pole low-pass)
    std::uint32_t seed = 1;
    float peak = 0.5f; // largest magnitude of the result
};

// Gaussian noise under an exponential decay, each channel its own noise; interleaved.
std::vector<float> decaying_noise_ir(const NoiseIr& spec);

// A true-stereo IR as a pair of stereo files: `left` holds the responses to the left input
// (to the left and right outputs), `right` those to the right input. Cross paths are 6 dB down.
struct TrueStereoPair {
    std::vector<float> left;
    std::vector<float> right;
};
TrueStereoPair true_stereo_pair(const NoiseIr& spec);

// ---- WIR files: a WAV-like layout with its own magic ("wvIR", "ver1") and no resolution in
// its format chunk; 32-bit float samples stored 100 times their level.
std::vector<unsigned char> wir_image(int sample_rate, int channels, const std::vector<float>& interleaved);

// ---- RF64 files: a WAV whose sizes are 64-bit, in a "ds64" chunk. 32-bit float samples
// (data from byte 80); the ds64 chunk's data size says `data_size_field`, which a malformed file
// may set to anything (the true size is the samples' bytes).
std::vector<unsigned char> rf64_float_image(int sample_rate, int channels,
                                            const std::vector<float>& interleaved,
                                            std::uint64_t data_size_field);

// ---- ZEP files

// Four-channel filter values (frame-major, four per frame) written in the scrambled order the
// loader undoes, after the header (rate, value count, 64, 0).
std::vector<unsigned char> zep_image(double sample_rate, const std::vector<double>& interleaved4);
// A ZEP image with the given header fields and values stored as they are (for malformed files).
std::vector<unsigned char> zep_raw_image(double rate_field, double count_field, double bits_field,
                                         const std::vector<double>& stored_values);

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes);

} // namespace irgen
