/*
 * Shows one page at a time and a tab button for each page. addTab makes a TabButton whose tag is
 * the page's index and whose listener is the tab view. A click on a button calls notify;
 * valueChanged, the tab view's listener callback, then finds that button in pages_ and calls
 * selectTab. Every page and every button is a child of the container, so selectTab only toggles
 * page visibility and button values. layout_buttons places the buttons along the side named by the
 * position after each add, removal or alignment change, and current_ stays -1 while there are no
 * pages.
 */
#include "gui/tab_view.h"

#include "gui/bitmap.h"
#include "gui/frame.h"

#include <cstring>

namespace VSTGUI {

namespace {

// One tab: its image state and its title in the tab view's colours. A click selects it.
class TabButton : public CControl {
  public:
    TabButton(const CRect& r, CTabView* owner, long index, CBitmap* image, std::string title)
        : CControl(r, owner, index, image), title_(std::move(title)) {}

    void setStyle(CFont font, long fontSize, CColor selected, CColor deselected) {
        font_ = font;
        fontSize_ = fontSize;
        selected_ = selected;
        deselected_ = deselected;
        setDirty(true);
    }

    void draw(CDrawContext* context) override {
        // selectTab and addTab set a button's value to 1 when it is selected, so any positive
        // value draws the selected look.
        const bool on = getValue() > 0.f;
        if (CBitmap* image = getBackground())
            image->draw(context, size, CPoint(0, on ? image->getHeight() / 2 : 0));
        context->setFont(font_, fontSize_);
        context->setFontColor(on ? selected_ : deselected_);
        context->drawString(title_.c_str(), size, 0, kCenterText);
        setDirty(false);
    }

    CMouseEventResult onMouseDown(CPoint&, const long& buttons) override {
        // Tabs are not parameters: nothing is reported to the host.
        if (!(buttons & kLButton)) return kMouseEventNotHandled;
        // The value is left as is: the owner's valueChanged selects the tab and sets every
        // button's value.
        notify();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }

  private:
    std::string title_;
    CFont font_ = kNormalFont;
    long fontSize_ = 10;
    CColor selected_ = kBlackCColor;
    CColor deselected_ = kWhiteCColor;
};

} // namespace

CTabView::CTabView(const CRect& r, CFrame* parent, CBitmap* tabBitmap, CBitmap* background,
                   TabPosition tabPosition, long style)
    : CViewContainer(r, parent, background), tabBitmap_(tabBitmap), position_(tabPosition), style_(style) {
    if (tabBitmap_) tabBitmap_->remember();
}

CTabView::~CTabView() {
    // Pages not shown are not children: release them here.
    removeAllTabs();
    if (tabBitmap_) tabBitmap_->forget();
}

CCoord CTabView::tab_width() const {
    // Without a tab image, tabs are 60 by 18 pixels; with one, a tab is half the image's height
    // because the image holds two states.
    return tabBitmap_ ? tabBitmap_->getWidth() : 60;
}
CCoord CTabView::tab_height() const {
    return tabBitmap_ ? tabBitmap_->getHeight() / 2 : 18;
}

CRect& CTabView::getTabViewSize(CRect& rect) const {
    // For a 300 by 200 view with top tabs 18 high, the page area is (0, 18, 300, 200).
    rect = CRect(0, 0, size.width(), size.height());
    if (position_ == kPositionTop) rect.top += tab_height();
    if (position_ == kPositionBottom) rect.bottom -= tab_height();
    if (position_ == kPositionLeft) rect.left += tab_width();
    if (position_ == kPositionRight) rect.right -= tab_width();
    return rect;
}

CView* CTabView::getTabView(long index) const {
    // Any index outside 0..count-1, negatives included, gives null.
    return index >= 0 && index < getNbTabs() ? pages_[static_cast<size_t>(index)].view : nullptr;
}

CControl* CTabView::getTabButton(long index) const {
    return index >= 0 && index < getNbTabs() ? pages_[static_cast<size_t>(index)].button : nullptr;
}

bool CTabView::addTab(CView* view, const char* name, CBitmap* tabBitmap) {
    if (!view) return false;
    const long index = getNbTabs();
    // The tag is the index at creation and removals do not renumber it; valueChanged matches
    // buttons by pointer, so selection still works after a removal.
    auto* button = new TabButton(CRect(0, 0, tab_width(), tab_height()), this, index,
                                 tabBitmap ? tabBitmap : tabBitmap_, name ? name : "");
    button->setStyle(font_, fontSize_, selectedColor_, deselectedColor_);
    // The page keeps both view and button so that removal, selection and restyling reach both.
    pages_.push_back(Page{view, button, name ? name : ""});
    addView(button);
    // Every page lives in the container; only the selected one is visible.
    view->setVisible(false);
    addView(view);
    layout_buttons();
    // Only the first page added becomes visible here; later pages stay hidden until selected.
    if (current_ < 0) {
        current_ = 0;
        view->setVisible(true);
        button->setValue(1.f);
    }
    return true;
}

bool CTabView::removeTab(CView* view) {
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
        if (it->view != view) continue;
        removeView(it->button, true);
        removeView(it->view, true);
        pages_.erase(it);
        // current_ is clamped to the new last index: three pages with current 2 and one removed
        // give 1, and removing the last page gives -1.
        if (current_ >= getNbTabs()) current_ = getNbTabs() - 1;
        layout_buttons();
        return true;
    }
    return false;
}

