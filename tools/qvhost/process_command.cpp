#include "tools/qvhost/process_command.h"

#include "irfile/descriptor_io.h"
#include "irfile/wav_writer.h"
#include "plugin/ir_export.h"
#include "plugin/ir_preparation.h"
#include "plugin/plugin_programs.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "tools/qvhost/bank_ir_files.h"
#include "tools/qvhost/file_rules.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace qvhost {

namespace {

constexpr std::size_t kRecord = VST_Plugin_Program::kSize;

void write_path(unsigned char* record, std::size_t offset, const std::string& path) {
    if (const std::string refusal = ir_path_field_refusal(path); !refusal.empty())
        throw std::runtime_error(refusal);
    std::memset(record + offset, 0, VST_Plugin_Program::kPathSize);
    std::memcpy(record + offset, path.data(), path.size());
}

// The paths program 0 holds in the plug-in's bank chunk.
IrFilePair program0_ir_files(HostedPlugin& plugin) {
    const ProgramIrFiles program0 = bank_ir_files(plugin).front();
    return {program0.ir1_a, program0.ir1_b};
}

struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

// Room for the chunks libsndfile writes before the samples of a float WAV file (format, fact
// and PEAK: under 100 bytes for two channels), kept generous.
constexpr std::uint64_t kWavHeaderRoomBytes = 1024;
// A WAV file's RIFF and data chunks count their bytes in 32 bits.
constexpr std::uint64_t kWavLargestChunkBytes = 0xFFFFFFFFu;
constexpr std::uint64_t kBytesPerFloatSample = 4;

// IN opened as process reads it: through a regular file's descriptor, its header read.
class InputAudio {
  public:
    explicit InputAudio(const std::string& path) : file_(open_regular_file(path)) {
        audio_.reset(irfile::open_descriptor(stream_, file_.descriptor(), SFM_READ, info_));
        if (!audio_) throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
        if (info_.channels < 1 || info_.frames < 0 || info_.samplerate <= 0)
            throw std::runtime_error("not a usable audio file: " + path);
    }

    const SF_INFO& info() const { return info_; }
    SNDFILE* audio() const { return audio_.get(); }

  private:
    platform::ReadableFile file_;
    irfile::descriptor_file stream_;
    SF_INFO info_{};
    SndFile audio_; // closed before the descriptor it reads
};

// Whether libsndfile names one of the formats it reads or writes, a whole one ("caf", "oga")
// or a common kind of one ("ogg", "mp3"), by `extension` (lower case, without the dot).
bool libsndfile_names_a_format(const std::string& extension) {
    const auto named_in = [&](int count_command, int format_command) {
        int count = 0;
        sf_command(nullptr, count_command, &count, sizeof count);
        for (int i = 0; i < count; ++i) {
            SF_FORMAT_INFO format{};
            format.format = i;
            if (sf_command(nullptr, format_command, &format, sizeof format) == 0 &&
                format.extension != nullptr && extension == format.extension)
                return true;
        }
        return false;
    };
    return named_in(SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR) ||
           named_in(SFC_GET_SIMPLE_FORMAT_COUNT, SFC_GET_SIMPLE_FORMAT);
}

RenderShape shape_of(const SF_INFO& info, double tail_seconds) {
    RenderShape shape;
    shape.input_frames = static_cast<long>(info.frames);
    shape.input_channels = info.channels;
    shape.sample_rate = info.samplerate;
    shape.output_frames =
        shape.input_frames + static_cast<long>(std::max(0.0, tail_seconds) * info.samplerate);
    shape.output_channels = std::min(info.channels, 2);
    return shape;
}

} // namespace

void require_usable_ir_files(const IrFilePair& held, const IrFilePair& given) {
    const std::string reason = plugin::why_ir1_files_unusable(held.a, held.b);
    if (!reason.empty())
        throw std::runtime_error("cannot use IR " + ir_files_text(held, given) + ": " + reason);
}

