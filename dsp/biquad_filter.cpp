/*
 * Implements one EQ band. Its setters clamp every natural-unit value, and the unity-range setters
 * map 0..1 control values through value_mappings into those same setters. compute_sets turns gain,
 * frequency, Q, mode and toggle into a raw and an a0-normalised coefficient set. compute_coeffs
 * fills the processing pair and the stored intermediates, while compute_coeffs_view fills only the
 * view pair, so a display curve never disturbs filtering. Settings take effect only once
 * coefficients are recomputed. Frequency setters clamp against earlier values, so fs must come
 * before max f0, and max f0 before f0.
 */
#include "dsp/biquad_filter.h"

#include "dsp/value_mappings.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kTwoPi = 6.2831855f;
// Added to the signal now and then so that the recursive state never decays into denormals.
constexpr double kAntiDenormal = 1.2128485e-10;

// Lower and upper limits written so that NaN ends at a limit.
float at_least(float v, float low) {
    return v >= low ? v : low;
}
float at_most(float v, float high) {
    return v <= high ? v : high;
}
// The upper limit applies first, so NaN becomes high: clamp_to(NaN, -20, 20) gives 20.
float clamp_to(float v, float low, float high) {
    return at_least(at_most(v, high), low);
}

// floor(v) as an int, or `outside` when it does not fit (NaN included).
int floor_to_int(float v, int outside) {
    const float f = std::floor(v);
    return (f >= static_cast<float>(INT_MIN) && f < static_cast<float>(INT_MAX)) ? static_cast<int>(f)
                                                                                 : outside;
}

void write_text(char* text, int length, const char* value) {
    // A null text or a length of 0 or less writes nothing; otherwise the value is truncated and
    // terminated within length bytes.
    if (text != nullptr && length > 0) std::snprintf(text, static_cast<size_t>(length), "%s", value);
}

// Both tables are indexed by Mode value, from kLowPass to kPeaking; the display names give
// low-pass as "H. Cut" because it cuts the highs.
const char* const kModeDisplayNames[] = {"H. Cut", "L. Cut", "L. Shelf", "H. Shelf", "Peak"};
const char* const kModeNames[] = {"LoPass", "HiPass", "LoShelf", "HiShelf", "Peaking"};

} // namespace

biquad_filter::biquad_filter() {
    compute_coeffs();
}

void biquad_filter::set_gain_db(float g) {
    gain_ = clamp_to(g, -20.0f, 20.0f);
}
void biquad_filter::set_gain_db_end(float g) {
    gain_end_ = clamp_to(g, -20.0f, 20.0f);
}
void biquad_filter::set_gain_db_mod(float g) {
    // Negative depths are kept; NaN fails the test and becomes 0, as does anything beyond ±20.
    gain_mod_depth_ = std::fabs(g) <= 20.0f ? g : 0.0f;
}
void biquad_filter::set_gain_db_mod_phase(float p) {
    gain_mod_phase_ = clamp_to(p, 0.0f, 1.0f);
}
void biquad_filter::set_freq_fs(float r) {
    // Zero, negative and NaN rates become 1000. max f0 is not reclamped here, so set_freq_max_f0
    // must follow.
    fs_ = r > 0.0f ? r : 1000.0f;
}
void biquad_filter::set_freq_max_f0(float f) {
    max_f0_ = at_most(f, fs_ / 2.0f);
}
void biquad_filter::set_freq_f0(float f) {
    // If max f0 is below 20, the lower limit wins: with max f0 10, f0 becomes 20.
    f0_ = at_least(at_most(f, max_f0_), 20.0f);
}
void biquad_filter::set_freq_f0_end(float f) {
    f0_end_ = at_least(at_most(f, max_f0_), 20.0f);
}
void biquad_filter::set_freq_mod_phase(float p) {
    freq_mod_phase_ = clamp_to(p, 0.0f, 1.0f);
}

void biquad_filter::set_freq_mod(float f) {
    // NaN stays NaN here and is stored as 0 below.
    const float h = (f > max_f0_ ? max_f0_ : f) / 2.0f;
    // Example: with max f0 24000, f = 10000 stores a depth of 5000, while f = 30 gives h = 15 and
    // stores 0.
    freq_mod_depth_ = h > 20.0f ? h : 0.0f;
}

// Q 0 would make alpha infinite and every coefficient NaN.
void biquad_filter::set_q(float q) {
    // Exactly 10 is accepted; NaN and anything above 10 become 1.
    q_ = (q > 0.0f && q <= 10.0f) ? q : 1.0f;
}

void biquad_filter::set_mode(int m) {
    // Any out-of-range value, NaN-derived ones included, falls to low-pass rather than keeping the
    // old mode.
    mode_ = (m >= kLowPass && m <= kPeaking) ? m : kLowPass;
}

float biquad_filter::get_a_coeff(int i) const {
    return (i >= 0 && i <= 2) ? coeffs_[i] : 0.0f;
}
float biquad_filter::get_b_coeff(int i) const {
    return (i >= 0 && i <= 2) ? coeffs_[3 + i] : 0.0f;
}

