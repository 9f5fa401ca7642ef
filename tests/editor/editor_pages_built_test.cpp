// The editor with its pages built: the controls the binding and the dispatch reach through the
// editor, and the presets commands that depend on what was built.
#include "editor/browser/file_browser.h"
#include "editor/browser/file_browser_page.h"
#include "editor/converters/editor_string_conversions_unicode.h"
#include "editor/pages/builders/tab_view_ext1.h"
#include "plugin/parameter_ids.h"
#include "effect_probe.h"
#include "editor_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace VSTGUI;
using namespace edtest;

TEST_F(EditorFixture, PagesFillTheEditorsSlots) {
    open();
    for (long tag : {1L, 4L, 7L, 23L, 26L, 388L, 496L, 505L, 522L, 566L, 333L, 341L, 583L, 585L, 587L, 641L,
                     736L, 797L, 841L})
        EXPECT_NE(editor->control(tag), nullptr) << tag;
    EXPECT_TRUE(editor->control(4)->isTypeOf("CMovieBitmap"))
        << "the topology indicator; the menu has a member";
    EXPECT_NE(editor->ir1_topology_menu, nullptr);
    EXPECT_NE(editor->ir1a_label, nullptr);
    EXPECT_NE(editor->vu_meter_left, nullptr);
    EXPECT_NE(editor->ir1_busy_lamps[0], nullptr);
    EXPECT_NE(editor->ir1_busy_lamps[1], nullptr);
    EXPECT_NE(editor->settings_busy_lamp, nullptr);
    EXPECT_NE(editor->compact_program_menu, nullptr);
    EXPECT_NE(editor->ir1_band_mode_labels[4], nullptr);
    EXPECT_TRUE(editor->main_tab_view->isTypeOf("CTabView"));
    EXPECT_NE(dynamic_cast<CTabView_ext1*>(editor->main_tab_view), nullptr);
}

TEST_F(EditorFixture, MainTabsSwitchTheDisplayAndAreRemembered) {
    open();
    editor->main_tab_view->selectTab(1);
    EXPECT_EQ(editor->vis_panel->display_mode(), 2);
    EXPECT_EQ(qvtest::probe(effect()).editor_default_view, 1);
    editor->main_tab_view->selectTab(2);
    EXPECT_EQ(editor->vis_panel->display_mode(), 2);
    editor->main_tab_view->selectTab(0);
    EXPECT_EQ(editor->vis_panel->display_mode(), 1);
    EXPECT_EQ(qvtest::probe(effect()).editor_default_view, 0);
}

TEST_F(EditorFixture, CompactBarProgramsFollowItsBankEntries) {
    open();
    COptionMenu* menu = editor->compact_program_menu;
    ASSERT_EQ(menu->getNbEntries(), 52);
    user_sets(menu, 4 + 5);
    EXPECT_EQ(effect().getProgram(), 5);
    user_sets(menu, 51);
    EXPECT_EQ(effect().getProgram(), 47);
}

// The compact bar's program entries follow a rename and a bank a host loads, and its name
// label follows a rename at once, without another program being selected.
TEST_F(EditorFixture, CompactBarFollowsRenamesAndBankLoads) {
    open();
    COptionMenu* menu = editor->compact_program_menu;
    CTextLabel* label = editor->compact_program_name;
    ASSERT_NE(label, nullptr);
    const auto program_entry = [&](int program) { return std::string(menu->getEntryText(4 + program)); };
    effect().setProgram(2);
    editor->idle();

    char renamed[] = "Renamed Hall";
    effect().setProgramName(renamed);
    editor->idle();
    EXPECT_EQ(program_entry(2), "3: Renamed Hall");
    EXPECT_STREQ(label->getText(), "Renamed Hall");

    // A bank whose programs all have other names, as a host restores it.
    void* data = nullptr;
    const int size = effect().getChunk(&data, false);
    std::vector<unsigned char> bank(static_cast<const unsigned char*>(data),
                                    static_cast<const unsigned char*>(data) + size);
    for (int p = 0; p < plugin::kNumPrograms; ++p) {
        const std::string name = "Bank " + std::to_string(p);
        char* field = reinterpret_cast<char*>(bank.data()) + p * VST_Plugin_Program::kSize;
        std::fill(field, field + VST_Plugin_Program::kNameSize, '\0');
        std::copy(name.begin(), name.end(), field);
    }
    ASSERT_EQ(effect().setChunk(bank.data(), static_cast<int>(bank.size()), false), 1);
    editor->idle();
    for (int p = 0; p < plugin::kNumPrograms; ++p)
        EXPECT_EQ(program_entry(p), std::to_string(p + 1) + ": Bank " + std::to_string(p));
    EXPECT_STREQ(label->getText(), ("Bank " + std::to_string(effect().getProgram())).c_str());
}

