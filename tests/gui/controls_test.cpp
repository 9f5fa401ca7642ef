// Mouse behaviour of the toolkit's controls, driven by synthetic events on an off-screen frame.
#include "gui_fixture.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <gtest/gtest.h>

using namespace guitest;

namespace {

// Each test gets a fresh 400 by 400 frame with rec as its listener, and a knob of tag 6 spanning
// (100,100) to (138,138) set to 0. So every expected value is just the distance dragged, scaled to
// the range.
struct KnobDrag : ::testing::Test {
    Recorder rec;
    FramePtr frame = make_frame(&rec, 400, 400);
    CAnimKnob* knob = nullptr;
    void SetUp() override {
        knob = new CAnimKnob(CRect(100, 100, 138, 138), &rec, 6, 65, 38, nullptr);
        knob->setValue(0.f);
        frame->addView(knob);
    }
};

// With no modifier, vertical and horizontal motion add up. 100 pixels up gives 0.5 and 100 more to
// the right reaches 1, so 200 pixels of travel cover the range. The whole gesture is one edit, so
// begin and end arrive once each.
TEST_F(KnobDrag, LinearDragOf200PixelsCoversTheRange) {
    press(*frame, CPoint(110, 130));
    drag(*frame, CPoint(110, 30)); // 100 px up
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-5);
    drag(*frame, CPoint(210, 30)); // and 100 px right
    EXPECT_NEAR(knob->getValue(), 1.0f, 1e-5);
    release(*frame, CPoint(210, 30));
    EXPECT_EQ(rec.begins, std::vector<long>{6});
    EXPECT_EQ(rec.ends, std::vector<long>{6});
}

// With Shift, the travel grows by the zoom factor: 8 times 200 is 1600 pixels for the full range.
// So 800 pixels to the right gives 0.5 and 1600 gives 1.
TEST_F(KnobDrag, ShiftDragTakesZoomTimes200Pixels) {
    knob->setZoomFactor(8.f);
    press(*frame, CPoint(110, 120), kLButton | kShift);
    drag(*frame, CPoint(910, 120), kLButton | kShift);
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-5);
    drag(*frame, CPoint(1710, 120), kLButton | kShift);
    EXPECT_NEAR(knob->getValue(), 1.0f, 1e-5);
    release(*frame, CPoint(1710, 120));
}

// A Control click jumps to the default value in a single change and takes no mouse capture, so no
// drag follows it.
TEST_F(KnobDrag, ControlClickRestoresTheDefault) {
    knob->setDefaultValue(0.3f);
    press(*frame, CPoint(110, 110), kLButton | kControl);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.3f);
    ASSERT_EQ(rec.changes.size(), 1u);
    EXPECT_FALSE(frame->hasMouseCapture());
}

// The knob's centre is (119,119). The expected values fit a 270 degree sweep that starts down and
// to the left. Straight up lies 135 degrees in, half the sweep; straight right lies 225 degrees
// in, giving 225/270.
TEST_F(KnobDrag, CircularModeFollowsTheAngle) {
    rec.knobMode = kCircularMode;
    press(*frame, CPoint(119, 101)); // straight above the centre: half way
    EXPECT_NEAR(knob->getValue(), 0.5f, 0.02f);
    drag(*frame, CPoint(300, 119)); // far to the right: three quarters
    EXPECT_NEAR(knob->getValue(), 225.f / 270.f, 0.02f);
    release(*frame, CPoint(300, 119));
}

// The fixture holds one reference to the handle bitmap and drops it in TearDown. The slider has
// tag 17, spans x 10 to 119 and starts at 0.
struct SliderDrag : ::testing::Test {
    Recorder rec;
    FramePtr frame = make_frame(&rec, 300, 100);
    CBitmap* handle = new CBitmap(9, 8);
    CHorizontalSlider* slider = nullptr;
    void SetUp() override {
        // 109 wide with a 9-pixel handle: 100 pixels of travel.
        slider = new CHorizontalSlider(CRect(10, 10, 119, 18), &rec, 17, 10, 110, handle, nullptr, CPoint(),
                                       kLeft);
        slider->setValue(0.f);
        frame->addView(slider);
    }
    void TearDown() override { handle->forget(); }
};

