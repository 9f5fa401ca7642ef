// Delay note values (menu positions both ways) and tempo fields, and the command menus of the
// unbuilt pages applied to a program with the engine's clipboards.
#include "editor/unbuilt_pages/delay_notes.h"
#include "editor/unbuilt_pages/program_menus.h"
#include "plugin/plugin_programs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace unbuilt_pages;

TEST(DelayNotes, MenuPositionOfEveryStoredNoteValue) {
    const struct {
        int numerator, denominator;
        unsigned position;
    } cases[] = {{1, 64, 0}, {1, 32, 1},   {1, 16, 2},   {2, 16, 3},   {3, 16, 4},
                 {8, 16, 9}, {10, 16, 10}, {12, 16, 11}, {14, 16, 12}, {16, 16, 13},
                 {9, 16, 0}, {11, 16, 0},  {15, 16, 0},  {1, 8, 0},    {2, 8, 0},
                 {0, 0, 0},  {-3, 16, 0},  {17, 16, 0},  {1, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(delay_menu_index(c.numerator, c.denominator), c.position)
            << c.numerator << "/" << c.denominator;
}

TEST(DelayNotes, EachPositionStoresTheNoteValueThatShowsIt) {
    for (long position = 0; position < kNoteValues; ++position) {
        const NoteValue note = note_value_at(position);
        EXPECT_EQ(delay_menu_index(note.numerator, note.denominator), static_cast<unsigned>(position));
    }
    // "1/8     " stores two sixteenths, not one eighth.
    EXPECT_STREQ(kNoteValueEntries[3], "1/8     ");
    EXPECT_EQ(note_value_at(3).numerator, 2);
    EXPECT_EQ(note_value_at(3).denominator, 16);
    EXPECT_EQ(note_value_at(14).numerator, 1);
    EXPECT_EQ(note_value_at(-1).denominator, 1);
}

TEST(DelayNotes, TempoFieldAppliesATypedTempoAboveZeroElseTheStoredOne) {
    const struct {
        const char* typed;
        bool lock;
        float applied;
    } cases[] = {{"90", false, 90.f},   {"90.5 bpm", false, 90.5f}, {"", false, 120.f},
                 {"abc", false, 120.f}, {"0", false, 120.f},        {"-60", false, 120.f},
                 {"nan", false, 120.f}, {"inf", false, 120.f},      {"250", false, 250.f},
                 {"90", true, 120.f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(tempo_to_apply(c.typed, c.lock, 120.f), c.applied)
            << c.typed << (c.lock ? " locked" : "");
}

struct ProgramMenus : ::testing::Test {
    VST_Plugin_Program program;
    VST_Plugin_Program_Chorus_Scratch chorus;
    VST_Plugin_Program_Delay_Scratch delay;
    void choose(std::span<const MenuEntry> menu, long entry) {
        apply_program_action(menu_action(menu, entry), program, chorus, delay);
    }
};

TEST_F(ProgramMenus, ChorusClipboardCopiesBetweenUnits) {
    for (int k = 0; k < 8; ++k)
        program.set_parameter(238 + k,
                              0.1f * static_cast<float>(k + 1)); // the master chorus, on/off included
    const VST_Plugin_Program before = program;
    choose(kChorusClipboardMenu, 4); // paste to IR1 before any copy
    EXPECT_EQ(std::memcmp(program.bytes(), before.bytes(), VST_Plugin_Program::kSize), 0);
    choose(kChorusClipboardMenu, 0); // copy post
    choose(kChorusClipboardMenu, 4); // paste to IR1
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ(program.get_parameter(246 + k), program.get_parameter(238 + k)) << k;
    choose(kChorusClipboardMenu, 9); // reset IR1 chorus
    EXPECT_FLOAT_EQ(program.get_parameter(246), VST_Plugin_Program().get_parameter(246));
}

TEST_F(ProgramMenus, DelayClipboardAndResets) {
    program.set_parameter(293, 0.3f); // IR2 delay dry
    choose(kDelayClipboardMenu, 2);   // copy IR2
    choose(kDelayClipboardMenu, 3);   // paste to post
    EXPECT_FLOAT_EQ(program.get_parameter(263), 0.3f);
    choose(kDelayClipboardMenu, 7); // reset all delays
    EXPECT_FLOAT_EQ(program.get_parameter(263), VST_Plugin_Program().get_parameter(263));
    EXPECT_FLOAT_EQ(program.get_parameter(293), VST_Plugin_Program().get_parameter(293));
}

TEST_F(ProgramMenus, SeparatorsAndEntriesOutsideTheMenuChangeNothing) {
    program.set_parameter(0, 0.9f);
    const VST_Plugin_Program before = program;
    for (long entry : {6L, 11L, 13L, -1L})
        choose(kChorusClipboardMenu, entry);
    choose(kIr2SettingsMenu, 4);
    choose(kMixerResetMenu, 1);
    EXPECT_EQ(std::memcmp(program.bytes(), before.bytes(), VST_Plugin_Program::kSize), 0);
}

TEST_F(ProgramMenus, ResetProgramLeavesTheProgramUnnamed) {
    program.set_parameter(0, 0.9f);
    choose(kPostEqResetMenu, 2);
    EXPECT_STREQ(program.name(), "");
    EXPECT_FLOAT_EQ(program.get_parameter(0), VST_Plugin_Program().get_parameter(0));
}

TEST_F(ProgramMenus, Ir2SettingsMenuCopiesIr2ToIr1AndResetsMixer) {
    program.set_parameter(121, 0.4f); // PreDelay2
    choose(kIr2SettingsMenu, 0);
    EXPECT_FLOAT_EQ(program.get_parameter(11), 0.4f); // PreDelay1
    program.set_parameter(102, 0.9f);
    choose(kMixerResetMenu, 0);
    EXPECT_FLOAT_EQ(program.get_parameter(102), VST_Plugin_Program().get_parameter(102));
    EXPECT_EQ(kIr2SettingsMenu.size(), 11u);
    EXPECT_STREQ(kIr2SettingsMenu[8].text, "Reset IR2 settings: EQ only");
}

} // namespace