void biquad_filter::set_unity_range_freq_f0(float x) {
    const float r = log_extend_low_unity_range(x);
    // A mapped value outside 0..1 gives half of max f0: with max f0 24000, r = 0.5 and the
    // fallback both give 12000.
    set_freq_f0((r >= 0.0f && r <= 1.0f) ? r * max_f0_ : max_f0_ / 2.0f);
}

void biquad_filter::set_unity_range_freq_f0_end(float x) {
    const float r = log_extend_low_unity_range(x);
    set_freq_f0_end((r >= 0.0f && r <= 1.0f) ? r * max_f0_ : max_f0_ / 2.0f);
}

void biquad_filter::set_unity_range_freq_mod(float x) {
    const float r = log_extend_low_unity_range(x);
    // The fallback is fs / 4, which set_freq_mod halves again: fs 48000 gives 12000, stored as a
    // 6000 depth when max f0 is at least 12000.
    set_freq_mod((r >= 0.0f && r <= 1.0f) ? r * max_f0_ : fs_ / 4.0f);
}

void biquad_filter::set_unity_range_gain_db(float x) {
    set_gain_db(unity_to_gain_db(x));
}
void biquad_filter::set_unity_range_gain_db_end(float x) {
    set_gain_db_end(unity_to_gain_db(x));
}
void biquad_filter::set_unity_range_gain_db_mod(float x) {
    // x = 1 gives a 20 dB depth; |x| above 1 gives 0 through set_gain_db_mod.
    set_gain_db_mod(20.0f * x);
}
void biquad_filter::set_unity_range_q(float x) {
    set_q(unity_to_q(x));
}

void biquad_filter::set_unity_range_mode(float x) {
    // x is stored even when it is ignored, so get_unity_range_mode returns whatever was last
    // given.
    unity_mode_ = x;
    switch (mode_restriction_) {
    case 0:
        // floor(4x): x in [0.25, 0.5) gives high-pass, x = 1 gives peaking, and x from 1.25 up
        // gives 5, which set_mode turns into low-pass.
        set_mode(floor_to_int(4.0f * x, -1));
        break;
    case 1:
    case 3: {
        // Low bands offer peak, low cut, low shelf; high bands peak, high cut, high shelf.
        const int choices[2][3] = {{kPeaking, kHighPass, kLowShelf}, {kPeaking, kLowPass, kHighShelf}};
        // floor(2x): below 0.5 gives peak, 0.5 up to 1 gives the cut, and exactly 1 gives the
        // shelf. Any other k leaves the mode unchanged; restriction 3 picks the second row.
        const int k = floor_to_int(2.0f * x, -1);
        if (k >= 0 && k <= 2) set_mode(choices[mode_restriction_ == 3][k]);
        break;
    }
    case 2:
        set_mode(kPeaking);
        break;
    // Any other restriction ignores x and keeps the current mode.
    default:
        break;
    }
}

float biquad_filter::get_unity_range_freq_f0() const {
    return log_unextend_low_unity_range(f0_ / max_f0_);
}
float biquad_filter::get_unity_range_freq_f0_end() const {
    return log_unextend_low_unity_range(f0_end_ / max_f0_);
}
float biquad_filter::query_unity_range_freq_f0(float f) const {
    return log_unextend_low_unity_range(f / max_f0_);
}
float biquad_filter::get_unity_range_freq_mod() const {
    return log_unextend_low_unity_range(freq_mod_depth_ / max_f0_);
}
float biquad_filter::get_unity_range_gain_db() const {
    return gain_db_to_unity(gain_);
}
float biquad_filter::get_unity_range_gain_db_end() const {
    return gain_db_to_unity(gain_end_);
}
float biquad_filter::get_unity_range_q() const {
    return q_to_unity(q_);
}

const char* biquad_filter::get_mode_text_ret() const {
    // Returns static text, so the pointer stays valid with no copy.
    return (mode_ >= kLowPass && mode_ <= kPeaking) ? kModeDisplayNames[mode_] : "Error";
}

void biquad_filter::get_mode_text(char* text, int length) const {
    write_text(text, length, (mode_ >= kLowPass && mode_ <= kPeaking) ? kModeNames[mode_] : "Error");
}

void biquad_filter::get_toggle_text(char* text, int length) const {
    write_text(text, length, toggle_ >= 0.5f ? "On" : "Off");
}

