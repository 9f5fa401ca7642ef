// The browser's page and the behaviour of its tags: rows, radios, clicks, wheel, locations.
#include "editor/browser/file_browser.h"
#include "gui/vstgui.h"
#include "plugin/parameter_ids.h"
#include "support/recording_engine.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

namespace {

using namespace VSTGUI;
using browser::FileBrowser;
using browser::Slot;
namespace fs = std::filesystem;

// Resources folder inside the bundle built under QV_BINARY_DIR; SetUp points resource lookups here
// and TearDown removes the override again.
const std::string kResources = std::string(QV_BINARY_DIR) + "/QuorvellaneVesk.vst/Contents/Resources/";

// Location settings held in two maps. The getters use at(), so reading a number that was never set
// throws std::out_of_range, while the setters create or overwrite entries that tests then read
// directly.
struct MemorySettings : browser::LocationSettings {
    std::map<int, std::string> saved_values, search_values;
    std::string saved(int n) override { return saved_values.at(n); }
    std::string search(int n) override { return search_values.at(n); }
    void set_saved(int n, const std::string& folder) override { saved_values[n] = folder; }
    void set_search(int n, const std::string& folder) override { search_values[n] = folder; }
};

// Scripted links: hide_lower_pane counts its calls, choose_folder returns folder_answer, and ask
// records each question and returns answer, so a test sets these before sending the control that
// needs them.
struct Links : browser::FileBrowserLinks {
    bool pair = true;
    int hidden = 0;
    std::string folder_answer;
    std::vector<std::string> questions;
    bool answer = true;
    bool auto_pair() override { return pair; }
    void hide_lower_pane() override { ++hidden; }
    std::string choose_folder() override { return folder_answer; }
    bool ask(const char* question) override {
        questions.push_back(question);
        return answer;
    }
};

// The editor's control callback, reduced to the browser's tags.
struct Dispatch : CControlListener, VSTGUIEditorInterface {
    FileBrowser* browser = nullptr;
    void valueChanged(CControl* control) override { browser->handle_control(control); }
};

class FileBrowserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setResourceFolderOverride([] { return kResources; });
        for (int i = 0; i < 2; ++i)
            fs::create_directory(dir.path() / ("Folder" + std::to_string(i)));
        // Numbering from 10 gives every name two digits, so Room10 to Room29 list in numeric
        // order; with the two folders and the Hall pair the folder lists 24 rows, which the filter
        // and show-folder tests count on.
        for (int i = 0; i < 20; ++i)
            dir.write("Room" + std::to_string(10 + i) + ".wav");
        dir.write("Hall_L.wav");
        dir.write("Hall_R.wav");
        // 0.5 is the topology the slot selection tests treat as true stereo, under which a file's
        // partner is loaded into IR1-B.
        engine.parameters[plugin::kIRTplgy1] = 0.5f;
        // Slot 0 is IR1-A: start_at_current_ir1_folder below opens on this file's folder, and its
        // row shows the A radio on.
        engine.paths[0] = dir.str() + "/Hall_L.wav";
        auto memory = std::make_unique<MemorySettings>();
        settings = memory.get();
        auto owned_links = std::make_unique<Links>();
        links = owned_links.get();
        browser = std::make_unique<FileBrowser>(engine, std::move(owned_links), std::move(memory));
        dispatch.browser = browser.get();
        frame = new CFrame(CRect(0, 0, 623, 308), nullptr, &dispatch);
        container = new CViewContainer(CRect(0, 0, 623, 308), frame);
        frame->addView(container);
        browser->start_at_current_ir1_folder();
        page = &browser->open(container, &dispatch, true);
    }
    void TearDown() override {
        browser->close();
        frame->forget();
        setResourceFolderOverride(nullptr);
    }
    // Text of the page's i-th row label; a row past the end of the listing shows an empty string.
    std::string row_text(int i) const { return page->rows[static_cast<size_t>(i)].label->getText(); }
    // Does what a user action does: set the control's value, then hand the control to the same
    // callback the frame calls.
    void send(CControl* control, float value) {
        control->setValue(value);
        dispatch.valueChanged(control);
    }

    qvtest::TempDir dir;
    qvtest::RecordingEngine engine;
    Links* links = nullptr;
    MemorySettings* settings = nullptr;
    std::unique_ptr<FileBrowser> browser;
    Dispatch dispatch;
    CFrame* frame = nullptr;
    CViewContainer* container = nullptr;
    browser::FileBrowserPage* page = nullptr;
};

