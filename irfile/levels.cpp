/*
 * Measures levels in dB (RMS or peak), maps them to meter positions between a negative floor and 0
 * dB, reduces an IR channel to display heights, and supplies the program's own log2, log4 and
 * round along with small control and note conversions. The RMS meter is split in two:
 * add_sum_of_squares accumulates squares over as many buffers as the caller likes, then
 * rms_level_db_unity takes the single logarithm. calculate_signal_level_db uses the same
 * accumulator for one buffer. meter_position is the shared last step of both unity functions.
 * check_and_clear_impulse_spike works in place, judging each channel on its own.
 */
#include "irfile/levels.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <cmath>
#include <cstdint>

namespace irfile {

double log2(double x) {
    return std::log10(x) / 0.3010299956639812;
}
double round(double x) {
    return std::floor(x + 0.5);
}
float log2(float x) {
    // Only the logarithm is taken in double; the division happens in float with a shorter
    // constant, so results can differ in the last bits from the double overload.
    return static_cast<float>(std::log10(static_cast<double>(x))) / 0.30103f;
}
float log4(float x) {
    return static_cast<float>(std::log10(static_cast<double>(x)) / 0.6020599913279624);
}
double log4(double x) {
    return std::log10(x) / 0.6020599913279624;
}
float round(float x) {
    return static_cast<float>(std::floor(static_cast<double>(x) + 0.5));
}

namespace {

float rms_level_db(float sum, int length) {
    // sum / length is the mean square, and its root is the RMS. Example: sum 0.5 over 2 samples
    // gives sqrt(0.25) = 0.5, about -6.02 dB. A silent buffer gives log10(0), which is -infinity
    // dB.
    return 20.0f * std::log10(std::max(0.0f, std::sqrt(sum / static_cast<float>(length))));
}

// A level's meter position: 0 at the floor (below 0 dB), 1 at 0 dB; 0 when the floor is not
// below 0.
float meter_position(float level, float floor_db) {
    // Written as !(floor < 0) so that a NaN floor also gives 0.
    if (!(floor_db < 0.0f)) return 0.0f;
    // Levels below the floor clamp to it, but levels above 0 dB are not clamped. Example: floor
    // -60 and level -15 give 1 - 0.25 = 0.75; level +6 gives 1.1.
    return 1.0f - std::max(level, floor_db) / floor_db;
}

} // namespace

float calculate_signal_level_db(const float* buffer, int length, int mode) {
    // A length below 1 gives -infinity without reading the buffer.
    if (length < 1) return -INFINITY;
    if (mode != 0) {
        float peak = 0.0f;
        for (int i = 0; i < length; ++i)
            peak = std::max(peak, std::fabs(buffer[i]));
        // A full-scale peak of 1 gives 0 dB, and an all-zero buffer gives -infinity.
        return 20.0f * std::log10(peak);
    }
    float sum = 0.0f;
    add_sum_of_squares(buffer, length, sum);
    return rms_level_db(sum, length);
}

float calculate_signal_level_db_unity(const float* buffer, int length, int mode, float floor_db) {
    return meter_position(calculate_signal_level_db(buffer, length, mode), floor_db);
}

void add_sum_of_squares(const float* buffer, int length, float& sum) {
    // Eight running sums, so that the compiler can keep them in one vector register: a single
    // sum would wait on each addition in turn.
    constexpr int kLanes = 8;
    std::array<float, kLanes> lanes{};
    int i = 0;
    // Example: length 19 runs two groups covering samples 0..15, and the tail loop then adds
    // samples 16..18 to lane 0.
    for (; i + kLanes <= length; i += kLanes)
        for (int k = 0; k < kLanes; ++k)
            lanes[k] += buffer[i + k] * buffer[i + k];
    for (; i < length; ++i)
        lanes[0] += buffer[i] * buffer[i];
    // Adds to the caller's sum rather than replacing it, so the caller starts it at 0.
    sum += std::accumulate(lanes.begin(), lanes.end(), 0.0f);
}

float rms_level_db_unity(float sum, int length, float floor_db) {
    // A length below 1 becomes -infinity, which meter_position clamps to the floor, giving
    // position 0.
    return meter_position(length < 1 ? -INFINITY : rms_level_db(sum, length), floor_db);
}

void create_ir_vis_display(float* output, const float* input, int output_length, float height,
                           int input_length, int floor_db, const vecops::StopRequest& stop) {
    // Also guards the division below; the output is left untouched.
    if (output_length < 1) return;
    std::fill(output, output + output_length, 0.0f);
    // Input samples per point, floored, with a minimum of 1. Example: 48,000 samples over 1,000
    // points gives 48. With 500 samples over 1,000 points the block is 1, so points from 500 on
    // find no input and stay 0.
    const int block = std::max(1, static_cast<int>(std::floor(static_cast<float>(input_length) /
                                                              static_cast<float>(output_length))));
    const float floor = static_cast<float>(floor_db);
    // The floor as a linear amplitude: -80 dB gives 1e-4, and peaks at or below it draw at height
    // 0.
    const double visible = std::pow(10.0, floor_db / 20.0);
    vecops::for_each_piece(
        output_length, stop,
        [&](std::int64_t first, std::int64_t end) {
            for (std::int64_t j = first; j < end; ++j) {
                const long begin = static_cast<long>(j) * block;
                const long block_end = std::min<long>(begin + block, input_length);
                float peak = 0.0f;
                for (long i = begin; i < block_end; ++i) {
                    const float magnitude = std::fabs(input[i]);
                    // The peak is capped at 1, so no point rises above `height`.
                    if (magnitude > peak) peak = std::min(magnitude, 1.0f);
                }
                const float db = peak > visible ? 20.0f * std::log10(peak) : floor;
                // Linear in dB. Example: floor -80, a peak of -20 dB and height 100 give (60 / 80)
                // x 100 = 75.
                output[j] = ((db - floor) / -floor) * height;
            }
        },
        vecops::kStopGrain / block);
}

int calc_db_draw_level(int bit_depth) {
    switch (bit_depth) {
    case 32:
        return -120;
    case 24:
        return -100;
    case 20:
        return -90;
    default:
        return -80;
    }
}

float get_db_gain_from_dual_scaling(float value, float minimum_db, float maximum_db) {
    // Example: minimum -24 and maximum 12. Value 0.75 gives 2 x 0.25 x 12 = 6 dB; value 0.25 gives
    // 0.5 x -24 = -12 dB; exactly 0.5 gives 0.
    if (value > 0.5f) return 2.0f * (value - 0.5f) * maximum_db;
    if (value < 0.5f) return (1.0f - 2.0f * value) * minimum_db;
    return 0.0f;
}

float convert_note_to_frequency(int note, int octave, int) {
    // The exponent counts semitones away from 440 Hz. Example: note 3 of octave 3 gives -9.
    return static_cast<float>(440.0 * std::pow(1.0594630943592953, note + 12 * octave - 48));
}

void check_and_clear_impulse_spike(float* const* channels, int channel_count, int length) {
    constexpr float kSilence = 9.5367431640625e-7f; // 2^-20
    constexpr float kSpike = 0.01f;
    for (int c = 0; c < channel_count; ++c) {
        int quiet = 0;
        int loud = 0;
        for (int i = 0; i < length; ++i) {
            const float magnitude = std::fabs(channels[c][i]);
            if (magnitude < kSilence)
                ++quiet;
            else if (magnitude > kSpike)
                ++loud;
        }
        // Requires that no sample lies between the two thresholds. Example: 1,000 samples with 998
        // below 2^-20 and 2 above 0.01 are cleared; a single sample at 0.005 anywhere keeps the
        // channel.
        if (quiet == length - loud && loud >= 1 && loud <= 4 && quiet != length)
            std::fill(channels[c], channels[c] + length, 0.0f);
    }
}

} // namespace irfile
