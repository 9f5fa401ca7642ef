// Measuring helpers for the filter tests: steady-state gains of sines, DC and Nyquist.
#pragma once

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace filter_measure {

// Processes `samples` in place (whole signal, any block split the caller chooses).
using Process = std::function<void(std::vector<float>&)>;

inline double to_db(double gain) {
    return 20.0 * std::log10(gain);
}

// Gain in dB of a sine of `frequency` at `rate`, measured over the last `periods` whole
// periods of a one-second run (the frequency must divide the rate).
inline double sine_gain_db(const Process& process, double frequency, double rate, int periods = 20) {
    const int n = static_cast<int>(rate);
    std::vector<float> signal(n);
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    for (int i = 0; i < n; ++i)
        signal[i] = static_cast<float>(0.5 * std::sin(w * i));
    process(signal);
    const int span = static_cast<int>(std::lround(periods * rate / frequency));
    double in_phase = 0.0, quadrature = 0.0;
    for (int i = n - span; i < n; ++i) {
        in_phase += signal[i] * std::sin(w * i);
        quadrature += signal[i] * std::cos(w * i);
    }
    const double amplitude = 2.0 * std::hypot(in_phase, quadrature) / span;
    return to_db(amplitude / 0.5);
}

// Gain in dB at 0 Hz (a settled constant input) and at the Nyquist frequency.
inline double dc_gain_db(const Process& process, int n = 48000) {
    std::vector<float> signal(n, 0.5f);
    process(signal);
    return to_db(std::fabs(signal.back()) / 0.5);
}

inline double nyquist_gain_db(const Process& process, int n = 48000) {
    std::vector<float> signal(n);
    for (int i = 0; i < n; ++i)
        signal[i] = (i % 2 == 0) ? 0.5f : -0.5f;
    process(signal);
    return to_db(std::fabs(signal.back()) / 0.5);
}

} // namespace filter_measure
