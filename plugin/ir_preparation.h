// IR1 preparation: the steps that turn the IR file pair as loaded into the IR the engines
// convolve with, in their fixed order (stretch, reverse, crop, resample, clip, normalise,
// scale, envelope, EQ, display, pre-delay), and the loading of the raw IR with its retries.
// Pure functions over buffers and the program's values. [IR computation thread]
#pragma once

#include "irfile/in_memory_ir.h"
#include "vecops/stop_request.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace plugin {

// The program values the preparation reads (0..1 as stored).
struct Ir1PreparationSettings {
    float topology = 0.0f; // IRTplgy1
    float stretch = 0.5f;  // Length1: 0.5 leaves the IR as it is
    float crop_start = 0.0f;
    float crop_end = 1.0f;
    float reverse = 0.0f;
    float pre_delay = 0.0f; // 0..1 gives 0..500 ms
    float attack = 0.0f, decay = 0.0f, sustain = 1.0f, hold = 1.0f, release = 0.0f;
    float attack_shape = 0.0f, decay_shape = 0.0f, release_shape = 0.0f;
    float attack_invert = 0.0f, decay_invert = 0.0f, release_invert = 0.0f;
    float eq_on = 0.0f;     // IR1Flt
    float normalise = 0.0f; // IRNorm1
};

// Channels prepared for a topology: 2 for exactly 0.0 (parallel stereo) or 1.0 (mono to
// stereo), 4 for any other value (true stereo).
int ir_channel_count(float topology);
// A stored value used as a size: clamped to 0..1, NaN as 0.
float size_value(float value);
// The stretch rate S: (int)((stretch + 0.5) x rate) rounded down to a multiple of 32.
int stretch_rate(float stretch, int rate);
// The envelope shape of a stored shape value: powf(cos(v pi + pi) / 2 + 1/2, 0.15).
float envelope_shape(float value);
// Pre-delay in samples: (int)(rate x (pre_delay x 500) / 1000), 0 to half a second.
int pre_delay_samples(float pre_delay, int rate);

struct Ir1PreparationResult {
    int length = 0;                          // handed to the engines (pre-delay included)
    int length_ms = 0;                       // after stretch and crop, before the pre-delay
    int full_length_ms = 0;                  // stretched, before the crop
    std::optional<float> normalisation_gain; // set when the IR was normalised
};

// The steps of the preparation, in their order.
enum class Ir1Step { reverse, crop, stretch, clip, normalise, gain, envelope, equalise, display, pre_delay };

// Hooks of the steps that need the effect: the EQ pass (when the EQ is on) and the display
// arrays (always, before the pre-delay). Each gets the work channels, the IR length and the
// channel count. `step` (a seam for tests and benchmarks) is told as each step begins, also a
// step its setting leaves out.
struct Ir1PreparationHooks {
    std::function<void(float* const*, int, int)> equalise;
    std::function<void(float* const*, int, int)> display;
    std::function<void(Ir1Step)> step;
};

// Prepares the work copy in place: `work` holds at least four channel pointers of
// `buffer_length` floats each with `ir_length` samples in use, at `rate`. `ir_scale` levels the
// IR for rates other than 44,100 Hz. `stop` is asked between the steps and within each pass
// over the whole IR (per vecops::kStopGrain samples of a channel; the hooks get their own);
// once it is requested vecops::Stopped is thrown, and the work copy is unspecified.
Ir1PreparationResult prepare_ir1(float* const* work, int buffer_length, int ir_length, int rate,
                                 float ir_scale, const Ir1PreparationSettings& settings,
                                 const Ir1PreparationHooks& hooks = {}, const vecops::StopRequest& stop = {});

// One attempt to fill the empty raw IR; false when the loader failed for good (its own notice
// has been shown and its fallback IR set).
using RawIrLoader = std::function<bool(irfile::InMemoryIr&)>;
// Loads the raw IR: up to five attempts while the loader throws std::exception, each retry
// after freeing whatever the failed attempt left and a pause; a false result ends the tries.
// The exception of the last attempt is passed on as a std::runtime_error with its message;
// any other exception (vecops::Stopped among them) at once.
void load_raw_ir_with_retries(irfile::InMemoryIr& cache, const RawIrLoader& loader,
                              const std::function<void()>& pause);

// Which missing IR files (A, B) the user has been told of: each once, until its slot names
// another path or the file is back. [the IR thread]
class MissingFileNotices {
  public:
    // true when slot's `path`, missing or not, is to be reported now.
    bool should_report(int slot, const std::string& path, bool missing);

  private:
    std::array<std::string, 2> told_;
};

// The loader for an IR1 file pair: ZEP filter files by file A's extension, anything else
// through the audio file loader, converted to `rate`. A missing file is reported in a notice,
// through `told` when given (once per file), else on every load. `stop` ends a read or a
// conversion under way with vecops::Stopped.
RawIrLoader ir1_file_loader(const std::string& path_a, const std::string& path_b, int rate, void* owner,
                            MissingFileNotices* told = nullptr, const vecops::StopRequest& stop = {});

// Why the IR1 file pair cannot be used, read as ir1_file_loader reads it (ZEP by file A's
// extension) but at the files' own rate, converting nothing (no verdict depends on the rate
// converted to), and without a notice: a given path that is no readable file in the words of
// the missing-file notice ("not found: PATH"), else the reader's failure text, or the text of
// the silence the pair gives (rates that differ). "" when the pair loads, or names no file.
// [any thread that may block]
std::string why_ir1_files_unusable(const std::string& path_a, const std::string& path_b);

} // namespace plugin
