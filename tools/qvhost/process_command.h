// qvhost's offline processing: a WAV file through the plug-in into another WAV file, and the
// IR files of program 0 set the way a host restoring a project sets them (a bank chunk), then
// judged by the plug-in's own readers as the plug-in holds them.
#pragma once

#include "tools/qvhost/hosted_plugin.h"

#include <string>

namespace qvhost {

// The text that refuses a path too long for its IR path field (299 bytes), "" for one that fits.
std::string ir_path_field_refusal(const std::string& path);

// Writes the two paths into program 0's IR1-A and IR1-B fields of the plug-in's bank chunk and
// hands the chunk back, with program 0 current. An empty path_b clears IR1-B. Throws
// std::runtime_error when a path does not fit its field or the plug-in refuses the chunk.
void set_program0_ir_files(HostedPlugin& plugin, const std::string& path_a, const std::string& path_b);

// Program 0's IR1-A and IR1-B paths ("" for none).
struct IrFilePair {
    std::string a;
    std::string b;
};

// "file A" or "files A and B" as `held`, each held path that is not the one `given` for it
// followed by "(found for GIVEN)".
std::string ir_files_text(const IrFilePair& held, const IrFilePair& given);

// The `ir` command: hands the `given` pair (an empty b: none) to program 0 with
// set_program0_ir_files and returns the pair program 0 then holds, after the plug-in's
// lost-file repair put found files in place of paths that name none. Throws
// std::runtime_error naming the files and the reason when the plug-in could not use the pair
// it holds, as its own readers judge them (at the files' own rate: no verdict depends on the
// rate converted to, and nothing is converted twice).
IrFilePair set_usable_program0_ir_files(HostedPlugin& plugin, const IrFilePair& given);

// Throws std::runtime_error naming the files and the reason when the plug-in could not use the
// `held` pair and would play its default IR or silence instead, as its own readers judge them
// (at their own rate: no verdict depends on the rate converted to). A FIFO or device is judged
// without being opened for a read that waits.
void require_usable_ir_files(const IrFilePair& held, const IrFilePair& given);

// The text that refuses an OUT whose name says another audio format than the 32-bit float WAV
// written there (".flac", ".AIFF", ".ogg": an extension the plug-in reads IRs by, or one
// libsndfile names a format by), "" for one that ends in ".wav" in any case or has no such
// extension. A link is judged by the name of the file it names, where the data lands.
std::string output_name_refusal(const std::string& output);

// The frames a render of IN makes: IN's own, at its rate, and the output's, with the tail.
struct RenderShape {
    long input_frames = 0;
    int input_channels = 0;
    int sample_rate = 0;
    long output_frames = 0;
    int output_channels = 0; // IN's, two at most
};

// IN's header, read as process reads it (a WAV cut short counts the frames it holds), and the
// output it makes followed by `tail_seconds`. Throws std::runtime_error "cannot read IN: ..."
// for an IN that is not a regular file or not audio.
RenderShape render_shape(const std::string& input, double tail_seconds);

// The most frames a 32-bit float WAV file of `channels` channels holds: its size fields count
// 32 bits of bytes, and a file beyond them would say it is shorter than it is.
long longest_wav_frames(int channels);

// The text that refuses a render whose output a WAV file cannot hold, naming the limit; "" for
// one that fits.
std::string wav_size_refusal(const RenderShape& shape, const std::string& input, double tail_seconds);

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
// channel count (a mono input gets the average of the two outputs). Throws std::runtime_error,
// before anything is read, when `output` is `input` (same_file), when `input` is no regular
// file, or when the output is more than a WAV file holds; a write that fails (a full disk, the
// file-size limit) leaves no partial file and an existing `output` as it was.
ProcessReport process_wav(HostedPlugin& plugin, const std::string& input, const std::string& output,
                          double tail_seconds);

} // namespace qvhost
