// The presets page's commands on single programs: copy, paste, clear and swap through the
// editor's program clipboard, and program names. Records are copied and stored word by word
// through the effect's interface (paths under its path lock), so the audio thread may go on
// reading and the IR thread never sees a half-copied path. [UI]
#pragma once

#include "plugin/plugin_programs.h"

#include <array>
#include <string_view>

namespace editor {
class EffectForEditor;
}

namespace editor::banks {

constexpr std::size_t kProgramNameBytes = VST_Plugin_Program::kNameSize - 1; // 23

// A typed program name as the record holds it: at most 23 bytes, cut before a character that
// would not fit whole (never inside a UTF-8 sequence), NUL-terminated.
std::array<char, VST_Plugin_Program::kNameSize> bounded_program_name(std::string_view typed);

// A program chosen in the editor (the presets page's lines and radios, the compact bar's
// program menu, Previous and Next): selected, then the host asked once to update its display,
// so that it shows, records and sends back the chosen program's values. Every such choice
// goes through here; by the time the host is asked the effect holds none of its locks. A
// program out of range chooses nothing.
void choose_program(EffectForEditor& engine, int program);

// Sets the current program's name to itself, which refreshes the program lines and the host,
// through a local copy (never a copy of the field onto itself).
void rename_current_to_itself(EffectForEditor& engine);

// Names the current program after a typed text (bounded as above) and updates the host.
void rename_current(EffectForEditor& engine, std::string_view typed);

// "Copy": the current record into the clipboard.
void copy_program(EffectForEditor& engine, VST_Plugin_Program& clipboard);
// "Paste": the clipboard into the current record; the program is selected again, renamed to
// itself and the host's display updated.
void paste_program(EffectForEditor& engine, const VST_Plugin_Program& clipboard);
// "Clear": after the question, the current record's defaults; false when declined.
bool clear_program(EffectForEditor& engine);
// "Swap with" entry k: the current record and program k's change places through a local
// record (the clipboard is not touched); program k is selected and renamed, then the former
// program number again. k outside 0..47 does nothing.
void swap_programs(EffectForEditor& engine, int k);

// Copies one record into another word by word.
void copy_record(VST_Plugin_Program& to, const VST_Plugin_Program& from);

} // namespace editor::banks
