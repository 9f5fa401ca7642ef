// Offline render and export of the effect's response: a unit impulse sent through the effect's
// own audio path, fully wet, saved as a WAV file (a "_L.wav" / "_R.wav" pair in true stereo).
// The pieces here know nothing of the effect: it hands the render a pass that runs its
// processing, and the render decides lengths, impulses, normalisation, names and files.
#pragma once

#include "vecops/aligned.h"

#include <array>
#include <functional>
#include <string>

namespace plugin::render {

// ---- Names.

// True when the name ends in the extension of an audio file the plug-in reads (".wav", ".zep",
// ".aif", ".sd2", ".wir", ".flac", ".aiff", ".sdir"), letters compared without case: the files
// the browser lists and steps through and the export's numbering counts, by name only. [any thread]
bool is_audio_file_name(const std::string& name);

// True stereo export: either IR slot's topology is neither exactly 0 nor exactly 1.
bool is_true_stereo_export(float topology1, float topology2);

// The name with ".wav" appended unless its last four characters, in lower case, are ".wav"
// (so "hall" gives "hall.wav", "hall.aif" gives "hall.aif.wav", "hall.WAV" stays). [any thread]
std::string with_wav_extension(std::string name);

struct PairNames {
    std::string left;
    std::string right;
};
// base + "_L" + extension and base + "_R" + extension, the extension being the last four
// characters; names of fewer than 5 characters give two empty names. [any thread]
PairNames true_stereo_names(const std::string& name);

// Asks for the file name with a save panel at the Desktop folder ("Save WAV File"), adds the
// extension and asks "Overwrite file?" ("Overwrite true stereo files?" when either file of
// the pair exists). "" when the user cancels or declines. In true stereo the name returned is
// the one without "_L" / "_R". [UI]
std::string get_audio_file_name(bool true_stereo, void* owner);

// ---- Lengths.

struct Geometry {
    double host_rate = 44100.0; // the rate the host runs at: the file's rate
    int half_rate_factor = 1;   // 2 when the effect processes at half the host rate
    double ir_ms = 0.0;         // the response's IR length, after stretch and crop, without pre-delay
    int pre_delay_frames = 0;   // at the processing rate
    int latency_frames = 0;     // host frames: the delay the host hears (the reported latency)
    int filter_frames = 0;      // host frames that the half-rate filters add to the tail
};

struct Length {
    int lead = 0; // leading frames dropped: the path's latency, in host frames
    int kept = 0; // frames written: the whole response with its pre-delay and the filters' tail
    int total() const { return lead + kept; }
};

// Everything counted in host frames, so a half-rate render is neither halved nor slowed, and
// the pre-delay and the latency never cut the tail. Throws std::runtime_error when the length
// is beyond any file (more than an hour at the host rate).
Length render_length(const Geometry& geometry);

// ---- The render.

// Runs the effect's processing over `frames` frames of two inputs into two outputs, fully wet.
using ProcessPass = std::function<void(float** inputs, float** outputs, int frames)>;

class ImpulseRender {
  public:
    // Allocates the zeroed buffers; failures throw std::runtime_error naming the buffer
    // ("Low system memory: \nmalloc error on ... in write_ir_to_file").
    ImpulseRender(Length length, bool true_stereo);

    // First pass: the impulse on input 0, and on input 1 too unless in true stereo, into
    // outputs 0 and 1; in true stereo a second pass with the impulse on input 1 only into
    // outputs 2 and 3. Then each output pair is normalised by its own peak over the kept
    // frames.
    void run(const ProcessPass& pass);

    bool true_stereo() const { return true_stereo_; }
    int frames() const { return length_.kept; }
    // Output c (0..3) from its first kept frame.
    const float* output(int c) const { return outputs_[static_cast<std::size_t>(c)].data() + length_.lead; }

    // Outputs first and first + 1, interleaved, over the kept frames.
    const float* interleave(int first);

  private:
    Length length_;
    bool true_stereo_;
    std::array<vecops::AlignedFloats, 2> inputs_;
    std::array<vecops::AlignedFloats, 4> outputs_;
    vecops::AlignedFloats interleaved_;
};

// Writes the render as 32-bit float WAV files at `sample_rate`: in true stereo, outputs 2 and 3
// to the "_R" file, then outputs 0 and 1 to the "_L" file; otherwise outputs 0 and 1 to the
// name. Throws std::runtime_error when a file cannot be written. [UI]
void write_render(const std::string& name, ImpulseRender& render, int sample_rate);

// ---- Sequential bank.

// The audio file after (next) or before `path`'s file in its folder, by plain byte order with
// case, without wrap-around; "" at either end, for a file not in its folder or when the folder
// cannot be read. Only regular files count (folders named like audio files are skipped);
// dot-files count. The browser's next and previous buttons and the sequential bank step so.
// [any thread]
std::string step_audio_file(const std::string& path, bool next);

} // namespace plugin::render
