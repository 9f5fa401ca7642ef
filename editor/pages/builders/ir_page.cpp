// The "IR Edit" page: everything about the IR1 slot but its EQ. Controls are created in the
// page's numbered order, so later ones lie above earlier ones where they meet.
#include "editor/converters/editor_string_conversions_unicode.h"
#include "editor/pages/builders/page_builders.h"
#include "irfile/levels.h"
#include "platform/paths.h"
#include "plugin/parameter_ids.h"

namespace editor::pages {

using namespace VSTGUI;

namespace {

using plugin::kAtk1Shp, plugin::kAtk1ShpI, plugin::kAttack1, plugin::kCropEnd1, plugin::kCropStrt1,
    plugin::kDec1Shp, plugin::kDec1ShpI, plugin::kDecay1, plugin::kHold1, plugin::kIRGain1, plugin::kIRNorm1,
    plugin::kIROnOff1, plugin::kIRRev1, plugin::kIRTplgy1, plugin::kLength1, plugin::kMixLock,
    plugin::kPreDelay1, plugin::kRel1Shp, plugin::kRel1ShpI, plugin::kRelease1, plugin::kReverbMix1,
    plugin::kSustain1;

enum IrImage : long {
    kReverseImage = 197,
    kNormaliseImage = 198,
    kShapeTrackImage = 185,
    kShapeInvertImage = 186,
    kShapeHandleImage = 187,
    kMixLockImage = 191,
    kTopologyImage = 171,
    kMeterLeftLit = 161,
    kMeterRightLit = 162,
    kMeterLeftUnlit = 163,
    kMeterRightUnlit = 164,
    kClearImage = 170,
    kResetMenuImage = 168,
};

constexpr long kResetMenuTag = 317;
constexpr long kFirstFieldTag = 496;
constexpr CCoord kKnobTop = 60;
constexpr CCoord kFieldHeight = 16;
// The envelope fields (attack to release, the 5th to 9th) are 12 high: the shape sliders below
// the attack, decay and release fields start at kShapeTop, and a field over a slider's top
// would take its clicks.
constexpr CCoord kEnvelopeFieldHeight = 12;
constexpr std::size_t kFirstEnvelopeField = 4, kLastEnvelopeField = 8;
constexpr CCoord kFieldExtraWidth = 5;
constexpr CCoord kShapeTop = 110;
constexpr CCoord kMenuWidth = 90;
constexpr long kMeterSteps = 2000;
constexpr CCoord kMetersLeft = 538; // the first meter stands two meter widths right of it
constexpr float kPreDelayMs = 500.0f;
constexpr int kCropLength = 82;
constexpr const char* kNoFile = "Click eject to load impulse response audio file";

struct KnobRow {
    long tag;
    CCoord x;
    long image;
    float default_value;
};
// Knobs of orders 1-4, 6-10 and 13-14.
constexpr KnobRow kLeftKnobs[] = {{kPreDelay1, 4, kValueKnobImage, 0.0f},
                                  {kCropStrt1, 50, kValueKnobImage, 0.0f},
                                  {kCropEnd1, 96, kValueKnobImage, 1.0f},
                                  {kLength1, 142, kLevelKnobImage, 0.5f}};
constexpr KnobRow kEnvelopeKnobs[] = {{kAttack1, 188, kValueKnobImage, 0.0f},
                                      {kDecay1, 234, kValueKnobImage, 0.0f},
                                      {kSustain1, 280, kValueKnobImage, 1.0f},
                                      {kHold1, 326, kValueKnobImage, 1.0f},
                                      {kRelease1, 372, kValueKnobImage, 0.0f}};
constexpr KnobRow kOutputKnobs[] = {{kIRGain1, 510, kLevelKnobImage, 0.3f},
                                    {kReverbMix1, 556, kLevelKnobImage, 0.5f}};

struct ShapeRow {
    long slider_tag, invert_tag;
    CCoord x;
};
constexpr ShapeRow kShapes[] = {
    {kAtk1Shp, kAtk1ShpI, 187}, {kDec1Shp, kDec1ShpI, 233}, {kRel1Shp, kRel1ShpI, 371}};

constexpr CCoord kFieldX[] = {3, 49, 95, 140, 185, 231, 277, 323, 369, 507};
constexpr CCoord kMixFieldX = 553;

// File buttons, left to right: clear, previous, eject, next; tags of rows A and B.
constexpr long kFileImages[] = {kClearImage, kPreviousImage, kEjectImage, kNextImage};
constexpr long kFileTags[2][4] = {{309, 311, 310, 312}, {313, 315, 314, 316}};

float squared(float p) {
    return p * p;
}

// The number each value field shows, in its converter's unit.
struct FieldValue {
    float value;
    CParamDisplay::StringConvert convert;
};

std::array<FieldValue, 10> field_values(PageEngine& engine) {
    const float full = engine.ir1_full_length_ms(), cropped = engine.ir1_length_ms();
    auto p = [&](long index) { return engine.get_parameter(static_cast<int>(index)); };
    return {{{kPreDelayMs * p(kPreDelay1), string_convert_length_ms},
             {squared(p(kCropStrt1)) * full, string_convert_length_ms},
             {squared(p(kCropEnd1)) * full, string_convert_length_ms},
             {p(kLength1) + 0.5f, percentStringConvert},
             {squared(p(kAttack1)) * cropped, string_convert_length_ms},
             {squared(p(kDecay1)) * cropped, string_convert_length_ms},
             {p(kSustain1), string_convert_db},
             {squared(p(kHold1)) * cropped, string_convert_length_ms},
             {squared(p(kRelease1)) * cropped, string_convert_length_ms},
             {irfile::get_db_gain_from_dual_scaling(p(kIRGain1), engine.ir_gain_min(), engine.ir_gain_max()),
              string_show_db_gain}}};
}

CAnimKnob* knob(CViewContainer* page, PageContext& context, const KnobRow& row, CCoord k) {
    return add_knob(page, context, row.tag, rect_at(row.x, kKnobTop, k, k), row.image, kLargeKnobFrame,
                    row.default_value, context.engine.get_parameter(static_cast<int>(row.tag)));
}

COnOffButton* parameter_button(CViewContainer* page, PageContext& context, long tag, CCoord x, CCoord y,
                               long image, float default_value) {
    COnOffButton* button = add_button(page, context, tag, x, y, image);
    button->setDefaultValue(default_value);
    button->setValue(context.engine.get_parameter(static_cast<int>(tag)));
    return button;
}

} // namespace

long topology_menu_entry(float topology) {
    if (topology == 0.0f) return 0;
    if (topology == 1.0f) return 2;
    return 1;
}

std::pair<std::string, std::string> ir_label_texts(int slot, const std::string& path_a,
                                                   const std::string& path_b, float topology) {
    const std::string name = slot == 2 ? "IR2" : "IR";
    const auto shown = [](const std::string& path) {
        return path.empty() ? std::string(kNoFile) : crop_file_name(path, kCropLength);
    };
    std::string a = name + "-A: " + shown(path_a);
    std::string b = name + "-B: ";
    if (topology == 0.0f)
        b += "Inactive in Parallel Stereo mode";
    else if (topology == 1.0f)
        b += "Inactive in Mono to Stereo mode";
    else
        b += shown(path_b);
    return {a, b};
}

void build_ir_page(CViewContainer* page, PageContext& context, IrPageControls& controls) {
    BitmapSlots& images = context.bitmaps;
    PageEngine& engine = context.engine;
    CRect page_size;
    page->getViewSize(page_size);
    const CCoord page_width = page_size.width();
    const CCoord k = images.width(kKnobCellImage);
    const CCoord s = images.width(kShapeTrackImage);

    // Orders 1-14: knobs, with the reverse (5), normalise (11) buttons and topology display (12).
    CAnimKnob** left[] = {&controls.pre_delay, &controls.crop_start, &controls.crop_end, &controls.length};
    for (std::size_t i = 0; i < std::size(kLeftKnobs); ++i)
        *left[i] = knob(page, context, kLeftKnobs[i], k);
    controls.reverse = parameter_button(page, context, kIRRev1, 83, 45, kReverseImage, 0.0f);
    CAnimKnob** envelope[] = {&controls.attack, &controls.decay, &controls.sustain, &controls.hold,
                              &controls.release};
    for (std::size_t i = 0; i < std::size(kEnvelopeKnobs); ++i)
        *envelope[i] = knob(page, context, kEnvelopeKnobs[i], k);
    controls.normalise = parameter_button(page, context, kIRNorm1, 514, 29, kNormaliseImage, 1.0f);
    CBitmap* topology = images.get(kTopologyImage);
    const CCoord topology_frame = topology->getHeight() / 3;
    controls.topology_display =
        add(page, new CMovieBitmap(rect_at(418, 65, topology->getWidth(), topology_frame), context.listener,
                                   kIRTplgy1, 3, topology_frame, topology));
    controls.topology_display->setMax(1.0f);
    controls.topology_display->setMin(0.0f);
    controls.topology_display->setValue(engine.get_parameter(kIRTplgy1));
    controls.ir_gain = knob(page, context, kOutputKnobs[0], k);
    controls.mix = knob(page, context, kOutputKnobs[1], k);

    // Orders 15-20: shape sliders, then their invert buttons.
    CBitmap* track = images.get(kShapeTrackImage);
    for (std::size_t i = 0; i < std::size(kShapes); ++i) {
        const CRect rect = rect_at(kShapes[i].x, kShapeTop, track->getWidth(), track->getHeight());
        auto* slider =
            new CHorizontalSlider(rect, context.listener, kShapes[i].slider_tag, static_cast<long>(rect.left),
                                  static_cast<long>(rect.right - kSliderHandleRoom),
                                  images.get(kShapeHandleImage), track, CPoint(0, 0), kSliderStyle);
        slider->setValue(engine.get_parameter(static_cast<int>(kShapes[i].slider_tag)));
        slider->setDefaultValue(0.0f);
        controls.shape[i] = add(page, slider);
    }
    for (std::size_t i = 0; i < std::size(kShapes); ++i)
        controls.shape_invert[i] = parameter_button(page, context, kShapes[i].invert_tag, kShapes[i].x + s,
                                                    kShapeTop, kShapeInvertImage, 0.0f);

    // Orders 21-31: the value fields and the mix display.
    const CCoord field_top = kKnobTop + k;
    const auto values = field_values(engine);
    for (std::size_t i = 0; i < values.size(); ++i)
        controls.fields[i] =
            add_value_field(page, context, kFirstFieldTag + static_cast<long>(i),
                            rect_at(kFieldX[i], field_top, k + kFieldExtraWidth,
                                    i >= kFirstEnvelopeField && i <= kLastEnvelopeField ? kEnvelopeFieldHeight
                                                                                        : kFieldHeight),
                            values[i].value, values[i].convert);
    controls.mix_display =
        add_value_field(page, context, 0, rect_at(kMixFieldX, field_top, k + kFieldExtraWidth, kFieldHeight),
                        engine.get_parameter(kReverbMix1), percentStringConvert_dry_wet_db, true);

    // Order 32: topology menu.
    // As high as the envelope fields beside it: the release shape's invert button below starts
    // at kShapeTop and reaches under the menu's left edge.
    controls.topology_menu = make_menu(
        context, kIRTplgy1, rect_at(414, field_top, kMenuWidth, kEnvelopeFieldHeight), images.get(kMenuImage),
        kTextMenu, {"Parallel Stereo     ", "True Stereo     ", "Mono - Stereo     "});
    style_text(controls.topology_menu, context.colours, kRightText);
    controls.topology_menu->setValue(
        static_cast<float>(topology_menu_entry(engine.get_parameter(kIRTplgy1))));
    add(page, controls.topology_menu);

    // Orders 33-34: level meters, bottoms level with the knobs'. The first stands over the gain
    // knob's last two columns, which the knob's ring leaves clear.
    const CCoord meter_width = images.width(kMeterLeftLit), meter_height = images.height(kMeterLeftLit);
    const CCoord meters_left = kMetersLeft + 2 * meter_width;
    const long lit[] = {kMeterLeftLit, kMeterRightLit}, unlit[] = {kMeterLeftUnlit, kMeterRightUnlit};
    for (int i = 0; i < 2; ++i)
        controls.meters[static_cast<std::size_t>(i)] =
            add(page, new CVuMeter(rect_at(meters_left + i * meter_width, field_top - meter_height,
                                           meter_width, meter_height),
                                   images.get(lit[i]), images.get(unlit[i]), kMeterSteps, kVertical));

    // Orders 35-42: file buttons of rows A and B.
    const CCoord file_width = images.width(kPreviousImage), file_height = images.height(kPreviousImage) / 2;
    for (std::size_t row = 0; row < 2; ++row)
        for (std::size_t j = 0; j < 4; ++j) {
            const CRect rect = rect_at(2 + static_cast<CCoord>(j) * file_width,
                                       81 + k + 15 * static_cast<CCoord>(row), file_width, file_height);
            controls.file_buttons[row][j] =
                add(page, new COnOffButton(rect, context.listener, kFileTags[row][j],
                                           images.get(kFileImages[j]), 0));
        }

    // Orders 43-44: IR name labels.
    const auto [text_a, text_b] =
        ir_label_texts(1, engine.ir1_a_path(), engine.ir1_b_path(), engine.ir1_topology());
    controls.ir_a_label = add_label(page, context, CRect(54, 81 + k, page_width, 98 + k), kLeftText);
    controls.ir_b_label = add_label(page, context, CRect(54, 96 + k, page_width, 113 + k), kLeftText);
    controls.ir_a_label->setText(text_a.c_str());
    controls.ir_b_label->setText(text_b.c_str());

    // Orders 45-48: on/off, busy lamp, reset menu, mix lock.
    controls.on_off = parameter_button(page, context, kIROnOff1, page_width - 1 - images.width(kPowerImage),
                                       4, kPowerImage, 1.0f);
    controls.busy_lamp = add_busy_lamp(page, context, 568, 4);
    CBitmap* reset = images.get(kResetMenuImage);
    controls.reset_menu = add(
        page, make_menu(context, kResetMenuTag, rect_at(4, 7, reset->getWidth(), reset->getHeight()), reset,
                        kImageOnlyMenu, {"Reset IR settings: everything", "Reset IR settings: EQ only"}));
    controls.mix_lock = parameter_button(page, context, kMixLock, 589, 45, kMixLockImage, 0.0f);

    images.release_all();
}

} // namespace editor::pages
