// The about box: its two text lines, its place, and the clicks that close it.
#include "editor/about/about_box.h"
#include "gui/vstgui.h"

#include <gtest/gtest.h>

namespace {

using about::AboutInfo;

TEST(AboutTexts, VersionLineByHostAndLayout) {
    struct Case {
        AboutInfo info;
        const char* expected;
    };
    AboutInfo vst;
    AboutInfo au_m2s;
    au_m2s.au_wrapper = true;
    au_m2s.channel_format = 1;
    AboutInfo vstau_m2m;
    vstau_m2m.vstau_host = true;
    vstau_m2m.channel_format = 0;
    AboutInfo last_flag_wins;
    last_flag_wins.vstau_host = last_flag_wins.au_wrapper = last_flag_wins.rtas_wrapper = true;
    for (const Case& c :
         {Case{vst, "Version 1.300 (64-bit VST)"}, Case{au_m2s, "Version 1.300 (64-bit Audio Unit), M2S"},
          Case{vstau_m2m, "Version 1.300 (64-bit AU), M2M"},
          Case{last_flag_wins, "Version 1.300 (64-bit RTAS)"}})
        EXPECT_EQ(about::about_version_line(c.info), c.expected);
}

TEST(AboutTexts, LatencyLine) {
    AboutInfo info;
    info.zero_latency = true;
    EXPECT_EQ(about::about_latency_line(info), "Zero latency mode active");
    info.zero_latency = false;
    struct Case {
        int base_block;
        int sample_rate;
        const char* expected;
    };
    // The last two divide differently in float (24.81 ms, 38.92 ms): the line divides in double.
    for (const Case& c : {Case{512, 44100, "Delay of 1024 samples, 23.22ms"},
                          Case{512, 0, "Delay of 1024 samples, 0.00ms"}, // no division by zero
                          Case{256, 20641, "Delay of 512 samples, 24.80ms"},
                          Case{512, 26307, "Delay of 1024 samples, 38.93ms"}}) {
        info.base_block = c.base_block;
        info.sample_rate = c.sample_rate;
        EXPECT_EQ(about::about_latency_line(info), c.expected) << c.base_block << " at " << c.sample_rate;
    }
}

TEST(AboutBox, PlacedAcrossTheWindow) {
    const VSTGUI::CRect box = about::about_box_rect(623, 360, 180);
    EXPECT_EQ(box, VSTGUI::CRect(131, 171, 491, 351));
}

struct Listener : VSTGUI::CControlListener {
    int changes = 0;
    void valueChanged(VSTGUI::CControl*) override { ++changes; }
};

TEST(AboutBox, LeftClickOnTheHotSpotOpensAndOnTheBoxCloses) {
    using namespace VSTGUI;
    Listener listener;
    CFrame* frame = new CFrame(CRect(0, 0, 623, 423), nullptr, nullptr);
    CRect box = about::about_box_rect(623, 360, 180);
    auto* hot_spot = new about::CSplashScreen_ext1(about::hot_spot_rect(), &listener, about::kTagAboutHotSpot,
                                                   nullptr, box, CPoint(0, 0));
    frame->addView(hot_spot);
    CPoint on_spot(540, 185);
    frame->onMouseDown(on_spot, kLButton);
    ASSERT_NE(frame->getModalView(), nullptr);
    EXPECT_TRUE(frame->getModalView()->isTypeOf("CDefaultSplashScreenView_ext1"));
    CPoint on_box(200, 200);
    frame->onMouseDown(on_box, kRButton); // a right click leaves it open
    EXPECT_NE(frame->getModalView(), nullptr);
    frame->onMouseDown(on_box, kLButton);
    EXPECT_EQ(frame->getModalView(), nullptr);
    EXPECT_EQ(listener.changes, 2); // opened, closed
    frame->forget();
}

} // namespace
