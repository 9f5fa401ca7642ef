/*
 * Applies the in-place IR buffer passes: clipping, zeroing of non-finite samples, normalising,
 * gain, cropping, pre-delay, an ADSHR envelope, offline compression and trimming. Most whole-IR
 * passes walk each channel through vecops::for_each_piece, so a stop request is checked between
 * pieces while the work inside a piece is a plain loop over raw float pointers. Normalising and
 * compression finish with multichannel_gain, and crop and compress report a new length through an
 * int reference for the caller to keep. None of them allocate; the caller owns the buffers and
 * their sizes.
 */
#include "irfile/buffer_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace irfile {

void clip_audio_file_into_preallocated_memory(float* const* channels, int length, int channel_count,
                                              const vecops::StopRequest& stop) {
    for (int c = 0; c < channel_count; ++c)
        vecops::for_each_piece(length, stop, [x = channels[c]](std::int64_t begin, std::int64_t end) {
            for (std::int64_t i = begin; i < end; ++i) {
                // Only values at or beyond the ±32,768 limits are pinned; any value strictly
                // between them is left as it is, so a sample of 2.5 stays 2.5.
                if (x[i] >= 32768.0f)
                    x[i] = 1.0f;
                else if (x[i] <= -32768.0f)
                    x[i] = -1.0f;
                else if (x[i] != x[i])
                    x[i] = 0.0f; // NaN passes both comparisons
            }
        });
}

void zero_non_finite(float* const* channels, int length, int channel_count, const vecops::StopRequest& stop) {
    for (int c = 0; c < channel_count; ++c)
        vecops::for_each_piece(length, stop, [x = channels[c]](std::int64_t begin, std::int64_t end) {
            // std::isfinite is false for both infinities and for NaN, so one predicate covers all
            // three.
            std::replace_if(
                x + begin, x + end, [](float v) { return !std::isfinite(v); }, 0.0f);
        });
}

float max_abs_array(const float* buffer, int n) {
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(buffer[i]));
    return peak;
}

float multichannel_normalise(float* const* channels, int length, int channel_count,
                             const vecops::StopRequest& stop) {
    float peak = 0.0f;
    for (int c = 0; c < channel_count; ++c)
        vecops::for_each_piece(length, stop, [&, x = channels[c]](std::int64_t begin, std::int64_t end) {
            // Each piece folds its own maximum into the one peak shared by every channel, so all
            // channels later get the same gain.
            peak = std::max(peak, max_abs_array(x + begin, static_cast<int>(end - begin)));
        });
    // A silent or near-silent IR is raised by 60 dB rather than left alone.
    const float gain = peak > 0.001f ? 1.0f / peak : 1000.0f;
    multichannel_gain(channels, channel_count, length, gain, stop);
    // Example: a peak of 0.5 gives and returns gain 2.0; a peak of 0.0005 gives 1000. The gain is
    // exactly 0 only for an infinite peak (1 / inf), and then 1.0 is returned.
    return gain == 0.0f ? 1.0f : gain;
}

float paired_multichannel_normalise(float* const* channels, int length, int channel_count) {
    // These calls pass no stop, so paired normalising cannot be interrupted.
    if (channel_count != 4) return multichannel_normalise(channels, length, channel_count);
    const float front = multichannel_normalise(channels, length, 2);
    const float back = multichannel_normalise(channels + 2, length, 2);
    // Each pair is scaled to its own peak and the larger gain is reported, e.g. front gain 2.0 and
    // back gain 4.0 return 4.0.
    return std::max(front, back);
}

void multichannel_gain(float* const* channels, int channel_count, int length, float gain,
                       const vecops::StopRequest& stop) {
    for (int c = 0; c < channel_count; ++c)
        vecops::for_each_piece(length, stop, [x = channels[c], gain](std::int64_t begin, std::int64_t end) {
            for (std::int64_t i = begin; i < end; ++i)
                x[i] *= gain;
        });
}

