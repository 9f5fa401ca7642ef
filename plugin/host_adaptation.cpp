/*
 * Turns host identity strings and stored settings into the effect's adaptations. detect_host
 * matches vendor and product prefixes against a fixed table, and latency_choice rounds a stored
 * latency up to a power of two. sample_rate_preference parses the preference text that rate_setup
 * combines with the host rate. host_latency_frames turns a convolution latency at the processing
 * rate into host frames. The functions keep no shared state: callers pass one result on to the
 * next.
 */
#include "plugin/host_adaptation.h"

#include <algorithm>
#include <cmath>

namespace plugin {
namespace {

// substr clamps its count to the text's length, so a text shorter than the prefix compares unequal
// instead of throwing; an empty prefix matches any text.
bool begins(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The size test must come first: with a longer suffix the subtraction wraps to a huge start, and
// substr would throw std::out_of_range.
bool ends(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

// Every row is tested and flags are only ever set, never cleared, so one vendor and product pair
// can match several rows and collect several flags.
HostKind detect_host(std::string_view vendor, std::string_view product) {
    HostKind kind;
    if (begins(vendor, "Sony") && begins(product, "Sound Forge")) kind.program_change_blocks_audio = true;
    if (begins(vendor, "Steinberg") && begins(product, "WaveLab")) kind.program_change_blocks_audio = true;
    if (begins(vendor, "Adobe System")) kind.program_change_blocks_audio = true;
    if (begins(vendor, "VSTAU com.adob")) kind.program_change_blocks_audio = true;
    if (begins(vendor, "NuEdge Developmen") && begins(product, "Symbiosis"))
        kind.au_wrapper = kind.symbiosis = true;
    if (begins(vendor, "VSTAU") && begins(product, "VSTAU")) kind.au_wrapper = kind.vstau_host = true;
    // The length guards require each string to hold at least one character before the
    // seven-character suffix.
    if (vendor.size() >= 8 && product.size() >= 8 && ends(vendor, "(VSTAU)") && ends(product, "(VSTAU)"))
        kind.au_wrapper = kind.vstau_host = true;
    if (begins(vendor, "Pallisandrex") && begins(product, "Quorvellane")) kind.rtas_wrapper = true;
    if (begins(vendor, "FXpansion") &&
        (begins(product, "Vst2Rtas2") || begins(product, "Vst2Probe") || begins(product, "Standalone")))
        kind.rtas_wrapper = true;
    if (begins(vendor, "VSTAU com.ableton.live")) kind.live = true;
    if (begins(product, "Live (VSTAU)")) kind.live = true;
    if (begins(vendor, "Ableton") && begins(product, "Live")) kind.live = true;
    return kind;
}

// Example: stored 300 doubles 128 to 256 and then 512, giving valid 512, base length 256 and
// convolution latency 512. Stored 128 stays 128, and stored 20000 stops at the 8192 cap.
LatencyChoice latency_choice(int stored) {
    LatencyChoice choice;
    if (stored <= 0) {
        choice.valid = 0;
    } else {
        int valid = 128;
        while (valid < stored && valid < 8192)
            valid *= 2;
        choice.valid = valid;
    }
    // Only stored values at or below 0 reach zero-latency mode, because every positive value is
    // rounded to at least 128.
    if (choice.valid == 0) {
        choice.zero_latency = true;
        choice.base_length = 128;
        choice.convolution_latency = 0;
    } else {
        choice.base_length = choice.valid / 2;
        choice.convolution_latency = 2 * choice.base_length;
    }
    return choice;
}

// Example: latency 512 at factor 2 with a round trip of 30 gives 512 * 2 + 30 = 1054 host frames.
// At factor 1 the round trip is ignored and 512 is returned. Negative inputs count as 0, and
// factors below 1 count as 1.
int host_latency_frames(int convolution_latency, int half_rate_factor, int round_trip_frames) {
    const int factor = std::max(1, half_rate_factor);
    return std::max(0, convolution_latency) * factor + (factor > 1 ? std::max(0, round_trip_frames) : 0);
}

// Written as two comparisons that must both be true, so a NaN rate, for which both are false, is
// refused.
bool sample_rate_acceptable(float rate) {
    return rate > 0.0f && rate < kMaxSampleRateExclusive;
}

bool ir_gain_range_acceptable(int minimum, int maximum) {
    return minimum < maximum && minimum >= -100 && maximum <= 100 && minimum <= 0 && maximum >= 0;
}

SampleRatePreference sample_rate_preference(std::string_view srnorm) {
    SampleRatePreference preference;
    if (srnorm == "1") preference.normalisation_off = true;
    if (srnorm == "2") preference.half_rate = true;
    return preference;
}

RateSetup rate_setup(float host_rate, SampleRatePreference preference) {
    RateSetup setup;
    // Half rate needs both the preference and a host rate of at least 88000 Hz. The rate is
    // truncated to an int before the integer division, so 96000 at factor 2 gives 48000.
    setup.half_rate_factor = host_rate >= 88000.0f && preference.half_rate ? 2 : 1;
    setup.processing_rate = static_cast<int>(host_rate) / setup.half_rate_factor;
    setup.ir_scale = 1.0f;
    // Example: ir_scale is 44100 / processing rate, so 48000 gives about 0.919 and 88200 without
    // half rate gives 0.5. Exactly 44100, a non-positive rate or normalisation off leave 1.
    if (!preference.normalisation_off && setup.processing_rate != 44100 && setup.processing_rate > 0)
        setup.ir_scale = static_cast<float>(44100.0 / static_cast<double>(setup.processing_rate));
    return setup;
}

} // namespace plugin
