/*
 * Generates impulse responses and test samples and turns them into files. The standard audio
 * formats go through libsndfile, while WIR, RF64 and ZEP images are built byte by byte by writing
 * little-endian fields at fixed offsets. decaying_noise_ir is the core generator, and
 * true_stereo_pair runs it four times in mono and interleaves the results into two stereo buffers.
 * zep_image converts frame-major values to planar, scrambles them with irfile's routine and hands
 * them to zep_raw_image, which malformed fixtures can also call directly. Each image builder
 * returns a byte vector that write_bytes puts on disk.
 */
#include "tools/irgen/irgen.h"

#include "irfile/zep.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

namespace irgen {

namespace {

// Writes the least significant byte first, so 0x01020304 at offset 4 becomes bytes 04 03 02 01 at
// offsets 4 to 7. Like the other put helpers, it indexes into the vector without growing it, so
// the caller must size the vector beforehand.
void put_u32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

void put_u16(std::vector<unsigned char>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<unsigned char>(v);
    out[at + 1] = static_cast<unsigned char>(v >> 8);
}

void put_u64(std::vector<unsigned char>& out, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

void put_double(std::vector<unsigned char>& out, std::size_t at, double v) {
    // Copies the host's own representation of the double unchanged; no byte swapping happens here.
    std::memcpy(out.data() + at, &v, sizeof v); // little-endian, like the files
}

} // namespace

// Channel c peaks at (c + 1) / 8, reached on the last frame. For example, with 4 frames, channel 1
// at frame 1 gives 0.25 × 2 / 4 = 0.125, which is negated to -0.125. From channel 8 onward the
// peak exceeds 1.0 (1.125).
float ramp_sample(int channel, long frame, long frames) {
    const float level = 0.125f * static_cast<float>(channel + 1);
    const float value = level * static_cast<float>(frame + 1) / static_cast<float>(frames);
    return channel % 2 == 1 ? -value : value;
}

std::vector<float> ramps(int channels, long frames) {
    // Frame-major interleaving: sample c of frame i sits at index i × channels + c.
    std::vector<float> out(static_cast<std::size_t>(channels) * static_cast<std::size_t>(frames));
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[static_cast<std::size_t>(i) * channels + c] = ramp_sample(c, i, frames);
    return out;
}

void write_audio(const std::string& path, int format, int sample_rate, int channels,
                 const std::vector<float>& interleaved) {
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = channels;
    info.format = format;
    // Rejects impossible combinations, such as FLAC with a float subtype, before sf_open creates
    // any file.
    if (!sf_format_check(&info)) throw std::runtime_error("irgen: format not supported for " + path);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // With a null handle, sf_strerror reports the error from the failed open.
    if (file == nullptr)
        throw std::runtime_error("irgen: cannot write " + path + ": " + sf_strerror(nullptr));
    // Clipping makes out-of-range floats, such as the 1.125 peak of ramp channel 8, saturate when
    // stored in integer subtypes.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Integer division drops any trailing samples that do not make up a whole frame.
    const sf_count_t frames =
        static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels));
    const sf_count_t written = sf_writef_float(file, interleaved.data(), frames);
    // The file is closed before the short-write check throws, so the handle is released on both
    // paths.
    if (sf_close(file) != 0 || written != frames) throw std::runtime_error("irgen: short write to " + path);
}

void write_ramps(const std::string& path, int format, int sample_rate, int channels, long frames) {
    write_audio(path, format, sample_rate, channels, ramps(channels, frames));
}

