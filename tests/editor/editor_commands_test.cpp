// The editor's commands with fixture folders: pairing, stepping by pairs past centre files,
// topology switches, programs (no wrap, copy, paste, swap), path limits and the scroll bar.
#include "editor_fixture.h"
#include "effect_probe.h"
#include "editor/browser/file_browser.h"
#include "editor/browser/file_browser_page.h"
#include "editor/pages/editor_page_link.h"
#include "plugin/ir_export.h"
#include "plugin/parameter_ids.h"

#include "editor/frame/pairing.h"
#include "platform/file_panels.h"
#include "platform/settings.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

using namespace edtest;
using namespace editor;

namespace {

class Commands : public EditorFixture {
  protected:
    std::string file(const std::string& name) { return folder.write("irs/" + name, "x").string(); }
    std::string a_path() { return editor->program_path(browser::Slot::Ir1A); }
    std::string b_path() { return editor->program_path(browser::Slot::Ir1B); }
    void true_stereo_with_auto_pair() {
        program().set_parameter(plugin::kIRTplgy1, 0.5f);
        editor->auto_pair = true;
    }
    qvtest::TempDir folder;
};

// Chooses through the window as a user does: a click on the menu opens it, a click on each
// entry of `path` opens its submenu or, the last, chooses it.
void choose(SDEditor& editor, long menu_tag, std::initializer_list<long> path) {
    CFrame* frame = editor.frame_if_open();
    CControl* menu = editor.control(menu_tag);
    ASSERT_NE(menu, nullptr) << menu_tag;
    CPoint at(menu->size.left + 3, menu->size.top + 3);
    menu->localToFrame(at);
    frame->onMouseDown(at, kLButton);
    std::size_t level = 0;
    for (long entry : path) {
        ASSERT_NE(frame->getPopup(), nullptr) << menu_tag << " at entry " << entry;
        const CRect row = frame->getPopup()->entryRect(level++, entry);
        CPoint click(row.left + 4, row.top + 4);
        frame->onMouseDown(click, kLButton);
    }
    EXPECT_EQ(frame->getPopup(), nullptr) << menu_tag;
}

TEST_F(Commands, PairingFindsTheExistingPartner) {
    const std::string l = file("Hall_L.wav"), r = file("Hall_R.wav");
    const std::string left = file("Plate Left.aif"), right = file("Plate Right.aif");
    file("Room-l.WAV");
    const std::string room_r = file("Room-r.WAV");
    EXPECT_EQ(check_for_file_pair_file(l), r);
    EXPECT_EQ(check_for_file_pair_file(r), l);
    EXPECT_EQ(check_for_file_pair_file(left), right);
    EXPECT_EQ(check_for_file_pair_file(folder.str() + "/irs/Room-l.WAV"), room_r);
    EXPECT_EQ(check_for_file_pair_file(file("Solo_L.wav")), "");
    EXPECT_EQ(check_for_file_pair_file(file("Plate LeFt.aif")), "");
    std::filesystem::create_directories(folder.path() / "irs" / "Dir_R.wav");
    EXPECT_EQ(check_for_file_pair_file(file("Dir_L.wav")), ""); // the partner is a folder
    EXPECT_EQ(check_for_file_pair_file(""), "");
}

TEST_F(Commands, CentreFilesAreRecognisedByName) {
    for (const char* centre : {"/IRs/HallC.wav", "/IRs/Hall Centre.aif", "/IRs/Hall_CENTER.wav"})
        EXPECT_TRUE(check_for_file_this_is_centre_file(centre)) << centre;
    for (const char* other : {"/IRs/Hall_cEntre.wav", "/IRs/Hall_L.wav", ""})
        EXPECT_FALSE(check_for_file_this_is_centre_file(other)) << other;
}

TEST_F(Commands, SteppingFollowsByteOrderWithoutWrapping) {
    const std::string hidden = file(".hidden.wav"), upper_a = file("A.wav"), upper_b = file("B.wav"),
                      lower_b = file("b.wav");
    file("notes.txt");
    std::filesystem::create_directories(folder.path() / "irs" / "sub");
    folder.write("irs/sub/C.wav", "x");
    EXPECT_EQ(plugin::render::step_audio_file(hidden, true), upper_a);
    EXPECT_EQ(plugin::render::step_audio_file(upper_b, true), lower_b);
    EXPECT_EQ(plugin::render::step_audio_file(lower_b, true), "");
    EXPECT_EQ(plugin::render::step_audio_file(hidden, false), "");
    EXPECT_EQ(plugin::render::step_audio_file(folder.str() + "/irs/gone.wav", true), "");
}

TEST_F(Commands, TheNextButtonStepsByPairsSkippingCentreFiles) {
    const std::string a_l = file("A_L.wav");
    file("A_R.wav");
    file("BC.wav"); // a centre file between the pairs
    const std::string b_l = file("B_L.wav"), b_r = file("B_R.wav");
    open();
    true_stereo_with_auto_pair();
    ASSERT_TRUE(editor->set_program_path(browser::Slot::Ir1A, a_l));
    user_sets(put_control(312), 1.0f);
    EXPECT_EQ(a_path(), b_l);
    EXPECT_EQ(b_path(), b_r);
    EXPECT_EQ(program().get_parameter(plugin::kIROnOff1), 1.0f); // the slot is switched on
    user_sets(put_control(311), 1.0f);
    EXPECT_EQ(a_path(), a_l);
    EXPECT_EQ(b_path(), folder.str() + "/irs/A_R.wav");
}

TEST_F(Commands, WithoutAutoPairingAStepMovesOneFile) {
    const std::string a_l = file("A_L.wav"), a_r = file("A_R.wav");
    open();
    program().set_parameter(plugin::kIRTplgy1, 0.5f);
    editor->set_program_path(browser::Slot::Ir1A, a_l);
    user_sets(put_control(312), 1.0f);
    EXPECT_EQ(a_path(), a_r);
    EXPECT_EQ(b_path(), "");
    user_sets(put_control(312), 1.0f); // at the end: stays
    EXPECT_EQ(a_path(), a_r);
}

TEST_F(Commands, TheBButtonsActOnlyInTrueStereo) {
    const std::string x = file("X.wav"), y = file("Y.wav");
    open();
    program().set_parameter(plugin::kIRTplgy1, 0.0f);
    editor->set_program_path(browser::Slot::Ir1B, x);
    user_sets(put_control(316), 1.0f);
    user_sets(put_control(313), 1.0f);
    EXPECT_EQ(b_path(), x);
    program().set_parameter(plugin::kIRTplgy1, 0.5f);
    user_sets(editor->control(316), 1.0f);
    EXPECT_EQ(b_path(), y);
    user_sets(editor->control(313), 1.0f);
    EXPECT_EQ(b_path(), "");
}

TEST_F(Commands, TopologySwitchesPairOrEmptyFileB) {
    const std::string l = file("Hall_L.wav"), r = file("Hall_R.wav");
    open();
    editor->auto_pair = true;
    editor->set_program_path(browser::Slot::Ir1A, l);
    COptionMenu* menu = add_menu(4, 3);
    const unsigned requests = qvtest::probe(effect()).ir_requests_made;
    user_sets(menu, 1.0f); // true stereo
    EXPECT_EQ(program().get_parameter(plugin::kIRTplgy1), 0.5f);
    EXPECT_EQ(b_path(), r);
    EXPECT_GT(qvtest::probe(effect()).ir_requests_made, requests);
    user_sets(menu, 2.0f); // mono to stereo
    EXPECT_EQ(program().get_parameter(plugin::kIRTplgy1), 1.0f);
    EXPECT_EQ(b_path(), "");
}

TEST_F(Commands, APathOf300BytesOrMoreIsRefusedWithANotice) {
    open();
    editor->set_program_path(browser::Slot::Ir1A, "/kept.wav");
    EXPECT_FALSE(editor->set_program_path(browser::Slot::Ir1A, "/" + std::string(299, 'a')));
    EXPECT_EQ(a_path(), "/kept.wav");
    EXPECT_EQ(fx.messages_containing("too long"), 1);
    EXPECT_TRUE(editor->set_program_path(browser::Slot::Ir1A, "/" + std::string(298, 'a')));
}

TEST_F(Commands, PreviousAndNextProgramDoNotWrap) {
    open();
    effect().setProgram(0);
    user_sets(put_control(568), 1.0f);
    EXPECT_EQ(effect().getProgram(), 0);
    user_sets(put_control(569), 1.0f);
    EXPECT_EQ(effect().getProgram(), 1);
    effect().setProgram(47);
    user_sets(editor->control(569), 1.0f);
    EXPECT_EQ(effect().getProgram(), 47);
}

// Whether another thread takes each of the effect's locks in turn within 20 s: not when the
// thread that asks (and waits here) holds one. The task goes to `pending`, so a lock that
// stays held until the caller returns is not waited for here.
bool effect_locks_free(VST_Plugin& effect, std::vector<std::future<void>>& pending) {
    pending.push_back(std::async(std::launch::async, [&effect] {
        auto p = qvtest::probe(effect);
        for (platform::CriticalSection* lock :
             {&p.rate_change_lock, &p.processing_lock, &p.record_lock, &p.request_flags_lock,
              &p.vis_data_lock, &p.ir1_handover_lock}) {
            lock->lock();
            lock->unlock();
        }
        std::lock_guard load(p.load_lock);
    }));
    return pending.back().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

// Each program the editor chooses asks the host once to update its display, as hosts re-read
// every value then (one that is not asked keeps showing, recording and sending back the former
// program's values); the effect holds none of its locks by then.
TEST_F(Commands, EveryProgramChoiceAsksTheHostOnceToUpdateItsDisplay) {
    open();
    const int bar_offset = editor::pages::compact_bar_of(*editor).program_offset;
    struct Case {
        const char* what;
        CControl* control;
        float value;
        int from, chosen, requests;
    };
    const long first_line = kTagProgramLineFirst, first_radio = kTagProgramRadioFirst;
    const Case cases[] = {
        {"a program line", editor->control(first_line + 25), 1.0f, 5, 25, 1},
        {"a program radio", editor->control(first_radio + 7), 1.0f, 5, 7, 1},
        {"Previous", editor->control(kTagProgramPrevious), 1.0f, 5, 4, 1},
        {"Next", editor->control(kTagProgramNext), 1.0f, 5, 6, 1},
        {"Previous at the first program", editor->control(kTagProgramPrevious), 1.0f, 0, 0, 0},
        {"Next at the last program", editor->control(kTagProgramNext), 1.0f, 47, 47, 0},
        {"the compact bar's program menu", editor->compact_program_menu, static_cast<float>(bar_offset + 12),
         5, 12, 1},
        {"the compact bar's Previous", editor->compact_previous, 1.0f, 5, 4, 1},
        {"the compact bar's Next", editor->compact_next, 1.0f, 5, 6, 1},
    };
    std::vector<std::future<void>> pending;
    int unlocked = 0;
    qvtest::fake_host().on_display_update = [&] { unlocked += effect_locks_free(effect(), pending) ? 1 : 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.control, nullptr);
        effect().setProgram(c.from);
        qvtest::fake_host().display_updates = 0;
        unlocked = 0;
        user_sets(c.control, c.value);
        EXPECT_EQ(effect().getProgram(), c.chosen);
        EXPECT_EQ(qvtest::fake_host().display_updates, c.requests);
        EXPECT_EQ(unlocked, c.requests);
    }
    qvtest::fake_host().on_display_update = nullptr;
    for (auto& task : pending)
        task.wait();
}

TEST_F(Commands, CopyPasteAndSwapPrograms) {
    open();
    CControl* preset = put_control(584);
    CControl* swap = put_control(585);
    effect().setProgram(2);
    program().set_parameter(plugin::kLength1, 0.9f);
    user_sets(preset, 0.0f); // copy
    effect().setProgram(5);
    program().set_parameter(plugin::kLength1, 0.1f);
    user_sets(preset, 1.0f); // paste
    EXPECT_EQ(effect().getProgram(), 5);
    EXPECT_EQ(effect().program(5).get_parameter(plugin::kLength1), 0.9f);

    effect().program(9).set_parameter(plugin::kLength1, 0.3f);
    effect().program(5).set_parameter(plugin::kLength1, 0.6f);
    user_sets(swap, 9.0f);
    EXPECT_EQ(effect().getProgram(), 5); // the current program number stays
    EXPECT_EQ(effect().program(5).get_parameter(plugin::kLength1), 0.3f);
    EXPECT_EQ(effect().program(9).get_parameter(plugin::kLength1), 0.6f);
    // The clipboard still holds the copy: paste again gives the copied program.
    user_sets(preset, 1.0f);
    EXPECT_EQ(effect().program(5).get_parameter(plugin::kLength1), 0.9f);
}

TEST_F(Commands, TheCompactBarMenuSelectsPrograms) {
    open();
    CControl* menu = put_control(594);
    user_sets(menu, 4.0f);
    EXPECT_EQ(effect().getProgram(), 0);
    user_sets(menu, 51.0f);
    EXPECT_EQ(effect().getProgram(), 47);
}

TEST_F(Commands, TheScrollBarRestsAtTheTopWithFifteenRowsOrFewer) {
    for (int i = 0; i < 10; ++i)
        file("few/" + std::to_string(i) + ".wav");
    for (int i = 0; i < 25; ++i)
        file("many/" + std::to_string(10 + i) + ".wav");
    open();
    browser::FileBrowser& files = *editor->file_browser;
    files.show_folder(folder.str() + "/irs/few");
    CControl* bar = editor->control(571);
    user_sets(bar, 0.3f);
    EXPECT_EQ(files.model().scroll_offset, 0);
    EXPECT_EQ(bar->getValue(), 1.0f); // not 0 / 0
    files.show_folder(folder.str() + "/irs/many");
    user_sets(bar, 0.0f); // bottom
    EXPECT_EQ(files.model().scroll_offset, 10);
    user_sets(editor->control(572), 1.0f);
    EXPECT_EQ(files.model().scroll_offset, 9);
    EXPECT_FLOAT_EQ(bar->getValue(), 0.1f);
}

// A fresh preferences file has no saved locations: "Load" of an empty one does nothing, and
// "Save As User n" stores the folder without a question or a preferences error. The path
// label shows the folder, a short one as it is.
TEST_F(Commands, BrowserLocationsSaveAndLoadOnAFreshPreferencesFile) {
    file("Halls/Hall.wav");
    open();
    browser::FileBrowser& files = *editor->file_browser;
    const std::string halls = folder.str() + "/irs/Halls";
    files.show_folder(halls);
    fx.sink().clear();
    auto* load = editor->control_as<COptionMenu>(kTagBrowserLoadSaved);
    ASSERT_NE(load, nullptr);
    EXPECT_STREQ(load->getEntryText(2), "3: Empty");
    user_sets(load, 2.0f);
    EXPECT_EQ(files.model().browser_path, halls);

    user_sets(editor->control(kTagBrowserSaveLocation), 2.0f);
    EXPECT_EQ(extract_data_from_registry_home_browser_dir(2), halls);
    EXPECT_EQ(std::string(load->getEntryText(2)), "3: " + halls);
    files.show_folder(folder.str());
    user_sets(load, 2.0f);
    EXPECT_EQ(files.model().browser_path, halls);
    // Short folders show in the path label as they are.
    for (const char* short_folder : {"/", "/usr"}) {
        files.show_folder(short_folder);
        EXPECT_STREQ(files.page()->path_label->getText(), short_folder);
    }
    for (const auto& message : fx.sink().messages())
        ADD_FAILURE() << message.text;
}

// "Clear List" of the recent banks menu empties every entry.
TEST_F(Commands, ClearListEmptiesEveryRecentBank) {
    open();
    for (int n = 0; n < 10; ++n)
        set_browser_preset_recent_in_registry(file("bank" + std::to_string(n) + ".fxb"), n);
    user_sets(put_control(kTagRecentBanksMenu), 11.0f);
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(extract_data_from_registry_preset_recent_file(n), "") << n;
}

// The unbuilt sections' menus act on the current program through their menu tables.
TEST_F(Commands, SectionMenusCopyPasteAndResetTheCurrentProgram) {
    open();
    CControl* chorus = put_control(kTagChorusClipboard);
    CControl* ir2 = put_control(kTagIr2Menu);
    program().set_parameter(plugin::kChrMWdth, 0.8f);
    user_sets(chorus, 0.0f); // copy post chorus
    user_sets(chorus, 4.0f); // paste to IR1 chorus
    EXPECT_EQ(program().get_parameter(plugin::kChr1Wdth), 0.8f);
    user_sets(chorus, 6.0f); // a separator changes nothing
    EXPECT_EQ(program().get_parameter(plugin::kChr1Wdth), 0.8f);

    std::snprintf(program().name(), VST_Plugin_Program::kNameSize, "Named");
    user_sets(ir2, 10.0f); // reset program
    EXPECT_STREQ(program().name(), "");
    VST_Plugin_Program defaults;
    defaults.reset();
    EXPECT_EQ(program().get_parameter(plugin::kChr1Wdth), defaults.get_parameter(plugin::kChr1Wdth));
}

// "Reset Program" of each section's menu empties the name, and the program line follows it.
TEST_F(Commands, ResetProgramInTheSectionMenusRenamesTheProgramLine) {
    open();
    auto* line = dynamic_cast<CTextClickableLabel*>(editor->control(kTagProgramLineFirst));
    ASSERT_NE(line, nullptr);
    struct MenuCase {
        long tag;
        float reset_program_entry;
    };
    for (const MenuCase& menu :
         {MenuCase{kTagChorusClipboard, 12.0f}, MenuCase{kTagDelayClipboard, 12.0f},
          MenuCase{kTagIr2Menu, 10.0f}, MenuCase{kTagPostEqMenu, 2.0f}, MenuCase{kTagMixerMenu, 2.0f}}) {
        char name[] = "Named";
        effect().setProgramName(name);
        editor->idle();
        ASSERT_STREQ(line->getText(), "1: Named");
        user_sets(put_control(menu.tag), menu.reset_program_entry);
        editor->idle();
        EXPECT_STREQ(line->getText(), "1: ") << "menu " << menu.tag;
    }
}

TEST_F(Commands, HidingAndShowingTheLowerPaneResizesTheWindow) {
    open();
    CControl* location = put_control(576);
    user_sets(location, 9.0f);
    EXPECT_EQ(editor->frame_if_open()->size.height(), 423);
    user_sets(put_control(595), 1.0f);
    EXPECT_EQ(editor->frame_if_open()->size.height(), 731);
}

// A file panel that answers with a path of the test's choosing.
class AnsweringPanels : public platform::FilePanelBackend {
  public:
    explicit AnsweringPanels(std::string answer) : answer_(std::move(answer)) {}
    std::string run(const platform::FilePanelRequest& request) override {
        titles.push_back(request.title);
        return answer_;
    }
    std::vector<std::string> titles;