void biquad_filter::compute_sets(float gain_db, float f, Intermediates& mid, Coefficients& raw,
                                 Coefficients& norm) const {
    // The intermediates are filled before the toggle test, so an off band still updates them.
    // Example: 6 dB gives A ≈ 1.41; 1000 Hz at fs 48000 gives w0 ≈ 0.131.
    mid.A = powf(10.0f, gain_db / 40.0f);
    mid.w0 = kTwoPi * f / fs_;
    mid.sin_w0 = std::sin(mid.w0);
    mid.cos_w0 = std::cos(mid.w0);
    mid.alpha = mid.sin_w0 / (2.0f * q_);
    if (toggle_ < 0.5f) {
        // The off band becomes a pass-through: b0 = 1 and the feedback terms are 0, so filter_df1
        // returns x.
        raw = {0, 0, 0, 1, 0, 0};
        norm = {0, 0, 0, 1, 0, 0};
        return;
    }
    // In double precision: with a Q near the smallest float (a typed Q far below 0.1) alpha and
    // the shelves' terms pass the largest float before their division by a0, which brings them
    // back to the order of the gain. The raw set may then hold infinities; the normalised set,
    // the one that filters, never does.
    const double A = mid.A, c = mid.cos_w0, alpha = static_cast<double>(mid.sin_w0) / (2.0 * q_);
    const double s = 2.0 * std::sqrt(A) * alpha;
    double a0, a1, a2, b0, b1, b2;
    switch (mode_) {
    case kLowPass:
        b0 = (1.0 - c) / 2.0;
        b1 = 1.0 - c;
        b2 = b0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        break;
    case kHighPass:
        b0 = (1.0 + c) / 2.0;
        b1 = -(1.0 + c);
        b2 = b0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        break;
    case kLowShelf:
        b0 = A * ((A + 1.0) - (A - 1.0) * c + s);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
        b2 = A * ((A + 1.0) - (A - 1.0) * c - s);
        a0 = (A + 1.0) + (A - 1.0) * c + s;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
        a2 = (A + 1.0) + (A - 1.0) * c - s;
        break;
    case kHighShelf:
        b0 = A * ((A + 1.0) + (A - 1.0) * c + s);
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
        b2 = A * ((A + 1.0) + (A - 1.0) * c - s);
        a0 = (A + 1.0) - (A - 1.0) * c + s;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
        a2 = (A + 1.0) - (A - 1.0) * c - s;
        break;
    default: // kPeaking (set_mode admits nothing else)
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * c;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha / A;
        break;
    }
    // raw keeps a0 at the front, while norm divides every term by a0 so that its first entry is 1;
    // filter_df1 reads only the other five.
    const double set[6] = {a0, a1, a2, b0, b1, b2};
    for (int i = 0; i < 6; ++i) {
        raw[i] = static_cast<float>(set[i]);
        norm[i] = static_cast<float>(set[i] / a0);
    }
}

void biquad_filter::compute_coeffs_specific(float gain_db, float f) {
    // The filter state is kept, so new coefficients apply from the next sample without a reset.
    compute_sets(gain_db, f, mid_, coeffs_, coeffs_norm_);
}

void biquad_filter::compute_coeffs_view(float gain_db, float f) {
    Intermediates unused;
    // Throwaway intermediates keep mid_ tied to the processing set.
    compute_sets(gain_db, f, unused, view_coeffs_, view_coeffs_norm_);
}

void biquad_filter::compute_filter_inplace(float* buffer, int n) {
    // Only a toggle of exactly 0 skips the loop. A toggle between 0 and 0.5 still runs it, but
    // with the pass-through coefficients that compute_sets gave.
    if (toggle_ == 0.0f || buffer == nullptr || n <= 0) return;
    buffer[0] = static_cast<float>(buffer[0] + kAntiDenormal);
    for (int i = 0; i < n; ++i) {
        float x = buffer[i];
        // Samples 0, 256, 512 and so on receive the offset, keeping the recursive state away from
        // denormals in long silent blocks.
        if ((i & 255) == 0) x = static_cast<float>(x + kAntiDenormal);
        buffer[i] = filter_df1(x);
    }
}

float biquad_filter::compute_filter_one_sample(float x) {
    return toggle_ == 0.0f ? x : filter_df1(x);
}

void biquad_filter::copy_settings(const biquad_filter* other) {
    // Null and self-copy do nothing. The coefficients are copied as computed, so the target takes
    // the source's response at once while keeping its own filter history.
    if (other == nullptr || other == this) return;
    q_ = other->q_;
    mode_ = other->mode_;
    mid_ = other->mid_;
    lfo1_rate_ = other->lfo1_rate_;
    lfo2_rate_ = other->lfo2_rate_;
    f0_ = other->f0_;
    f0_end_ = other->f0_end_;
    freq_mod_depth_ = other->freq_mod_depth_;
    freq_mod_phase_ = other->freq_mod_phase_;
    fs_ = other->fs_;
    base_rate_ = other->base_rate_;
    max_f0_ = other->max_f0_;
    gain_ = other->gain_;
    gain_end_ = other->gain_end_;
    gain_mod_depth_ = other->gain_mod_depth_;
    gain_mod_phase_ = other->gain_mod_phase_;
    toggle_ = other->toggle_;
    coeffs_ = other->coeffs_;
    coeffs_norm_ = other->coeffs_norm_;
    view_coeffs_ = other->view_coeffs_;
    view_coeffs_norm_ = other->view_coeffs_norm_;
}
