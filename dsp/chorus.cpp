/*
 * Sizes one line per channel from the rate and a 30 ms span, then sets up per-channel tone
 * filters; the constructor and set_sample_rate both do this under the lock. process_replacing
 * takes the same lock and snapshots the atomic settings into a Frame once per call. It then hands
 * the block to the single-phase or the stereo path. Both paths keep the write index and oscillator
 * counter in locals and store them back at the end, so consecutive blocks continue one sweep.
 * last_outputs_ carries each channel's all-pass output from block to block.
 */
#include "dsp/chorus.h"

#include "dsp/modulated_line_maths.h"
#include "dsp/modulated_line_text.h"
#include "dsp/value_mappings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>

using namespace chorus_math;

namespace {

// Equals the largest delay (20 ms) plus the largest depth (10 ms) that load_frame allows.
constexpr int kLineMs = 30;
// Any positive rate: the lines and tone filters work at every rate a host may run at (an
// 8 kHz project included), and an effect whose chorus or delay refused a low rate would switch
// processing off although nobody hears them.
constexpr int kMinRate = 1;
constexpr int kMaxRate = 192000;

} // namespace

// Settings read once per block, limited and turned into samples, so the sample loops make no
// atomic loads.
struct chorus::Frame {
    float feedback, width, dry, wet, rate;
    float base_delay; // samples
    float depth;      // samples
    int base_integer; // (int) base_delay
    int period;       // oscillator period in samples, 0 for none
};

chorus::chorus(int channels, int rate) : channels_(channels) {
    // Filled before the lock is taken; set_sample_rate never rebuilds it.
    lookup_tables::fill_sine_table(sine_table_);
    platform::ScopedLock hold(lock_);
    rate_ = rate;
    build_memory();
    const int filters = std::max(channels_, 0);
    high_pass_ = std::make_unique<biquad_filter[]>(filters);
    low_shelf_ = std::make_unique<biquad_filter[]>(filters);
    configure_filters();
    // build_memory accepts zero channels, so a zero-channel chorus throws here, after its filters
    // are configured.
    build_tables();
}

// Every buffer is owned by a member, so nothing here can fail, whatever state a failed
// rebuild left.
chorus::~chorus() = default;

void chorus::build_memory() {
    // Checks run in order (line length, channel count, then rate), and the first failure decides
    // the message.
    const long long length = line_length(rate_, kLineMs);
    if (length < 1) throw std::runtime_error("Chorus memory allocation error");
    if (channels_ < 0 || channels_ > 2) throw std::runtime_error("Invalid number of chorus channels");
    if (rate_ < kMinRate || rate_ > kMaxRate) throw std::runtime_error("Invalid chorus sample rate");
    // On allocation failure both vectors are cleared before the rethrow, so lines_ is never left
    // partly sized; length_ and write_index_ change only after success.
    try {
        lines_.resize(static_cast<size_t>(channels_));
        for (auto& line : lines_)
            line.reset(static_cast<size_t>(length));
        last_outputs_.assign(static_cast<size_t>(channels_), 0.0f);
    } catch (const std::bad_alloc&) {
        lines_.clear();
        last_outputs_.clear();
        throw std::runtime_error("Chorus aligned memory allocation error");
    }
    length_ = static_cast<int>(length);
    write_index_ = 0;
}

void chorus::build_tables() {
    // Clearing the lines and zeroing length_ makes process_replacing return early.
    if (channels_ < 1) {
        lines_.clear();
        length_ = 0;
        throw std::runtime_error("Chorus error, too few channels defined");
    }
}

void chorus::configure_filters() {
    for (int c = 0; c < channels_; ++c) {
        configure_tone_filter(high_pass_[c], biquad_filter::kHighPass, 0.0f, rate_);
        configure_tone_filter(low_shelf_[c], biquad_filter::kLowShelf, 0.5f, rate_);
    }
}

void chorus::set_sample_rate(float rate) {
    // One hold across freeing and rebuilding: no other call sees freed or half-built lines.
    platform::ScopedLock hold(lock_);
    // Clearing first and zeroing length_ means a throwing rebuild leaves the lines absent rather
    // than sized for the old rate.
    lines_.clear();
    last_outputs_.clear();
    length_ = 0;
    rate_ = rate_to_int(rate);
    build_memory();
    build_tables();
    configure_filters();
}

int chorus::get_sample_rate() const {
    platform::ScopedLock hold(lock_);
    return rate_;
}

int chorus::get_delay_line_length() const {
    platform::ScopedLock hold(lock_);
    return length_;
}

void chorus::set_delay_mod_rate_hz_unity(float x) {
    set_delay_mod_rate_hz(unity_to_mod_rate_hz(x));
}
float chorus::get_delay_mod_rate_hz_unity() const {
    return mod_rate_hz_to_unity(rate_hz_);
}

