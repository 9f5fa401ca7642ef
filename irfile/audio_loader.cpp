#include "irfile/audio_loader.h"

#include "irfile/buffer_ops.h"
#include "irfile/ir_length_limit.h"
#include "platform/paths.h"
#include "irfile/wir.h"
#include "platform/notice_queue.h"
#include "vecops/resampler.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace irfile {

namespace {

constexpr std::int64_t kMaxFrames = kMaxIrFrames;
// No audio file above this is opened: the longest IR that loads, as four channels of 64-bit
// samples, with room for other chunks.
constexpr std::int64_t kMaxAudioFileBytes = kMaxFrames * 4 * 8 + (std::int64_t{64} << 20);
// Frames decoded per read while counting a stream of unknown length.
constexpr sf_count_t kCountingBlockFrames = 4096;
// Frames decoded, cleaned and routed at a time: a stop is seen within a few milliseconds.
constexpr sf_count_t kReadBlockFrames = 65536;
constexpr const char* kBeyondTheLongestIr =
    "the file is larger than the longest impulse response (240 s at 44.1 kHz).";

[[noreturn]] void fail(const std::string& text) {
    throw std::runtime_error(text);
}

// One file of the pair: its tag in the open texts ("IRx-A") and in the content texts ("a").
struct PairFile {
    PairFile(const char* tag_text, const char* letter_text) : tag(tag_text), letter(letter_text) {}
    const char* tag;
    const char* letter;
    bool wir = false;
    SoundStream stream;

