#include "editor/browser/file_browser_page.h"

#include "platform/paths.h"

#include <cstdio>

using namespace VSTGUI;

namespace browser {

namespace {

constexpr long kOptionMenuImageOnly = 0x4a00;
constexpr long kSliderValueOneAtTop = 64;
constexpr long kRowTop = 56;
constexpr long kRowStep = 16;
constexpr long kRowHeight = 15;
constexpr long kIconLeft = 48;
constexpr long kLabelLeft = 64;
constexpr long kLabelWidth = 352;
constexpr long kRadioLeft = 8;
constexpr long kRadioTop = 57;
constexpr long kRadioGap = 5;
constexpr long kRadioRowExtra = 3;
// Left edge and width of the four statistics columns.
constexpr std::array<std::pair<long, long>, 4> kColumns = {{{416, 46}, {462, 46}, {508, 56}, {564, 17}}};
constexpr std::array<const char*, 4> kColumnPlaceholders = {"BR-line", "SR-line", "Length-line",
                                                            "Length-line"};

// Owns one reference to a bitmap for the duration of the build.
struct Image {
    explicit Image(long id) : bitmap(new CBitmap(id)) {}
    ~Image() { bitmap->forget(); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    long width() const { return bitmap->getWidth(); }
    long height() const { return bitmap->getHeight(); }
    CBitmap* bitmap;
};

void style_text(CParamDisplay* display) {
    display->setFont(kNormalFontSmall);
    display->setFontColor(kBlackCColor);
    display->setBackColor(kWhiteCColor);
    display->setFrameColor(kWhiteCColor);
    display->setHoriAlign(kLeftText);
    display->setTransparency(true);
}

template <class View> View* add(CViewContainer* page, View* view) {
    page->addView(view);
    return view;
}

COptionMenu* submenu(CControlListener* listener, long tag, const Image& image) {
    return new COptionMenu(CRect(0, 0, image.width(), image.height()), listener, tag, image.bitmap, nullptr,
                           kOptionMenuImageOnly);
}

// Adds `menu` under `parent` with `text`; the parent keeps the only reference.
COptionMenu* attach(COptionMenu* parent, COptionMenu* menu, const char* text) {
    parent->addEntry(menu, text);
    menu->forget();
    return menu;
}

void set_entries(COptionMenu* menu, const std::array<std::string, kSavedLocations>& texts) {
    if (!menu) return;
    for (int n = 0; n < kSavedLocations; ++n)
        menu->setEntry(n, texts[static_cast<size_t>(n)].c_str());
    menu->invalid();
}

void set_text(CTextClickableLabel* label, const std::string& text) {
    label->setText(text.c_str());
}

} // namespace

FileBrowserPage::FileBrowserPage(CViewContainer* page, CControlListener* listener, bool with_filter_field)
    : page_(page), listener_(listener) {
    const Image radio(kRadioBitmap), up(kScrollUpBitmap), down(kScrollDownBitmap), track(kSliderTrackBitmap),
        handle(kSliderHandleBitmap), menu_face(kLocationMenuBitmap), icons(kIconBitmap);

    path_label = add(page, new CTextLabel(CRect(115, 26, 115 + 342, 26 + 12), "Current directory text"));
    style_text(path_label);
    if (with_filter_field) {
        filter_field = add(page, new CTextEdit(CRect(508, 26, 508 + 80, 26 + 18), listener,
                                               editor::kTagBrowserFilter, kFilterPlaceholder));
        style_text(filter_field);
        // Typed text replaces the placeholder (or the last filter) rather than adding to it.
        filter_field->setStartsSelected(true);
    }

    const long icon_height = icons.height() / 3;
    auto make_icon = [&](long top, long tag) {
        auto* icon =
            add(page,
                new CMovieBitmapClickable(CRect(kIconLeft, top, kIconLeft + icons.width(), top + icon_height),
                                          listener, tag, icons.bitmap));
        icon->set_editor_parent(this);
        icon->set_scroller(true);
        return icon;
    };
    auto make_label = [&](long left, long top, long width, long tag, const char* text) {
        auto* label = add(page, new CTextClickableLabel(CRect(left, top, left + width, top + kRowHeight),
                                                        listener, tag, text));
        style_text(label);
        label->set_editor_parent(this);
        label->set_scroller(true);
        return label;
    };

    parent_icon = make_icon(41, editor::kTagBrowserParent);
    parent_icon->setValue(kIconParent);
    parent_row = make_label(kLabelLeft, 41, 306, editor::kTagBrowserParent, "Parent Directory");

    // The radio image is placed with its half height as width and its width as height.
    const long radio_width = radio.height() / 2, radio_height = radio.width();
    for (int i = 0; i < kVisibleRows; ++i) {
        Row& row = rows[static_cast<size_t>(i)];
        const long top = kRowTop + kRowStep * i;
        const long tag = editor::kTagBrowserLineFirst + i;
        row.icon = make_icon(top, tag);
        row.label = make_label(kLabelLeft, top, kLabelWidth, tag, "Browser line");
        for (size_t c = 0; c < kColumns.size(); ++c)
            row.columns[c] =
                make_label(kColumns[c].first, top, kColumns[c].second, tag, kColumnPlaceholders[c]);
        const long radio_top = kRadioTop + (radio.height() / 2 + kRadioRowExtra) * i;
        const long b_left = kRadioLeft + radio_width + kRadioGap;
        row.radio_a = add(
            page,
            new COnOffButton(CRect(kRadioLeft, radio_top, kRadioLeft + radio_width, radio_top + radio_height),
                             listener, editor::kTagBrowserRadioFirst + 2 * i, radio.bitmap));
        row.radio_b = add(
            page, new COnOffButton(CRect(b_left, radio_top, b_left + radio_width, radio_top + radio_height),
                                   listener, editor::kTagBrowserRadioFirst + 2 * i + 1, radio.bitmap));
        row.radio_a->setValue(0.0f);
        row.radio_b->setValue(0.0f);
    }

    scroll_up = add(page, new COnOffButton(CRect(584, 59, 584 + up.width(), 59 + up.height() / 2), listener,
                                           editor::kTagBrowserScrollUp, up.bitmap));
    const CRect slider_rect(584, 69, 584 + track.width(), 69 + track.height());
    scroll_slider =
        add(page, new CVerticalSlider(slider_rect, listener, editor::kTagBrowserScrollBar,
                                      slider_rect.top + 2, slider_rect.bottom - 6 - handle.height(),
                                      handle.bitmap, track.bitmap, CPoint(0, 0), kSliderValueOneAtTop));
    scroll_down = add(page, new COnOffButton(CRect(584, 281, 584 + down.width(), 281 + down.height() / 2),
                                             listener, editor::kTagBrowserScrollDown, down.bitmap));

    // The location menu and its submenus, each filled before it is attached.
    location_menu =
        new COptionMenu(CRect(2, 5, 2 + menu_face.width(), 5 + menu_face.height()), listener,
                        editor::kTagBrowserLocationMenu, menu_face.bitmap, nullptr, kOptionMenuImageOnly);
    COptionMenu* load = submenu(listener, editor::kTagBrowserLoadSaved, menu_face);
    COptionMenu* edit = submenu(listener, editor::kTagBrowserEditSaved, menu_face);
    COptionMenu* remove_saved = submenu(listener, editor::kTagBrowserDeleteSaved, menu_face);
    COptionMenu* save = submenu(listener, editor::kTagBrowserSaveLocation, menu_face);
    COptionMenu* search = submenu(listener, editor::kTagBrowserSetSearch, menu_face);
    COptionMenu* remove_search = submenu(listener, editor::kTagBrowserDeleteSearch, menu_face);
    for (int n = 0; n < kSavedLocations; ++n) {
        char save_text[64];
        std::snprintf(save_text, sizeof save_text, "Save As User %d (empty)", n + 1);
        load->addEntry("");
        remove_saved->addEntry("");
        save->addEntry(save_text);
        search->addEntry("");
        remove_search->addEntry("");
    }
    delete_saved = attach(edit, remove_saved, "Delete Saved Browser Location");
    save_current = attach(edit, save, "Save Current Browser Location");
    delete_search = attach(search, remove_search, "Delete Search Location");
    load_saved = attach(location_menu, load, "Load User Defined Locations");
    edit_saved = attach(location_menu, edit, "Edit User Defined Locations");
    set_search = attach(location_menu, search, "Set Lost Files Recursive Search Locations");
    for (const char* text : {"-", "Local Drives", "-", "IR-A Current Location", "IR-B Current Location", "-",
                             "Hide Browser and Presets Tab"})
        location_menu->addEntry(text);
    page->addView(location_menu);
}

void FileBrowserPage::turn_off_all_radios() {
    for (Row& row : rows) {
        row.radio_a->setValue(0.0f);
        row.radio_b->setValue(0.0f);
        row.radio_a->setDirty();
        row.radio_b->setDirty();
    }
}

void FileBrowserPage::refresh_rows(FileBrowserModel& model, const std::string& ir1_a,
                                   const std::string& ir1_b) {
    turn_off_all_radios();
    for (int i = 0; i < kVisibleRows; ++i) {
        Row& row = rows[static_cast<size_t>(i)];
        const int k = model.scroll_offset + i;
        if (k < 0 || k >= model.rows()) {
            row.label->setText("");
            for (auto* column : row.columns)
                column->setText("");
            row.icon->setVisible(false);
            row.icon->setValue(kIconFolder);
            row.radio_a->setVisible(false);
            row.radio_b->setVisible(false);
            continue;
        }
        const FileStatistics& stats = model.statistics(k);
        set_text(row.label, model.row_name(k));
        set_text(row.columns[0], stats.rate);
        set_text(row.columns[1], stats.bits);
        set_text(row.columns[2], stats.length);
        set_text(row.columns[3], stats.channels);
        row.icon->setVisible(true);
        const bool file = model.is_file_row(k);
        row.icon->setValue(file ? kIconFile : kIconFolder);
        row.radio_a->setVisible(file);
        row.radio_b->setVisible(file);
        const std::string path = model.row_path(k);
        if (path == ir1_a) row.radio_a->setValue(1.0f);
        if (path == ir1_b) row.radio_b->setValue(1.0f);
        row.icon->setDirty();
    }
    page_->invalid();
}

void FileBrowserPage::set_path_label(const std::string& browser_path) {
    // The cropping rule empties a text under 6 characters; a short folder ("/", "/tmp") is
    // shown as it is.
    constexpr std::size_t kShortestCropped = 6;
    const std::string shown = browser_path.size() < kShortestCropped
                                  ? browser_path
                                  : crop_file_name(browser_path, kPathLabelCharacters);
    path_label->setText(shown.c_str());
    path_label->invalid();
}

void FileBrowserPage::set_slider(float position) {
    scroll_slider->setValue(position);
    scroll_slider->invalid();
}

std::optional<std::string> FileBrowserPage::filter_text() const {
    if (!filter_field) return std::nullopt;
    return std::string(filter_field->getText());
}

void FileBrowserPage::restore_filter_placeholder() {
    if (filter_field && filter_field->getText()[0] == 0) filter_field->setText(kFilterPlaceholder);
}

void FileBrowserPage::update_location_menus(const LocationMenuTexts& texts) {
    set_entries(load_saved, texts.load);
    set_entries(delete_saved, texts.remove_saved);
    set_entries(set_search, texts.search);
    set_entries(delete_search, texts.remove_search);
    for (int n = 0; n < kSavedLocations; ++n)
        if (const auto& text = texts.save[static_cast<size_t>(n)]) save_current->setEntry(n, text->c_str());
    save_current->invalid();
}

bool FileBrowserPage::load_radio_clicked(int radio, const FileBrowserModel& model, SlotEngine& engine,
                                         bool auto_pair) {
    if (radio < 0 || radio >= 2 * kVisibleRows) return false;
    const int line = radio / 2;
    const bool side_b = radio % 2 == 1;
    auto column = [&](int i) {
        Row& row = rows[static_cast<size_t>(i)];
        return side_b ? row.radio_b : row.radio_a;
    };
    auto turn_off = [](COnOffButton* button) {
        button->setValue(0.0f);
        button->invalid();
    };
    COnOffButton* clicked = column(line);
    const int k = model.scroll_offset + line;
    // Only a listed file row can be loaded.
    if (!model.is_file_row(k)) {
        turn_off(clicked);
        return false;
    }
    for (int i = 0; i < kVisibleRows; ++i)
        if (i != line && column(i)->getValue() != 0.0f) turn_off(column(i));
    const RadioOutcome outcome =
        browser_radio_selection(engine, side_b, clicked->getValue() != 0.0f, model.row_path(k), auto_pair);
    if (outcome.turn_radio_off) turn_off(clicked);
    return outcome.refresh_rows;
}

CControl* FileBrowserPage::getScrollButton(long tag) {
    if (tag == editor::kTagBrowserScrollUp) return scroll_up;
    if (tag == editor::kTagBrowserScrollDown) return scroll_down;
    return nullptr;
}

void FileBrowserPage::scrollButtonPressed(CControl* button) {
    if (listener_) listener_->valueChanged(button);
}

} // namespace browser
