// qvhost's offline processing: a WAV file through the plug-in into another WAV file, and the
// IR files of program 0 set the way a host restoring a project sets them (a bank chunk), once
// the plug-in's own readers have found them usable.
#pragma once

#include "tools/qvhost/hosted_plugin.h"

#include <string>

namespace qvhost {

// Throws std::runtime_error naming the file (both, for a pair) and the reason when the plug-in
// could not use the IR file pair and would play its default IR or silence instead, as its own
// readers judge the files at the host's sample rate. An empty path_b names no file B.
void require_usable_ir_files(const HostedPlugin& plugin, const std::string& path_a,
                             const std::string& path_b);

// Writes the two paths into program 0's IR1-A and IR1-B fields of the plug-in's bank chunk and
// hands the chunk back, with program 0 current. An empty path_b clears IR1-B. Throws
// std::runtime_error when a path does not fit its field or the plug-in refuses the chunk.
void set_program0_ir_files(HostedPlugin& plugin, const std::string& path_a, const std::string& path_b);

struct ProcessReport {
    long input_frames = 0;
    long output_frames = 0;
    int channels = 0;
    int sample_rate = 0;
    int latency = 0;
    int block_size = 0;
};

// Reads `input` (mono or stereo; more channels: the first two), runs it through the plug-in in
// blocks of the host's block size at the file's rate as an offline host would (process level
// offline), followed by `tail_seconds` of silence, drops the first `initialDelay` frames so the
// output lines up with the input, and writes `output` as a 32-bit float WAV with the input's
// channel count (a mono input gets the average of the two outputs). Throws std::runtime_error;
// a write that fails (a full disk, the file-size limit) leaves no partial file and an existing
// `output` as it was.
ProcessReport process_wav(HostedPlugin& plugin, const std::string& input, const std::string& output,
                          double tail_seconds);

} // namespace qvhost
