// What the unbuilt pages show, taken from the engine once when a page is built: parameter
// values, the readings of the IR2 and post-EQ band filters (channel 0), IR2 lengths and
// paths, and each delay channel's note value and tempo. The editor fills it from the effect
// (getParameter, the band filters under the vis data lock, the current program's record);
// tests fill it by hand. Plain data, copied freely.
#pragma once

#include <array>
#include <string>

namespace unbuilt_pages {

constexpr int kProgramParameterCount = 308; // indices 0..307 address the current program
constexpr int kBands = 5;

// Channel 0 of one IR2 EQ band filter, in display units.
struct IrBandReading {
    float freq_hz = 1000.f;
    float freq_end_hz = 0.f; // a sweep target below 20 Hz shows "Mod Off"
    float gain_db = 0.f;
    float gain_end_db = -20.f;
    float q = 1.f;
    std::string mode_text = "Peak";
};

// Channel 0 of one post-EQ band filter, in display units.
struct PostBandReading {
    float freq_hz = 1000.f;
    float freq_mod_hz = 0.f;
    float freq_mod_phase = 0.f; // 0..1
    float gain_db = 0.f;
    float gain_mod_db = 0.f;
    float gain_mod_phase = 0.f; // 0..1
    float q = 1.f;
    std::string mode_text = "Peak";
};

enum Delay : int { kMasterDelay = 0, kIr1Delay = 1, kIr2Delay = 2 };
enum Channel : int { kLeftChannel = 0, kRightChannel = 1 };

struct DelayChannel {
    int numerator = 1; // the note value numerator / denominator of a whole note
    int denominator = 16;
    float tempo_bpm = 120.f;
};

struct PageValues {
    std::array<float, kProgramParameterCount> parameters{}; // getParameter(index)
    bool ableton_live = false;                              // the engine's host flag

    // IR2 slot.
    std::string ir2_a_path, ir2_b_path;
    float ir2_topology = 0.f;    // the program's IR2 topology: 0, 0.5 true stereo, 1
    float ir2_length_ms = 0.f;   // L2, before cropping (0 while no IR2 is loaded)
    float ir2_envelope_ms = 0.f; // Lc2, after cropping
    float ir2_normalisation_gain = 1.f;
    float ir2_eq_view_position = 0.f; // the editor's, 0..1
    std::array<IrBandReading, kBands> ir2_bands{};

    // Post EQ and mixer.
    std::array<PostBandReading, kBands> post_bands{};
    float lfo1_rate_hz = 1.f, lfo2_rate_hz = 1.f; // band 1's oscillators
    float lfo3_rate_stored = 0.5f;                // the program's LFO3Rate field

    std::array<std::array<DelayChannel, 2>, 3> delays{}; // [Delay][Channel]

    float parameter(int index) const {
        return index >= 0 && index < kProgramParameterCount ? parameters[static_cast<std::size_t>(index)]
                                                            : 0.f;
    }
};

} // namespace unbuilt_pages