// The zoom factor alone changes nothing: a plain drag of 80 pixels over 100 pixels of travel gives
// 0.8, following the pointer.
TEST_F(SliderDrag, PlainDragFollowsThePointer) {
    slider->setZoomFactor(8.f);
    press(*frame, CPoint(14, 12)); // on the handle
    drag(*frame, CPoint(94, 12));
    EXPECT_NEAR(slider->getValue(), 0.8f, 1e-5);
    release(*frame, CPoint(94, 12));
}

// With the override on, every drag is fine, with Shift or without: 80 pixels over 100 times 8
// gives 0.1. The value is reset before each pass, so both passes start from 0.
TEST_F(SliderDrag, ZoomOverrideDragsFinelyWithOrWithoutShift) {
    slider->setZoomFactor(8.f);
    slider->setZoomOverride(true);
    for (long buttons : {long(kLButton), long(kLButton | kShift)}) {
        slider->setValue(0.f);
        press(*frame, CPoint(14, 12), buttons);
        drag(*frame, CPoint(94, 12), buttons);
        EXPECT_NEAR(slider->getValue(), 0.1f, 1e-5) << buttons;
        release(*frame, CPoint(94, 12), buttons);
    }
}

// Shift with zoom 10 turns 50 pixels into 50 over 1000, which is 0.05. The override is set only on
// the original, and the copy made by newCopy must have it off.
TEST_F(SliderDrag, ShiftAloneIsFineAndTheOverrideIsNotCopied) {
    slider->setZoomFactor(10.f);
    press(*frame, CPoint(14, 12), kLButton | kShift);
    drag(*frame, CPoint(64, 12), kLButton | kShift);
    EXPECT_NEAR(slider->getValue(), 0.05f, 1e-5);
    release(*frame, CPoint(64, 12), kLButton | kShift);
    slider->setZoomOverride(true);
    CView* copy = slider->newCopy();
    EXPECT_FALSE(static_cast<CSlider*>(copy)->getZoomOverride());
    copy->forget();
}

// single has one position and starts at 0.5. After a click it must read exactly 0, a number and
// not NaN. triple has three positions over 32 pixels: a press at y 31 and a drag to y 12 end in
// the middle third, position 1 of 2, which is 0.5.
TEST(Switch, OnePositionReportsZeroNeverNaN) {
    Recorder rec;
    FramePtr frame = make_frame(&rec);
    auto* single = new CVerticalSwitch(CRect(0, 0, 40, 32), &rec, 35, 1, 32, 1, nullptr);
    auto* triple = new CVerticalSwitch(CRect(50, 0, 90, 32), &rec, 25, 3, 32, 3, nullptr);
    single->setValue(0.5f);
    frame->addView(single);
    frame->addView(triple);
    press(*frame, CPoint(10, 30));
    release(*frame, CPoint(10, 30));
    EXPECT_EQ(single->getValue(), 0.f);
    EXPECT_FALSE(std::isnan(single->getValue()));
    press(*frame, CPoint(60, 31)); // bottom third
    drag(*frame, CPoint(60, 12));  // middle third
    release(*frame, CPoint(60, 12));
    EXPECT_FLOAT_EQ(triple->getValue(), 0.5f);
}

// The press alone toggles the button to 1, with one begin and one end, and leaves no mouse
// capture. A right-button press leaves the value as it is.
TEST(OnOffButton, ClickTogglesAndIsBracketed) {
    Recorder rec;
    FramePtr frame = make_frame(&rec);
    auto* button = new COnOffButton(CRect(0, 0, 16, 16), &rec, 3, nullptr);
    frame->addView(button);
    press(*frame, CPoint(5, 5));
    EXPECT_EQ(button->getValue(), 1.f);
    EXPECT_FALSE(frame->hasMouseCapture());
    EXPECT_EQ(rec.begins, std::vector<long>{3});
    EXPECT_EQ(rec.ends, std::vector<long>{3});
    press(*frame, CPoint(5, 5), kRButton); // right clicks do nothing
    EXPECT_EQ(button->getValue(), 1.f);
}

