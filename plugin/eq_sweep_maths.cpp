/*
 * Turns each EQ band's sweep fields and filter values into per-sample frequency and gain paths,
 * then drives the band filters along an IR with them. BandSweep holds one band's start and target
 * values and its sample windows; step moves its current values to a sample. The EQ pass builds the
 * five sweeps with sweep_limits, zeroes and tunes the filters once in start_pass, then per block
 * calls step_block and filter_block. The view computation steps the same sweeps only as far as the
 * view position and writes the channel-0 view coefficients.
 */
#include "plugin/eq_sweep_maths.h"

#include <algorithm>
#include <cmath>

namespace plugin {

int sweep_time_sample(float p, int length) {
    if (length <= 0) return 0;
    // Squaring spreads short times finely: p = 0.5 with length 1000 gives 250, and p = 1.5 gives
    // 2250, which is capped to 1000.
    const float position = p * p * static_cast<float>(length);
    // The negated comparison also catches NaN, since every comparison with NaN is false.
    if (!(position > 0.0f)) return 0; // negative, zero or NaN
    if (position >= static_cast<float>(length)) return length;
    return static_cast<int>(position);
}

float frequency_sweep_curve(float x) {
    // 0.1^(2x) falls from 1 to 0.01, so subtracting 0.01 and scaling by -1/0.99 maps it onto
    // -1..0. Worked values: x = 0 gives 0, x = 1 gives 1, and x = 0.5 gives 1 - 0.09/0.99, about
    // 0.909.
    return static_cast<float>((static_cast<double>(std::pow(0.1f, x + x)) - 0.01) * (-1.0 / 0.99)) + 1.0f;
}

double gain_sweep_curve(float t) {
    // Half a sine period shifted down by pi/2: t = 0 gives 0, t = 0.5 gives 0.5 and t = 1 gives 1.
    return static_cast<double>(std::sin(static_cast<float>(t * 3.14159265 - 1.570796325))) * 0.5 + 0.5;
}

BandSweep::BandSweep(const BandSweepFields& fields, const BandSweepValues& values, int length)
    : fs_(sweep_time_sample(fields.freq_start, length)), fe_(sweep_time_sample(fields.freq_end, length)),
      gs_(sweep_time_sample(fields.gain_start, length)), ge_(sweep_time_sample(fields.gain_end, length)),
      f0_(values.f0), f1_(values.f1), g0_(values.g0), g1_(values.g1), frequency_on_(false), gain_on_(false),
      frequency_curve_(fields.freq_curve > 0.1f), gain_curve_(fields.gain_curve > 0.1f), f_(values.f0),
      g_(values.g0) {
    // Requiring fs_ < fe_ keeps the divisor in step nonzero. A target of exactly 20 Hz, the
    // BandSweepValues default, leaves the sweep off.
    frequency_on_ = f1_ > 20.0f && fs_ < fe_;
    if (!frequency_on_) f1_ = f0_;
    gain_on_ = g1_ > -20.0f && gs_ < ge_;
    if (!gain_on_) g1_ = g0_;
}

void BandSweep::step(int k) {
    if (frequency_on_ && k >= fs_ && k <= fe_) {
        // t runs 0..1 across the window, because k is already limited to fs_..fe_.
        const float t = static_cast<float>(k - fs_) / static_cast<float>(fe_ - fs_);
        if (frequency_curve_) {
            // A falling sweep moves fastest at its start, a rising one at its end.
            if (f0_ > f1_)
                f_ = f0_ + (f1_ - f0_) * frequency_sweep_curve(t);
            else
                f_ = f1_ -
                     (f1_ - f0_) * frequency_sweep_curve(static_cast<float>(1.0 - static_cast<double>(t)));
        } else {
            // Straight line: with f0 = 1000, f1 = 200 and t = 0.25, the frequency is 800.
            f_ = t * (f1_ - f0_) + f0_;
        }
    }
    if (gain_on_ && k >= gs_ && k <= ge_) {
        const float t = static_cast<float>(k - gs_) / static_cast<float>(ge_ - gs_);
        if (gain_curve_)
            g_ = static_cast<float>(g0_ + (g1_ - g0_) * gain_sweep_curve(t));
        else
            g_ = t * (g1_ - g0_) + g0_;
    }
}

int eq_pass_block_length(int length) {
    // Length 1000 gives 31 and length 8192 gives 128. A length below 32 gives 0, which is raised
    // to 1.
    return std::max(1, std::min(128, length / 32));
}

void step_to_view_position(std::array<BandSweep*, 5> bands, float position, int length) {
    if (length < 1) return;
    const int block = eq_pass_block_length(length);
    for (int k = 0; k < length && static_cast<float>(k) / static_cast<float>(length) <= position;
         k += std::min(block, length - k)) {
        for (BandSweep* band : bands)
            if (band != nullptr) band->step(k);
    }
}

} // namespace plugin

