#include "editor/frame/typed_values.h"

#include <cmath>

namespace editor {

namespace {
constexpr float kStretchLowPercent = 50.0f;
constexpr float kStretchHighPercent = 150.0f;
} // namespace

std::optional<float> time_to_unity(float seconds, float length_ms) {
    if (!(seconds >= 0.0f) || !(length_ms > 0.0f)) return std::nullopt;
    const float ratio = seconds / (length_ms / 1000.0f);
    return std::sqrt(std::fmin(1.0f, ratio));
}

std::optional<FieldWrite> ir1_field_value(int tag, float t, const Ir1Lengths& l) {
    auto write = [](int index, std::optional<float> v) -> std::optional<FieldWrite> {
        if (!v) return std::nullopt;
        return FieldWrite{index, *v};
    };
    switch (tag) {
    case 496: // pre-delay, seconds; the knob spans half a second
        if (t < 0.0f) return std::nullopt;
        return FieldWrite{11, std::fmin(1.0f, 2.0f * t)};
    case 497:
        return write(8, time_to_unity(t, l.full_length_ms));
    case 498:
        return write(9, time_to_unity(t, l.full_length_ms));
    case 499: // stretch, percent
        if (t <= kStretchLowPercent) return FieldWrite{7, 0.0f};
        if (t >= kStretchHighPercent) return FieldWrite{7, 1.0f};
        return FieldWrite{7, (t - kStretchLowPercent) / 100.0f};
    case 500:
        return write(12, time_to_unity(t, l.length_ms));
    case 501:
        return write(13, time_to_unity(t, l.length_ms));
    case 503:
        return write(15, time_to_unity(t, l.length_ms));
    case 504:
        return write(16, time_to_unity(t, l.length_ms));
    case 502: { // sustain, dB
        const float v = t > 0.0f ? 1.0f : std::pow(10.0f, t / 20.0f);
        if (v < 0.0f || v > 1.0f) return std::nullopt;
        return FieldWrite{14, v};
    }
    case 505: { // IR gain, dB, on the dual scale around 0 dB
        float v = 0.5f;
        if (t <= l.gain_min_db)
            v = 0.0f;
        else if (t >= l.gain_max_db)
            v = 1.0f;
        else if (t > 0.0f)
            v = 0.5f + 0.5f * t / l.gain_max_db;
        else if (t < 0.0f)
            v = 0.5f - 0.5f * t / l.gain_min_db;
        if (v < 0.0f || v > 1.0f) return std::nullopt;
        return FieldWrite{6, v};
    }
    default:
        return std::nullopt;
    }
}

} // namespace editor
