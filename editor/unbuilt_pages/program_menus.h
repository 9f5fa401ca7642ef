// The command menus of the unbuilt pages as data: each entry's text and what it does to the
// current program (IR2 settings 326, post-EQ reset 331, mixer reset 332, chorus clipboard 329,
// delay clipboard 330). The editor's dispatch looks the chosen entry up, applies it, then
// selects the current program again and refreshes the file browser; separators do nothing
// to the program but are followed by the same refresh.
//
// Threads: [UI] (the program record's fields are single atomic words).
#pragma once

#include <array>
#include <cstddef>
#include <span>

class VST_Plugin_Program;
class VST_Plugin_Program_Chorus_Scratch;
class VST_Plugin_Program_Delay_Scratch;

namespace unbuilt_pages {

enum class ProgramAction {
    None, // separators
    PushIr2ToIr1,
    PushIr2ToIr1ExceptEqChorusDelay,
    PushIr2ToIr1ExceptMixer,
    PushIr2ToIr1ExceptEqChorusDelayMixer,
    ResetIr2,
    ResetIr2ExceptEqChorusDelay,
    ResetIr2ExceptEqChorusDelayMixer,
    ResetIr2Eq,
    ResetPostEq,
    ResetMixer,
    CopyPostChorus,
    CopyIr1Chorus,
    CopyIr2Chorus,
    PastePostChorus,
    PasteIr1Chorus,
    PasteIr2Chorus,
    ResetAllChoruses,
    ResetPostChorus,
    ResetIr1Chorus,
    ResetIr2Chorus,
    CopyPostDelay,
    CopyIr1Delay,
    CopyIr2Delay,
    PastePostDelay,
    PasteIr1Delay,
    PasteIr2Delay,
    ResetAllDelays,
    ResetPostDelay,
    ResetIr1Delay,
    ResetIr2Delay,
    ResetProgram, // every value to its default and an empty name
};

struct MenuEntry {
    const char* text;
    ProgramAction action;
};

inline constexpr const char* kResetProgramText = "Reset Program: IR1, IR2, Choruses, Post EQ, Mixer";

inline constexpr std::array kIr2SettingsMenu = {
    MenuEntry{"Copy IR2 settings to IR1: everything", ProgramAction::PushIr2ToIr1},
    MenuEntry{"Copy IR2 settings to IR1: everything except EQ, delay and chorus",
              ProgramAction::PushIr2ToIr1ExceptEqChorusDelay},
    MenuEntry{"Copy IR2 settings to IR1: everything except Mixer", ProgramAction::PushIr2ToIr1ExceptMixer},
    MenuEntry{"Copy IR2 settings to IR1: everything except EQ, delay, chorus and mixer",
              ProgramAction::PushIr2ToIr1ExceptEqChorusDelayMixer},
    MenuEntry{"-", ProgramAction::None},
    MenuEntry{"Reset IR2 settings: everything", ProgramAction::ResetIr2},
    MenuEntry{"Reset IR2 settings: everything except EQ, delay and chorus",
              ProgramAction::ResetIr2ExceptEqChorusDelay},
    MenuEntry{"Reset IR2 settings: everything except EQ, delay, chorus and mixer",
              ProgramAction::ResetIr2ExceptEqChorusDelayMixer},
    MenuEntry{"Reset IR2 settings: EQ only", ProgramAction::ResetIr2Eq},
    MenuEntry{"-", ProgramAction::None},
    MenuEntry{kResetProgramText, ProgramAction::ResetProgram},
};

inline constexpr std::array kPostEqResetMenu = {
    MenuEntry{"Reset Post EQ", ProgramAction::ResetPostEq},
    MenuEntry{"-", ProgramAction::None},
    MenuEntry{kResetProgramText, ProgramAction::ResetProgram},
};

inline constexpr std::array kMixerResetMenu = {
    MenuEntry{"Reset Mixer", ProgramAction::ResetMixer},
    MenuEntry{"-", ProgramAction::None},
    MenuEntry{kResetProgramText, ProgramAction::ResetProgram},
};

inline constexpr std::array kChorusClipboardMenu = {
    MenuEntry{"Copy Post Chorus to clipboard", ProgramAction::CopyPostChorus},
    MenuEntry{"Copy IR1 Chorus to clipboard", ProgramAction::CopyIr1Chorus},
    MenuEntry{"Copy IR2 Chorus to clipboard", ProgramAction::CopyIr2Chorus},
    MenuEntry{"Paste to Post Chorus from clipboard", ProgramAction::PastePostChorus},
    MenuEntry{"Paste to IR1 Chorus from clipboard", ProgramAction::PasteIr1Chorus},
    MenuEntry{"Paste to IR2 Chorus from clipboard", ProgramAction::PasteIr2Chorus},
    MenuEntry{"-", ProgramAction::None},
    MenuEntry{"Reset All Choruses", ProgramAction::ResetAllChoruses},
    MenuEntry{"Reset Post Chorus", ProgramAction::ResetPostChorus},
    MenuEntry{"Reset IR1 Chorus", ProgramAction::ResetIr1Chorus},
    MenuEntry{"Reset IR2 Chorus", ProgramAction::ResetIr2Chorus},
    MenuEntry{"-", ProgramAction::None},
    MenuEntry{kResetProgramText, ProgramAction::ResetProgram},
};

inline constexpr std::array kDelayClipboardMenu = {
    MenuEntry{"Copy Post Delay to clipboard", ProgramAction::CopyPostDelay},
    MenuEntry{"Copy IR1 Delay to clipboard", ProgramAction::CopyIr1Delay},
    MenuEntry{"Copy IR2 Delay to clipboard", ProgramAction::CopyIr2Delay},
    MenuEntry{"Paste to Post Delay from clipboard", ProgramAction::PastePostDelay},
    MenuEntry{"Paste to IR1 Delay from clipboard", ProgramAction::PasteIr1Delay},
    MenuEntry{"Paste to IR2 Delay from clipboard", ProgramAction::PasteIr2Delay},
    MenuEntry{"-", ProgramAction::None},
    MenuEntry{"Reset All Delays", ProgramAction::ResetAllDelays},
    MenuEntry{"Reset Post Delay", ProgramAction::ResetPostDelay},
    MenuEntry{"Reset IR1 Delay", ProgramAction::ResetIr1Delay},
    MenuEntry{"Reset IR2 delay", ProgramAction::ResetIr2Delay},
    MenuEntry{"-", ProgramAction::None},
    MenuEntry{"Reset Program: IR1, IR2, Delays, Post EQ, Mixer", ProgramAction::ResetProgram},
};

// The entry texts of a menu, for its page table.
template <std::size_t N>
constexpr std::array<const char*, N> entry_texts(const std::array<MenuEntry, N>& menu) {
    std::array<const char*, N> texts{};
    for (std::size_t i = 0; i < N; ++i)
        texts[i] = menu[i].text;
    return texts;
}

// The action of entry `entry`; None outside the menu.
ProgramAction menu_action(std::span<const MenuEntry> menu, long entry);

// Carries out `action` on the current program with the engine's two clipboards.
void apply_program_action(ProgramAction action, VST_Plugin_Program& program,
                          VST_Plugin_Program_Chorus_Scratch& chorus_clipboard,
                          VST_Plugin_Program_Delay_Scratch& delay_clipboard);

} // namespace unbuilt_pages
