/*
 * Makes controls with the shared rules and holds the images they use in BitmapSlots, a map from
 * resource number to at most one reference. get loads an image on its first request and returns
 * that same bitmap afterwards. release and release_all call forget on the slot's reference and
 * remove the slot, so a later get loads the image again. The add_ helpers create a view, give it
 * the context's listener and a tag, set its range and value, and add it to the page. make_menu
 * does not add its menu to any page.
 */
#include "editor/pages/builders/page_kit.h"

namespace editor::pages {

using namespace VSTGUI;

CBitmap* BitmapSlots::get(long number) {
    // operator[] inserts an empty slot for a new number; the new CBitmap's reference then belongs
    // to the slot.
    CBitmap*& slot = slots_[number];
    if (!slot) slot = new CBitmap(CResourceDescription(number));
    return slot;
}

void BitmapSlots::release(long number) {
    const auto it = slots_.find(number);
    if (it == slots_.end()) return;
    // Removing the entry as well as forgetting the bitmap keeps held() false and makes the next
    // get load a fresh bitmap.
    if (it->second) it->second->forget();
    slots_.erase(it);
}

void BitmapSlots::release_all() {
    // The destructor also runs this, so references still held when the slots go away are
    // forgotten.
    for (auto& [number, bitmap] : slots_)
        if (bitmap) bitmap->forget();
    slots_.clear();
}

CRect rect_at(CCoord x, CCoord y, CCoord width, CCoord height) {
    // CRect takes left, top, right, bottom: rect_at(10, 20, 30, 15) gives left 10, top 20, right
    // 40, bottom 35.
    return CRect(x, y, x + width, y + height);
}

CAnimKnob* add_knob(CViewContainer* page, PageContext& context, long tag, const CRect& rect, long image,
                    CCoord frame_height, float default_value, float value) {
    // The image is a filmstrip of kKnobFrames frames, each frame_height high, read from its
    // top-left corner.
    auto* knob = new CAnimKnob(rect, context.listener, tag, kKnobFrames, frame_height,
                               context.bitmaps.get(image), CPoint(0, 0));
    // Every knob works in 0..1, so default_value and value must already be normalised.
    knob->setMin(0.0f);
    knob->setMax(1.0f);
    knob->setDefaultValue(default_value);
    knob->setValue(value);
    return add(page, knob);
}

COnOffButton* add_button(CViewContainer* page, PageContext& context, long tag, CCoord x, CCoord y,
                         long image) {
    CBitmap* bitmap = context.bitmaps.get(image);
    // The image stacks the off and on states vertically, so a 40-high image gives a 20-high
    // button.
    return add(page, new COnOffButton(rect_at(x, y, bitmap->getWidth(), bitmap->getHeight() / 2),
                                      context.listener, tag, bitmap, 0));
}

CMovieBitmap* add_busy_lamp(CViewContainer* page, PageContext& context, CCoord x, CCoord y) {
    CBitmap* lamp = context.bitmaps.get(kBusyLampImage);
    // Two frames stacked in the image, so each frame is half its height.
    const CCoord frame = lamp->getHeight() / 2;
    auto* display = new CMovieBitmap(rect_at(x, y, lamp->getWidth(), frame), context.listener, kBusyLampTag,
                                     2, frame, lamp);
    display->setMax(1.0f);
    display->setMin(0.0f);
    display->setValue(0.0f);
    return add(page, display);
}

void style_text(CParamDisplay* display, const PageColours& colours, CHoriTxtAlign align) {
    display->setTransparency(true);
    display->setFont(kNormalFontSmall);
    display->setFontColor(colours.text);
    display->setBackColor(kWhiteCColor);
    display->setFrameColor(kWhiteCColor);
    display->setHoriAlign(align);
}

CParamDisplay* add_value_field(CViewContainer* page, PageContext& context, long tag, const CRect& rect,
                               float value, CParamDisplay::StringConvert convert, bool display_only) {
    CParamDisplay* field = nullptr;
    // A CParamDisplay has no listener or tag, so typed entry is possible only through the
    // CTextEdit branch.
    if (display_only || context.engine.live_host())
        field = new CParamDisplay(rect);
    else
        field = new CTextEdit(rect, context.listener, tag);
    field->setTransparency(true);
    field->setFont(kNormalFontSmall);
    field->setFontColor(context.colours.text);
    // Value fields get the field background, unlike style_text, which sets white.
    field->setBackColor(context.colours.field_back);
    field->setFrameColor(kWhiteCColor);
    field->setValue(value);
    field->setStringConvert(convert);
    return add(page, field);
}

CTextLabel* add_label(CViewContainer* page, PageContext& context, const CRect& rect, CHoriTxtAlign align,
                      const char* text) {
    auto* label = new CTextLabel(rect, text);
    style_text(label, context.colours, align);
    return add(page, label);
}

COptionMenu* make_menu(PageContext& context, long tag, const CRect& rect, CBitmap* image, long style,
                       std::initializer_list<const char*> entries) {
    // The caller must add the menu to a page or nest it in another menu.
    auto* menu = new COptionMenu(rect, context.listener, tag, image, nullptr, style);
    for (const char* entry : entries)
        menu->addEntry(entry);
    return menu;
}

} // namespace editor::pages
