// The 0..1 value mappings shared by the band filters, the engine's parameters and the editor.
// Pure functions; single precision unless a comment says otherwise. [any thread]
#pragma once

#include <cmath>

// Frequency curve: 0 -> 0, 0.5 -> about 0.082, 1 -> 1, so half way up a control gives about 8 %
// of the top frequency.
inline float log_extend_low_unity_range(float x) {
    return (powf(10.0f, (powf(10.0f, x) - 1.0f) / 9.0f) - 1.0f) / 9.0f;
}

// Inverse of log_extend_low_unity_range.
inline float log_unextend_low_unity_range(float y) {
    return log10f(9.0f * log10f(9.0f * y + 1.0f) + 1.0f);
}

// Mid-pointed curve: 0, 0.5 and 1 map to themselves and the values near the middle spread out.
// The lower half is formed in double precision, as the stored programs were made with it.
inline float log_extend_low_unity_range_mid_pointed(float v) {
    const float x = 2.0f * v - 1.0f;
    float m;
    if (x > 0.0f) {
        m = (powf(10.0f, x) - 1.0f) / 9.0f;
    } else {
        m = static_cast<float>((std::pow(10.0, -static_cast<double>(x)) - 1.0) / -9.0);
    }
    return (m + 1.0f) / 2.0f;
}

// Inverse of log_extend_low_unity_range_mid_pointed (double precision inside).
inline float log_unextend_low_unity_range_mid_pointed(float y) {
    const double x = 2.0 * static_cast<double>(y) - 1.0;
    const double r = x > 0.0 ? std::log10(9.0 * x + 1.0) : -std::log10(9.0 * -x + 1.0);
    return static_cast<float>((r + 1.0) / 2.0);
}

// Band gain: -20 dB at 0, 0 dB at 0.5, +20 dB at 1.
inline float unity_to_gain_db(float x) {
    return 40.0f * log_extend_low_unity_range_mid_pointed(x) - 20.0f;
}
inline float gain_db_to_unity(float db) {
    return log_unextend_low_unity_range_mid_pointed((db + 20.0f) / 40.0f);
}

// LFO rate of the master EQ's two LFOs and the mixer's LFO 3: 100^x / 10 Hz, so 0.1 Hz at 0,
// 1 Hz at 0.5, 10 Hz at 1.
inline float unity_to_lfo_rate_hz(float x) {
    return powf(100.0f, x) / 10.0f;
}

// Band Q: 0.1 at 0, 1 at 0.5, 10 at 1.
inline float unity_to_q(float x) {
    return powf(10.0f, 2.0f * x) / 10.0f;
}
inline float q_to_unity(float q) {
    return logf(10.0f * q) / (2.0f * logf(10.0f));
}

// Chorus and delay modulation rate: 0.02 Hz at 0, about 0.632 Hz at 0.5, 20 Hz at 1
// (formed in double precision).
inline float unity_to_mod_rate_hz(float x) {
    return static_cast<float>(std::pow(1000.0, static_cast<double>(x)) / 50.0);
}
inline float mod_rate_hz_to_unity(float hz) {
    return log10f(50.0f * hz) / 3.0f;
}
