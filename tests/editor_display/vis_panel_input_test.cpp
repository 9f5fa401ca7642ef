// The IR display's input: channel labels, handle clicks and drags, the wheel and dropped files.
#include "display_fixture.h"
#include "plugin/parameter_ids.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace VSTGUI;
using qvtest::FakeEditor;
using qvtest::FakeSource;

// The tests expect kEqOn to read 1.0 after a handle is clicked or wheeled.
constexpr int kIrOn = plugin::kIROnOff1, kTopology = plugin::kIRTplgy1, kEqOn = plugin::kIR1Flt;
// These helpers turn a band index into its parameter id through ir1_band.
int on(int b) {
    return plugin::ir1_band(b, plugin::kBandOn);
}
int mode(int b) {
    return plugin::ir1_band(b, plugin::kBandMode);
}
int freq(int b) {
    return plugin::ir1_band(b, plugin::kBandFreq);
}
int gain(int b) {
    return plugin::ir1_band(b, plugin::kBandGain);
}
int q(int b) {
    return plugin::ir1_band(b, plugin::kBandQ);
}

// A point over handle b placed at frequency 0.5 and 0 dB: x 316, y 92 on the input mapping.
const CPoint kOverHandle(316, 92);

// SetUp spreads the bands over frequencies 0, 0.1 … 0.4 at gain 0.5, so only a band moved by place
// lies under kOverHandle.
class DisplayInput : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int b = 0; b < 5; ++b) {
            params()[freq(b)] = 0.1f * static_cast<float>(b); // every band out of the way
            params()[gain(b)] = 0.5f;
        }
        params()[kTopology] = 0.5f;
    }
    std::map<int, float>& params() { return source.slots_engine.parameters; }
    // Frequency 0.5 and gain 0.5 put band b under kOverHandle; a test that places a second band
    // must first move the earlier one away.
    void place(int b) {
        params()[freq(b)] = 0.5f;
        params()[gain(b)] = 0.5f;
    }
    CMouseEventResult down(CPoint where, long buttons) { return panel->onMouseDown(where, buttons); }
    CMouseEventResult moved(CPoint where, long buttons) { return panel->onMouseMoved(where, buttons); }

    FakeSource source;
    FakeEditor editor;
    decltype(qvtest::make_panel(source, editor)) panel = qvtest::make_panel(source, editor);
};

// Labels sit at x 575, in rows 14 pixels apart from y 109, and +5 hits the middle of a row; the
// topology decides which rows can be picked, so row 3 under topology 0.0 leaves channel 0.
TEST_F(DisplayInput, ChannelLabelsPickTheChannelInTheIrView) {
    struct Case {
        float topology;
        long y;
        int expected;
    };
    for (const Case& c :
         {Case{0.5f, 109 + 14 * 3 + 5, 3}, Case{0.5f, 109 + 14 * 4 + 5, 4}, Case{0.0f, 109 + 14 * 3 + 5, 0},
          Case{0.0f, 109 + 14 * 2 + 5, 2}, Case{1.0f, 109 + 5, 0}}) {
        editor.channel = 0;
        params()[kTopology] = c.topology;
        panel->set_oc_dirty();
        // This only confirms that set_oc_dirty took effect before the click; even a hit on a label
        // returns kMouseEventNotHandled.
        const bool was_dirty_before = panel->is_oc_dirty();
        EXPECT_EQ(down(CPoint(575, c.y), kLButton), kMouseEventNotHandled);
        EXPECT_EQ(editor.channel, c.expected) << c.topology << " " << c.y;
        EXPECT_TRUE(was_dirty_before);
    }
    // Four of the five cases are hits: only row 3 under topology 0.0 misses, while row 0 under 1.0
    // counts although channel 0 was already shown.
    EXPECT_EQ(editor.redraws, 4); // every hit, the row already shown included
    // With channel selection disabled, a click on a label leaves the channel alone.
    editor.channel_selection = false;
    down(CPoint(575, 109 + 14 * 2 + 5), kLButton);
    EXPECT_EQ(editor.channel, 0);
}

