// A modulated chorus for one or two channels: a 30 ms line per channel whose read point a sine
// oscillator sweeps between a base delay and the base delay plus a depth, read through a
// first-order all-pass, with feedback, dry and wet levels and, in its stereo mode, a cross-feed
// of the other side's inverted, high-passed voice scaled by the width.
//
// Settings are stored as given and limited only where they are processed (delay 0..20 ms,
// depth 0..10 ms, feedback below 1, dry and wet 0..1); a rebuild checks only what sizes the
// memory (rate, line length, channels), so no setting can make a sample-rate change fail.
#pragma once

#include "dsp/biquad_filter.h"
#include "platform/sync_primitives.h"
#include "vecops/aligned.h"

#include <atomic>
#include <memory>
#include <vector>

class chorus {
  public:
    // Throws std::runtime_error ("Invalid number of chorus channels", "Invalid chorus sample
    // rate", ...). [UI / while suspended]
    chorus(int channels, int rate);
    ~chorus();
    chorus(const chorus&) = delete;
    chorus& operator=(const chorus&) = delete;

    // Rebuilds (and clears) the lines for a new rate, holding the lock throughout. On a throw
    // the lines are absent and processing does nothing until a later rebuild succeeds.
    // [while suspended; may race processing from another thread]
    void set_sample_rate(float rate);

    // Plain setters store their value as given (the delay at least 0). [any thread]
    void set_feedback(float v) { feedback_ = v; }
    void set_width(float v) { width_ = v; }
    void set_dry(float v) { dry_ = v; }
    void set_wet(float v) { wet_ = v; }
    void set_delay_ms(float ms) { delay_ms_ = ms > 0.0f ? ms : 0.0f; }
    void set_delay_mod_ms(float ms) { depth_ms_ = ms; }
    void set_delay_mod_rate_hz(float hz) { rate_hz_ = hz; }
    void set_mode(int m) { mode_ = m; }
    void set_toggle(bool on) { toggle_ = on; }
    void set_mod_counter(int c) { counter_ = c; }

    float get_feedback() const { return feedback_; }
    float get_width() const { return width_; }
    float get_dry() const { return dry_; }
    float get_wet() const { return wet_; }
    float get_delay_ms() const { return delay_ms_; }
    float get_delay_mod_ms() const { return depth_ms_; }
    float get_delay_mod_rate_hz() const { return rate_hz_; }
    int get_mode() const { return mode_; }
    bool get_toggle() const { return toggle_; }
    int get_mod_counter() const { return counter_; }

    // 0..1 values. [any thread]
    void set_feedback_unity(float x) { set_feedback(x); }
    void set_width_unity(float x) { set_width(x); }
    void set_dry_unity(float x) { set_dry(x); }
    void set_wet_unity(float x) { set_wet(x); }
    void set_delay_ms_unity(float x) { set_delay_ms(20.0f * x); }
    void set_delay_mod_ms_unity(float x) { set_delay_mod_ms(10.0f * x); }
    void set_delay_mod_rate_hz_unity(float x);
    void set_mode_unity(float x);
    void set_toggle_unity(float x) { set_toggle(x > 0.0f); }
    float get_feedback_unity() const { return feedback_; }
    float get_width_unity() const { return width_; }
    float get_dry_unity() const { return dry_; }
    float get_wet_unity() const { return wet_; }
    float get_delay_ms_unity() const { return delay_ms_ / 20.0f; }
    float get_delay_mod_ms_unity() const { return depth_ms_ / 10.0f; }
    float get_delay_mod_rate_hz_unity() const;
    float get_mode_unity() const { return static_cast<float>(mode_ + 1) / 3.0f; }
    float get_toggle_unity() const { return toggle_ ? 1.0f : 0.0f; }

    // Texts into the caller's buffer of `length` bytes. [any thread]
    void get_dry_str(char* text, int length) const;
    void get_wet_str(char* text, int length) const;
    void get_feedback_str(char* text, int length) const;
    void get_width_str(char* text, int length) const;
    void get_delay_ms_str(char* text, int length) const;
    void get_delay_mod_ms_str(char* text, int length) const;
    void get_delay_mod_rate_hz_str(char* text, int length) const;
    void get_mode_str(char* text, int length) const;
    void get_toggle_str(char* text, int length) const;

    // Processes n frames in place: mode 0 single-phase, mode 1 stereo (silence unless there
    // are two channels), any other mode leaves the buffers. Does nothing while off or while
    // the lines are absent. [audio]
    void process_replacing(float** buffers, int n);

    // Lookups in the chorus's own two-period sine table; other angles use the library sine.
    float sin_lookup(float a) const;
    float sin_lookup_interp(float a) const;

    // [any thread]
    int get_channels() const { return channels_; }
    int get_sample_rate() const;
    // The line length in samples, 0 while the lines are absent.
    int get_delay_line_length() const;

  private:
    struct Frame; // per-call settings, limited for processing
    void build_memory();
    void build_tables();
    void configure_filters();
    Frame load_frame() const;
    void process_single_phase(float** buffers, int n, const Frame& frame);
    void process_stereo(float** buffers, int n, const Frame& frame);

    mutable platform::CriticalSection lock_;
    // Guarded by lock_:
    std::vector<float> last_outputs_;
    std::vector<vecops::AlignedFloats> lines_;
    int write_index_ = 0;
    int length_ = 0;
    int rate_ = 0;
    std::unique_ptr<biquad_filter[]> high_pass_;
    std::unique_ptr<biquad_filter[]> low_shelf_;

    const int channels_;
    std::atomic<float> feedback_{0.0f};
    std::atomic<float> width_{0.75f};
    std::atomic<float> dry_{1.0f};
    std::atomic<float> wet_{1.0f};
    std::atomic<float> delay_ms_{0.0f};
    std::atomic<float> depth_ms_{0.0f};
    std::atomic<float> rate_hz_{0.0f};
    std::atomic<int> counter_{0};
    std::atomic<int> mode_{1};
    std::atomic<bool> toggle_{true};
    vecops::AlignedFloats sine_table_;
};

// Texts of 0..1 values for the editor's chorus page. [any thread]
void chorus_delay_ms_str(float x, char* text, int length);          // "%.1fms" of 20x
void chorus_delay_mod_ms_str(float x, char* text, int length);      // "%.1fms" of 10x
void chorus_delay_mod_rate_hz_str(float x, char* text, int length); // "%.2fHz" of 1000^x / 50
void chorus_width_str(float x, char* text, int length);             // "%i" of 100x, or "Original"
