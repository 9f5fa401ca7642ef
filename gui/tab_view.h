// A tab view: a row of tab buttons (top or bottom) and one visible page at a time.
#pragma once

#include "gui/control.h"

#include <string>
#include <vector>

namespace VSTGUI {

class CTabView : public CViewContainer, public CControlListener {
  public:
    enum TabPosition { kPositionLeft = 0, kPositionRight, kPositionTop, kPositionBottom };
    enum TabAlignment { kAlignCenter = 0, kAlignLeft, kAlignRight };

    // tabBitmap holds a tab's unselected state above its selected state.
    CTabView(const CRect& size, CFrame* parent, CBitmap* tabBitmap, CBitmap* background = nullptr,
             TabPosition tabPosition = kPositionTop, long style = 0);
    ~CTabView() override;

    // Adds a page under a tab; the first page added is shown without calling selectTab.
    virtual bool addTab(CView* view, const char* name = nullptr, CBitmap* tabBitmap = nullptr);
    virtual bool removeTab(CView* view);
    virtual bool removeAllTabs();
    // Shows page `index`; false when there is none.
    virtual bool selectTab(long index);
    long getCurrentSelectedTab() const { return current_; }
    long getNbTabs() const { return static_cast<long>(pages_.size()); }
    CView* getTabView(long index) const;
    // The page area, in the tab view's own coordinates.
    CRect& getTabViewSize(CRect& rect) const;
    // The tab button of page `index` (for tests and the demo).
    CControl* getTabButton(long index) const;

    void setTabFontStyle(const CFont& font, long fontSize = 10, CColor selectedColor = kBlackCColor,
                         CColor deselectedColor = kWhiteCColor);
    virtual void alignTabs(long alignment = kAlignCenter);

    void valueChanged(CControl* control) override;
    bool isTypeOf(const char* name) const override;

  protected:
    struct Page {
        CView* view;
        CControl* button;
        std::string name;
    };
    void layout_buttons();
    CCoord tab_width() const;
    CCoord tab_height() const;

    std::vector<Page> pages_;
    long current_ = -1;
    CBitmap* tabBitmap_;
    TabPosition position_;
    long style_;
    long alignment_ = kAlignCenter;
    CFont font_ = kNormalFont;
    long fontSize_ = 10;
    CColor selectedColor_ = kBlackCColor;
    CColor deselectedColor_ = kWhiteCColor;
};

} // namespace VSTGUI
