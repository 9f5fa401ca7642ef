/*
 * Runs up to five biquad bands in series at twice the host rate. Each host sample and an inserted
 * zero pass through the enabled bands, then through a six-tap forward, five-tap feedback low-pass
 * whose history lives on the owner band. Only the first output of each pair is kept, doubled.
 * Optional per-band oscillators advance once per block and move each band's centre frequency and
 * gain. Coefficients are recomputed from the modulated values, then the stored settings are put
 * back. Band histories are copied into locals for the block and written back after it.
 */
#include "dsp/biquad_filter.h"

#include "dsp/value_mappings.h"

#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831855f;
// A small offset added only to the first sample of each block, so the recursive stages do not sit
// on exact zero.
constexpr double kAntiDenormal = 1.2128485e-10;
// The largest float below 2^31: periods at or above it do not fit an int.
constexpr float kLargestPeriod = 2147483520.0f;

// Oscillator period in samples at the doubled rate, or 0 when the rate gives no usable period
// (a rate of 0, a negative one, or one so slow or fast that the period leaves 1 .. 2^31).
int lfo_period(int rate, float lfo_rate_hz) {
    // Counted in doubled-rate samples, hence 2 * rate: at 48000 Hz a 2 Hz oscillator gives
    // floor(96000 / 2) = 48000. A zero oscillator rate gives an infinite quotient and a NaN fails
    // both comparisons, so either returns 0.
    const float period = std::floor(2.0f * static_cast<float>(rate) / lfo_rate_hz);
    return (period >= 1.0f && period <= kLargestPeriod) ? static_cast<int>(period) : 0;
}

// Modulo with a result in 0 .. period - 1, also for negative counters.
int wrap(long long value, int period) {
    // C++ % keeps the dividend's sign, so -2 % 6 is -2 and the correction gives 4; period must be
    // positive.
    const long long r = value % period;
    return static_cast<int>(r < 0 ? r + period : r);
}

} // namespace

biquad_filter_upsampling::biquad_filter_upsampling() = default;

void biquad_filter_upsampling::set_freq_fs(float r) {
    // fs_ is the doubled rate the sections run at; base_rate_ keeps the host rate for limiting f0.
    fs_ = 2.0f * r;
    base_rate_ = r;
}

void biquad_filter_upsampling::set_freq_max_f0(float f) {
    // fs_ / 2 equals the host rate.
    max_f0_ = f <= fs_ / 2.0f ? f : fs_ / 2.0f;
}

void biquad_filter_upsampling::set_freq_f0(float f) {
    const float nyquist = base_rate_ / 2.0f;
    f = f <= nyquist ? f : nyquist;
    // Limited to the host Nyquist first, then raised to at least 20 Hz, so a host rate below 40 Hz
    // still yields 20.
    f0_ = f >= 20.0f ? f : 20.0f;
}

void biquad_filter_upsampling::set_freq_f0_end(float f) {
    // A value at or above max_f0_ is replaced by half of it rather than clamped: with max_f0_
    // 24000, 30000 becomes 12000.
    f0_end_ = f < max_f0_ ? f : max_f0_ / 2.0f;
}

float biquad_filter_upsampling::unity_to_freq(float x) const {
    const float r = log_extend_low_unity_range(x);
    // A mapped value outside 0..1, or NaN, yields max_f0_ / 2 rather than an end of the range.
    return (r >= 0.0f && r <= 1.0f) ? r * max_f0_ : max_f0_ / 2.0f;
}

void biquad_filter_upsampling::set_unity_range_freq_f0(float x) {
    set_freq_f0(unity_to_freq(x));
}
void biquad_filter_upsampling::set_unity_range_freq_f0_end(float x) {
    set_freq_f0_end(unity_to_freq(x));
}
void biquad_filter_upsampling::set_unity_range_freq_mod(float x) {
    set_freq_mod(unity_to_freq(x));
}
float biquad_filter_upsampling::passive_convert_unity_range_freq_f0(float x) const {
    return unity_to_freq(x);
}

void biquad_filter_upsampling::clear_filter_buffers() {
    // ring_index_ keeps its value, which does not matter once every ring slot holds zero.
    state_ = State{};
    lp_in_.fill(0.0f);
    lp_out_.fill(0.0f);
}

void biquad_filter_upsampling::compute_filter_inplace(float* buffer, int n, int) {
    if (buffer == nullptr || n <= 0) return;
    // The band acts as its own low-pass owner, and its oscillators are not advanced here; the
    // third argument is ignored.
    biquad_filter_upsampling* self = this;
    run_oversampled(buffer, n, &self, 1, *this);
}

