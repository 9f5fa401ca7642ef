// Repair of IR paths that no longer name a file: programs arriving in a chunk or bank from
// another machine, or after files were moved. Each lost path is looked for, in this order, in
// the factory presets folder of the preferences folder, in the folders of the folder list
// (and a same-named folder beside each), on other volumes, below the search folders of the
// settings, and last by asking the user with an open panel, until the user once declines.
#pragma once

#include "platform/recursive_file_search.h"
#include "plugin/plugin_programs.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace plugin {

class LostFileRepair {
  public:
    // Works on the effect's folder list and ask flag, which outlive each repair; `owner` is
    // the message-box owner handle passed to the panel.
    LostFileRepair(std::vector<std::string>& folder_list, bool& ask_flag, void* owner = nullptr)
        : folders_(folder_list), ask_(ask_flag), owner_(owner) {}

    // Notes the names of the record's lost files before any is looked for, so that each
    // search folder is walked once for all of them (one repair object per bank load).
    void expect_lost_files(const VST_Plugin_Program& program);

    // The IR1-A, IR1-B, IR2-A and IR2-B fields of a record, in this order. [the thread that
    // loads a chunk, never under a lock the audio or host threads wait on: a search folder
    // may be a large tree]
    void repair_program(VST_Plugin_Program& program);

    // One 300-byte path field, in place: an empty field or an existing file is left alone; a
    // found candidate of at most 299 characters replaces it (the rest of the field zeroed);
    // nothing found leaves it as it was. Reads at most the field, terminated or not.
    void repair_path(char* field);

    // The path that replaces `lost`, or "" when no step finds one. Asks the user last.
    std::string find(const std::string& lost);

    // How many search-folder walks this repair has made.
    int folder_walks() const { return walks_; }
    // How many folder entries those walks read.
    std::size_t entries_read() const { return entries_read_; }

  private:
    const platform::FileNameIndex& index_for(const std::string& root, const std::string& name);

    std::vector<std::string>& folders_;
    bool& ask_;
    void* owner_;
    std::set<std::string> expected_names_;
    std::map<std::string, platform::FileNameIndex> indexes_; // by search folder, walked once
    int walks_ = 0;
    std::size_t entries_read_ = 0;
    std::set<std::string> stopped_reported_;
};

} // namespace plugin
