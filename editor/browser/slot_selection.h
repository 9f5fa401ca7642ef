// Choosing the files of an IR slot: the browser's load radios, the open panel of each slot
// file, the step to the previous or next file of the same folder, and a file dropped on the IR
// display. Each writes a path into the current program (under the effect's path lock, so the
// IR thread never reads a half-written field) and then sends the slot's reload command; a
// path that does not fit the 300-byte field is refused with a notice, never cut.
#pragma once

#include <string>

namespace browser {

enum class Slot { Ir1A, Ir1B, Ir2A, Ir2B };

// The reload command of a slot: 310, 314, 319, 323.
int reload_command(Slot slot);

// What slot selection needs of the engine. [UI]
class SlotEngine {
  public:
    virtual ~SlotEngine() = default;
    virtual float get_parameter(int index) = 0;
    // The engine's own setParameter: the host is not told.
    virtual void set_parameter(int index, float value) = 0;
    virtual std::string slot_path(Slot slot) = 0;
    // Stores a path that fits the field (under 300 bytes) in the current program.
    virtual void store_slot_path(Slot slot, const std::string& path) = 0;
    // Start folder and owner window of the open panel.
    virtual std::string ir_folder() = 0;
    virtual void* owner_window() = 0;
};

// Whether `path` fits a slot's field (under 300 bytes). [any thread]
bool fits_path_field(const std::string& path);

// Writes `path` into the slot's field; a path of 300 bytes or more is refused with a notice
// (false) and the field keeps its old path. [UI]
bool write_slot_path(SlotEngine& engine, Slot slot, const std::string& path);

// What the browser's view does after a load radio's click.
struct RadioOutcome {
    bool turn_radio_off = false; // the click was refused: the radio goes back to 0
    bool refresh_rows = false;   // a partner was paired: the row refresh shows its B radio
};

// A click on a load radio of the browser (side A or B) whose row holds `row_path`; radio_on is
// the radio's value after the click. Side B outside true stereo is refused. Side A loads IR1-A
// (or empties it when the radio was switched off) and, with auto-pairing in true stereo,
// loads the partner into IR1-B. [UI]
RadioOutcome browser_radio_selection(SlotEngine& engine, bool side_b, bool radio_on,
                                     const std::string& row_path, bool auto_pair);

// The open panel for a slot file; a cancelled panel changes nothing. true when a file was
// chosen and sent. [UI]
bool reload_slot_from_panel(SlotEngine& engine, Slot slot);

// The previous or next IR file of the slot file's folder; nothing at either end. true when a
// file was sent. [UI]
bool step_slot_file(SlotEngine& engine, Slot slot, bool next);

// A file dropped on the IR display (IR view): IR1 on, IR1-A = path, command 310, then the
// partner as IR1-B with auto-pairing in true stereo. false when the path was refused. [UI]
bool load_dropped_ir1_file(SlotEngine& engine, const std::string& path, bool auto_pair);

} // namespace browser
