/*
 * Turns a chosen entry of a command menu into a ProgramAction and carries it out on the current
 * program record or on one of the engine's two clipboards. menu_action maps an entry number to its
 * action, giving None for separators and out-of-range numbers, and apply_program_action does
 * nothing for None, so a caller can pass any menu index straight through.
 */
#include "editor/unbuilt_pages/program_menus.h"

#include "plugin/plugin_programs.h"

namespace unbuilt_pages {

ProgramAction menu_action(std::span<const MenuEntry> menu, long entry) {
    // The sign test must come first: casting a negative entry to size_t would wrap to a huge value
    // and look in range only by accident. Example: entry 4 of kIr2SettingsMenu is "-", giving
    // None; entry 11 or -1 also gives None.
    if (entry < 0 || static_cast<std::size_t>(entry) >= menu.size()) return ProgramAction::None;
    return menu[static_cast<std::size_t>(entry)].action;
}

// Copy actions read from `p` into a clipboard and paste actions write from a clipboard into `p`,
// so only copies leave the program unchanged.
void apply_program_action(ProgramAction action, VST_Plugin_Program& p,
                          VST_Plugin_Program_Chorus_Scratch& chorus,
                          VST_Plugin_Program_Delay_Scratch& delay) {
    using A = ProgramAction;
    switch (action) {
    case A::None:
        return;
    case A::PushIr2ToIr1:
        return p.push_ir2_to_ir1();
    case A::PushIr2ToIr1ExceptEqChorusDelay:
        return p.push_ir2_to_ir1_except_eq_and_chorus_and_delay();
    case A::PushIr2ToIr1ExceptMixer:
        return p.push_ir2_to_ir1_except_mixer();
    case A::PushIr2ToIr1ExceptEqChorusDelayMixer:
        return p.push_ir2_to_ir1_except_eq_and_chorus_and_delay_and_mixer();
    case A::ResetIr2:
        return p.reset_ir2();
    case A::ResetIr2ExceptEqChorusDelay:
        return p.reset_ir2_except_eq_and_chorus_and_delay();
    case A::ResetIr2ExceptEqChorusDelayMixer:
        return p.reset_ir2_except_eq_and_chorus_and_delay_and_mixer();
    case A::ResetIr2Eq:
        return p.reset_ir2_eq();
    case A::ResetPostEq:
        return p.reset_post_eq();
    case A::ResetMixer:
        return p.reset_mixer();
    case A::CopyPostChorus:
        return chorus.copy_from_post(&p);
    case A::CopyIr1Chorus:
        return chorus.copy_from_ir1(&p);
    case A::CopyIr2Chorus:
        return chorus.copy_from_ir2(&p);
    case A::PastePostChorus:
        return chorus.paste_to_post(&p);
    case A::PasteIr1Chorus:
        return chorus.paste_to_ir1(&p);
    case A::PasteIr2Chorus:
        return chorus.paste_to_ir2(&p);
    // The three sections are reset in turn: post, then IR1, then IR2.
    case A::ResetAllChoruses:
        p.reset_chorus_post();
        p.reset_chorus_ir1();
        return p.reset_chorus_ir2();
    case A::ResetPostChorus:
        return p.reset_chorus_post();
    case A::ResetIr1Chorus:
        return p.reset_chorus_ir1();
    case A::ResetIr2Chorus:
        return p.reset_chorus_ir2();
    case A::CopyPostDelay:
        return delay.copy_from_post(&p);
    case A::CopyIr1Delay:
        return delay.copy_from_ir1(&p);
    case A::CopyIr2Delay:
        return delay.copy_from_ir2(&p);
    case A::PastePostDelay:
        return delay.paste_to_post(&p);
    case A::PasteIr1Delay:
        return delay.paste_to_ir1(&p);
    case A::PasteIr2Delay:
        return delay.paste_to_ir2(&p);
    case A::ResetAllDelays:
        p.reset_delay_master();
        p.reset_delay_ir1();
        return p.reset_delay_ir2();
    case A::ResetPostDelay:
        return p.reset_delay_master();
    case A::ResetIr1Delay:
        return p.reset_delay_ir1();
    case A::ResetIr2Delay:
        return p.reset_delay_ir2();
    case A::ResetProgram:
        p.reset();
        // Zeroing the first character empties the name after reset() has set every value to its
        // default.
        p.name()[0] = '\0'; // the menu leaves the program unnamed
        return;
    }
}

} // namespace unbuilt_pages