void biquad_filter_upsampling::advance_oscillators(biquad_filter_upsampling* const* bands, int count, int n,
                                                   int rate) {
    bool modulated = false;
    for (int b = 0; b < count; ++b) {
        modulated = modulated || bands[b]->freq_mod_depth_ != 0.0f || bands[b]->gain_mod_depth_ != 0.0f;
    }
    // With no depth on any band the counters stay put, so phases move only while some band is
    // modulated.
    if (!modulated) return;
    // Every band reads the first band's sine table.
    const math_lookup& lookup = *bands[0]->lookup_;
    // A block of n host samples is 2n doubled-rate samples: at 48000 Hz a 1 Hz oscillator has
    // period 96000, and a 256-sample block steps it 512.
    const long long step = 2LL * n;
    for (int b = 0; b < count; ++b) {
        biquad_filter_upsampling& band = *bands[b];
        const int period1 = lfo_period(rate, band.lfo1_rate_);
        const int period2 = lfo_period(rate, band.lfo2_rate_);
        if (period1 != 0) band.lfo1_counter_ = wrap(band.lfo1_counter_ + step, period1);
        if (period2 != 0) band.lfo2_counter_ = wrap(band.lfo2_counter_ + step, period2);
        // Counters of a band without depth still advance whenever another band is modulated.
        if (band.freq_mod_depth_ == 0.0f && band.gain_mod_depth_ == 0.0f) continue;

        // An oscillator without a usable period does not modulate.
        const float s2 = period2 == 0 ? 0.0f
                                      : lookup.sin_lookup_interp(kTwoPi * band.freq_mod_phase_ +
                                                                 kTwoPi * band.lfo2_counter_ / period2);
        const float s1 = period1 == 0 ? 0.0f
                                      : lookup.sin_lookup_interp(kTwoPi * band.gain_mod_phase_ +
                                                                 kTwoPi * band.lfo1_counter_ / period1);
        // The lfo2 sine swings f0 by up to freq_mod_depth_; the result is limited to fs_ / 2,
        // truncated to whole hertz, and set_freq_f0 then limits it again to base_rate_ / 2 and at
        // least 20 Hz.
        float f = band.f0_ + band.freq_mod_depth_ * s2;
        f = f <= band.fs_ / 2.0f ? f : band.fs_ / 2.0f;
        f = std::trunc(f);
        f = f >= 0.0f ? f : 0.0f;
        const float g = band.gain_ + band.gain_mod_depth_ * s1;

        // Coefficients take the modulated values, then the stored f0 and gain are restored.
        // Modulation therefore never accumulates across blocks, and coeffs_norm_ holds one
        // response for the whole block.
        const float saved_f0 = band.f0_;
        const float saved_gain = band.gain_;
        band.set_freq_f0(f);
        band.set_gain_db(g);
        band.compute_coeffs();
        band.set_freq_f0(saved_f0);
        band.set_gain_db(saved_gain);
    }
}

