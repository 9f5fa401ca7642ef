// The editor object: window sizes, opening and closing, the redraw queue, the hand-over from
// other threads, the scheduled screen update, the meters, lamps and file labels.
#include "editor_fixture.h"
#include "effect_probe.h"
#include "test_support.h"
#include "plugin/parameter_ids.h"

#include "platform/settings.h"

#include <fstream>
#include <iterator>
#include <thread>

using namespace edtest;

namespace {

// Asks the editor for its window rectangle through the getRect call a host uses; the tests then
// read only right and bottom from the filled pointer.
VSTGUI::ERect* rect_of(SDEditor& e) {
    VSTGUI::ERect* r = nullptr;
    e.getRect(&r);
    return r;
}

// Only constructs the effect: the editor exists and the effect's flags announce it, but no window
// is open until open() is called.
TEST_F(EditorFixture, TheEffectCreatesItsEditorAndTellsTheHost) {
    make();
    EXPECT_TRUE(effect().getAeffect()->flags & vst::effFlagsHasEditor);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(editor->get_vis_db(), -80); // set by the effect's constructor
}

// SetUp writes HideLowerPane 0, so the first open shows the lower pane at the full height of 731
// while the width stays 623 in both states.
TEST_F(EditorFixture, WindowIs623By731WithTheLowerPaneShownAnd423WithItHidden) {
    open();
    EXPECT_EQ(rect_of(*editor)->right, 623);
    EXPECT_EQ(rect_of(*editor)->bottom, 731);
    EXPECT_EQ(editor->frame_if_open()->size.height(), 731);
    ASSERT_NE(editor->lower_tab_view, nullptr);
    EXPECT_TRUE(editor->lower_tab_view->isVisible());

    // The flag takes effect through do_resize_ui, which makes both the rectangle and the frame 308
    // shorter (731 down to 423) and hides the lower tab view.
    editor->lower_pane_hidden = true;
    editor->do_resize_ui();
    EXPECT_EQ(rect_of(*editor)->bottom, 423);
    EXPECT_EQ(editor->frame_if_open()->size.width(), 623);
    EXPECT_EQ(editor->frame_if_open()->size.height(), 423);
    EXPECT_FALSE(editor->lower_tab_view->isVisible());
}

// A preferences file without the pane state opens the compact window and writes 1; without
// the knob mode the dials are circular (never the default file's values).
TEST_F(EditorFixture, WithoutHideLowerPaneOrDialsModeTheCompactWindowAndCircularDialsOpen) {
    // Removing both keys undoes SetUp's values; the checks run after make() and again after
    // open(), so both the constructor and the open fall back to the compact pane and knob mode 0.
    fx.remove("HideLowerPane");
    fx.remove("DialsMode");
    make();
    EXPECT_EQ(rect_of(*editor)->bottom, 423);
    EXPECT_EQ(extract_data_from_registry_int("HideLowerPane"), 1);
    EXPECT_EQ(editor->getKnobMode(), 0);
    editor->open(nullptr);
    EXPECT_EQ(editor->frame_if_open()->size.height(), 423);
    EXPECT_EQ(editor->getKnobMode(), 0);
    editor->close();
}

TEST_F(EditorFixture, TheDestructorWritesThePaneStateAndClosesAnOpenWindow) {
    open();
    editor->lower_pane_hidden = true;
    // The destructor runs here with the window still open and must still write the flag set just
    // above; TearDown later calls fx.destroy a second time.
    fx.destroy(); // with the window still open
    EXPECT_EQ(extract_data_from_registry_int("HideLowerPane"), 1);
}

// The same editor is opened and closed fifty times: each close clears the page pointers and each
// open rebuilds them, while the lower tab's choice carries over (tab 1 on the first open, then the
// 0 selected in the round before).
TEST_F(EditorFixture, OpensAndClosesFiftyTimesKeepingTheLowerTab) {
    make();
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(editor->open(nullptr));
        ASSERT_NE(editor->main_tab_view, nullptr);
        ASSERT_NE(editor->eq_band_tab_view, nullptr);
        EXPECT_EQ(editor->eq_band_tab_view->getCurrentSelectedTab(), 5); // "1-5"
        EXPECT_EQ(editor->lower_tab_view->getCurrentSelectedTab(), i == 0 ? 1 : 0);
        editor->lower_tab_view->selectTab(0);
        // An idle and a render on the fresh views run the queued redraws and the drawing before
        // the close releases those views.
        editor->idle();
        editor->frame_if_open()->render();
        editor->close();
        EXPECT_FALSE(editor->isOpen());
        EXPECT_EQ(editor->main_tab_view, nullptr);
        EXPECT_EQ(editor->vis_panel, nullptr);
    }
}

