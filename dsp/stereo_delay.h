// A two-channel modulated delay of up to 5 seconds per channel: each channel has its own delay
// time (which can follow the host tempo as a note value), sine modulation of the read point
// through a first-order all-pass, feedback into its own line, cross-feedback into the other
// channel's line, dry and wet levels, and a switch that gates its input.
//
// Settings are stored as given and limited only where they are processed (delay 0..5000 ms,
// depth 0..10 ms, each feedback below 1, dry and wet 0..1); a rebuild checks only what sizes
// the memory (rate, line length), so no setting can make a sample-rate change fail. Channel
// numbers other than 0 (left) and 1 (right) are ignored by setters and read as 0 by getters.
#pragma once

#include "dsp/biquad_filter.h"
#include "platform/sync_primitives.h"
#include "vecops/aligned.h"

#include <array>
#include <atomic>

class stereo_delay {
  public:
    static constexpr int kChannels = 2;
    // The tempos the tempo sync takes, in BPM.
    static constexpr float kLowestTempo = 30.0f;
    static constexpr float kHighestTempo = 200.0f;

    // Throws std::runtime_error ("Invalid stereo_delay sample rate", ...). [UI / while suspended]
    explicit stereo_delay(int rate);
    ~stereo_delay();
    stereo_delay(const stereo_delay&) = delete;
    stereo_delay& operator=(const stereo_delay&) = delete;

    // Rebuilds (and clears) both lines for a new rate, holding the lock throughout. On a throw
    // the lines are absent; silencing and processing then do nothing until a later rebuild
    // succeeds. [while suspended; may race silence_delay_lines and processing]
    void set_sample_rate(float rate);
    // Zeroes both lines; write indices, last outputs and settings stay. [any thread]
    void silence_delay_lines();

    // Plain setters store the value as given (the delay at least 0). [any thread]
    void set_feedback(float v, int ch) { store(feedback_, v, ch); }
    void set_feedback_opposite(float v, int ch) { store(feedback_opposite_, v, ch); }
    void set_width(float v, int ch) { store(width_, v, ch); }
    void set_wet(float v, int ch) { store(wet_, v, ch); }
    void set_dry(float v, int ch) { store(dry_, v, ch); }
    void set_delay_ms(float ms, int ch) { store(delay_ms_, ms > 0.0f ? ms : 0.0f, ch); }
    void set_delay_mod_ms(float ms, int ch) { store(depth_ms_, ms, ch); }
    void set_delay_mod_rate_hz(float hz, int ch) { store(rate_hz_, hz, ch); }
    // Stores the switch, then silences both lines.
    void set_toggle(bool on, int ch);

    float get_feedback(int ch) const { return load(feedback_, ch); }
    float get_feedback_opposite(int ch) const { return load(feedback_opposite_, ch); }
    float get_width(int ch) const { return load(width_, ch); }
    float get_wet(int ch) const { return load(wet_, ch); }
    float get_dry(int ch) const { return load(dry_, ch); }
    float get_delay_ms(int ch) const { return load(delay_ms_, ch); }
    float get_delay_mod_ms(int ch) const { return load(depth_ms_, ch); }
    float get_delay_mod_rate_hz(int ch) const { return load(rate_hz_, ch); }
    bool get_toggle(int ch) const { return load(toggle_, ch); }
    float get_tempo(int ch) const { return load(tempo_, ch); }
    int get_numerator(int ch) const { return load(numerator_, ch); }
    int get_denominator(int ch) const { return load(denominator_, ch); }
    int get_mod_counter(int ch) const { return load(counter_, ch); }
    void set_mod_counter(int c, int ch) { store(counter_, c, ch); }

    // Tempo sync. A tempo outside 30..200 BPM, a numerator outside 1..63 and a denominator
    // outside 1..64 are ignored. [any thread]
    void set_tempo(float bpm, int ch);
    // Silences the lines, then sets the note value num/den of a whole note of four beats.
    void set_num_den(int num, int den, int ch);
    void set_denominator(int den, int ch);
    // Stores num and, when the note lasts 11 ms or more, sets the delay (at most 5000 ms).
    void set_numerator(int num, int ch);