std::string ir_path_field_refusal(const std::string& path) {
    if (path.size() < VST_Plugin_Program::kPathSize) return {};
    return "path longer than its " + std::to_string(VST_Plugin_Program::kPathSize - 1) +
           "-byte field: " + path;
}

std::string ir_files_text(const IrFilePair& held, const IrFilePair& given) {
    const auto named = [](const std::string& path, const std::string& given_path) {
        return path == given_path ? path : path + " (found for " + given_path + ")";
    };
    const std::string a = named(held.a, given.a);
    return held.b.empty() ? "file " + a : "files " + a + " and " + named(held.b, given.b);
}

void set_program0_ir_files(HostedPlugin& plugin, const std::string& path_a, const std::string& path_b) {
    std::vector<unsigned char> bank = bank_chunk(plugin);
    unsigned char* first = bank.data();
    write_path(first, VST_Plugin_Program::kIr1APath, path_a);
    write_path(first, VST_Plugin_Program::kIr1BPath, path_b);
    // Every record carries the bank's current program: make it program 0.
    for (std::size_t offset = 0; offset < bank.size(); offset += kRecord) {
        const std::int32_t zero = 0;
        std::memcpy(bank.data() + offset + VST_Plugin_Program::kCurrentProgram, &zero, sizeof zero);
    }
    if (!plugin.set_chunk(bank, false)) throw std::runtime_error("the plug-in refused the bank chunk");
    plugin.dispatch(vst::effSetProgram, 0, 0);
}

IrFilePair set_usable_program0_ir_files(HostedPlugin& plugin, const IrFilePair& given) {
    const auto present = [](const std::string& path) { return path.empty() || check_file_path(path); };
    // Files that are where their paths say are judged before the hand-over (the repair leaves
    // them alone): the plug-in's IR thread reads them as soon as it has the chunk, and libsndfile
    // keeps the reason of a failed open in one variable for the whole process.
    const bool all_present = present(given.a) && present(given.b);
    if (all_present) require_usable_ir_files(given, given);
    set_program0_ir_files(plugin, given.a, given.b);
    const IrFilePair held = program0_ir_files(plugin);
    if (!all_present || held.a != given.a || held.b != given.b) require_usable_ir_files(held, given);
    return held;
}

std::string output_name_refusal(const std::string& output) {
    constexpr std::string_view kWritten = "wav";
    // A link is judged by the file it names: that file gets the WAV data.
    const std::string written = platform::write_target(output).path;
    const std::filesystem::path name = std::filesystem::path(written).filename();
    const std::string dotted = name.extension().string();
    if (dotted.size() < 2) return {};
    const std::string extension = to_lower_ascii(dotted.substr(1));
    if (extension == kWritten) return {};
    if (!plugin::render::is_audio_file_name(name.string()) && !libsndfile_names_a_format(extension))
        return {};
    const std::string through = written == output ? std::string() : " (a link to " + written + ")";
    return "OUT " + output + through +
           " is written as a 32-bit float WAV file, but its name says another format (\"." + extension +
           "\"); name it .wav";
}

RenderShape render_shape(const std::string& input, double tail_seconds) {
    return shape_of(InputAudio(input).info(), tail_seconds);
}

long longest_wav_frames(int channels) {
    const std::uint64_t frame_bytes =
        kBytesPerFloatSample * static_cast<std::uint64_t>(std::max(1, channels));
    return static_cast<long>((kWavLargestChunkBytes - kWavHeaderRoomBytes) / frame_bytes);
}

std::string wav_size_refusal(const RenderShape& shape, const std::string& input, double tail_seconds) {
    const long longest = longest_wav_frames(shape.output_channels);
    if (shape.output_frames <= longest) return {};
    std::ostringstream text;
    text << "--tail " << tail_seconds << ": " << input << " (" << shape.input_frames << " frames at "
         << shape.sample_rate << " Hz) with the tail makes " << shape.output_frames
         << " frames, more than a WAV file holds (4 GiB: " << longest << " frames of "
         << shape.output_channels << (shape.output_channels == 1 ? " channel" : " channels")
         << " in 32-bit float); choose a shorter --tail or split the input";
    return text.str();
}

