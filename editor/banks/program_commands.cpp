/*
 * Carries out the presets page's commands on single programs: choosing, renaming, and copying,
 * pasting, clearing and swapping whole records. Every record copy goes through copy_record, which
 * turns the source record into bytes with the chunk codec and stores those bytes into the target.
 * Changes to stored records run inside the effect's edit_current_program or edit_program
 * callbacks. After a record changes, select_and_rename selects the program again, renames it to
 * itself and asks the host once to update its display.
 */
#include "editor/banks/program_commands.h"

#include "plugin/chunk_codec.h"
#include "editor/frame/effect_for_editor.h"
#include "plugin/effect_constants.h"

#include <algorithm>

namespace editor::banks {
namespace {

constexpr const char* kClearQuestion = "Are you sure you wish to clear the current preset?";
// The dialog type passed to MessageBoxA; clear_program goes on only when the box returns 1.
constexpr int kQuestion = 1;

// True for bytes of the form 10xxxxxx, the trailing bytes of a UTF-8 multi-byte sequence.
bool continuation_byte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

void select_and_rename(EffectForEditor& engine, int program) {
    engine.select_program(program);
    rename_current_to_itself(engine);
    engine.update_host_display();
}

} // namespace

std::array<char, VST_Plugin_Program::kNameSize> bounded_program_name(std::string_view typed) {
    std::array<char, VST_Plugin_Program::kNameSize> name{};
    // With 23 bytes allowed, a 24-byte text whose last character takes bytes 22 and 23 starts at
    // length 23; byte 23 is a continuation byte, so the cut backs off to 22 and the character is
    // dropped whole.
    std::size_t length = std::min(typed.size(), kProgramNameBytes);
    // Back off to the start of a character when the cut falls inside one.
    if (length < typed.size())
        while (length > 0 && continuation_byte(typed[length]))
            --length;
    // The zeroed array keeps at least its last byte 0, so the result is always NUL-terminated.
    std::copy_n(typed.begin(), length, name.begin());
    return name;
}

void choose_program(EffectForEditor& engine, int program) {
    if (program < 0 || program >= engine.program_count()) return;
    engine.select_program(program);
    engine.update_host_display();
}

void rename_current_to_itself(EffectForEditor& engine) {
    std::array<char, VST_Plugin_Program::kNameSize> name{};
    const VST_Plugin_Program current = engine.program_record(engine.current_program());
    // Only the name's 23 bytes are copied, so the local array's last byte stays NUL even when the
    // record's own name has none.
    std::copy_n(current.name(), kProgramNameBytes, name.begin());
    engine.set_program_name(name.data());
}

void rename_current(EffectForEditor& engine, std::string_view typed) {
    auto name = bounded_program_name(typed);
    engine.set_program_name(name.data());
    engine.update_host_display();
}

void copy_record(VST_Plugin_Program& to, const VST_Plugin_Program& from) {
    std::array<unsigned char, VST_Plugin_Program::kSize> bytes;
    plugin::chunk::load_record_bytes(from, bytes.data());
    plugin::chunk::store_record_bytes(to, bytes.data());
}

void copy_program(EffectForEditor& engine, VST_Plugin_Program& clipboard) {
    copy_record(clipboard, engine.program_record(engine.current_program()));
}

void paste_program(EffectForEditor& engine, const VST_Plugin_Program& clipboard) {
    // The clipboard is written into the record inside the effect's edit callback, never directly
    // into the selected program.
    engine.edit_current_program([&](VST_Plugin_Program& r) { copy_record(r, clipboard); });
    select_and_rename(engine, engine.current_program());
}

bool clear_program(EffectForEditor& engine) {
    // A declined question returns before the record is touched.
    if (MessageBoxA(engine.owner_window(), kClearQuestion, plugin::kCaption, kQuestion) != 1) return false;
    engine.edit_current_program([](VST_Plugin_Program& r) { r.reset(); });
    select_and_rename(engine, engine.current_program());
    return true;
}

void swap_programs(EffectForEditor& engine, int k) {
    if (k < 0 || k >= plugin::kNumPrograms) return;
    const int former = engine.current_program();
    // Both records are read into locals before either edit, so the second edit copies program
    // `former`'s original record rather than the one just overwritten.
    const VST_Plugin_Program held = engine.program_record(former);
    const VST_Plugin_Program other = engine.program_record(k);
    engine.edit_program(former, [&](VST_Plugin_Program& r) { copy_record(r, other); });
    engine.edit_program(k, [&](VST_Plugin_Program& r) { copy_record(r, held); });
    // Program k is selected first and `former` last, so the host is updated for both and the
    // current program ends as it was before the swap.
    select_and_rename(engine, k);
    select_and_rename(engine, former);
}

} // namespace editor::banks
