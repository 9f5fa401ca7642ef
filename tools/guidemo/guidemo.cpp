// Renders two editor-sized frames side by side into one PNG: on the left the IR page and
// the file browser with an open popup menu, on the right the EQ page with a band page, the
// presets page and the about box. Every control kind of the toolkit appears.
// Usage: qv_guidemo <Resources folder> <output.png>
#include "gui/vstgui.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace VSTGUI;

namespace {

// Every control in the demo shares this one listener, which ignores value changes, so the values
// set below trigger nothing further.
struct Listener : CControlListener {
    void valueChanged(CControl*) override {}
} listener;

// Returns a new bitmap with one reference. Each caller hands it to a view and then forgets its own
// reference.
CBitmap* bmp(long id) {
    return new CBitmap(CResourceDescription(id));
}
// w and h load a temporary bitmap only to read its size, so the tab views can be sized before
// their pages are built.
long w(long id) {
    return CBitmap(CResourceDescription(id)).getWidth();
}
long h(long id) {
    return CBitmap(CResourceDescription(id)).getHeight();
}

// Returns the view with the type it was passed, so adding and configuring fit in one expression.
template <class T> T* add(CViewContainer* parent, T* view) {
    parent->addView(view);
    return view;
}

// String converter for the mix display: 0.5 is drawn as "50%".
void percent(float value, char* text) {
    std::snprintf(text, 64, "%.0f%%", value * 100.f);
}

// Gives every text control the same look: a small black font with a white back and frame, drawn
// transparent so the page image shows through.
void style_text(CParamDisplay* d, CHoriTxtAlign align = kCenterText) {
    d->setFont(kNormalFontSmall);
    d->setFontColor(kBlackCColor);
    d->setBackColor(kWhiteCColor);
    d->setFrameColor(kWhiteCColor);
    d->setTransparency(true);
    d->setHoriAlign(align);
}

// The knob is square, its side taken from the image width. It gets 65 sub-images, each s pixels
// high, and tag 0, which the listener ignores anyway.
CAnimKnob* knob(CViewContainer* page, long id, CCoord x, CCoord y, float value) {
    CBitmap* image = bmp(id);
    const CCoord s = image->getWidth();
    auto* k = add(page, new CAnimKnob(CRect(x, y, x + s, y + s), &listener, 0, 65, s, image));
    image->forget();
    k->setValue(value);
    return k;
}

// The button is half as high as its image, the image holding its states stacked. The template
// parameter lets other button classes with the same constructor use this helper.
template <class Button = COnOffButton>
Button* button(CViewContainer* page, long id, CCoord x, CCoord y, float value) {
    CBitmap* image = bmp(id);
    auto* b = add(page, new Button(CRect(x, y, x + image->getWidth(), y + image->getHeight() / 2), &listener,
                                   0, image, 0));
    image->forget();
    b->setValue(value);
    return b;
}

void ir_page(CViewContainer* page) {
    const float values[] = {0.1f, 0.05f, 0.9f, 0.5f, 0.2f, 0.35f, 0.8f, 0.6f, 0.45f};
    // The nine knobs sit 46 pixels apart, at x = 4, 50, 96 and on to 372; the fourth takes a
    // different image from the rest.
    for (int i = 0; i < 9; ++i)
        knob(page, i == 3 ? 137 : 138, 4 + 46 * i, 60, values[i]);
    knob(page, 137, 510, 60, 0.3f);
    knob(page, 137, 556, 60, 0.5f);
    const char* fields[] = {"50.0ms", "12.5ms", "1850ms", "100%",  "20.0ms",
                            "150ms",  "-3.0dB", "800ms",  "900ms", "+0.0dB"};
    // Each field sits under its knob: the first nine step about 46 from x = 3, and the tenth is at
    // 507, under the knob at 510.
    const CCoord fx[] = {3, 49, 95, 140, 185, 231, 277, 323, 369, 507};
    for (int i = 0; i < 10; ++i)
        style_text(
            add(page, new CTextEdit(CRect(fx[i], 98, fx[i] + 43, 114), &listener, 496 + i, fields[i])));
    // Mix is a display, not an edit field, and gets its text through percent.
    auto* mix = add(page, new CParamDisplay(CRect(553, 98, 596, 114)));
    style_text(mix);
    mix->setStringConvert(percent);
    mix->setValue(0.5f);
    button(page, 197, 83, 45, 1.f);
    button(page, 198, 514, 29, 1.f);
    button(page, 191, 589, 45, 0.f);
    // x = 582; the EQ page places the same button at the same spot.
    button(page, 143, 599 - 1 - 16, 4, 1.f);
    const CCoord sx[] = {187, 233, 371};
    CBitmap* track = bmp(185);
    CBitmap* handle = bmp(187);
    // Each 32-pixel slider moves its handle between sx and sx + 23 (32 minus 9) and gets the value
    // 0.3, 0.6 or 0.9. A button follows at the slider's right end, and only the middle one is on.
    for (int i = 0; i < 3; ++i) {
        auto* s = add(page, new CHorizontalSlider(CRect(sx[i], 110, sx[i] + 32, 118), &listener, 17 + i,
                                                  sx[i], sx[i] + 32 - 9, handle, track, CPoint(), kLeft));
        s->setValue(0.3f * static_cast<float>(i + 1));
        button(page, 186, sx[i] + 32, 110, i == 1 ? 1.f : 0.f);
    }
    track->forget();
    handle->forget();
    CBitmap* topology = bmp(171);
    // Three sub-images, each 28 pixels high; 0.5 selects the middle one.
    add(page, new CMovieBitmap(CRect(418, 65, 502, 93), &listener, 4, 3, 28, topology))->setValue(0.5f);
    topology->forget();
    auto* menu = add(page, new COptionMenu(CRect(414, 98, 504, 114), &listener, 4, nullptr, nullptr,
                                           kNoFrame | kCheckStyle));
    // The trailing spaces keep the right-aligned text clear of the menu's right edge.
    for (const char* e : {"Parallel Stereo     ", "True Stereo     ", "Mono - Stereo     "})
        menu->addEntry(e);
    style_text(menu, kRightText);
    // Value 1 checks the second entry, True Stereo.
    menu->setValue(1.f);
    CBitmap* lit[] = {bmp(161), bmp(162)};
    CBitmap* unlit[] = {bmp(163), bmp(164)};
    for (int i = 0; i < 2; ++i) {
        // x comes to 546 and 550: two 4-pixel meters side by side, set to 0.7 and 0.55.
        const CCoord x = 538 + (2 + i) * 4;
        auto* meter = add(page, new CVuMeter(CRect(x, 62, x + 4, 98), lit[i], unlit[i], 2000, kVertical));
        meter->setValue(i ? 0.55f : 0.7f);
        lit[i]->forget();
        unlit[i]->forget();
    }
    // Two rows of four buttons, 12 pixels apart, at y = 119 and 134, each row beside one of the
    // two path labels that follow.
    const long file[] = {170, 165, 132, 166};
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 4; ++i)
            button(page, file[i], 2 + 12 * i, 119 + 15 * row, 0.f);
    style_text(
        add(page, new CTextLabel(CRect(54, 119, 599, 136), "IR-A: /home/user/IR/Halls/Large Hall L.wav")),
        kLeftText);
    style_text(
        add(page, new CTextLabel(CRect(54, 134, 599, 151), "IR-B: /home/user/IR/Halls/Large Hall R.wav")),
        kLeftText);
    CBitmap* lamp = bmp(142);
    // The lamp image has two frames, each 12 pixels high; value 1 shows the second.
    add(page, new CMovieBitmap(CRect(568, 4, 580, 16), &listener, 327, 2, 12, lamp))->setValue(1.f);
    lamp->forget();
    CBitmap* reset = bmp(168);
    auto* resetMenu = add(page, new COptionMenu(CRect(4, 7, 48, 23), &listener, 317, reset, nullptr, 0x4a00));
    resetMenu->addEntry("Reset IR settings: everything");
    resetMenu->addEntry("Reset IR settings: EQ only");
    reset->forget();
}