TEST_F(DisplayInput, LeftClickOnAHandleSwitchesItOnAndMovesIt) {
    panel->set_vis_mode(display::kModeIr1Eq);
    place(1);
    // (320, 88) lies inside handle 1's circle; the new frequency is (320 - 30) / 569 = 290 / 569 ≈
    // 0.5097, and y 88 above the middle at 92 raises the gain past 0.5.
    EXPECT_EQ(down(CPoint(320, 88), kLButton), kMouseEventHandled);
    EXPECT_EQ(panel->selected_band(), 1);
    EXPECT_EQ(params()[on(1)], 1.0f);
    EXPECT_EQ(params()[kEqOn], 1.0f);
    EXPECT_NEAR(params()[freq(1)], (320.0f - 30.0f) / 569.0f, 1e-6f);
    EXPECT_GT(params()[gain(1)], 0.5f); // above the middle: gain
    // onMouseUp takes a non-const reference, hence the const_cast.
    panel->onMouseUp(const_cast<CPoint&>(kOverHandle), kLButton);

    // A click away from every handle selects none and changes nothing.
    source.slots_engine.writes.clear();
    down(CPoint(60, 20), kLButton);
    EXPECT_EQ(panel->selected_band(), -1);
    EXPECT_TRUE(source.slots_engine.writes.empty());
}

TEST_F(DisplayInput, CutFiltersMoveOnlyInFrequency) {
    panel->set_vis_mode(display::kModeIr1Eq);
    place(0);
    // With a low-pass mode, a drag to (400, 20) moves the frequency to 370 / 569 ≈ 0.650, while
    // the gain stays at 0.9 despite the high y.
    params()[gain(0)] = 0.9f; // a cut filter's handle sits on the middle line whatever its gain
    source.modes[0] = biquad_filter::kLowPass;
    down(CPoint(kOverHandle), kLButton);
    ASSERT_EQ(panel->selected_band(), 0);
    moved(CPoint(400, 20), kLButton);
    EXPECT_NEAR(params()[freq(0)], (400.0f - 30.0f) / 569.0f, 1e-6f);
    EXPECT_EQ(params()[gain(0)], 0.9f);
}

TEST_F(DisplayInput, AltClicksStepModesExceptOnTheThirdBand) {
    panel->set_vis_mode(display::kModeIr1Eq);
    place(3);
    std::vector<float> seen;
    // Each alt-click steps the mode by 0.5 and wraps from 1.0 back to 0.0, and it switches the
    // band on.
    for (int i = 0; i < 3; ++i) {
        down(CPoint(kOverHandle), kLButton | kAlt);
        seen.push_back(params()[mode(3)]);
    }
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f, 0.0f}));
    EXPECT_EQ(params()[on(3)], 1.0f);

    // Band 3 moves away first so that only band 2 lies under the point; on that band an alt-click
    // leaves mode 1.0 unchanged but still switches the band on.
    params()[freq(3)] = 0.3f;
    place(2);
    params()[mode(2)] = 1.0f;
    down(CPoint(kOverHandle), kLButton | kAlt);
    EXPECT_EQ(params()[mode(2)], 1.0f);
    EXPECT_EQ(params()[on(2)], 1.0f);
}

TEST_F(DisplayInput, RightClickTogglesAndModifiedDragsDoNothing) {
    panel->set_vis_mode(display::kModeIr1Eq);
    place(4);
    params()[on(4)] = 1.0f;
    down(CPoint(kOverHandle), kRButton);
    EXPECT_EQ(params()[on(4)], 0.0f);
    down(CPoint(kOverHandle), kRButton);
    EXPECT_EQ(params()[on(4)], 1.0f);
    // Right, shift, control and alt drags all return kMouseEventNotHandled and leave the frequency
    // at 0.5.
    for (long buttons :
         {long{kRButton}, long{kLButton | kShift}, long{kLButton | kControl}, long{kLButton | kAlt}}) {
        EXPECT_EQ(moved(CPoint(500, 20), buttons), kMouseEventNotHandled);
        EXPECT_EQ(params()[freq(4)], 0.5f);
    }
    // Outside the EQ view a drag does nothing.
    panel->set_vis_mode(display::kModeIr1);
    // Outside the EQ view a left drag reports handled but writes no parameter.
    EXPECT_EQ(moved(CPoint(500, 20), kLButton), kMouseEventHandled);
    EXPECT_EQ(params()[freq(4)], 0.5f);
}