// Folders list before files, so rows 0 and 1 are Folder0 and Folder1 and row 2 is Hall_L.wav; a
// folder row gets icon frame 0, no radios and "---" columns, a file row gets frame 1 and radios.
TEST_F(FileBrowserTest, OpensAtTheIr1FolderWithRowsIconsAndRadios) {
    EXPECT_EQ(browser->model().browser_path, dir.str());
    EXPECT_EQ(row_text(0), "Folder0");
    EXPECT_EQ(row_text(2), "Hall_L.wav");
    const auto& folder = page->rows[0];
    EXPECT_EQ(folder.icon->frameIndex(), 0);
    EXPECT_FALSE(folder.radio_a->isVisible());
    EXPECT_STREQ(folder.columns[0]->getText(), "---");
    const auto& hall = page->rows[2];
    EXPECT_EQ(hall.icon->frameIndex(), 1);
    EXPECT_TRUE(hall.radio_a->isVisible());
    EXPECT_EQ(hall.radio_a->getValue(), 1.0f); // the IR1-A file
    EXPECT_EQ(page->rows[3].radio_a->getValue(), 0.0f);
    EXPECT_EQ(page->parent_icon->frameIndex(), 2);
    // The slider reads 1.0 at the top of the listing and 0.0 at its end.
    EXPECT_FLOAT_EQ(page->scroll_slider->getValue(), 1.0f);
    EXPECT_NE(std::string(page->path_label->getText()), "Current directory text");
}

// Matching a slot path to a row is case-sensitive: hall_l.wav names no listed row, so row 2's A
// radio stays off.
TEST_F(FileBrowserTest, APathDifferingInCaseShowsNoRadio) {
    engine.paths[0] = dir.str() + "/hall_l.wav";
    browser->browser_update_gui_elements();
    EXPECT_EQ(page->rows[2].radio_a->getValue(), 0.0f);
}

// Clicking Hall_R.wav's label loads it as IR1-A and, by its R marker, pairs Hall_L.wav into IR1-B;
// the radios of rows 3 and 2 follow.
TEST_F(FileBrowserTest, RowClicksEnterFoldersAndLoadFilesWithTheirPartner) {
    send(page->rows[3].label, 0.0f); // Hall_R.wav: loaded as A, no partner of "R" ... pairs Hall_L as B
    EXPECT_EQ(engine.path(Slot::Ir1A), dir.str() + "/Hall_R.wav");
    EXPECT_EQ(engine.path(Slot::Ir1B), dir.str() + "/Hall_L.wav");
    EXPECT_EQ(page->rows[3].radio_a->getValue(), 1.0f);
    EXPECT_EQ(page->rows[2].radio_b->getValue(), 1.0f);

    // A folder's icon enters it like its label; Folder1 is empty, so the listing has no rows and
    // every row label is blank.
    send(page->rows[1].icon, 0.0f); // Folder1
    EXPECT_EQ(browser->model().browser_path, dir.str() + "/Folder1");
    EXPECT_EQ(browser->model().rows(), 0);
    EXPECT_EQ(row_text(0), "");
    send(page->parent_row, 0.0f);
    EXPECT_EQ(browser->model().browser_path, dir.str());
}

// Folder0 is empty, so row 5 lies below the last row: neither its label nor its A radio may write
// to the engine, and the radio is set back to off.
TEST_F(FileBrowserTest, ClicksBelowTheLastRowAndRadiosOfEmptyRowsChangeNothing) {
    browser->model().browser_path = dir.str() + "/Folder0";
    browser->navigation_refresh();
    engine.writes.clear();
    send(page->rows[5].label, 0.0f);
    send(page->rows[5].radio_a, 1.0f);
    EXPECT_TRUE(engine.writes.empty());
    EXPECT_EQ(page->rows[5].radio_a->getValue(), 0.0f);
}