TEST_F(EditorFixture, OpeningBuildsTheDisplayAndHiddenSectionSwitchesShowingTheirParameters) {
    make();
    // The switch is set before any view exists, so the open must read current parameter values
    // into the views it builds; control 342 is expected to show this 1.0.
    program().set_parameter(plugin::kIROnOff1, 1.0f);
    open();
    ASSERT_NE(editor->vis_panel, nullptr);
    EXPECT_EQ(editor->vis_panel->getTag(), 328);
    EXPECT_TRUE(editor->display_container->isVisible());
    EXPECT_FALSE(editor->section_switch_container->isVisible());
    ASSERT_NE(editor->control(342), nullptr);
    EXPECT_EQ(editor->control(342)->getValue(), 1.0f);
    EXPECT_EQ(editor->get_vis_db(), -80); // the last floor the effect gave (its constructor's)
    ASSERT_NE(editor->about_hot_spot, nullptr);
    EXPECT_EQ(editor->about_hot_spot->getTag(), 308);
}

TEST_F(EditorFixture, BindingsAreIgnoredOutsideTheIndexRangeAndWhileClosed) {
    make();
    // A setParameter while closed leaves no pending binding behind.
    editor->setParameter(plugin::kLength1, 0.0f); // closed: nothing recorded
    EXPECT_FALSE(editor->binding_pending(7));
    open();
    const auto call = editor_call(); // the binding runs inside an editor call
    CControl* knob = put_control(plugin::kLength1);
    CTextEdit* field = put_field(499);
    // This idle first empties whatever the open and the two new controls queued, so any queue
    // entry afterwards can only come from the loop.
    editor->idle();
    // Negative, far too large and these in-between indexes all lie outside the bound range and
    // queue no redraw, even inside an editor call.
    for (long index : {-1L, 308L, 310L, 323L, 100000L}) {
        editor->setParameter(index, 0.5f);
        EXPECT_EQ(editor->redraw_queue().size(), 0u) << index;
    }
    (void)knob;
    (void)field;
}

// Three queuings of one control leave one entry, and one idle both invalidates it and empties the
// queue; the frame's painted rectangles show the invalidation reached painting.
TEST_F(EditorFixture, AViewQueuedManyTimesIsInvalidatedOnceAndTheQueueEmpties) {
    open();
    CControl* c = put_control(500);
    // Clears what opening and put_control queued, so the size checks count only the three calls
    // below.
    editor->idle();
    for (int i = 0; i < 3; ++i)
        editor->AddControlToUpdateList(c);
    EXPECT_EQ(editor->redraw_queue().size(), 1u);
    editor->idle();
    EXPECT_EQ(editor->redraw_queue().size(), 0u);
    EXPECT_FALSE(editor->frame_if_open()->lastPaintedRects().empty());
}

TEST_F(EditorFixture, ABindingFromAnotherThreadWaitsForIdleAndThenShows) {
    open();
    CControl* knob = put_control(plugin::kSustain1);
    CTextEdit* field = put_field(502);
    program().set_parameter(plugin::kSustain1, 0.25f);
    // From a thread other than the UI thread setParameter only records the binding; the 0.0 it
    // passes is not what shows, since idle later copies the program's 0.25 into both the knob and
    // the field.
    std::thread other([&] { editor->setParameter(plugin::kSustain1, 0.0f); });
    other.join();
    EXPECT_TRUE(editor->binding_pending(14));
    EXPECT_EQ(knob->getValue(), 0.0f); // untouched off the UI thread
    editor->idle();
    EXPECT_FALSE(editor->binding_pending(14));
    EXPECT_EQ(knob->getValue(), 0.25f);
    EXPECT_EQ(field->getValue(), 0.25f);
}

TEST_F(EditorFixture, TheScheduledScreenUpdateRunsExactlyOnceAlsoWhenScheduledWhileClosed) {
    make();
    // Two schedules while closed still count as one pending update: the open alone runs none, the
    // first idle runs it, a second idle does not repeat it, and a schedule from another thread
    // adds exactly one more.
    editor->ir_prepared(); // closed: kept for the first idle after opening
    editor->ir_prepared();
    editor->open(nullptr);
    EXPECT_EQ(editor->screen_updates_run(), 0u);
    editor->idle();
    EXPECT_EQ(editor->screen_updates_run(), 1u);
    editor->idle();
    EXPECT_EQ(editor->screen_updates_run(), 1u);
    std::thread ir_thread([&] { effect().schedule_screen_update(); });
    ir_thread.join();
    editor->idle();
    EXPECT_EQ(editor->screen_updates_run(), 2u);
}

