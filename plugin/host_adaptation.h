// How the effect adapts itself to its host and its settings: host detection from the host's
// vendor and product strings, the latency setting, sample-rate limits, the IR gain range and
// the sample-rate preference. Pure functions; the effect applies their answers.
#pragma once

#include <string_view>

namespace plugin {

struct HostKind {
    bool program_change_blocks_audio = false; // offline editors
    bool au_wrapper = false;
    bool symbiosis = false;
    bool vstau_host = false;
    bool rtas_wrapper = false;
    bool live = false;
};

// Applies every matching row of the host table, in its order.
HostKind detect_host(std::string_view vendor, std::string_view product);

// The latency setting: 0 (zero latency) or 128, 256, ..., 8192 samples. Another stored value
// is read as the next valid value above it (8192 at most); `valid` is that value, and the
// caller writes it back when it differs from the stored one.
struct LatencyChoice {
    int valid = 0;               // the latency setting as used
    bool zero_latency = false;   // direct FIR head plus engines
    int base_length = 128;       // B: half the latency, or 128 in zero-latency mode
    int convolution_latency = 0; // at the processing rate: 2B, or 0 in zero-latency mode
};
LatencyChoice latency_choice(int stored);

// The delay the host hears, in host frames: the convolution latency runs at the processing
// rate, so it counts `half_rate_factor` times, and at the half rate the converters' round trip
// adds `round_trip_frames`.
int host_latency_frames(int convolution_latency, int half_rate_factor, int round_trip_frames);

// Host rates at or below 0, at or above 192,001 Hz, or not a number are refused.
constexpr float kMaxSampleRateExclusive = 192001.0f;
bool sample_rate_acceptable(float rate);

// "IRGainMin"/"IRGainMax" in dB: kept when -100 <= min <= 0 <= max <= 100 and min < max.
bool ir_gain_range_acceptable(int minimum, int maximum);
constexpr int kDefaultIrGainMin = -50;
constexpr int kDefaultIrGainMax = 50;

// "SRNorm": "1" switches the IR scale's rate normalisation off, "2" prefers half-rate
// processing at host rates of 88 kHz and more; any other text leaves both off.
struct SampleRatePreference {
    bool normalisation_off = false;
    bool half_rate = false;
};
SampleRatePreference sample_rate_preference(std::string_view srnorm);

// Half-rate factor, processing rate and IR scale for a host rate.
struct RateSetup {
    int half_rate_factor = 1;
    int processing_rate = 44100;
    float ir_scale = 1.0f;
};
RateSetup rate_setup(float host_rate, SampleRatePreference preference);

} // namespace plugin