bool CTabView::removeAllTabs() {
    for (Page& p : pages_) {
        removeView(p.button, true);
        removeView(p.view, true);
    }
    pages_.clear();
    // -1 means no page, so the next addTab shows its page.
    current_ = -1;
    return true;
}

bool CTabView::selectTab(long index) {
    if (index < 0 || index >= getNbTabs()) return false;
    for (long i = 0; i < getNbTabs(); ++i) {
        Page& p = pages_[static_cast<size_t>(i)];
        // Afterwards exactly one page is visible and exactly one button has value 1.
        p.view->setVisible(i == index);
        p.button->setValue(i == index ? 1.f : 0.f);
    }
    current_ = index;
    invalid();
    return true;
}

void CTabView::setTabFontStyle(const CFont& font, long fontSize, CColor selectedColor,
                               CColor deselectedColor) {
    font_ = font;
    fontSize_ = fontSize;
    selectedColor_ = selectedColor;
    deselectedColor_ = deselectedColor;
    for (Page& p : pages_)
        static_cast<TabButton*>(p.button)->setStyle(font, fontSize, selectedColor, deselectedColor);
}

void CTabView::alignTabs(long alignment) {
    alignment_ = alignment;
    layout_buttons();
}

void CTabView::layout_buttons() {
    const CCoord w = tab_width(), h = tab_height();
    const bool vertical = position_ == kPositionLeft || position_ == kPositionRight;
    // Three 60-pixel tabs in a 300-pixel row give total 180; centred, they start at 60 (tabs at
    // 60, 120 and 180), and right-aligned they start at 120. A row wider than the room gives a
    // negative start.
    const CCoord total = getNbTabs() * (vertical ? h : w);
    const CCoord room = vertical ? size.height() : size.width();
    CCoord start = 0;
    if (alignment_ == kAlignCenter) start = (room - total) / 2;
    if (alignment_ == kAlignRight) start = room - total;
    for (long i = 0; i < getNbTabs(); ++i) {
        CRect r;
        if (vertical) {
            // Left and right tabs stack down a column at that edge; top and bottom tabs sit in a
            // row.
            const CCoord x = position_ == kPositionLeft ? 0 : size.width() - w;
            r = CRect(x, start + i * h, x + w, start + (i + 1) * h);
        } else {
            const CCoord y = position_ == kPositionTop ? 0 : size.height() - h;
            r = CRect(start + i * w, y, start + (i + 1) * w, y + h);
        }
        CControl* b = pages_[static_cast<size_t>(i)].button;
        b->setViewSize(r, true);
        // The mouseable area moves with the rectangle so that clicks reach the button where it is
        // now drawn.
        b->setMouseableArea(r);
    }
}

void CTabView::valueChanged(CControl* control) {
    for (long i = 0; i < getNbTabs(); ++i)
        if (pages_[static_cast<size_t>(i)].button == control) {
            selectTab(i);
            return;
        }
}

bool CTabView::isTypeOf(const char* name) const {
    return std::strcmp(name, "CTabView") == 0 || CViewContainer::isTypeOf(name);
}

} // namespace VSTGUI
