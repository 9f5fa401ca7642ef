#include "tools/qvhost/process_command.h"

#include "irfile/wav_writer.h"
#include "plugin/ir_preparation.h"
#include "plugin/plugin_programs.h"
#include "platform/paths.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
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

std::string read_path(const unsigned char* record, std::size_t offset) {
    const auto* field = reinterpret_cast<const char*>(record + offset);
    return {field, strnlen(field, VST_Plugin_Program::kPathSize)};
}

// The bank chunk, checked to hold whole records.
std::vector<unsigned char> bank_chunk(HostedPlugin& plugin) {
    std::vector<unsigned char> bank = plugin.get_chunk(false);
    if (bank.size() < kRecord || bank.size() % kRecord != 0)
        throw std::runtime_error("the plug-in's bank chunk has an unexpected size: " +
                                 std::to_string(bank.size()));
    return bank;
}

// The paths program 0 holds in the plug-in's bank chunk.
IrFilePair program0_ir_files(HostedPlugin& plugin) {
    const std::vector<unsigned char> bank = bank_chunk(plugin);
    return {read_path(bank.data(), VST_Plugin_Program::kIr1APath),
            read_path(bank.data(), VST_Plugin_Program::kIr1BPath)};
}

// Throws std::runtime_error naming the files and the reason when the plug-in could not use
// the `held` pair and would play its default IR or silence instead, as its own readers judge
// them (at their own rate: no verdict depends on the rate converted to).
void require_usable_ir_files(const IrFilePair& held, const IrFilePair& given) {
    const std::string reason = plugin::why_ir1_files_unusable(held.a, held.b);
    if (!reason.empty())
        throw std::runtime_error("cannot use IR " + ir_files_text(held, given) + ": " + reason);
}

struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

} // namespace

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

void refuse_output_that_is_input(const std::string& input, const std::string& output) {
    // The render replaces OUT only when whole, but IN would be gone with it.
    std::error_code unknown;
    if (std::filesystem::equivalent(input, output, unknown))
        throw std::runtime_error("cannot write " + output + ": it is the input file " + input +
                                 "; choose another output file");
}

ProcessReport process_wav(HostedPlugin& plugin, const std::string& input, const std::string& output,
                          double tail_seconds) {
    refuse_output_that_is_input(input, output);
    SF_INFO in_info{};
    SndFile in(sf_open(input.c_str(), SFM_READ, &in_info));
    if (!in) throw std::runtime_error("cannot read " + input + ": " + sf_strerror(nullptr));
    if (in_info.channels < 1 || in_info.frames < 0 || in_info.samplerate <= 0)
        throw std::runtime_error("not a usable audio file: " + input);
    std::vector<float> interleaved(static_cast<std::size_t>(in_info.frames) *
                                   static_cast<std::size_t>(in_info.channels));
    if (sf_readf_float(in.get(), interleaved.data(), in_info.frames) != in_info.frames)
        throw std::runtime_error("cannot read the samples of " + input);
    in.reset();

    ProcessReport report;
    report.input_frames = static_cast<long>(in_info.frames);
    report.channels = std::min(in_info.channels, 2);
    report.sample_rate = in_info.samplerate;

    // An offline host runs at the file's rate and says it is rendering offline, so the plug-in
    // may wait for a pending IR instead of playing the start dry.
    plugin.set_process_level(vst::kVstProcessLevelOffline);
    if (static_cast<float>(in_info.samplerate) != plugin.options().sample_rate)
        plugin.set_sample_rate(static_cast<float>(in_info.samplerate));
    // Selecting the program again, as a host does before a render, makes the IR follow every
    // parameter set so far; the offline plug-in waits for it at the first block.
    plugin.dispatch(vst::effSetProgram, 0, plugin.dispatch(vst::effGetProgram));
    const int block = std::max(1, static_cast<int>(plugin.options().block_size));
    report.block_size = block;
    report.latency = std::max(0, static_cast<int>(plugin.record().initialDelay));
    const long tail = static_cast<long>(std::max(0.0, tail_seconds) * in_info.samplerate);
    report.output_frames = report.input_frames + tail;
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
                    static_cast<std::size_t>(frame) * static_cast<std::size_t>(in_info.channels);
                l = interleaved[base];
                r = in_info.channels > 1 ? interleaved[base + 1] : l;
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
        irfile::write_libsndfile_to_file(output, result.data(), report.output_frames, in_info.samplerate,
                                         report.channels);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("cannot write " + output + ": " + e.what());
    }
    return report;
}

} // namespace qvhost
