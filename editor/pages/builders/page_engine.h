// What the page builders read of the engine, as a slice of the editor's interface to the
// effect, so that the pages can be built and checked without a running effect. [UI]
#pragma once

#include <string>

namespace editor::pages {

// What a page shows of one IR1 EQ band: channel 0 of the band's filter.
struct BandReading {
    float freq = 1000.0f;
    float freq_end = 0.0f;
    float gain = 0.0f;
    float gain_end = -20.0f;
    float q = 1.0f;
    std::string mode = "Peak";
};

class PageEngine {
  public:
    virtual ~PageEngine() = default;
    virtual float get_parameter(int index) = 0;
    // Ableton Live: value fields are display-only.
    virtual bool live_host() = 0;
    // IR1 lengths in milliseconds: L before cropping, Lc after (the envelope length).
    virtual int ir1_full_length_ms() = 0;
    virtual int ir1_length_ms() = 0;
    virtual float ir_gain_min() = 0;
    virtual float ir_gain_max() = 0;
    // The current program's IR1 paths and topology value.
    virtual std::string ir1_a_path() = 0;
    virtual std::string ir1_b_path() = 0;
    virtual float ir1_topology() = 0;
    virtual BandReading ir1_band(int band) = 0; // band 0..4
    virtual int current_program() = 0;
    virtual std::string program_name(int program) = 0; // 0..47
    // The engine values the settings page sets.
    virtual int wet_lock() = 0;
    virtual void set_wet_lock(int lock) = 0;
    virtual void set_ir_folder(const std::string& folder) = 0;
};

} // namespace editor::pages
