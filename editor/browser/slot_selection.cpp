/*
 * Stores IR file paths chosen through the browser's load radios, a slot's open panel, a step
 * through the folder or a file dropped on the display, then asks the engine to reload the slot.
 * Every route goes through write_slot_path, which refuses a path too long for the program field
 * and shows a message box instead of storing it. A slot's reload command is sent only after its
 * path has been stored. In true stereo with auto-pairing, loading IR1-A also looks for a partner
 * file and stores it as IR1-B.
 */
#include "editor/browser/slot_selection.h"

#include "editor/browser/file_name_rules.h"
#include "platform/file_panels.h"
#include "platform/notice_queue.h"
#include "plugin/ir_export.h"
#include "plugin/effect_constants.h"
#include "plugin/plugin_programs.h"
#include "plugin/parameter_ids.h"

#include <cstring>

namespace browser {

namespace {

constexpr float kTrueStereo = 0.5f;
constexpr const char* kPanelFilter = "All Supported";
constexpr const char* kPanelTitle = "Select Impulse Response File (Wav, Aiff, SDIR)";

// Any IR1 topology value other than exactly 0.0 or 1.0 counts as true stereo, so 0.5 qualifies and
// 0.0 does not.
bool true_stereo(SlotEngine& engine) {
    const float topology = engine.get_parameter(plugin::kIRTplgy1);
    return topology != 0.0f && topology != 1.0f;
}

// The partner of the IR1-A file into IR1-B, with the command sent again.
bool pair_ir1_b(SlotEngine& engine) {
    // An empty result means there is no partner, and IR1-B is left untouched. After the partner is
    // stored, the reload command sent is IR1-A's.
    const std::string partner = check_for_file_pair_file(engine.slot_path(Slot::Ir1A));
    if (partner.empty() || !write_slot_path(engine, Slot::Ir1B, partner)) return false;
    engine.set_parameter(reload_command(Slot::Ir1A), 0.0f);
    return true;
}

// An empty path (a cancelled panel, or no file past either end of the folder) sends nothing, and
// so does a refused path.
bool send_path(SlotEngine& engine, Slot slot, const std::string& path) {
    if (path.empty() || !write_slot_path(engine, slot, path)) return false;
    engine.set_parameter(reload_command(slot), 0.0f);
    return true;
}

} // namespace

// Maps each slot to its own reload command.
int reload_command(Slot slot) {
    switch (slot) {
    case Slot::Ir1A:
        return plugin::kCommandReloadIr1A;
    case Slot::Ir1B:
        return plugin::kCommandReloadIr1B;
    case Slot::Ir2A:
        return plugin::kCommandReloadIr2A;
    case Slot::Ir2B:
        return plugin::kCommandReloadIr2B;
    }
    // Reached only for a value outside the four enumerators.
    return plugin::kCommandReloadIr1A;
}

bool fits_path_field(const std::string& path) {
    // The field needs a byte for the terminating NUL, so a path must be strictly shorter than
    // kPathSize. With 300 bytes, a path of 299 bytes fits and a path of 300 does not.
    return path.size() < VST_Plugin_Program::kPathSize;
}

bool write_slot_path(SlotEngine& engine, Slot slot, const std::string& path) {
    if (!fits_path_field(path)) {
        // With a 300-byte field, a 305-byte path reads "(305 bytes, at most 299): " followed by
        // the path.
        const std::string text = "The file path is too long to be stored (" + std::to_string(path.size()) +
                                 " bytes, at most " + std::to_string(VST_Plugin_Program::kPathSize - 1) +
                                 "): " + path;
        // The box is modal on the UI thread. Returning false leaves the slot's stored path as it
        // was.
        MessageBoxA(engine.owner_window(), text.c_str(), plugin::kCaption, 0);
        return false;
    }
    engine.store_slot_path(slot, path);
    return true;
}

RadioOutcome browser_radio_selection(SlotEngine& engine, bool side_b, bool radio_on,
                                     const std::string& row_path, bool auto_pair) {
    RadioOutcome outcome;
    const Slot slot = side_b ? Slot::Ir1B : Slot::Ir1A;
    // A click on side B is refused before anything is written or sent.
    if (side_b && !true_stereo(engine)) {
        outcome.turn_radio_off = true;
        return outcome;
    }
    // Length only matters when the radio was switched on, because switching off stores an empty
    // path. write_slot_path is called here just for its notice, since it refuses this path.
    if (radio_on && row_path.size() >= VST_Plugin_Program::kPathSize) {
        write_slot_path(engine, slot, row_path); // shows the notice
        outcome.turn_radio_off = true;
        return outcome;
    }
    // IR1 is switched on even when the click empties the slot.
    engine.set_parameter(plugin::kIROnOff1, 1.0f);
    // This write cannot be refused: the path is either empty or already checked above, so the
    // reload command always follows a stored path.
    write_slot_path(engine, slot, radio_on ? row_path : std::string());
    engine.set_parameter(reload_command(slot), 0.0f);
    // Pairing applies only to side A, and refresh_rows becomes true only when a partner was
    // actually stored.
    if (!side_b && auto_pair && true_stereo(engine)) outcome.refresh_rows = pair_ir1_b(engine);
    return outcome;
}

bool reload_slot_from_panel(SlotEngine& engine, Slot slot) {
    // Kept in a local so that the pointer from c_str stays valid for the whole panel call.
    const std::string folder = engine.ir_folder();
    const std::string chosen =
        get_ir_file_name_to_load(nullptr, kPanelFilter, engine.owner_window(), folder.c_str(), kPanelTitle);
    return send_path(engine, slot, chosen);
}

bool step_slot_file(SlotEngine& engine, Slot slot, bool next) {
    // At either end of the folder the step yields an empty path, so nothing is sent.
    return send_path(engine, slot, plugin::render::step_audio_file(engine.slot_path(slot), next));
}

bool load_dropped_ir1_file(SlotEngine& engine, const std::string& path, bool auto_pair) {
    if (!fits_path_field(path)) {
        // Called only to show the too-long notice, since it refuses this path and stores nothing.
        write_slot_path(engine, Slot::Ir1A, path); // shows the notice
        return false;
    }
    // IR1 is switched on before the path is sent, as a radio click does.
    engine.set_parameter(plugin::kIROnOff1, 1.0f);
    // This cannot be refused after the length check above, so its result is not needed.
    send_path(engine, Slot::Ir1A, path);
    // The pairing result is ignored here, and the browser rows are not refreshed.
    if (auto_pair && true_stereo(engine)) pair_ir1_b(engine);
    return true;
}

} // namespace browser