    bool open() const { return stream.is_open(); }
    const SF_INFO& info() const { return stream.info(); }
};

std::string open_text(const PairFile& file, const char* what) {
    return std::string("File loading error (") + file.tag + "), " + what + " Setting default IR.";
}

std::string content_text(const PairFile& file, const char* what) {
    return std::string("File loading error (file ") + file.letter + "). " + what;
}

void open_pair_file(const std::string& path, PairFile& file) {
    if (path.empty()) return;
    if (check_filename_extension(path, ".wir")) {
        file.wir = true;
        switch (allocate_memory_load_wir_sndfile(path, file.stream)) {
        case -4:
            fail(open_text(file, "WIR import failed to read entire file."));
        case -3:
            fail(open_text(file, "WIR import could not open file."));
        case -2:
            fail(open_text(file, "WIR import failed to allocate enough memory."));
        case -1:
            fail(open_text(file, "WIR import found an unrecognised file."));
        case -5:
            fail(open_text(file, "WIR import refused a file larger than the longest impulse response "
                                 "(240 s at 44.1 kHz)."));
        default:
            break;
        }
    } else {
        platform::ReadableFile handle(path, kMaxAudioFileBytes);
        using Status = platform::ReadableFile::Status;
        switch (handle.status()) {
        case Status::Opened:
            break;
        case Status::NotRegular:
            fail(open_text(file, "the path is not a regular file (a folder, FIFO or device)."));
        case Status::TooLarge:
            fail(open_text(file, kBeyondTheLongestIr));
        case Status::Missing:
        case Status::Unreadable:
            fail(open_text(file, "file could not be found or a more general file system error occurred."));
        }
        file.stream.open_file(std::move(handle));
        if (!file.open()) {
            // An SD2 file keeps its format in a resource fork, which libsndfile takes only from an
            // AppleDouble companion when it opens a path itself, never through a descriptor.
            if (check_filename_extension(path, ".sd2"))
                fail(open_text(file, "Sound Designer II files cannot be read on Linux (their resource fork "
                                     "is not read); convert the file to WAV, AIFF or FLAC."));
            switch (sf_error(nullptr)) {
            case SF_ERR_UNRECOGNISED_FORMAT:
                fail(open_text(file, "unrecognised format."));
            case SF_ERR_SYSTEM:
                fail(
                    open_text(file, "file could not be found or a more general file system error occurred."));
            case SF_ERR_MALFORMED_FILE:
                fail(open_text(file, "malformed or corrupt file."));
            case SF_ERR_UNSUPPORTED_ENCODING:
                fail(open_text(file, "unsupported encoding."));
            default:
                break;
            }
        }
    }
    // Any other refusal (libsndfile's own error numbers, a WIR image it cannot parse).
    if (!file.open()) fail(content_text(file, "Audio file could not be read (unknown format)."));
}

int apply_bit_depth(int depth, const PairFile& file) {
    switch (file.info().format & SF_FORMAT_SUBMASK) {
    case 0:
        fail(content_text(file, "Audio file could not be read (unknown format)."));
    case SF_FORMAT_PCM_16:
        return std::min(depth, 16);
    case SF_FORMAT_PCM_24:
        return std::min(depth, 24);
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return std::min(depth, 32);
    default:
        return 24;
    }
}

void check_channels(const PairFile& file) {
    const int channels = file.info().channels;
    if (channels != 1 && channels != 2 && channels != 4)
        fail(content_text(file, "Only mono, stereo and quad files are supported."));
}

// Reads the whole file, a block at a time through the interleaved scratch buffer (room for
// kReadBlockFrames frames of four channels), and routes the frames actually read into
// channels first and first + 1 (0 for file A, 2 for file B).
void read_and_route(PairFile& file, float* scratch, float* const* channels, int first,
                    const vecops::StopRequest& stop) {
    if (sf_seek(file.stream.handle(), 0, SEEK_SET) == -1)
        fail("Audio file processing error, internal seek failed. Setting default IR.");
    const int width = file.info().channels;
    float* left = channels[first];
    float* right = channels[first + 1];
    // A quad file gives file A its first two channels and file B its last two.
    const int offset = width == 4 ? first : 0;
    const sf_count_t wanted = file.info().frames;
    for (sf_count_t done = 0; done < wanted;) {
        stop.check();
        const sf_count_t frames =
            sf_readf_float(file.stream.handle(), scratch, std::min(kReadBlockFrames, wanted - done));
        if (frames <= 0) break;
        const std::size_t values = static_cast<std::size_t>(frames) * static_cast<std::size_t>(width);
        for (std::size_t i = 0; i < values; ++i) {
            float v = file.wir ? scratch[i] * kWirSampleScale : scratch[i];
            scratch[i] = std::isfinite(v) ? v : 0.0f;
        }
        for (sf_count_t i = 0; i < frames; ++i) {
            const float* frame = scratch + i * width;
            left[done + i] = frame[width == 1 ? 0 : offset];
            right[done + i] = frame[width == 1 ? 0 : offset + 1];
        }
        done += frames;
    }
}

// The frames a stream really holds when its header cannot say (a FLAC written to a pipe reports
// an unknown length): decoded and counted, up to one frame past the longest IR, then the
// stream is wound back. Streams whose header gives a plausible length are left alone.
sf_count_t counted_frames(PairFile& file, const vecops::StopRequest& stop) {
    const sf_count_t reported = file.info().frames;
    if (reported > 0 && reported < kMaxFrames) return reported;
    const int width = file.info().channels;
    if (width < 1 || width > 4) return reported; // refused later by the channel check
    std::vector<float> block(static_cast<std::size_t>(kCountingBlockFrames) *
                             static_cast<std::size_t>(width));
    sf_count_t total = 0;
    while (total <= kMaxFrames) {
        stop.check();
        const sf_count_t n = sf_readf_float(file.stream.handle(), block.data(), kCountingBlockFrames);
        if (n <= 0) break;
        total += n;
    }
    if (sf_seek(file.stream.handle(), 0, SEEK_SET) == -1)
        fail("Audio file processing error, internal seek failed. Setting default IR.");
    file.stream.info().frames = total;
    return total;
}

// The silence IR; when even that cannot be had, the default IR without a notice.
void set_silence_ir(InMemoryIr& ir, int host_rate) {
    try {
        create_silence_ir(host_rate, ir);
    } catch (const std::runtime_error&) {
        create_default_ir(host_rate, ir);
    }
}

IrRead silence(std::string text = {}) {
    return {IrRead::Outcome::silence, std::move(text)};
}

IrRead load_pair(const std::string& path_a, const std::string& path_b, InMemoryIr& ir, int host_rate,
                 const vecops::StopRequest& stop) {
    if (path_a.empty() && path_b.empty()) return silence();
    if (!path_a.empty() && !check_file_path(path_a)) return silence();
    if (!path_b.empty() && !check_file_path(path_b)) return silence();

    ir.release();
    PairFile a("IRx-A", "a");
    PairFile b("IRx-B", "b");
    open_pair_file(path_a, a);
    open_pair_file(path_b, b);

    if (a.open() && b.open() && a.info().samplerate != b.info().samplerate) {
        const std::string text = "File loading error, IR files A and B have different sample rates (" +
                                 std::to_string(a.info().samplerate) + " Hz and " +
                                 std::to_string(b.info().samplerate) + " Hz). Setting silent IR.";
        return silence(text);
    }
    if (a.open()) ir.sample_rate = a.info().samplerate;
    if (b.open()) ir.sample_rate = b.info().samplerate;

    int depth = 32;
    if (a.open()) ir.bit_depth = depth = apply_bit_depth(depth, a);
    if (b.open()) ir.bit_depth = depth = apply_bit_depth(depth, b);

    if (a.open()) check_channels(a);
    if (b.open()) check_channels(b);
    if (a.open()) counted_frames(a, stop);
    if (b.open()) counted_frames(b, stop);

    const int rate = ir.sample_rate;
    if (rate == -1) fail("File loading error. Setting default IR.");
    if (rate < 8000 || rate > 200000)
        fail("File loading error, unsupported or invalid sample rate reported. Setting default IR.");
    if (depth < 16 || depth > 32)
        fail("File loading error, unsupported or invalid bit depth reported. Setting default IR.");

    // Frame counts are checked in 64 bits before anything is narrowed.
    sf_count_t frames = 0;
    if (a.open()) frames = a.info().frames;
    if (b.open()) frames = a.open() ? std::max(frames, b.info().frames) : b.info().frames;
    if (frames >= kMaxFrames)
        fail("File load error: impulse response too long (the longest is 240 s at 44.1 kHz). Setting "
             "default IR.");
    if (frames <= 0) fail("File load error: invalid length reported. Setting default IR.");
    // Under the frame limit, a file at a low rate may still last longer than the longest IR.
    for (const PairFile* file : {&a, &b})
        if (file->open() && beyond_longest_ir(file->info().frames, rate))
            fail(open_text(*file, kBeyondTheLongestIr));

    const int target_rate = host_rate == kFilesOwnRate ? rate : host_rate;
    // The file plus half a second at the higher of the two rates, half as much again, and
    // 65,536 floats more.
    const std::int64_t padded =
        frames + static_cast<std::int64_t>(std::trunc(static_cast<float>(rate) * 0.5f));
    const float ratio = static_cast<float>(target_rate) / static_cast<float>(rate);
    const double stretched = static_cast<double>(static_cast<float>(padded) * ratio);
    const auto longest =
        static_cast<std::int64_t>(std::trunc(std::max(static_cast<double>(padded), stretched)));
    const std::int64_t buffer_length = longest + longest / 2 + 65536;
    if (buffer_length > INT_MAX) fail("malloc error on ir1_multichannel_load_ir_buffer[channel_count]");

    // Zeroed: a large buffer comes as fresh zero pages, and only those the samples fill are
    // ever made resident.
    try {
        ir.allocate(static_cast<int>(buffer_length));
    } catch (const std::bad_alloc&) {
        fail("malloc error on ir1_multichannel_load_ir_buffer[channel_count]");
    }
    {
        vecops::AlignedFloats scratch;
        try {
            scratch.reset_unfilled(static_cast<std::size_t>(std::min(frames, kReadBlockFrames)) *
                                   kIrChannels);
        } catch (const std::bad_alloc&) {
            fail("malloc error on extracted_multichannel_samples in audio file loader");
        }
        auto channels = ir.channel_array();
        if (a.open()) read_and_route(a, scratch.data(), channels.data(), 0, stop);
        if (b.open()) read_and_route(b, scratch.data(), channels.data(), 2, stop);
    }

    const int file_frames = static_cast<int>(frames);
    if (rate != target_rate) {
        // Both files share the rate and the span converted: their channels are converted in one
        // pass, which computes each output's filter once for all of them.
        auto channels = ir.channel_array();
        const int first = a.open() ? 0 : 2;
        const int count = a.open() && b.open() ? kIrChannels : 2;
        int length = file_frames;
        vecops::resample_audio_file_into_preallocated_memory(channels.data() + first, rate, target_rate,
                                                             ir.buffer_length, length, count, stop);
    }
    zero_non_finite(ir.channel_array().data(), ir.buffer_length, kIrChannels, stop);
    const double converted = std::trunc(static_cast<double>(ratio * static_cast<float>(file_frames)));
    ir.ir_length = static_cast<int>(std::min<double>(converted, ir.buffer_length));
    return {};
}

void set_default_ir_after_notice(const char* text, InMemoryIr& ir, int host_rate) {
    MessageBoxA(nullptr, text, kLoaderCaption, 0);
    create_default_ir(host_rate, ir);
}

} // namespace