// Each radio column holds one file: choosing Room11.wav as B turns Room10.wav's B radio off.
TEST_F(FileBrowserTest, ARadioClickTurnsTheOtherRadiosOfItsColumnOff) {
    send(page->rows[4].radio_b, 1.0f); // Room10.wav as B
    EXPECT_EQ(engine.path(Slot::Ir1B), dir.str() + "/Room10.wav");
    send(page->rows[5].radio_b, 1.0f);
    EXPECT_EQ(page->rows[4].radio_b->getValue(), 0.0f);
    EXPECT_EQ(engine.path(Slot::Ir1B), dir.str() + "/Room11.wav");
}

// A wheel step of -0.1 scrolls down three rows, so row 0 shows the fourth entry, Hall_R.wav; an
// upward step returns to offset 0.
TEST_F(FileBrowserTest, WheelOverARowScrollsThreeRowsThroughTheButtons) {
    CPoint over_row(100, 60);
    frame->onWheel(over_row, -0.1f, 0);
    EXPECT_EQ(browser->model().scroll_offset, 3);
    EXPECT_EQ(row_text(0), "Hall_R.wav");
    frame->onWheel(over_row, 1.0f, 0);
    EXPECT_EQ(browser->model().scroll_offset, 0);
    // Slider value 0.0 jumps to the last page, whose first row is rows() - 15, so a page shows 15
    // rows: 24 - 15 = 9 here.
    send(page->scroll_slider, 0.0f);
    EXPECT_EQ(browser->model().scroll_offset, browser->model().rows() - 15);
    EXPECT_FLOAT_EQ(page->scroll_slider->getValue(), 0.0f);
}

// Filtering ignores case and treats * as any run of characters: room1*5 keeps only Room15.wav,
// while the folders stay listed whatever the filter.
TEST_F(FileBrowserTest, FilterFieldNarrowsAndItsPlaceholderReturns) {
    page->filter_field->setText("room1*5");
    dispatch.valueChanged(page->filter_field);
    EXPECT_EQ(browser->model().rows(), 3); // two folders and Room15.wav
    page->filter_field->setText("");
    dispatch.valueChanged(page->filter_field);
    EXPECT_STREQ(page->filter_field->getText(), browser::kFilterPlaceholder);
    EXPECT_EQ(browser->model().rows(), 24);
}

// A click on the filter field, through the frame, starts from its text selected: what is typed
// then is the filter, not the placeholder (or the last filter) with the typing added.
TEST_F(FileBrowserTest, AClickOnTheFilterFieldLetsTypingReplaceItsText) {
    CTextEdit* field = page->filter_field;
    // Clicks 4 pixels inside the field's top left, converted to frame coordinates, then types each
    // character and ends with Return, which applies the filter.
    auto type = [&](const std::string& text) {
        CPoint where(field->size.left + 4, field->size.top + 4);
        field->localToFrame(where);
        frame->onMouseDown(where, kLButton);
        for (char c : text) {
            VstKeyCode key{c, 0, 0};
            frame->onKeyDown(key);
        }
        VstKeyCode enter{0, VKEY_RETURN, 0};
        frame->onKeyDown(enter);
    };
    type("hall");
    EXPECT_STREQ(field->getText(), "hall");
    ASSERT_EQ(browser->model().rows(), 4); // two folders, Hall_L.wav and Hall_R.wav
    EXPECT_EQ(row_text(2), "Hall_L.wav");
    // Had the field kept "hall", this typing would give "hallroom1*5"; the check on its text shows
    // the click selected the old text whole.
    type("room1*5");
    EXPECT_STREQ(field->getText(), "room1*5");
    EXPECT_EQ(browser->model().rows(), 3); // two folders and Room15.wav
}

// Local drives lists the root, the IR-A current entry returns to the IR1-A file's folder, and
// hiding the lower pane goes through the links exactly once.
TEST_F(FileBrowserTest, LocationMenuEntries) {
    send(page->location_menu, browser::kEntryLocalDrives);
    EXPECT_EQ(browser->model().browser_path, "/");
    send(page->location_menu, browser::kEntryIrACurrent);
    EXPECT_EQ(browser->model().browser_path, dir.str());
    send(page->location_menu, browser::kEntryHideLowerPane);
    EXPECT_EQ(links->hidden, 1);
}

