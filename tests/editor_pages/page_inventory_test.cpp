// Each page's controls against the page's inventory, kept here as data: kind, tag,
// rectangle (from the fixed places and the images' sizes), range, default and value.
#include "editor/pages/builders/page_builders.h"
#include "page_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace VSTGUI;
using namespace pagetest;
using editor::pages::PageContext;

// NaN compares unequal to every value, including itself, so it cannot be checked with ==;
// expect_inventory tests it with std::isnan and skips the check. A Row that leaves out
// default_value or value gets this.
constexpr float kAny = NAN; // not checked

// One expected control. kind is a VSTGUI class name, checked through isTypeOf. rect is in the
// page's coordinates. tag is 0 for views that carry no parameter, such as labels, meters and the
// mix display.
struct Row {
    const char* kind;
    long tag;
    CRect rect;
    float default_value = kAny;
    float value = kAny;
};

// Turns origin plus size into CRect's left, top, right and bottom. For example, at(4, 60, 20, 20)
// gives CRect(4, 60, 24, 80).
CRect at(CCoord x, CCoord y, CCoord width, CCoord height) {
    return CRect(x, y, x + width, y + height);
}

// Compares the page's views, in creation order, with the rows.
void expect_inventory(CViewContainer* page, const std::vector<Row>& rows, const char* what) {
    // ASSERT rather than EXPECT, so a count mismatch ends the check before getView is asked for an
    // index past the last view.
    ASSERT_EQ(page->getNbViews(), static_cast<long>(rows.size())) << what;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        CView* view = page->getView(static_cast<long>(i));
        // Every failure in this iteration is tagged with the page name, the 1-based row number and
        // the expected tag, so a mismatch can be found in the table.
        SCOPED_TRACE(std::string(what) + " row " + std::to_string(i + 1) + " tag " + std::to_string(row.tag));
        EXPECT_TRUE(view->isTypeOf(row.kind)) << "expected " << row.kind;
        CRect rect;
        view->getViewSize(rect);
        EXPECT_EQ(rect_text(rect), rect_text(row.rect));
        auto* control = dynamic_cast<CControl*>(view);
        // The rest of the loop dereferences control, so a row whose view is not a CControl stops
        // the test here.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->getTag(), row.tag);
        // A NaN field means the row does not constrain that value.
        if (!std::isnan(row.default_value)) {
            EXPECT_FLOAT_EQ(control->getDefaultValue(), row.default_value);
        }
        if (!std::isnan(row.value)) {
            EXPECT_FLOAT_EQ(control->getValue(), row.value);
        }
        // CAnimKnob derives from CKnob, so every knob and slider row must keep the normalized 0 to
        // 1 range. Switches, buttons, menus and fields are not checked here.
        if (view->isTypeOf("CKnob") || view->isTypeOf("CSlider")) {
            EXPECT_EQ(control->getMin(), 0.0f);
            EXPECT_EQ(control->getMax(), 1.0f);
        }
    }
}

// context is built from the listener's address, the engine and the slots, so those members are
// declared above it. Members are constructed in declaration order.
class Pages : public ::testing::Test {
  protected:
    BundleImages images_;
    FakePageEngine engine;
    Listener listener;
    editor::pages::BitmapSlots slots;
    PageContext context{&listener, engine, slots};
};