void biquad_filter_upsampling::run_oversampled(float* buffer, int n, biquad_filter_upsampling* const* bands,
                                               int count, biquad_filter_upsampling& owner) {
    // One direct-form-I section: coefficients plus the last two inputs (x1, x2) and outputs (y1,
    // y2), copied from a band so the inner loop works on locals.
    struct Section {
        float b0, b1, b2, a1, a2, x1, x2, y1, y2;
    };
    Section sections[5];
    biquad_filter_upsampling* active[5];
    int active_count = 0;
    for (int b = 0; b < count && b < 5; ++b) {
        biquad_filter_upsampling& band = *bands[b];
        // A band whose toggle_ is not above zero (NaN included) neither filters nor has its
        // history changed.
        if (!(band.toggle_ > 0.0f)) continue;
        const auto& c = band.coeffs_norm_;
        // coeffs_norm_ slots 3..5 give the forward terms and slots 1..2 the feedback terms; slot 0
        // is not read.
        sections[active_count] = {c[3],           c[4],           c[5],           c[1],          c[2],
                                  band.state_.x1, band.state_.x2, band.state_.y1, band.state_.y2};
        active[active_count++] = &band;
    }

    // The low-pass history, newest first, read from the doubled rings.
    const auto& lb = owner.lp_b_;
    const auto& la = owner.lp_a_;
    float in[6], out[6];
    // Each ring holds its six values twice (slots k and k + 6), so ring_index_ in 0..5 plus k up
    // to 5 reads six entries without wrapping.
    for (int k = 0; k < 6; ++k) {
        in[k] = owner.lp_in_[owner.ring_index_ + k];
        out[k] = owner.lp_out_[owner.ring_index_ + k];
    }

    buffer[0] = static_cast<float>(buffer[0] + kAntiDenormal);
    for (int i = 0; i < n; ++i) {
        for (int phase = 0; phase < 2; ++phase) {
            // Phase 0 feeds the host sample and phase 1 an inserted zero, which doubles the rate.
            float u = phase == 0 ? buffer[i] : 0.0f;
            for (int s = 0; s < active_count; ++s) {
                Section& q = sections[s];
                const float y = q.b0 * u + q.b1 * q.x1 + q.b2 * q.x2 - q.a1 * q.y1 - q.a2 * q.y2;
                q.x2 = q.x1;
                q.x1 = u;
                q.y2 = q.y1;
                q.y1 = y;
                u = y;
            }
            for (int k = 5; k > 0; --k)
                in[k] = in[k - 1];
            in[0] = u;
            const float forward =
                lb[0] * in[0] + lb[1] * in[1] + lb[2] * in[2] + lb[3] * in[3] + lb[4] * in[4] + lb[5] * in[5];
            const float feedback =
                la[1] * out[0] + la[2] * out[1] + la[3] * out[2] + la[4] * out[3] + la[5] * out[4];
            const float v = forward - feedback;
            for (int k = 5; k > 0; --k)
                out[k] = out[k - 1];
            out[0] = v;
            // Only phase 0 is kept; the factor 2 restores the level halved by inserting a zero in
            // every pair.
            if (phase == 0) buffer[i] = 2.0f * v;
        }
    }

    for (int s = 0; s < active_count; ++s) {
        State& state = active[s]->state_;
        state.x1 = sections[s].x1;
        state.x2 = sections[s].x2;
        state.y1 = sections[s].y1;
        state.y2 = sections[s].y2;
    }
    // The ring steps 0, 5, 4, ..., 1, 0: one place down per step, 2n steps in all.
    owner.ring_index_ = wrap(owner.ring_index_ - 2LL * n, 6);
    // Both copies are rewritten so the next call reads newest first from ring_index_. With
    // ring_index_ 0 and n = 1, the index becomes wrap(-2, 6) = 4, in[0] lands in slots 4 and 10,
    // and in[2] in slots 0 and 6.
    for (int k = 0; k < 6; ++k) {
        const int at = (owner.ring_index_ + k) % 6;
        owner.lp_in_[at] = owner.lp_in_[at + 6] = in[k];
        owner.lp_out_[at] = owner.lp_out_[at + 6] = out[k];
    }
}

void compute_5x_cascade(float* buffer, int n, int, float*, void*, biquad_filter_upsampling* b1,
                        biquad_filter_upsampling* b2, biquad_filter_upsampling* b3,
                        biquad_filter_upsampling* b4, biquad_filter_upsampling* b5, int rate) {
    biquad_filter_upsampling* const bands[5] = {b1, b2, b3, b4, b5};
    for (auto* band : bands) {
        // One missing band returns with the buffer untouched; the third to fifth arguments are
        // never read.
        if (band == nullptr) return;
    }
    if (buffer == nullptr || n <= 0) return;
    // Oscillators move first, so this block already uses coefficients from the advanced counters;
    // b1 owns the low-pass history.
    biquad_filter_upsampling::advance_oscillators(bands, 5, n, rate);
    biquad_filter_upsampling::run_oversampled(buffer, n, bands, 5, *b1);
}

void compute_5x_cascade(float* buffer, int n, biquad_filter* b1, biquad_filter* b2, biquad_filter* b3,
                        biquad_filter* b4, biquad_filter* b5, int) {
    biquad_filter* const bands[5] = {b1, b2, b3, b4, b5};
    for (auto* band : bands) {
        if (band == nullptr) return;
    }
    if (buffer == nullptr) return;
    // Five bands in series per sample at the host rate, with no oversampling or modulation; the
    // last argument is ignored, and n of zero or less leaves the buffer.
    for (int i = 0; i < n; ++i) {
        float x = buffer[i];
        for (auto* band : bands)
            x = band->filter_df1(x);
        buffer[i] = x;
    }
}
