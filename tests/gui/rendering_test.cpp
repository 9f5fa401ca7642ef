// Off-screen rendering: single pixels, PNG output, dirty regions repainted only by idle,
// filmstrips, and the editor base opened and closed repeatedly.
#include "gui_fixture.h"

#include "platform/text_sanitise.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace guitest;

namespace {

// Counts pixels that differ from a snapshot taken by pixels, which is row-major: pixel (x, y) sits
// at y * width + x, so (7, 8) in a 20-wide image is entry 167.
int changed_pixels(CDrawContext& a, const std::vector<CColor>& before, long width, long height) {
    int n = 0;
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            if (!(a.getPixel(x, y) == before[static_cast<size_t>(y * width + x)])) ++n;
    return n;
}

std::vector<CColor> pixels(CDrawContext& c, long width, long height) {
    std::vector<CColor> out;
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            out.push_back(c.getPixel(x, y));
    return out;
}

// A line width of 3 would widen a point drawn as a stroke, so exactly one changed pixel shows it
// is not. The offset (2, 1) is added to the point (5, 7), which is why (7, 8) is checked.
TEST(DrawPoint, ColoursExactlyOnePixelInEveryDrawMode) {
    for (CDrawMode mode : {kCopyMode, kAntialias}) {
        COffscreenContext image(nullptr, 20, 20, kWhiteCColor);
        image.setDrawMode(mode);
        image.setLineWidth(3);
        image.setFrameColor(kBlueCColor);
        const auto before = pixels(image, 20, 20);
        image.offset = CPoint(2, 1);
        image.drawPoint(CPoint(5, 7), CColor{200, 10, 20, 255});
        EXPECT_EQ(changed_pixels(image, before, 20, 20), 1) << mode;
        EXPECT_EQ(image.getPixel(7, 8), (CColor{200, 10, 20, 255}));
        // The context's own state is kept.
        EXPECT_EQ(image.getLineWidth(), 3);
        EXPECT_EQ(image.getFrameColor(), kBlueCColor);
    }
}

// Black at alpha 128 over white leaves about 255 × (1 − 128/255) = 127 in each channel, with one
// step allowed for rounding; the result stays opaque.
TEST(DrawPoint, AlphaBlendsOverWhatIsThere) {
    COffscreenContext image(nullptr, 4, 4, kWhiteCColor);
    image.drawPoint(CPoint(1, 1), CColor{0, 0, 0, 128});
    const CColor c = image.getPixel(1, 1);
    EXPECT_NEAR(c.red, 127, 1);
    EXPECT_EQ(c.alpha, 255);
}

// A line from (2, 3) to (2, 7) covers both end points, five pixels in all, and leaves the pen at
// its end.
TEST(Lines, OnePixelLinesCoverTheirEndPointsOnly) {
    COffscreenContext image(nullptr, 10, 10, kWhiteCColor);
    const auto before = pixels(image, 10, 10);
    image.setFrameColor(kBlackCColor);
    image.moveTo(CPoint(2, 3));
    image.lineTo(CPoint(2, 7));
    EXPECT_EQ(changed_pixels(image, before, 10, 10), 5);
    for (long y = 3; y <= 7; ++y)
        EXPECT_EQ(image.getPixel(2, y), kBlackCColor);
    CPoint pen;
    image.getLoc(pen);
    EXPECT_EQ(pen, CPoint(2, 7));
}

// Counts non-white pixels in a rectangle whose right and bottom edges are exclusive.
int ink(CDrawContext& c, const CRect& r) {
    int n = 0;
    for (long y = r.top; y < r.bottom; ++y)
        for (long x = r.left; x < r.right; ++x)
            if (!(c.getPixel(x, y) == kWhiteCColor)) ++n;
    return n;
}

// Names and paths may hold any bytes; cairo refuses invalid UTF-8 and then stays in error, which
// used to blank every later drawing of the frame.
TEST(Text, InvalidUtf8IsShownAsReplacementsAndLaterDrawingGoesOn) {
    const std::string valid_text = "Hall.wav";
    // Each bad string is drawn before valid text and a filled rectangle; ink in all three shows
    // drawing goes on after it.
    for (const std::string bad : {"\xff\xfe", "Caf\xe9.wav", "\xed\xa0\x80", "ab\xc3"}) {
        COffscreenContext image(nullptr, 200, 60, kWhiteCColor);
        image.setFontColor(kBlackCColor);
        EXPECT_GT(image.getStringWidth(bad.c_str()), 0) << bad;
        image.drawString(bad.c_str(), CRect(0, 0, 200, 20), 0, kLeftText);
        image.drawString(valid_text.c_str(), CRect(0, 20, 200, 40), 0, kLeftText);
        image.setFillColor(kRedCColor);
        image.drawRect(CRect(0, 40, 10, 50), kDrawFilled);
        EXPECT_GT(ink(image, CRect(0, 0, 200, 20)), 0) << bad;
        EXPECT_GT(ink(image, CRect(0, 20, 200, 40)), 0) << bad;
        EXPECT_EQ(image.getPixel(5, 45), kRedCColor) << bad;
    }
}

// Each invalid byte becomes one replacement: the two-byte overlong form gives two, the three-byte
// surrogate three. Valid multi-byte text and a tab pass unchanged.
TEST(Text, ValidUtf8PassesAndEachInvalidByteBecomesOneReplacement) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string in, out;
    } cases[] = {
        {"Gro\xc3\x9f"
         "e Halle \xe2\x82\xac \xf0\x9f\x8e\xb5",
         "Gro\xc3\x9f"
         "e Halle \xe2\x82\xac \xf0\x9f\x8e\xb5"},
        {"\xff\xfe", fffd + fffd},
        {"Caf\xe9.wav", "Caf" + fffd + ".wav"},
        {"\xc0\xaf", fffd + fffd},            // overlong
        {"\xed\xa0\x80", fffd + fffd + fffd}, // surrogate
        {"tab\there", "tab\there"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::valid_utf8(c.in), c.out) << c.in;
}

