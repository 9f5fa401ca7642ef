// Renders the pages as the editor lays them out into PNG files for review (snapshots/pages/
// in the build folder), and checks that every control lies inside its page.
#include "editor/pages/builders/page_builders.h"
#include "editor/pages/builders/tab_view_ext1.h"
#include "page_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace VSTGUI;
using namespace pagetest;
namespace pages = editor::pages;

// QV_BINARY_DIR comes from the build, so snapshots land under the build tree and not the source
// tree.
const std::filesystem::path kSnapshots = std::filesystem::path(QV_BINARY_DIR) / "snapshots" / "pages";

// A recent-bank list kept in memory with kListSize empty slots. at() throws std::out_of_range for
// a slot outside the list. write_back_all always reports success.
struct MemoryList : editor::banks::RecentBankList {
    std::vector<std::string> entries = std::vector<std::string>(editor::banks::kListSize);
    std::string read(int slot) override { return entries.at(static_cast<std::size_t>(slot)); }
    void write(int slot, const std::string& path) override {
        entries.at(static_cast<std::size_t>(slot)) = path;
    }
    void write_all(const editor::banks::SlotChanges& changes) override {
        for (const auto& [slot, path] : changes)
            write(slot, path);
    }
    bool write_back_all(const editor::banks::SlotChanges& changes) override {
        write_all(changes);
        return true;
    }
};

// The editor's window with the pages in their tab views, as the editor frame builds it.
struct EditorLayout {
    explicit EditorLayout(FakePageEngine& engine, bool pane_hidden)
        : context{&listener, engine, slots}, window(pane_hidden ? 423 : 731) {
        CBitmap* background = new CBitmap(CResourceDescription(130));
        frame = new CFrame(CRect(0, 0, 623, window), nullptr, nullptr);
        frame->setBackground(background);
        // setBackground keeps its own reference, so the local one is dropped right away.
        background->forget();

        main_tabs =
            new CTabView_ext1(CRect(12, 7, 12 + w(152), 7 + h(152) + h(148) / 2), frame, slots.get(148));
        main_tabs->setTransparency(true);
        frame->addView(main_tabs);
        // page() sizes each container from its tab view's content area, so the tab view must exist
        // first.
        ir = page(main_tabs, 152);
        pages::build_ir_page(ir, context, ir_controls);
        main_tabs->addTab(ir, "IR Edit");
        eq = page(main_tabs, 153);
        pages::build_eq_container(eq, context, eq_controls, 0.0f);
        band_tabs = new CTabView(CRect(50, 24, 50 + w(159), 24 + h(158) + h(149) / 2), frame, slots.get(149),
                                 slots.get(158), CTabView::kPositionBottom);
        eq->addView(band_tabs);
        // Five band pages titled "1" to "5". The all-bands page is added sixth, at index 5, which
        // selectTab(5) shows.
        for (int b = 0; b < 5; ++b) {
            bands[static_cast<std::size_t>(b)] = page(band_tabs, 159);
            pages::build_eq_band_page(bands[static_cast<std::size_t>(b)], context, b,
                                      band_controls[static_cast<std::size_t>(b)]);
            band_tabs->addTab(bands[static_cast<std::size_t>(b)], std::to_string(b + 1).c_str());
        }
        all = page(band_tabs, 192);
        pages::build_all_bands_page(all, context, all_controls);
        band_tabs->addTab(all, "1-5");
        band_tabs->setTabFontStyle(kNormalFont, 9, kBlackCColor, CColor{153, 150, 155, 255});
        band_tabs->alignTabs(CTabView::kAlignLeft);
        band_tabs->selectTab(5);
        main_tabs->addTab(eq, "IR EQ");
        settings = page(main_tabs, 160);
        pages::build_settings_page(settings, context, settings_values, settings_controls);
        main_tabs->addTab(settings, "Settings");
        main_tabs->setTabFontStyle(kNormalFont, 10, kBlackCColor, CColor{193, 190, 195, 255});

        lower_tabs =
            new CTabView(CRect(12, 407, 12 + w(179), 407 + h(179) + h(148) / 2), frame, slots.get(148));
        lower_tabs->setTransparency(true);
        frame->addView(lower_tabs);
        // The Browser page only gets a background. Presets is tab 1, selected below.
        lower_tabs->addTab(page(lower_tabs, 179), "Browser");
        presets = page(lower_tabs, 180);
        pages::PresetsSources sources{recent, user, [](const std::string&) { return false; }};
        pages::build_presets_page(presets, context, sources, preset_controls);
        lower_tabs->addTab(presets, "Presets");
        lower_tabs->setTabFontStyle(kNormalFont, 10, kBlackCColor, CColor{193, 190, 195, 255});
        lower_tabs->selectTab(1);
        lower_tabs->setVisible(!pane_hidden);
        // The compact bar is built last because it takes preset_controls, which build_presets_page
        // fills.
        pages::build_compact_bar(frame, context, preset_controls, pane_hidden, bar_controls);

        CBitmap* display = slots.get(145);
        frame->addView(new CViewContainer(
            CRect(13, 199, 13 + display->getWidth(), 199 + display->getHeight()), frame, display));
        // This runs only after the last slots.get, so every bitmap has already been handed to its
        // view.
        slots.release_all();
    }
    // Forgetting the frame releases it together with every view added to it.
    ~EditorLayout() { frame->forget(); }

    CViewContainer* page(CTabView* tabs, long background) {
        CRect area;
        tabs->getTabViewSize(area);
        return new CViewContainer(area, frame, slots.get(background));
    }
    // An ASSERT inside a void helper returns only from this function. The calling test goes on to
    // its next snapshot with the failure recorded.
    void write(const std::string& name) {
        std::filesystem::create_directories(kSnapshots);
        frame->render();
        ASSERT_TRUE(frame->writePng((kSnapshots / name).string())) << name;
    }

