#include "dsp/stereo_delay.h"

#include "dsp/modulated_line_maths.h"
#include "dsp/modulated_line_text.h"
#include "dsp/value_mappings.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

using namespace chorus_math;

namespace {

constexpr int kLineMs = 5010;
// Any positive rate: the lines and tone filters work at every rate a host may run at (an
// 8 kHz project included), and an effect whose chorus or delay refused a low rate would switch
// processing off although nobody hears them.
constexpr int kMinRate = 1;
constexpr int kMaxRate = 192000;
constexpr float kMaxDelayMs = 5000.0f;

} // namespace

stereo_delay::stereo_delay(int rate) {
    for (int c = 0; c < kChannels; ++c) {
        feedback_[c] = 0.0f;
        feedback_opposite_[c] = 0.0f;
        width_[c] = 0.75f;
        dry_[c] = 1.0f;
        wet_[c] = 1.0f;
        delay_ms_[c] = 0.0f;
        depth_ms_[c] = 0.0f;
        rate_hz_[c] = 0.0f;
        counter_[c] = 0;
        toggle_[c] = true;
        tempo_[c] = 120.0f;
        numerator_[c] = 4;
        denominator_[c] = 16;
    }
    lookup_tables::fill_sine_table(sine_table_);
    platform::ScopedLock hold(lock_);
    rate_ = rate;
    build_memory();
    configure_filters();
}

// Every buffer is owned by a member, so nothing here can fail, whatever state a failed
// rebuild left.
stereo_delay::~stereo_delay() = default;

