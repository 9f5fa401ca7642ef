// The IR display's drawing, read back from its off-screen image over a white background.
#include "display_fixture.h"
#include "dsp/value_mappings.h"
#include "plugin/parameter_ids.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace VSTGUI;
using qvtest::FakeEditor;
using qvtest::FakeSource;

constexpr long kW = 599, kH = 200;
using plugin::kHold1;
using plugin::kSustain1;
constexpr int kTopology = plugin::kIRTplgy1, kIrOn = plugin::kIROnOff1;

// `colour` at `alpha` over white, as one channel.
int over_white(int channel, int alpha) {
    return static_cast<int>(std::lround(channel * alpha / 255.0 + 255.0 * (1.0 - alpha / 255.0)));
}

void expect_near(CColor actual, CColor expected, int tolerance, const char* what) {
    EXPECT_NEAR(actual.red, expected.red, tolerance) << what;
    EXPECT_NEAR(actual.green, expected.green, tolerance) << what;
    EXPECT_NEAR(actual.blue, expected.blue, tolerance) << what;
}

class DisplayDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        source.slots_engine.parameters[kSustain1] = 1.0f; // a flat envelope: no curve
        source.slots_engine.parameters[kHold1] = 1.0f;
        source.slots_engine.parameters[kTopology] = 0.5f;
        source.slots_engine.parameters[kIrOn] = 1.0f;
        window = new COffscreenContext(nullptr, kW, kH, kBlackCColor);
    }
    void TearDown() override { window->forget(); }
    CColor pixel(long x, long y) { return window->getPixel(x, y); }
    void draw() { panel->draw(window); }

    FakeSource source;
    FakeEditor editor;
    decltype(qvtest::make_panel(source, editor)) panel = qvtest::make_panel(source, editor);
    COffscreenContext* window = nullptr;
};

TEST_F(DisplayDrawing, AxesAndLevelColumnsInTheIrView) {
    for (int column = 199; column <= 201; ++column) // A-L: 100 pixels high around column 200
        source.arrays[0][static_cast<size_t>(column)] = 100.0f;
    draw();
    expect_near(pixel(300, kH - 16), {130, 130, 130, 255}, 1, "time axis");
    expect_near(pixel(34, 100), {130, 130, 130, 255}, 1, "level axis");
    const CColor column{static_cast<uint8_t>(over_white(145, 175)),
                        static_cast<uint8_t>(over_white(186, 175)), static_cast<uint8_t>(over_white(67, 175)),
                        255};
    expect_near(pixel(234, 120), column, 2, "level column, IR1 on");
    expect_near(pixel(234, kH - 16 - 95), column, 2, "near the column's top");
    expect_near(pixel(234, kH - 16 - 102), kWhiteCColor, 0, "above the column");
    expect_near(pixel(240, 120), kWhiteCColor, 0, "an empty column");
    // The copy to the window covers the panel: no black left from the window's background.
    expect_near(pixel(598, 2), kWhiteCColor, 0, "corner");
}

TEST_F(DisplayDrawing, ColumnsOfAChannelAndGreyWhenOff) {
    for (int column = 199; column <= 201; ++column) // B-R only
        source.arrays[3][static_cast<size_t>(column)] = 100.0f;
    editor.shown[3] = 0.0f; // IR1 switched off
    editor.channel = 1;     // A-L: nothing to show
    draw();
    expect_near(pixel(234, 120), kWhiteCColor, 0, "A-L is empty");
    editor.channel = 4;
    panel->set_oc_dirty();
    draw();
    const CColor grey{static_cast<uint8_t>(over_white(180, 120)), static_cast<uint8_t>(over_white(180, 120)),
                      static_cast<uint8_t>(over_white(180, 120)), 255};
    expect_near(pixel(234, 120), grey, 2, "B-R, IR1 off");
}

TEST_F(DisplayDrawing, RepaintsOnlyAfterBeingMarkedOutOfDate) {
    draw();
    EXPECT_FALSE(panel->is_oc_dirty());
    const int copies = source.display_copies;
    source.arrays[0][200] = 100.0f;
    draw();
    EXPECT_EQ(source.display_copies, copies); // the kept image only
    expect_near(pixel(234, 120), kWhiteCColor, 0, "kept image");
    panel->set_oc_dirty();
    draw();
    EXPECT_NE(pixel(234, 120), kWhiteCColor);
}

