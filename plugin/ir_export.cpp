/*
 * Renders the effect's impulse response offline and exports it as WAV files. render_length sizes
 * the render in host frames from a Geometry, and ImpulseRender allocates the buffers. run drives
 * the effect's pass with unit impulses and normalises the kept frames, and write_render
 * interleaves output pairs and writes them. get_audio_file_name asks for the name and checks for
 * existing files through true_stereo_names. run must come before interleave or write_render,
 * because they read the buffers it fills.
 */
#include "plugin/ir_export.h"

#include "irfile/buffer_ops.h"
#include "irfile/wav_writer.h"
#include "platform/file_panels.h"
#include "platform/notice_queue.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <vector>

namespace plugin::render {
namespace {

using platform::kCaption;

// `count` is the suffix's length; only the last `count` characters are compared in lower case, so
// "IR.WAV" matches ".wav".
bool ends_in_lower(const std::string& name, std::size_t count, const char* suffix) {
    return name.size() >= count && to_lower_ascii(name.substr(name.size() - count)) == suffix;
}

// Turns an allocation failure into a runtime_error naming the buffer, which is the form the
// constructor documents.
vecops::AlignedFloats allocate(std::size_t count, const char* buffer_name) {
    try {
        return vecops::AlignedFloats(count);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(std::string("Low system memory: \nmalloc error on ") + buffer_name +
                                 " in write_ir_to_file");
    }
}

} // namespace

// Four-character extensions are tested on the last 4 characters and five-character ones on the
// last 5, so "a.aiff" matches ".aiff" and not ".aif".
bool is_audio_file_name(const std::string& name) {
    for (const char* ext : {".wav", ".zep", ".aif", ".sd2", ".wir"})
        if (ends_in_lower(name, 4, ext)) return true;
    for (const char* ext : {".flac", ".aiff", ".sdir"})
        if (ends_in_lower(name, 5, ext)) return true;
    return false;
}

// Only exact 0 and exact 1 keep the export at two channels; a topology such as 0.5 in either slot
// makes it true stereo.
bool is_true_stereo_export(float topology1, float topology2) {
    const auto true_stereo = [](float t) { return t != 0.0f && t != 1.0f; };
    return true_stereo(topology1) || true_stereo(topology2);
}

// The size test is <= 4, so a name that is exactly ".wav" also gets the extension appended and
// becomes ".wav.wav".
std::string with_wav_extension(std::string name) {
    if (name.size() <= 4 || to_lower_ascii(name.substr(name.size() - 4)) != ".wav") name += ".wav";
    return name;
}

// Example: "hall.wav" gives "hall_L.wav" and "hall_R.wav", the suffix going before the last four
// characters.
PairNames true_stereo_names(const std::string& name) {
    if (name.size() < 5) return {};
    const std::string base = name.substr(0, name.size() - 4);
    const std::string extension = name.substr(name.size() - 4);
    return {base + "_L" + extension, base + "_R" + extension};
}

// An empty name from the save panel means the user cancelled. Any box result other than 1 is taken
// as declining, and "" is returned.
std::string get_audio_file_name(bool true_stereo, void* owner) {
    const std::string desktop = GetDesktopPath();
    std::string name = create_cocoa_file_save_dialog(desktop.c_str(), "wav", "Save WAV File");
    if (name.empty()) return "";
    name = with_wav_extension(std::move(name));
    if (!true_stereo) {
        if (check_file_path(name) && MessageBoxA(owner, "Overwrite file?", kCaption, 1) != 1) return "";
        return name;
    }
    // In true stereo the existence check covers the derived pair, not the base name, because only
    // the pair is ever written.
    const PairNames pair = true_stereo_names(name);
    if ((check_file_path(pair.left) || check_file_path(pair.right)) &&
        MessageBoxA(owner, "Overwrite true stereo files?", kCaption, 1) != 1)
        return "";
    return name;
}

// Example: ir_ms 2000 at 48000 Hz gives 96000 IR frames. A pre-delay of 100 at factor 2 adds 200
// and filter_frames 64 adds 64, so kept is 96264. lead is the latency, unchanged.
Length render_length(const Geometry& g) {
    const int factor = std::max(1, g.half_rate_factor);
    const double ir_frames = std::floor(std::max(0.0, g.ir_ms) * std::max(0.0, g.host_rate) / 1000.0);
    const double lead = static_cast<double>(std::max(0, g.latency_frames));
    const double kept = ir_frames + static_cast<double>(std::max(0, g.pre_delay_frames)) * factor +
                        std::max(0, g.filter_frames);
    // The limit is one hour at the host rate, taken as at least 1 Hz, and never more than 1e9
    // frames; a sum above it throws before any allocation.
    const double limit = std::min(3600.0 * std::max(1.0, g.host_rate), 1.0e9);
    if (!(lead + kept <= limit))
        throw std::runtime_error("Low system memory: \nmalloc error on output_frames in write_ir_to_file");
    return {static_cast<int>(lead), static_cast<int>(kept)};
}

// Negative lengths are clamped to 0 and every buffer holds at least one frame, so even an empty
// render allocates.
ImpulseRender::ImpulseRender(Length length, bool true_stereo)
    : length_{std::max(0, length.lead), std::max(0, length.kept)}, true_stereo_(true_stereo) {
    const auto n = static_cast<std::size_t>(std::max(1, length_.total()));
    inputs_[0] = allocate(n, "input_frames[0]");
    inputs_[1] = allocate(n, "input_frames[1]");
    outputs_[0] = allocate(n, "output_frames[0]");
    outputs_[1] = allocate(n, "output_frames[1]");
    if (true_stereo_) {
        outputs_[2] = allocate(n, "output_frames[2]");
        outputs_[3] = allocate(n, "output_frames[3]");
    }
    // interleaved_ holds two channels over the kept frames only; each interleave call reuses it
    // for one output pair.
    interleaved_ = allocate(2 * static_cast<std::size_t>(std::max(1, length_.kept)), "output_frames_framed");
}

// The inputs are zeroed on each run, so a repeated run starts from silence. In true stereo the
// second pass moves the impulse to input 1 alone: outputs 0 and 1 hold input 0's response, and
// outputs 2 and 3 hold input 1's.
void ImpulseRender::run(const ProcessPass& pass) {
    const int n = length_.total();
    if (n <= 0) return;
    float* in[2] = {inputs_[0].data(), inputs_[1].data()};
    std::fill_n(in[0], n, 0.0f);
    std::fill_n(in[1], n, 0.0f);
    in[0][0] = 1.0f;
    if (!true_stereo_) in[1][0] = 1.0f;
    float* out[2] = {outputs_[0].data(), outputs_[1].data()};
    pass(in, out, n);

    if (!true_stereo_) {
        float* kept[2] = {out[0] + length_.lead, out[1] + length_.lead};
        // Normalisation starts after the lead frames, so the latency's leading silence neither
        // counts toward the peak nor is written.
        irfile::paired_multichannel_normalise(kept, length_.kept, 2);
        return;
    }
    in[0][0] = 0.0f;
    in[1][0] = 1.0f;
    float* out_right[2] = {outputs_[2].data(), outputs_[3].data()};
    pass(in, out_right, n);
    float* kept[4] = {out[0] + length_.lead, out[1] + length_.lead, out_right[0] + length_.lead,
                      out_right[1] + length_.lead};
    // One call covers all four kept outputs, the first pass's pair and the second's.
    irfile::paired_multichannel_normalise(kept, length_.kept, 4);
}

// The returned pointer is into interleaved_, so the next call overwrites it; write_render writes
// each pair before interleaving the next.
const float* ImpulseRender::interleave(int first) {
    const float* left = output(first);
    const float* right = output(first + 1);
    float* to = interleaved_.data();
    for (int i = 0; i < length_.kept; ++i) {
        to[2 * i] = left[i];
        to[2 * i + 1] = right[i];
    }
    return to;
}

// In true stereo the "_R" file is written before the "_L" file, each from its own interleave call.
// A name under 5 characters yields no pair and writes nothing.
void write_render(const std::string& name, ImpulseRender& render, int sample_rate) {
    if (render.true_stereo()) {
        const PairNames pair = true_stereo_names(name);
        if (pair.left.empty()) return;
        irfile::write_libsndfile_to_file(pair.right, render.interleave(2), render.frames(), sample_rate, 2);
        irfile::write_libsndfile_to_file(pair.left, render.interleave(0), render.frames(), sample_rate, 2);
        return;
    }
    irfile::write_libsndfile_to_file(name, render.interleave(0), render.frames(), sample_rate, 2);
}

// Only '/' separates folder from name, and a path without one gives "". Any error while iterating
// the folder stops the listing and also returns "".
std::string step_audio_file(const std::string& path, bool next) {
    const std::size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) return "";
    const std::string folder = path.substr(0, slash + 1);
    const std::string name = path.substr(slash + 1);
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::string entry = it->path().filename().string();
        // A folder named like an audio file would load nothing: only regular files count.
        std::error_code not_regular;
        if (is_audio_file_name(entry) && std::filesystem::is_regular_file(it->path(), not_regular))
            names.push_back(std::move(entry));
    }
    if (error) return "";
    std::sort(names.begin(), names.end()); // unsigned bytes, case significant
    // The name must match byte for byte, so a file whose name differs only in case is not found
    // and gives "".
    const auto at = std::find(names.begin(), names.end(), name);
    if (at == names.end()) return "";
    // Example: with names a, b and c and the path ending in b, next gives folder + c and previous
    // gives folder + a; from c, next gives "".
    if (next) return at + 1 == names.end() ? "" : folder + *(at + 1);
    return at == names.begin() ? "" : folder + *(at - 1);
}

} // namespace plugin::render
