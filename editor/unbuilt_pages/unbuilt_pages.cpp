#include "editor/unbuilt_pages/unbuilt_pages.h"

#include "editor/unbuilt_pages/delay_notes.h"
#include "editor/unbuilt_pages/program_menus.h"
#include "plugin/parameter_ids.h"

#include <algorithm>
#include <array>

namespace unbuilt_pages {

namespace {

using namespace plugin; // parameter names

// ---- Row makers: each gives one control of a table.

constexpr int kKnobImage = 138;
constexpr int kLevelKnobImage = 137;
constexpr int kSmallLevelKnobImage = 140;
constexpr int kLampImage = 142;
constexpr int kSectionSwitchImage = 143;
constexpr int kBandSwitchImage = 144;
constexpr int kRadioImage = 172;
constexpr long kOnlyImage = 0x4a00; // option menu: only its image shows
constexpr long kSunkenText = 0x480; // option menu: the chosen entry as text in a sunken frame

constexpr Control knob(long tag, Coord x, Coord y, int image, float default_value) {
    Control c;
    c.kind = Kind::Knob;
    c.tag = tag;
    c.box = Box::KnobCell;
    c.x = x;
    c.y = y;
    c.image = image;
    c.has_default = true;
    c.default_value = default_value;
    c.value = param(static_cast<int>(tag));
    return c;
}

constexpr Control small_knob(long tag, Coord x, Coord y, float default_value, int image = kSmallKnobImage) {
    Control c = knob(tag, x, y, image, default_value);
    c.box = Box::SmallKnob;
    return c;
}

constexpr Control button(long tag, Box box, Coord x, Coord y, int image, float default_value) {
    Control c;
    c.kind = Kind::OnOffButton;
    c.tag = tag;
    c.box = box;
    c.x = x;
    c.y = y;
    c.image = image;
    c.has_default = true;
    c.default_value = default_value;
    c.value = param(static_cast<int>(tag));
    return c;
}

// A file button: a command, with neither value nor default.
constexpr Control command_button(long tag, Coord x, Coord y, int image) {
    Control c;
    c.kind = Kind::OnOffButton;
    c.tag = tag;
    c.box = Box::ImageHalf;
    c.x = x;
    c.y = y;
    c.image = image;
    return c;
}

constexpr Control busy_lamp(int x) {
    Control c;
    c.kind = Kind::MovieBitmap;
    c.tag = kBusyLampTag;
    c.box = Box::ImageHalf;
    c.x = px(x);
    c.y = px(4);
    c.image = kLampImage;
    c.frames = 2;
    c.value = zero();
    return c;
}

constexpr Control display(Coord left, Coord top, Coord right, Coord bottom, Value value, Converter converter,
                          int follows = -1) {
    Control c;
    c.kind = Kind::ValueDisplay;
    c.box = Box::Rect;
    c.x = left;
    c.y = top;
    c.right = right;
    c.bottom = bottom;
    c.value = value;
    c.converter = converter;
    c.follows = follows;
    return c;
}

constexpr Control label(Box box, Coord left, Coord top, Coord right, Coord bottom, LabelText text,
                        Align align, int follows = -1) {
    Control c;
    c.kind = Kind::TextLabel;
    c.box = box;
    c.x = left;
    c.y = top;
    c.right = right;
    c.bottom = bottom;
    c.label = text;
    c.align = align;
    c.follows = follows;
    return c;
}

constexpr Control menu(long tag, Box box, Coord x, Coord y, int image, std::span<const char* const> entries,
                       long style, Value value = no_value()) {
    Control c;
    c.kind = Kind::OptionMenu;
    c.tag = tag;
    c.box = box;
    c.x = x;
    c.y = y;
    c.image = image;
    c.entries = entries;
    c.menu_style = style;
    c.align = Align::Right;
    c.value = value;
    return c;
}

constexpr Control slider(long tag, Coord x, Coord y, int background, int parameter) {
    Control c;
    c.kind = Kind::HorizontalSlider;
    c.tag = tag;
    c.box = Box::Image;
    c.x = x;
    c.y = y;
    c.image = background;
    c.image2 = 193; // the handle of every slider
    c.has_default = true;
    c.default_value = 0.5f;
    c.value = param(parameter);
    return c;
}

constexpr Value reading(Source source, int band, BandField field) {
    return from(source, band, field);
}

// ---- IR2 page.

constexpr std::array<const char*, 3> kTopologyEntries = {"Parallel Stereo     ", "True Stereo     ",
                                                         "Mono - Stereo     "};
constexpr auto kIr2SettingsEntries = entry_texts(kIr2SettingsMenu);

constexpr std::array kIr2PageImages = {147, 136, 137, 138, 139, 140, 133, 134, 135, 144, 165, 166,
                                       168, 169, 170, 132, 142, 143, 141, 171, 185, 187, 186, 197};

// The value-field row: left edges 46 apart from 3, and one more at 555; k + 5 wide.
constexpr Control ir2_field(int x, int height, Value value, Converter converter) {
    return display(px(x), plus_cell(60), plus_cell(x + 5), plus_cell(60 + height), value, converter);
}

constexpr Value squared_times(Source length, int parameter) {
    return from(length, parameter);
}

constexpr Control shape_slider(long tag, int x) {
    Control c = slider(tag, px(x), px(110), 185, static_cast<int>(tag));
    c.image2 = 187;
    c.default_value = 0.f;
    return c;
}

constexpr Control topology_display() {
    Control c;
    c.kind = Kind::MovieBitmap;
    c.tag = kIRTplgy2;
    c.box = Box::ImageThird;
    c.x = px(464);
    c.y = px(65);
    c.image = 171;
    c.frames = 3;
    c.value = param(kIRTplgy2);
    return c;
}

constexpr Control topology_menu() {
    Control c = menu(kIRTplgy2, Box::Rect, px(462), plus_cell(60), 147, kTopologyEntries, kSunkenText,
                     from(Source::TopologyEntry, kIRTplgy2));
    c.right = px(552); // 90 wide, 14 high
    c.bottom = plus_cell(74);
    return c;
}

constexpr Control name_label(LabelText text, int top) {
    return label(Box::ToPageRight, px(54), plus_cell(top), px(0), plus_cell(top + 17), text, Align::Left);
}

// The shape sliders stand under the Attack, Decay and Release fields, as on the IR page, where
// the value fields of those knobs are 12 pixels high to leave them room.
constexpr int kShapeRowX[] = {187, 233, 371};

constexpr std::array kIr2PageControls = {
    knob(kPreDelay2, px(4), px(60), kKnobImage, 0.f),
    knob(kCropStrt2, px(50), px(60), kKnobImage, 0.f),
    knob(kCropEnd2, px(96), px(60), kKnobImage, 1.f),
    knob(kLength2, px(142), px(60), kLevelKnobImage, 0.5f),
    button(kIRRev2, Box::ImageHalf, px(83), px(45), 197, 0.f),
    knob(kAttack2, px(188), px(60), kKnobImage, 0.f),
    knob(kDecay2, px(234), px(60), kKnobImage, 0.f),
    knob(kSustain2, px(280), px(60), kKnobImage, 1.f),
    knob(kHold2, px(326), px(60), kKnobImage, 1.f),
    knob(kRelease2, px(372), px(60), kKnobImage, 0.f),
    button(kIRNorm2, Box::CentredInCell, px(418), px(58), kBandSwitchImage, 1.f),
    topology_display(),
    knob(kIRGain2, px(556), px(60), kLevelKnobImage, 0.3f),
    shape_slider(kAtk2Shp, kShapeRowX[0]),
    shape_slider(kDec2Shp, kShapeRowX[1]),
    shape_slider(kRel2Shp, kShapeRowX[2]),
    button(kAtk2ShpI, Box::ImageHalf, plus_widths(kShapeRowX[0], 1, 185), px(110), 186, 0.f),
    button(kDec2ShpI, Box::ImageHalf, plus_widths(kShapeRowX[1], 1, 185), px(110), 186, 0.f),
    button(kRel2ShpI, Box::ImageHalf, plus_widths(kShapeRowX[2], 1, 185), px(110), 186, 0.f),
    ir2_field(3, 16, param(kPreDelay2, 500.f), Converter::LengthMs),
    ir2_field(49, 16, squared_times(Source::SquaredTimesIr2, kCropStrt2), Converter::LengthMs),
    ir2_field(95, 16, squared_times(Source::SquaredTimesIr2, kCropEnd2), Converter::LengthMs),
    ir2_field(141, 16, param(kLength2, 1.f, 0.5f), Converter::Percent),
    ir2_field(187, 12, squared_times(Source::SquaredTimesIr2Env, kAttack2), Converter::LengthMs),
    ir2_field(233, 12, squared_times(Source::SquaredTimesIr2Env, kDecay2), Converter::LengthMs),
    ir2_field(279, 12, param(kSustain2), Converter::Db),
    ir2_field(325, 12, squared_times(Source::SquaredTimesIr2Env, kHold2), Converter::LengthMs),
    ir2_field(371, 12, squared_times(Source::SquaredTimesIr2Env, kRelease2), Converter::LengthMs),
    display(px(417), plus_cell(60), plus_cell(422), plus_cell(76), from(Source::Ir2Normalisation),
            Converter::DbZeroIsOff, kIRNorm2),
    ir2_field(555, 16, param(kIRGain2), Converter::DbIrGain),
    topology_menu(),
    command_button(318, px(2), plus_cell(81), 170),                  // clear IR2-A
    command_button(320, plus_widths(2, 1, 165), plus_cell(81), 165), // previous IR2-A
    command_button(319, plus_widths(2, 2, 165), plus_cell(81), 132), // load IR2-A
    command_button(321, plus_widths(2, 3, 165), plus_cell(81), 166), // next IR2-A
    command_button(322, px(2), plus_cell(96), 170),                  // IR2-B
    command_button(324, plus_widths(2, 1, 165), plus_cell(96), 165),
    command_button(323, plus_widths(2, 2, 165), plus_cell(96), 132),
    command_button(325, plus_widths(2, 3, 165), plus_cell(96), 166),
    name_label(LabelText::Ir2AName, 81),
    name_label(LabelText::Ir2BName, 96),
    button(kIROnOff2, Box::FromRightEdge, px(0), px(4), kSectionSwitchImage, 1.f),
    busy_lamp(568),
    menu(326, Box::Image, px(0), px(4), 168, kIr2SettingsEntries, kOnlyImage),
};

// ---- IR2 EQ container.

constexpr std::array kIr2EqImages = {143, 139, 142};

constexpr Control eq_view_knob() {
    Control c = knob(575, px(6), px(64), kSmallKnobImage, 0.f);
    c.box = Box::KnobFrame;
    c.value = from(Source::Ir2EqViewPosition);
    return c;
}

constexpr std::array kIr2EqControls = {
    button(kIR2Flt, Box::FromRightEdge, px(0), px(4), kSectionSwitchImage, 0.f),
    eq_view_knob(),
    // The view knob's rectangle moved by (-7, +34), 46 by 16: its first column lies off the page,
    // and the page clips it.
    label(Box::Rect, px(-1), px(98), px(45), px(114), LabelText::Empty, Align::Centre),
    busy_lamp(568),
};

// ---- IR2 EQ band pages (the places of the IR1 band pages 2 to 5, on every band).

constexpr int kBandFieldStep = 46;
constexpr std::array kIr2BandImages = {136, 137, 138, 139, 140, 133, 134, 135, 144, 200};

constexpr int mode_switch_image(int band) {
    return band <= 2 ? 133 : (band == 3 ? 134 : 135);
}
constexpr int mode_positions(int band) {
    return band == 3 ? 1 : 3;
}

constexpr Control mode_switch(long tag, int band, int left) {
    Control c;
    c.kind = Kind::VerticalSwitch;
    c.tag = tag;
    c.box = Box::Rect;
    c.x = px(left);
    c.y = px(42);
    c.right = px(left + 40);
    c.bottom = px(74);
    c.image = mode_switch_image(band);
    c.frames = mode_positions(band);
    c.has_default = true;
    c.default_value = 0.f;
    c.value = param(static_cast<int>(tag));
    return c;
}

// A value display of a band page's row: W + 7 wide under the knob cells.
constexpr Control band_field(int left, Value value, Converter converter, int follows = -1) {
    return display(px(left), plus_cell(40), plus_cell(left + 7), plus_cell(56), value, converter, follows);
}

constexpr std::array<Control, 21> ir2_band_controls(int band) {
    const int i = band - 1;
    const int on = ir2_band(i, kBandOn), mode = ir2_band(i, kBandMode), freq = ir2_band(i, kBandFreq),
              gain = ir2_band(i, kBandGain), q = ir2_band(i, kBandQ);
    const int freq_to = ir2_sweep(i, kSweepFreqTarget), freq_start = ir2_sweep(i, kSweepFreqStart),
              freq_end = ir2_sweep(i, kSweepFreqEnd), gain_to = ir2_sweep(i, kSweepGainTarget),
              gain_start = ir2_sweep(i, kSweepGainStart), gain_end = ir2_sweep(i, kSweepGainEnd);
    Control mode_label = label(Box::Rect, px(426), plus_cell(40), plus_cell(433), plus_cell(56),
                               LabelText::Ir2BandMode, Align::Centre, mode);
    mode_label.value.index = i;
    const auto field_x = [](int n) { return 12 + kBandFieldStep * n; };
    return {
        knob(freq, px(14), px(40), kKnobImage, 0.5f),
        small_knob(freq_to, px(60), px(40), 0.5f),
        small_knob(freq_start, px(106), px(40), 0.f),
        small_knob(freq_end, px(152), px(40), 1.f),
        knob(gain, px(198), px(40), kLevelKnobImage, 0.5f),
        small_knob(gain_to, px(244), px(40), 0.5f, kSmallLevelKnobImage),
        small_knob(gain_start, px(290), px(40), 0.f),
        small_knob(gain_end, px(336), px(40), 1.f),
        knob(q, px(382), px(40), kKnobImage, 0.5f),
        mode_switch(mode, band, 428),
        button(on, Box::CentredInCell, px(474), px(38), kBandSwitchImage, 0.f),
        band_field(field_x(0), reading(Source::Ir2Band, i, kReadingFreq), Converter::Freq, freq),
        band_field(field_x(1), reading(Source::Ir2Band, i, kReadingFreqEnd), Converter::FreqToMod, freq_to),
        band_field(field_x(2), squared_times(Source::SquaredTimesIr2Env, freq_start), Converter::LengthMs),
        band_field(field_x(3), squared_times(Source::SquaredTimesIr2Env, freq_end), Converter::LengthMs),
        band_field(field_x(4), reading(Source::Ir2Band, i, kReadingGain), Converter::Gain, gain),
        band_field(field_x(5), reading(Source::Ir2Band, i, kReadingGainEnd), Converter::GainModTo, gain_to),
        band_field(field_x(6), squared_times(Source::SquaredTimesIr2Env, gain_start), Converter::LengthMs),
        band_field(field_x(7), squared_times(Source::SquaredTimesIr2Env, gain_end), Converter::LengthMs),
        band_field(field_x(8), reading(Source::Ir2Band, i, kReadingQ), Converter::Q, q),
        mode_label,
    };
}

constexpr std::array<Control, 22> with_sweep_shape(int band) {
    const std::array<Control, 21> rows = ir2_band_controls(band);
    std::array<Control, 22> all{};
    std::copy(rows.begin(), rows.end(), all.begin());
    all[21] = button(kEQ2Frq1S + (band - 1), Box::ImageHalf, px(143), px(26), 200, 0.f);
    return all;
}

constexpr std::array<std::array<Control, 22>, kBands> kIr2BandControls = {
    with_sweep_shape(1), with_sweep_shape(2), with_sweep_shape(3), with_sweep_shape(4), with_sweep_shape(5)};

// ---- All-bands pages (IR2 EQ and post EQ share the layout).

constexpr std::array<const char*, 3> kLowModes = {"Peak     ", "L. Cut     ", "L. Shelf     "};
constexpr std::array<const char*, 1> kMidModes = {"Peak     "};
constexpr std::array<const char*, 3> kHighModes = {"Peak     ", "H. Cut     ", "H. Shelf     "};

constexpr std::span<const char* const> mode_entries(int band) {
    if (band <= 2) return kLowModes;
    if (band == 3) return kMidModes;
    return kHighModes;
}

constexpr std::array kAllBandsImages = {136, 137, 138, 139, 140, 133, 134, 135, 172, 194, 195, 193, 196};

// Tags and parameters of one all-bands page: on/off, gain, frequency, Q and mode, each
// as the first band's and the step to the next band.
struct AllBandsMap {
    int on_tag, gain_tag, freq_tag, q_tag, mode_tag; // band 1; the next band adds 1
    int on, gain, freq, q, mode;                     // band 1's parameters
    int step;                                        // parameters per band
    Source reading;
};

constexpr Control row_field(int left, int right, int row, Value value, Converter converter, int follows) {
    return display(px(left), px(24 + 16 * row), plus_cell(right), px(40 + 16 * row), value, converter,
                   follows);
}

constexpr std::array<Control, 40> all_bands_controls(const AllBandsMap& m) {
    std::array<Control, 40> rows{};
    std::size_t n = 0;
    for (int i = 0; i < kBands; ++i)
        rows[n++] = button(m.on_tag + i, Box::ImageHalf, px(45), px(24 + 16 * i), kRadioImage, 0.f);
    for (int i = 0; i < kBands; ++i)
        rows[n++] = slider(m.gain_tag + i, px(65), px(28 + 16 * i), 194, m.gain + m.step * i);
    for (int i = 0; i < kBands; ++i)
        rows[n++] =
            row_field(153, 160, i, reading(m.reading, i, kReadingGain), Converter::Gain, m.gain + m.step * i);
    for (int i = 0; i < kBands; ++i)
        rows[n++] = slider(m.freq_tag + i, px(203), px(28 + 16 * i), 194, m.freq + m.step * i);
    for (int i = 0; i < kBands; ++i)
        rows[n++] =
            row_field(291, 298, i, reading(m.reading, i, kReadingFreq), Converter::Freq, m.freq + m.step * i);
    for (int i = 0; i < kBands; ++i)
        rows[n++] = slider(m.q_tag + i, px(341), px(28 + 16 * i), 195, m.q + m.step * i);
    for (int i = 0; i < kBands; ++i)
        rows[n++] = row_field(383, 390, i, reading(m.reading, i, kReadingQ), Converter::Q, m.q + m.step * i);
    for (int i = 0; i < kBands; ++i) {
        Control mode = menu(m.mode_tag + i, Box::Image, px(436), px(24 + 16 * i), 196, mode_entries(i + 1),
                            kSunkenText, param(m.mode + m.step * i, 2.f));
        mode.redraw_after_value = true;
        rows[n++] = mode;
    }
    // Each on/off button shows its band's switch, not the alias tag's index.
    for (int i = 0; i < kBands; ++i)
        rows[static_cast<std::size_t>(i)].value = param(m.on + m.step * i);
    return rows;
}

constexpr AllBandsMap kIr2AllBands = {408,    413,       418,           423,
                                      428,    kIR2Flt1,  kIR2Gain1,     kIR2Freq1,
                                      kIR2Q1, kIR2Mode1, kIrBandStride, Source::Ir2Band};
constexpr AllBandsMap kPostAllBands = {
    358, 363, 368, 373, 378, kFilter1, kGain1, kFreq1, kQ1, kMode1, kMasterBandStride, Source::PostBand};
constexpr std::array kIr2AllBandsControls = all_bands_controls(kIr2AllBands);
constexpr std::array kPostAllBandsControls = all_bands_controls(kPostAllBands);

// ---- Post-EQ container and band pages.

constexpr auto kPostEqResetEntries = entry_texts(kPostEqResetMenu);
constexpr std::array kPostEqImages = {143, 138, 142, 169};

constexpr std::array kPostEqControls = {
    button(kFilters, Box::FromRightEdge, px(0), px(4), kSectionSwitchImage, 0.f),
    knob(kLFO1Rate, px(4), px(60), kKnobImage, 0.5f),
    knob(kLFO2Rate, px(50), px(60), kKnobImage, 0.5f),
    display(px(1), plus_cell(60), plus_cell(9), plus_cell(76), from(Source::Lfo1Rate), Converter::LfoRate,
            kLFO1Rate),
    display(px(47), plus_cell(60), plus_cell(55), plus_cell(76), from(Source::Lfo2Rate), Converter::LfoRate,
            kLFO2Rate),
    menu(331, Box::Image, px(0), px(4), 169, kPostEqResetEntries, kOnlyImage),
    busy_lamp(568),
};

constexpr std::array kPostBandImages = {136, 137, 138, 139, 133, 134, 135, 144};

constexpr std::array<Control, 17> post_band_controls(int band) {
    const int i = band - 1;
    const auto t = [i](int field) { return master_band(i, field); };
    const auto cell_x = [](int n) { return 16 + 46 * n; };
    const auto field = [&](int n, BandField f, Converter c, int follows) {
        return display(px(13 + 46 * n), plus_cell(40), plus_cell(20 + 46 * n), plus_cell(56),
                       reading(Source::PostBand, i, f), c, follows);
    };
    Control mode_label = label(Box::Rect, px(335), plus_cell(40), plus_cell(342), plus_cell(56),
                               LabelText::PostBandMode, Align::Centre, t(kMasterBandMode));
    mode_label.value.index = i;
    return {
        knob(t(kMasterBandGain), px(cell_x(0)), px(40), kLevelKnobImage, 0.5f),
        small_knob(t(kMasterBandGainMod), px(cell_x(1)), px(40), 0.f),
        small_knob(t(kMasterBandGainModPhase), px(cell_x(2)), px(40), 0.f),
        knob(t(kMasterBandFreq), px(cell_x(3)), px(40), kKnobImage, 0.5f),
        small_knob(t(kMasterBandFreqMod), px(cell_x(4)), px(40), 0.f),
        small_knob(t(kMasterBandFreqModPhase), px(cell_x(5)), px(40), 0.f),
        knob(t(kMasterBandQ), px(cell_x(6)), px(40), kKnobImage, 0.5f),
        mode_switch(t(kMasterBandMode), band, 338),
        button(t(kMasterBandOn), Box::CentredInCell, px(384), px(38), kBandSwitchImage, 0.f),
        field(0, kReadingGain, Converter::Gain, t(kMasterBandGain)),
        field(1, kReadingGainMod, Converter::GainMod, t(kMasterBandGainMod)),
        field(2, kReadingGainModPhase, Converter::UnityDegrees, t(kMasterBandGainModPhase)),
        field(3, kReadingFreq, Converter::Freq, t(kMasterBandFreq)),
        field(4, kReadingFreqMod, Converter::FreqMod, t(kMasterBandFreqMod)),
        field(5, kReadingFreqModPhase, Converter::UnityDegrees, t(kMasterBandFreqModPhase)),
        field(6, kReadingQ, Converter::Q, t(kMasterBandQ)),
        mode_label,
    };
}

constexpr std::array<std::array<Control, 17>, kBands> kPostBandControls = {
    post_band_controls(1), post_band_controls(2), post_band_controls(3), post_band_controls(4),
    post_band_controls(5)};

// ---- Mixer.

constexpr auto kMixerResetEntries = entry_texts(kMixerResetMenu);
constexpr std::array kMixerImages = {136, 137, 138, 139, 142, 161, 162, 163, 164, 169, 172};

constexpr Control mixer_field(int x, int line, Value value, Converter converter, int follows = -1) {
    const int top = 60 + 12 * (line - 1);
    return display(px(x), plus_cell(top), plus_cell(x + 7), plus_cell(top + 16), value, converter, follows);
}

constexpr Control meter(Coord x, int lit, int unlit) {
    Control c;
    c.kind = Kind::VuMeter;
    c.box = Box::ImageAbove;
    c.x = x;
    c.y = plus_cell(60);
    c.image = lit;
    c.image2 = unlit;
    return c;
}

// The chain switch and its label stand 2 pixels under the gain and mix displays (which end
// at 76 + W) rather than across them, and the label, 100 wide, ends at the page's right edge.
constexpr Coord kChainRowTop = plus_cell(78);
constexpr Coord kChainLabelTop = plus_cell(77); // a pixel higher than the switch

constexpr Control chain_label() {
    Control c = label(Box::AfterImageHalf, plus_widths(510, 1, kRadioImage), kChainLabelTop, px(100), px(0),
                      LabelText::ChainState, Align::Left, kIRChain);
    c.image2 = kRadioImage;
    c.value.index = kIRChain;
    return c;
}

constexpr std::array kMixerControls = {
    knob(kLFO3Rate, px(5), px(60), kKnobImage, 0.5f),
    knob(kIRGain1, px(51), px(60), kLevelKnobImage, 0.3f),
    knob(kIRBal1, px(97), px(60), kLevelKnobImage, 0.5f),
    small_knob(kIRBal1Md, px(141), px(60), 0.f),
    small_knob(kIRBal1Ph, px(187), px(60), 0.f),
    knob(kIRGain2, px(237), px(60), kLevelKnobImage, 0.3f),
    knob(kIRBal2, px(283), px(60), kLevelKnobImage, 0.5f),
    small_knob(kIRBal2Md, px(325), px(60), 0.f),
    small_knob(kIRBal2Ph, px(371), px(60), 0.f),
    knob(kIR1To2Mix, px(421), px(60), kLevelKnobImage, 0.5f),
    small_knob(kIRMixMod, px(465), px(60), 0.f),
    knob(kGain, px(511), px(60), kKnobImage, 0.5f),
    knob(kReverbMix1, px(557), px(60), kLevelKnobImage, 0.5f),
    button(kIRChain, Box::ImageHalf, px(510), kChainRowTop, kRadioImage, 0.f),
    chain_label(),
    mixer_field(1, 1, from(Source::Lfo3Stored), Converter::LfoRate1To10Hz, kLFO3Rate),
    mixer_field(47, 1, param(kIRGain1), Converter::DbIrGain),
    mixer_field(93, 1, param(kIRBal1), Converter::Balance),
    mixer_field(138, 1, param(kIRBal1Md), Converter::BalanceModLine1),
    mixer_field(138, 2, param(kIRBal1Md), Converter::BalanceModLine2),
    mixer_field(184, 1, param(kIRBal1Ph), Converter::UnityDegrees),
    mixer_field(233, 1, param(kIRGain2), Converter::DbIrGain),
    mixer_field(279, 1, param(kIRBal2), Converter::Balance),
    mixer_field(323, 1, param(kIRBal2Md), Converter::BalanceModLine1),
    mixer_field(323, 2, param(kIRBal2Md), Converter::BalanceModLine2),
    mixer_field(369, 1, param(kIRBal2Ph), Converter::UnityDegrees),
    mixer_field(417, 1, param(kIR1To2Mix), Converter::Ir1Ir2Line1),
    mixer_field(417, 2, param(kIR1To2Mix), Converter::Ir1Ir2Line2),
    mixer_field(461, 1, param(kIRMixMod), Converter::Ir1Ir2ModLine1),
    mixer_field(461, 2, param(kIRMixMod), Converter::Ir1Ir2ModLine2),
    mixer_field(507, 1, param(kGain, 2.f), Converter::Db),
    mixer_field(553, 1, param(kReverbMix1), Converter::DryWetDb),
    // Each pair beside its gain knob, the left meter over the knob's last columns (one, two and
    // three), which the knobs' rings leave clear.
    meter(px(88), 161, 163),
    meter(plus_widths(88, 1, 161), 162, 164),
    meter(plus_widths(269, 1, 161), 161, 163),
    meter(plus_widths(269, 2, 161), 162, 164),
    meter(plus_widths(538, 2, 161), 161, 163),
    meter(plus_widths(538, 3, 161), 162, 164),
    menu(332, Box::Image, px(0), px(4), 169, kMixerResetEntries, kOnlyImage),
    busy_lamp(586),
};

// ---- Chorus and delay sections.

constexpr auto kChorusClipboardEntries = entry_texts(kChorusClipboardMenu);
constexpr auto kDelayClipboardEntries = entry_texts(kDelayClipboardMenu);
constexpr std::array kSectionImages = {168, 142};
constexpr std::array kChorusSectionControls = {
    menu(329, Box::Image, px(0), px(4), 168, kChorusClipboardEntries, kOnlyImage),
    busy_lamp(586),
};
constexpr std::array kDelaySectionControls = {
    menu(330, Box::Image, px(0), px(4), 168, kDelayClipboardEntries, kOnlyImage),
    busy_lamp(586),
};

// A value display under the knob cell at x: (x - 3, 40 + W) to (x + 4 + W, 56 + W).
constexpr Control under_cell(int x, Value value, Converter converter) {
    return display(px(x - 3), plus_cell(40), plus_cell(x + 4), plus_cell(56), value, converter);
}

constexpr std::array kChorusImages = {136, 138, 139, 144};

constexpr std::array<Control, 15> chorus_controls(int unit) {
    const auto f = [unit](int master) { return master + kChorusFields * unit; }; // the unit's own index
    const auto col = [](int n) { return 16 + 46 * n; };
    return {
        knob(f(kChrMDry), px(col(0)), px(40), kKnobImage, 1.f),
        knob(f(kChrMWet), px(col(1)), px(40), kKnobImage, 0.8f),
        button(f(kChrMTgle), Box::CentredInCell, px(108), px(38), kBandSwitchImage, 0.f),
        knob(f(kChrMFdB), px(col(4)), px(40), kKnobImage, 0.25f),
        knob(f(kChrMWdth), px(col(5)), px(40), kKnobImage, 0.75f),
        knob(f(kChrMDly), px(col(6)), px(40), kKnobImage, 0.5f),
        knob(f(kChrMDlMd), px(col(7)), px(40), kKnobImage, 0.5f),
        small_knob(f(kChrMDlRt), px(col(8)), px(40), 0.5f),
        under_cell(col(0), param(f(kChrMDry)), Converter::Db),
        under_cell(col(1), param(f(kChrMWet)), Converter::Db),
        under_cell(col(4), param(f(kChrMFdB)), Converter::Db),
        under_cell(col(5), param(f(kChrMWdth)), Converter::ChorusWidth),
        under_cell(col(6), param(f(kChrMDly)), Converter::ChorusDelayMs),
        under_cell(col(7), param(f(kChrMDlMd)), Converter::ChorusDelayModMs),
        under_cell(col(8), param(f(kChrMDlRt)), Converter::ChorusDelayModRateHz),
    };
}

constexpr std::array<std::array<Control, 15>, 3> kChorusControls = {chorus_controls(0), chorus_controls(1),
                                                                    chorus_controls(2)};

constexpr std::array kDelayImages = {136, 138, 139, 172, 191, 190};
constexpr int kRightChannelShift = 322;

constexpr Control note_menu(int delay, Channel channel) {
    const Value index = from(Source::NoteMenuIndex, delay, channel);
    return menu((channel == kLeftChannel ? 478 : 484) + delay, Box::Image,
                px(channel == kLeftChannel ? 2 : 324), px(40), 190, kNoteValueEntries, kSunkenText, index);
}

constexpr Control tempo_field(int delay, Channel channel) {
    Control c;
    c.kind = Kind::TempoField;
    c.tag = (channel == kLeftChannel ? 490 : 491) + 2 * delay;
    c.box = Box::Rect;
    const int left = channel == kLeftChannel ? 5 : 5 + kRightChannelShift;
    c.x = px(left);
    c.y = px(76);
    c.right = px(left + 40);
    c.bottom = px(88);
    c.align = Align::Left;
    c.value.index = delay;
    c.value.field = channel;
    return c;
}

constexpr std::array<Control, 30> delay_controls(int delay) {
    const int shift = kDelayFields * delay; // from the master delay's index to this delay's
    const int dry = kDlyMLDry + shift, left_on = kDlyMLTgl + shift, left_depth = kDlyMLDlM + shift,
              left_rate = kDlyMLDlR + shift, left_fb = kDlyMLFdB + shift, left_cross = kDlyMLFBO + shift,
              left_wet = kDlyMLWet + shift, right_on = kDlyMRTgl + shift, right_depth = kDlyMRDlM + shift,
              right_rate = kDlyMRDlR + shift, right_fb = kDlyMRFdB + shift, right_cross = kDlyMRFBO + shift,
              right_wet = kDlyMRWet + shift, left_lock = kDlyMLkL + shift, right_lock = kDlyMLkR + shift;
    return {
        note_menu(delay, kLeftChannel),
        note_menu(delay, kRightChannel),
        button(left_lock, Box::ImageHalf, px(33), px(61), 191, 1.f),
        button(right_lock, Box::ImageHalf, px(33 + kRightChannelShift), px(61), 191, 1.f),
        tempo_field(delay, kLeftChannel),
        tempo_field(delay, kRightChannel),
        knob(dry, px(280), px(40), kKnobImage, 1.f),
        knob(left_fb, px(142), px(40), kKnobImage, 0.25f),
        knob(left_cross, px(188), px(40), kKnobImage, 0.25f),
        knob(right_fb, px(464), px(40), kKnobImage, 0.25f),
        knob(right_cross, px(510), px(40), kKnobImage, 0.25f),
        knob(left_wet, px(234), px(40), kKnobImage, 0.8f),
        knob(right_wet, px(556), px(40), kKnobImage, 0.8f),
        knob(left_depth, px(50), px(40), kKnobImage, 0.5f),
        small_knob(left_rate, px(96), px(40), 0.5f),
        knob(right_depth, px(372), px(40), kKnobImage, 0.5f),
        small_knob(right_rate, px(418), px(40), 0.5f),
        button(left_on, Box::ImageHalf, px(221), px(8), kRadioImage, 0.f),
        button(right_on, Box::ImageHalf, px(366), px(8), kRadioImage, 0.f),
        under_cell(280, param(dry), Converter::Db),
        under_cell(234, param(left_wet), Converter::Db),
        under_cell(556, param(right_wet), Converter::Db),
        under_cell(142, param(left_fb), Converter::Db),
        under_cell(188, param(left_cross), Converter::Db),
        under_cell(464, param(right_fb), Converter::Db),
        under_cell(510, param(right_cross), Converter::Db),
        under_cell(50, param(left_depth), Converter::ChorusDelayModMs),
        under_cell(96, param(left_rate), Converter::ChorusDelayModRateHz),
        under_cell(372, param(right_depth), Converter::ChorusDelayModMs),
        under_cell(418, param(right_rate), Converter::ChorusDelayModRateHz),
    };
}

constexpr std::array<std::array<Control, 30>, 3> kDelayControls = {delay_controls(0), delay_controls(1),
                                                                   delay_controls(2)};

// ---- The pages.

const Page kIr2Page{"IR2", kIr2PageImages, kIr2PageControls};
const Page kIr2EqPage{"IR2 EQ", kIr2EqImages, kIr2EqControls};
const std::array<Page, kBands> kIr2BandPages = {Page{"IR2 EQ 1", kIr2BandImages, kIr2BandControls[0]},
                                                Page{"IR2 EQ 2", kIr2BandImages, kIr2BandControls[1]},
                                                Page{"IR2 EQ 3", kIr2BandImages, kIr2BandControls[2]},
                                                Page{"IR2 EQ 4", kIr2BandImages, kIr2BandControls[3]},
                                                Page{"IR2 EQ 5", kIr2BandImages, kIr2BandControls[4]}};
const Page kIr2AllBandsPage{"IR2 EQ 1-5", kAllBandsImages, kIr2AllBandsControls};
const Page kPostEqPage{"Post EQ", kPostEqImages, kPostEqControls};
const std::array<Page, kBands> kPostBandPages = {Page{"Post EQ 1", kPostBandImages, kPostBandControls[0]},
                                                 Page{"Post EQ 2", kPostBandImages, kPostBandControls[1]},
                                                 Page{"Post EQ 3", kPostBandImages, kPostBandControls[2]},
                                                 Page{"Post EQ 4", kPostBandImages, kPostBandControls[3]},
                                                 Page{"Post EQ 5", kPostBandImages, kPostBandControls[4]}};
const Page kPostAllBandsPage{"Post EQ 1-5", kAllBandsImages, kPostAllBandsControls};
const Page kMixerPage{"Mixer", kMixerImages, kMixerControls};
const Page kChorusSectionPage{"Chorus", kSectionImages, kChorusSectionControls};
const std::array<Page, 3> kChorusPages = {Page{"Post Chorus", kChorusImages, kChorusControls[0]},
                                          Page{"IR1 Chorus", kChorusImages, kChorusControls[1]},
                                          Page{"IR2 Chorus", kChorusImages, kChorusControls[2]}};
const Page kDelaySectionPage{"Delay", kSectionImages, kDelaySectionControls};
const std::array<Page, 3> kDelayPages = {Page{"Post Delay", kDelayImages, kDelayControls[0]},
                                         Page{"IR1 Delay", kDelayImages, kDelayControls[1]},
                                         Page{"IR2 Delay", kDelayImages, kDelayControls[2]}};

std::size_t band_index(int band) {
    return static_cast<std::size_t>(std::clamp(band, 1, kBands) - 1);
}
std::size_t unit_index(int unit) {
    return static_cast<std::size_t>(std::clamp(unit, 0, 2));
}

} // namespace

const Page& ir2_page() {
    return kIr2Page;
}
const Page& ir2_eq_page() {
    return kIr2EqPage;
}
const Page& ir2_eq_band_page(int band) {
    return kIr2BandPages[band_index(band)];
}
const Page& ir2_eq_all_bands_page() {
    return kIr2AllBandsPage;
}
const Page& post_eq_page() {
    return kPostEqPage;
}
const Page& post_eq_band_page(int band) {
    return kPostBandPages[band_index(band)];
}
const Page& post_eq_all_bands_page() {
    return kPostAllBandsPage;
}
const Page& mixer_page() {
    return kMixerPage;
}
const Page& chorus_section_page() {
    return kChorusSectionPage;
}
const Page& chorus_page(int unit) {
    return kChorusPages[unit_index(unit)];
}
const Page& delay_section_page() {
    return kDelaySectionPage;
}
const Page& delay_page(int delay) {
    return kDelayPages[unit_index(delay)];
}

} // namespace unbuilt_pages
