// Pages as tables of data: one row per control, in the order of construction, giving its kind,
// tag, place (linear in the knob cell W and in image widths), images, default value, the rule
// for its starting value and the rule for its text. One builder (page_builder.h) turns any
// table into controls in a page container, so a page is its table plus, for families, the
// function that makes a member's table from the shared one.
//
// The format serves live pages as well: nothing in it is particular to the unbuilt sections
// beyond the value and text sources, which a live page extends with its own.
#pragma once

#include <cstdint>
#include <span>

namespace unbuilt_pages {

constexpr long kNoTag = -1;
constexpr int kKnobCellImage = 136;  // only its width W is read
constexpr int kSmallKnobImage = 139; // w: the side of a small knob
constexpr int kKnobFrames = 65;

// A coordinate: c + cells x W + widths x (width of image `of_image`).
struct Coord {
    int c = 0;
    int cells = 0;
    int widths = 0;
    int of_image = 0;
};
constexpr Coord coord(int c, int cells, int widths, int image) {
    Coord k;
    k.c = c;
    k.cells = cells;
    k.widths = widths;
    k.of_image = image;
    return k;
}
constexpr Coord px(int c) {
    return coord(c, 0, 0, 0);
}
constexpr Coord plus_cell(int c, int cells = 1) {
    return coord(c, cells, 0, 0);
}
constexpr Coord plus_widths(int c, int widths, int image) {
    return coord(c, 0, widths, image);
}

// How a control's rectangle follows from (x, y), its image and the page.
enum class Box : std::uint8_t {
    KnobCell,       // W x W at (x, y)
    SmallKnob,      // w x w at (x + d, y + d), d = (W - w) / 2 truncated
    Image,          // the image's size at (x, y)
    ImageHalf,      // the image's width, half its height (two-state buttons, lamps)
    ImageThird,     // the image's width, a third of its height (three-frame displays)
    KnobFrame,      // the image's width, one of its 65 frames high
    CentredInCell,  // ImageHalf with left x + W/2 - wi/2 and top y + W/2 - wi/2 (halves truncated)
    FromRightEdge,  // ImageHalf with left at page width - 1 - wi, top y
    ImageAbove,     // the image's size, its bottom edge on y
    Rect,           // (x, y) to (right, bottom)
    ToPageRight,    // (x, y) to (page width, bottom)
    AfterImageHalf, // (x, y), `right` wide (its c) but not past the page, as high as half of image2
};

enum class Kind : std::uint8_t {
    Knob,             // VSTGUI::CAnimKnob, 65 frames of the image's height / 65
    OnOffButton,      // VSTGUI::COnOffButton, style 0
    MovieBitmap,      // VSTGUI::CMovieBitmap, `frames` frames (busy lamps, topology display)
    VerticalSwitch,   // VSTGUI::CVerticalSwitch, `frames` frames and positions of 32 pixels
    HorizontalSlider, // VSTGUI::CHorizontalSlider: image the background, image2 the handle
    OptionMenu,       // VSTGUI::COptionMenu with `entries`; image the face, none when clicked
    ValueDisplay,     // VSTGUI::CParamDisplay, style 1, no listener or tag
    TextLabel,        // VSTGUI::CTextLabel
    TempoField,       // VSTGUI::CTextEdit "BPM", or a CTextLabel without tag under Ableton Live
    VuMeter,          // VSTGUI::CVuMeter, 2000 segments, vertical: image lit, image2 unlit
};

// Where a control's starting value comes from (the binding sets it again by the same rule).
enum class Source : std::uint8_t {
    None,               // no value set (command buttons, menus of commands, meters)
    Zero,               // 0 (busy lamps)
    Parameter,          // scale x getParameter(index) + offset
    SquaredTimesIr2,    // p x p x IR2 length before cropping (L2)
    SquaredTimesIr2Env, // p x p x IR2 envelope length (Lc2)
    TopologyEntry,      // menu entry: 0 for p 0, 2 for p 1, else 1
    Ir2Band,            // a reading of IR2 band `index` (0..4): `field`
    PostBand,           // a reading of post-EQ band `index`: `field`
    Ir2Normalisation,   // the engine's IR2 normalisation gain
    Ir2EqViewPosition,  // the editor's IR2 EQ view position
    Lfo1Rate,           // post EQ band 1's oscillator rates, Hz
    Lfo2Rate,
    Lfo3Stored,    // the program's stored LFO3Rate
    NoteMenuIndex, // delay menu position of delay `index`, channel `field`
};

// Reading fields of the band filters.
enum BandField : std::uint8_t {
    kReadingFreq,
    kReadingFreqEnd,
    kReadingGain,
    kReadingGainEnd,
    kReadingQ,
    kReadingFreqMod,
    kReadingFreqModPhase,
    kReadingGainMod,
    kReadingGainModPhase,
};

struct Value {
    Source source = Source::None;
    int index = 0; // parameter index, band, or delay
    float scale = 1.f;
    float offset = 0.f;
    int field = 0; // BandField or channel
};
constexpr Value from(Source source, int index = 0, int field = 0) {
    Value v;
    v.source = source;
    v.index = index;
    v.field = field;
    return v;
}
constexpr Value no_value() {
    return from(Source::None);
}
constexpr Value zero() {
    return from(Source::Zero);
}
constexpr Value param(int index, float scale = 1.f, float offset = 0.f) {
    Value v = from(Source::Parameter, index);
    v.scale = scale;
    v.offset = offset;
    return v;
}

// The value-to-text converters a display installs.
enum class Converter : std::uint8_t {
    None,
    Percent,
    LengthMs,
    Db,
    DbZeroIsOff,
    DbIrGain,
    Freq,
    FreqToMod,
    FreqMod,
    Gain,
    GainModTo,
    GainMod,
    Q,
    LfoRate,
    LfoRate1To10Hz,
    UnityDegrees,
    Balance,
    BalanceModLine1,
    BalanceModLine2,
    Ir1Ir2Line1,
    Ir1Ir2Line2,
    Ir1Ir2ModLine1,
    Ir1Ir2ModLine2,
    DryWetDb,
    ChorusWidth,
    ChorusDelayMs,
    ChorusDelayModMs,
    ChorusDelayModRateHz,
};

// Where a label's text comes from.
enum class LabelText : std::uint8_t {
    Empty,
    Fixed,        // `text`
    Ir2AName,     // "IR2-A: " and the cropped path, or the eject hint
    Ir2BName,     // by the IR2 topology: inactive, or "IR2-B: " and the path or hint
    Ir2BandMode,  // the mode name of IR2 band `value.index`
    PostBandMode, // the mode name of post-EQ band `value.index`
    ChainState,   // "Chain IR1/IR2" while parameter `value.index` is above 0, else "Chain inactive"
};

enum class Align : std::uint8_t { Left = 0, Centre = 1, Right = 2 };

struct Control {
    Kind kind = Kind::Knob;
    long tag = kNoTag;
    Box box = Box::Image;
    Coord x, y, right, bottom; // right and bottom only where the box takes them
    int image = 0;             // background, face, filmstrip or lit image
    int image2 = 0;            // slider handle, unlit meter, or the image AfterImageHalf measures
    bool has_default = false;
    float default_value = 0.f;
    Value value;
    Converter converter = Converter::None;
    LabelText label = LabelText::Empty;
    const char* text = nullptr;                // fixed label text
    std::span<const char* const> entries = {}; // option menu entries, "-" a separator
    long menu_style = 0;                       // option menu style flags
    Align align = Align::Centre;
    int frames = 0; // MovieBitmap frames; VerticalSwitch frames and positions
    bool redraw_after_value = false;
    int follows = -1; // a parameter whose change refreshes a view that reads no parameter itself
};

// One page: the images it loads, in order, and its controls, in order of construction.
struct Page {
    const char* name;
    std::span<const int> images;
    std::span<const Control> controls;
};

} // namespace unbuilt_pages
