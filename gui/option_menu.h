// Option menus: a control that opens a popup menu of entries and submenus. Entries are
// numbered from 0 in the order they are added; a separator "-" and a submenu entry each
// count as one. A choice sets the chosen menu's value to the entry's number and reports
// that menu (a submenu reports itself, with its own tag) to its listener.
#pragma once

#include "gui/text_controls.h"

#include <string>
#include <vector>

namespace VSTGUI {

class COptionMenu : public CParamDisplay {
  public:
    COptionMenu(const CRect& size, CControlListener* listener, long tag, CBitmap* background = nullptr,
                CBitmap* backgroundWhenClicked = nullptr, long style = 0);
    ~COptionMenu() override;
    COptionMenu(const COptionMenu&) = delete;
    COptionMenu& operator=(const COptionMenu&) = delete;

    // Adds an entry at the end (or before `index`); "-" is a separator.
    bool addEntry(const char* text, long index = -1, long itemFlags = 0);
    // Adds an entry that opens `submenu` (the menu keeps a reference to it).
    bool addEntry(COptionMenu* submenu, const char* text);
    bool addSeparator() { return addEntry("-"); }
    // Replaces an entry's text.
    bool setEntry(long index, const char* text);
    bool removeEntry(long index);
    bool removeAllEntry();
    long getNbEntries() const { return static_cast<long>(entries_.size()); }
    bool getEntry(long index, char* text) const; // copies into 256 characters
    const char* getEntryText(long index) const;
    bool isSeparator(long index) const;
    COptionMenu* getSubMenu(long index) const;
    bool checkEntry(long index, bool state);
    bool isCheckEntry(long index) const;

    // The value is the current entry; a value that names no entry is ignored.
    void setValue(float value) override;
    long getCurrent(char* text = nullptr, bool countSeparator = true) const;
    bool setCurrent(long index, bool countSeparator = true);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void takeFocus() override;

    // What choosing entry `index` of this menu does: the value becomes the index and the
    // listener hears of it (between beginEdit and endEdit). Separators and submenu entries
    // choose nothing.
    void chooseEntry(long index);
    bool isTypeOf(const char* name) const override;

  private:
    struct Entry {
        std::string text;
        COptionMenu* submenu = nullptr;
        long flags = 0;
        bool checked = false;
    };
    std::vector<Entry> entries_;
    CBitmap* backgroundWhenClicked_;
};

} // namespace VSTGUI