void crop_audio_file_into_preallocated_memory(float* const* channels, int& length, float start, float end,
                                              int channel_count, int minimum_length,
                                              const vecops::StopRequest& stop) {
    const int n = length;
    if (n <= 0) return;
    // Maps a fraction to an index truncated toward zero and clamped to [0, n], NaN to 0: for n =
    // 1000, 0.25 gives 250 and 1.7 gives 1000.
    auto position = [n](float fraction) {
        const double p = std::trunc(static_cast<double>(fraction * static_cast<float>(n)));
        return static_cast<int>(std::clamp(std::isnan(p) ? 0.0 : p, 0.0, static_cast<double>(n)));
    };
    const int s = position(start);
    const int e = position(end);
    const auto zero_from = [&](float* x, int first) {
        vecops::for_each_piece(n - first, stop, [x = x + first](std::int64_t begin, std::int64_t end) {
            std::fill(x + begin, x + end, 0.0f);
        });
    };
    // An empty or reversed span zeroes every channel and returns before the length is changed.
    if (e <= s) {
        for (int c = 0; c < channel_count; ++c)
            zero_from(channels[c], 0);
        return;
    }
    for (int c = 0; c < channel_count; ++c) {
        float* x = channels[c];
        // Front to back: each piece moves to a place before its own (a span kept from the
        // start stays where it is).
        if (s > 0)
            vecops::for_each_piece(e - s, stop, [x, s](std::int64_t begin, std::int64_t end) {
                // memmove rather than memcpy: within one piece the source at x + s + begin and the
                // destination at x + begin overlap whenever the piece is longer than s.
                std::memmove(x + begin, x + s + begin, static_cast<std::size_t>(end - begin) * sizeof(float));
            });
        // Zeroes from the span's new end onward, which also clears the old copies the move left
        // behind.
        zero_from(x, e - s);
    }
    // Example: n = 1000, start 0.25, end 0.5 keep 250 samples; with minimum_length 800 the length
    // becomes max(250, 400) = 400, the extra 150 samples already zero.
    length = std::max(e - s, static_cast<int>(std::trunc(minimum_length * 0.5)));
}

void add_pre_delay(float* buffer, int length, int delay, const vecops::StopRequest& stop) {
    if (delay <= 0 || length <= 0) return;
    // Back to front: each piece moves to a place after its own, above every piece still to move.
    const int moved = length - delay;
    vecops::for_each_piece(moved, stop, [buffer, moved, delay](std::int64_t begin, std::int64_t end) {
        // Pieces are taken from the top: for length 10 and delay 3, moved is 7, and each piece
        // copies [7 - end, 7 - begin) up by 3, so higher samples move before lower ones can
        // overwrite them.
        std::copy_backward(buffer + (moved - end), buffer + (moved - begin),
                           buffer + (moved - begin) + delay);
    });
    // The first delay samples, or the whole buffer when delay exceeds length, become silence.
    vecops::for_each_piece(std::min(delay, length), stop, [buffer](std::int64_t begin, std::int64_t end) {
        std::fill(buffer + begin, buffer + end, 0.0f);
    });
}

namespace {

// The base of a shaped curve: 1 - shape kept inside (0, 1), inverted when asked.
float curve_base(float shape, float inversion) {
    // Keeping the base inside (0, 1) means shaped() never divides by base - 1 = 0 and pow always
    // has a positive base; shape 0.3 gives 0.7, inverted about 1.4286.
    float base = std::max(0.00001f, 1.0f - shape);
    if (base >= 1.0f) base = 0.99999f;
    if (inversion > 0.0f) base = 1.0f / base;
    return base;
}

double shaped(double base, double t) {
    // Normalised exponential curve, 0 at t = 0 and 1 at t = 1: base 0.7 and t = 0.5 give (0.8367 -
    // 1) / -0.3 ≈ 0.544.
    return (std::pow(base, t) - 1.0) / (base - 1.0);
}

// Negative fractions give 0 samples; n = 48,000 and 0.1 give 4,800.
int stage_samples(float fraction, int n) {
    return static_cast<int>(std::trunc(std::max(0.0f, fraction * static_cast<float>(n))));
}

} // namespace