TEST_F(Pages, IrPageInventory) {
    // Tag and value pairs that the engine reports. Tags not listed here, such as 10 and 17 to 22,
    // are read back through get_parameter like the rest.
    engine.parameters = {{11, 0.2f}, {8, 0.5f},   {9, 1.0f},    {7, 0.0f},  {4, 0.5f},
                         {1, 0.75f}, {14, 0.5f},  {6, 0.5f},    {5, 1.0f},  {3, 1.0f},
                         {79, 0.0f}, {12, 0.25f}, {13, 0.375f}, {15, 0.5f}, {16, 0.625f}};
    // With topology 0.5, topology_menu_entry gives entry 1, so the menu below is expected to hold
    // value 1.0 and show "True Stereo".
    engine.topology = 0.5f;
    // An IR cropped and stretched: 4 s as stretched before the crop, 2 s that play. The crop
    // fields go over the first, the envelope's over the second.
    engine.full_length = 4000.0f;
    engine.length = 2000.0f;
    Page page;
    editor::pages::IrPageControls controls;
    editor::pages::build_ir_page(page.container, context, controls);

    // field = 60 + k puts the text fields directly under the knob row that starts at y 60. fw
    // makes each field 5 wider than a knob.
    const CCoord k = w(136), s = w(185), field = 60 + k, fw = k + 5;
    const CCoord fb = w(165), fbh = h(165) / 2;
    // p reads the engine's current value, so each row checks that build_ir_page seeded its control
    // from the engine.
    auto p = [&](int i) { return engine.get_parameter(i); };
    // The rows must follow build_ir_page's creation order exactly. An inserted or reordered
    // control shifts every later row.
    std::vector<Row> rows = {
        {"CAnimKnob", 11, at(4, 60, k, k), 0, p(11)},
        {"CAnimKnob", 8, at(50, 60, k, k), 0, p(8)},
        {"CAnimKnob", 9, at(96, 60, k, k), 1, p(9)},
        {"CAnimKnob", 7, at(142, 60, k, k), 0.5f, p(7)},
        {"COnOffButton", 10, at(83, 45, w(197), h(197) / 2), 0, p(10)},
        {"CAnimKnob", 12, at(188, 60, k, k), 0, p(12)},
        {"CAnimKnob", 13, at(234, 60, k, k), 0, p(13)},
        {"CAnimKnob", 14, at(280, 60, k, k), 1, p(14)},
        {"CAnimKnob", 15, at(326, 60, k, k), 1, p(15)},
        {"CAnimKnob", 16, at(372, 60, k, k), 0, p(16)},
        {"COnOffButton", 5, at(514, 29, w(198), h(198) / 2), 1, p(5)},
        {"CMovieBitmap", 4, at(418, 65, w(171), h(171) / 3), kAny, p(4)},
        {"CAnimKnob", 6, at(510, 60, k, k), 0.3f, p(6)},
        {"CAnimKnob", 1, at(556, 60, k, k), 0.5f, p(1)},
        {"CSlider", 17, at(187, 110, w(185), h(185)), 0, p(17)},
        {"CSlider", 18, at(233, 110, w(185), h(185)), 0, p(18)},
        {"CSlider", 19, at(371, 110, w(185), h(185)), 0, p(19)},
        {"COnOffButton", 20, at(187 + s, 110, w(186), h(186) / 2), 0, p(20)},
        {"COnOffButton", 21, at(233 + s, 110, w(186), h(186) / 2), 0, p(21)},
        {"COnOffButton", 22, at(371 + s, 110, w(186), h(186) / 2), 0, p(22)},
    };
    // Left edges of the ten fields with tags 496 to 505. Fields 4 to 8 (tags 500 to 504) are the
    // 12-high ones.
    const CCoord field_x[] = {3, 49, 95, 140, 185, 231, 277, 323, 369, 507};
    // The envelope fields (attack to release) and the topology menu are 12 high, clear of the
    // shape sliders and invert buttons that start at 110.
    for (int i = 0; i < 10; ++i)
        rows.push_back({"CTextEdit", 496 + i, at(field_x[i], field, fw, i >= 4 && i <= 8 ? 12 : 16)});
    // The mix display carries tag 0, and its expected value 0.75 is the value given to parameter
    // 1.
    rows.push_back({"CParamDisplay", 0, at(553, field, fw, 16), kAny, 0.75f});
    // Value 1.0 is the menu entry for topology 0.5.
    rows.push_back({"COptionMenu", 4, at(414, field, 90, 12), kAny, 1.0f});
    // The first meter stands over the gain knob's last two columns (which its ring leaves clear).
    rows.push_back({"CVuMeter", 0, at(538 + 2 * w(161), field - h(161), w(161), h(161))});
    // The second meter sits one meter width to the right of the first, at the same height.
    rows.push_back({"CVuMeter", 0, at(538 + 3 * w(161), field - h(161), w(161), h(161))});
    // Button tags in creation order, which is not numeric order: within each row, 311 comes before
    // 310 and 315 before 314. The second row sits 15 lower than the first.
    const long file_tags[2][4] = {{309, 311, 310, 312}, {313, 315, 314, 316}};
    for (int row = 0; row < 2; ++row)
        for (int j = 0; j < 4; ++j)
            rows.push_back({"COnOffButton", file_tags[row][j], at(2 + j * fb, 81 + k + 15 * row, fb, fbh)});
    // The two labels span x 54 to 599. They are 15 apart like the button rows, so the first
    // label's bottom (98 + k) overlaps the second label's top (96 + k).
    rows.push_back({"CTextLabel", 0, CRect(54, 81 + k, 599, 98 + k)});
    rows.push_back({"CTextLabel", 0, CRect(54, 96 + k, 599, 113 + k)});
    // Right-aligned: its right edge sits one pixel inside x 599. The EQ container puts its tag 23
    // button in the same place.
    rows.push_back({"COnOffButton", 3, at(599 - 1 - w(143), 4, w(143), h(143) / 2), 1, 1});
    rows.push_back({"CMovieBitmap", 327, at(568, 4, w(142), h(142) / 2), kAny, 0});
    rows.push_back({"COptionMenu", 317, at(4, 7, w(168), h(168))});
    rows.push_back({"COnOffButton", 79, at(589, 45, w(191), h(191) / 2), 0, 0});
    expect_inventory(page.container, rows, "IR page");

    // What the fields, menus and labels show.
    const std::pair<long, const char*> texts[] = {
        {496, "0.100s"}, {497, "1.000s"},  {498, "4.000s"}, {499, "50%"},    {500, "0.125s"},
        {501, "0.281s"}, {502, "-6.0 dB"}, {503, "0.500s"}, {504, "0.781s"}, {505, "0.0 dB"}};
    // first_with_tag finds each field by tag, and the streamed tag names the field on failure.
    for (const auto& [tag, text] : texts)
        EXPECT_EQ(shown_text(first_with_tag(page.container, tag)), text) << tag;
    EXPECT_EQ(shown_text(controls.mix_display), "-6.0:0dB");
    // The trailing spaces are part of the menu entries, so the comparisons expect exactly that
    // padding.
    EXPECT_EQ(shown_text(controls.topology_menu), "True Stereo     ");
    EXPECT_EQ(controls.topology_menu->getEntryText(0), std::string("Parallel Stereo     "));
    EXPECT_EQ(controls.topology_menu->getEntryText(2), std::string("Mono - Stereo     "));
    // The menu styles are compared as raw bit values.
    EXPECT_EQ(controls.topology_menu->getStyle(), 0x4400);
    EXPECT_EQ(controls.reset_menu->getStyle(), 0x4a00);
    EXPECT_EQ(controls.reset_menu->getEntryText(1), std::string("Reset IR settings: EQ only"));
    EXPECT_EQ(shown_text(controls.ir_a_label), "IR-A: Click eject to load impulse response audio file");
    EXPECT_EQ(shown_text(controls.ir_b_label), "IR-B: Click eject to load impulse response audio file");
    EXPECT_FALSE(slots.held(136)) << "images are released at the end";
}

