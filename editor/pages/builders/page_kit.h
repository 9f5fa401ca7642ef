// What every page builder shares: the bitmap slots, the build context and the helpers that
// make a control with the common rules (listener and tag, range, default, value, styling of
// value fields, labels and menus, the busy lamp). [UI]
#pragma once

#include "editor/pages/builders/page_engine.h"
#include "gui/vstgui.h"

#include <map>

namespace editor::pages {

// Bitmap numbers shared by several pages.
enum Image : long {
    kEjectImage = 132,
    kModeLowImage = 133,
    kModeMidImage = 134,
    kModeHighImage = 135,
    kKnobCellImage = 136,
    kLevelKnobImage = 137,
    kValueKnobImage = 138,
    kSmallValueKnobImage = 139,
    kSmallLevelKnobImage = 140,
    kBusyLampImage = 142,
    kPowerImage = 143,
    kBandPowerImage = 144,
    kWideMenuImage = 146,
    kMenuImage = 147,
    kPreviousImage = 165,
    kNextImage = 166,
    kRadioImage = 172,
    kPresetMenuImage = 181,
};

constexpr long kBusyLampTag = 327;
constexpr int kKnobFrames = 65;
constexpr VSTGUI::CCoord kLargeKnobFrame = 38;
constexpr VSTGUI::CCoord kSmallKnobFrame = 32;
constexpr long kSliderStyle = VSTGUI::kLeft; // 8: value 0 at the left end
constexpr VSTGUI::CCoord kSliderHandleRoom = 9;
// Option menu styles (the toolkit's flags).
constexpr long kImageOnlyMenu = 0x4a00;
constexpr long kTextMenu = 0x4400;
constexpr long kSunkenTextMenu = 0x480;

// Images held while pages are built: a slot holds one reference or nothing.
class BitmapSlots {
  public:
    BitmapSlots() = default;
    ~BitmapSlots() { release_all(); }
    BitmapSlots(const BitmapSlots&) = delete;
    BitmapSlots& operator=(const BitmapSlots&) = delete;

    // The image in its slot, loaded when the slot is empty.
    VSTGUI::CBitmap* get(long number);
    VSTGUI::CCoord width(long number) { return get(number)->getWidth(); }
    VSTGUI::CCoord height(long number) { return get(number)->getHeight(); }
    bool held(long number) const { return slots_.count(number) != 0; }
    void release(long number);
    void release_all();

  private:
    std::map<long, VSTGUI::CBitmap*> slots_;
};

// The colour scheme entries the pages use.
struct PageColours {
    VSTGUI::CColor text{0, 0, 0, 255};             // entry 0
    VSTGUI::CColor bar_text{193, 190, 195, 255};   // entry 2
    VSTGUI::CColor field_back{244, 243, 244, 255}; // entry 5
};

struct PageContext {
    VSTGUI::CControlListener* listener = nullptr;
    PageEngine& engine;
    BitmapSlots& bitmaps;
    PageColours colours{};
};

// Adds a view to the page and hands it back.
template <class View> View* add(VSTGUI::CViewContainer* page, View* view) {
    page->addView(view);
    return view;
}

VSTGUI::CRect rect_at(VSTGUI::CCoord x, VSTGUI::CCoord y, VSTGUI::CCoord width, VSTGUI::CCoord height);

// A filmstrip knob of kKnobFrames frames, range 0..1, with its default and value.
VSTGUI::CAnimKnob* add_knob(VSTGUI::CViewContainer* page, PageContext& context, long tag,
                            const VSTGUI::CRect& rect, long image, VSTGUI::CCoord frame_height,
                            float default_value, float value);
// A two-state button (style 0) as wide as its image and half as high, at (x, y).
VSTGUI::COnOffButton* add_button(VSTGUI::CViewContainer* page, PageContext& context, long tag,
                                 VSTGUI::CCoord x, VSTGUI::CCoord y, long image);
// The busy lamp: image 142 as two frames, range 0..1, value 0.
VSTGUI::CMovieBitmap* add_busy_lamp(VSTGUI::CViewContainer* page, PageContext& context, VSTGUI::CCoord x,
                                    VSTGUI::CCoord y);
// A value field: a typed-entry field with its command tag, or a display-only field without
// tag under Ableton Live (or when display_only). Styled, with its value and converter.
VSTGUI::CParamDisplay* add_value_field(VSTGUI::CViewContainer* page, PageContext& context, long tag,
                                       const VSTGUI::CRect& rect, float value,
                                       VSTGUI::CParamDisplay::StringConvert convert,
                                       bool display_only = false);
// Labels and text menus: transparent, small font, text colour, white back and frame.
void style_text(VSTGUI::CParamDisplay* display, const PageColours& colours, VSTGUI::CHoriTxtAlign align);
VSTGUI::CTextLabel* add_label(VSTGUI::CViewContainer* page, PageContext& context, const VSTGUI::CRect& rect,
                              VSTGUI::CHoriTxtAlign align, const char* text = "");
// An option menu with its entries, styled as a text menu.
VSTGUI::COptionMenu* make_menu(PageContext& context, long tag, const VSTGUI::CRect& rect,
                               VSTGUI::CBitmap* image, long style,
                               std::initializer_list<const char*> entries);

} // namespace editor::pages