TEST_F(DisplayDrawing, ColumnsPastTheDisplayArraysAreLeftEmpty) {
    auto wide = qvtest::make_panel(source, editor, 700, kH);
    source.arrays[0].fill(150.0f);
    auto* image = new COffscreenContext(nullptr, 700, kH, kBlackCColor);
    wide->draw(image); // reads no further than the 565 values (sanitizers watch)
    EXPECT_NE(image->getPixel(34 + 564, 120), kWhiteCColor);
    EXPECT_EQ(image->getPixel(34 + 600, 120), kWhiteCColor);
    image->forget();
}

TEST_F(DisplayDrawing, EnvelopeCurveDrawnUnlessFlat) {
    source.slots_engine.parameters[kSustain1] = 0.5f; // decays to half
    source.slots_engine.parameters[kHold1] = 0.5f;
    source.slots_engine.parameters[plugin::kRelease1] = 0.5f;
    draw();
    int curve_pixels = 0;
    for (long y = 0; y < kH - 16; ++y) {
        const CColor c = pixel(100, y);
        if (c.green > c.blue + 30) ++curve_pixels;
    }
    EXPECT_GT(curve_pixels, 0);
}

TEST_F(DisplayDrawing, FlatEqFillsUpToTheMiddleLine) {
    panel->set_vis_mode(display::kModeIr1Eq);
    for (int b = 0; b < 5; ++b)
        source.slots_engine.parameters[plugin::ir1_band(b, plugin::kBandFreq)] =
            0.9f; // handles out of the way, on the right
    draw();
    const long middle = (kH - 16) / 2;
    const CColor fill{static_cast<uint8_t>(over_white(145, 170)), static_cast<uint8_t>(over_white(186, 170)),
                      static_cast<uint8_t>(over_white(67, 170)), 255};
    expect_near(pixel(150, middle + 20), fill, 2, "fill below the flat curve");
    expect_near(pixel(150, middle - 20), kWhiteCColor, 0, "nothing above it");
    expect_near(pixel(200, middle), {130, 130, 130, 255}, 2, "middle line");
}

TEST_F(DisplayDrawing, HandleColoursFollowTheBandAndTheEq) {
    panel->set_vis_mode(display::kModeIr1Eq);
    for (int b = 0; b < 5; ++b)
        source.slots_engine.parameters[plugin::ir1_band(b, plugin::kBandFreq)] =
            0.05f * b;                                        // out of the way, on the left
    source.slots_engine.parameters[plugin::kIR1Flt1] = 1.0f;  // band 1 on
    source.slots_engine.parameters[plugin::kIR1Freq1] = 0.5f; // frequency
    source.slots_engine.parameters[plugin::kIR1Gain1] =
        0.75f; // gain above 0 dB: the handle lies above the curve
    draw();
    // Handle 1's circle spans x 310..322; its top-left inner part is fill, clear of the number.
    const long hy = static_cast<long>((1.0f - log_extend_low_unity_range_mid_pointed(0.75f)) * (kH - 16)) - 6;
    const CColor active{static_cast<uint8_t>(over_white(195, 150)),
                        static_cast<uint8_t>(over_white(236, 150)),
                        static_cast<uint8_t>(over_white(117, 150)), 255};
    expect_near(pixel(313, hy + 3), active, 3, "active fill");

    source.slots_engine.parameters[plugin::kIR1Flt1] = 0.0f; // band off: white fill
    panel->set_oc_dirty();
    draw();
    expect_near(pixel(313, hy + 3), kWhiteCColor, 3, "band off");
}

TEST_F(DisplayDrawing, ChannelLabelsShowTheSelectedRow) {
    editor.channel = 2;
    draw();
    // The dot of row 2 (A-R) holds the active fill; row 0's dot is white.
    const CColor selected = pixel(577, 109 + 14 * 2 + 5);
    EXPECT_GT(selected.green, selected.blue + 60);
    const CColor other = pixel(577, 109 + 5);
    EXPECT_GT(other.blue, 200);
}

} // namespace
