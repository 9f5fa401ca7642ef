/*
 * Helpers for page tests. BundleImages points the toolkit's resource folder at the built bundle
 * while it lives, which lets w and h load images by resource number. Page holds a 623×731 frame
 * with one container of the chosen size, and both are released with the frame. with_tag searches
 * only the container's direct children, and shown_text reads what a control displays by trying
 * control types in a fixed order.
 */
#include "page_fixture.h"

#include "gui/clickable_controls.h"

#include <sstream>

namespace pagetest {

using namespace VSTGUI;

BundleImages::BundleImages() {
    setResourceFolderOverride(
        [] { return std::string(QV_BINARY_DIR) + "/QuorvellaneVesk.vst/Contents/Resources/"; });
}
BundleImages::~BundleImages() {
    setResourceFolderOverride({});
}

// A bitmap is loaded on each call, so a BundleImages must be alive when w or h is called.
CCoord w(long image) {
    return CBitmap(CResourceDescription(image)).getWidth();
}
CCoord h(long image) {
    return CBitmap(CResourceDescription(image)).getHeight();
}

Page::Page(CCoord width, CCoord height) {
    frame = new CFrame(CRect(0, 0, 623, 731), nullptr, nullptr);
    container = new CViewContainer(CRect(0, 0, width, height), frame);
    frame->addView(container);
}
Page::~Page() {
    // Releasing the frame also takes down the container that was added to it.
    frame->forget();
}

// The search covers direct children only; controls inside nested containers are not found.
std::vector<CControl*> with_tag(CViewContainer* page, long tag) {
    std::vector<CControl*> found;
    for (long i = 0; i < page->getNbViews(); ++i)
        if (auto* control = dynamic_cast<CControl*>(page->getView(i)); control && control->getTag() == tag)
            found.push_back(control);
    return found;
}

CControl* first_with_tag(CViewContainer* page, long tag) {
    const auto found = with_tag(page, tag);
    return found.empty() ? nullptr : found.front();
}

std::string rect_text(const CRect& r) {
    std::ostringstream out;
    out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
    return out.str();
}

} // namespace pagetest

namespace pagetest {

namespace {
// Reaches the display's own text through a pointer to its protected member, formed here.
struct TextPeek : VSTGUI::CParamDisplay {
    static auto value_text() { return &TextPeek::valueText; }
};
} // namespace

// The order matters because the checks overlap: labels come first, then clickable labels, where a
// null text gives "". A text edit counts only when its text is non-empty; otherwise it falls
// through to the display's own converted text, and a menu shows the entry at its current value.
std::string shown_text(VSTGUI::CControl* control) {
    if (auto* label = dynamic_cast<VSTGUI::CTextLabel*>(control)) return label->getText();
    if (auto* line = dynamic_cast<VSTGUI::CTextClickableLabel*>(control))
        return line->getText() ? line->getText() : "";
    auto* display = dynamic_cast<VSTGUI::CParamDisplay*>(control);
    if (!display) return "";
    if (auto* edit = dynamic_cast<VSTGUI::CTextEdit*>(control); edit && *edit->getText())
        return edit->getText();
    if (auto* menu = dynamic_cast<VSTGUI::COptionMenu*>(control)) {
        const char* entry = menu->getEntryText(static_cast<long>(menu->getValue()));
        return entry ? entry : "";
    }
    return (display->*TextPeek::value_text())();
}

} // namespace pagetest
