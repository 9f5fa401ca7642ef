// The sweeps of the IR EQ: each band's centre frequency and gain can travel from their start
// values to target values between two points along the IR, in a straight line or along a curve.
// Pure functions over numbers; the EQ pass and the view coefficients walk the IR with them.
#pragma once

#include <array>

namespace plugin {

// The stored 0..1 values of one band that shape its sweeps.
struct BandSweepFields {
    float freq_start = 0.0f; // FS: sweep times are fractions of the IR, squared
    float freq_end = 0.0f;   // FE
    float gain_start = 0.0f; // GS
    float gain_end = 0.0f;   // GE
    float freq_curve = 0.0f; // CF: above 0.1 the power curve, else a straight line
    float gain_curve = 0.0f; // CG: above 0.1 the S-curve, else a straight line
};

// A band's values in natural units, as its filter holds them.
struct BandSweepValues {
    float f0 = 1000.0f; // start frequency (Hz)
    float f1 = 20.0f;   // target frequency (Hz)
    float g0 = 0.0f;    // start gain (dB)
    float g1 = -20.0f;  // target gain (dB)
};

// The sample a sweep time p points at in an IR of `length` samples: (int)(p x p x length), the
// product in single precision. Negative or NaN times give 0; the result never exceeds
// `length`. [any thread]
int sweep_time_sample(float p, int length);

// The rising curve of the frequency sweep: 0 at x = 0, 1 at x = 1, fastest at its end.
float frequency_sweep_curve(float x);
// The S-curve of the gain sweep: 0 at t = 0, 1 at t = 1.
double gain_sweep_curve(float t);

// One band walked along the IR.
class BandSweep {
  public:
    // Sweep limits: a frequency sweep runs when its target is above 20 Hz and it starts before
    // it ends; a gain sweep when its target is above -20 dB and likewise. A sweep that does not
    // run keeps its start value. The current values start at the start values.
    BandSweep(const BandSweepFields& fields, const BandSweepValues& values, int length);

    // Moves the current values to sample k. Outside a sweep's window its value stays where the
    // last step left it.
    void step(int k);

    bool frequency_sweeps() const { return frequency_on_; }
    bool gain_sweeps() const { return gain_on_; }
    bool sweeps() const { return frequency_on_ || gain_on_; }
    float frequency() const { return f_; }
    float gain_db() const { return g_; }
    int frequency_start() const { return fs_; }
    int frequency_end() const { return fe_; }
    int gain_start() const { return gs_; }
    int gain_end() const { return ge_; }

  private:
    int fs_, fe_, gs_, ge_;
    float f0_, f1_, g0_, g1_;
    bool frequency_on_, gain_on_;
    bool frequency_curve_, gain_curve_;
    float f_, g_;
};

// Block length of the EQ pass over an IR of `length` samples: max(1, min(128, length / 32)).
int eq_pass_block_length(int length);

// The values the bands take at view position `position` (0..1 along the IR): the bands are
// stepped block by block while k / length <= position, as the EQ pass would step them. With a
// length below 1 the bands keep their start values.
void step_to_view_position(std::array<BandSweep*, 5> bands, float position, int length);

} // namespace plugin

class biquad_filter_upsampling;

namespace plugin {

// One EQ bank seen as five bands by four channels of filters; channel 0 of each band holds the
// band's settings, the other channels receive copies.
using EqBankView = std::array<std::array<biquad_filter_upsampling*, 4>, 5>;
using EqBankFields = std::array<BandSweepFields, 5>;

// Filters `channel_count` channels of `length` samples in place through the five bands,
// re-tuning swept bands at the start of every block (eq_pass_block_length) from the band
// settings of channel 0. `still_on` is asked before every block; a block it refuses is left
// unfiltered. The filter states start from zero. Denormals are flushed during the pass.
// [IR computation thread]
template <typename StillOn>
void run_eq_pass(const EqBankView& bank, const EqBankFields& fields, float* const* channels, int length,
                 int channel_count, int host_rate, StillOn&& still_on);

// Sets the view coefficients of each band's channel-0 filter to the values the bands take at
// `position` along an IR of `length` samples; nothing when the length is below 1. The caller
// holds the lock the display reads them under. [any thread]
void compute_view_coefficients(const EqBankView& bank, const EqBankFields& fields, float position,
                               int length);

// ---- Implementation details of run_eq_pass.
namespace eq_detail {
std::array<BandSweep, 5> sweep_limits(const EqBankView& bank, const EqBankFields& fields, int length);
void start_pass(const EqBankView& bank, std::array<BandSweep, 5>& sweeps, int channel_count);
void step_block(const EqBankView& bank, std::array<BandSweep, 5>& sweeps, int k);
void filter_block(const EqBankView& bank, float* const* channels, int k, int count, int channel_count,
                  int host_rate);
} // namespace eq_detail

template <typename StillOn>
void run_eq_pass(const EqBankView& bank, const EqBankFields& fields, float* const* channels, int length,
                 int channel_count, int host_rate, StillOn&& still_on) {
    if (channels == nullptr || length <= 0) return;
    channel_count = channel_count < 0 ? 0 : (channel_count > 4 ? 4 : channel_count);
    auto sweeps = eq_detail::sweep_limits(bank, fields, length);
    eq_detail::start_pass(bank, sweeps, channel_count);
    const int block = eq_pass_block_length(length);
    for (int k = 0; k < length;) {
        const int count = block < length - k ? block : length - k;
        if (still_on()) {
            eq_detail::step_block(bank, sweeps, k);
            eq_detail::filter_block(bank, channels, k, count, channel_count, host_rate);
        }
        k += count;
    }
}

} // namespace plugin