// Under Live, no view may carry the field tags 496 to 505. controls.fields still holds the
// displays, but as plain CParamDisplay views with tag 0, so they show values without accepting
// typed input.
TEST_F(Pages, IrPageUnderAbletonLiveHasNoTypedFields) {
    engine.live = true;
    Page page;
    editor::pages::IrPageControls controls;
    editor::pages::build_ir_page(page.container, context, controls);
    for (long tag = 496; tag <= 505; ++tag)
        EXPECT_TRUE(with_tag(page.container, tag).empty()) << tag;
    for (CParamDisplay* field : controls.fields) {
        EXPECT_FALSE(field->isTypeOf("CTextEdit"));
        EXPECT_EQ(field->getTag(), 0);
    }
}

// ir_label_texts takes the slot number, both paths and the topology, and returns the two label
// texts. Topology 0 marks IR-B inactive as parallel stereo and 1.0 marks it inactive as mono to
// stereo. Both 0.3 and 0.5 show the B path or the no-file hint.
TEST(IrPageTexts, LabelsByTopologyAndPath) {
    const std::string no_file = "Click eject to load impulse response audio file";
    // A 100-character path. The expected label keeps its first three characters and its last 79,
    // joined by "...", which makes 85 characters after "IR-A: ".
    const std::string long_path = "/" + std::string(99, 'x');
    struct Case {
        std::string a, b;
        float topology;
        std::string label_a, label_b;
    };
    const Case cases[] = {
        {"", "", 0.0f, "IR-A: " + no_file, "IR-B: Inactive in Parallel Stereo mode"},
        {"/ir/a.wav", "/ir/b.wav", 1.0f, "IR-A: /ir/a.wav", "IR-B: Inactive in Mono to Stereo mode"},
        {"/ir/a.wav", "", 0.5f, "IR-A: /ir/a.wav", "IR-B: " + no_file},
        {"/ir/a.wav", "/ir/b.wav", 0.3f, "IR-A: /ir/a.wav", "IR-B: /ir/b.wav"},
        {long_path, "/x", 0.5f, "IR-A: /xx..." + std::string(79, 'x'), "IR-B: "},
    };
    for (const Case& c : cases) {
        const auto [a, b] = editor::pages::ir_label_texts(1, c.a, c.b, c.topology);
        EXPECT_EQ(a, c.label_a);
        EXPECT_EQ(b, c.label_b);
        // The IR2 page's labels differ only in their slot's name.
        const auto [a2, b2] = editor::pages::ir_label_texts(2, c.a, c.b, c.topology);
        // substr(2) drops the leading "IR", so "IR-A: /ir/a.wav" becomes "IR2-A: /ir/a.wav".
        EXPECT_EQ(a2, "IR2" + c.label_a.substr(2));
        EXPECT_EQ(b2, "IR2" + c.label_b.substr(2));
    }
    // Values map to menu entries as follows: 0 gives entry 0, any value from 0.3 to 0.5 gives
    // entry 1, and 1.0 gives entry 2. This is the same split the label cases above rely on.
    EXPECT_EQ(editor::pages::topology_menu_entry(0.0f), 0);
    EXPECT_EQ(editor::pages::topology_menu_entry(0.3f), 1);
    EXPECT_EQ(editor::pages::topology_menu_entry(0.5f), 1);
    EXPECT_EQ(editor::pages::topology_menu_entry(1.0f), 2);
}

