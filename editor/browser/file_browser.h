// The editor's IR file browser: the listing model, the page's controls while the window is
// open, and what each browser control tag does (navigation, filter, scrolling, saved and
// search locations, row clicks and load radios). The editor's control callback hands the
// browser's tags (570 to 582, 593, 596 to 640) to handle_control; after a program selection
// the editor's idle shows the new IR1-A folder through show_folder.
#pragma once

#include "editor/browser/file_browser_model.h"
#include "editor/browser/file_browser_page.h"
#include "editor/browser/slot_selection.h"

#include <memory>
#include <string>

namespace browser {

// Where saved locations ("BrowserDir%d") and search locations ("SearchDir%d") are kept.
// Readers throw when the value is absent (a fresh preferences file has none). [UI]
class LocationSettings {
  public:
    virtual ~LocationSettings() = default;
    virtual std::string saved(int n) = 0;
    virtual std::string search(int n) = 0;
    virtual void set_saved(int n, const std::string& folder) = 0;
    virtual void set_search(int n, const std::string& folder) = 0;
};
// The preferences file's values.
std::unique_ptr<LocationSettings> make_registry_location_settings();

// What the browser asks of the editor. [UI]
class FileBrowserLinks {
  public:
    virtual ~FileBrowserLinks() = default;
    virtual bool auto_pair() = 0;
    virtual void hide_lower_pane() = 0;
    // A folder chosen in the folder panel; "" when cancelled.
    virtual std::string choose_folder() = 0;
    // A Yes/No question; true for Yes.
    virtual bool ask(const char* question) = 0;
};

class FileBrowser {
  public:
    FileBrowser(SlotEngine& engine, std::unique_ptr<FileBrowserLinks> links,
                std::unique_ptr<LocationSettings> settings);

    // The editor is made: the browser shows the folder of the current IR1-A file. [UI]
    void start_at_current_ir1_folder();
    // The window opens: builds the page into `page`, then lists, refreshes and labels. [UI]
    FileBrowserPage& open(VSTGUI::CViewContainer* page, VSTGUI::CControlListener* listener,
                          bool with_filter_field);
    // The window closes: the page's controls are gone; the model keeps its folder. [UI]
    void close() { page_.reset(); }
    FileBrowserPage* page() { return page_.get(); }
    FileBrowserModel& model() { return model_; }

    // A control of the page changed; false when the tag is not the browser's. [UI]
    bool handle_control(VSTGUI::CControl* control);

    // Lists `folder` from its top, radios off, and labels it. [UI]
    void show_folder(const std::string& folder);

    // The operations behind the tags. [UI]
    void browser_update_gui_elements();
    void browser_turn_off_all_radios();
    void browser_back_clicked();
    void browser_line_clicked(int line);
    void browser_radio_clicked(int radio);
    void browser_update_favouries_menus();
    void navigation_refresh();

  private:
    void list();
    void location_chosen(long entry);
    void show_slider();

    SlotEngine& engine_;
    std::unique_ptr<FileBrowserLinks> links_;
    std::unique_ptr<LocationSettings> settings_;
    FileBrowserModel model_;
    std::unique_ptr<FileBrowserPage> page_;
};

} // namespace browser
