// The presets page's bank commands: load a bank file (and move it to the top of the recent
// banks), ask for one, load the factory bank, clear all programs, and export the bank as an
// FXB file. The caller refreshes its recent menus after a load (recent_menu_texts). [UI]
#pragma once

#include "editor/banks/bank_lists.h"

#include <string>

namespace editor {
class EffectForEditor;
}

namespace editor::banks {

class BankActions {
  public:
    // show_messages: whether notices may be shown (the editor's window exists); questions
    // are always asked.
    BankActions(EffectForEditor& engine, BankList& recent, FileExists exists, bool show_messages = true);

    // Loads a bank; on success the program is renamed to itself, the host's display updated
    // and the bank moved to the top of the recent banks. false (with the load failure message)
    // when no file is there or the engine refuses it; nothing changes then.
    bool load(const std::string& path);
    // Asks for a bank in the open panel (from the Desktop) and loads it.
    bool load_chosen();
    // Loads the factory bank from the Library folder.
    bool load_factory();
    // After the question, resets every program, selecting each in turn, then selects 0.
    bool clear_all_programs();
    // Asks for a name, stamps the records, writes the bank and loads it back, then selects
    // the program that was current. A write that fails shows a notice and changes nothing
    // more: the old file stays and nothing is loaded. false when nothing was written.
    bool export_bank();
    // The same after the save panel: `chosen` is the panel's answer ("" when cancelled).
    bool export_bank_to(const std::string& chosen);

  private:
    void notice(const std::string& text);
    EffectForEditor& engine_;
    BankList& recent_;
    FileExists exists_;
    bool show_messages_;
};

} // namespace editor::banks