IrRead read_libsndfile_into_unallocated_memory(const std::string& path_a, const std::string& path_b,
                                               InMemoryIr& ir, int host_rate,
                                               const vecops::StopRequest& stop) {
    try {
        return load_pair(path_a, path_b, ir, host_rate, stop);
    } catch (const std::runtime_error& error) {
        return {IrRead::Outcome::failed, error.what()};
    }
}

void load_libsndfile_into_unallocated_memory(const std::string& path_a, const std::string& path_b,
                                             InMemoryIr& ir, int host_rate, void* /*owner*/,
                                             const vecops::StopRequest& stop) {
    const IrRead read = read_libsndfile_into_unallocated_memory(path_a, path_b, ir, host_rate, stop);
    switch (read.outcome) {
    case IrRead::Outcome::loaded:
        return;
    case IrRead::Outcome::silence:
        if (!read.text.empty()) MessageBoxA(nullptr, read.text.c_str(), kLoaderCaption, 0);
        // Even the silence IR's fallback may fail to allocate: reported as any other failure.
        try {
            set_silence_ir(ir, host_rate);
        } catch (const std::runtime_error& error) {
            set_default_ir_after_notice(error.what(), ir, host_rate);
        }
        return;
    case IrRead::Outcome::failed:
        set_default_ir_after_notice(read.text.c_str(), ir, host_rate);
        return;
    }
}

} // namespace irfile