  private:
    std::string answer_;
};

TEST_F(Commands, TheInitialBankMenuTakesOnlyABankFile) {
    const std::string wav = file("Hall_L.wav"), bank = file("Mine.fxb");
    open();
    CControl* menu = put_control(337);
    platform::set_file_panel_backend(std::make_shared<AnsweringPanels>(wav));
    user_sets(menu, 3.0f);
    EXPECT_EQ(menu->getValue(), 0.0f); // back on the stored choice
    EXPECT_EQ(extract_data_from_registry_initial_presets(), "0");
    auto panels = std::make_shared<AnsweringPanels>(bank);
    platform::set_file_panel_backend(panels);
    user_sets(menu, 3.0f);
    EXPECT_EQ(menu->getValue(), 2.0f);
    EXPECT_EQ(extract_data_from_registry_initial_presets(), bank);
    // "Select FXB for n" of the user banks asks with the same bank title.
    user_sets(add_menu(editor::kTagChooseUserBankMenu, 10), 4.0f);
    EXPECT_EQ(extract_data_from_registry_string("UserFXB4"), bank);
    platform::set_file_panel_backend(nullptr);
    ASSERT_EQ(panels->titles.size(), 2u);
    for (const std::string& title : panels->titles)
        EXPECT_EQ(title, "Select FXB Presets File (.fxb extension)");
}

// A new user's preferences, the bundle's default file, set no home IR folder: "User Default"
// says so in a notice, as the initial bank menu does for a bank, and the menu goes back to the
// stored choice, which stays. A folder chosen through "Set Default" is used as before.
TEST_F(Commands, UserDefaultWithNoHomeFolderSetSaysSoAndKeepsTheStoredChoice) {
    const std::string irs = folder.path().string();
    open();
    editor->main_tab_view->selectTab(2); // Settings
    std::filesystem::copy_file(std::string(QV_SOURCE_DIR) + "/resources/QuorvellaneVesk.xml",
                               fx.preferences_file(), std::filesystem::copy_options::overwrite_existing);
    const std::string start_folder = qvtest::probe(effect()).plugin_ir_folder;
    CControl* menu = editor->control(kTagHomePrefMenu);
    ASSERT_NE(menu, nullptr);
    for (const long stored : {0L, 1L}) {
        SCOPED_TRACE(stored);
        if (stored != 0) choose(*editor, kTagHomePrefMenu, {stored});
        fx.sink().clear();
        choose(*editor, kTagHomePrefMenu, {2}); // "User Default"
        const auto messages = fx.sink().messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text,
                  "No home IR directory is saved (choose set default to set a home IR directory).");
        EXPECT_EQ(messages[0].caption, plugin::kCaption);
        EXPECT_EQ(menu->getValue(), static_cast<float>(stored));
        EXPECT_EQ(extract_data_from_registry_string("HomePref"), std::to_string(stored));
        EXPECT_EQ(qvtest::probe(effect()).plugin_ir_folder, start_folder);
    }