// The knob columns step 46 pixels from x = 14. d = (38 - 32) / 2 = 3 moves each 32-pixel knob
// inward, so it sits centred in its 38-pixel column.
void band_page(CViewContainer* page) {
    const CCoord W = 38, small = 32, d = (W - small) / 2;
    knob(page, 138, 14, 40, 0.55f);
    knob(page, 139, 60 + d, 40 + d, 0.7f);
    knob(page, 139, 106 + d, 40 + d, 0.1f);
    knob(page, 139, 152 + d, 40 + d, 1.f);
    knob(page, 137, 198, 40, 0.65f);
    knob(page, 140, 244 + d, 40 + d, 0.3f);
    knob(page, 139, 290 + d, 40 + d, 0.f);
    knob(page, 139, 336 + d, 40 + d, 0.9f);
    knob(page, 138, 382, 40, 0.4f);
    CBitmap* modes = bmp(133);
    // Three sub-images 32 pixels high and three positions; 0.5 selects the middle position.
    add(page, new CVerticalSwitch(CRect(428, 42, 468, 74), &listener, 25, 3, 32, 3, modes))->setValue(0.5f);
    modes->forget();
    // Offsetting by 10 from the column's centre (474 + 19) places a 20-pixel image centred at x =
    // 483, y = 47.
    button(page, 144, 474 + W / 2 - 10, 38 + W / 2 - 10, 1.f);
    button(page, 200, 143, 26, 0.f);
    button(page, 200, 327, 26, 1.f);
    const char* fields[] = {"1.20kHz", "4.00kHz", "0.100s", "1.500s", "+4.5dB",
                            "-2.0dB",  "0.000s",  "1.800s", "0.71"};
    const CCoord fx[] = {12, 58, 104, 149, 196, 242, 288, 333, 380};
    for (int i = 0; i < 9; ++i)
        style_text(add(page, new CTextEdit(CRect(fx[i], 78, fx[i] + 45, 94), &listener, 522 + i, fields[i])));
    style_text(add(page, new CTextLabel(CRect(426, 78, 471, 94), "L. Cut")));
}