// Right and bottom are exclusive, so the box's last pixel is (23, 19) and (24, 19) already shows
// the frame background. The written PNG is read back, so the file itself is checked.
TEST(Frame, RendersToPngWithAKnownPixel) {
    qvtest::TempDir dir;
    Recorder rec;
    FramePtr frame = make_frame(&rec, 64, 48);
    frame->setBackgroundColor(CColor{10, 20, 30, 255});
    auto* box = new CViewContainer(CRect(8, 8, 24, 20), frame.get());
    box->setBackgroundColor(CColor{250, 128, 4, 255});
    frame->addView(box);
    frame->render();
    const std::string path = dir.str() + "/frame.png";
    ASSERT_TRUE(frame->writePng(path));
    CBitmap png(path);
    ASSERT_EQ(png.getWidth(), 64);
    ASSERT_EQ(png.getHeight(), 48);
    COffscreenContext read(nullptr, &png);
    EXPECT_EQ(read.getPixel(8, 8), (CColor{250, 128, 4, 255}));
    EXPECT_EQ(read.getPixel(23, 19), (CColor{250, 128, 4, 255}));
    EXPECT_EQ(read.getPixel(24, 19), (CColor{10, 20, 30, 255}));
}

// render paints everything, so the first idle finds nothing dirty and returns false.
TEST(Frame, InvalidThenIdleRepaintsOnlyTheDirtyRegion) {
    Recorder rec;
    FramePtr frame = make_frame(&rec, 100, 100);
    frame->setBackgroundColor(kWhiteCColor);
    auto* left = new CViewContainer(CRect(0, 0, 50, 100), frame.get());
    auto* right = new CViewContainer(CRect(50, 0, 100, 100), frame.get());
    left->setBackgroundColor(kRedCColor);
    right->setBackgroundColor(kBlueCColor);
    frame->addView(left);
    frame->addView(right);
    frame->render();
    EXPECT_FALSE(frame->idle()); // nothing dirty, nothing painted

    // Both containers change colour but only the left is invalidated, so idle repaints just its
    // rectangle and the right still shows blue.
    left->setBackgroundColor(kGreenCColor);
    right->setBackgroundColor(kBlackCColor);
    left->invalid();
    EXPECT_EQ(frame->getPixel(10, 10), kRedCColor); // nothing drawn before idle
    EXPECT_TRUE(frame->idle());
    EXPECT_EQ(frame->lastPaintedRects(), std::vector<CRect>{CRect(0, 0, 50, 100)});
    EXPECT_EQ(frame->getPixel(10, 10), kGreenCColor);
    EXPECT_EQ(frame->getPixel(60, 10), kBlueCColor); // outside the dirty region: kept
}

// Frame k of the strip has red k, so red 0 or 1 tells which frame is drawn. setValue alone, with
// no invalid call, must leave the view's rectangle for idle.
TEST(Frame, ValueChangesFromAnyThreadAreRepaintedByIdle) {
    Recorder rec;
    FramePtr frame = make_frame(&rec, 100, 60);
    CBitmap* strip = make_filmstrip(20, 10, 2);
    auto* lamp = new CMovieBitmap(CRect(40, 20, 60, 30), &rec, 327, 2, 10, strip);
    strip->forget();
    frame->addView(lamp);
    frame->render();
    EXPECT_EQ(frame->getPixel(45, 25).red, 0);
    lamp->setValue(1.f);
    EXPECT_TRUE(frame->idle());
    EXPECT_EQ(frame->lastPaintedRects(), std::vector<CRect>{CRect(40, 20, 60, 30)});
    EXPECT_EQ(frame->getPixel(45, 25).red, 1);
}