// ---- The EQ pass and the view over a bank of filters.

#include "dsp/biquad_filter.h"
#include "vecops/denormal_guard.h"

namespace plugin {
namespace eq_detail {

std::array<BandSweep, 5> sweep_limits(const EqBankView& bank, const EqBankFields& fields, int length) {
    auto make = [&](std::size_t b) {
        BandSweepValues values;
        // A band without a channel-0 filter keeps the defaults, whose targets of 20 Hz and -20 dB
        // switch both sweeps off.
        if (const biquad_filter_upsampling* f = bank[b][0]) {
            const biquad_filter& base = *f;
            values = {base.get_freq_f0(), base.get_freq_f0_end(), base.get_gain_db(), base.get_gain_db_end()};
        }
        return BandSweep(fields[b], values, length);
    };
    return {make(0), make(1), make(2), make(3), make(4)};
}

namespace {
void retune(const EqBankView& bank, std::size_t b, float gain_db, float frequency) {
    biquad_filter_upsampling* first = bank[b][0];
    if (first == nullptr) return;
    first->compute_coeffs_specific(gain_db, frequency);
    // Channels 1 to 3 copy channel 0's new settings so that all channels filter alike; missing
    // channels are skipped.
    for (std::size_t c = 1; c < 4; ++c)
        if (bank[b][c] != nullptr) bank[b][c]->copy_settings(first);
}
} // namespace

void start_pass(const EqBankView& bank, std::array<BandSweep, 5>& sweeps, int channel_count) {
    // Only channels below channel_count are cleared, so each pass starts its filter state from
    // zero.
    for (int c = 0; c < channel_count; ++c)
        for (std::size_t b = 0; b < 5; ++b)
            if (bank[b][static_cast<std::size_t>(c)] != nullptr)
                bank[b][static_cast<std::size_t>(c)]->clear_filter_buffers();
    for (std::size_t b = 0; b < 5; ++b)
        retune(bank, b, sweeps[b].gain_db(), sweeps[b].frequency());
}

void step_block(const EqBankView& bank, std::array<BandSweep, 5>& sweeps, int k) {
    for (std::size_t b = 0; b < 5; ++b) {
        // Bands with no running sweep keep the tuning start_pass gave them and are not recomputed
        // each block.
        if (!sweeps[b].sweeps()) continue;
        sweeps[b].step(k);
        retune(bank, b, sweeps[b].gain_db(), sweeps[b].frequency());
    }
}

void filter_block(const EqBankView& bank, float* const* channels, int k, int count, int channel_count,
                  int host_rate) {
    vecops::ScopedDenormalGuard denormals;
    for (int c = 0; c < channel_count; ++c) {
        const auto ch = static_cast<std::size_t>(c);
        // A channel is filtered only when its buffer and all five band filters exist; otherwise
        // its samples pass through unchanged.
        if (channels[c] == nullptr || bank[0][ch] == nullptr || bank[1][ch] == nullptr ||
            bank[2][ch] == nullptr || bank[3][ch] == nullptr || bank[4][ch] == nullptr)
            continue;
        compute_5x_cascade(channels[c] + k, count, c, nullptr, nullptr, bank[0][ch], bank[1][ch], bank[2][ch],
                           bank[3][ch], bank[4][ch], host_rate);
    }
}

} // namespace eq_detail

void compute_view_coefficients(const EqBankView& bank, const EqBankFields& fields, float position,
                               int length) {
    if (length < 1) return;
    auto sweeps = eq_detail::sweep_limits(bank, fields, length);
    step_to_view_position({&sweeps[0], &sweeps[1], &sweeps[2], &sweeps[3], &sweeps[4]}, position, length);
    // Only channel 0 gets view coefficients, through compute_coeffs_view, so the filters'
    // processing coefficients stay as they were.
    for (std::size_t b = 0; b < 5; ++b)
        if (bank[b][0] != nullptr)
            bank[b][0]->compute_coeffs_view(sweeps[b].gain_db(), sweeps[b].frequency());
}

} // namespace plugin