// Expected rows for band index 0 to 4. Tags advance 5 per band for the large knobs, switch and on
// button (24 + 5i to 28 + 5i), 6 per band for the small knobs (49 + 6i onward) and 9 per band for
// the fields (522 + 9i). For band index 2 the switch tag is 35, which
// BandThreeModeSwitchReportsZero clicks.
std::vector<Row> band_rows(int band) {
    const int i = band;
    const bool first = band == 0;
    // d centres each small knob inside a large knob's W by W cell: both axes are offset by half
    // the size difference.
    const CCoord W = w(136), sw = w(139), d = (W - sw) / 2;
    const CCoord fw = W + 7, field = 40 + W;
    auto large = [&](long tag, CCoord x, float def) { return Row{"CAnimKnob", tag, at(x, 40, W, W), def}; };
    auto small = [&](long tag, CCoord x, float def) {
        return Row{"CAnimKnob", tag, at(x + d, 40 + d, sw, sw), def};
    };
    // Centres the on button horizontally on a W-wide column. Band index 0 places this column, the
    // eighth and ninth knobs and the switch one pixel further left than the other bands do.
    const CCoord on_left = (first ? 473 : 474) + W / 2 - w(144) / 2;
    std::vector<Row> rows = {
        large(26 + 5 * i, 14, 0.5f),
        small(49 + 6 * i, 60, 0.5f),
        small(50 + 6 * i, 106, 0),
        small(51 + 6 * i, 152, 1),
        large(27 + 5 * i, 198, 0.5f),
        small(52 + 6 * i, 244, 0.5f),
        small(53 + 6 * i, 290, 0),
        small(54 + 6 * i, first ? 335 : 336, 1),
        large(28 + 5 * i, first ? 381 : 382, 0.5f),
        {"CVerticalSwitch", 25 + 5 * i, first ? CRect(427, 42, 467, 74) : CRect(428, 42, 468, 74), 0},
        {"COnOffButton", 24 + 5 * i, at(on_left, 38 + W / 2 - w(144) / 2, w(144), h(144) / 2), 0},
    };
    // Left edges of the nine fields, one under each knob. The label after them sits under the
    // switch at x 426.
    const CCoord field_x[] = {12, 58, 104, 149, 196, 242, 288, 333, 380};
    for (int f = 0; f < 9; ++f)
        rows.push_back({"CTextEdit", 522 + 9 * i + f, at(field_x[f], field, fw, 16)});
    rows.push_back({"CTextLabel", 0, at(426, field, fw, 16)});
    // Two buttons per band, with tags 80 + i and 90 + i.
    rows.push_back({"COnOffButton", 80 + i, at(143, 26, w(200), h(200) / 2), 0});
    rows.push_back({"COnOffButton", 90 + i, at(327, 26, w(200), h(200) / 2), 0});
    return rows;
}