TEST_F(EditorFixture, TypedProgramNameIsBounded) {
    open();
    auto* field = editor->control_as<CTextEdit>(editor::kTagProgramName);
    ASSERT_NE(field, nullptr);
    field->setText("A name far longer than the twenty-three bytes");
    editor->valueChanged(field);
    EXPECT_STREQ(program().name(), "A name far longer than ");
}

} // namespace

// A typed value box (pre-delay, decay) shows its value formatted after Return and follows every
// later change of its parameter: a knob drag, the host.
TEST_F(EditorFixture, ATypedValueBoxShowsTheFormattedValueAndFollowsItsParameter) {
    open();
    // The length of the default IR, which a decay change prepares again.
    qvtest::probe(effect()).ir1_length_ms = 1000;
    editor->main_tab_view->selectTab(0);
    struct Case {
        long field;
        int index;
        const char* typed;
        const char* shown;
        float knob;
        float shown_after_knob_ms;
    };
    const Case cases[] = {{496, plugin::kPreDelay1, "0.1", "0.100s", 0.335f, 167.5f},
                          {501, plugin::kDecay1, "0.5", "0.500s", 0.7f, 0.49f * 1000.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        auto* field = editor->control_as<CTextEdit>(c.field);
        ASSERT_NE(field, nullptr);
        CPoint where(field->size.left + 4, field->size.top + 4);
        field->localToFrame(where);
        editor->frame_if_open()->onMouseDown(where, kLButton);
        ASSERT_TRUE(field->isEditing());
        for (char ch : std::string(c.typed)) {
            VSTGUI::VstKeyCode key{ch, 0, 0};
            editor->onKeyDown(key);
        }
        VSTGUI::VstKeyCode enter{0, VKEY_RETURN, 0};
        editor->onKeyDown(enter);
        editor->idle();
        EXPECT_EQ(field->shownText(), c.shown);

        user_sets(editor->control(c.index), c.knob);
        editor->idle();
        char text[64];
        string_convert_length_ms(c.shown_after_knob_ms, text);
        EXPECT_EQ(field->shownText(), text);
        effect().setParameter(c.index, 0.0f); // the host
        editor->idle();
        string_convert_length_ms(0.0f, text);
        EXPECT_EQ(field->shownText(), text);
    }
}

// Keys as Ardour 7.3 hands them over (effEditKeyDown without modifier bits, Control's own press
// and release as keys of their own): Ctrl+A selects the text of the name field and of a value
// box, a Control chord types nothing, and the next key replaces the selection.
TEST_F(EditorFixture, ControlSentAsAKeyOfItsOwnSelectsAFieldsTextAndTypesNothing) {
    open();
    constexpr vst::intptr kVstKeyControl = 55; // VKEY_CONTROL of the VST 2 key codes
    AEffect* record = effect().getAeffect();
    auto key = [&](vst::int32 opcode, vst::int32 character, vst::intptr virt = 0) {
        record->dispatcher(record, opcode, character, virt, nullptr, 0.0f);
    };
    struct Case {
        int tab; // of the lower tab view, or -1 for the main one's first
        long tag;
    };
    for (const Case c : {Case{1, editor::kTagProgramName}, Case{-1, editor::kTagIr1FieldPreDelay}}) {
        SCOPED_TRACE(c.tag);
        if (c.tab >= 0)
            editor->lower_tab_view->selectTab(c.tab);
        else
            editor->main_tab_view->selectTab(0);
        auto* field = editor->control_as<CTextEdit>(c.tag);
        ASSERT_NE(field, nullptr);
        CPoint where(field->size.left + 4, field->size.top + 4);
        field->localToFrame(where);
        editor->frame_if_open()->onMouseDown(where, kLButton);
        ASSERT_TRUE(field->isEditing());
        const std::string before = field->editText();
        ASSERT_FALSE(before.empty());
        key(vst::effEditKeyDown, 0, kVstKeyControl);
        key(vst::effEditKeyDown, 'a');
        key(vst::effEditKeyUp, 'a');
        key(vst::effEditKeyDown, 'x');
        key(vst::effEditKeyUp, 'x');
        key(vst::effEditKeyUp, 0, kVstKeyControl);
        EXPECT_EQ(field->editText(), before) << "a Control chord typed its letter";
        EXPECT_EQ(field->selectedText(), before);
        key(vst::effEditKeyDown, '7');
        EXPECT_EQ(field->editText(), "7");
        VSTGUI::VstKeyCode escape{0, VKEY_ESCAPE, 0};
        editor->onKeyDown(escape);
    }
}

// A click on the text of the 17th program line, through the frame, selects program 16.
TEST_F(EditorFixture, ClickingAProgramLineSelectsItsProgram) {
    open();
    editor->lower_tab_view->selectTab(1); // Presets
    CControl* line = editor->control(editor::kTagProgramLineFirst + 16);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isTypeOf("CTextClickableLabel"));
    CPoint where(line->size.left + 20, line->size.top + line->size.height() / 2);
    line->localToFrame(where);
    EXPECT_EQ(editor->frame_if_open()->getViewAt(where, true), line);
    editor->frame_if_open()->onMouseDown(where, kLButton);
    EXPECT_EQ(effect().getProgram(), 16);
}

