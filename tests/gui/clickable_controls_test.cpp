// The clickable label and filmstrip: text dirt rules, frame index, clicks of any button, and
// the wheel pressing the browser's scroll buttons.
#include "gui_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace guitest;

// Plays the label's editor parent. It returns the up or down button for their tags and null for
// any other tag, and it records the tag of each pressed button in order.
struct ScrollHost : CScrollButtonHost {
    COnOffButton* up = nullptr;
    COnOffButton* down = nullptr;
    std::vector<long> pressed;
    CControl* getScrollButton(long tag) override {
        if (tag == CScrollButtonHost::kScrollUpTag) return up;
        if (tag == CScrollButtonHost::kScrollDownTag) return down;
        return nullptr;
    }
    void scrollButtonPressed(CControl* button) override { pressed.push_back(button->getTag()); }
};

// setText marks the label dirty only when the text differs. The same text, or null after null,
// leaves it clean, while a change to or from null dirties it. newCopy gives the twin its own copy
// of the string and leaves the scroller flag off.
TEST(ClickableLabel, SetTextMarksDirtyOnlyOnChange) {
    CTextClickableLabel label(CRect(0, 0, 50, 15), nullptr, 596, "a");
    label.setDirty(false);
    label.setText("a");
    EXPECT_FALSE(label.isDirty());
    label.setText("b");
    EXPECT_TRUE(label.isDirty());
    label.setDirty(false);
    label.setText(nullptr);
    EXPECT_TRUE(label.isDirty());
    EXPECT_EQ(label.getText(), nullptr);
    label.setDirty(false);
    label.setText(nullptr);
    EXPECT_FALSE(label.isDirty());

    label.setText("copied");
    label.set_scroller(true);
    // Views are reference counted, so the copy is released with forget rather than delete.
    std::unique_ptr<CView, void (*)(CView*)> copy(label.newCopy(), [](CView* v) { v->forget(); });
    auto* twin = static_cast<CTextClickableLabel*>(copy.get());
    EXPECT_STREQ(twin->getText(), "copied");
    EXPECT_NE(twin->getText(), label.getText()); // its own copy
    EXPECT_FALSE(twin->is_scroller());
    EXPECT_TRUE(label.isTypeOf("CTextClickableLabel"));
    EXPECT_TRUE(label.isTypeOf("CParamDisplay"));
}

TEST(ClickableFilmstrip, FrameIndexOfThreeFrames) {
    CBitmap* strip = make_filmstrip(14, 14, 3);
    CMovieBitmapClickable icon(CRect(0, 0, 14, 14), nullptr, 593, strip);
    strip->forget();
    EXPECT_EQ(icon.getNumSubPixmaps(), 3);
    // The expected frames fit the value times 2, rounded to nearest and clamped to 0..2. For
    // example, 0.25 gives 0.5, which is frame 1; 0.2499 gives 0.4998, which is frame 0; and 0.75
    // gives 1.5, which is frame 2.
    const std::pair<float, long> cases[] = {{-1.f, 0},    {0.f, 0},   {0.2499f, 0}, {0.25f, 1}, {0.5f, 1},
                                            {0.7499f, 1}, {0.75f, 2}, {1.f, 2},     {1.5f, 2}};
    for (const auto& [value, frame] : cases) {
        icon.setValue(value);
        EXPECT_EQ(icon.frameIndex(), frame) << value;
    }
    auto image = new COffscreenContext(nullptr, 20, 20, kWhiteCColor);
    icon.setValue(1.5f);
    icon.draw(image);
    EXPECT_EQ(icon.getValue(), 1.f); // kept at 1
    EXPECT_EQ(image->getPixel(5, 5).red, 2);
    image->forget();
}

TEST(ClickableFilmstrip, ARectangleWithoutHeightHasNoFramesAndDrawsNothing) {
    CBitmap* strip = make_filmstrip(14, 14, 3);
    CMovieBitmapClickable icon(CRect(0, 0, 14, 0), nullptr, 593, strip);
    strip->forget();
    // With a view rectangle of zero height, the strip yields 0 frames, and drawing at 0.5 leaves
    // the white context untouched.
    EXPECT_EQ(icon.getNumSubPixmaps(), 0);
    auto image = new COffscreenContext(nullptr, 20, 20, kWhiteCColor);
    icon.setValue(0.5f);
    icon.draw(image);
    EXPECT_EQ(image->getPixel(5, 5), kWhiteCColor);
    image->forget();
}

TEST(Clickable, AnyButtonReportsAChangeBetweenBeginAndEnd) {
    Recorder recorder;
    auto frame = make_frame(&recorder);
    auto* label = new CTextClickableLabel(CRect(0, 0, 50, 15), &recorder, 600, "row");
    CBitmap* strip = make_filmstrip(14, 14, 3);
    auto* icon = new CMovieBitmapClickable(CRect(0, 20, 14, 34), &recorder, 601, strip);
    strip->forget();
    frame->addView(label);
    frame->addView(icon);
    for (long buttons : {long{kLButton}, long{kRButton}, long{kLButton | kShift}}) {
        CPoint on_label(5, 5), on_icon(5, 25);
        EXPECT_EQ(label->onMouseDown(on_label, buttons), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_EQ(icon->onMouseDown(on_icon, buttons), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    }
    // Three button combinations on two controls give six changes, each bracketed by a begin and an
    // end. The label is pressed first in each round, so the third change is the label's, made
    // under the right button.
    ASSERT_EQ(recorder.changes.size(), 6u);
    EXPECT_EQ(recorder.changes[2].tag, 600); // the right click too
    EXPECT_EQ(recorder.begins.size(), 6u);
    EXPECT_EQ(recorder.ends.size(), 6u);
}

// A negative delta presses the button of tag 573 three times and a zero delta the one of tag 572,
// with Shift or without. A label that is not a scroller, or whose host lacks the buttons, still
// consumes the wheel; a disabled label returns false.
TEST(Clickable, WheelScrollsThreeRowsOnlyAsAScroller) {
    ScrollHost host;
    COnOffButton up(CRect(0, 0, 10, 10), nullptr, CScrollButtonHost::kScrollUpTag, nullptr);
    COnOffButton down(CRect(0, 0, 10, 10), nullptr, CScrollButtonHost::kScrollDownTag, nullptr);
    CTextClickableLabel label(CRect(0, 0, 50, 15), nullptr, 596, "row");
    label.set_editor_parent(&host);
    const CPoint at(1, 1);

    EXPECT_TRUE(label.onWheel(at, -0.1f, 0)); // not a scroller: consumed
    EXPECT_TRUE(host.pressed.empty());

    label.set_scroller(true);
    EXPECT_TRUE(label.onWheel(at, -0.1f, 0)); // buttons missing: stops at once
    EXPECT_TRUE(host.pressed.empty());

    host.up = &up;
    host.down = &down;
    EXPECT_TRUE(label.onWheel(at, -0.1f, kShift));
    EXPECT_EQ(host.pressed, (std::vector<long>{573, 573, 573}));
    host.pressed.clear();
    EXPECT_TRUE(label.onWheel(at, 0.0f, 0)); // zero counts as up
    EXPECT_EQ(host.pressed, (std::vector<long>{572, 572, 572}));

    label.setMouseEnabled(false);
    EXPECT_FALSE(label.onWheel(at, 1.0f, 0));
}

} // namespace