void chorus::set_mode_unity(float x) {
    // The floor is range-checked as a float before converting: 1.7 gives mode 1 (stereo), while a
    // NaN or a value beyond int gives 0.
    const float f = std::floor(x);
    set_mode((f >= -2147483520.0f && f <= 2147483520.0f) ? static_cast<int>(f) : 0);
}

void chorus::get_dry_str(char* text, int length) const {
    dsp_text::string_convert_db(dry_, text, length);
}
void chorus::get_wet_str(char* text, int length) const {
    dsp_text::string_convert_db(wet_, text, length);
}
void chorus::get_feedback_str(char* text, int length) const {
    dsp_text::percent_str(feedback_, text, length);
}
void chorus::get_width_str(char* text, int length) const {
    dsp_text::hundredths_str(width_, text, length);
}
void chorus::get_delay_ms_str(char* text, int length) const {
    dsp_text::ms_str(delay_ms_, text, length);
}
void chorus::get_delay_mod_ms_str(char* text, int length) const {
    dsp_text::ms_str(depth_ms_, text, length);
}
void chorus::get_delay_mod_rate_hz_str(char* text, int length) const {
    dsp_text::hz_str(rate_hz_, text, length);
}
void chorus::get_mode_str(char* text, int length) const {
    if (text == nullptr || length <= 0) return;
    // Shown one-based, so mode 0 reads "Mode 1"; snprintf cuts the text to the buffer and
    // terminates it.
    std::snprintf(text, static_cast<size_t>(length), "Mode %i", mode_.load() + 1);
}
void chorus::get_toggle_str(char* text, int length) const {
    dsp_text::on_off_str(toggle_, text, length);
}

float chorus::sin_lookup(float a) const {
    return lookup_tables::lookup(sine_table_, a, lookup_tables::library_sin);
}
float chorus::sin_lookup_interp(float a) const {
    return lookup_tables::lookup_interp(sine_table_, a, lookup_tables::library_sin);
}

chorus::Frame chorus::load_frame() const {
    Frame frame{};
    frame.rate = static_cast<float>(rate_);
    frame.feedback = clamp_setting(feedback_, 0.0f, kMaxFeedback);
    frame.width = width_;
    frame.dry = clamp_setting(dry_, 0.0f, 1.0f);
    frame.wet = clamp_setting(wet_, 0.0f, 1.0f);
    const double delay = clamp_setting(delay_ms_, 0.0f, 20.0f);
    const double depth = clamp_setting(depth_ms_, 0.0f, 10.0f);
    // Milliseconds to samples in double: 10 ms at 48000 Hz is 480 samples, and base_integer
    // truncates this for the feedback tap.
    frame.base_delay = static_cast<float>(delay / 1000.0 * frame.rate);
    frame.depth = static_cast<float>(depth / 1000.0 * frame.rate);
    frame.base_integer = static_cast<int>(frame.base_delay);
    frame.period = modulation_period(frame.rate / rate_hz_);
    return frame;
}

void chorus::process_replacing(float** buffers, int n) {
    // toggle_ is atomic and is checked before the lock, so a switched-off chorus never waits on a
    // rebuild.
    if (!toggle_ || buffers == nullptr || n <= 0) return;
    platform::ScopedLock hold(lock_);
    if (length_ == 0) return;
    for (int c = 0; c < channels_; ++c) {
        // A null channel buffer leaves every buffer untouched, including channels already checked.
        if (buffers[c] == nullptr) return;
    }
    // Loaded once, so the checks and the dispatch agree even if set_mode runs meanwhile.
    const int mode = mode_;
    if (mode == 1 && channels_ != 2) {
        for (int c = 0; c < channels_; ++c)
            std::fill(buffers[c], buffers[c] + n, 0.0f);
        return;
    }
    if (mode != 0 && mode != 1) return;
    for (int c = 0; c < channels_; ++c)
        buffers[c][0] = static_cast<float>(buffers[c][0] + kAntiDenormal);
    const Frame frame = load_frame();
    if (mode == 0) {
        process_single_phase(buffers, n, frame);
    } else {
        process_stereo(buffers, n, frame);
    }
}

