#include "editor/banks/program_commands.h"

#include "plugin/chunk_codec.h"
#include "plugin/effect/effect.h"

#include <algorithm>
#include <mutex>

namespace editor::banks {
namespace {

constexpr const char* kClearQuestion = "Are you sure you wish to clear the current preset?";
constexpr int kQuestion = 1;

bool continuation_byte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

void select_and_rename(VST_Plugin& engine, int program) {
    engine.setProgram(program);
    rename_current_to_itself(engine);
    engine.updateDisplay();
}

} // namespace

std::array<char, VST_Plugin_Program::kNameSize> bounded_program_name(std::string_view typed) {
    std::array<char, VST_Plugin_Program::kNameSize> name{};
    std::size_t length = std::min(typed.size(), kProgramNameBytes);
    // Back off to the start of a character when the cut falls inside one.
    if (length < typed.size())
        while (length > 0 && continuation_byte(typed[length]))
            --length;
    std::copy_n(typed.begin(), length, name.begin());
    return name;
}

void rename_current_to_itself(VST_Plugin& engine) {
    std::array<char, VST_Plugin_Program::kNameSize> name{};
    std::copy_n(engine.current().name(), kProgramNameBytes, name.begin());
    engine.setProgramName(name.data());
}

void rename_current(VST_Plugin& engine, std::string_view typed) {
    auto name = bounded_program_name(typed);
    engine.setProgramName(name.data());
    engine.updateDisplay();
}

void copy_record(VST_Plugin_Program& to, const VST_Plugin_Program& from) {
    std::array<unsigned char, VST_Plugin_Program::kSize> bytes;
    plugin::chunk::load_record_bytes(from, bytes.data());
    plugin::chunk::store_record_bytes(to, bytes.data());
}

void copy_program(VST_Plugin& engine, VST_Plugin_Program& clipboard) {
    std::lock_guard lock(engine.ir_computation_lock);
    copy_record(clipboard, engine.current());
}

void paste_program(VST_Plugin& engine, const VST_Plugin_Program& clipboard) {
    {
        std::lock_guard lock(engine.ir_computation_lock);
        copy_record(engine.current(), clipboard);
    }
    select_and_rename(engine, engine.getProgram());
}

bool clear_program(VST_Plugin& engine) {
    if (MessageBoxA(engine.owner_handle, kClearQuestion, plugin::kCaption, kQuestion) != 1) return false;
    {
        std::lock_guard lock(engine.ir_computation_lock);
        engine.current().reset();
    }
    select_and_rename(engine, engine.getProgram());
    return true;
}

void swap_programs(VST_Plugin& engine, int k) {
    if (k < 0 || k >= plugin::kNumPrograms) return;
    const int former = engine.getProgram();
    {
        std::lock_guard lock(engine.ir_computation_lock);
        VST_Plugin_Program held;
        copy_record(held, engine.current());
        copy_record(engine.current(), engine.program(k));
        copy_record(engine.program(k), held);
    }
    select_and_rename(engine, k);
    select_and_rename(engine, former);
}

} // namespace editor::banks