// Builds the band tab view: five band pages and a sixth page labelled "1-5". Only band 2 (index 1)
// gets controls, and it is the tab selected.
void eq_page(CFrame* frame, CViewContainer* page) {
    button(page, 143, 599 - 1 - 16, 4, 1.f);
    knob(page, 139, 6, 64, 0.5f);
    style_text(add(page, new CTextLabel(CRect(-1, 98, 45, 114), "0.925s")));
    CBitmap* tabs = bmp(149);
    CBitmap* back = bmp(158);
    auto* bands =
        add(page, new CTabView(CRect(50, 24, 590, 150), frame, tabs, back, CTabView::kPositionBottom));
    tabs->forget();
    back->forget();
    CRect area;
    // getTabViewSize gives the area each page fills, and every band page is made with that rect.
    bands->getTabViewSize(area);
    for (int b = 0; b < 6; ++b) {
        CBitmap* bg = bmp(b < 5 ? 159 : 192);
        auto* p = new CViewContainer(area, frame, bg);
        bg->forget();
        if (b == 1) band_page(p);
        bands->addTab(p, b < 5 ? std::to_string(b + 1).c_str() : "1-5");
    }
    bands->setTabFontStyle(kNormalFont, 9, kBlackCColor, CColor{153, 150, 155, 255});
    bands->alignTabs(CTabView::kAlignLeft);
    bands->selectTab(1);
}

