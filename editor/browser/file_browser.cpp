/*
 * Routes the browser's control tags to the listing model, the page while it exists, the slot
 * engine, the editor's links and the location settings. The model keeps its folder and scroll
 * position from one opening of the window to the next. page_ exists only between open and close,
 * so each view step checks it first. Every change of folder ends in navigation_refresh, which
 * labels, lists, scrolls to the top, turns the radios off and redraws the slider and rows in that
 * order. RegistryLocationSettings forwards the four location settings to the preferences-file
 * functions.
 */
#include "editor/browser/file_browser.h"

#include "platform/paths.h"
#include "platform/settings.h"

#include <cmath>

using namespace VSTGUI;

namespace browser {

namespace {

class RegistryLocationSettings final : public LocationSettings {
  public:
    std::string saved(int n) override { return extract_data_from_registry_home_browser_dir(n); }
    std::string search(int n) override { return extract_data_from_registry_search_dir(n); }
    void set_saved(int n, const std::string& folder) override { set_browser_dir_in_registry(folder, n); }
    void set_search(int n, const std::string& folder) override { set_search_dir_in_registry(folder, n); }
};

constexpr const char* kOverwriteQuestion = "Are you sure you wish to overwrite this location?";
constexpr const char* kDeleteQuestion = "Are you sure you wish to delete this location?";

// The entry number a menu reports as its value; -1 when it names none.
long entry_of(const CControl* control) {
    const float value = control->getValue();
    // The menu value is rounded to the nearest entry, so 2.6 gives 3; any negative value gives -1,
    // which no case and no saved slot accepts.
    return value >= 0.0f ? static_cast<long>(std::lround(value)) : -1;
}

bool saved_index(long n) {
    // Saved and search locations are numbered 0 to 9.
    return n >= 0 && n < kSavedLocations;
}

} // namespace

std::unique_ptr<LocationSettings> make_registry_location_settings() {
    return std::make_unique<RegistryLocationSettings>();
}

FileBrowser::FileBrowser(SlotEngine& engine, std::unique_ptr<FileBrowserLinks> links,
                         std::unique_ptr<LocationSettings> settings)
    : engine_(engine), links_(std::move(links)), settings_(std::move(settings)) {}

void FileBrowser::start_at_current_ir1_folder() {
    model_.browser_path = folder_of_file(engine_.slot_path(Slot::Ir1A));
    model_.scroll_offset = 0;
}

FileBrowserPage& FileBrowser::open(CViewContainer* page, CControlListener* listener, bool with_filter_field) {
    // The page is made first: every step after it draws through page_.
    page_ = std::make_unique<FileBrowserPage>(page, listener, with_filter_field);
    browser_update_favouries_menus();
    show_slider();
    list();
    browser_update_gui_elements();
    page_->set_path_label(model_.browser_path);
    return *page_;
}

void FileBrowser::list() {
    // Without a page the filter is nullopt, so every audio file is listed.
    model_.populate(page_ ? page_->filter_text() : std::nullopt);
}

void FileBrowser::show_slider() {
    if (page_) page_->set_slider(model_.slider_position());
}

void FileBrowser::browser_update_gui_elements() {
    if (!page_) return;
    page_->refresh_rows(model_, engine_.slot_path(Slot::Ir1A), engine_.slot_path(Slot::Ir1B));
}

void FileBrowser::browser_turn_off_all_radios() {
    if (page_) page_->turn_off_all_radios();
}

void FileBrowser::navigation_refresh() {
    if (page_) page_->set_path_label(model_.browser_path);
    list();
    // The offset is reset after listing and before the slider is drawn, so the slider shows the
    // top (position 1).
    model_.scroll_offset = 0;
    browser_turn_off_all_radios();
    show_slider();
    browser_update_gui_elements();
}

void FileBrowser::browser_back_clicked() {
    model_.go_to_parent();
    navigation_refresh();
}

void FileBrowser::browser_line_clicked(int line) {
    if (line < 0 || line >= kVisibleRows) return;
    const int k = model_.scroll_offset + line;
    if (model_.is_folder_row(k)) {
        model_.browser_path = model_.row_path(k);
        navigation_refresh();
    } else if (model_.is_file_row(k)) {
        if (page_) {
            // A click on a file line turns on that line's A radio and then runs the same load as a
            // click on radio 2 * line.
            page_->rows[static_cast<size_t>(line)].radio_a->setValue(1.0f);
            page_->rows[static_cast<size_t>(line)].radio_a->invalid();
        }
        browser_radio_clicked(2 * line);
        browser_update_gui_elements();
    }
}

void FileBrowser::browser_radio_clicked(int radio) {
    // The rows are redrawn only when the page reports that the radio click loaded something.
    if (page_ && page_->load_radio_clicked(radio, model_, engine_, links_->auto_pair()))
        browser_update_gui_elements();
}

void FileBrowser::browser_update_favouries_menus() {
    if (!page_) return;
    page_->update_location_menus(location_menu_texts([this](int n) { return settings_->saved(n); },
                                                     [this](int n) { return settings_->search(n); }));
}

void FileBrowser::location_chosen(long entry) {
    switch (entry) {
    case kEntryLocalDrives:
        model_.browser_path = root_folder();
        break;
    case kEntryIrACurrent:
    case kEntryIrBCurrent: {
        const std::string file = engine_.slot_path(entry == kEntryIrACurrent ? Slot::Ir1A : Slot::Ir1B);
        // An IR slot with no file leaves the folder as it is; the listing is still refreshed
        // below.
        if (!file.empty()) model_.browser_path = folder_of_file(file);
        break;
    }
    case kEntryHideLowerPane:
        links_->hide_lower_pane();
        break;
    default:
        break;
    }
    // Every entry, including ones that change nothing, ends in a full refresh.
    navigation_refresh();
}

bool FileBrowser::handle_control(CControl* control) {
    if (!control) return false;
    const long tag = control->getTag();
    const long n = entry_of(control);
    switch (tag) {
    case editor::kTagBrowserFilter:
        // A changed filter lists from the top: offset 0 and the slider at 1.
        if (page_) page_->restore_filter_placeholder();
        model_.scroll_offset = 0;
        if (page_) page_->set_slider(1.0f);
        list();
        browser_update_gui_elements();
        return true;
    case editor::kTagBrowserScrollBar:
        model_.scroll_to_slider(control->getValue());
        show_slider();
        browser_update_gui_elements();
        return true;
    case editor::kTagBrowserScrollUp:
    case editor::kTagBrowserScrollDown:
        if (tag == editor::kTagBrowserScrollUp)
            model_.scroll_up();
        else
            model_.scroll_down();
        show_slider();
        browser_update_gui_elements();
        return true;
    case editor::kTagBrowserLocationMenu:
        location_chosen(n);
        return true;
    case editor::kTagBrowserLoadSaved:
        if (saved_index(n)) {
            try {
                // The read throws when this location was never saved; a saved folder that no
                // longer exists is ignored too.
                const std::string folder = settings_->saved(static_cast<int>(n));
                if (check_dir_path(folder)) {
                    model_.browser_path = folder;
                    navigation_refresh();
                }
            } catch (const std::exception&) {
                // An absent location does nothing.
            }
        }
        return true;
    case editor::kTagBrowserSetSearch:
        if (saved_index(n)) {
            const std::string folder = links_->choose_folder();
            // An empty choice is a cancelled folder panel and stores nothing; the menus are
            // rebuilt either way.
            if (!folder.empty()) settings_->set_search(static_cast<int>(n), folder);
            browser_update_favouries_menus();
        }
        return true;
    case editor::kTagBrowserDeleteSearch:
        if (saved_index(n)) {
            settings_->set_search(static_cast<int>(n), "");
            browser_update_favouries_menus();
        }
        return true;
    case editor::kTagBrowserSaveLocation:
        if (saved_index(n) && !model_.browser_path.empty()) {
            bool occupied = false;
            try {
                // Only a slot that already holds a folder asks before overwriting; a slot whose
                // read throws counts as free.
                occupied = !settings_->saved(static_cast<int>(n)).empty();
            } catch (const std::exception&) {
                // An absent location is saved without asking.
            }
            if (occupied && !links_->ask(kOverwriteQuestion)) return true;
            settings_->set_saved(static_cast<int>(n), model_.browser_path);
            browser_update_favouries_menus();
        }
        return true;
    case editor::kTagBrowserDeleteSaved:
        // Deleting always asks first, even for an empty slot.
        if (saved_index(n) && links_->ask(kDeleteQuestion)) {
            settings_->set_saved(static_cast<int>(n), "");
            browser_update_favouries_menus();
        }
        return true;
    case editor::kTagBrowserParent:
        browser_back_clicked();
        return true;
    default:
        break;
    }
    // One tag per visible line, from kTagBrowserLineFirst on; a line click without a page is taken
    // but does nothing.
    if (tag >= editor::kTagBrowserLineFirst && tag < editor::kTagBrowserLineFirst + kVisibleRows) {
        if (page_) browser_line_clicked(static_cast<int>(tag - editor::kTagBrowserLineFirst));
        return true;
    }
    if (tag >= editor::kTagBrowserRadioFirst && tag <= editor::kTagBrowserRadioLast) {
        browser_radio_clicked(static_cast<int>(tag - editor::kTagBrowserRadioFirst));
        return true;
    }
    // False lets the editor handle tags that are not the browser's.
    return false;
}

void FileBrowser::show_folder(const std::string& folder) {
    model_.browser_path = folder;
    navigation_refresh();
}

} // namespace browser
