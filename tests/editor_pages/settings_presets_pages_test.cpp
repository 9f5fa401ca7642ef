// The settings page against the stored settings, and the presets page and compact bar.
#include "editor/frame/effect_adapter.h"
#include "effect_probe.h"
#include "editor/pages/builders/page_builders.h"
#include "effect_fixture.h"
#include "page_fixture.h"
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

using namespace VSTGUI;
using namespace pagetest;
namespace pages = editor::pages;

// Fixture for the settings page. Each test stores settings on the fixture, makes the effect, then
// calls build. Build wraps that effect in an adapter, uses it as the page engine and fills
// controls from page.container.
class SettingsPage : public ::testing::Test {
  protected:
    // The adapter exists only for this call. The values passed in are both read by the page and
    // written back by it, as auto_pair shows in the first test.
    void build(pages::SettingsValues& values) {
        const auto engine = editor::make_effect_adapter(fixture.effect());
        pages::PageContext context{&listener, *engine, slots};
        pages::build_settings_page(page.container, context, values, controls);
    }
    // Members are constructed in declaration order, so the resource folder points at the bundle
    // before the fixture, the page or any bitmap is made, and it stays there until the page is
    // gone.
    BundleImages images_;
    qvtest::EffectFixture fixture;
    Listener listener;
    pages::BitmapSlots slots;
    Page page;
    pages::SettingsControls controls;
};

// All stored values here fall inside their menus, so each menu shows the entry the value names.
TEST_F(SettingsPage, ShowsAndAppliesTheStoredSettings) {
    fixture.set("Latency", "2048");
    fixture.set("SRNorm", "2");
    fixture.set("AutoPairTS", "1");
    fixture.set("HomePref", "2");
    fixture.set("HomePrefDir", "/data/irs");
    fixture.set("WetLock", "1");
    // The effect is made only after the settings are stored, so its start-up reads them.
    VST_Plugin& effect = fixture.make();
    pages::SettingsValues values;
    // With knob_mode 2 the dials menu shows "Slider", and with channel_selection false the IR
    // display menu shows "IRx-All Only"; with default values the display shows "Multiple", as the
    // second test checks.
    values.knob_mode = 2;
    values.channel_selection = false;
    build(values);

    // The expected texts keep the menus' trailing spaces: five for most entries and six for the IR
    // display entries.
    const std::pair<COptionMenu*, const char*> shown[] = {{controls.latency, "2048 samples     "},
                                                          {controls.sample_rate, "Downsample if >48kHz     "},
                                                          {controls.auto_pair, "Attempt Pairing     "},
                                                          {controls.home_folder, "User Default     "},
                                                          {controls.dials, "Slider     "},
                                                          {controls.wet_lock, "Wet (Send)     "},
                                                          {controls.ir_display, "IRx-All Only      "}};
    for (const auto& [menu, text] : shown)
        EXPECT_EQ(shown_text(menu), text);
    // build wrote the stored AutoPairTS value of "1" back into values.
    EXPECT_TRUE(values.auto_pair);
    // HomePref "2" with a stored folder makes the effect's IR folder that folder.
    EXPECT_EQ(qvtest::probe(effect).plugin_ir_folder, "/data/irs")
        << "the start folder of the next open panel";
    EXPECT_EQ(qvtest::probe(effect).wet_lock_preference, 1);

    // Places: three columns of two ending at 182, 320 and 413; the seventh menu at 415.
    const CCoord wide = w(146), narrow = w(147);
    // Columns are right-aligned, so each left edge is the column's right edge minus the image
    // width; tag 334, for example, spans from 182 - w(146) to 182. Tag 341 is left-aligned at 415,
    // and tag 327 is half of image 142's height tall.
    const std::pair<long, CRect> places[] = {
        {334, CRect(182 - wide, 59, 182, 59 + h(146))},   {333, CRect(182 - wide, 98, 182, 98 + h(146))},
        {338, CRect(320 - wide, 59, 320, 59 + h(146))},   {335, CRect(320 - wide, 98, 320, 98 + h(146))},
        {339, CRect(413 - narrow, 59, 413, 59 + h(147))}, {336, CRect(413 - narrow, 98, 413, 98 + h(147))},
        {341, CRect(415, 59, 415 + narrow, 59 + h(147))}, {327, CRect(586, 4, 586 + w(142), 4 + h(142) / 2)}};
    for (const auto& [tag, rect] : places) {
        CRect r;
        // The ASSERT stops this test before a missing tag would be dereferenced on the next line.
        ASSERT_NE(first_with_tag(page.container, tag), nullptr) << tag;
        first_with_tag(page.container, tag)->getViewSize(r);
        EXPECT_EQ(rect_text(r), rect_text(rect)) << tag;
    }
    EXPECT_EQ(controls.latency->getStyle(), 0x4400);
    // The latency menu holds eight entries.
    EXPECT_EQ(controls.latency->getNbEntries(), 8);
    EXPECT_EQ(controls.home_folder->getEntryText(3), std::string("Set Default     "));
}