// A view that takes no click (a label, a display, an empty container) lying over a control
// leaves the click to the control; a control on top keeps it.
TEST(OnOffButton, ViewsThatTakeNoClickLeaveItToTheControlBelow) {
    Recorder rec;
    FramePtr frame = make_frame(&rec);
    // The button spans x 0 to 60, the label 40 to 140 and the empty container 20 to 50, each added
    // after the button. Clicks at 5 (button only), 30 (container), 45 (container and label) and 55
    // (label) must each give exactly one change.
    auto* button = new COnOffButton(CRect(0, 0, 60, 16), &rec, 3, nullptr);
    frame->addView(button);
    frame->addView(new CTextLabel(CRect(40, 0, 140, 16), "name"));
    auto* empty = new CViewContainer(CRect(20, 0, 50, 16), frame.get());
    frame->addView(empty);
    for (CCoord x : {5, 30, 45, 55}) {
        press(*frame, CPoint(x, 8));
        EXPECT_EQ(rec.changes.size(), 1u) << x;
        rec.changes.clear();
    }
    // A button added last at x 50 to 70 lies over the others and takes the click at 55, so the
    // change carries its tag, 4.
    auto* on_top = new COnOffButton(CRect(50, 0, 70, 16), &rec, 4, nullptr);
    frame->addView(on_top);
    press(*frame, CPoint(55, 8));
    ASSERT_EQ(rec.changes.size(), 1u);
    EXPECT_EQ(rec.changes[0].tag, 4);
}

// Counts the calls of the virtual selectTab.
struct CountingTabs : CTabView {
    using CTabView::CTabView;
    // The indices passed to selectTab, in call order; only calls that go through the override are
    // recorded.
    std::vector<long> selected;
    bool selectTab(long index) override {
        selected.push_back(index);
        return CTabView::selectTab(index);
    }
};

// The 240 by 140 view leaves its pages the area below an 18-pixel tab strip, (0,18,240,140).
// addTab and alignTabs select tab 0 without calling the virtual. A press 5 pixels into the second
// 60-pixel tab calls it once with 1 and swaps the visible page, and no begin is recorded.
TEST(TabView, ClickSelectsThroughTheVirtualAndAddTabDoesNot) {
    Recorder rec;
    FramePtr frame = make_frame(&rec, 300, 200);
    CBitmap* tabs = new CBitmap(60, 36);
    auto* view =
        new CountingTabs(CRect(10, 10, 250, 150), frame.get(), tabs, nullptr, CTabView::kPositionTop);
    tabs->forget();
    frame->addView(view);
    CRect page;
    view->getTabViewSize(page);
    EXPECT_EQ(page, CRect(0, 18, 240, 140));
    auto* a = new CViewContainer(page, frame.get());
    auto* b = new CViewContainer(page, frame.get());
    view->addTab(a, "A");
    view->addTab(b, "B");
    view->alignTabs(CTabView::kAlignLeft);
    EXPECT_TRUE(view->selected.empty());
    EXPECT_EQ(view->getCurrentSelectedTab(), 0);
    EXPECT_TRUE(a->isVisible());
    press(*frame, CPoint(10 + 60 + 5, 15)); // second tab
    EXPECT_EQ(view->selected, std::vector<long>{1});
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(rec.begins.empty()); // tabs are no parameters
}

