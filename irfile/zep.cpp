/*
 * Loads ZEP filter files into an InMemoryIr. read_zep_file reads the file in blocks, checking the
 * stop request between them. load_zep then validates the 32-byte header, sizes and allocates the
 * buffer, fills four channels from the doubles, unscrambles them with the seed derived from those
 * values, converts them to the host rate and applies the rate normalisation. Failures travel as
 * ZepFailure exceptions, which read_binary_zep_into_unallocated_memory turns into an IrRead;
 * load_binary_zep_into_unallocated_memory shows the unquiet ones and installs the default filter
 * IR when the IR held nothing on entry. vecops::Stopped is not caught here and leaves both public
 * functions.
 */
#include "irfile/zep.h"

#include "irfile/buffer_ops.h"
#include "irfile/ir_length_limit.h"
#include "platform/notice_queue.h"
#include "platform/paths.h"
#include "vecops/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace irfile {

namespace {

constexpr std::int64_t kMaxFrames = kMaxIrFrames; // as for audio files
// Bytes read at a time: a stop is seen within a few milliseconds.
constexpr std::int64_t kReadBlockBytes = std::int64_t{1} << 24;
constexpr int kMinIrLength = 22050;

// A failure of the filter loader: its text, and whether it is shown.
struct ZepFailure {
    std::string text;
    bool shown;
};

[[noreturn]] void fail(std::string text, bool shown) {
    // Thrown rather than returned so that any check can leave at once; only
    // read_binary_zep_into_unallocated_memory catches it.
    throw ZepFailure{std::move(text), shown};
}

double read_double(const unsigned char* bytes) {
    double value; // the file is little-endian, like this machine
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Nothing past the longest filter that can load is ever used.
constexpr std::int64_t kLongestZepBytes = kZepHeaderBytes + std::int64_t{8} * 4 * kMaxFrames;

std::vector<unsigned char> read_zep_file(const std::string& path, const vecops::StopRequest& stop) {
    const char* unselected = "), no files selected. Setting default IR.";
    if (path.empty())
        fail(std::string("File loading error (zep parse error: empty filename") + unselected, false);
    using Status = platform::ReadableFile::Status;
    // Opened with no size limit; a larger file is read only up to kLongestZepBytes.
    platform::ReadableFile file(path, INT64_MAX);
    switch (file.status()) {
    case Status::Opened:
        break;
    case Status::Missing:
        // A missing file is an unshown failure, and so are an empty name, a file that cannot be
        // opened and a failed allocation.
        fail(std::string("File loading error (zep parse error: file not present") + unselected, false);
    case Status::NotRegular:
        fail(std::string("File loading error (zep parse error: not a regular file") + unselected, true);
    case Status::TooLarge:
    case Status::Unreadable:
        fail(std::string("File loading error (zep parse error: file handle not opened") + unselected, false);
    }
    // A longer file is cut to this size; the count checks in load_zep then decide whether what
    // remains loads.
    const std::int64_t wanted = std::min(file.size(), kLongestZepBytes);
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(wanted));
    } catch (const std::bad_alloc&) {
        fail(std::string("File loading error (zep parse error: failed to allocate memory") + unselected,
             false);
    }
    // Reads 16 MiB blocks with a stop check before each one, so a large file can be abandoned
    // between blocks.
    for (std::int64_t done = 0; done < wanted;) {
        stop.check();
        const std::int64_t count = std::min(kReadBlockBytes, wanted - done);
        if (file.read(bytes.data() + done, count) != count)
            fail(std::string("File loading error (zep parse error: file handle not opened") + unselected,
                 true);
        done += count;
    }
    return bytes;
}