// Six rows, 16 pixels apart from y = 56: two folders, then four files. Only file rows get the four
// columns of rate, bit depth, length and channels. Each row has two radio buttons with adjacent
// tags, 611 + 2i and 612 + 2i; the first is on only in the third row and the second only in the
// fourth, so the L and R files each show one selected.
void browser_page(CViewContainer* page) {
    CBitmap* icons = bmp(178);
    const char* names[] = {"Halls",       "Plates",    "Large Hall L.wav", "Large Hall R.wav",
                           "Room 2.flac", "Spring.aif"};
    for (int i = 0; i < 6; ++i) {
        const CCoord y = 56 + 16 * i;
        add(page, new CMovieBitmap(CRect(48, y, 62, y + 14), &listener, 596 + i, 3, 14, icons))
            ->setValue(i < 2 ? 0.f : 0.5f);
        style_text(add(page, new CTextLabel(CRect(64, y, 416, y + 15), names[i])), kLeftText);
        if (i >= 2) {
            style_text(add(page, new CTextLabel(CRect(416, y, 462, y + 15), "48000")), kLeftText);
            style_text(add(page, new CTextLabel(CRect(462, y, 508, y + 15), "24")), kLeftText);
            style_text(add(page, new CTextLabel(CRect(508, y, 564, y + 15), "2.40s")), kLeftText);
            style_text(add(page, new CTextLabel(CRect(564, y, 581, y + 15), "2")), kLeftText);
        }
        // One radio image serves both buttons of a row and is released once both hold it.
        CBitmap* radio = bmp(172);
        add(page, new COnOffButton(CRect(8, 57 + 16 * i, 21, 70 + 16 * i), &listener, 611 + 2 * i, radio))
            ->setValue(i == 2 ? 1.f : 0.f);
        add(page, new COnOffButton(CRect(26, 57 + 16 * i, 39, 70 + 16 * i), &listener, 612 + 2 * i, radio))
            ->setValue(i == 3 ? 1.f : 0.f);
        radio->forget();
    }
    icons->forget();
    style_text(add(page, new CTextLabel(CRect(115, 26, 457, 38), "/home/user/IR")), kLeftText);
    auto* filter = add(page, new CTextEdit(CRect(508, 26, 588, 44), &listener, 570, "File Filter Text"));
    style_text(filter, kLeftText);
    button(page, 173, 584, 59, 0.f);
    button(page, 174, 584, 281, 0.f);
    CBitmap* track = bmp(175);
    CBitmap* handle = bmp(176);
    // The handle runs between y = 71 and 275, between the two buttons at 59 and 281. With kBottom
    // the minimum is at the bottom, so 0.8 places the handle near the top.
    add(page, new CVerticalSlider(CRect(584, 69, 598, 281), &listener, 571, 71, 275, handle, track, CPoint(),
                                  kBottom))
        ->setValue(0.8f);
    track->forget();
    handle->forget();
    CBitmap* face = bmp(177);
    auto* locations = add(page, new COptionMenu(CRect(2, 5, 102, 21), &listener, 576, face, nullptr, 0x4a00));
    face->forget();
    // The submenu becomes the first entry of the locations menu and is then released, in the same
    // way as the bitmaps.
    auto* saved = new COptionMenu(CRect(2, 5, 102, 21), &listener, 577);
    for (int i = 1; i <= 3; ++i)
        saved->addEntry(("/home/user/IR/Favourite " + std::to_string(i)).c_str());
    locations->addEntry(saved, "Load User Defined Locations");
    saved->forget();
    // Each "-" entry is drawn as a separator line.
    for (const char* e :
         {"Edit User Defined Locations", "Set Lost Files Recursive Search Locations", "-", "Local Drives",
          "-", "IR-A Current Location", "IR-B Current Location", "-", "Hide Browser and Presets Tab"})
        locations->addEntry(e);
}

void presets_page(CViewContainer* page) {
    button(page, 165, 0, 24, 0.f);
    button(page, 166, 12, 24, 0.f);
    style_text(add(page, new CTextEdit(CRect(27, 24, 227, 42), &listener, 567, "Large Hall")), kLeftText);
    CBitmap* radio = bmp(172);
    // 48 preset rows in three columns of 16, the columns 200 pixels apart. p = 16c + r numbers
    // them down each column, so the first row of column 1 is preset 17. Only preset 1 is on, and
    // only the first six carry a name.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 16; ++r) {
            const int p = 16 * c + r;
            add(page, new COnOffButton(CRect(2 + 200 * c, 41 + 16 * r, 15 + 200 * c, 54 + 16 * r), &listener,
                                       641 + p, radio))
                ->setValue(p == 0 ? 1.f : 0.f);
            char name[64];
            std::snprintf(name, sizeof name, "%d: %s", p + 1, p < 6 ? "Large Hall" : "Empty");
            style_text(
                add(page, new CTextLabel(CRect(16 + 200 * c, 40 + 16 * r, 198 + 200 * c, 55 + 16 * r), name)),
                kLeftText);
        }
    radio->forget();
    CBitmap* face = bmp(181);
    add(page, new COptionMenu(CRect(2, 5, 102, 21), &listener, 583, face, nullptr, 0x4a00))
        ->addEntry("Current Preset");
    face->forget();
}