ProcessReport process_wav(HostedPlugin& plugin, const std::string& input, const std::string& output,
                          double tail_seconds) {
    refuse_writing_over(output, "the input file", input, kReadByTheLine);
    RenderShape shape;
    std::vector<float> interleaved;
    {
        const InputAudio in(input);
        shape = shape_of(in.info(), tail_seconds);
        if (const std::string refusal = wav_size_refusal(shape, input, tail_seconds); !refusal.empty())
            throw std::runtime_error(refusal);
        interleaved.resize(static_cast<std::size_t>(shape.input_frames) *
                           static_cast<std::size_t>(shape.input_channels));
        if (sf_readf_float(in.audio(), interleaved.data(), shape.input_frames) != shape.input_frames)
            throw std::runtime_error("cannot read the samples of " + input);
    }

    ProcessReport report;
    report.input_frames = shape.input_frames;
    report.channels = shape.output_channels;
    report.sample_rate = shape.sample_rate;

    // An offline host runs at the file's rate and says it is rendering offline, so the plug-in
    // may wait for a pending IR instead of playing the start dry.
    plugin.set_process_level(vst::kVstProcessLevelOffline);
    if (static_cast<float>(shape.sample_rate) != plugin.options().sample_rate)
        plugin.set_sample_rate(static_cast<float>(shape.sample_rate));
    // Selecting the program again, as a host does before a render, makes the IR follow every
    // parameter set so far; the offline plug-in waits for it at the first block.
    plugin.dispatch(vst::effSetProgram, 0, plugin.dispatch(vst::effGetProgram));
    const int block = std::max(1, static_cast<int>(plugin.options().block_size));
    report.block_size = block;
    report.latency = std::max(0, static_cast<int>(plugin.record().initialDelay));
    report.output_frames = shape.output_frames;
    const long total = report.output_frames + report.latency;

    std::vector<float> in_l(static_cast<std::size_t>(block)), in_r(in_l.size()), out_l(in_l.size()),
        out_r(in_l.size());
    std::vector<float> result(static_cast<std::size_t>(report.output_frames) *
                              static_cast<std::size_t>(report.channels));
    for (long done = 0; done < total; done += block) {
        const int n = static_cast<int>(std::min<long>(block, total - done));
        for (int i = 0; i < n; ++i) {
            const long frame = done + i;
            float l = 0.0f, r = 0.0f;
            if (frame < report.input_frames) {
                const std::size_t base =
                    static_cast<std::size_t>(frame) * static_cast<std::size_t>(shape.input_channels);
                l = interleaved[base];
                r = shape.input_channels > 1 ? interleaved[base + 1] : l;
            }
            in_l[static_cast<std::size_t>(i)] = l;
            in_r[static_cast<std::size_t>(i)] = r;
        }
        float* inputs[2] = {in_l.data(), in_r.data()};
        float* outputs[2] = {out_l.data(), out_r.data()};
        plugin.process(inputs, outputs, n);
        for (int i = 0; i < n; ++i) {
            const long frame = done + i - report.latency;
            if (frame < 0 || frame >= report.output_frames) continue;
            const std::size_t base =
                static_cast<std::size_t>(frame) * static_cast<std::size_t>(report.channels);
            if (report.channels == 1) {
                result[base] =
                    0.5f * (out_l[static_cast<std::size_t>(i)] + out_r[static_cast<std::size_t>(i)]);
            } else {
                result[base] = out_l[static_cast<std::size_t>(i)];
                result[base + 1] = out_r[static_cast<std::size_t>(i)];
            }
        }
    }

    // Written as the plug-in writes its renders: beside the target, within the process's
    // file-size limit (a render farm's `ulimit -f` fails the write as a full disk does, where a
    // plain write would end the tool by the limit's signal), renamed over it only when whole.
    try {
        irfile::write_libsndfile_to_file(output, result.data(), report.output_frames, shape.sample_rate,
                                         report.channels);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("cannot write " + output + ": " + e.what());
    }
    return report;
}

} // namespace qvhost