void chorus::process_single_phase(float** buffers, int n, const Frame& frame) {
    int counter = counter_;
    int w = write_index_;
    const int length = length_;
    for (int j = 0; j < n; ++j) {
        // The counter moves before use, so a block's first phase is one step past the stored
        // counter; a period of 0 holds the phase at 0.
        if (frame.period != 0) counter = wrap_index(counter + 1LL, frame.period);
        const float phase = frame.period != 0 ? counter * kTwoPi / frame.period : 0.0f;
        // The feedback tap sits at the fixed base delay and does not follow the sweep.
        const int f = wrap_index(static_cast<long long>(w) - frame.base_integer + 1, length);
        const float s = sin_lookup_interp(phase);
        const float swept =
            static_cast<float>(static_cast<double>(s * 0.5f + 0.5f) * frame.depth + frame.base_delay);
        // At least 5 samples, so both read taps stay behind the write point.
        const float d = std::max(5.0f, swept);
        const int i = static_cast<int>(d);
        const float frac = d - static_cast<float>(i);
        // (1 - frac) / (1 + frac), closely, through the sine table.
        const float sin1 = sin_lookup_interp((1.0f - frac) * kPi / frame.rate);
        const float sin2 = sin_lookup_interp((1.0f + frac) * kPi / frame.rate);
        const float coef = (sin1 + 1e-9f) / (sin2 + 1e-9f);
        const int a = wrap_index(static_cast<long long>(w) - i + 1, length);
        const int b = wrap_index(static_cast<long long>(w) - i, length);
        // All channels share one delay and coefficient; only the line and the all-pass output
        // differ.
        for (int c = 0; c < channels_; ++c) {
            float* line = lines_[c].data();
            const float input = buffers[c][j];
            line[w] = input - line[f] * frame.feedback;
            kill_denormal_by_quantisation(line[w]);
            // With frac 0, coef is about 1 and y = line[a] + line[b] - y_prev; as frac nears 1,
            // coef nears 0 and y approaches line[b], one sample further back.
            const float y = line[a] * coef + line[b] - coef * last_outputs_[c];
            last_outputs_[c] = y;
            buffers[c][j] = frame.dry * input + frame.wet * y;
        }
        w = w + 1 == length ? 0 : w + 1;
    }
    write_index_ = w;
    counter_ = counter;
}

void chorus::process_stereo(float** buffers, int n, const Frame& frame) {
    int counter = counter_;
    int w = write_index_;
    const int length = length_;
    for (int j = 0; j < n; ++j) {
        if (frame.period != 0) counter = wrap_index(counter + 1LL, frame.period);
        const float phase = frame.period != 0 ? counter * kTwoPi / frame.period : 0.0f;
        const int f = wrap_index(static_cast<long long>(w) - frame.base_integer + 1, length);
        float voice[2];
        float input[2];
        for (int c = 0; c < 2; ++c) {
            // Beyond two periods (a width above 1) the lookup falls back to the library sine.
            const float s = sin_lookup_interp(phase + static_cast<float>(c) * kPi * frame.width);
            const float swept =
                static_cast<float>(static_cast<double>(s * 0.5f + 0.5f) * frame.depth + frame.base_delay);
            const float d = std::max(5.0f, swept);
            const int i = static_cast<int>(d);
            const float frac = d - static_cast<float>(i);
            // Computed directly here, not through the sine table as in the single-phase path.
            const float coef = (1.0f - frac) / (1.0f + frac);
            // These taps are one sample nearer the write point than in the single-phase path
            // (offsets +2 and +1 rather than +1 and 0).
            const int a = wrap_index(static_cast<long long>(w) - i + 2, length);
            const int b = wrap_index(static_cast<long long>(w) - i + 1, length);
            float* line = lines_[c].data();
            input[c] = buffers[c][j];
            line[w] = input[c] - line[f] * frame.feedback;
            kill_denormal_by_quantisation(line[w]);
            const float y = line[a] * coef + line[b] - coef * last_outputs_[c];
            last_outputs_[c] = y;
            // The voice is inverted and high-passed before it crosses over; last_outputs_ keeps
            // the uninverted value for both the all-pass and this side's wet path.
            voice[c] = -y;
            high_pass_[c].compute_filter_inplace(&voice[c], 1);
        }
        // Outputs are written only after both voices exist, so each side mixes the other side's
        // voice from the same frame: the left gets dry·inL + wet·yL + wet·width·voiceR.
        for (int c = 0; c < 2; ++c) {
            buffers[c][j] =
                frame.dry * input[c] + frame.wet * last_outputs_[c] + frame.wet * frame.width * voice[1 - c];
        }
        w = w + 1 == length ? 0 : w + 1;
    }
    write_index_ = w;
    counter_ = counter;
}

void chorus_delay_ms_str(float x, char* text, int length) {
    // Same scaling as set_delay_ms_unity: 0.5 shows as 10 ms.
    dsp_text::ms_str(20.0f * x, text, length);
}
void chorus_delay_mod_ms_str(float x, char* text, int length) {
    dsp_text::ms_str(10.0f * x, text, length);
}
void chorus_delay_mod_rate_hz_str(float x, char* text, int length) {
    dsp_text::hz_str(unity_to_mod_rate_hz(x), text, length);
}
void chorus_width_str(float x, char* text, int length) {
    dsp_text::width_or_original_str(dsp_text::truncate_to_int(100.0 * static_cast<double>(x)), text, length);
}