// The IR display's place, with its image and a decaying curve drawn point by point.
void display(CFrame* frame) {
    CBitmap* bg = bmp(145);
    // The container takes the image's size and is placed on the frame itself at (13, 199), outside
    // the tab views.
    auto* box = new CViewContainer(CRect(13, 199, 13 + bg->getWidth(), 199 + bg->getHeight()), frame, bg);
    const long width = bg->getWidth(), height = bg->getHeight();
    bg->forget();
    frame->addView(box);
    struct Curve : CView {
        using CView::CView;
        void draw(CDrawContext* c) override {
            const CCoord h = size.height();
            c->setFont(kNormalFontSmaller);
            c->setFontColor(CColor{30, 30, 30, 255});
            // Six labels, 0 dB to -100 dB, 34 pixels apart, right-aligned in the 32-pixel strip to
            // the left of the axis.
            for (int k = 0; k <= 5; ++k) {
                char label[16];
                std::snprintf(label, sizeof label, "%i dB", -20 * k);
                c->drawString(label, CRect(0, 2 + k * 34, 32, 10 + k * 34), 0, kRightText);
            }
            // One vertical line per pixel column right of the axis. t runs from 0 at x = 34 toward
            // 1 at the right edge. level is exp(-4t) scaled by 0.75 plus 0.25 times a product of
            // two sines, so the factor stays between 0.5 and 1, and the line rises from the
            // baseline at h - 17 to top.
            for (CCoord x = 34; x < size.width(); ++x) {
                const double t = (x - 34) / double(size.width() - 34);
                const double level =
                    std::exp(-4.0 * t) * (0.75 + 0.25 * std::sin(x * 1.7) * std::sin(x * 0.31));
                const CCoord top = h - 16 - static_cast<CCoord>(level * (h - 20));
                c->setFrameColor(CColor{145, 186, 67, 175});
                c->moveTo(CPoint(x, h - 17));
                c->lineTo(CPoint(x, top));
                // env rises toward 90 percent of h - 17 along 1 - exp(-3t) and is spread over two
                // pixels by its fraction f. At env = 40.25, the pixel at row 41 gets alpha 63 and
                // the one at row 40 gets alpha 191.
                const double env = (h - 17) * (1 - std::exp(-3.0 * t)) * 0.9;
                const double f = env - std::floor(env);
                c->drawPoint(CPoint(x, static_cast<CCoord>(env) + 1),
                             CColor{145, 186, 67, static_cast<uint8_t>(255 * f)});
                c->drawPoint(CPoint(x, static_cast<CCoord>(env)),
                             CColor{145, 186, 67, static_cast<uint8_t>(255 * (1 - f))});
            }
            // The axes: a baseline at h - 16 from x = 34 to the right edge, and a vertical line at
            // x = 34 from the top down to h - 12.
            c->setFrameColor(CColor{130, 130, 130, 255});
            c->moveTo(CPoint(34, h - 16));
            c->lineTo(CPoint(size.width(), h - 16));
            c->moveTo(CPoint(34, 0));
            c->lineTo(CPoint(34, h - 12));
            // Marks the view as drawn, so it is not redrawn until something invalidates it.
            setDirty(false);
        }
    };
    box->addView(new Curve(CRect(0, 0, width, height)));
}

