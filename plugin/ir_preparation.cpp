#include "plugin/ir_preparation.h"

#include "irfile/audio_loader.h"
#include "irfile/buffer_ops.h"
#include "irfile/zep.h"
#include "plugin/ir_routing.h"
#include "platform/notice_queue.h"
#include "platform/paths.h"
#include "vecops/resampler.h"
#include "vecops/vector_ops.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace plugin {

int ir_channel_count(float topology) {
    return topology_of(topology) == Topology::true_stereo ? 4 : 2;
}

float size_value(float value) {
    if (!(value > 0.0f)) return 0.0f; // also NaN
    return value < 1.0f ? value : 1.0f;
}

int stretch_rate(float stretch, int rate) {
    const int s =
        static_cast<int>((static_cast<double>(size_value(stretch)) + 0.5) * static_cast<double>(rate));
    return s / 32 * 32;
}

float envelope_shape(float value) {
    constexpr double kPi = 3.14159265358979323846;
    const auto c = static_cast<double>(std::cos(static_cast<float>(value * kPi + kPi)));
    return std::pow(static_cast<float>(c * 0.5 + 0.5), 0.15f);
}

int pre_delay_samples(float pre_delay, int rate) {
    return static_cast<int>(static_cast<double>(rate) *
                            (static_cast<double>(size_value(pre_delay) * 500.0f) / 1000.0));
}

Ir1PreparationResult prepare_ir1(float* const* work, int buffer_length, int ir_length, int rate,
                                 float ir_scale, const Ir1PreparationSettings& settings,
                                 const Ir1PreparationHooks& hooks, const vecops::StopRequest& stop) {
    Ir1PreparationResult result;
    if (rate <= 0) throw std::runtime_error("IR preparation without a sample rate.");
    const int n = ir_channel_count(settings.topology);
    int length = std::clamp(ir_length, 0, std::max(0, buffer_length));
    const float r = static_cast<float>(rate);

    // Stretch: the IR is resampled from R to S further down, after the crop.
    const int s = stretch_rate(settings.stretch, rate);
    result.full_length_ms = static_cast<int>(std::ceil(
        static_cast<double>((static_cast<float>(length) / r) * (static_cast<float>(s) / r)) * 1000.0));

    // The stop is asked before every step, and within each pass over the whole IR before every
    // piece of vecops::kStopGrain samples of a channel: a closing effect waits for one piece.
    const auto begin = [&](Ir1Step step) {
        stop.check();
        if (hooks.step) hooks.step(step);
    };
    // Reversal comes before the crop, so the crop acts on the reversed IR.
    begin(Ir1Step::reverse);
    if (settings.reverse > 0.0f)
        for (int c = 0; c < n; ++c)
            vecops::reverse(work[c], static_cast<std::size_t>(length), stop);

    const float start = size_value(settings.crop_start), end = size_value(settings.crop_end);
    begin(Ir1Step::crop);
    irfile::crop_audio_file_into_preallocated_memory(work, length, start * start, end * end, n, rate, stop);

    begin(Ir1Step::stretch);
    if (s < rate - 50 || s > rate + 50)
        vecops::resample_audio_file_into_preallocated_memory(work, rate, s, buffer_length, length, n, stop);
    length = std::clamp(length, 0, buffer_length);

    result.length_ms =
        static_cast<int>(std::floor(static_cast<double>(static_cast<float>(length) / r) * 1000.0));

    begin(Ir1Step::clip);
    irfile::clip_audio_file_into_preallocated_memory(work, length, n, stop);
    begin(Ir1Step::normalise);
    if (settings.normalise > 0.0f)
        result.normalisation_gain = irfile::multichannel_normalise(work, length, n, stop);
    begin(Ir1Step::gain);
    if (ir_scale != 1.0f) irfile::multichannel_gain(work, n, length, ir_scale, stop);

    const auto sq = [](float v) { return size_value(v) * size_value(v); };
    const float stages[5] = {sq(settings.attack), sq(settings.decay), size_value(settings.sustain),
                             sq(settings.hold), sq(settings.release)};
    const float shapes[3] = {envelope_shape(settings.attack_shape), envelope_shape(settings.decay_shape),
                             envelope_shape(settings.release_shape)};
    const float inversions[5] = {settings.attack_invert, settings.decay_invert, settings.release_invert, 0.0f,
                                 0.0f};
    begin(Ir1Step::envelope);
    for (int c = 0; c < n; ++c)
        irfile::compute_adshr_envelope(work[c], length, stages, shapes, inversions, stop);

    begin(Ir1Step::equalise);
    if (settings.eq_on > 0.0f && hooks.equalise) hooks.equalise(work, length, n);
    // The display shows the IR without its pre-delay.
    begin(Ir1Step::display);
    if (hooks.display) hooks.display(work, length, n);
    begin(Ir1Step::pre_delay);

    const int delay = pre_delay_samples(settings.pre_delay, rate);
    length = static_cast<int>(std::min<long long>(static_cast<long long>(length) + delay, buffer_length));
    if (delay > 0)
        for (int c = 0; c < n; ++c)
            irfile::add_pre_delay(work[c], length, delay, stop);
    result.length = length;
    return result;
}