void load_zep(const std::string& path, InMemoryIr& ir, int host_rate, float rate_normalisation,
              const vecops::StopRequest& stop) {
    const std::vector<unsigned char> bytes = read_zep_file(path, stop);
    if (bytes.size() < kZepHeaderBytes)
        fail("File loading error (zep parse error: header incomplete). Setting default IR.", true);

    // Ranges are checked in double precision before anything is truncated.
    const double rate_field = read_double(bytes.data());
    const double count_field = read_double(bytes.data() + 8);
    const double bits_field = read_double(bytes.data() + 16);
    // The negated form makes a NaN field fail too. A rate of 192,000.5 passes and truncates to
    // 192,000.
    if (!(rate_field >= 8000.0 && rate_field < 192001.0))
        fail("File loading error (zep parse error: unsupported sample rate). Setting default IR.", true);
    const int rate = static_cast<int>(rate_field);
    ir.sample_rate = rate;
    // kFilesOwnRate makes the target the file's own rate, so the ratio is 1 and nothing is
    // converted.
    const int target_rate = host_rate == kFilesOwnRate ? rate : host_rate;
    // Accepts values from 64 up to but not including 65, so 64.5 passes.
    if (!(bits_field >= 64.0 && bits_field < 65.0))
        fail("File loading error (zep parse error: bit depth not supported). Setting default IR.", true);
    if (!(count_field >= 0.0))
        fail("File loading error (zep parse error: invalid length). Setting default IR.", true);
    // The header's count is believed only as far as the file holds values: a short file with
    // a huge count must not size the buffers.
    const auto held = static_cast<std::int64_t>(bytes.size() - kZepHeaderBytes) / 8;
    // Example: a 32-byte header followed by 800 bytes holds 100 values. A header count of 1e9
    // becomes 100, which is 25 frames.
    const auto count = static_cast<std::int64_t>(std::min(count_field, static_cast<double>(held)));
    const std::int64_t frames_held = count / 4;
    // Under the frame limit, a filter at a low rate may still last longer than the longest IR.
    if (count >= 4 * kMaxFrames || beyond_longest_ir(frames_held, rate))
        fail("File loading error (zep parse error: impulse response too long). Setting default IR.", true);
    const int frames = static_cast<int>(frames_held);
    // A header without one whole frame of values would load as silence without a word.
    if (frames == 0)
        fail("File loading error (the ZEP file " + path + " holds no values). Setting default IR.", true);

    // Both the buffer size and the IR length below use this float product. Example: 100,000 frames
    // at 44,100 Hz with a 48,000 Hz host give about 108,843.
    const float ratio = static_cast<float>(target_rate) / static_cast<float>(rate);
    const double stretched = static_cast<double>(ratio * static_cast<float>(frames));
    const auto longest = static_cast<int>(std::trunc(std::max(static_cast<double>(frames), stretched)));
    // Twice the longer of the file's length and the converted length (at least 22,050), and never
    // less than one second at either rate. Example: 108,843 frames give 217,686. A 1,000-frame
    // filter at 44,100 Hz with a 48,000 Hz host gives 48,000.
    const int buffer_length = std::max({2 * std::max(longest, kMinIrLength), target_rate, rate});

    // An IR that already holds channels is refused before allocation, so its buffers are never
    // replaced.
    if (ir.allocated())
        fail("File loading error (zep parse error 5.1: expected free memory). Setting default IR.", true);
    try {
        ir.allocate(buffer_length);
    } catch (const std::bad_alloc&) {
        fail("Low system memory: malloc error on ir1_multichannel_load_ir_buffer[channel_count]", false);
    }

    // Decoded as doubles first because the reorder seed is taken from the double values, before
    // they are narrowed to float.
    std::vector<double> values(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        values[i] = read_double(bytes.data() + kZepHeaderBytes + 8 * i);
    auto channels = ir.channel_array();
    for (std::int64_t i = 0; i < count; ++i) {
        const auto v = static_cast<float>(values[i]);
        // Non-finite values, including doubles too large for float that narrow to infinity, are
        // stored as 0.
        channels[i % 4][i / 4] = std::isfinite(v) ? v : 0.0f;
    }
    stop.check();
    // Only whole frames are unscrambled. The values of a partial last frame stay where they were
    // placed, though they still count toward the seed.
    unscramble_multichannel(channels.data(), frames, zep_reorder_seed(values));

    if (rate != target_rate) {
        int buffer = ir.buffer_length;
        // The conversion covers at least 22,050 input frames, even for a shorter filter.
        int length = std::max(kMinIrLength, frames);
        vecops::resample_audio_file_into_preallocated_memory(channels.data(), rate, target_rate, buffer,
                                                             length, 4, stop);
    }
    stop.check();
    // Counted at the host rate, so that upsampling keeps the tail.
    const double converted = std::trunc(static_cast<double>(ratio * static_cast<float>(frames)));
    // Example: 108,843 is kept as it is; a 1,000-frame filter at the same rate gets 22,050. The
    // result never exceeds buffer_length.
    ir.ir_length =
        static_cast<int>(std::min<double>(std::max<double>(kMinIrLength, converted), ir.buffer_length));

    if (rate_normalisation < 1.0f) {
        // Reduces to 44,100 / host rate. Example: a 44,100 Hz file at a 48,000 Hz host gives about
        // 0.919; a 96,000 Hz file at a 96,000 Hz host gives about 0.459.
        const float gain = static_cast<float>(
            static_cast<double>(static_cast<float>(rate) / static_cast<float>(target_rate)) *
            (44100.0 / rate));
        multichannel_gain(channels.data(), kIrChannels, ir.buffer_length, gain, stop);
    }
    // Covers every channel over the whole buffer, including samples past ir_length.
    zero_non_finite(channels.data(), ir.buffer_length, kIrChannels, stop);
}

void set_default_filter_ir(InMemoryIr& ir) {
    try {
        ir.allocate(kZepDefaultBufferLength);
    } catch (const std::bad_alloc&) {
        // Throws runtime_error rather than ZepFailure, so this failure leaves
        // load_binary_zep_into_unallocated_memory to its caller.
        throw std::runtime_error(
            "Low system memory: malloc error on ir1_multichannel_load_ir_buffer[channel_count] "
            "(default IR initialisation in audio file loader)");
    }
    ir.ir_length = kZepDefaultIrLength;
}

} // namespace