    platform::set_file_panel_backend(std::make_shared<AnsweringPanels>(irs));
    choose(*editor, kTagHomePrefMenu, {3}); // "Set Default"
    platform::set_file_panel_backend(nullptr);
    EXPECT_EQ(menu->getValue(), 2.0f);
    EXPECT_EQ(extract_data_from_registry_home_pref_dir(), irs);
    EXPECT_EQ(qvtest::probe(effect()).plugin_ir_folder, irs);
    choose(*editor, kTagHomePrefMenu, {0});
    fx.sink().clear();
    choose(*editor, kTagHomePrefMenu, {2});
    const auto messages = fx.sink().messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The home IR directory is currently set to:\n" + irs);
    EXPECT_EQ(menu->getValue(), 2.0f);
    EXPECT_EQ(extract_data_from_registry_string("HomePref"), "2");
    EXPECT_EQ(qvtest::probe(effect()).plugin_ir_folder, irs);
}

TEST_F(Commands, OpeningTwiceKeepsOneWindow) {
    open(); // under AddressSanitizer a second frame over the first would leak
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_NE(editor->frame_if_open(), nullptr);
    editor->close();
    EXPECT_EQ(editor->frame_if_open(), nullptr);
}

TEST_F(Commands, TheEqViewPositionKnobSetsItsLabel) {
    open();
    qvtest::probe(effect()).ir1_length_ms = 2000;
    editor->ir1_eq_view_label = put(100002, new CTextLabel(CRect(0, 0, 50, 12), ""));
    CControl* knob = put_control(574);
    for (auto [v, text] : {std::pair{0.0f, "Start EQ"}, {1.0f, "Final EQ"}, {0.25f, "0.500s"}}) {
        user_sets(knob, v);
        EXPECT_STREQ(editor->ir1_eq_view_label->getText(), text);
        EXPECT_EQ(editor->ir1_eq_view_position, v);
        EXPECT_EQ(effect().editor_eq_view_position(1), v);
    }
}

} // namespace