TEST_F(Pages, EqBandPagesInventory) {
    engine.length = 2000.0f;
    engine.parameters = {{50, 0.5f}, {49, 0.0f}};
    // Only band index 0 gets these values. The checks below expect 1234 to show as "1.2 kHz",
    // -3.25 as "-3.2 dB" and 0.707 as "Q = 0.7".
    engine.bands[0] = {1234.0f, 10.0f, -3.25f, -20.0f, 0.707f, "L. Shelf"};
    for (int band = 0; band < 5; ++band) {
        // Each band is built on a fresh 540 by 110 page, so the row tables never accumulate views.
        Page page(540, 110);
        editor::pages::EqBandControls controls;
        editor::pages::build_eq_band_page(page.container, context, band, controls);
        expect_inventory(page.container, band_rows(band), ("band " + std::to_string(band + 1)).c_str());
        // Band index 2 has a one-position mode switch, and every other band has three.
        EXPECT_EQ(controls.mode->getNumSubPixmaps(), band == 2 ? 1 : 3);
        if (band == 0) {
            const std::pair<long, const char*> texts[] = {{522, "1.2 kHz"}, {523, "Mod Off"},
                                                          {524, "0.500s"},  {526, "-3.2 dB"},
                                                          {527, "Mod Off"}, {530, "Q = 0.7"}};
            for (const auto& [tag, text] : texts)
                EXPECT_EQ(shown_text(first_with_tag(page.container, tag)), text) << tag;
            EXPECT_EQ(shown_text(controls.mode_label), "L. Shelf");
        }
    }
}

// With an IR length of 0, time fields 2, 3, 6 and 7 show zero. With length 2000, field 2 (tag 524)
// showed "0.500s" in the inventory test.
TEST_F(Pages, EqBandPagesWithoutAnIrShowZeroTimes) {
    engine.length = 0.0f;
    Page page(540, 110);
    editor::pages::EqBandControls controls;
    editor::pages::build_eq_band_page(page.container, context, 3, controls);
    for (std::size_t f : {2u, 3u, 6u, 7u})
        EXPECT_EQ(shown_text(controls.fields[f]), "0.000s");
}

// Band 3 is always a peak filter: its one-position switch reports 0, never a division by zero.
TEST_F(Pages, BandThreeModeSwitchReportsZero) {
    // Tag 35 is band index 2's mode switch (25 + 5 * 2).
    engine.parameters = {{35, 0.5f}};
    Page page(540, 110);
    editor::pages::EqBandControls controls;
    editor::pages::build_eq_band_page(page.container, context, 2, controls);
    // Clicks near the top, middle and bottom of the switch, whose rectangle for this band is x 428
    // to 468, y 42 to 74.
    for (CCoord y : {43, 58, 73}) {
        CPoint where(440, y);
        controls.mode->onMouseDown(where, kLButton);
        controls.mode->onMouseUp(where, kLButton);
        // Guards back(), which must not be called on an empty vector.
        ASSERT_FALSE(listener.tags.empty());
        EXPECT_EQ(listener.tags.back(), 35);
        // Each click must still report tag 35 to the listener while the value stays at 0.
        EXPECT_EQ(controls.mode->getValue(), 0.0f) << "at y " << y;
    }
}

TEST_F(Pages, EqContainerInventory) {
    engine.parameters = {{23, 1.0f}};
    Page page;
    editor::pages::EqContainerControls controls;
    // The last argument is the view position, and the tag 574 knob is expected to hold it (0.5).
    editor::pages::build_eq_container(page.container, context, controls, 0.5f);
    const std::vector<Row> rows = {
        {"COnOffButton", 23, at(599 - 1 - w(143), 4, w(143), h(143) / 2), 0, 1},
        {"CAnimKnob", 574, at(6, 64, w(139), h(139) / 65), 0, 0.5f},
        {"CTextLabel", 0, CRect(-1, 98, 45, 114)},
        {"CMovieBitmap", 327, at(568, 4, w(142), h(142) / 2), kAny, 0},
    };
    expect_inventory(page.container, rows, "EQ container");
    EXPECT_EQ(shown_text(controls.view_position_label), "") << "empty until the knob first moves";
    // Position 0 and position 1 get names. Otherwise the position is scaled by the length in ms:
    // 0.5 of 2000 is 1000 ms, shown as "1.000s".
    EXPECT_EQ(editor::pages::view_position_text(0.0f, 2000.0f), "Start EQ");
    EXPECT_EQ(editor::pages::view_position_text(1.0f, 2000.0f), "Final EQ");
    EXPECT_EQ(editor::pages::view_position_text(0.5f, 2000.0f), "1.000s");
}