// Menu values count from 0 while entry texts count from 1, so value 2 is shown as "3: ...".
TEST_F(FileBrowserTest, SavedLocationsAskBeforeOverwritingAndDeleting) {
    send(page->save_current, 2); // absent: saved without asking
    EXPECT_EQ(settings->saved_values[2], dir.str());
    EXPECT_TRUE(links->questions.empty());
    EXPECT_EQ(std::string(page->load_saved->getEntryText(2)), "3: " + dir.str());

    links->answer = false;
    send(page->save_current, 2);
    ASSERT_EQ(links->questions.size(), 1u);
    EXPECT_EQ(links->questions[0], "Are you sure you wish to overwrite this location?");

    send(page->location_menu, browser::kEntryLocalDrives);
    send(page->load_saved, 2);
    EXPECT_EQ(browser->model().browser_path, dir.str());
    send(page->load_saved, 7); // absent: nothing
    EXPECT_EQ(browser->model().browser_path, dir.str());

    links->answer = true;
    send(page->delete_saved, 2);
    EXPECT_EQ(settings->saved_values[2], "");
    EXPECT_STREQ(page->load_saved->getEntryText(2), "3: Empty");

    links->folder_answer = dir.str() + "/Folder0";
    send(page->set_search, 0);
    EXPECT_EQ(std::string(page->set_search->getEntryText(0)), "1: " + links->folder_answer);
    send(page->delete_search, 0);
    EXPECT_EQ(settings->search_values[0], "");
}

// show_folder resets a scrolled listing to offset 0 and the slider to its top, and after close it
// still rebuilds the model's rows.
TEST_F(FileBrowserTest, AShownFolderIsListedFromItsTopAlsoWhileClosed) {
    send(page->scroll_down, 1.0f);
    browser->show_folder(dir.str() + "/Folder1");
    EXPECT_EQ(browser->model().browser_path, dir.str() + "/Folder1");
    EXPECT_EQ(browser->model().scroll_offset, 0);
    EXPECT_FLOAT_EQ(page->scroll_slider->getValue(), 1.0f);
    browser->close(); // window closed: still lists, touches no control
    browser->show_folder(dir.str());
    EXPECT_EQ(browser->model().rows(), 24);
}

// A folder is listed by its names; a file is opened only when its row is on the page, so showing
// a folder of any size (as a program change into it does), scrolling through it and showing it
// again each open at most a page of files and keep at most a page of statistics.
TEST_F(FileBrowserTest, AFolderOfFiftyThousandFilesOpensOnlyTheRowsOnThePage) {
    constexpr int kFiles = 50000;
    qvtest::TempDir big;
    for (int i = 0; i < kFiles; ++i)
        std::ofstream(big.path() / ("IR" + std::to_string(100000 + i) + ".wav"));
    int opened = 0;
    // Counts every file the model opens for its statistics while still reading them the normal
    // way.
    browser->model().set_statistics_reader([&](const std::string& path) {
        ++opened;
        return browser::read_file_statistics(path);
    });
    // Runs one action with the counter reset, then requires that it opened at most a page of files
    // and that the model keeps statistics for at most a page.
    const auto step = [&](const char* what, auto&& action) {
        opened = 0;
        action();
        EXPECT_LE(opened, browser::kVisibleRows) << what;
        EXPECT_LE(browser->model().kept_statistics(), static_cast<size_t>(browser::kVisibleRows)) << what;
    };
    step("shown", [&] { browser->show_folder(big.str()); });
    EXPECT_EQ(browser->model().rows(), kFiles);
    EXPECT_EQ(row_text(0), "IR100000.wav");
    step("scrolled to the end", [&] { send(page->scroll_slider, 0.0f); });
    EXPECT_EQ(row_text(browser::kVisibleRows - 1), "IR" + std::to_string(100000 + kFiles - 1) + ".wav");
    // A one-row step may open at most one file, so the other rows on the page keep the statistics
    // they already had.
    step("one row down", [&] { send(page->scroll_up, 1.0f); });
    EXPECT_LE(opened, 1);
    step("shown again", [&] { browser->show_folder(big.str()); });
}

} // namespace