TEST_F(EditorFixture, MetersFollowTheEffectEvery250MsOnlyInTheIrView) {
    make();
    // The fake clock is set before open so the open takes its start time from it, and the test
    // then moves time by hand.
    editor->tick_source = &fake_tick_source;
    fake_ticks() = 1000;
    editor->open(nullptr);
    auto* left = new CVuMeter(CRect(0, 0, 4, 36), nullptr, nullptr, 10);
    auto* right = new CVuMeter(CRect(4, 0, 8, 36), nullptr, nullptr, 10);
    editor->frame_if_open()->addView(left);
    editor->frame_if_open()->addView(right);
    editor->vu_meter_left = left;
    editor->vu_meter_right = right;
    qvtest::probe(effect()).output_meter_left = 0.5f;
    qvtest::probe(effect()).output_meter_right = 0.25f;

    // A copy needs more than 250 ticks since the last one: 1250 is exactly 250 after 1000 and
    // skips, 1251 copies 0.5 and 0.25, and 1351 is only 100 later and skips.
    fake_ticks() = 1250; // not more than 250 ms since opening
    editor->idle();
    EXPECT_EQ(left->getValue(), 0.0f);
    fake_ticks() = 1251;
    editor->idle();
    EXPECT_EQ(left->getValue(), 0.5f);
    EXPECT_EQ(right->getValue(), 0.25f);
    qvtest::probe(effect()).output_meter_left = 0.75f;
    fake_ticks() = 1351; // 100 ms later: not again
    editor->idle();
    EXPECT_EQ(left->getValue(), 0.5f);
    // In the EQ display mode an idle copies nothing even well past 250; back in IR mode at 2300
    // the 0.75 set earlier shows.
    editor->vis_panel->set_display_mode(editor::IrDisplayBase::kModeIr1Eq);
    fake_ticks() = 2000;
    editor->idle();
    EXPECT_EQ(left->getValue(), 0.5f); // EQ view: the meters keep their values
    editor->vis_panel->set_display_mode(editor::IrDisplayBase::kModeIr1);
    fake_ticks() = 2300;
    editor->idle();
    EXPECT_EQ(left->getValue(), 0.75f);
}

TEST_F(EditorFixture, MeterTimingSurvivesAWrapOfTheTickCount) {
    make();
    editor->tick_source = &fake_tick_source;
    fake_ticks() = std::numeric_limits<long>::max() - 100;
    editor->open(nullptr);
    auto* left = new CVuMeter(CRect(0, 0, 4, 36), nullptr, nullptr, 10);
    editor->frame_if_open()->addView(left);
    editor->vu_meter_left = left;
    qvtest::probe(effect()).output_meter_left = 0.5f;
    // The gap counts 100 up to the maximum, one step across the wrap and 200 past the minimum, 301
    // in all, which is more than 250, so the meter copies 0.5.
    fake_ticks() = std::numeric_limits<long>::min() + 200; // 301 ms later, across the wrap
    editor->idle();
    EXPECT_EQ(left->getValue(), 0.5f);
}

// One topology value with the two slot paths and the label texts expected for them once the busy
// phase ends.
struct LabelCase {
    float topology;
    const char* a_path;
    const char* b_path;
    const char* a_text;
    const char* b_text;
};

class SlotLabels : public EditorFixture, public ::testing::WithParamInterface<LabelCase> {};