TEST(Filmstrip, ThreeFramesFollowTheValue) {
    struct Case {
        float value;
        long frame;
        float stored;
    };
    const Case cases[] = {{-1.f, 0, -1.f},       {0.f, 0, 0.f},     {0.2499f, 0, 0.2499f}, {0.25f, 1, 0.25f},
                          {0.7499f, 1, 0.7499f}, {0.75f, 2, 0.75f}, {1.5f, 2, 1.f}};
    Recorder rec;
    FramePtr frame = make_frame(&rec, 40, 40);
    CBitmap* strip = make_filmstrip(10, 10, 3);
    // Built without a frame count; from a 30-pixel strip and a 10-pixel view the count must come
    // out as 3.
    auto* movie = new CMovieBitmap(CRect(0, 0, 10, 10), &rec, 4, strip);
    strip->forget();
    EXPECT_EQ(movie->getNumSubPixmaps(), 3);
    frame->addView(movie);
    for (const Case& c : cases) {
        movie->setValue(c.value);
        frame->render();
        EXPECT_EQ(frame->getPixel(5, 5).red, c.frame) << c.value;
        EXPECT_FLOAT_EQ(movie->getValue(), c.stored) << c.value;
    }
}

TEST(Bitmap, MissingImageHasNoSizeAndDrawsNothing) {
    qvtest::TempDir dir;
    // An empty temporary folder, so image 999 finds no file; the override is removed at the end
    // for later tests.
    VSTGUI::setResourceFolderOverride([&] { return dir.str() + "/"; });
    CBitmap missing(CResourceDescription(999));
    EXPECT_EQ(missing.getWidth(), 0);
    COffscreenContext image(nullptr, 4, 4, kWhiteCColor);
    missing.draw(&image, CRect(0, 0, 4, 4));
    EXPECT_EQ(image.getPixel(1, 1), kWhiteCColor);
    VSTGUI::setResourceFolderOverride(nullptr);
}

// An editor that builds a frame full of controls on every opening.
class BusyEditor : public AEffGUIEditor, public CControlListener {
  public:
    struct Host : EditorHost {
        int begins = 0;
        void beginEdit(long) override { ++begins; }
        void endEdit(long) override {}
        bool sizeWindow(long, long) override { return true; }
    };
    // Sets the 300 by 200 size that getRect reports.
    explicit BusyEditor(Host* host) : AEffGUIEditor(host) {
        rect.right = 300;
        rect.bottom = 200;
    }
    // Builds a new frame on every open: a three-page tab view, each page with five knobs sharing
    // one 65-frame strip, a menu with a submenu and a text field. The local references to strip
    // and submenu are dropped once used, and the frame is stored where getFrame finds it.
    bool open(void* window) override {
        AEffGUIEditor::open(window);
        CBitmap* strip = make_filmstrip(38, 38, 65);
        auto* f = new CFrame(CRect(0, 0, 300, 200), window, this);
        auto* tabs = new CTabView(CRect(0, 0, 300, 200), f, nullptr);
        f->addView(tabs);
        CRect page;
        tabs->getTabViewSize(page);
        for (int p = 0; p < 3; ++p) {
            auto* c = new CViewContainer(page, f);
            for (int i = 0; i < 5; ++i)
                c->addView(new CAnimKnob(CRect(i * 40, 0, i * 40 + 38, 38), this, i, strip));
            auto* menu = new COptionMenu(CRect(0, 50, 90, 66), this, 4);
            auto* sub = new COptionMenu(CRect(0, 50, 90, 66), this, 5);
            sub->addEntry("x");
            menu->addEntry(sub, "sub");
            sub->forget();
            c->addView(menu);
            c->addView(new CTextEdit(CRect(0, 70, 90, 86), this, 6, "text"));
            tabs->addTab(c, "page");
        }
        strip->forget();
        frame = f;
        return true;
    }
    void valueChanged(CControl*) override {}
};

// Fifty rounds of open, a press, idle and close; close must clear the frame each time even with a
// drag begun, and each press reaches the host as one beginEdit.
TEST(Editor, OpensAndClosesFiftyTimes) {
    BusyEditor::Host host;
    BusyEditor editor(&host);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(editor.open(nullptr));
        CFrame* frame = editor.getFrame();
        ASSERT_NE(frame, nullptr);
        CPoint where(5, 25);
        frame->onMouseDown(where, kLButton); // a knob starts a drag
        editor.idle();
        editor.close();
        EXPECT_EQ(editor.getFrame(), nullptr);
    }
    EXPECT_EQ(host.begins, 50);
    ERect* r = nullptr;
    ASSERT_TRUE(editor.getRect(&r));
    EXPECT_EQ(r->right, 300);
    // Knob mode 3 is refused, while kLinearMode is accepted and read back.
    EXPECT_FALSE(editor.setKnobMode(3));
    EXPECT_TRUE(editor.setKnobMode(kLinearMode));
    EXPECT_EQ(editor.getKnobMode(), kLinearMode);
}

} // namespace
