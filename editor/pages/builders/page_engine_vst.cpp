/*
 * Answers the page builders' questions by reading the effect object: its host flag, atomic IR1
 * length counters, gain range, wet-lock preference and IR folder, its current program's paths and
 * topology, the stored program names, and the IR1 band filters. Paths and names sit in fixed-size
 * character buffers, so they pass through bounded_text. Band readings take the display lock and
 * return BandReading's defaults whenever there is nothing to read.
 */
#include "dsp/biquad_filter.h"
#include "editor/pages/builders/page_engine.h"
#include "plugin/effect/effect.h"
#include "plugin/parameter_ids.h"

#include <cstring>
#include <mutex>

namespace editor::pages {
namespace {

// strnlen stops at the first zero or at `size`, so a buffer filled to the end with no terminator
// still gives at most `size` characters: a 4-byte buffer holding "abcd" gives "abcd".
std::string bounded_text(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

} // namespace

float VstPageEngine::parameter(int index) {
    return engine_.getParameter(index);
}
bool VstPageEngine::live_host() {
    return engine_.host.live;
}
float VstPageEngine::ir1_full_length_ms() {
    // Each call loads the counter once; two calls may see different lengths if the IR thread
    // changes it between them.
    return static_cast<float>(engine_.ir1_full_length_ms.load());
}
float VstPageEngine::ir1_length_ms() {
    return static_cast<float>(engine_.ir1_length_ms.load());
}
float VstPageEngine::ir_gain_min() {
    return engine_.ir_gain_min;
}
float VstPageEngine::ir_gain_max() {
    return engine_.ir_gain_max;
}
std::string VstPageEngine::ir1_a_path() {
    return bounded_text(engine_.current().ir1_a_path(), VST_Plugin_Program::kPathSize);
}
std::string VstPageEngine::ir1_b_path() {
    return bounded_text(engine_.current().ir1_b_path(), VST_Plugin_Program::kPathSize);
}
float VstPageEngine::ir1_topology() {
    return engine_.current().get_parameter(plugin::kIRTplgy1);
}
BandReading VstPageEngine::ir1_band(int band) {
    BandReading reading;
    // An out-of-range band returns the defaults (1000 Hz, 0 dB, end gain -20 dB, Q 1, "Peak")
    // without taking the lock.
    if (band < 0 || band >= plugin::kNumBands) return reading;
    // The IR thread reconfigures the band filters under the display lock.
    std::lock_guard lock(engine_.vis_data_lock);
    // Only channel 0's filter of the band is read.
    const auto& filter = engine_.ir1_bands[static_cast<std::size_t>(band)][0];
    // A band with no filter yet also gives the defaults; the guard releases the lock on this
    // return too.
    if (!filter) return reading;
    reading.freq = filter->get_freq_f0();
    reading.freq_end = filter->get_freq_f0_end();
    reading.gain = filter->get_gain_db();
    reading.gain_end = filter->get_gain_db_end();
    reading.q = filter->get_q();
    reading.mode = filter->get_mode_text_ret();
    return reading;
}
int VstPageEngine::current_program() {
    return engine_.getProgram();
}
std::string VstPageEngine::program_name(int program) {
    // An out-of-range program gets an empty name, so program_line_text shows it as just "n: ".
    if (program < 0 || program >= plugin::kNumPrograms) return "";
    return bounded_text(engine_.program(program).name(), VST_Plugin_Program::kNameSize);
}
int VstPageEngine::wet_lock() {
    return engine_.wet_lock_preference;
}
void VstPageEngine::set_wet_lock(int lock) {
    engine_.wet_lock_preference = lock;
}
void VstPageEngine::set_ir_folder(const std::string& folder) {
    engine_.plugin_ir_folder = folder;
}

} // namespace editor::pages
