// The controls of the IR file browser's page: the path label, the filter field, the parent
// row, fifteen rows of icon, name and four statistics columns with two load radios each, the
// scroll buttons and slider, and the location menu with its submenus. Built into a page
// container that owns them; the page object only keeps pointers, valid while the container
// lives. [UI] for every member.
#pragma once

#include "editor/browser/file_browser_model.h"
#include "editor/browser/slot_selection.h"
#include "editor/frame/editor_tags.h"
#include "gui/clickable_controls.h"
#include "gui/vstgui.h"

#include <array>
#include <optional>
#include <string>

namespace browser {

// Entries of the location menu (tag 576), numbered as added.
enum LocationEntry : long {
    kEntryLoadSaved = 0,
    kEntryEditSaved = 1,
    kEntrySearch = 2,
    kEntryLocalDrives = 4,
    kEntryIrACurrent = 6,
    kEntryIrBCurrent = 7,
    kEntryHideLowerPane = 9,
};

// Bitmaps of the page.
constexpr int kRadioBitmap = 172;
constexpr int kScrollUpBitmap = 173;
constexpr int kScrollDownBitmap = 174;
constexpr int kSliderTrackBitmap = 175;
constexpr int kSliderHandleBitmap = 176;
constexpr int kLocationMenuBitmap = 177;
constexpr int kIconBitmap = 178;
// Icon values: folder, file and parent frames of bitmap 178.
constexpr float kIconFolder = 0.0f;
constexpr float kIconFile = 0.5f;
constexpr float kIconParent = 2.0f;
constexpr int kPathLabelCharacters = 55;

class FileBrowserPage : public VSTGUI::CScrollButtonHost {
  public:
    // Builds every control into `page`; `listener` (the editor's control callback) hears each
    // change. Without a filter field (hosts that cannot type into plug-in windows) every file
    // is listed.
    FileBrowserPage(VSTGUI::CViewContainer* page, VSTGUI::CControlListener* listener, bool with_filter_field);

    // The row refresh: fifteen rows from the model's scroll offset; the load radios show which
    // rows hold the IR1-A and IR1-B paths (exact byte comparison).
    void refresh_rows(FileBrowserModel& model, const std::string& ir1_a, const std::string& ir1_b);
    void turn_off_all_radios();
    void set_path_label(const std::string& browser_path);
    void set_slider(float position);
    // The filter field's text, or nullopt when there is none.
    std::optional<std::string> filter_text() const;
    // An emptied filter field gets its placeholder text back.
    void restore_filter_placeholder();
    void update_location_menus(const LocationMenuTexts& texts);
    // A click on load radio `radio` (0 to 29: line radio / 2, side B when odd), whose value is
    // already toggled: only a listed file row loads, the other radios of its column go off.
    // true when the rows must be refreshed (a partner was paired).
    bool load_radio_clicked(int radio, const FileBrowserModel& model, SlotEngine& engine, bool auto_pair);

    // The wheel over the rows presses the scroll buttons; the listener hears each press.
    VSTGUI::CControl* getScrollButton(long tag) override;
    void scrollButtonPressed(VSTGUI::CControl* button) override;

    struct Row {
        VSTGUI::CMovieBitmapClickable* icon = nullptr;
        VSTGUI::CTextClickableLabel* label = nullptr;
        std::array<VSTGUI::CTextClickableLabel*, 4> columns{}; // rate, bits, length, channels
        VSTGUI::COnOffButton* radio_a = nullptr;
        VSTGUI::COnOffButton* radio_b = nullptr;
    };
    std::array<Row, kVisibleRows> rows;
    VSTGUI::CTextLabel* path_label = nullptr;
    VSTGUI::CTextEdit* filter_field = nullptr;
    VSTGUI::CMovieBitmapClickable* parent_icon = nullptr;
    VSTGUI::CTextClickableLabel* parent_row = nullptr;
    VSTGUI::COnOffButton* scroll_up = nullptr;
    VSTGUI::COnOffButton* scroll_down = nullptr;
    VSTGUI::CVerticalSlider* scroll_slider = nullptr;
    VSTGUI::COptionMenu* location_menu = nullptr;
    // Submenus 577 to 582 (not added to the page; the location menu holds them).
    VSTGUI::COptionMenu* load_saved = nullptr;
    VSTGUI::COptionMenu* set_search = nullptr;
    VSTGUI::COptionMenu* delete_search = nullptr;
    VSTGUI::COptionMenu* save_current = nullptr;
    VSTGUI::COptionMenu* delete_saved = nullptr;
    VSTGUI::COptionMenu* edit_saved = nullptr;

  private:
    VSTGUI::CViewContainer* page_;
    VSTGUI::CControlListener* listener_;
};

} // namespace browser