void load_raw_ir_with_retries(irfile::InMemoryIr& cache, const RawIrLoader& loader,
                              const std::function<void()>& pause) {
    constexpr int kTries = 5;
    for (int attempt = 1;; ++attempt) {
        try {
            loader(cache); // a false result is final: the loader has reported it and set its fallback
            return;
        } catch (const std::exception& e) {
            if (attempt >= kTries) throw std::runtime_error(e.what());
            // A retry starts from an empty cache, or the loader would refuse to fill it.
            cache.release();
            if (pause) pause();
        }
    }
}

namespace {

// Why a path that is not a readable file cannot be loaded, in plain words.
std::string why_unreadable(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return S_ISREG(info.st_mode) ? "cannot be read: " + path : "is not a regular file: " + path;
    if (errno == EACCES) {
        // The first folder on the way that may not be entered.
        for (size_t slash = path.find('/', 1); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            const std::string folder = path.substr(0, slash);
            if (::access(folder.c_str(), X_OK) != 0)
                return "cannot be read, its folder " + folder + " is unreadable: " + path;
        }
        return "cannot be read: " + path;
    }
    return "not found: " + path;
}

// The loaders fall back to silence for a path that names no file, without a word (the lost-file
// repair may still find it). Without a display, and after a repair that found nothing, this is
// the only place the user can learn why the reverb is silent; once per missing file, as a
// program is loaded again and again.
void notice_missing_files(const std::string& path_a, const std::string& path_b, void* owner,
                          MissingFileNotices* told) {
    int slot_index = 0;
    for (const auto& [path, slot] : {std::pair{&path_a, "A"}, std::pair{&path_b, "B"}}) {
        const int index = slot_index++;
        const bool missing = !path->empty() && !check_file_path(*path);
        if (told != nullptr && !told->should_report(index, *path, missing)) continue;
        if (!missing) continue;
        const std::string text = "IR file " + std::string(slot) + " " + why_unreadable(*path) +
                                 ". The slot plays silence until the file is back or another is chosen.";
        MessageBoxA(owner, text.c_str(), irfile::kLoaderCaption, 0);
    }
}

} // namespace

bool MissingFileNotices::should_report(int slot, const std::string& path, bool missing) {
    std::string& told = told_.at(static_cast<size_t>(slot));
    if (!missing) {
        told.clear(); // back (or another file): its next loss is news again
        return false;
    }
    if (told == path) return false;
    told = path;
    return true;
}

RawIrLoader ir1_file_loader(const std::string& path_a, const std::string& path_b, int rate, void* owner,
                            MissingFileNotices* told, const vecops::StopRequest& stop) {
    if (check_filename_extension(path_a, ".zep"))
        return [=](irfile::InMemoryIr& ir) {
            notice_missing_files(path_a, "", owner, told);
            return irfile::load_binary_zep_into_unallocated_memory(path_a, ir, rate, 0.0f, owner, stop);
        };
    return [=](irfile::InMemoryIr& ir) {
        notice_missing_files(path_a, path_b, owner, told);
        irfile::load_libsndfile_into_unallocated_memory(path_a, path_b, ir, rate, owner, stop);
        return true;
    };
}

std::string why_ir1_files_unusable(const std::string& path_a, const std::string& path_b) {
    const bool zep = check_filename_extension(path_a, ".zep");
    // A ZEP filter holds all four channels: the loader never opens file B beside it.
    const std::string no_file;
    const std::string& b = zep ? no_file : path_b;
    for (const std::string* path : {&path_a, &b})
        if (!path->empty() && !check_file_path(*path)) return why_unreadable(*path);
    irfile::InMemoryIr ir;
    const irfile::IrRead read =
        zep ? irfile::read_binary_zep_into_unallocated_memory(path_a, ir, irfile::kFilesOwnRate, 0.0f)
            : irfile::read_libsndfile_into_unallocated_memory(path_a, path_b, ir, irfile::kFilesOwnRate);
    return read.text; // "" once loaded, and for a pair that names no file
}

} // namespace plugin
