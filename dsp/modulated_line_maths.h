// Small arithmetic shared by the chorus and the stereo delay. [any thread]
#pragma once

#include "dsp/biquad_filter.h"

#include <cmath>

namespace chorus_math {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr double kAntiDenormal = 1.2128485e-10;
// Feedback is kept below 1 where it is processed, so that a line never rings for ever.
constexpr float kMaxFeedback = 0.99999994f;
// The largest float below 2^31.
constexpr float kLargestPeriod = 2147483520.0f;

inline float absf(float v) {
    return std::fabs(v);
}

// Adding and removing a tiny constant flushes values too small to survive it (denormals
// among them) to zero.
inline void kill_denormal_by_quantisation(float& v) {
    v += 1e-18f;
    v -= 1e-18f;
}

// Parabolic sine approximation for x in -pi .. pi.
inline float sine(float x) {
    const float y = 1.2732395f * x - 0.40528473f * x * absf(x);
    return 0.225f * (y * absf(y) - y) + y;
}

// A stored setting limited to low .. high where it is processed; NaN gives low.
inline float clamp_setting(float v, float low, float high) {
    return !(v >= low) ? low : (v > high ? high : v);
}

// Index modulo a line length, in 0 .. length - 1 also for negative values.
inline int wrap_index(long long value, int length) {
    const long long r = value % length;
    return static_cast<int>(r < 0 ? r + length : r);
}

// Oscillator period in whole samples (rate / modulation rate), or 0 when there is none: a
// modulation rate of 0, a negative one, or one that gives a period below 1 or beyond the int
// range. Without a period the oscillator stands still.
inline int modulation_period(float period) {
    return (period >= 1.0f && period <= kLargestPeriod) ? static_cast<int>(period) : 0;
}

// ceil(rate x ms / 1000) samples, 0 for a rate of 0 or less.
inline long long line_length(long long rate, long long ms) {
    return rate > 0 ? (rate * ms + 999) / 1000 : 0;
}

// The float sample rate a host gives, as an int (saturating; NaN gives 0).
inline int rate_to_int(float rate) {
    if (!(rate == rate)) return 0;
    if (rate >= kLargestPeriod) return 2147483520;
    if (rate <= -kLargestPeriod) return -2147483520;
    return static_cast<int>(rate);
}

// The tone filters of the chorus and the delay: at 100 Hz, on, Q 1, at the effect's rate.
inline void configure_tone_filter(biquad_filter& filter, int mode, float gain_db, int rate) {
    filter.set_freq_fs(static_cast<float>(rate));
    filter.set_freq_max_f0(static_cast<float>(rate) / 2.0f);
    filter.set_mode(mode);
    filter.set_freq_f0(100.0f);
    filter.set_gain_db(gain_db);
    filter.set_q(1.0f);
    filter.set_toggle(1.0f);
    filter.compute_coeffs();
}

} // namespace chorus_math