// Builds one editor frame. second decides which pages get controls and what is shown open. The
// first frame fills the IR page and opens the locations menu with its submenu. The second fills
// the EQ page, selects it and the presets tab, and opens the about box. Both fill the display and
// the two lower pages. The frame is rendered before it is returned, so main can copy its image.
CFrame* editor_frame(bool second) {
    CBitmap* background = bmp(130);
    auto* frame = new CFrame(CRect(0, 0, background->getWidth(), background->getHeight()), nullptr, nullptr);
    frame->setBackground(background);
    background->forget();
    CBitmap* tabs = bmp(148);
    // The tab view is as wide as the first page image and as high as that image plus half the tab
    // image.
    auto* main = add(frame, new CTabView(CRect(12, 7, 12 + w(152), 7 + h(152) + h(148) / 2), frame, tabs));
    CRect area;
    main->getTabViewSize(area);
    const long pages[] = {152, 153, 160};
    const char* names[] = {"IR Edit", "IR EQ", "Settings"};
    for (int i = 0; i < 3; ++i) {
        CBitmap* bg = bmp(pages[i]);
        auto* page = new CViewContainer(area, frame, bg);
        bg->forget();
        if (i == 0 && !second) ir_page(page);
        if (i == 1 && second) eq_page(frame, page);
        main->addTab(page, names[i]);
    }
    main->setTabFontStyle(kNormalFont, 10, kBlackCColor, CColor{193, 190, 195, 255});
    main->alignTabs(CTabView::kAlignCenter);
    main->setTransparency(true);
    if (second) main->selectTab(1);
    // The display is added after the upper tab view, so it is drawn over it.
    display(frame);
    auto* lower =
        add(frame, new CTabView(CRect(12, 407, 12 + w(179), 407 + h(179) + h(148) / 2), frame, tabs));
    // Both tab views share the tab image, so it is released only after the second one holds it.
    tabs->forget();
    lower->getTabViewSize(area);
    for (int i = 0; i < 2; ++i) {
        CBitmap* bg = bmp(179 + i);
        auto* page = new CViewContainer(area, frame, bg);
        bg->forget();
        if (i == 0)
            browser_page(page);
        else
            presets_page(page);
        lower->addTab(page, i == 0 ? "Browser" : "Presets");
    }
    lower->setTabFontStyle(kNormalFont, 10, kBlackCColor, CColor{193, 190, 195, 255});
    if (second) lower->selectTab(1);
    // The compact program bar's show-pane button (beside the lower tabs here, so that the
    // demo shows it with the pane) and the about hot spot.
    CBitmap* show = bmp(202);
    add(frame, new CMovieButton(CRect(530, 404, 594, 420), &listener, 595, 16, show));
    show->forget();
    CBitmap* about = bmp(131);
    // Centres the about image on 623 by 423 and moves it 50 pixels lower. The rect starts as a
    // point and is then sized to the image by setWidth and setHeight.
    CRect box((623 - about->getWidth()) / 2, (423 - about->getHeight()) / 2 + 50, 0, 0);
    box.setWidth(about->getWidth()).setHeight(about->getHeight());
    // The splash screen's own rect is the small hot spot; box is where its image is drawn once it
    // is clicked.
    auto* splash = add(frame, new CSplashScreen(CRect(533, 179, 605, 190), &listener, 308, about, box));
    about->forget();
    if (second) {
        // (540, 183) lies inside the hot spot, which spans x 533 to 605 and y 179 to 190.
        CPoint hot(540, 183);
        splash->onMouseDown(hot, kLButton);
    } else {
        // An open popup menu with a submenu.
        CPoint click(20, 435);
        frame->onMouseDown(click, kLButton);
        const CRect first = frame->getPopup()->entryRect(0, 0);
        CPoint sub(first.left + 4, first.top + 4);
        frame->onMouseMoved(sub, 0);
    }
    frame->render();
    return frame;
}

} // namespace

// Both frames come from the same background image, so they are the same size. They are copied into
// one context, 8 pixels apart, over a dark grey background.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qv_guidemo <Resources folder> <output.png>\n");
        return 2;
    }
    const std::string resources = std::string(argv[1]) + "/";
    setResourceFolderOverride([resources] { return resources; });
    CFrame* left = editor_frame(false);
    CFrame* right = editor_frame(true);
    const long width = left->size.width(), height = left->size.height();
    COffscreenContext both(nullptr, 2 * width + 8, height, CColor{20, 20, 22, 255});
    // Each frame's image is copied into its half of both: the left at x = 0, the right starting at
    // width + 8.
    left->getImage()->copyFrom(&both, CRect(0, 0, width, height));
    right->getImage()->copyFrom(&both, CRect(width + 8, 0, 2 * width + 8, height));
    left->forget();
    right->forget();
    // The frames are released before writing; the written PNG comes only from both.
    if (!both.writePng(argv[2])) {
        std::fprintf(stderr, "qv_guidemo: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s\n", argv[2]);
    return 0;
}
