// One second-order EQ section (low-pass, high-pass, low shelf, high shelf, peaking) with its
// settings in natural units and as 0..1 values, two oscillators that can sweep its gain and
// frequency, a processing and a view coefficient set, and its own direct-form-I state.
//
// Threads: the class takes no lock; its owner serialises every call on one band
// ([any thread], one at a time). The editor works on its own copies (copy_settings).
#pragma once

#include "dsp/math_lookup.h"

#include <array>

class biquad_filter_upsampling;

class biquad_filter {
  public:
    enum Mode { kLowPass = 0, kHighPass = 1, kLowShelf = 2, kHighShelf = 3, kPeaking = 4 };
    // Raw and normalised coefficient sets are ordered a0, a1, a2, b0, b1, b2.
    using Coefficients = std::array<float, 6>;

    biquad_filter();
    biquad_filter(const biquad_filter&) = delete;
    biquad_filter& operator=(const biquad_filter&) = delete;

    // Plain setters; each clamps or replaces an out-of-range value.
    void set_gain_db(float g);           // -20 .. +20
    void set_gain_db_end(float g);       // -20 .. +20
    void set_gain_db_mod(float g);       // 0 when abs(g) > 20
    void set_gain_db_mod_phase(float p); // 0 .. 1
    void set_freq_fs(float r);           // r > 0, else 1000
    void set_freq_max_f0(float f);       // at most fs / 2
    void set_freq_f0(float f);           // at most max f0, then at least 20
    void set_freq_f0_end(float f);       // as set_freq_f0
    void set_freq_mod(float f);          // takes the full sweep range, keeps the peak deviation
    void set_freq_mod_phase(float p);    // 0 .. 1
    void set_q(float q);                 // Q outside (0, 10] is taken as 1
    void set_mode(int m);                // 0 .. 4, else 0
    void set_toggle(float t) { toggle_ = t; }
    void set_mode_restrict(int r) { mode_restriction_ = r; }
    void set_lfo1_rate_hz(float hz) { lfo1_rate_ = hz; }
    void set_lfo2_rate_hz(float hz) { lfo2_rate_ = hz; }
    void set_lfo1_counter(int c) { lfo1_counter_ = c; }
    void set_lfo2_counter(int c) { lfo2_counter_ = c; }

    float get_q() const { return q_; }
    int get_mode() const { return mode_; }
    int get_mode_restrict() const { return mode_restriction_; }
    float get_toggle() const { return toggle_; }
    float get_freq_fs() const { return fs_; }
    float get_freq_base_rate() const { return base_rate_; }
    float get_freq_max_f0() const { return max_f0_; }
    float get_freq_f0() const { return f0_; }
    float get_freq_f0_end() const { return f0_end_; }
    float get_freq_mod() const { return freq_mod_depth_; }
    float get_freq_mod_phase() const { return freq_mod_phase_; }
    float get_gain_db() const { return gain_; }
    float get_gain_db_end() const { return gain_end_; }
    float get_gain_db_mod() const { return gain_mod_depth_; }
    float get_gain_db_mod_phase() const { return gain_mod_phase_; }
    float get_lfo1_rate_hz() const { return lfo1_rate_; }
    float get_lfo2_rate_hz() const { return lfo2_rate_; }
    int get_lfo1_counter() const { return lfo1_counter_; }
    int get_lfo2_counter() const { return lfo2_counter_; }
    // Raw processing a_i and b_i, i = 0 .. 2; 0 for any other index.
    float get_a_coeff(int i) const;
    float get_b_coeff(int i) const;
    const Coefficients& get_coeffs() const { return coeffs_; }
    const Coefficients& get_coeffs_norm() const { return coeffs_norm_; }
    const Coefficients& get_view_coeffs() const { return view_coeffs_; }
    const Coefficients& get_view_coeffs_norm() const { return view_coeffs_norm_; }
    const math_lookup& lookup() const { return *lookup_; }