std::vector<float> decaying_noise_ir(const NoiseIr& spec) {
    // Always at least one frame: 1 s at 48000 Hz gives 48000 frames, and 0 s gives 1 frame.
    const long frames = std::max(1L, static_cast<long>(std::lround(spec.seconds * spec.sample_rate)));
    const int channels = std::max(1, spec.channels);
    std::vector<float> out(static_cast<std::size_t>(frames) * channels);
    // A fixed seed gives the same output on every run. The channels draw from one engine in turn,
    // so each channel gets different noise.
    std::mt19937 engine(spec.seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    // A factor of 1000 in amplitude is 60 dB. For example, 0.5 s at 48000 Hz spreads ln 1000 ≈
    // 6.908 over 24000 samples, about 2.88e-4 per sample. The 1e-4 floor keeps a zero decay time
    // from dividing by zero.
    const double decay_per_sample = std::log(1000.0) / std::max(1e-4, spec.decay_seconds * spec.sample_rate);
    // Keeping colour below 1 means every step still takes in some fresh noise, so the filter state
    // never freezes.
    const double colour = std::clamp(spec.colour, 0.0, 0.999);
    double largest = 0.0;
    for (int c = 0; c < channels; ++c) {
        double state = 0.0;
        for (long i = 0; i < frames; ++i) {
            // One-pole low-pass: each output mixes (1 - colour) of new noise with colour of the
            // previous output.
            state = (1.0 - colour) * noise(engine) + colour * state;
            const double v = state * std::exp(-decay_per_sample * i);
            out[static_cast<std::size_t>(i) * channels + c] = static_cast<float>(v);
            largest = std::max(largest, std::fabs(v));
        }
    }
    // One scale for all channels keeps their relative levels while making the loudest sample equal
    // peak. An all-zero result stays zero instead of dividing by zero.
    const double scale = largest > 0.0 ? spec.peak / largest : 0.0;
    for (float& v : out)
        v = static_cast<float>(v * scale);
    return out;
}

TrueStereoPair true_stereo_pair(const NoiseIr& spec) {
    NoiseIr mono = spec;
    mono.channels = 1;
    // The lambda overwrites mono's seed and peak on each call. Seeds spec.seed to spec.seed + 3
    // give four independent paths of equal length.
    auto path = [&](std::uint32_t offset, float gain) {
        mono.seed = spec.seed + offset;
        mono.peak = spec.peak * gain;
        return decaying_noise_ir(mono);
    };
    // Each path is normalised on its own, so the cross paths peak at half of spec.peak (about -6
    // dB).
    const auto ll = path(0, 1.0f), lr = path(1, 0.5f), rl = path(2, 0.5f), rr = path(3, 1.0f);
    TrueStereoPair pair;
    pair.left.resize(ll.size() * 2);
    pair.right.resize(ll.size() * 2);
    for (std::size_t i = 0; i < ll.size(); ++i) {
        // left interleaves left-to-left with left-to-right, and right interleaves right-to-left
        // with right-to-right.
        pair.left[2 * i] = ll[i];
        pair.left[2 * i + 1] = lr[i];
        pair.right[2 * i] = rl[i];
        pair.right[2 * i + 1] = rr[i];
    }
    return pair;
}

// The 44-byte header follows WAV's layout: magic, size of everything after the first 8 bytes,
// "ver1", a 16-byte fmt chunk, then the data chunk. For 2 channels at 48000 Hz, the byte rate is
// 384000 and the block align is 8.
std::vector<unsigned char> wir_image(int sample_rate, int channels, const std::vector<float>& interleaved) {
    const std::size_t data_bytes = interleaved.size() * 4;
    std::vector<unsigned char> out(44 + data_bytes);
    std::memcpy(out.data(), "wvIR", 4);
    put_u32(out, 4, static_cast<std::uint32_t>(out.size() - 8));
    std::memcpy(out.data() + 8, "ver1", 4);
    std::memcpy(out.data() + 12, "fmt ", 4);
    put_u32(out, 16, 16);
    put_u16(out, 20, 3); // IEEE float
    put_u16(out, 22, static_cast<std::uint16_t>(channels));
    put_u32(out, 24, static_cast<std::uint32_t>(sample_rate));
    put_u32(out, 28, static_cast<std::uint32_t>(sample_rate * channels * 4));
    put_u16(out, 32, static_cast<std::uint16_t>(channels * 4));
    put_u16(out, 34, 0); // no resolution: readers take 32
    std::memcpy(out.data() + 36, "data", 4);
    put_u32(out, 40, static_cast<std::uint32_t>(data_bytes));
    for (std::size_t i = 0; i < interleaved.size(); ++i) {
        // A sample of 0.5 is stored as 50.0.
        const float stored = interleaved[i] * 100.0f;
        std::memcpy(out.data() + 44 + 4 * i, &stored, 4);
    }
    return out;
}

std::vector<unsigned char> rf64_float_image(int sample_rate, int channels,
                                            const std::vector<float>& interleaved,
                                            std::uint64_t data_size_field) {
    constexpr std::uint32_t kSizeInDs64 = 0xFFFFFFFFu; // the 32-bit size fields defer to ds64
    constexpr std::size_t kDataStart = 80;
    const std::size_t data_bytes = interleaved.size() * 4;
    // Layout: RF64 header at 0–11, ds64 chunk at 12–47 (28 bytes of 64-bit RIFF size, data size
    // and frame count, then a 32-bit table count), fmt at 48–71, data header at 72–79.
    std::vector<unsigned char> out(kDataStart + data_bytes);
    std::memcpy(out.data(), "RF64", 4);
    put_u32(out, 4, kSizeInDs64);
    std::memcpy(out.data() + 8, "WAVE", 4);
    std::memcpy(out.data() + 12, "ds64", 4);
    put_u32(out, 16, 28);
    put_u64(out, 20, out.size() - 8);                                          // RIFF size
    put_u64(out, 28, data_size_field);                                         // data size
    // Frame count is the sample count divided by the channel count.
    put_u64(out, 36, interleaved.size() / static_cast<std::size_t>(channels)); // frames
    put_u32(out, 44, 0);                                                       // no table
    std::memcpy(out.data() + 48, "fmt ", 4);
    put_u32(out, 52, 16);
    put_u16(out, 56, 3); // IEEE float
    put_u16(out, 58, static_cast<std::uint16_t>(channels));
    put_u32(out, 60, static_cast<std::uint32_t>(sample_rate));
    put_u32(out, 64, static_cast<std::uint32_t>(sample_rate * channels * 4));
    put_u16(out, 68, static_cast<std::uint16_t>(channels * 4));
    put_u16(out, 70, 32);
    std::memcpy(out.data() + 72, "data", 4);
    put_u32(out, 76, kSizeInDs64);
    std::memcpy(out.data() + kDataStart, interleaved.data(), data_bytes); // little-endian, like the files
    return out;
}

std::vector<unsigned char> zep_raw_image(double rate_field, double count_field, double bits_field,
                                         const std::vector<double>& stored_values) {
    // Four header doubles go at offsets 0, 8, 16 and 24, and the values follow from
    // irfile::kZepHeaderBytes.
    std::vector<unsigned char> out(irfile::kZepHeaderBytes + 8 * stored_values.size());
    put_double(out, 0, rate_field);
    put_double(out, 8, count_field);
    put_double(out, 16, bits_field);
    put_double(out, 24, 0.0);
    for (std::size_t i = 0; i < stored_values.size(); ++i)
        put_double(out, irfile::kZepHeaderBytes + 8 * i, stored_values[i]);
    return out;
}

std::vector<unsigned char> zep_image(double sample_rate, const std::vector<double>& interleaved4) {
    // Planar layout puts channel c at planar[c × frames ...]. For example, with 2 frames the order
    // is c0f0, c0f1, c1f0, c1f1, and so on.
    const int frames = static_cast<int>(interleaved4.size() / 4);
    std::vector<double> planar(interleaved4.size());
    std::vector<double*> channels(4);
    for (int c = 0; c < 4; ++c)
        channels[c] = planar.data() + static_cast<std::size_t>(c) * frames;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 4; ++c)
            channels[c][i] = interleaved4[static_cast<std::size_t>(i) * 4 + c];
    // The reorder seed comes from the values as given, before scrambling, and
    // scramble_multichannel rearranges the planar buffers in place.
    irfile::scramble_multichannel(channels.data(), frames, irfile::zep_reorder_seed(interleaved4));
    // Starting from a copy keeps any trailing values beyond whole frames. The scrambled frames are
    // then written back in frame-major order.
    std::vector<double> stored(interleaved4);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 4; ++c)
            stored[static_cast<std::size_t>(i) * 4 + c] = channels[c][i];
    // The count field is the number of values, not frames: 100 frames give 400.
    return zep_raw_image(sample_rate, static_cast<double>(interleaved4.size()), 64.0, stored);
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    // Truncation replaces any existing file. The stream's state checked afterwards covers both
    // open and write failures.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("irgen: cannot write " + path);
}

} // namespace irgen