// Three wheel steps add 0.01 and shift changes nothing; 30 steps from 0.999 would reach 1.099,
// which is clamped to 1.0; with the mouse disabled onWheel returns false.
TEST_F(DisplayInput, WheelChangesQByAHundredthPerThreeSteps) {
    panel->set_vis_mode(display::kModeIr1Eq);
    place(2);
    params()[q(2)] = 0.5f;
    EXPECT_TRUE(panel->onWheel(kOverHandle, 3.0f, 0));
    EXPECT_NEAR(params()[q(2)], 0.51f, 1e-6f);
    EXPECT_TRUE(panel->onWheel(kOverHandle, 3.0f, kShift));
    EXPECT_NEAR(params()[q(2)], 0.52f, 1e-6f);
    EXPECT_EQ(params()[on(2)], 1.0f);
    EXPECT_EQ(params()[kEqOn], 1.0f);
    params()[q(2)] = 0.999f;
    panel->onWheel(kOverHandle, 30.0f, 0);
    EXPECT_EQ(params()[q(2)], 1.0f);
    panel->setMouseEnabled(false);
    EXPECT_FALSE(panel->onWheel(kOverHandle, 3.0f, 0));
}

// drop wraps one path in a drag container of the given type and drops it at (100, 100); dir holds
// the files each test writes.
class DisplayDrop : public DisplayInput {
  protected:
    bool drop(const std::string& path, long type = CDragContainer::kFile) {
        CDragContainer drag({path}, type);
        return panel->onDrop(&drag, CPoint(100, 100));
    }
    qvtest::TempDir dir;
    qvtest::ScopedScriptedSink sink;
};

// The upper-case .WAV extension is accepted; after that, a .txt file, a bare ".wav", a text drag
// and a path of more than 300 bytes are all refused, so only the first drop issues a command.
TEST_F(DisplayDrop, AcceptsIrFilesOnly) {
    dir.write("HALL.WAV");
    EXPECT_TRUE(drop(dir.str() + "/HALL.WAV"));
    EXPECT_EQ(source.slots_engine.path(browser::Slot::Ir1A), dir.str() + "/HALL.WAV");
    EXPECT_EQ(params()[kIrOn], 1.0f);
    EXPECT_EQ(editor.browser_refreshes, 1);
    EXPECT_FALSE(drop(dir.str() + "/notes.txt"));
    EXPECT_FALSE(drop(".wav"));
    EXPECT_FALSE(drop(dir.str() + "/a.wav", CDragContainer::kText));
    EXPECT_FALSE(drop("/" + std::string(300, 'x') + ".wav")); // does not fit the field
    EXPECT_EQ(source.slots_engine.commands(), std::vector<int>{310});
}

// Hall_R.wav is found next to Hall_L.wav and goes to Ir1B, which makes one command per file.
TEST_F(DisplayDrop, ALeftFileBringsItsRightPartner) {
    dir.write("Hall_L.wav");
    dir.write("Hall_R.wav");
    EXPECT_TRUE(drop(dir.str() + "/Hall_L.wav"));
    EXPECT_EQ(source.slots_engine.path(browser::Slot::Ir1B), dir.str() + "/Hall_R.wav");
    EXPECT_EQ(source.slots_engine.commands(), (std::vector<int>{310, 310}));
}

// In the EQ view the drop reports true but writes no parameter.
TEST_F(DisplayDrop, TheEqViewAcceptsAndIgnores) {
    panel->set_vis_mode(display::kModeIr1Eq);
    EXPECT_TRUE(drop("/somewhere/a.flac"));
    EXPECT_TRUE(source.slots_engine.writes.empty());
}

} // namespace