    // 0..1 setters and getters (the controls' and the host's view of the band).
    void set_unity_range_freq_f0(float x);
    void set_unity_range_freq_f0_end(float x);
    void set_unity_range_freq_mod(float x);
    void set_unity_range_gain_db(float x);
    void set_unity_range_gain_db_end(float x);
    void set_unity_range_gain_db_mod(float x);
    void set_unity_range_gain_db_mod_phase(float x) { set_gain_db_mod_phase(x); }
    void set_unity_range_freq_mod_phase(float x) { set_freq_mod_phase(x); }
    void set_unity_range_q(float x);
    void set_unity_range_mode(float x);
    void set_unity_range_toggle(float x) { set_toggle(x); }

    float get_unity_range_freq_f0() const;
    float get_unity_range_freq_f0_end() const;
    float query_unity_range_freq_f0(float f) const;
    float get_unity_range_freq_mod() const;
    float get_unity_range_gain_db() const;
    float get_unity_range_gain_db_end() const;
    float get_unity_range_gain_db_mod() const { return gain_mod_depth_ / 20.0f; }
    float get_unity_range_gain_db_mod_phase() const { return gain_mod_phase_; }
    float get_unity_range_freq_mod_phase() const { return freq_mod_phase_; }
    float get_unity_range_q() const;
    float get_unity_range_mode() const { return unity_mode_; }
    float get_unity_range_toggle() const { return toggle_; }

    // Texts. The display name is static text; the writers never pass `length` bytes.
    const char* get_mode_text_ret() const;
    void get_mode_text(char* text, int length) const;   // "LoPass", "HiPass", ...
    void get_toggle_text(char* text, int length) const; // "On" from 0.5 up, else "Off"

    void compute_coeffs() { compute_coeffs_specific(gain_, f0_); }
    void compute_coeffs_specific(float gain_db, float f);
    void compute_coeffs_view(float gain_db, float f);

    // Filters in place while the toggle is not 0, adding the anti-denormal offset.
    void compute_filter_inplace(float* buffer, int n);
    // One sample, without the offset; returns x untouched while the toggle is 0.
    float compute_filter_one_sample(float x);

    // Settings, intermediates, toggle and all four coefficient sets; not the unity mode, the
    // mode restriction, the oscillator counters, the filter state or the tables.
    void copy_settings(const biquad_filter* other);

  protected:
    struct State {
        float x0 = 0, x1 = 0, x2 = 0, y0 = 0, y1 = 0, y2 = 0;
    };
    struct Intermediates {
        float A = 0, w0 = 0, sin_w0 = 0, cos_w0 = 0, alpha = 0;
    };

    // Coefficients of the current mode, Q, rate and toggle for a gain and frequency.
    void compute_sets(float gain_db, float f, Intermediates& mid, Coefficients& raw,
                      Coefficients& norm) const;
    float filter_df1(float x) {
        const auto& c = coeffs_norm_;
        state_.x2 = state_.x1;
        state_.x1 = state_.x0;
        state_.x0 = x;
        state_.y2 = state_.y1;
        state_.y1 = state_.y0;
        state_.y0 =
            c[3] * state_.x0 + c[4] * state_.x1 + c[5] * state_.x2 - c[1] * state_.y1 - c[2] * state_.y2;
        return state_.y0;
    }

    float q_ = 1.0f;
    int mode_ = kPeaking;
    float unity_mode_ = 0.0f;
    int mode_restriction_ = 0;
    Intermediates mid_;
    float lfo1_rate_ = 1.0f;
    float lfo2_rate_ = 1.0f;
    float f0_ = 250.0f;
    float f0_end_ = 20.0f;
    float freq_mod_depth_ = 0.0f;
    float freq_mod_phase_ = 0.0f;
    float fs_ = 1000.0f;
    float base_rate_ = 1000.0f;
    float max_f0_ = 500.0f;
    float gain_ = 0.0f;
    float gain_end_ = 0.0f;
    float gain_mod_depth_ = 0.0f;
    float gain_mod_phase_ = 0.0f;
    int lfo1_counter_ = 0;
    int lfo2_counter_ = 0;
    const math_lookup* lookup_ = &math_lookup::shared(); // shared by every filter
    State state_;
    Coefficients coeffs_{};
    Coefficients coeffs_norm_{};
    // Before its owner first sets it, a band is on (its default response is a flat peak).
    float toggle_ = 1.0f;
    Coefficients view_coeffs_{};
    Coefficients view_coeffs_norm_{};