// Each stored value here falls outside its menu: an empty SRNorm, WetLock 5 and HomePref 0.
TEST_F(SettingsPage, ValuesOutsideTheMenusShowTheFirstEntry) {
    fixture.set("SRNorm", "");
    fixture.set("WetLock", "5");
    fixture.set("HomePref", "0");
    VST_Plugin& effect = fixture.make();
    // A latency of 300 is written only after the effect is made, because start-up would otherwise
    // correct it; the menu then falls back to its first entry, "Zero delay".
    set_latency_in_registry(300); // after start-up, which would correct it
    // A folder is set here so the test can check that HomePref 0 empties it during the build.
    qvtest::probe(effect).plugin_ir_folder = "/somewhere";
    pages::SettingsValues values;
    build(values);
    EXPECT_EQ(shown_text(controls.latency), "Zero delay     ");
    EXPECT_EQ(shown_text(controls.sample_rate), "Host Rate Independent     ");
    EXPECT_EQ(shown_text(controls.wet_lock), "Off (Insert)     ");
    // The menu shows its first entry, but the stored preference of 5 is left as it was.
    EXPECT_EQ(qvtest::probe(effect).wet_lock_preference, 5);
    EXPECT_EQ(qvtest::probe(effect).plugin_ir_folder, "");
    // Default SettingsValues show "Multiple" in the IR display menu.
    EXPECT_EQ(shown_text(controls.ir_display), "Multiple      ");
}

// Settings that cannot be read are reported with the read's own suffix and the page is built.
// A preferences file without the settings: each reads as its default (written back by the
// store), so the page is built without a failure report.
TEST_F(SettingsPage, MissingSettingsReadAsDefaultsAndThePageIsBuilt) {
    // The effect is made with the stored settings first, and the preferences file is then cut down
    // to an empty registry, so every read during the build finds its setting missing.
    fixture.make();
    std::ofstream(fixture.preferences_file(), std::ios::trunc)
        << "<?xml version=\"1.0\" ?>\n<Registry>\n</Registry>\n";
    pages::SettingsValues values;
    build(values);
    // All eight views are built even though every setting is missing.
    EXPECT_EQ(page.container->getNbViews(), 8);
    // No message may carry the suffix that reads attach to failures, so each missing setting
    // counted as a default and not as an error.
    for (const auto& m : fixture.sink().messages())
        EXPECT_EQ(m.text.find(": Seen during"), std::string::npos) << m.text;
    // With no stored HomePref, the home folder menu shows "Most Recent".
    EXPECT_EQ(shown_text(controls.home_folder), "Most Recent     ");
}

// An in-memory recent-bank list sized to kListSize. A slot listed in failing throws on read, the
// way an unreadable preferences file does, and a slot outside the list throws through at().
struct MemoryList : editor::banks::RecentBankList {
    std::vector<std::string> entries = std::vector<std::string>(editor::banks::kListSize);
    std::set<int> failing;
    std::string read(int slot) override {
        if (failing.count(slot)) throw std::runtime_error("Preferences file error");
        return entries.at(static_cast<std::size_t>(slot));
    }
    void write(int slot, const std::string& path) override {
        entries.at(static_cast<std::size_t>(slot)) = path;
    }
    void write_all(const editor::banks::SlotChanges& changes) override {
        for (const auto& [slot, path] : changes)
            write(slot, path);
    }
    // Write-back always reports success.
    bool write_back_all(const editor::banks::SlotChanges& changes) override {
        write_all(changes);
        return true;
    }
};

// Fixture that builds the presets page into page.container and the compact bar onto page.frame,
// sharing one PresetsControls. A bank path counts as existing only when it is listed in existing.
class PresetsPage : public ::testing::Test {
  protected:
    void build(bool pane_hidden = true) {
        pages::PresetsSources sources{recent, user,
                                      [this](const std::string& p) { return existing.count(p) > 0; }};
        pages::build_presets_page(page.container, context, sources, controls);
        pages::build_compact_bar(page.frame, context, controls, pane_hidden, bar);
    }
    BundleImages images_;
    qvtest::ScopedScriptedSink sink_;
    FakePageEngine engine;
    Listener listener;
    pages::BitmapSlots slots;
    // context points at listener, engine and slots, which are declared above it and so are already
    // constructed.
    pages::PageContext context{&listener, engine, slots};
    Page page{599, 300};
    MemoryList recent, user;
    std::set<std::string> existing;
    pages::PresetsControls controls;
    pages::CompactBarControls bar;
};