// The top menu holds "first", a separator and the submenu, so the submenu is entry 2, and its tag
// is 797 + 4 = 801. Pressing entry 2 of level 0 opens a second level. Pressing entry 2 of that
// level, B4, closes the popup and reports tag 801 with value 2.
TEST(OptionMenu, SubmenuChoiceReachesTheListenerWithTheSubmenusTag) {
    Recorder rec;
    FramePtr frame = make_frame(&rec, 400, 300);
    auto* menu =
        new COptionMenu(CRect(10, 10, 60, 26), &rec, 742, nullptr, nullptr, kPopupStyle | kNoTextStyle);
    auto* octave = new COptionMenu(CRect(10, 10, 60, 26), &rec, 797 + 4, nullptr, nullptr, kPopupStyle);
    for (const char* note : {"A4", "A#4", "B4"})
        octave->addEntry(note);
    menu->addEntry("first");
    menu->addEntry("-");
    menu->addEntry(octave, "Octave 4");
    octave->forget(); // the menu keeps its own reference
    frame->addView(menu);

    press(*frame, CPoint(20, 15));
    ASSERT_NE(frame->getPopup(), nullptr);
    PopupMenu& popup = *frame->getPopup();
    const CRect sub = popup.entryRect(0, 2);
    press(*frame, CPoint(sub.left + 5, sub.top + 5));
    ASSERT_EQ(popup.levels().size(), 2u);
    const CRect note = popup.entryRect(1, 2);
    press(*frame, CPoint(note.left + 5, note.top + 5));
    EXPECT_EQ(frame->getPopup(), nullptr);
    ASSERT_EQ(rec.changes.size(), 1u);
    EXPECT_EQ(rec.changes[0].tag, 801);
    EXPECT_EQ(rec.changes[0].value, 2.f);
    EXPECT_EQ(rec.begins, std::vector<long>{}); // the submenu is not in the frame
}