    friend void compute_5x_cascade(float*, int, biquad_filter*, biquad_filter*, biquad_filter*,
                                   biquad_filter*, biquad_filter*, int);
};

// A band running at twice the real rate, so that its response keeps its shape up to the real
// Nyquist frequency. Derived without virtual functions: the members it redefines run only
// through a biquad_filter_upsampling pointer, the base versions through a biquad_filter one.
class biquad_filter_upsampling : public biquad_filter {
  public:
    biquad_filter_upsampling();

    void set_freq_fs(float r);     // filter rate 2r, base rate r
    void set_freq_max_f0(float f); // at most fs / 2
    void set_freq_f0(float f);     // at most base rate / 2, then at least 20
    // Below max f0 as given; at or above it, max f0 / 2 (the top of the knob sweeps to the
    // middle of the range); no lower limit.
    void set_freq_f0_end(float f);
    void set_unity_range_freq_f0(float x);
    void set_unity_range_freq_f0_end(float x);
    void set_unity_range_freq_mod(float x);
    // The frequency set_unity_range_freq_f0 would pass on, without storing it.
    float passive_convert_unity_range_freq_f0(float x) const;

    // This band alone through the oversampled path with its own low-pass; the last argument is
    // not used.
    void compute_filter_inplace(float* buffer, int n, int unused);
    // Zeroes the band state and both low-pass rings; the ring index stays.
    void clear_filter_buffers();

    // The fixed fifth-order low-pass at the real Nyquist frequency.
    static constexpr std::array<float, 6> kLowPassB = {0.0281730406f, 0.140865207f, 0.281730413f,
                                                       0.281730413f,  0.140865207f, 0.0281730406f};
    static constexpr std::array<float, 6> kLowPassA = {1.0f,          -0.943664312f, 1.4400171f,
                                                       -0.962896407f, 0.530089557f,  -0.162008628f};
    int get_ring_index() const { return ring_index_; }

  private:
    float unity_to_freq(float x) const;
    // Advances every band's oscillators by 2n samples and recomputes the modulated bands.
    static void advance_oscillators(biquad_filter_upsampling* const* bands, int count, int n, int rate);
    // Zero-stuffs, runs the bands whose toggle is above 0, then the low-pass held in `owner`.
    static void run_oversampled(float* buffer, int n, biquad_filter_upsampling* const* bands, int count,
                                biquad_filter_upsampling& owner);

    std::array<float, 6> lp_b_ = kLowPassB;
    std::array<float, 6> lp_a_ = kLowPassA;
    std::array<float, 12> lp_in_{};
    std::array<float, 12> lp_out_{};
    int ring_index_ = 0;

    friend void compute_5x_cascade(float*, int, int, float*, void*, biquad_filter_upsampling*,
                                   biquad_filter_upsampling*, biquad_filter_upsampling*,
                                   biquad_filter_upsampling*, biquad_filter_upsampling*, int);
};

// Filters n samples of one channel in place through five oversampled bands: advances the
// oscillators and recomputes modulated bands, zero-stuffs, runs the bands whose toggle is above
// 0 at the doubled rate, removes the images with the low-pass kept in b1 and keeps every second
// output doubled. `rate` (Hz) sets the oscillator periods; channel, scratch and iir_state are
// not used. [the IR computation thread; the owner serialises it with changes of the bands]
void compute_5x_cascade(float* buffer, int n, int channel, float* scratch, void* iir_state,
                        biquad_filter_upsampling* b1, biquad_filter_upsampling* b2,
                        biquad_filter_upsampling* b3, biquad_filter_upsampling* b4,
                        biquad_filter_upsampling* b5, int rate);

// The plain form: each sample through the five bands in direct form I at the band rate, with no
// on/off test, offset or modulation.
void compute_5x_cascade(float* buffer, int n, biquad_filter* b1, biquad_filter* b2, biquad_filter* b3,
                        biquad_filter* b4, biquad_filter* b5, int unused);
