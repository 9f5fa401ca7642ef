// Repair of IR paths that no longer name a file: programs arriving in a chunk or bank from
// another machine, or after files were moved. Each lost path is looked for, in this order, in
// the factory presets folder of the preferences folder, in the folders of the folder list
// (and a same-named folder beside each), on other volumes, below the search folders of the
// settings, and last by asking the user with an open panel, until the user once declines.
#pragma once

#include "plugin/plugin_programs.h"

#include <string>
#include <vector>

namespace plugin {

class LostFileRepair {
  public:
    // Works on the effect's folder list and ask flag, which outlive each repair; `owner` is
    // the message-box owner handle passed to the panel.
    LostFileRepair(std::vector<std::string>& folder_list, bool& ask_flag, void* owner = nullptr)
        : folders_(folder_list), ask_(ask_flag), owner_(owner) {}

    // The IR1-A, IR1-B, IR2-A and IR2-B fields of a record, in this order. [the thread that
    // loads a chunk, under the IR computation lock]
    void repair_program(VST_Plugin_Program& program);

    // One 300-byte path field, in place: an empty field or an existing file is left alone; a
    // found candidate of at most 299 characters replaces it (the rest of the field zeroed);
    // nothing found leaves it as it was. Reads at most the field, terminated or not.
    void repair_path(char* field);

    // The path that replaces `lost`, or "" when no step finds one. Asks the user last.
    std::string find(const std::string& lost);

  private:
    std::vector<std::string>& folders_;
    bool& ask_;
    void* owner_;
};

} // namespace plugin