void compute_adshr_envelope(float* buffer, int length, const float* stages, const float* shapes,
                            const float* inversions, const vecops::StopRequest& stop) {
    const int n = length;
    const int attack = stage_samples(stages[0], n);
    const int decay = stage_samples(stages[1], n);
    const float sustain = stages[2];
    const int hold = stage_samples(stages[3], n);
    const int release = static_cast<int>(std::trunc(std::max(0.0f, static_cast<float>(n) * stages[4])));
    // The attack curve runs over the reciprocal of the base, while decay and release use the base
    // itself.
    const float attack_power = 1.0f / curve_base(shapes[0], inversions[0]);
    const double decay_base = curve_base(shapes[1], inversions[1]);
    const double release_base = curve_base(shapes[2], inversions[2]);

    enum class Stage { Attack, Decay, Hold, Release, Silence };
    Stage stage = Stage::Attack;
    int step = 1; // counts from 1 within each stage
    auto next = [&](Stage s) {
        stage = s;
        step = 1;
    };
    // The stage and its step carry from one piece to the next.
    vecops::for_each_piece(n, stop, [&](std::int64_t first, std::int64_t end) {
        for (int i = static_cast<int>(first); i < end; ++i) {
            float& x = buffer[i];
            switch (stage) {
            case Stage::Attack:
                if (attack > 0) {
                    // The linear attack ramps by step / attack: with attack 4 the factors at i = 0
                    // to 3 are 0.25, 0.5, 0.75 and 1.0.
                    if (shapes[0] == 0.0f)
                        x *= static_cast<float>(step) / static_cast<float>(attack);
                    else {
                        // t comes from the absolute index i, which is the position within the
                        // stage because the attack starts at sample 0.
                        const float t = static_cast<float>(i) / static_cast<float>(attack);
                        x *= (std::pow(attack_power, t) - 1.0f) / (attack_power - 1.0f);
                    }
                }
                ++step;
                // The stage changes only after sample i = attack has been scaled, so the attack
                // covers attack + 1 samples.
                if (i >= attack) next(Stage::Decay);
                break;
            case Stage::Decay:
                if (decay > 0) {
                    // The linear decay falls from 1 toward the sustain level: sustain 0.5 and
                    // decay 4 give 1 - 2 × 0.5 / 4 = 0.75 at step 2.
                    if (shapes[1] == 0.0f)
                        x *= 1.0f - static_cast<float>(step) * (1.0f - sustain) / static_cast<float>(decay);
                    else {
                        // t counts from the end of the attack, so g runs from 0 to 1 and the
                        // factor from 1 down to the sustain level.
                        const double g = shaped(decay_base, static_cast<double>(i - attack) / decay);
                        x *= static_cast<float>(1.0 - (1.0 - sustain) * g);
                    }
                }
                ++step;
                if (i >= attack + decay) next(Stage::Hold);
                break;
            case Stage::Hold:
                // The hold applies the sustain level flat, without a step count, up to index
                // attack + decay + hold.
                x *= sustain;
                if (i >= attack + decay + hold) next(Stage::Release);
                break;
            case Stage::Release:
                if (release > 0) {
                    // The linear release lowers the level by sustain / release per step, reaching
                    // 0 at step = release.
                    if (shapes[2] == 0.0f)
                        x *= sustain - static_cast<float>(step) * sustain / static_cast<float>(release);
                    else {
                        const double g =
                            shaped(release_base, static_cast<double>(i - attack - decay - hold) / release);
                        x *= static_cast<float>(sustain - sustain * g);
                    }
                } else {
                    // A release of zero samples drops straight to silence.
                    x = 0.0f;
                }
                ++step;
                if (i >= attack + decay + hold + release) next(Stage::Silence);
                break;
            case Stage::Silence:
                // Every sample after the release is zeroed.
                x = 0.0f;
                break;
            }
        }
    });
}