namespace {

TEST_F(Commands, DelayNoteMenusShowTheStoredNoteAndStoreTheChosenOne) {
    open();
    CControl* master_left = put_control(478);
    program().set_int(VST_Plugin_Program::kDlyMLNum, 3);
    program().set_int(VST_Plugin_Program::kDlyMLDen, 16);
    std::thread host([&] { effect().update_delay_master_num_den(); });
    host.join();
    editor->idle();
    EXPECT_EQ(master_left->getValue(), 4.0f); // 3/16

    user_sets(put_control(479), 5.0f); // IR1 left: 4/16
    EXPECT_EQ(program().get_int(VST_Plugin_Program::kDly1LNum), 4);
    EXPECT_EQ(program().get_int(VST_Plugin_Program::kDly1LDen), 16);
}

// The bank menus of the presets page, through the window to the bank files and the
// preferences: a saved bank becomes the newest recent bank, "Recent" loads one and moves it to
// the top, "Clear Recent Item" removes it, "Favourites" stores, loads and clears a user bank.
TEST_F(Commands, RecentAndUserBankMenusReachTheirFilesAndPreferences) {
    qvtest::ScopedScriptedPanels panels;
    open();
    editor->lower_tab_view->selectTab(1); // Presets
    const std::string bank_a = folder.str() + "/A.fxb", bank_b = folder.str() + "/B.fxb";
    auto name = [&] { return std::string(program().name()); };
    auto rename = [&](const char* text) {
        std::snprintf(program().name(), VST_Plugin_Program::kNameSize, "%s", text);
    };
    constexpr long kBankMenu = 1, kSave = 1, kRecent = 2, kFavourites = 3, kClearRecentItem = 12,
                   kSetEntry = 11, kClearEntry = 12;
    rename("Bank A");
    panels->answer({bank_a});
    choose(*editor, kTagPresetsPageMenu, {kBankMenu, kSave});
    rename("Bank B");
    panels->answer({bank_b});
    choose(*editor, kTagPresetsPageMenu, {kBankMenu, kSave});
    ASSERT_EQ(std::filesystem::file_size(bank_a), 142816u);
    EXPECT_EQ(extract_data_from_registry_preset_recent_file(0), bank_b);
    EXPECT_EQ(extract_data_from_registry_preset_recent_file(1), bank_a);

    choose(*editor, kTagPresetsPageMenu, {kBankMenu, kRecent, 1}); // A.fxb
    EXPECT_EQ(name(), "Bank A");
    EXPECT_EQ(extract_data_from_registry_preset_recent_file(0), bank_a);
    EXPECT_EQ(extract_data_from_registry_preset_recent_file(1), bank_b);
    auto* recent = dynamic_cast<COptionMenu*>(editor->control(kTagRecentBanksMenu));
    ASSERT_NE(recent, nullptr);
    EXPECT_STREQ(recent->getEntryText(0), "A.fxb");
    choose(*editor, kTagPresetsPageMenu, {kBankMenu, kRecent, kClearRecentItem, 0});
    EXPECT_EQ(extract_data_from_registry_preset_recent_file(0), bank_b);
    EXPECT_EQ(extract_data_from_registry_preset_recent_file(1), "");
    EXPECT_STREQ(recent->getEntryText(1), "Empty");

    panels->answer({bank_a});
    choose(*editor, kTagPresetsPageMenu, {kBankMenu, kFavourites, kSetEntry, 2}); // "Select FXB for 3"
    EXPECT_EQ(extract_data_from_registry_string("UserFXB2"), bank_a);
    auto* user_banks = dynamic_cast<COptionMenu*>(editor->control(kTagUserBankMenu));
    ASSERT_NE(user_banks, nullptr);
    EXPECT_STREQ(user_banks->getEntryText(2), "3: A.fxb");
    rename("Edited");
    choose(*editor, kTagPresetsPageMenu, {kBankMenu, kFavourites, 2});
    EXPECT_EQ(name(), "Bank A");
    fx.sink().answer_next(true);                                                    // "Clear entry?"
    choose(*editor, kTagPresetsPageMenu, {kBankMenu, kFavourites, kClearEntry, 2}); // "Clear 3"
    EXPECT_EQ(extract_data_from_registry_string("UserFXB2"), "");
    EXPECT_STREQ(user_banks->getEntryText(2), "3: Empty");
}

// Each menu of the settings page, through the window, stores its preference and applies it.
TEST_F(Commands, SettingsMenusStoreTheirPreferences) {
    open();
    editor->main_tab_view->selectTab(2); // Settings
    struct Case {
        long tag;
        long entry;
        const char* preference;
        const char* stored;
    };
    const Case cases[] = {{kTagSrNormMenu, 2, "SRNorm", "2"},
                          {kTagLatencyMenu, 3, "Latency", "512"},
                          {kTagAutoPairMenu, 1, "AutoPairTS", "1"},
                          {kTagHomePrefMenu, 1, "HomePref", "1"},
                          {kTagDialsModeMenu, 0, "DialsMode", "0"},
                          {kTagWetLockMenu, 1, "WetLock", "1"},
                          {kTagVisSelectionMenu, 1, "IRVisSelectionMode", "1"}};
    for (const Case& c : cases) {
        choose(*editor, c.tag, {c.entry});
        EXPECT_EQ(extract_data_from_registry_string(c.preference), c.stored) << c.preference;
        EXPECT_EQ(editor->control(c.tag)->getValue(), static_cast<float>(c.entry)) << c.preference;
    }
    EXPECT_TRUE(editor->auto_pair);
    EXPECT_EQ(editor->getKnobMode(), 0);
}

} // namespace