// Off-screen the frame is the area a popup level must lie in (a window gives the screen): below
// its anchor where it fits, else above, else shifted, and in columns where it is taller than the
// area; every entry has a place of its own in the level, where a click finds it.
TEST(OptionMenu, APopupLevelLiesInsideTheAreaAndEveryEntryHasItsPlace) {
    struct Case {
        const char* name;
        CRect anchor;
        long entries;
        long top; // expected, or -1: any
        long bottom;
    };
    // The frame is 300 by 200. Five entries fit below an anchor ending at 26, so the level starts
    // at 26. Below an anchor at 170 they do not, so the level ends at 170. Eight entries fit
    // neither way and are shifted to end at 200. Thirty are taller than the frame and go into
    // columns.
    const Case cases[] = {{"below", CRect(10, 10, 60, 26), 5, 26, -1},
                          {"above", CRect(10, 170, 60, 186), 5, -1, 170},
                          {"shifted", CRect(10, 100, 60, 116), 8, -1, 200},
                          {"in columns", CRect(10, 100, 60, 116), 30, -1, 200},
                          {"at the right edge", CRect(250, 10, 290, 26), 5, 26, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        FramePtr frame = make_frame(&rec, 300, 200);
        auto* menu = new COptionMenu(c.anchor, &rec, 7);
        for (long i = 0; i < c.entries; ++i)
            menu->addEntry(("entry " + std::to_string(i)).c_str());
        frame->addView(menu);
        press(*frame, CPoint(c.anchor.left + 2, c.anchor.top + 2));
        ASSERT_NE(frame->getPopup(), nullptr);
        const PopupMenu& popup = *frame->getPopup();
        const CRect level = popup.levels()[0].rect;
        CRect inside = level;
        inside.bound(frame->size);
        EXPECT_EQ(inside, level);
        if (c.top >= 0) {
            EXPECT_EQ(level.top, c.top);
        }
        if (c.bottom >= 0) {
            EXPECT_EQ(level.bottom, c.bottom);
        }
        // Each row must lie inside its level, and a point 3 pixels right of and 8 below the row's
        // corner must find that row again.
        for (long i = 0; i < c.entries; ++i) {
            const CRect row = popup.entryRect(0, i);
            CRect in_level = row;
            in_level.bound(level);
            EXPECT_EQ(in_level, row) << i;
            EXPECT_EQ(popup.entryAt(0, CPoint(row.left + 3, row.top + 8)), i);
        }
    }
}

// The keys of an open menu, as the window's keyboard or a host hands them over: the highlight
// moves past separators and round the ends, Right and Left move between columns and open and
// close a submenu (beside the whole menu, over none of its columns), Return chooses (a
// submenu's entry reports with the submenu's tag).
TEST(OptionMenu, KeysMoveTheHighlightOpenSubmenusAndChoose) {
    Recorder rec;
    FramePtr frame = make_frame(&rec, 400, 200);
    auto* menu = new COptionMenu(CRect(10, 10, 60, 26), &rec, 7);
    auto* sub = new COptionMenu(CRect(10, 10, 60, 26), &rec, 8);
    sub->addEntry("inner");
    sub->addEntry("inner 2");
    menu->addEntry("first");
    menu->addEntry("-");
    menu->addEntry(sub, "more");
    sub->forget();
    // The entries are 0 "first", 1 a separator, 2 the submenu and 3 to 29 plain, thirty in all,
    // which is more than one column holds in the 200-pixel frame.
    for (long i = 3; i < 30; ++i)
        menu->addEntry(("entry " + std::to_string(i)).c_str());
    frame->addView(menu);
    press(*frame, CPoint(12, 12));
    ASSERT_NE(frame->getPopup(), nullptr);
    const PopupMenu& popup = *frame->getPopup();
    const CRect first = popup.entryRect(0, 0);
    // A point just right of entry 0 lands on the entry beside it in the next column, which must
    // come after entry 3.
    const long beside_first = popup.entryAt(0, CPoint(first.right + 3, first.top + 8));
    ASSERT_GT(beside_first, 3) << "in columns";
    // The open popup must take every key, so onKeyDown returns 1 for each.
    auto key = [&](unsigned char virt) {
        VstKeyCode k{0, virt, 0};
        EXPECT_EQ(frame->onKeyDown(k), 1);
    };
    auto hover = [&](size_t level) { return popup.levels().at(level).hover; };
    // With nothing highlighted, Down lands on entry 0. The next Down skips the separator at 1 and
    // reaches 2.
    key(VKEY_DOWN);
    EXPECT_EQ(hover(0), 0);
    key(VKEY_DOWN);
    EXPECT_EQ(hover(0), 2) << "past the separator";
    key(VKEY_RIGHT);
    ASSERT_EQ(popup.levels().size(), 2u);
    EXPECT_EQ(hover(1), 0);
    CRect covered = popup.levels()[1].rect;
    covered.bound(popup.levels()[0].rect);
    EXPECT_LT(covered.width(), 4) << "the submenu lies over the menu's other columns";
    key(VKEY_DOWN);
    key(VKEY_DOWN);
    EXPECT_EQ(hover(1), 0) << "round the end";
    key(VKEY_LEFT);
    ASSERT_EQ(popup.levels().size(), 1u);
    EXPECT_EQ(hover(0), 2);
    // Up from 2 skips the separator and lands on 0; Up again wraps round to the last entry, 29.
    key(VKEY_UP);
    key(VKEY_UP);
    EXPECT_EQ(hover(0), 29) << "round the top";
    // Home goes to entry 0. Right, on an entry with no submenu, moves to the entry beside it in
    // the next column, and Left comes back.
    key(VKEY_HOME);
    key(VKEY_RIGHT);
    EXPECT_EQ(hover(0), beside_first) << "the next column";
    key(VKEY_LEFT);
    EXPECT_EQ(hover(0), 0);
    // End highlights entry 29, and Return chooses it: the popup closes and the menu's tag 7 is
    // reported with value 29.
    key(VKEY_END);
    key(VKEY_RETURN);
    EXPECT_EQ(frame->getPopup(), nullptr);
    ASSERT_EQ(rec.changes.size(), 1u);
    EXPECT_EQ(rec.changes[0].tag, 7);
    EXPECT_EQ(rec.changes[0].value, 29.f);

    press(*frame, CPoint(12, 12));
    ASSERT_NE(frame->getPopup(), nullptr);
    // Down twice reaches the submenu at 2, and Return opens it with entry 0 lit. Down moves to
    // "inner 2", and Enter chooses it, reporting tag 8 with value 1.
    for (unsigned char virt : {VKEY_DOWN, VKEY_DOWN, VKEY_RETURN, VKEY_DOWN, VKEY_ENTER})
        key(virt);
    EXPECT_EQ(frame->getPopup(), nullptr);
    ASSERT_EQ(rec.changes.size(), 2u);
    EXPECT_EQ(rec.changes[1].tag, 8);
    EXPECT_EQ(rec.changes[1].value, 1.f);
}

// The separator counts as an entry, so the entries are numbered 0 to 2. setValue(2.7) makes entry
// 2 current, the whole part of the value. 5 names no entry and leaves 2 current.
TEST(OptionMenu, EntriesAreNumberedAndValuesNamingNoEntryAreIgnored) {
    Recorder rec;
    FramePtr frame = make_frame(&rec, 300, 300);
    auto* menu = new COptionMenu(CRect(0, 0, 90, 16), &rec, 4, nullptr, nullptr, kNoFrame | kCheckStyle);
    frame->addView(menu);
    for (const char* e : {"Parallel Stereo     ", "-", "Mono - Stereo     "})
        menu->addEntry(e);
    menu->setValue(2.7f);
    EXPECT_EQ(menu->getCurrent(), 2);
    menu->setValue(5.f);
    EXPECT_EQ(menu->getCurrent(), 2);
    EXPECT_TRUE(menu->setEntry(0, "Replaced"));
    EXPECT_STREQ(menu->getEntryText(0), "Replaced");
    menu->removeAllEntry();
    EXPECT_EQ(menu->getNbEntries(), 0);
    menu->addEntry("Refilled");
    // A click, then the first entry: the menu itself reports, bracketed for the host.
    press(*frame, CPoint(5, 5));
    const CRect row = frame->getPopup()->entryRect(0, 0);
    press(*frame, CPoint(row.left + 2, row.top + 2));
    ASSERT_EQ(rec.changes.size(), 1u);
    EXPECT_EQ(rec.changes[0].tag, 4);
    EXPECT_EQ(rec.begins, std::vector<long>{4});
    // A click outside closes without a choice.
    press(*frame, CPoint(5, 5));
    press(*frame, CPoint(290, 290));
    EXPECT_EQ(frame->getPopup(), nullptr);
    EXPECT_EQ(rec.changes.size(), 1u);
}

// Typing edits a working copy. Backspace at the end removes the final t and "X 1" is appended, but
// getText changes and a change is reported only on Return. A second edit ended by Escape leaves
// the text and the change count as they were.
TEST(TextEdit, EditsInPlaceAndReportsOnReturn) {
    Recorder rec;
    FramePtr frame = make_frame(&rec);
    auto* field = new CTextEdit(CRect(10, 10, 110, 26), &rec, 567, "Preset");
    frame->addView(field);
    press(*frame, CPoint(20, 15));
    EXPECT_TRUE(field->isEditing());
    VstKeyCode back{0, VKEY_BACK, 0};
    frame->onKeyDown(back);
    for (char c : std::string("X 1")) {
        VstKeyCode key{c, 0, 0};
        frame->onKeyDown(key);
    }
    EXPECT_STREQ(field->getText(), "Preset"); // not yet
    VstKeyCode enter{0, VKEY_RETURN, 0};
    frame->onKeyDown(enter);
    EXPECT_STREQ(field->getText(), "PreseX 1");
    ASSERT_EQ(rec.changes.size(), 1u);
    EXPECT_EQ(rec.changes[0].tag, 567);

    press(*frame, CPoint(20, 15));
    VstKeyCode x{'x', 0, 0};
    frame->onKeyDown(x);
    VstKeyCode escape{0, VKEY_ESCAPE, 0};
    frame->onKeyDown(escape);
    EXPECT_STREQ(field->getText(), "PreseX 1");
    EXPECT_EQ(rec.changes.size(), 1u);
}

// A value field (one with a converter) shows its value: what is typed is reported, and then
// the field shows the value the listener set, and every later one.
TEST(TextEdit, AValueFieldShowsItsValueAgainAfterTheTypedText) {
    // This listener reads the typed text as seconds and sets the value in milliseconds, so the
    // field must show its value again. 0.1 becomes 100, shown as 0.100s, and a later 167.5 is
    // shown as 0.168s.
    struct Applies : Recorder {
        void valueChanged(CControl* control) override {
            Recorder::valueChanged(control);
            typed = static_cast<CTextEdit*>(control)->getText();
            control->setValue(std::stof(typed) * 1000.0f); // seconds typed, milliseconds held
        }
        std::string typed;
    } rec;
    FramePtr frame = make_frame(&rec);
    auto* field = new CTextEdit(CRect(10, 10, 110, 26), &rec, 496);
    field->setStringConvert([](float value, char* text) {
        std::snprintf(text, 64, "%.3fs", static_cast<double>(value) / 1000.0);
    });
    field->setValue(20.0f);
    frame->addView(field);
    EXPECT_EQ(field->shownText(), "0.020s");
    press(*frame, CPoint(20, 15));
    for (char c : std::string("0.1")) {
        VstKeyCode key{c, 0, 0};
        frame->onKeyDown(key);
    }
    VstKeyCode enter{0, VKEY_RETURN, 0};
    frame->onKeyDown(enter);
    EXPECT_EQ(rec.typed, "0.1");
    EXPECT_EQ(field->shownText(), "0.100s") << "the value, not the typed text";
    field->setValue(167.5f); // a later change (a knob, the host)
    EXPECT_EQ(field->shownText(), "0.168s");
    // Leaving the field by a click elsewhere reports and shows the value the same way.
    press(*frame, CPoint(20, 15));
    for (char c : std::string("0.2")) {
        VstKeyCode key{c, 0, 0};
        frame->onKeyDown(key);
    }
    // A press outside the field ends editing and reports the typed 0.2 as Return would. The field
    // then shows the value 200 as 0.200s.
    press(*frame, CPoint(150, 100));
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(rec.typed, "0.2");
    EXPECT_EQ(field->shownText(), "0.200s");
}

// A click on a value box starts editing from the text it shows, selected, so that what is typed
// replaces it; so it does after a Return. Left as it was, it reports nothing (the value stays
// as it is, not rounded to its text).
TEST(TextEdit, AClickOnAValueBoxStartsFromItsShownTextSelected) {
    Recorder rec;
    FramePtr frame = make_frame(&rec);
    auto* field = new CTextEdit(CRect(10, 10, 110, 26), &rec, 496);
    field->setStringConvert([](float value, char* text) { std::snprintf(text, 64, "%.1f ms", value); });
    // 20.25 is shown with one decimal as "20.2 ms". The press selects that whole text, so typing
    // 35 replaces it. After Return, the test sets 35 as a listener would, and the next press
    // selects "35.0 ms". The last Return and the click away come after edits with nothing typed,
    // and must add no change.
    field->setValue(20.25f);
    frame->addView(field);
    VstKeyCode enter{0, VKEY_RETURN, 0};
    press(*frame, CPoint(20, 15));
    EXPECT_EQ(field->editText(), "20.2 ms");
    EXPECT_EQ(field->selectedText(), "20.2 ms");
    for (char c : std::string("35")) {
        VstKeyCode key{c, 0, 0};
        frame->onKeyDown(key);
    }
    EXPECT_EQ(field->editText(), "35");
    frame->onKeyDown(enter);
    ASSERT_EQ(rec.changes.size(), 1u);
    field->setValue(35.0f); // what the listener makes of it
    press(*frame, CPoint(20, 15));
    EXPECT_EQ(field->selectedText(), "35.0 ms") << "after Return";
    frame->onKeyDown(enter);
    press(*frame, CPoint(20, 15));
    press(*frame, CPoint(150, 100));
    EXPECT_EQ(rec.changes.size(), 1u) << "unchanged, yet reported";
}

// Ctrl+A selects the whole text; the next character replaces it, Backspace deletes it, an arrow
// key only ends the selection.
TEST(TextEdit, ControlASelectsTheWholeText) {
    Recorder rec;
    FramePtr frame = make_frame(&rec);
    auto* field = new CTextEdit(CRect(10, 10, 110, 26), &rec, 567, "Old name");
    frame->addView(field);
    auto type = [&](const std::string& text) {
        for (char c : text) {
            VstKeyCode key{c, 0, 0};
            frame->onKeyDown(key);
        }
    };
    // Ctrl+A arrives as 'a' with MODIFIER_CONTROL. It selects "Old name", which "New" then
    // replaces; after a second Ctrl+A, Backspace empties the text. Left collapses the selection to
    // its start, so ">" goes before "Plate", and Control with x types nothing.
    VstKeyCode select_all{'a', 0, MODIFIER_CONTROL};
    press(*frame, CPoint(20, 15));
    frame->onKeyDown(select_all);
    EXPECT_EQ(field->selectedText(), "Old name");
    type("New");
    EXPECT_EQ(field->editText(), "New");
    frame->onKeyDown(select_all);
    VstKeyCode back{0, VKEY_BACK, 0};
    frame->onKeyDown(back);
    EXPECT_EQ(field->editText(), "");
    type("Plate");
    frame->onKeyDown(select_all);
    VstKeyCode left{0, VKEY_LEFT, 0};
    frame->onKeyDown(left);
    EXPECT_EQ(field->selectedText(), "");
    type(">");
    EXPECT_EQ(field->editText(), ">Plate") << "Left ends the selection at its start";
    VstKeyCode control_x{'x', 0, MODIFIER_CONTROL};
    frame->onKeyDown(control_x);
    EXPECT_EQ(field->editText(), ">Plate") << "a Control key is no character";
    VstKeyCode enter{0, VKEY_RETURN, 0};
    frame->onKeyDown(enter);
    EXPECT_STREQ(field->getText(), ">Plate");
}

TEST(Wheel, ReachesTheControlUnderThePointer) {
    Recorder rec;
    FramePtr frame = make_frame(&rec);
    auto* knob = new CAnimKnob(CRect(0, 0, 38, 38), &rec, 1, 65, 38, nullptr);
    knob->setValue(0.5f);
    frame->addView(knob);
    // One wheel step over the knob adds 0.1, taking 0.5 to 0.6, and returns true. At (100,100) no
    // view lies under the pointer, so onWheel returns false.
    EXPECT_TRUE(frame->onWheel(CPoint(10, 10), 1.f, 0));
    EXPECT_NEAR(knob->getValue(), 0.6f, 1e-5);
    EXPECT_FALSE(frame->onWheel(CPoint(100, 100), 1.f, 0));
}

TEST(Drop, FilesReachTheViewUnderThePoint) {
    struct Target : CView {
        using CView::CView;
        std::vector<std::string> got;
        CPoint at;
        bool onDrop(CDragContainer* drag, const CPoint& where) override {
            // first and next hand out each item as a pointer and a size until they return null.
            // Each item is copied by its size, so it needs no terminating null.
            long size = 0, type = 0;
            for (auto* item = drag->first(size, type); item; item = drag->next(size, type))
                got.emplace_back(static_cast<const char*>(item), static_cast<size_t>(size));
            at = where;
            return true;
        }
    };
    Recorder rec;
    FramePtr frame = make_frame(&rec);
    auto* container = new CViewContainer(CRect(20, 20, 120, 120), frame.get());
    auto* target = new Target(CRect(10, 10, 50, 50));
    container->addView(target);
    frame->addView(container);
    CDragContainer drag({"/tmp/a.wav", "/tmp/b.wav"});
    // The frame point (35,40) minus the container's origin (20,20) is (15,20). That point lies
    // inside the target's rect (10,10,50,50), and onDrop receives it in those container
    // coordinates.
    EXPECT_TRUE(frame->onDrop(&drag, CPoint(35, 40)));
    EXPECT_EQ(target->got, (std::vector<std::string>{"/tmp/a.wav", "/tmp/b.wav"}));
    EXPECT_EQ(target->at, CPoint(15, 20));
}

TEST(Splash, ClickShowsTheModalViewAndItsClickClosesIt) {
    Recorder rec;
    FramePtr frame = make_frame(&rec, 300, 300);
    CRect area(50, 50, 250, 200);
    auto* splash = new CSplashScreen(CRect(0, 0, 20, 10), &rec, 308, nullptr, area);
    frame->addView(splash);
    // A click on the small splash control makes its splash view the frame's modal view. A click
    // inside the area (50,50,250,200) closes it and sets the value back to 0, so two changes are
    // reported in all.
    press(*frame, CPoint(5, 5));
    EXPECT_EQ(frame->getModalView(), splash->getSplashView());
    press(*frame, CPoint(100, 100)); // a click on the box
    EXPECT_EQ(frame->getModalView(), nullptr);
    EXPECT_EQ(splash->getValue(), 0.f);
    EXPECT_EQ(rec.changes.size(), 2u);
}

} // namespace