// Every page as the window shows it (each main page with each band page and each lower page,
// then the compact window): nothing lies over a control that reports a change.
TEST_F(EditorFixture, NothingLiesOverAReportingControlOnAnyShownPage) {
    open();
    for (long main = 0; main < editor->main_tab_view->getNbTabs(); ++main)
        for (long band = 0; band < editor->eq_band_tab_view->getNbTabs(); ++band)
            for (long lower = 0; lower < editor->lower_tab_view->getNbTabs(); ++lower) {
                editor->main_tab_view->selectTab(main);
                editor->eq_band_tab_view->selectTab(band);
                editor->lower_tab_view->selectTab(lower);
                expect_no_overlap(*editor->frame_if_open(), "tabs " + std::to_string(main) + "/" +
                                                                std::to_string(band) + "/" +
                                                                std::to_string(lower));
            }
    editor->lower_pane_hidden = true; // the compact program bar instead of the lower pane
    editor->do_resize_ui();
    for (long main = 0; main < editor->main_tab_view->getNbTabs(); ++main) {
        editor->main_tab_view->selectTab(main);
        expect_no_overlap(*editor->frame_if_open(), "compact window, tab " + std::to_string(main));
    }
}

// The compact bar's BROWSER button takes a click anywhere on it, also where the program name
// label's area reaches (a view that reports nothing leaves the click to the control below).
TEST_F(EditorFixture, TheCompactBarsBrowserButtonTakesClicksAcrossItsWidth) {
    fx.set("HideLowerPane", "1");
    open();
    ASSERT_EQ(editor->frame_if_open()->size.height(), 423);
    CControl* show = editor->compact_show_button;
    ASSERT_NE(show, nullptr);
    for (CCoord x : {show->size.left + 2, show->size.right - 2}) {
        editor->lower_pane_hidden = true;
        editor->do_resize_ui();
        CPoint where(x, show->size.top + show->size.height() / 2);
        editor->frame_if_open()->onMouseDown(where, kLButton);
        CPoint up = where;
        editor->frame_if_open()->onMouseUp(up, kLButton);
        EXPECT_FALSE(editor->lower_pane_hidden) << x;
        EXPECT_EQ(editor->frame_if_open()->size.height(), 731) << x;
    }
}

