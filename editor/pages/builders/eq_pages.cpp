// The "IR EQ" page (EQ on/off, EQ view position, busy lamp) and its five band pages.
#include "editor/converters/editor_string_conversions_unicode.h"
#include "editor/pages/builders/page_builders.h"
#include "plugin/parameter_ids.h"

#include <cmath>
#include <cstdio>

namespace editor::pages {

using namespace VSTGUI;

namespace {

constexpr long kEqOnOff = plugin::kIR1Flt;
constexpr long kViewPositionTag = 574;
constexpr long kSweepShapeImage = 200;
constexpr CCoord kCellTop = 40;

// Parameters of band i (0..4).
constexpr long band_on(int i) {
    return plugin::ir1_band(i, plugin::kBandOn);
}
constexpr long band_mode(int i) {
    return plugin::ir1_band(i, plugin::kBandMode);
}
constexpr long band_freq(int i) {
    return plugin::ir1_band(i, plugin::kBandFreq);
}
constexpr long band_gain(int i) {
    return plugin::ir1_band(i, plugin::kBandGain);
}
constexpr long band_q(int i) {
    return plugin::ir1_band(i, plugin::kBandQ);
}
constexpr long band_sweep(int i, int field) {
    return plugin::ir1_sweep(i, field);
}
constexpr long freq_shape(int i) {
    return plugin::kEQ1Frq1S + i;
}
constexpr long gain_shape(int i) {
    return plugin::kEQ1Gn1S + i;
}
constexpr long first_field(int i) {
    return 522 + 9 * i;
}

enum class Cell { Large, Small };
struct KnobColumn {
    int sweep; // -1: not a sweep parameter
    CCoord x;  // band 1's cell
    CCoord x2; // bands 2-5's cell
    long image;
    Cell cell;
    float default_value;
};

constexpr CCoord kFieldX[] = {12, 58, 104, 149, 196, 242, 288, 333, 380};

} // namespace

std::string view_position_text(float position, float envelope_length_ms) {
    if (position == 0.0f) return "Start EQ";
    if (position == 1.0f) return "Final EQ";
    char text[32];
    std::snprintf(text, sizeof text, "%.3fs",
                  std::fabs(static_cast<double>(position * envelope_length_ms / 1000.0f)));
    return text;
}

void build_eq_container(CViewContainer* page, PageContext& context, EqContainerControls& controls,
                        float view_position) {
    BitmapSlots& images = context.bitmaps;
    CRect page_size;
    page->getViewSize(page_size);
    controls.eq_on_off = add_button(page, context, kEqOnOff,
                                    page_size.width() - 1 - images.width(kPowerImage), 4, kPowerImage);
    controls.eq_on_off->setDefaultValue(0.0f);
    controls.eq_on_off->setValue(context.engine.get_parameter(kEqOnOff));
    images.release(kPowerImage);

    CBitmap* small = images.get(kSmallValueKnobImage);
    const CCoord knob_size = small->getWidth();
    const CRect knob_rect = rect_at(6, 64, knob_size, small->getHeight() / kKnobFrames);
    controls.view_position = add_knob(page, context, kViewPositionTag, knob_rect, kSmallValueKnobImage,
                                      kSmallKnobFrame, 0.0f, view_position);
    // The knob's rectangle moved by (-7, +34), 46 wide and 16 high.
    const CCoord left = knob_rect.left - 7, top = knob_rect.top + 34;
    controls.view_position_label = add_label(page, context, rect_at(left, top, 46, 16), kCenterText);
    controls.busy_lamp = add_busy_lamp(page, context, 568, 4);
    images.release_all();
}

void build_eq_band_page(CViewContainer* page, PageContext& context, int band, EqBandControls& controls) {
    if (band < 0 || band >= kBands) return;
    BitmapSlots& images = context.bitmaps;
    PageEngine& engine = context.engine;
    const int i = band;
    const bool first = band == 0; // band 1's right-hand controls lie one pixel further left
    const CCoord W = images.width(kKnobCellImage);
    const CCoord w = images.width(kSmallValueKnobImage);
    const CCoord d = (W - w) / 2;
    auto p = [&](long index) { return engine.get_parameter(static_cast<int>(index)); };
    auto large = [&](long tag, CCoord x, long image, float default_value) {
        return add_knob(page, context, tag, rect_at(x, kCellTop, W, W), image, kLargeKnobFrame, default_value,
                        p(tag));
    };
    auto small = [&](long tag, CCoord x, long image, float default_value) {
        return add_knob(page, context, tag, rect_at(x + d, kCellTop + d, w, w), image, kSmallKnobFrame,
                        default_value, p(tag));
    };

    controls.freq = large(band_freq(i), 14, kValueKnobImage, 0.5f);
    controls.freq_target = small(band_sweep(i, plugin::kSweepFreqTarget), 60, kSmallValueKnobImage, 0.5f);
    controls.freq_start = small(band_sweep(i, plugin::kSweepFreqStart), 106, kSmallValueKnobImage, 0.0f);
    controls.freq_end = small(band_sweep(i, plugin::kSweepFreqEnd), 152, kSmallValueKnobImage, 1.0f);
    controls.gain = large(band_gain(i), 198, kLevelKnobImage, 0.5f);
    controls.gain_target = small(band_sweep(i, plugin::kSweepGainTarget), 244, kSmallLevelKnobImage, 0.5f);
    controls.gain_start = small(band_sweep(i, plugin::kSweepGainStart), 290, kSmallValueKnobImage, 0.0f);
    controls.gain_end =
        small(band_sweep(i, plugin::kSweepGainEnd), first ? 335 : 336, kSmallValueKnobImage, 1.0f);
    controls.q = large(band_q(i), first ? 381 : 382, kValueKnobImage, 0.5f);

    // Mode switch: three positions on bands 1, 2, 4 and 5; band 3 is always a peak filter.
    const long mode_image = band < 2 ? kModeLowImage : band == 2 ? kModeMidImage : kModeHighImage;
    const long positions = band == 2 ? 1 : 3;
    const CCoord mode_left = first ? 427 : 428;
    controls.mode =
        add(page, new CVerticalSwitch(CRect(mode_left, 42, mode_left + 40, 74), context.listener,
                                      band_mode(i), positions, 32, positions, images.get(mode_image)));
    controls.mode->setMin(0.0f);
    controls.mode->setMax(1.0f);
    controls.mode->setDefaultValue(0.0f);
    controls.mode->setValue(p(band_mode(i)));

    const CCoord power_width = images.width(kBandPowerImage);
    const CCoord power_left = (first ? 473 : 474) + W / 2 - power_width / 2;
    controls.on_off =
        add_button(page, context, band_on(i), power_left, 38 + W / 2 - power_width / 2, kBandPowerImage);
    controls.on_off->setDefaultValue(0.0f);
    controls.on_off->setValue(p(band_on(i)));

    // Value fields, one row below the knobs.
    const BandReading reading = engine.ir1_band(band);
    const float L = engine.ir1_length_ms();
    auto time = [&](int sweep) { return p(band_sweep(i, sweep)) * p(band_sweep(i, sweep)) * L; };
    using plugin::kSweepFreqStart, plugin::kSweepFreqEnd, plugin::kSweepGainStart, plugin::kSweepGainEnd;
    const std::pair<float, CParamDisplay::StringConvert> fields[] = {
        {reading.freq, string_convert_freq},
        {reading.freq_end, string_convert_freq_to_mod},
        {time(kSweepFreqStart), string_convert_length_ms},
        {time(kSweepFreqEnd), string_convert_length_ms},
        {reading.gain, string_convert_gain},
        {reading.gain_end, string_convert_gain_mod_to},
        {time(kSweepGainStart), string_convert_length_ms},
        {time(kSweepGainEnd), string_convert_length_ms},
        {reading.q, string_convert_q}};
    const CCoord field_top = kCellTop + W, field_width = W + 7, field_height = 16;
    for (std::size_t f = 0; f < std::size(fields); ++f)
        controls.fields[f] = add_value_field(page, context, first_field(i) + static_cast<long>(f),
                                             rect_at(kFieldX[f], field_top, field_width, field_height),
                                             fields[f].first, fields[f].second);
    controls.mode_label = add_label(page, context, rect_at(426, field_top, field_width, field_height),
                                    kCenterText, reading.mode.c_str());

    controls.freq_shape = add_button(page, context, freq_shape(i), 143, 26, kSweepShapeImage);
    controls.freq_shape->setDefaultValue(0.0f);
    controls.freq_shape->setValue(p(freq_shape(i)));
    controls.gain_shape = add_button(page, context, gain_shape(i), 327, 26, kSweepShapeImage);
    controls.gain_shape->setDefaultValue(0.0f);
    controls.gain_shape->setValue(p(gain_shape(i)));
    images.release_all();
}

} // namespace editor::pages
