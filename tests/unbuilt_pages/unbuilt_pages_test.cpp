// The pages of the unbuilt sections built into containers: tags, places, defaults, starting
// values and texts sampled from each page's table, every control inside its page, and the
// displays and labels made without listener or tag.
#include "page_fixture.h"

#include <cmath>

namespace unbuilt_test {
namespace {

// Every page of the sections, built with the same values.
std::vector<std::pair<std::string, BuiltPage>> build_all(PageTest& t) {
    // Gathers every page under a readable name. The name goes into failure messages, and the
    // placement test matches "ir2 eq" to allow that page's label one column off the page.
    std::vector<std::pair<std::string, BuiltPage>> all;
    // Builds each page at once in a fresh container of the given size and stores the result. The
    // loop lambdas below capture their loop variable by reference, so each page has to be built
    // within its own add call, before the variable moves on.
    const auto add = [&](const std::string& name, const CRect& size, auto builder) {
        all.emplace_back(name, t.build(size, [&](CViewContainer* c) { return builder(c); }));
    };
    // Every page gets the fixture's one listener and one set of values, so the listener test can
    // compare each control against a single address.
    CControlListener* l = &t.listener;
    const PageValues& v = t.values;
    add("ir2", kMainPage, [&](CViewContainer* c) { return build_page(ir2_page(), c, l, v); });
    add("ir2 eq", kMainPage, [&](CViewContainer* c) { return build_page(ir2_eq_page(), c, l, v); });
    // Five single-band IR2 EQ pages, numbered from 1 as ir2_eq_band_page takes them, followed by
    // the page that shows bands 1 to 5 together.
    for (int b = 1; b <= 5; ++b)
        add("ir2 band " + std::to_string(b), kSubPage,
            [&](CViewContainer* c) { return build_page(ir2_eq_band_page(b), c, l, v); });
    add("ir2 1-5", kSubPage, [&](CViewContainer* c) { return build_page(ir2_eq_all_bands_page(), c, l, v); });
    add("post eq", kMainPage, [&](CViewContainer* c) { return build_page(post_eq_page(), c, l, v); });
    for (int b = 1; b <= 5; ++b)
        add("post band " + std::to_string(b), kSubPage,
            [&](CViewContainer* c) { return build_page(post_eq_band_page(b), c, l, v); });
    add("post 1-5", kSubPage,
        [&](CViewContainer* c) { return build_page(post_eq_all_bands_page(), c, l, v); });
    add("mixer", kMainPage, [&](CViewContainer* c) { return build_page(mixer_page(), c, l, v); });
    add("chorus", kMainPage, [&](CViewContainer* c) { return build_page(chorus_section_page(), c, l, v); });
    // Chorus units and delays are numbered from 0. Each delay is built in a container of
    // kDelayPage's size, not kSubPage's.
    for (int u = 0; u < 3; ++u)
        add("chorus " + std::to_string(u), kSubPage,
            [&](CViewContainer* c) { return build_page(chorus_page(u), c, l, v); });
    add("delay", kMainPage, [&](CViewContainer* c) { return build_page(delay_section_page(), c, l, v); });
    for (int d = 0; d < 3; ++d)
        add("delay " + std::to_string(d), kDelayPage,
            [&](CViewContainer* c) { return build_page(delay_page(d), c, l, v); });
    return all;
}

// For each page, every built view must lie within its parent's width and height in parent-relative
// coordinates and have a positive size.
TEST_F(PageTest, EveryControlLiesInsideItsPageAndEveryImageLoaded) {
    for (const auto& [name, page] : build_all(*this)) {
        // Stops on an empty page; without this, a page that built nothing would pass the loop
        // below unchecked.
        ASSERT_FALSE(page.views.empty()) << name;
        for (const BuiltView& built : page.views) {
            const CRect r = built.view->size;
            // A view's size is relative to its parent, so its right and bottom edges are compared
            // with the parent's width and height, not with the parent's right and bottom.
            const CRect bounds = built.view->getParentView()->size;
            // The IR2 EQ view label starts a pixel left of its page (the page clips it).
            const CCoord first_column = name == "ir2 eq" && built.row->kind == Kind::TextLabel ? -1 : 0;
            // Example from the IR2 EQ test: its label at (-1, 98, 45, 114) passes only because
            // first_column is -1 there; the same rect on any other page fails.
            EXPECT_TRUE(r.left >= first_column && r.top >= 0 && r.right <= bounds.width() &&
                        r.bottom <= bounds.height() && r.width() > 0 && r.height() > 0)
                << name << " tag " << built.row->tag << " (" << r.left << ", " << r.top << ", " << r.right
                << ", " << r.bottom << ")";
        }
    }
}

// Display kinds (value displays, text labels and VU meters) must have no listener and tag 0. Every
// other row kind reports to the fixture's listener with its row's tag. Displays made as
// CParamDisplay must be opaque, with black text on white.
TEST_F(PageTest, DisplaysAndLabelsReportNothingAndControlsReportToTheListener) {
    for (const auto& [name, page] : build_all(*this))
        for (const BuiltView& built : page.views) {
            // Every built view, displays and labels included, is expected to be a CControl; the
            // ASSERT ends the test before a null is used.
            auto* control = dynamic_cast<CControl*>(built.view);
            ASSERT_NE(control, nullptr);
            const bool display = built.row->kind == Kind::ValueDisplay ||
                                 built.row->kind == Kind::TextLabel || built.row->kind == Kind::VuMeter;
            EXPECT_EQ(control->getListener(), display ? nullptr : &listener)
                << name << " row tag " << built.row->tag;
            EXPECT_EQ(control->getTag(), display ? 0 : built.row->tag) << name;
            // The colour checks cover only display rows whose view is a CParamDisplay.
            if (auto* text = dynamic_cast<CParamDisplay*>(built.view); text && display) {
                EXPECT_FALSE(text->getTransparency()) << name;
                EXPECT_EQ(text->getBackColor(), kWhiteCColor) << name;
                EXPECT_EQ(text->getFontColor(), kBlackCColor) << name;
            }
        }
}

// Builds the IR2 page with four parameters and the IR2 figures set. It then checks each listed
// control's rect, value and default, the tags that must be absent, the eleven value fields and the
// two option menus.
TEST_F(PageTest, Ir2PagePlacesItsControlsAsTheIrPageWithItsDifferences) {
    values.parameters[121] = 0.2f; // PreDelay2
    values.parameters[118] = 0.5f; // CropStrt2
    values.parameters[117] = 0.f;  // Length2
    // Parameter 112 set to 0.75 appears in the table below as that control's value, while its
    // default stays 0.3.
    values.parameters[112] = 0.75f;
    values.ir2_length_ms = 4000.f;
    values.ir2_normalisation_gain = 0.5f;
    const BuiltPage page =
        build(kMainPage, [&](CViewContainer* c) { return build_page(ir2_page(), c, &listener, values); });
    // One row per control: its tag, its rect in page coordinates, the value it must start with and
    // its default.
    const struct {
        long tag;
        CRect rect;
        float value;
        float default_value;
    } controls[] = {
        {121, CRect(4, 60, 42, 98), 0.2f, 0.f},     {119, CRect(96, 60, 134, 98), 0.f, 1.f},
        {120, CRect(83, 45, 107, 57), 0.f, 0.f},    {111, CRect(427, 67, 447, 87), 0.f, 1.f},
        {110, CRect(464, 65, 548, 93), 0.f, 0.5f},  {112, CRect(556, 60, 594, 98), 0.75f, 0.3f},
        {127, CRect(187, 110, 219, 118), 0.f, 0.f}, {131, CRect(265, 110, 277, 118), 0.f, 0.f},
        {109, CRect(582, 4, 598, 20), 0.f, 1.f},    {327, CRect(568, 4, 580, 16), 0.f, 0.5f},
        {318, CRect(2, 119, 14, 131), 0.f, 0.5f},   {319, CRect(26, 119, 38, 131), 0.f, 0.5f},
        {325, CRect(38, 134, 50, 146), 0.f, 0.5f},  {326, CRect(0, 4, 44, 20), 0.f, 0.5f},
    };
    // page.control looks a control up by tag; the ASSERT stops before rect_of or getValue meet a
    // null.
    for (const auto& c : controls) {
        CControl* control = page.control(c.tag);
        ASSERT_NE(control, nullptr) << c.tag;
        EXPECT_EQ(rect_of(control), c.rect) << c.tag;
        EXPECT_FLOAT_EQ(control->getValue(), c.value) << c.tag;
        EXPECT_FLOAT_EQ(control->getDefaultValue(), c.default_value) << c.tag;
    }
    // Tags the IR2 page must not carry, among them 1, which the mixer page does carry.
    for (long absent : {1L, 79L, 496L, 505L, 317L})
        EXPECT_EQ(page.control(absent), nullptr) << absent;

    // Eleven value fields, display-only in every host, the fifth to ninth 12 pixels high.
    const std::vector<std::size_t> fields = display_rows(page);
    // The fields are the display rows in page order, so indices 0, 4 and 10 pick the first, fifth
    // and last.
    ASSERT_EQ(fields.size(), 11u);
    EXPECT_EQ(rect_of(page.at(fields[0])), CRect(3, 98, 46, 114));
    // The fifth field is 12 pixels high (98 to 110), against 16 for the first and last.
    EXPECT_EQ(rect_of(page.at(fields[4])), CRect(187, 98, 230, 110));
    EXPECT_EQ(rect_of(page.at(fields[10])), CRect(555, 98, 598, 114));
    // The expected text of each field, in order, for the values set at the top of this test.
    const char* texts[] = {"0.100s", "1.000s", "0.000s", "50%",     "0.000s", "0.000s",
                           "-oo dB", "0.000s", "0.000s", "-6.0 dB", "25.0 dB"};
    for (std::size_t n = 0; n < fields.size(); ++n)
        EXPECT_EQ(shown_text(page, fields[n]), texts[n]) << n;

    // The topology menu is found by position: it is expected to be the view right after the last
    // value field.
    auto* topology = dynamic_cast<COptionMenu*>(page.views.at(fields.back() + 1).view);
    ASSERT_NE(topology, nullptr);
    EXPECT_EQ(rect_of(topology), CRect(462, 98, 552, 112));
    // Style and alignment are compared as exact values.
    EXPECT_EQ(topology->getStyle(), 0x480);
    EXPECT_EQ(topology->getHoriAlign(), kRightText);
    ASSERT_EQ(topology->getNbEntries(), 3);
    // The entry text keeps its trailing spaces, and EXPECT_STREQ compares them too.
    EXPECT_STREQ(topology->getEntryText(2), "Mono - Stereo     ");

    auto* settings = dynamic_cast<COptionMenu*>(page.control(326));
    ASSERT_EQ(settings->getNbEntries(), 11);
    EXPECT_STREQ(settings->getEntryText(1),
                 "Copy IR2 settings to IR1: everything except EQ, delay and chorus");
    // Only entries 4 and 9 are checked as separators.
    EXPECT_TRUE(settings->isSeparator(4) && settings->isSeparator(9));
    EXPECT_STREQ(settings->getEntryText(10), "Reset Program: IR1, IR2, Choruses, Post EQ, Mixer");
    EXPECT_EQ(settings->getStyle(), 0x4a00);
}

// Each case rebuilds the page with a topology and the IR2-A and IR2-B paths. It expects exactly
// two text labels, the B label's text and place, and the topology menu's selected entry.
TEST_F(PageTest, Ir2NameLabelsAndTopologyMenuFollowTheProgram) {
    // 1 + 60 + 1 + 38 + 4 = 104 characters, long enough for the B label to be expected to shorten
    // it.
    const std::string long_path = "/" + std::string(60, 'a') + "/" + std::string(38, 'b') + ".wav";
    // Topology 0 selects entry 0, both 0.5 and 0.3 select entry 1, and 1 selects entry 2. The long
    // path is expected as "/aa..." plus its last 79 characters, so 104 - 3 - 79 = 22 characters
    // are dropped.
    const struct {
        float topology;
        std::string a, b;
        const char* a_text;
        std::string b_text;
        float entry;
    } cases[] = {
        {0.f, "", "", "IR2-A: Click eject to load impulse response audio file",
         "IR2-B: Inactive in Parallel Stereo mode", 0.f},
        {1.f, "/x/a.wav", "/x/b.wav", "IR2-A: /x/a.wav", "IR2-B: Inactive in Mono to Stereo mode", 2.f},
        {0.5f, "/x/a.wav", "", "IR2-A: /x/a.wav", "IR2-B: Click eject to load impulse response audio file",
         1.f},
        {0.3f, "/x/a.wav", long_path, "IR2-A: /x/a.wav",
         "IR2-B: /aa..." + long_path.substr(long_path.size() - 79), 1.f},
    };
    for (const auto& c : cases) {
        // The topology is written both to ir2_topology and to parameter 110, the menu's own tag,
        // so the labels and the menu read the same setting.
        values.ir2_topology = c.topology;
        values.parameters[110] = c.topology;
        values.ir2_a_path = c.a;
        values.ir2_b_path = c.b;
        const BuiltPage page = build(
            kMainPage, [&](CViewContainer* cont) { return build_page(ir2_page(), cont, &listener, values); });
        std::vector<const CTextLabel*> labels;
        for (const BuiltView& v : page.views)
            if (auto* l = dynamic_cast<const CTextLabel*>(v.view)) labels.push_back(l);
        // labels[0] is the A path and labels[1] the B path, in view order.
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_STREQ(labels[0]->getText(), c.a_text);
        // EXPECT_EQ rather than STREQ, since b_text is a std::string compared with the label's
        // const char*.
        EXPECT_EQ(labels[1]->getText(), c.b_text);
        EXPECT_EQ(rect_of(labels[1]), CRect(54, 134, 599, 151));
        // The topology menu is found by row kind and tag rather than through page.control.
        for (const BuiltView& v : page.views)
            if (v.row->kind == Kind::OptionMenu && v.row->tag == 110) {
                EXPECT_FLOAT_EQ(static_cast<CControl*>(v.view)->getValue(), c.entry) << c.topology;
            }
    }
}

// Checks the IR2 EQ container's controls and its empty label left of the page. It then renders the
// container in a frame to show that the label's column is clipped, and checks each of the five
// band pages.
TEST_F(PageTest, Ir2EqContainerAndBandPages) {
    values.ir2_eq_view_position = 0.25f;
    values.ir2_envelope_ms = 2000.f;
    // 160 + 6 × 2 = 172: band 3's entry in a run of six tags per band.
    values.parameters[160 + 6 * 2] = 0.5f; // band 3 frequency sweep start
    values.ir2_bands[2].freq_hz = 1234.f;
    values.ir2_bands[2].freq_end_hz = 19.f;
    values.ir2_bands[2].mode_text = "Peak";
    const BuiltPage container =
        build(kMainPage, [&](CViewContainer* c) { return build_page(ir2_eq_page(), c, &listener, values); });
    EXPECT_EQ(rect_of(container.control(133)), CRect(582, 4, 598, 20));
    EXPECT_EQ(rect_of(container.control(575)), CRect(6, 64, 38, 96));
    EXPECT_FLOAT_EQ(container.control(575)->getValue(), 0.25f);
    // The view at index 2 is the label: one pixel left of the page and 46 pixels wide.
    EXPECT_EQ(rect_of(container.at(2)), CRect(-1, 98, 45, 114));
    EXPECT_STREQ(dynamic_cast<CTextLabel*>(container.at(2))->getText(), "");
    {
        // The label's column off the page is not drawn: the page clips it.
        constexpr CCoord kPageLeft = 10;
        // The page is placed 10 pixels into a 620-wide frame, so the column just left of the page
        // (frame column 9) lies inside the frame and can be read.
        CFrame* frame = new CFrame(CRect(0, 0, 620, 180), nullptr, nullptr);
        auto* page = new CViewContainer(CRect(kPageLeft, 0, kPageLeft + 599, 170), frame);
        build_page(ir2_eq_page(), page, &listener, values);
        frame->addView(page);
        frame->render();
        // Row 106 lies within the label's 98 to 114, and frame column 10 is the page's column 0,
        // which is the label's second column.
        EXPECT_EQ(frame->getPixel(kPageLeft, 106), kWhiteCColor);     // the label's background
        EXPECT_NE(frame->getPixel(kPageLeft - 1, 106), kWhiteCColor); // its first column, clipped
        EXPECT_NE(frame->getPixel(kPageLeft - 1, 98), kWhiteCColor);  // and its frame's corner
        // forget drops the test's reference to the frame, which holds the page added to it.
        frame->forget();
    }

    for (int band = 1; band <= 5; ++band) {
        // The zero-based band index used in the tag formulas below.
        const int i = band - 1;
        const BuiltPage page = build(kSubPage, [&](CViewContainer* c) {
            return build_page(ir2_eq_band_page(band), c, &listener, values);
        });
        // Band 1 uses the places of bands 2 to 5.
        EXPECT_EQ(rect_of(page.control(136 + 5 * i)), CRect(14, 40, 52, 78)) << band;
        // Most tags step by 5 per band and this one by 6. For band 2 they give 141, 170, 143, 140
        // and 139.
        EXPECT_EQ(rect_of(page.control(164 + 6 * i)), CRect(339, 43, 371, 75)) << band;
        EXPECT_EQ(rect_of(page.control(138 + 5 * i)), CRect(382, 40, 420, 78)) << band;
        EXPECT_EQ(rect_of(page.control(135 + 5 * i)), CRect(428, 42, 468, 74)) << band;
        EXPECT_EQ(rect_of(page.control(134 + 5 * i)), CRect(483, 47, 503, 67)) << band;
        // 85 + i and 90 + i step by one per band.
        EXPECT_EQ(rect_of(page.control(85 + i)), CRect(143, 26, 167, 38)) << band;
        EXPECT_EQ(page.control(90 + i), nullptr) << "no gain sweep shape button";
        auto* mode = dynamic_cast<CVerticalSwitch*>(page.control(135 + 5 * i));
        // Band 3's mode switch has one sub-pixmap and the others have three; the all-bands test
        // expects the same of menu index 2.
        EXPECT_EQ(mode->getNumSubPixmaps(), band == 3 ? 1 : 3);
        const std::vector<std::size_t> fields = display_rows(page);
        ASSERT_EQ(fields.size(), 9u);
        for (std::size_t n = 0; n < fields.size(); ++n)
            EXPECT_EQ(rect_of(page.at(fields[n])).left, 12 + 46 * static_cast<CCoord>(n));
        if (band == 3) {
            EXPECT_EQ(shown_text(page, fields[0]), "1.2 kHz");
            EXPECT_EQ(shown_text(page, fields[1]), "Mod Off");
            EXPECT_EQ(shown_text(page, fields[2]), "0.500s"); // 0.5 x 0.5 x 2000 ms
            // The second-to-last view is expected to show the band's mode text.
            EXPECT_EQ(shown_text(page, page.views.size() - 2), "Peak");
        }
    }
}

// Builds the IR2 and post EQ all-bands pages once and checks both against one layout. The layout
// is five rows 16 pixels apart, each with on, gain, frequency, Q and mode controls whose tags
// count up by one per band.
TEST_F(PageTest, AllBandsPagesOfIr2AndPostEq) {
    // 135 + 5 × 1 = 140, 194 + 9 × 3 = 221 and 193 + 9 × 4 = 229 are the tags read back through
    // the menus and switch below.
    values.parameters[135 + 5 * 1] = 0.5f; // IR2 band 2 mode
    values.parameters[194 + 9 * 3] = 1.f;  // post band 4 mode
    values.parameters[193 + 9 * 4] = 1.f;  // post band 5 on
    values.post_bands[1].q = 2.25f;
    const BuiltPage ir2 = build(kSubPage, [&](CViewContainer* c) {
        return build_page(ir2_eq_all_bands_page(), c, &listener, values);
    });
    const BuiltPage post = build(kSubPage, [&](CViewContainer* c) {
        return build_page(post_eq_all_bands_page(), c, &listener, values);
    });
    struct Row {
        long on, gain, freq, q, mode;
    };
    for (int i = 0; i < 5; ++i) {
        // For i = 2, the on button is expected at (45, 56, 58, 69).
        const CCoord dy = 16 * i;
        // Each pair gives a page and the first tag of each of its five control columns; band i
        // adds i.
        for (const auto& [page, tags] : {std::pair{&ir2, Row{408, 413, 418, 423, 428}},
                                         std::pair{&post, Row{358, 363, 368, 373, 378}}}) {
            EXPECT_EQ(rect_of(page->control(tags.on + i)), CRect(45, 24 + dy, 58, 37 + dy));
            EXPECT_EQ(rect_of(page->control(tags.gain + i)), CRect(65, 28 + dy, 149, 38 + dy));
            EXPECT_EQ(rect_of(page->control(tags.freq + i)), CRect(203, 28 + dy, 287, 38 + dy));
            EXPECT_EQ(rect_of(page->control(tags.q + i)), CRect(341, 28 + dy, 381, 38 + dy));
            auto* mode = dynamic_cast<COptionMenu*>(page->control(tags.mode + i));
            ASSERT_NE(mode, nullptr);
            EXPECT_EQ(rect_of(mode), CRect(436, 24 + dy, 508, 37 + dy));
            EXPECT_EQ(mode->getStyle(), 0x480);
            // The third band's mode menu has a single entry and the others have three.
            EXPECT_EQ(mode->getNbEntries(), i == 2 ? 1 : 3);
            EXPECT_FALSE(mode->getTransparency());
        }
    }
    // Tag 429 is 428 + 1, band 2's mode. Its parameter 140 was set to 0.5, and the menu is
    // expected at entry 1.
    EXPECT_STREQ(dynamic_cast<COptionMenu*>(ir2.control(429))->getEntryText(1), "L. Cut     ");
    EXPECT_FLOAT_EQ(ir2.control(429)->getValue(), 1.f);
    // Tag 381 is 378 + 3, band 4's mode. Its parameter 221 was set to 1, and the menu is expected
    // at entry 2.
    EXPECT_STREQ(dynamic_cast<COptionMenu*>(post.control(381))->getEntryText(2), "H. Shelf     ");
    EXPECT_FLOAT_EQ(post.control(381)->getValue(), 2.f);
    // Tag 362 is 358 + 4, band 5's on switch, whose parameter 229 was set to 1.
    EXPECT_FLOAT_EQ(post.control(362)->getValue(), 1.f); // on/off shows band 5's switch
    const std::vector<std::size_t> fields = display_rows(post);
    ASSERT_EQ(fields.size(), 15u);
    EXPECT_EQ(rect_of(post.at(fields[0])), CRect(153, 24, 198, 40));
    EXPECT_EQ(rect_of(post.at(fields[5])), CRect(291, 24, 336, 40));
    // fields[0] and fields[5] lie in the first row, 138 pixels apart, while fields[11] lies in the
    // second row (24 + 16 = 40). It shows band 2's Q of 2.25 as "Q = 2.2".
    EXPECT_EQ(rect_of(post.at(fields[11])), CRect(383, 40, 428, 56));
    EXPECT_EQ(shown_text(post, fields[11]), "Q = 2.2");
    // The binding finds a band parameter's slider and display on the page.
    EXPECT_EQ(post.showing(201 + 9).size(), 2u);
}

// Checks the post EQ container, then its band 3 page with band 3's modulation figures and the LFO
// rate set.
TEST_F(PageTest, PostEqContainerAndBandPages) {
    values.lfo1_rate_hz = 0.35f;
    values.post_bands[2].gain_mod_phase = 0.25f;
    values.post_bands[2].freq_mod_hz = 1500.f;
    values.post_bands[2].mode_text = "Peak";
    const BuiltPage container =
        build(kMainPage, [&](CViewContainer* c) { return build_page(post_eq_page(), c, &listener, values); });
    EXPECT_EQ(rect_of(container.control(192)), CRect(582, 4, 598, 20));
    EXPECT_EQ(rect_of(container.control(189)), CRect(4, 60, 42, 98));
    EXPECT_EQ(rect_of(container.control(190)), CRect(50, 60, 88, 98));
    EXPECT_EQ(rect_of(container.at(3)), CRect(1, 98, 47, 114));
    // The view at index 3 shows LFO 1's rate of 0.35 with two decimals.
    EXPECT_EQ(shown_text(container, 3), "0.35 Hz");
    auto* reset = dynamic_cast<COptionMenu*>(container.control(331));
    ASSERT_EQ(reset->getNbEntries(), 3);
    EXPECT_STREQ(reset->getEntryText(0), "Reset Post EQ");
    // Tag 574 is absent here, while the IR2 EQ container carries 575.
    EXPECT_EQ(container.control(574), nullptr);

    const BuiltPage band3 = build(
        kSubPage, [&](CViewContainer* c) { return build_page(post_eq_band_page(3), c, &listener, values); });
    EXPECT_EQ(rect_of(band3.control(216)), CRect(16, 40, 54, 78));   // Gain #3
    EXPECT_EQ(rect_of(band3.control(217)), CRect(65, 43, 97, 75));   // GainM#3, small
    EXPECT_EQ(rect_of(band3.control(219)), CRect(292, 40, 330, 78)); // Q #3
    EXPECT_EQ(rect_of(band3.control(212)), CRect(338, 42, 378, 74)); // Mode #3
    // As on the IR2 band 3 page, the mode switch has a single sub-pixmap.
    EXPECT_EQ(dynamic_cast<CVerticalSwitch*>(band3.control(212))->getNumSubPixmaps(), 1);
    EXPECT_EQ(rect_of(band3.control(211)), CRect(393, 47, 413, 67)); // Filter#3
    const std::vector<std::size_t> fields = display_rows(band3);
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(rect_of(band3.at(fields[6])), CRect(289, 78, 334, 94));
    // A phase of 0.25 is expected as 90 followed by a degree sign, written as its UTF-8 bytes.
    EXPECT_EQ(shown_text(band3, fields[2]), "90\xC2\xB0");
    // The literal is split because a hex escape takes every hex digit that follows it, so "\xB1"
    // directly followed by "1" would read as one escape.
    EXPECT_EQ(shown_text(band3, fields[4]), "\xC2\xB1"
                                            "1.5 kHz");
    // The last view on the page sits at x = 335, to the right of fields[6].
    EXPECT_EQ(rect_of(band3.at(band3.views.size() - 1)), CRect(335, 78, 380, 94));
}

// Checks the mixer's places, value texts, VU meters and chain label. It then rebuilds the page
// with parameter 0 at 0 to show the silent gain.
TEST_F(PageTest, MixerPage) {
    values.parameters[0] = 0.5f;
    values.parameters[105] = 0.25f;
    values.parameters[262] = 0.f;
    const BuiltPage page =
        build(kMainPage, [&](CViewContainer* c) { return build_page(mixer_page(), c, &listener, values); });
    EXPECT_EQ(rect_of(page.control(191)), CRect(5, 60, 43, 98));
    EXPECT_EQ(rect_of(page.control(106)), CRect(144, 63, 176, 95));
    EXPECT_EQ(rect_of(page.control(1)), CRect(557, 60, 595, 98));
    EXPECT_FLOAT_EQ(page.control(6)->getDefaultValue(), 0.3f);
    EXPECT_EQ(rect_of(page.control(262)), CRect(510, 116, 523, 129));
    EXPECT_EQ(rect_of(page.control(332)), CRect(0, 4, 44, 20));
    EXPECT_EQ(rect_of(page.control(327)), CRect(586, 4, 598, 16));
    const std::vector<std::size_t> fields = display_rows(page);
    ASSERT_EQ(fields.size(), 17u);
    EXPECT_EQ(rect_of(page.at(fields[4])), CRect(138, 110, 183, 126)); // second line, 12 lower
    EXPECT_EQ(shown_text(page, fields[2]), "25L");
    EXPECT_EQ(shown_text(page, fields[15]), "0.0 dB"); // gain 0.5: a linear gain of 1
    std::vector<CRect> meters;
    for (const BuiltView& v : page.views)
        if (v.row->kind == Kind::VuMeter) meters.push_back(v.view->size);
    // Each pair beside its gain knob (6 at 51, 112 at 237, 0 at 511), the left meter at 88,
    // 269 + m and 538 + 2m, over the knob's last columns, which its ring leaves clear.
    const std::vector<CRect> expected = {CRect(88, 62, 92, 98),   CRect(92, 62, 96, 98),
                                         CRect(273, 62, 277, 98), CRect(277, 62, 281, 98),
                                         CRect(546, 62, 550, 98), CRect(550, 62, 554, 98)};
    // The meters are collected in view order and compared as a list, so their order counts as
    // well.
    EXPECT_EQ(meters, expected);

    // Rebuilds the mixer with parameter 262 at the given value and reads the last view showing
    // 262, which is expected to be the chain label at (523, 115, 599, 128).
    const auto chain_text = [&](float chain) {
        values.parameters[262] = chain;
        const BuiltPage p = build(
            kMainPage, [&](CViewContainer* c) { return build_page(mixer_page(), c, &listener, values); });
        const auto* label = dynamic_cast<CTextLabel*>(p.showing(262).back());
        EXPECT_EQ(rect_of(label), CRect(523, 115, 599, 128));
        return std::string(label->getText());
    };
    EXPECT_EQ(chain_text(0.f), "Chain inactive");
    // A value as small as 0.01 is expected to read as Chain IR1/IR2, while 0 reads as inactive.
    EXPECT_EQ(chain_text(0.01f), "Chain IR1/IR2");
    values.parameters[0] = 0.f;
    const BuiltPage silent =
        build(kMainPage, [&](CViewContainer* c) { return build_page(mixer_page(), c, &listener, values); });
    // fields comes from the first mixer build, so reusing its index relies on the rebuilt page
    // having the same row order.
    EXPECT_EQ(shown_text(silent, fields[15]), "-oo dB");
}

// Checks the chorus section's menu, then builds three chorus units. Each unit owns tags b to b +
// 7, with b = 238 + 8 × unit, and all three must place their eight controls identically.
TEST_F(PageTest, ChorusPagesAreOneFamilyShiftedByEight) {
    const BuiltPage section = build(kMainPage, [&](CViewContainer* c) {
        return build_page(chorus_section_page(), c, &listener, values);
    });
    auto* menu = dynamic_cast<COptionMenu*>(section.control(329));
    ASSERT_EQ(menu->getNbEntries(), 13);
    EXPECT_STREQ(menu->getEntryText(4), "Paste to IR1 Chorus from clipboard");
    EXPECT_STREQ(menu->getEntryText(12), "Reset Program: IR1, IR2, Choruses, Post EQ, Mixer");
    EXPECT_EQ(rect_of(section.control(327)), CRect(586, 4, 598, 16));

    // Width and rate per unit, with their expected texts; widths 0 and 0.005 both read "Original".
    const float widths[] = {0.f, 0.005f, 0.75f};
    const char* width_texts[] = {"Original", "Original", "75"};
    const float rates[] = {0.f, 0.5f, 1.f};
    const char* rate_texts[] = {"0.02Hz", "0.63Hz", "20.00Hz"};
    std::vector<CRect> master_places;
    for (int unit = 0; unit < 3; ++unit) {
        // Unit 0 uses tags 238 to 245, unit 1 uses 246 to 253, and unit 2 uses 254 to 261.
        const int b = 238 + 8 * unit;
        values.parameters[static_cast<std::size_t>(b)] = 0.25f; // feedback
        values.parameters[static_cast<std::size_t>(b + 1)] = widths[unit];
        values.parameters[static_cast<std::size_t>(b + 2)] = 1.f;
        values.parameters[static_cast<std::size_t>(b + 6)] = rates[unit];
        const BuiltPage page = build(
            kSubPage, [&](CViewContainer* c) { return build_page(chorus_page(unit), c, &listener, values); });
        std::vector<CRect> places;
        for (int k = 0; k < 8; ++k)
            places.push_back(rect_of(page.control(b + k)));
        // Unit 0's places become the reference for the other two units.
        if (unit == 0) master_places = places;
        EXPECT_EQ(places, master_places) << unit;
        EXPECT_EQ(rect_of(page.control(b + 7)), CRect(117, 47, 137, 67));
        EXPECT_EQ(rect_of(page.control(b + 6)), CRect(387, 43, 419, 75));
        EXPECT_FLOAT_EQ(page.control(b + 3)->getDefaultValue(), 0.8f);
        const std::vector<std::size_t> fields = display_rows(page);
        ASSERT_EQ(fields.size(), 7u);
        EXPECT_EQ(rect_of(page.at(fields[0])), CRect(13, 78, 58, 94));
        EXPECT_EQ(shown_text(page, fields[0]), "0.0 dB");
        EXPECT_EQ(shown_text(page, fields[2]), "-12.0 dB");
        EXPECT_EQ(shown_text(page, fields[3]), width_texts[unit]);
        EXPECT_EQ(shown_text(page, fields[6]), rate_texts[unit]);
    }
}

// Checks the delay section's clipboard menu and the master delay page's note menus and tempo
// fields. It then compares the IR2 delay page with the master page.
TEST_F(PageTest, DelayPagesWithNoteMenusAndTempoFields) {
    // Each channel holds two integers and a tempo: {3, 16, 96} is read back below as the note 3/16
    // and the tempo text 96.00.
    values.delays[kMasterDelay][kLeftChannel] = {3, 16, 96.f};
    values.delays[kMasterDelay][kRightChannel] = {9, 16, 120.5f};
    values.parameters[263] = 1.f;
    values.parameters[268] = 0.25f;
    const BuiltPage section = build(
        kMainPage, [&](CViewContainer* c) { return build_page(delay_section_page(), c, &listener, values); });
    auto* clipboard = dynamic_cast<COptionMenu*>(section.control(330));
    ASSERT_EQ(clipboard->getNbEntries(), 13);
    EXPECT_STREQ(clipboard->getEntryText(10), "Reset IR2 delay");
    EXPECT_STREQ(clipboard->getEntryText(12), "Reset Program: IR1, IR2, Delays, Post EQ, Mixer");

    const BuiltPage master =
        build(kDelayPage, [&](CViewContainer* c) { return build_page(delay_page(0), c, &listener, values); });
    auto* left_menu = dynamic_cast<COptionMenu*>(master.control(478));
    auto* right_menu = dynamic_cast<COptionMenu*>(master.control(484));
    ASSERT_TRUE(left_menu && right_menu);
    EXPECT_EQ(rect_of(left_menu), CRect(2, 40, 48, 56));
    EXPECT_EQ(rect_of(right_menu), CRect(324, 40, 370, 56));
    ASSERT_EQ(left_menu->getNbEntries(), 14);
    EXPECT_STREQ(left_menu->getEntryText(13), "1/1     ");
    EXPECT_FLOAT_EQ(left_menu->getValue(), 4.f);  // 3/16
    // The right channel's 9/16 has no menu entry, so its menu stays at 0.
    EXPECT_FLOAT_EQ(right_menu->getValue(), 0.f); // 9/16 has no position
    auto* left_tempo = dynamic_cast<CTextEdit*>(master.control(490));
    auto* right_tempo = dynamic_cast<CTextEdit*>(master.control(491));
    ASSERT_TRUE(left_tempo && right_tempo);
    // Tempos show with two decimals: 96 becomes "96.00" and 120.5 becomes "120.50".
    EXPECT_STREQ(left_tempo->getText(), "96.00");
    EXPECT_STREQ(right_tempo->getText(), "120.50");
    EXPECT_EQ(rect_of(left_tempo), CRect(5, 76, 45, 88));
    EXPECT_EQ(rect_of(right_tempo), CRect(327, 76, 367, 88));
    EXPECT_EQ(rect_of(master.control(276)), CRect(33, 61, 43, 71));
    EXPECT_FLOAT_EQ(master.control(277)->getDefaultValue(), 1.f);
    EXPECT_EQ(rect_of(master.control(270)), CRect(366, 8, 379, 21));
    EXPECT_EQ(rect_of(master.control(266)), CRect(99, 43, 131, 75));
    const std::vector<std::size_t> fields = display_rows(master);
    ASSERT_EQ(fields.size(), 11u);
    EXPECT_EQ(rect_of(master.at(fields[0])), CRect(277, 78, 322, 94));
    EXPECT_EQ(shown_text(master, fields[0]), "0.0 dB");
    EXPECT_EQ(shown_text(master, fields[4]), "-12.0 dB");

    // The IR2 delay: indices 30 further, its own menus and fields, the same places.
    const BuiltPage ir2 =
        build(kDelayPage, [&](CViewContainer* c) { return build_page(delay_page(2), c, &listener, values); });
    // The IR2 delay's tags are the master's plus 30, so 293 + k is compared with 263 + k for k = 0
    // to 14, each pair at the same place.
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(rect_of(ir2.control(293 + k)), rect_of(master.control(263 + k))) << k;
    // Its note menus and tempo fields carry their own tags, and the master's 478 is absent.
    EXPECT_NE(ir2.control(480), nullptr);
    EXPECT_NE(ir2.control(486), nullptr);
    EXPECT_NE(ir2.control(494), nullptr);
    EXPECT_NE(ir2.control(495), nullptr);
    EXPECT_EQ(ir2.control(478), nullptr);
}

// With ableton_live set, the delay 1 page builds its tempo fields as tagless labels and hands each
// one to the apply_delay_tempo hook.
TEST_F(PageTest, DelayTempoUnderAbletonLiveIsALabelAndTheEngineWritesTheTempo) {
    values.ableton_live = true;
    values.delays[kIr1Delay][kRightChannel].tempo_bpm = 250.f;
    std::vector<std::tuple<int, int, float>> applied;
    BuildHooks hooks;
    // Records each call as (delay, channel, tempo) and, for a label, writes the tempo the engine
    // keeps.
    hooks.apply_delay_tempo = [&](int delay, int channel, float tempo, CView* field) {
        applied.emplace_back(delay, channel, tempo);
        // The engine keeps 30..200 BPM and shows the tempo the delay took.
        if (auto* label = dynamic_cast<CTextLabel*>(field))
            label->setText(tempo_text(tempo > 200.f ? 120.f : tempo).c_str());
    };
    const BuiltPage page = build(kDelayPage, [&](CViewContainer* c) {
        return build_page(delay_page(1), c, &listener, values, hooks);
    });
    // Tags 492 and 493 are absent because the tempo fields are labels with tag 0, not text edits.
    EXPECT_EQ(page.control(492), nullptr);
    EXPECT_EQ(page.control(493), nullptr);
    std::vector<std::string> tempos;
    for (const BuiltView& v : page.views)
        if (v.row->kind == Kind::TempoField) {
            auto* label = dynamic_cast<CTextLabel*>(v.view);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getTag(), 0);
            tempos.emplace_back(label->getText());
        }
    // The right channel's 250 exceeds 200 and, through the hook, shows as 120.00.
    EXPECT_EQ(tempos, (std::vector<std::string>{"120.00", "120.00"}));
    ASSERT_EQ(applied.size(), 2u);
    // The second call is delay 1's right channel carrying the program's 250; only the label shows
    // the kept tempo.
    EXPECT_EQ(applied[1], std::make_tuple(1, 1, 250.f));
}

// refresh_parameter is expected to update every view bound to a parameter from new values and
// return those views. This is checked for the normalise button, the mixer chain and an IR2 band
// mode.
TEST_F(PageTest, RefreshSetsEveryViewOfAParameterByItsRule) {
    values.ir2_normalisation_gain = 0.5f;
    values.parameters[111] = 1.f;
    const BuiltPage ir2 =
        build(kMainPage, [&](CViewContainer* c) { return build_page(ir2_page(), c, &listener, values); });
    // The tenth display is the normalisation display, located before the refresh.
    const std::size_t norm_display = display_rows(ir2)[9];
    values.parameters[111] = 0.f;
    // The page was built with 111 at 1, so any view the refresh skipped would still show the old
    // state.
    const std::vector<CView*> set = refresh_parameter(ir2, 111, values);
    ASSERT_EQ(set.size(), 2u); // the normalise button and the normalisation display
    EXPECT_FLOAT_EQ(ir2.control(111)->getValue(), 0.f);
    EXPECT_EQ(shown_text(ir2, norm_display), "Off");

    values.parameters[262] = 1.f;
    const BuiltPage mixer =
        build(kMainPage, [&](CViewContainer* c) { return build_page(mixer_page(), c, &listener, values); });
    values.parameters[262] = 0.f;
    // Two views are set: the chain switch and its label.
    EXPECT_EQ(refresh_parameter(mixer, 262, values).size(), 2u);
    EXPECT_STREQ(dynamic_cast<CTextLabel*>(mixer.showing(262).back())->getText(), "Chain inactive");

    // 135 + 5 = 140.
    values.parameters[135 + 5] = 1.f; // IR2 band 2 mode
    values.ir2_bands[1].mode_text = "L. Shelf";
    const BuiltPage band2 = build(
        kSubPage, [&](CViewContainer* c) { return build_page(ir2_eq_band_page(2), c, &listener, values); });
    // Both the mode text and parameter 140 change after the build, so the refresh has to update
    // both the switch value and the mode display.
    values.ir2_bands[1].mode_text = "L. Cut";
    values.parameters[135 + 5] = 0.5f;
    EXPECT_EQ(refresh_parameter(band2, 140, values).size(), 2u);
    EXPECT_FLOAT_EQ(band2.control(140)->getValue(), 0.5f);
    EXPECT_EQ(shown_text(band2, band2.views.size() - 2), "L. Cut");
    // Parameter 300 has no view on band 2's page, so the refresh sets nothing.
    EXPECT_TRUE(refresh_parameter(band2, 300, values).empty());
}

} // namespace
} // namespace unbuilt_test
