// The main tab view: tab changes switch the IR display between its IR and EQ views and are
// remembered by the engine; before the display exists they change the page only.
#include "editor/frame/effect_adapter.h"
#include "effect_probe.h"
#include "editor/pages/builders/tab_view_ext1.h"
#include "effect_fixture.h"
#include "gui/vstgui.h"

#include <gtest/gtest.h>

namespace {

using namespace VSTGUI;

// mode starts at 5, a value that no tab sets, so a mode the tab view never touched can be seen.
struct FakeDisplay : editor::pages::MainTabDisplay {
    bool panel = false;
    int mode = 5;
    int shows = 0, refreshes = 0;
    bool has_display_panel() override { return panel; }
    int display_mode() override { return mode; }
    void set_display_mode(int value) override { mode = value; }
    void show_display_container() override { ++shows; }
    void refresh_display() override { ++refreshes; }
};

class MainTabView : public ::testing::Test {
  protected:
    // The display and the adapter are handed to the tab view before the three tabs, "IR Edit", "IR
    // EQ" and "Settings", are added over the tab area.
    void SetUp() override {
        effect = &fixture.make();
        frame = new CFrame(CRect(0, 0, 623, 731), nullptr, nullptr);
        tabs = new CTabView_ext1(CRect(12, 7, 611, 195), frame, tab_images);
        tabs->set_editor_parent(&display);
        adapter = editor::make_effect_adapter(*effect);
        tabs->set_plugin_parent(adapter.get());
        frame->addView(tabs);
        CRect area;
        tabs->getTabViewSize(area);
        for (const char* name : {"IR Edit", "IR EQ", "Settings"})
            tabs->addTab(new CViewContainer(area, frame), name);
    }
    void TearDown() override {
        // Releasing the frame takes down the tab view; the tab images were created by this fixture
        // and are released separately.
        frame->forget();
        tab_images->forget();
    }
    qvtest::EffectFixture fixture;
    VST_Plugin* effect = nullptr;
    std::unique_ptr<editor::EffectForEditor> adapter;
    CBitmap* tab_images = new CBitmap(90, 36);
    CFrame* frame = nullptr;
    CTabView_ext1* tabs = nullptr;
    FakeDisplay display;
};

// With has_display_panel false, selecting a tab changes only the page: mode stays 5, nothing is
// shown or refreshed, and the default view stays 0.
TEST_F(MainTabView, BeforeTheDisplayExistsOnlyThePageChanges) {
    EXPECT_TRUE(tabs->selectTab(1));
    EXPECT_EQ(tabs->getCurrentSelectedTab(), 1);
    EXPECT_EQ(display.mode, 5);
    EXPECT_EQ(display.shows + display.refreshes, 0);
    EXPECT_EQ(qvtest::probe(*effect).editor_default_view, 0) << "not remembered";
}

TEST_F(MainTabView, TabsChooseTheDisplayViewAndAreRemembered) {
    display.panel = true;
    struct Step {
        long tab;
        int mode;
    };
    // "Settings" keeps the view of the tab shown before it.
    const Step steps[] = {{1, 2}, {2, 2}, {0, 1}, {2, 1}, {1, 2}};
    int n = 0;
    for (const Step& step : steps) {
        EXPECT_TRUE(tabs->selectTab(step.tab));
        ++n;
        EXPECT_EQ(display.mode, step.mode) << "tab " << step.tab;
        EXPECT_EQ(qvtest::probe(*effect).editor_default_view, step.tab);
        EXPECT_EQ(display.shows, n);
        EXPECT_EQ(display.refreshes, n);
        EXPECT_EQ(tabs->getCurrentSelectedTab(), step.tab);
    }
    // Tab 7 does not exist, so the selection is refused.
    EXPECT_FALSE(tabs->selectTab(7)) << "no such tab: the base class's answer";
}

} // namespace
