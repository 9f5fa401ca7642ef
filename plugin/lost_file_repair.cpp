#include "plugin/lost_file_repair.h"

#include "platform/file_panels.h"
#include "platform/notice_queue.h"
#include "platform/paths.h"
#include "platform/prefs.h"
#include "platform/recursive_file_search.h"
#include "platform/settings.h"

#include <cstring>
#include <exception>

namespace plugin {
namespace {

constexpr std::size_t kLongestPath = VST_Plugin_Program::kPathSize - 1; // 299 characters
constexpr int kSearchDepth = 99;                                        // levels below a search folder

// A candidate is taken when it names an existing file and fits its field.
bool acceptable(const std::string& candidate) {
    return !candidate.empty() && candidate.size() <= kLongestPath && check_file_path(candidate);
}

// The folder that holds `folder` (with its trailing "/"), or "" for a folder too short to
// have one.
std::string parent_of_folder(const std::string& folder) {
    return folder.size() > 2 ? get_file_path(folder.substr(0, folder.size() - 1)) : std::string();
}

} // namespace

void LostFileRepair::expect_lost_files(const VST_Plugin_Program& program) {
    for (const char* field :
         {program.ir1_a_path(), program.ir1_b_path(), program.ir2_a_path(), program.ir2_b_path()}) {
        const std::string path(field, strnlen(field, VST_Plugin_Program::kPathSize));
        if (path.empty() || check_file_path(path)) continue;
        const std::string name = get_filename_from_path(swap_backslash_for_forwardslash(path));
        if (!name.empty()) expected_names_.insert(name);
    }
}

const platform::FileNameIndex& LostFileRepair::index_for(const std::string& root, const std::string& name) {
    auto found = indexes_.find(root);
    if (found == indexes_.end() || (!expected_names_.count(name))) {
        // A name nobody announced (a single path repaired on its own): walked for it alone.
        if (expected_names_.insert(name).second) indexes_.clear();
        found = indexes_.find(root);
    }
    if (found == indexes_.end()) {
        ++walks_;
        found = indexes_.emplace(root, platform::FileNameIndex(root, kSearchDepth, expected_names_)).first;
        const platform::FileNameIndex& index = found->second;
        entries_read_ += index.entries_read();
        // Once per search folder and repair: the user learns where to put the files, or which
        // smaller folder to name.
        if (!index.stopped_in().empty() && stopped_reported_.insert(root).second) {
            const std::string text = "The search for missing IR files in \"" + root + "\" stopped in \"" +
                                     index.stopped_in() + "\" after " + std::to_string(index.entries_read()) +
                                     " entries; the folders after it were not searched. A smaller search "
                                     "folder finds files sooner.";
            MessageBoxA(owner_, text.c_str(), platform::kCaption, 0);
        }
    }
    return found->second;
}

void LostFileRepair::repair_program(VST_Plugin_Program& program) {
    repair_path(program.ir1_a_path());
    repair_path(program.ir1_b_path());
    repair_path(program.ir2_a_path());
    repair_path(program.ir2_b_path());
}

void LostFileRepair::repair_path(char* field) {
    const std::string lost(field, strnlen(field, VST_Plugin_Program::kPathSize));
    if (lost.empty() || check_file_path(lost)) return;
    const std::string found = find(lost);
    if (found.empty()) return;
    std::memset(field, 0, VST_Plugin_Program::kPathSize);
    std::memcpy(field, found.data(), found.size());
}

std::string LostFileRepair::find(const std::string& lost) {
    if (lost.empty()) return {};
    const std::string name = get_filename_from_path(lost);

    // 1. The factory presets folder of the preferences folder.
    if (const std::string preferences = GetPreferencePath(); !preferences.empty() && !name.empty()) {
        const std::string candidate = preferences + "Presets/Factory/" + name;
        if (acceptable(candidate)) return candidate;
    }

    // 2. The folder list: the entry's own folder, then a folder named as the lost file's own
    // folder beside it (files moved together with their folder).
    if (!name.empty()) {
        const std::string own_folder = get_file_path(lost);
        const std::string own_folder_name =
            own_folder.size() > 2 ? get_filename_from_path(own_folder.substr(0, own_folder.size() - 1)) : "";
        for (std::size_t i = 0; i < folders_.size(); ++i) {
            const std::string folder = get_file_path(folders_[i]);
            if (folder.empty()) continue;
            if (const std::string candidate = folder + name; acceptable(candidate)) return candidate;
            // Without a parent or a folder name the candidate would be a relative path.
            const std::string beside = parent_of_folder(folder);
            if (beside.empty() || own_folder_name.empty()) continue;
            if (const std::string candidate = beside + own_folder_name + "/" + name; acceptable(candidate))
                return candidate;
        }
    }

    // 3. The same path on another volume.
    if (const std::string moved = check_other_mac_volumes(lost); moved != lost && acceptable(moved))
        return moved;

    // 4. Below the search folders, where the file's folder must carry the same name.
    for (int slot = 0; slot < 10; ++slot) {
        try {
            const std::string root = extract_data_from_registry_search_dir(slot);
            if (root.empty() || !check_dir_path(root)) continue;
            const std::string found =
                index_for(root, get_filename_from_path(swap_backslash_for_forwardslash(lost)))
                    .find(lost, true);
            if (acceptable(found)) return found;
        } catch (const std::exception&) {
            // An unreadable setting or folder: the next search folder is tried.
        }
    }

    // 5. Ask, until the user declines once.
    if (!ask_) return {};
    const std::string title = "Cannot find file: " + lost;
    const std::string chosen = get_ir_file_name_to_load(nullptr, "", owner_, "", title.c_str());
    if (chosen.empty() || !check_file_path(chosen)) {
        ask_ = false;
        return {};
    }
    if (chosen.size() > kLongestPath) return {};
    folders_.push_back(chosen);
    return chosen;
}

} // namespace plugin
