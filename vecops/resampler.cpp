#include "vecops/resampler.h"

#include "platform/notice_queue.h"
#include "vecops/denormal_guard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vecops {

namespace {

constexpr const char* kCaption = "Pallisandrex: Quorvellane Vesk";
// Phases per input sample of the kernel table at a ratio of 1; linear interpolation between
// phases this close stays below -90 dB, the stop band of the window.
constexpr int kPhasesAtUnity = 512;
constexpr int kMinPhases = 16;
// Beyond this, the widened kernel would span more than 65,536 input samples.
constexpr double kMinScale = 1.0 / 256.0;
// The start time of the conversion: the first output sample belongs to the first input
// sample, 128 samples after the start of the zero history in front of it.
constexpr int kStartTime = 128;
// Multiply-adds between two questions whether to stop: a few milliseconds.
constexpr std::int64_t kWorkBetweenStopChecks = std::int64_t{1} << 22;

double bessel_i0(double x) {
    double sum = 1.0;
    double term = 1.0;
    const double quarter_x2 = x * x / 4.0;
    for (int k = 1; k < 200; ++k) {
        term *= quarter_x2 / (static_cast<double>(k) * k);
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

double sinc(double x) {
    if (x == 0.0) return 1.0;
    const double px = M_PI * x;
    return std::sin(px) / px;
}

// Four products at a time, in two accumulators; strict floating point does not let the
// compiler do this for us.
float dot(const float* a, const float* b, std::int64_t n) {
    __m128 acc0 = _mm_setzero_ps();
    __m128 acc1 = _mm_setzero_ps();
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        acc0 = _mm_add_ps(acc0, _mm_mul_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
        acc1 = _mm_add_ps(acc1, _mm_mul_ps(_mm_loadu_ps(a + i + 4), _mm_loadu_ps(b + i + 4)));
    }
    acc0 = _mm_add_ps(acc0, acc1);
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, acc0);
    float sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

void show(const char* text) {
    MessageBoxA(nullptr, text, kCaption, 0);
}

} // namespace

Resampler::Resampler(int source_rate, int target_rate) {
    if (source_rate < 1 || target_rate < 1) throw std::invalid_argument("sample rates must be positive");
    const std::int64_t divisor = std::gcd(source_rate, target_rate);
    source_ = source_rate / divisor;
    target_ = target_rate / divisor;
    const double scale = std::min(1.0, static_cast<double>(target_) / static_cast<double>(source_));
    if (scale < kMinScale) throw std::invalid_argument("resampling ratio out of range");

    const int half = static_cast<int>(std::ceil(kLowerRateTaps / 2 / scale));
    taps_ = 2 * half;
    phases_ = std::max(kMinPhases, static_cast<int>(std::ceil(kPhasesAtUnity * scale)));
    table_.reset(static_cast<std::size_t>(phases_ + 1) * static_cast<std::size_t>(taps_));

    const double cutoff = kRollOff * scale; // in cycles per two input samples
    const double window_norm = 1.0 / bessel_i0(kKaiserAlpha);
    std::vector<double> row(static_cast<std::size_t>(taps_));
    for (int phase = 0; phase <= phases_; ++phase) {
        double sum = 0.0;
        for (int m = 0; m < taps_; ++m) {
            // Distance in input samples from the output's time to the input under tap m.
            const double distance = static_cast<double>(phase) / phases_ + (half - 1 - m);
            const double x = distance / half;
            const double window =
                std::abs(x) >= 1.0 ? 0.0 : bessel_i0(kKaiserAlpha * std::sqrt(1.0 - x * x)) * window_norm;
            row[m] = cutoff * sinc(cutoff * distance) * window;
            sum += row[m];
        }
        float* out = table_.data() + static_cast<std::size_t>(phase) * taps_;
        const double norm = sum != 0.0 ? kGain / sum : 0.0;
        for (int m = 0; m < taps_; ++m)
            out[m] = static_cast<float>(row[m] * norm);
    }
}

std::int64_t Resampler::output_length(std::int64_t input_length) const {
    if (input_length <= 0) return 0;
    return (input_length * target_ + source_ - 1) / source_;
}

void Resampler::process(const float* const* inputs, int channel_count, std::int64_t input_length,
                        float* const* outputs, std::int64_t output_count, const StopRequest& stop) const {
    const int half = taps_ / 2;
    std::vector<float> kernel(static_cast<std::size_t>(taps_));
    const std::int64_t outputs_between_checks = std::max<std::int64_t>(
        1, kWorkBetweenStopChecks / (std::int64_t{taps_} * std::max(1, channel_count)));
    for (std::int64_t k = 0; k < output_count; ++k) {
        if (k % outputs_between_checks == 0) stop.check();
        const std::int64_t position = k * source_;
        const std::int64_t whole = position / target_;
        const std::int64_t remainder = position % target_;
        const double phase_position = static_cast<double>(remainder) * phases_ / static_cast<double>(target_);
        const int phase = std::min(phases_ - 1, static_cast<int>(phase_position));
        const float weight = static_cast<float>(phase_position - phase);

        const std::int64_t first = whole - half + 1; // input index under tap 0
        const std::int64_t lo = std::max<std::int64_t>(0, -first);
        const std::int64_t hi = std::min<std::int64_t>(taps_, input_length - first);
        if (hi <= lo) {
            for (int c = 0; c < channel_count; ++c)
                outputs[c][k] = 0.0f;
            continue;
        }
        const float* row0 = table_.data() + static_cast<std::size_t>(phase) * taps_;
        const float* row1 = row0 + taps_;
        // On a phase of the table (every output of a whole-number ratio such as 2:1) its row
        // is the kernel itself.
        const float* taps = row0;
        if (weight != 0.0f) {
            for (std::int64_t m = lo; m < hi; ++m)
                kernel[m] = row0[m] + weight * (row1[m] - row0[m]);
            taps = kernel.data();
        }
        for (int c = 0; c < channel_count; ++c)
            outputs[c][k] = dot(taps + lo, inputs[c] + first + lo, hi - lo);
    }
}

void resample_audio_file_into_preallocated_memory(float* const* channels, int source_rate, int target_rate,
                                                  const int& buffer_length, int& length, int channel_count,
                                                  const StopRequest& stop) {
    if (target_rate == source_rate) return;
    const std::int64_t capacity = buffer_length;
    if (capacity < 1 || channel_count < 1) return;

    std::optional<Resampler> resampler;
    try {
        resampler.emplace(source_rate, target_rate);
    } catch (const std::invalid_argument&) {
        show("Resample init error (failed on GetSize)");
        return;
    } catch (const std::bad_alloc&) {
        show("Resample init error (failed to allocate memory for resampler at ippsMalloc_8u)");
        return;
    }

    // The span converted: the samples in use plus the start time's 128, rounded up to whole
    // blocks of 128, within the buffer; never more outputs than the buffer holds.
    const std::int64_t in_use = std::clamp<std::int64_t>(length, 0, capacity);
    const std::int64_t shifted = std::min<std::int64_t>(in_use + kStartTime, capacity);
    const std::int64_t span =
        std::min<std::int64_t>(capacity, (shifted + kStartTime - 1) / kStartTime * kStartTime);
    const std::int64_t outputs = std::min<std::int64_t>(capacity, resampler->output_length(span));

    // A decaying IR's tail meets the filter's far taps in products below the float range's
    // normal numbers, which the processor works out many times slower: those go to zero.
    const ScopedDenormalGuard denormals;
    AlignedFloats work;
    try {
        // Every output is written by the filter before it is read.
        work.reset_unfilled(static_cast<std::size_t>(outputs) * static_cast<std::size_t>(channel_count));
    } catch (const std::bad_alloc&) {
        show("malloc error on tmp_samples");
        return;
    }
    std::vector<float*> targets(static_cast<std::size_t>(channel_count));
    for (int c = 0; c < channel_count; ++c)
        targets[c] = work.data() + static_cast<std::size_t>(c) * outputs;
    // Into the work buffer first: a conversion stopped half way leaves the channels as they were.
    resampler->process(channels, channel_count, in_use, targets.data(), outputs, stop);

    // Back into the channels a piece at a time, asking whether to stop between the pieces: the
    // first touch of a long buffer's pages takes a while.
    for (int c = 0; c < channel_count; ++c)
        for_each_piece(capacity, stop,
                       [&, target = targets[c], channel = channels[c]](std::int64_t start, std::int64_t end) {
                           // Inputs near the float limit overshoot to inf through the filter's ripple, and
                           // inf meets the next filter as inf - inf: what comes out is always finite.
                           if (start < outputs)
                               std::replace_copy_if(
                                   target + start, target + std::min(end, outputs), channel + start,
                                   [](float x) { return !std::isfinite(x); }, 0.0f);
                           // Past what was in use the buffer is zero already as a rule: writing it anyway
                           // would make every page of a large buffer resident.
                           if (end > outputs)
                               std::replace_if(
                                   channel + std::max(start, outputs), channel + end,
                                   [](float x) { return x != 0.0f; }, 0.0f);
                       });
    // The reported length grows by the start time once per channel before it is converted.
    const std::int64_t grown = std::min<std::int64_t>(
        static_cast<std::int64_t>(length) + std::int64_t{kStartTime} * channel_count, capacity);
    const float ratio = static_cast<float>(target_rate) / static_cast<float>(source_rate);
    const double converted = std::trunc(static_cast<double>(ratio * static_cast<float>(grown)));
    length = static_cast<int>(std::clamp<double>(converted, 0.0, static_cast<double>(capacity)));
}

} // namespace vecops