TEST_F(Pages, AllBandsPageInventory) {
    engine.parameters = {{25, 0.7f}, {35, 0.7f}, {45, 1.0f}};
    engine.bands[1].freq = 440.0f;
    Page page(540, 110);
    editor::pages::AllBandsControls controls;
    editor::pages::build_all_bands_page(page.container, context, controls);
    const CCoord W = w(136);
    std::vector<Row> rows;
    // Pushes five rows, one per band, with y stepping 16. The rows are grouped by kind rather than
    // by band, so the builder must create the page column by column.
    auto column = [&](auto make) {
        for (int i = 0; i < 5; ++i)
            rows.push_back(make(i, 16 * i));
    };
    column([&](int i, CCoord y) {
        return Row{"COnOffButton", 383 + i, at(45, 24 + y, w(172), h(172) / 2), 0};
    });
    column([&](int i, CCoord y) { return Row{"CSlider", 388 + i, at(65, 28 + y, w(194), h(194)), 0.5f}; });
    column([&](int i, CCoord y) { return Row{"CTextEdit", 507 + i, CRect(153, 24 + y, 157 + W, 40 + y)}; });
    column([&](int i, CCoord y) { return Row{"CSlider", 393 + i, at(203, 28 + y, w(194), h(194)), 0.5f}; });
    column([&](int i, CCoord y) { return Row{"CTextEdit", 512 + i, CRect(289, 24 + y, 296 + W, 40 + y)}; });
    column([&](int i, CCoord y) { return Row{"CSlider", 398 + i, at(348, 28 + y, w(195), h(195)), 0.5f}; });
    column([&](int i, CCoord y) { return Row{"CTextEdit", 517 + i, CRect(390, 24 + y, 396 + W, 40 + y)}; });
    column([&](int i, CCoord y) { return Row{"COptionMenu", 742 + i, at(336, 26 + y, w(199), h(199))}; });
    column([&](int i, CCoord y) { return Row{"COptionMenu", 403 + i, at(436, 26 + y, w(196), h(196))}; });
    expect_inventory(page.container, rows, "all bands");

    EXPECT_EQ(shown_text(controls.mode_menu[0]), "L. Cut     ");
    EXPECT_EQ(shown_text(controls.mode_menu[2]), "Peak     ");
    EXPECT_EQ(shown_text(controls.mode_menu[4]), "H. Shelf     ");
    EXPECT_EQ(controls.mode_menu[3]->getNbEntries(), 3);
    // bands[1].freq of 440 is shown without decimals.
    EXPECT_EQ(shown_text(controls.freq_field[1]), "440 Hz");
    COptionMenu* notes = controls.note_menu[1];
    // Nine octave entries, A0 to A8. Each one spans A to the G# above it.
    ASSERT_EQ(notes->getNbEntries(), 9);
    EXPECT_EQ(notes->getEntryText(0), std::string("A0 (27.5Hz) to G#0 (51.9Hz)"));
    EXPECT_EQ(notes->getEntryText(4), std::string("A4 (440.0Hz) to G#4 (830.6Hz)"));
    COptionMenu* octave4 = controls.octave_menu[1][4];
    EXPECT_EQ(notes->getSubMenu(4), octave4);
    // For band 1, octave 4 this submenu tag is 810.
    EXPECT_EQ(octave4->getTag(), 797 + 9 + 4);
    ASSERT_EQ(octave4->getNbEntries(), 12);
    EXPECT_EQ(octave4->getEntryText(3), std::string("C4 (523.3Hz)"));
    EXPECT_EQ(controls.octave_menu[4][8]->getEntryText(11), std::string("G#8 (13289.8Hz)"));
    // Three semitones above 440 Hz: 440 × 2^(3/12) ≈ 523.25. The same scale gives 27.5 × 2^8 ×
    // 2^(11/12) ≈ 13289.8 for G#8 above.
    EXPECT_NEAR(editor::pages::note_frequency(3, 4), 523.25f, 0.01f);
}

TEST_F(Pages, AllBandsFieldsAreDisplayOnlyUnderAbletonLive) {
    engine.live = true;
    Page page(540, 110);
    editor::pages::AllBandsControls controls;
    editor::pages::build_all_bands_page(page.container, context, controls);
    for (long tag = 507; tag <= 521; ++tag)
        EXPECT_TRUE(with_tag(page.container, tag).empty()) << tag;
    // Only the typed fields disappear under Live. Slider 388 is still created exactly once.
    EXPECT_EQ(with_tag(page.container, 388).size(), 1u) << "sliders work as elsewhere";
}

} // namespace