void compress_audio_file_into_preallocated_memory(float* const* channels, const float* parameters,
                                                  int& length, int sample_rate) {
    const float threshold = parameters[0];
    const float ratio = parameters[1];
    if (threshold == 1.0f && ratio == 0.0f) return;
    if (sample_rate <= 0) return;
    // sample_rate is above 0 here, as the division needs. Integer division counts whole seconds
    // only: 96,000 samples at 48 kHz give 2,000 ms, while 30,000 samples give 0 ms, making attack
    // and release 0.
    const float whole_seconds_ms = static_cast<float>(length / sample_rate) * 1000.0f;
    const float attack_ms = parameters[2] * whole_seconds_ms;
    const float release_ms = parameters[3] * whole_seconds_ms;
    // Channels 0 and 1 are compressed separately with a 3 ms look-ahead and a 1 ms RMS window.
    const float left = compute_offline_dynamics_compress(channels[0], length, threshold, ratio, sample_rate,
                                                         3.0f, 1.0f, attack_ms, release_ms);
    const float right = compute_offline_dynamics_compress(channels[1], length, threshold, ratio, sample_rate,
                                                          3.0f, 1.0f, attack_ms, release_ms);
    const float smallest = std::min(left, right);
    // The make-up gain divides by the deeper of the two minima, so both channels get the same
    // lift: minima 0.5 and 0.25 raise both by 4.
    if (smallest != 1.0f && smallest > 0.0f) multichannel_gain(channels, 2, length, 1.0f / smallest);
}

float compute_offline_dynamics_compress(float* buffer, int length, float threshold, float ratio,
                                        int sample_rate, float look_ahead_ms, float window_ms,
                                        float attack_ms, float release_ms) {
    const double rate = sample_rate;
    const double attack_s = attack_ms / 1000.0;
    const double release_s = release_ms / 1000.0;
    // One-pole coefficient exp(-1 / (rate × time)): 48 kHz and 10 ms give about 0.99792; a time of
    // 0 gives 0, so the envelope jumps straight to the new RMS.
    const double a = attack_s > 0.0 ? std::exp(-1.0 / (rate * attack_s)) : 0.0;
    const double q = release_s > 0.0 ? std::exp(-1.0 / (release_s * rate)) : 0.0;
    // The floor of 0.001 keeps the gain's division below away from zero.
    const float limit = std::max(0.001f, threshold);
    const int look_ahead = static_cast<int>(std::trunc(look_ahead_ms / 1000.0 * rate));
    const int window = static_cast<int>(std::trunc(window_ms / 1000.0 * rate));
    float smallest = 1.0f;
    double envelope = 0.0;
    for (int i = 0; i < length; ++i) {
        double sum = 0.0;
        // The window starts look_ahead samples past i and is cut at the buffer's end, while the
        // sum is still divided by the full window; at 48 kHz that is 144 samples ahead and 48
        // wide.
        for (int j = i + look_ahead; j < i + look_ahead + window && j < length; ++j)
            sum += static_cast<double>(buffer[j]) * buffer[j];
        const double rms = window > 0 ? std::sqrt(sum / window) : 0.0;
        // The attack coefficient applies while the RMS rises above the envelope, the release
        // coefficient while it falls.
        const double c = envelope < rms ? a : q;
        envelope = envelope * c + (1.0 - c) * rms;
        // Example: limit 0.5, ratio 2 and envelope 1.0 give 0.5 / ((2 - 1) × 2 + 1) ≈ 0.167; at or
        // below the limit the gain is the limit itself.
        const float gain =
            envelope <= limit ? limit : static_cast<float>(limit / ((envelope / limit - 1.0) * ratio + 1.0));
        buffer[i] *= gain;
        smallest = std::min(smallest, gain);
    }
    return smallest;
}

void find_last_occupied_sample(const float* const* channels, float threshold, int& length) {
    int last = 0;
    // Only channels 0 and 1 are scanned; the last index reaching the threshold wins, so hits at 10
    // and 500 set the length to 500.
    for (int i = 0; i < length; ++i)
        if (std::fabs(channels[0][i]) >= threshold || std::fabs(channels[1][i]) >= threshold) last = i;
    length = last;
}

void kill_denormal_by_quantisation(float* buffer, int length) {
    for (int i = 0; i < length; ++i) {
        const float shifted = buffer[i] + 1e-18f; // strict floating point keeps both steps
        // Example: 1e-40 + 1e-18 rounds to 1e-18, and subtracting leaves 0; 0.5 comes back
        // unchanged.
        buffer[i] = shifted - 1e-18f;
    }
}

} // namespace irfile