    // listener and slots are declared before context because context's initializer reads them, and
    // initialization follows declaration order.
    Listener listener;
    pages::BitmapSlots slots;
    pages::PageContext context;
    CCoord window;
    CFrame* frame = nullptr;
    CTabView_ext1* main_tabs = nullptr;
    CTabView* band_tabs = nullptr;
    CTabView* lower_tabs = nullptr;
    CViewContainer *ir = nullptr, *eq = nullptr, *all = nullptr, *settings = nullptr, *presets = nullptr;
    std::array<CViewContainer*, 5> bands{};
    pages::IrPageControls ir_controls;
    pages::EqContainerControls eq_controls;
    std::array<pages::EqBandControls, 5> band_controls;
    pages::AllBandsControls all_controls;
    pages::SettingsValues settings_values;
    pages::SettingsControls settings_controls;
    pages::PresetsControls preset_controls;
    pages::CompactBarControls bar_controls;
    MemoryList recent, user;
};

using PageContext = pages::PageContext;

// Every view of a page lies inside the page, but the EQ view position label, whose place the
// page gives as one pixel left of the page's edge.
void expect_inside(CViewContainer* page, const char* what) {
    CRect area;
    page->getViewSize(area);
    for (long i = 0; i < page->getNbViews(); ++i) {
        CRect r;
        page->getView(i)->getViewSize(r);
        // This exact rectangle is the EQ view position label's place, which starts at x -1. Other
        // views are checked against the page's own width and height, since their rectangles are
        // relative to the page.
        if (r == CRect(-1, 98, 45, 114)) continue;
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= area.width() && r.bottom <= area.height())
            << what << ": view " << i << " at " << rect_text(r) << " outside " << rect_text(area);
    }
}

FakePageEngine sample_engine() {
    FakePageEngine engine;
    engine.parameters = {{11, 0.2f}, {8, 0.1f},  {9, 0.95f}, {7, 0.5f},  {12, 0.1f}, {13, 0.4f}, {14, 0.7f},
                         {15, 0.8f}, {16, 0.6f}, {6, 0.55f}, {1, 0.7f},  {4, 0.5f},  {3, 1.0f},  {5, 1.0f},
                         {17, 0.3f}, {18, 0.6f}, {19, 0.9f}, {23, 1.0f}, {24, 1.0f}, {25, 0.5f}, {26, 0.4f},
                         {27, 0.6f}, {28, 0.5f}, {29, 1.0f}, {39, 1.0f}, {45, 1.0f}};
    engine.topology = 0.5f;
    engine.path_a = "/home/user/Impulse Responses/Halls/Large Concert Hall Left.wav";
    engine.path_b = "/home/user/Impulse Responses/Halls/Large Concert Hall Right.wav";
    engine.bands = {{180.0f, 10.0f, 3.5f, -20.0f, 0.71f, "L. Cut"},
                    {800.0f, 2400.0f, -2.0f, 4.0f, 1.2f, "Peak"},
                    {2500.0f, 10.0f, 1.5f, -20.0f, 0.9f, "Peak"},
                    {6000.0f, 10.0f, -4.5f, -20.0f, 0.7f, "H. Shelf"},
                    {12000.0f, 10.0f, 0.0f, -20.0f, 0.5f, "H. Cut"}};
    engine.names[0] = "Large Hall";
    engine.names[1] = "Plate (bright)";
    engine.names[16] = "Small Room";
    engine.current = 1;
    return engine;
}

// With the pane shown, the Presets tab selected at construction stays visible in every shot. The
// main and band tab selections pick which upper page each PNG captures: main tab 1 with band tab 1
// is the second band, and band tab 5 is the all-bands page.
TEST(PageSnapshots, EveryPageInsideItsPanel) {
    BundleImages images;
    qvtest::ScopedScriptedSink sink;
    FakePageEngine engine = sample_engine();
    EditorLayout editor(engine, false);
    expect_inside(editor.ir, "IR page");
    expect_inside(editor.eq, "IR EQ page");
    for (CViewContainer* band : editor.bands)
        expect_inside(band, "band page");
    expect_inside(editor.all, "all-bands page");
    expect_inside(editor.settings, "settings page");
    expect_inside(editor.presets, "presets page");

    editor.write("pages_ir.png");
    editor.main_tabs->selectTab(1);
    editor.band_tabs->selectTab(1);
    editor.write("pages_eq_band.png");
    editor.band_tabs->selectTab(5);
    editor.write("pages_eq_allbands.png");
    editor.main_tabs->selectTab(2);
    editor.write("pages_settings.png");
    editor.main_tabs->selectTab(0);
    editor.write("pages_presets.png");
}

// With the pane hidden, the window is 423 high. Every compact bar control must exist, be visible
// and fit inside 623 by 423.
TEST(PageSnapshots, CompactBar) {
    BundleImages images;
    qvtest::ScopedScriptedSink sink;
    FakePageEngine engine = sample_engine();
    EditorLayout editor(engine, true);
    for (CView* view : std::initializer_list<CView*>{
             editor.bar_controls.show_pane, editor.bar_controls.program_menu, editor.bar_controls.previous,
             editor.bar_controls.next, editor.bar_controls.name_label}) {
        ASSERT_NE(view, nullptr);
        CRect r;
        view->getViewSize(r);
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(r.left >= 0 && r.right <= 623 && r.top >= 0 && r.bottom <= 423) << rect_text(r);
    }
    editor.write("pages_compact_bar.png");
}

} // namespace