// The IR thread's busy and not-busy calls only post requests; each takes effect at the following
// idle. While busy both lamps show 1 and label A stays empty; afterwards the lamps go back to 0
// and the labels show the texts of the case.
TEST_P(SlotLabels, LampsAndLabelsPostedByTheIrThreadShowAfterIdle) {
    const LabelCase& c = GetParam();
    open();
    for (auto*& lamp : editor->ir1_busy_lamps) {
        lamp = new CMovieBitmap(CRect(0, 0, 12, 12), nullptr, 327, 2, 12, nullptr);
        editor->frame_if_open()->addView(lamp);
    }
    editor->ir1a_label = new CTextLabel(CRect(0, 0, 100, 12), "");
    editor->ir1b_label = new CTextLabel(CRect(0, 12, 100, 24), "");
    editor->frame_if_open()->addView(editor->ir1a_label);
    editor->frame_if_open()->addView(editor->ir1b_label);
    program().set_parameter(plugin::kIRTplgy1, c.topology);
    ASSERT_TRUE(editor->set_program_path(browser::Slot::Ir1A, c.a_path));
    ASSERT_TRUE(editor->set_program_path(browser::Slot::Ir1B, c.b_path));

    std::thread ir_thread([&] { effect().set_busy_light_ir1(); });
    ir_thread.join();
    editor->idle();
    EXPECT_EQ(editor->ir1_busy_lamps[0]->getValue(), 1.0f);
    EXPECT_EQ(editor->ir1_busy_lamps[1]->getValue(), 1.0f);
    EXPECT_STREQ(editor->ir1a_label->getText(), "");

    std::thread done([&] { effect().set_notbusy_light_ir1(); });
    done.join();
    editor->idle();
    EXPECT_EQ(editor->ir1_busy_lamps[0]->getValue(), 0.0f);
    EXPECT_STREQ(editor->ir1a_label->getText(), c.a_text);
    EXPECT_STREQ(editor->ir1b_label->getText(), c.b_text);
}

// Topology 0 marks IR-B inactive in parallel stereo and shows the load prompt for A's empty path;
// 1 marks it inactive in mono to stereo; 0.5 shows B's path, or the prompt when B's path is empty.
INSTANTIATE_TEST_SUITE_P(
    Topologies, SlotLabels,
    ::testing::Values(LabelCase{0.0f, "", "/b.wav", "IR-A: Click eject to load impulse response audio file",
                                "IR-B: Inactive in Parallel Stereo mode"},
                      LabelCase{1.0f, "/irs/a.wav", "/b.wav", "IR-A: /irs/a.wav",
                                "IR-B: Inactive in Mono to Stereo mode"},
                      LabelCase{0.5f, "/irs/a.wav", "", "IR-A: /irs/a.wav",
                                "IR-B: Click eject to load impulse response audio file"},
                      LabelCase{0.5f, "/irs/a.wav", "/irs/b.wav", "IR-A: /irs/a.wav", "IR-B: /irs/b.wav"}));

TEST_F(EditorFixture, PresetNamesAskedForFromAnyThreadAreRebuiltOnceByIdle) {
    open();
    auto* line = new CTextClickableLabel(CRect(0, 0, 100, 12), editor, 689, "");
    put(689, line); // program line 1
    char name[32];
    // A hundred getProgramName calls from a host thread leave the label untouched; the idle on the
    // test thread rebuilds it, and its text then starts with "1: ".
    std::thread host([&] {
        for (int i = 0; i < 100; ++i)
            effect().getProgramName(name);
    });
    host.join();
    EXPECT_STREQ(line->getText(), "");
    editor->idle();
    EXPECT_EQ(std::string(line->getText()).rfind("1: ", 0), 0u);
}

} // namespace

// The display's level floor follows the prepared IR at once: a new floor redraws the display at
// the next idle, and an opening keeps the floor the display arrays were made with.
TEST_F(EditorFixture, TheDisplayFloorFollowsThePreparedIrAtOnceAndAcrossOpenings) {
    open();
    // An idle after open settles the first drawing before the baseline image is taken.
    editor->idle();
    qvtest::TempDir dir;
    // Writes the frame as a PNG and reads the whole file back as bytes, so two images compare as
    // plain strings.
    const auto image = [&](const std::string& name) {
        const std::string path = (dir.path() / name).string();
        EXPECT_TRUE(editor->frame_if_open()->writePng(path));
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    const std::string before = image("before.png");
    editor->idle();
    // Equal bytes here show that idle alone redraws nothing, so the change after
    // display_floor_changed comes from that call.
    ASSERT_EQ(image("again.png"), before); // nothing redraws by itself
    editor->display_floor_changed(-120);
    editor->idle();
    EXPECT_EQ(editor->get_vis_db(), -120);
    EXPECT_NE(image("after.png"), before) << "the dB scale is drawn again";
    editor->close();
    // The reopened editor keeps -120 rather than going back to the constructor's -80, since its
    // display arrays were made with that floor.
    editor->open(nullptr);
    EXPECT_EQ(editor->get_vis_db(), -120);
    editor->close();
}