// The compact bar's name ends beside the program menu's box (over the menu's clear left part)
// whatever its length, and a name wider than the room stops at the BROWSER button's edge: the
// button looks the same with it.
TEST_F(EditorFixture, TheCompactBarsNameEndsAtTheMenuAndStopsAtTheBrowserButton) {
    fx.set("HideLowerPane", "1");
    open();
    CFrame& frame = *editor->frame_if_open();
    const CRect button = editor->compact_show_button->size;
    const CRect menu = editor->compact_program_menu->size;
    constexpr CCoord kMenuClear = 20; // the menu image's left part, left clear for the name's end
    const CCoord top = button.top, bottom = button.bottom, left = button.left, right = menu.left + kMenuClear;
    const auto pixels = [&](const char* name) {
        char text[32] = {};
        std::snprintf(text, sizeof text, "%s", name);
        effect().setProgramName(text);
        editor->idle();
        frame.render();
        std::vector<std::uint32_t> out;
        for (CCoord y = top; y < bottom; ++y)
            for (CCoord x = left; x < right; ++x) {
                const CColor c = frame.getPixel(x, y);
                out.push_back(static_cast<std::uint32_t>(c.red << 16 | c.green << 8 | c.blue));
            }
        return out;
    };
    // How many columns of [from, to) differ between two renders.
    const auto columns_differing = [&](const auto& a, const auto& b, CCoord from, CCoord to) {
        int count = 0;
        for (CCoord x = from; x < to; ++x)
            for (CCoord y = 0; y < bottom - top; ++y) {
                const auto i = static_cast<std::size_t>(y * (right - left) + (x - left));
                if (a[i] != b[i]) {
                    ++count;
                    break;
                }
            }
        return count;
    };
    const auto empty = pixels(""), short_name = pixels("Hall"), long_name = pixels("WWWWWWWWWWWWWWWWWWWWWWW");
    EXPECT_GT(columns_differing(empty, short_name, menu.left, right), 0) << "the name ends off its menu";
    EXPECT_GT(columns_differing(empty, long_name, button.right, button.right + 8), 0);
    EXPECT_EQ(columns_differing(empty, long_name, left, button.right), 0) << "the name draws over the button";
}

// The pages' own texts and images where they are the system's: the IR EQ page on image 153,
// the browser's parent row "Parent Directory".
TEST_F(EditorFixture, PageImagesAndTextsAreTheSystems) {
    open();
    auto* eq_page = dynamic_cast<CViewContainer*>(editor->main_tab_view->getTabView(1));
    ASSERT_NE(eq_page, nullptr);
    ASSERT_NE(eq_page->getBackground(), nullptr);
    EXPECT_EQ(eq_page->getBackground()->getResourceId(), 153);
    ASSERT_NE(editor->file_browser->page(), nullptr);
    EXPECT_STREQ(editor->file_browser->page()->parent_row->getText(), "Parent Directory");
}

// A file button is one command per click: it does not stay lit.
TEST_F(EditorFixture, FileButtonsAreLitOnlyWhilePressed) {
    open();
    for (long tag : {309L, 310L, 311L, 312L}) {
        CControl* button = editor->control(tag);
        ASSERT_NE(button, nullptr) << tag;
        if (tag == 310) continue; // the open panel (headless: cancelled)
        user_sets(button, 1.0f);
        EXPECT_EQ(button->getValue(), 0.0f) << tag;
    }
}