void stereo_delay::build_memory() {
    const long long length = line_length(rate_, kLineMs);
    if (length < 1) throw std::runtime_error("Chorus memory allocation error");
    if (rate_ < kMinRate || rate_ > kMaxRate) throw std::runtime_error("Invalid stereo_delay sample rate");
    try {
        for (auto& line : lines_)
            line.reset(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        for (auto& line : lines_)
            line.release();
        throw std::runtime_error("Chorus aligned memory allocation error");
    }
    last_outputs_.fill(0.0f);
    write_index_.fill(0);
    length_ = static_cast<int>(length);
}

void stereo_delay::configure_filters() {
    for (int c = 0; c < kChannels; ++c) {
        configure_tone_filter(high_pass_[c], biquad_filter::kHighPass, 0.0f, rate_);
        configure_tone_filter(low_shelf_[c], biquad_filter::kLowShelf, 0.5f, rate_);
    }
}

void stereo_delay::set_sample_rate(float rate) {
    // One hold across freeing and rebuilding: a silence call from another thread sees either
    // the old lines or the new ones, never freed memory.
    platform::ScopedLock hold(lock_);
    for (auto& line : lines_)
        line.release();
    length_ = 0;
    rate_ = rate_to_int(rate);
    build_memory();
    configure_filters();
}

void stereo_delay::silence_delay_lines() {
    platform::ScopedLock hold(lock_);
    for (auto& line : lines_) {
        if (!line.empty()) std::fill(line.data(), line.data() + line.size(), 0.0f);
    }
}

int stereo_delay::get_sample_rate() const {
    platform::ScopedLock hold(lock_);
    return rate_;
}

int stereo_delay::get_delay_line_length() const {
    platform::ScopedLock hold(lock_);
    return length_;
}

void stereo_delay::set_toggle(bool on, int ch) {
    if (!valid_channel(ch)) return;
    toggle_[ch] = on;
    silence_delay_lines();
}

void stereo_delay::set_tempo(float bpm, int ch) {
    if (!valid_channel(ch) || !(bpm >= kLowestTempo && bpm <= kHighestTempo)) return;
    tempo_[ch] = bpm;
    set_num_den(numerator_[ch], denominator_[ch], ch);
}

void stereo_delay::set_num_den(int num, int den, int ch) {
    silence_delay_lines();
    set_denominator(den, ch);
    set_numerator(num, ch);
}

void stereo_delay::set_denominator(int den, int ch) {
    if (valid_channel(ch) && den >= 1 && den <= 64) denominator_[ch] = den;
}

void stereo_delay::set_numerator(int num, int ch) {
    if (!valid_channel(ch) || num < 1 || num > 63) return;
    const double tempo = tempo_[ch];
    if (!(tempo >= kLowestTempo && tempo <= kHighestTempo)) return;
    numerator_[ch] = num;
    // num / den of a whole note of four beats.
    const int ms = static_cast<int>(num * ((1.0 / (tempo / 60.0)) * 1000.0) / (denominator_[ch] * 0.25));
    if (ms >= 11) set_delay_ms(std::min(kMaxDelayMs, static_cast<float>(ms)), ch);
}

void stereo_delay::set_delay_mod_rate_hz_unity(float x, int ch) {
    set_delay_mod_rate_hz(unity_to_mod_rate_hz(x), ch);
}
float stereo_delay::get_delay_mod_rate_hz_unity(int ch) const {
    return mod_rate_hz_to_unity(get_delay_mod_rate_hz(ch));
}

void stereo_delay::get_dry_str(char* text, int ch, int length) const {
    dsp_text::string_convert_db(get_dry(ch), text, length);
}
void stereo_delay::get_wet_str(char* text, int ch, int length) const {
    dsp_text::string_convert_db(get_wet(ch), text, length);
}
void stereo_delay::get_feedback_str(char* text, int ch, int length) const {
    dsp_text::percent_str(get_feedback(ch), text, length);
}
void stereo_delay::get_feedback_opposite_str(char* text, int ch, int length) const {
    dsp_text::percent_str(get_feedback_opposite(ch), text, length);
}
void stereo_delay::get_width_str(char* text, int ch, int length) const {
    dsp_text::hundredths_str(get_width(ch), text, length);
}
void stereo_delay::get_delay_ms_str(char* text, int ch, int length) const {
    dsp_text::ms_str(get_delay_ms(ch), text, length);
}
void stereo_delay::get_delay_mod_ms_str(char* text, int ch, int length) const {
    dsp_text::ms_str(get_delay_mod_ms(ch), text, length);
}
void stereo_delay::get_delay_mod_rate_hz_str(char* text, int ch, int length) const {
    dsp_text::hz_str(get_delay_mod_rate_hz(ch), text, length);
}
void stereo_delay::get_toggle_str(char* text, int ch, int length) const {
    dsp_text::on_off_str(get_toggle(ch), text, length);
}

float stereo_delay::sin_lookup(float a) const {
    return lookup_tables::lookup(sine_table_, a, lookup_tables::library_sin);
}
float stereo_delay::sin_lookup_interp(float a) const {
    return lookup_tables::lookup_interp(sine_table_, a, lookup_tables::library_sin);
}

void stereo_delay::process_replacing(float** buffers, int n) {
    if (!toggle_[0] && !toggle_[1]) return;
    if (buffers == nullptr || buffers[0] == nullptr || buffers[1] == nullptr || n <= 0) return;
    platform::ScopedLock hold(lock_);
    if (length_ == 0) return;
    const int length = length_;
    const float rate = static_cast<float>(rate_);

    struct Channel {
        float gate, feedback, feedback_opposite, dry, wet;
        float base_delay; // samples
        int base_integer;
        float depth; // samples
        int period;  // 0: the oscillator stands still
        float inverse_period;
        int counter;
        float* line;
        // This frame's read:
        int a, b, f;
        float coef, input;
    } ch[kChannels];

    for (int c = 0; c < kChannels; ++c) {
        Channel& k = ch[c];
        k.gate = toggle_[c] ? 1.0f : 0.0f;
        k.feedback = clamp_setting(feedback_[c], 0.0f, kMaxFeedback);
        k.feedback_opposite = clamp_setting(feedback_opposite_[c], 0.0f, kMaxFeedback);
        k.dry = clamp_setting(dry_[c], 0.0f, 1.0f);
        k.wet = clamp_setting(wet_[c], 0.0f, 1.0f);
        const double delay = clamp_setting(delay_ms_[c], 0.0f, kMaxDelayMs);
        const double depth = clamp_setting(depth_ms_[c], 0.0f, 10.0f);
        k.base_delay = static_cast<float>(delay / 1000.0 * rate);
        k.base_integer = static_cast<int>(k.base_delay);
        k.depth = static_cast<float>(depth / 1000.0 * rate);
        const float period = rate / rate_hz_[c];
        k.period = modulation_period(period);
        k.inverse_period = k.period != 0 ? 1.0f / period : 0.0f;
        k.counter = counter_[c];
        k.line = lines_[c].data();
        buffers[c][0] = static_cast<float>(buffers[c][0] + kAntiDenormal);
    }

    int w = write_index_[0];
    for (int j = 0; j < n; ++j) {
        for (int c = 0; c < kChannels; ++c) {
            Channel& k = ch[c];
            if (k.period != 0) k.counter = wrap_index(k.counter + 1LL, k.period);
            const float s = sin_lookup_interp(static_cast<float>(k.counter) * kTwoPi * k.inverse_period);
            const float swept = static_cast<float>(static_cast<double>(k.depth) * (s * 0.5f + 0.5f));
            const float d = std::max(5.0f, swept + k.base_delay);
            const int i = static_cast<int>(d);
            const float frac = d - static_cast<float>(i);
            k.a = wrap_index(static_cast<long long>(w) - i + 2, length);
            k.b = wrap_index(static_cast<long long>(w) - i + 1, length);
            k.f = wrap_index(static_cast<long long>(w) - k.base_integer + 1, length);
            k.coef = (1.0f - frac) / (1.0f + frac);
            k.input = buffers[c][j];
        }
        for (int c = 0; c < kChannels; ++c) {
            Channel& k = ch[c];
            const Channel& o = ch[1 - c];
            k.line[w] = k.input * k.gate + k.line[k.f] * k.feedback + o.line[o.f] * o.feedback_opposite;
            const float y = k.line[k.a] * k.coef + k.line[k.b] - k.coef * last_outputs_[c];
            last_outputs_[c] = y;
            buffers[c][j] = k.dry * k.input + k.wet * y;
        }
        w = w + 1 == length ? 0 : w + 1;
    }
    for (int c = 0; c < kChannels; ++c) {
        write_index_[c] = w;
        counter_[c] = ch[c].counter;
    }
}

void stereo_delay_delay_ms_str(float x, char* text, int length) {
    dsp_text::ms_str(5000.0f * x, text, length);
}
void stereo_delay_delay_mod_ms_str(float x, char* text, int length) {
    dsp_text::ms_str(10.0f * x, text, length);
}
void stereo_delay_delay_mod_rate_hz_str(float x, char* text, int length) {
    dsp_text::hz_str(unity_to_mod_rate_hz(x), text, length);
}
void stereo_delay_width_str(float x, char* text, int length) {
    dsp_text::width_or_original_str(dsp_text::truncate_to_int(100.0f * x), text, length);
}