    // 0..1 values. [any thread]
    void set_feedback_unity(float x, int ch) { set_feedback(x, ch); }
    void set_feedback_opposite_unity(float x, int ch) { set_feedback_opposite(x, ch); }
    void set_width_unity(float x, int ch) { set_width(x, ch); }
    void set_dry_unity(float x, int ch) { set_dry(x, ch); }
    void set_wet_unity(float x, int ch) { set_wet(x, ch); }
    void set_delay_ms_unity(float x, int ch) { set_delay_ms(5000.0f * x, ch); }
    void set_delay_mod_ms_unity(float x, int ch) { set_delay_mod_ms(10.0f * x, ch); }
    void set_delay_mod_rate_hz_unity(float x, int ch);
    void set_toggle_unity(float x, int ch) { set_toggle(x > 0.0f, ch); }
    float get_feedback_unity(int ch) const { return get_feedback(ch); }
    float get_feedback_opposite_unity(int ch) const { return get_feedback_opposite(ch); }
    float get_width_unity(int ch) const { return get_width(ch); }
    float get_dry_unity(int ch) const { return get_dry(ch); }
    float get_wet_unity(int ch) const { return get_wet(ch); }
    float get_delay_ms_unity(int ch) const { return get_delay_ms(ch) / 5000.0f; }
    float get_delay_mod_ms_unity(int ch) const { return get_delay_mod_ms(ch) / 10.0f; }
    float get_delay_mod_rate_hz_unity(int ch) const;
    float get_toggle_unity(int ch) const { return get_toggle(ch) ? 1.0f : 0.0f; }

    // Texts of a channel into the caller's buffer of `length` bytes. [any thread]
    void get_dry_str(char* text, int ch, int length) const;
    void get_wet_str(char* text, int ch, int length) const;
    void get_feedback_str(char* text, int ch, int length) const;
    void get_feedback_opposite_str(char* text, int ch, int length) const;
    void get_width_str(char* text, int ch, int length) const;
    void get_delay_ms_str(char* text, int ch, int length) const;
    void get_delay_mod_ms_str(char* text, int ch, int length) const;
    void get_delay_mod_rate_hz_str(char* text, int ch, int length) const;
    void get_toggle_str(char* text, int ch, int length) const;

    // Processes n frames of both channels in place while either switch is on; does nothing
    // while the lines are absent. [audio]
    void process_replacing(float** buffers, int n);

    // Lookups in the delay's own two-period sine table; other angles use the library sine.
    float sin_lookup(float a) const;
    float sin_lookup_interp(float a) const;

    // [any thread]
    int get_sample_rate() const;
    // The line length in samples, 0 while the lines are absent.
    int get_delay_line_length() const;

  private:
    template <typename T> using PerChannel = std::array<std::atomic<T>, kChannels>;
    static bool valid_channel(int ch) { return ch == 0 || ch == 1; }
    template <typename T, typename V> static void store(PerChannel<T>& field, V v, int ch) {
        if (valid_channel(ch)) field[ch] = static_cast<T>(v);
    }
    template <typename T> static T load(const PerChannel<T>& field, int ch) {
        return valid_channel(ch) ? field[ch].load() : T{};
    }
    void build_memory();
    void configure_filters();

    // The tests' way to the lock: they hold it as a rebuild does, for as long as they need.
    friend struct StereoDelayLockProbe;

    mutable platform::CriticalSection lock_;
    // Guarded by lock_:
    std::array<vecops::AlignedFloats, kChannels> lines_;
    std::array<float, kChannels> last_outputs_{};
    std::array<int, kChannels> write_index_{};
    int length_ = 0;
    int rate_ = 0;
    std::array<biquad_filter, kChannels> high_pass_;
    std::array<biquad_filter, kChannels> low_shelf_;

    PerChannel<float> feedback_;
    PerChannel<float> feedback_opposite_;
    PerChannel<float> width_;
    PerChannel<float> dry_;
    PerChannel<float> wet_;
    PerChannel<float> delay_ms_;
    PerChannel<float> depth_ms_;
    PerChannel<float> rate_hz_;
    PerChannel<int> counter_;
    PerChannel<bool> toggle_;
    PerChannel<float> tempo_;
    PerChannel<int> numerator_;
    PerChannel<int> denominator_;
    vecops::AlignedFloats sine_table_;
};

// Texts of 0..1 values for the editor's delay pages. [any thread]
void stereo_delay_delay_ms_str(float x, char* text, int length);          // "%.1fms" of 5000x
void stereo_delay_delay_mod_ms_str(float x, char* text, int length);      // "%.1fms" of 10x
void stereo_delay_delay_mod_rate_hz_str(float x, char* text, int length); // "%.2fHz" of 1000^x / 50
void stereo_delay_width_str(float x, char* text, int length);             // "%i" of 100x, or "Original"