double zep_reorder_seed(std::span<const double> values) {
    double best = 0.0;
    for (double v : values) {
        // NaN never wins a comparison, so it never becomes the seed. On equal magnitudes the
        // larger value wins, so value order does not matter. Example: {-3, 2, 3} gives 3; {-3}
        // gives -3.
        if (std::fabs(v) > std::fabs(best) || (std::fabs(v) == std::fabs(best) && v > best)) best = v;
    }
    return best == 0.0 ? 0.0 : best; // +0 for -0
}

std::uint64_t zep_reorder_draw(double seed, std::uint64_t k) {
    std::uint64_t state;
    // The double's bit pattern becomes the generator state, so +0 and -0 would seed differently;
    // zep_reorder_seed returns +0 for both.
    std::memcpy(&state, &seed, sizeof state);
    std::uint64_t z = state + k * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

IrRead read_binary_zep_into_unallocated_memory(const std::string& path, InMemoryIr& ir, int host_rate,
                                               float rate_normalisation, const vecops::StopRequest& stop) {
    try {
        load_zep(path, ir, host_rate, rate_normalisation, stop);
        // A default IrRead: outcome loaded, with no text.
        return {};
    } catch (const ZepFailure& failure) {
        // A failure that was not shown becomes quiet.
        return {IrRead::Outcome::failed, failure.text, !failure.shown};
    }
}

bool load_binary_zep_into_unallocated_memory(const std::string& path, InMemoryIr& ir, int host_rate,
                                             float rate_normalisation, void* /*owner*/,
                                             const vecops::StopRequest& stop) {
    // Taken before the read, because load_zep allocates; after a failure, ir.allocated() could be
    // true even though the IR was empty on entry.
    const bool allocated_on_entry = ir.allocated();
    const IrRead read =
        read_binary_zep_into_unallocated_memory(path, ir, host_rate, rate_normalisation, stop);
    if (read.outcome == IrRead::Outcome::loaded) return true;
    if (!read.quiet) MessageBoxA(nullptr, read.text.c_str(), kZepCaption, 0);
    // An IR the caller still held (only ever a default filter IR) is left as it is.
    if (!allocated_on_entry) set_default_filter_ir(ir);
    return false;
}

} // namespace irfile