// Current program 47 is the 48th and last, so only the last radio is on.
TEST_F(PresetsPage, ProgramsInThreeColumns) {
    engine.current = 47;
    build();
    ASSERT_NE(first_with_tag(page.container, 657), nullptr);
    CRect r;
    // Columns hold 16 programs each, so program 17 at tag 657 heads the second column at x 202.
    // The expected width is half of h(172) and the height is w(172).
    first_with_tag(page.container, 657)->getViewSize(r); // program 17: top of the second column
    EXPECT_EQ(rect_text(r), rect_text(CRect(202, 41, 202 + h(172) / 2, 41 + w(172))));
    first_with_tag(page.container, 705)->getViewSize(r);
    EXPECT_EQ(rect_text(r), rect_text(CRect(216, 40, 398, 55)));
    first_with_tag(page.container, 688)->getViewSize(r);
    // The row step is h(172) / 2 + 3, so program 48 at tag 688, the 16th row of the third column,
    // starts 15 steps below 41.
    EXPECT_EQ(rect_text(r), rect_text(CRect(402, 41 + 15 * (h(172) / 2 + 3), 402 + h(172) / 2,
                                            41 + 15 * (h(172) / 2 + 3) + w(172))));
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(controls.radios[static_cast<std::size_t>(i)]->getValue(), i == 47 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(shown_text(controls.lines[16]), "17: Program 17");
    EXPECT_EQ(controls.swap_menu->getNbEntries(), 48);
    EXPECT_EQ(controls.swap_menu->getEntryText(0), std::string("1: Program 1"));
    // The name field and the bar's label both show the current program's name: index 47 is
    // "Program 48".
    EXPECT_EQ(shown_text(controls.name_field), "Program 48");
    EXPECT_EQ(shown_text(bar.name_label), "Program 48");
    EXPECT_TRUE(controls.name_field->isTypeOf("CTextEdit"));
    EXPECT_EQ(controls.name_field->getTag(), 567);
}

TEST_F(PresetsPage, MenusAndTheirEntries) {
    // The bank in slot 1 is missing from existing, so the build prunes it.
    recent.entries = {"/b/one.fxb", "/b/gone.fxb", "/b/three.fxb", "", "", "", "", "", "", ""};
    existing = {"/b/one.fxb", "/b/three.fxb", "/u/Halls.fxb"};
    user.entries[2] = "/u/Halls.fxb";
    build();
    // The page build pruned the gone bank: later entries moved up.
    EXPECT_EQ(recent.entries[1], "/b/three.fxb");
    const std::vector<std::string> preset = {"Current Preset",
                                             "Current Bank of Presets",
                                             "-",
                                             "Bank Initialisation Options",
                                             "-",
                                             "Factory Defaults",
                                             "-",
                                             "Hide Browser and Presets Tab"};
    ASSERT_EQ(controls.preset_menu->getNbEntries(), 8);
    for (std::size_t i = 0; i < preset.size(); ++i)
        EXPECT_EQ(controls.preset_menu->getEntryText(static_cast<long>(i)), preset[i]);
    EXPECT_EQ(controls.preset_menu->getSubMenu(0), controls.current_menu);
    EXPECT_EQ(controls.current_menu->getSubMenu(4), controls.swap_menu);
    EXPECT_EQ(controls.bank_menu->getNbEntries(), 9);
    EXPECT_EQ(controls.bank_menu->getSubMenu(2), controls.recent_menu);
    EXPECT_EQ(controls.bank_menu->getSubMenu(3), controls.user_banks);
    EXPECT_EQ(controls.bank_menu->getEntryText(8), std::string("Create Bank of Presets From Current Preset"));
    // The ten slots come first, so two banks are followed by "Empty" from entry 2 on. Entry 11 is
    // "Clear List", and entry 12 opens the per-slot remove submenu.
    ASSERT_EQ(controls.recent_menu->getNbEntries(), 13);
    EXPECT_EQ(controls.recent_menu->getEntryText(0), std::string("one.fxb"));
    EXPECT_EQ(controls.recent_menu->getEntryText(1), std::string("three.fxb"));
    EXPECT_EQ(controls.recent_menu->getEntryText(2), std::string("Empty"));
    EXPECT_EQ(controls.recent_menu->getEntryText(11), std::string("Clear List"));
    EXPECT_EQ(controls.recent_menu->getSubMenu(12), controls.recent_remove);
    EXPECT_EQ(controls.recent_remove->getNbEntries(), 10);
    // User-bank entries are numbered from one, so slot 2 shows as "3: …" and an empty slot shows
    // as "<n>: Empty".
    EXPECT_EQ(controls.user_banks->getEntryText(2), std::string("3: Halls.fxb"));
    EXPECT_EQ(controls.user_banks->getEntryText(0), std::string("1: Empty"));
    EXPECT_EQ(controls.user_set->getEntryText(9), std::string("Select FXB for 10"));
    EXPECT_EQ(controls.user_clear->getEntryText(0), std::string("Clear 1"));
    EXPECT_EQ(controls.initial_bank->getStyle(), 0x480);
    EXPECT_EQ(controls.factory_menu->getEntryText(0), std::string("Static and Modulated (44.1 kHz)"));
}

// An entry that cannot be read keeps its place as "Empty", so "Clear Recent Item" stays entry 12.
TEST_F(PresetsPage, UnreadableRecentEntryKeepsItsPlace) {
    // Both banks exist, but reading slot 0 throws.
    recent.entries = {"/b/one.fxb", "/b/two.fxb", "", "", "", "", "", "", "", ""};
    existing = {"/b/one.fxb", "/b/two.fxb"};
    recent.failing = {0};
    build();
    EXPECT_EQ(controls.recent_menu->getNbEntries(), 13);
    // The unreadable slot shows "Empty" in place and later entries are not moved up, so the count
    // stays 13.
    EXPECT_EQ(controls.recent_menu->getEntryText(0), std::string("Empty"));
    EXPECT_EQ(controls.recent_menu->getEntryText(12), std::string("Clear Recent Item"));
}

TEST_F(PresetsPage, CompactBar) {
    build();
    // x0 is the frame width of 623 minus two arrow-button widths and the program menu width. The
    // menu and both arrows sit in a row from x0 - 9, and the show-pane button is centred on 311.
    const CCoord x0 = 623 - 2 * w(203) - w(205);
    const std::pair<CView*, CRect> places[] = {
        {bar.show_pane, CRect(311 - w(202) / 2, 402, 311 - w(202) / 2 + w(202), 402 + h(202))},
        {bar.program_menu, CRect(x0 - 9, 404, x0 - 9 + w(205), 404 + h(205))},
        {bar.previous, CRect(x0 - 9 + w(205), 403, x0 - 9 + w(205) + w(203), 403 + h(203) / 2)},
        {bar.next, CRect(x0 - 9 + w(205) + w(203), 403, x0 - 9 + w(205) + 2 * w(203), 403 + h(203) / 2)},
        // Over the show-pane button's right end and the program menu's clear left part.
        {bar.name_label, CRect(x0 - 188, 402, x0 - 188 + 200, 418)}};
    for (const auto& [view, rect] : places) {
        CRect r;
        view->getViewSize(r);
        EXPECT_EQ(rect_text(r), rect_text(rect));
        EXPECT_TRUE(view->isVisible());
    }
    EXPECT_EQ(bar.previous->getTag(), 568);
    EXPECT_EQ(bar.next->getTag(), 569);
    // Four bank entries come before the 48 programs, so entry 4 is program 0 and entry 51 is
    // program 47.
    ASSERT_EQ(bar.program_menu->getNbEntries(), 52);
    EXPECT_EQ(bar.program_menu->getEntryText(2), std::string("Load FXB Bank"));
    EXPECT_EQ(bar.program_menu->getEntryText(4), std::string("1: Program 1"));
    // The real offset decides the program, and entries outside the programs select none.
    EXPECT_EQ(pages::compact_bar_program(bar, 4), 0);
    EXPECT_EQ(pages::compact_bar_program(bar, 51), 47);
    // Bank entries 0, 2 and 3, and entries outside 0–51, map to -1.
    for (long entry : {0L, 2L, 3L, 52L, -1L})
        EXPECT_EQ(pages::compact_bar_program(bar, entry), -1) << entry;
}

// With no bank menus, the program menu holds only the 48 programs and starts at entry 0;
// pane_hidden false hides that menu.
TEST_F(PresetsPage, CompactBarWithoutTheBankMenusStartsWithThePrograms) {
    pages::PresetsControls none;
    pages::build_compact_bar(page.frame, context, none, false, bar);
    EXPECT_EQ(bar.program_menu->getNbEntries(), 48);
    EXPECT_EQ(pages::compact_bar_program(bar, 0), 0);
    EXPECT_EQ(pages::compact_bar_program(bar, 47), 47);
    EXPECT_EQ(pages::compact_bar_program(bar, 48), -1);
    EXPECT_FALSE(bar.program_menu->isVisible()) << "hidden while the pane shows";
}

// Under Live the name field is a plain label with tag 0 instead of an edit with tag 567, and it
// still shows the current program's name: index 2 gives "Program 3".
TEST_F(PresetsPage, AbletonLiveNameFieldIsALabel) {
    engine.live = true;
    engine.current = 2;
    build();
    EXPECT_FALSE(controls.name_field->isTypeOf("CTextEdit"));
    EXPECT_EQ(controls.name_field->getTag(), 0);
    EXPECT_EQ(shown_text(controls.name_field), "Program 3");
}

} // namespace
