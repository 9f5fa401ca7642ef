#include "editor/banks/bank_lists.h"

#include "platform/paths.h"
#include "platform/settings.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

namespace editor::banks {
namespace {

std::string user_value_name(int slot) {
    return "UserFXB" + std::to_string(slot);
}

std::string recent_value_name(int slot) {
    return "PresetRecent" + std::to_string(slot);
}

std::optional<std::string> try_read(BankList& list, int slot) {
    try {
        return list.read(slot);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool try_write(BankList& list, int slot, const std::string& path) {
    try {
        list.write(slot, path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The ten entries as read; nullopt where a read failed.
using Reads = std::array<std::optional<std::string>, kListSize>;

Reads read_all(BankList& list) {
    Reads reads;
    for (int n = 0; n < kListSize; ++n)
        reads[static_cast<std::size_t>(n)] = try_read(list, n);
    return reads;
}

// The entries as read, "" where a read failed.
std::array<std::string, kListSize> entries_of(const Reads& reads) {
    std::array<std::string, kListSize> entries;
    for (int n = 0; n < kListSize; ++n)
        entries[static_cast<std::size_t>(n)] = reads[static_cast<std::size_t>(n)].value_or("");
    return entries;
}

std::array<std::string, kListSize> with_changes(std::array<std::string, kListSize> entries,
                                                const SlotChanges& changes) {
    for (const auto& [slot, path] : changes)
        entries.at(static_cast<std::size_t>(slot)) = path;
    return entries;
}

// What a rule leaves in each slot; nullopt leaves the slot alone.
using Targets = std::array<std::optional<std::string>, kListSize>;

// Each target that differs from what was read there (or whose slot could not be read).
SlotChanges changes_between(const Reads& reads, const Targets& targets) {
    SlotChanges changes;
    for (int n = 0; n < kListSize; ++n) {
        const auto& target = targets[static_cast<std::size_t>(n)];
        const auto& read = reads[static_cast<std::size_t>(n)];
        if (target && (!read || *read != *target)) changes.emplace_back(n, *target);
    }
    return changes;
}

// Stores the changes in one write; true when they were stored or nothing differed.
bool store_changes(BankList& list, const Reads& reads, const Targets& targets) {
    const SlotChanges changes = changes_between(reads, targets);
    if (changes.empty()) return true;
    try {
        list.write_all(changes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

std::string RecentBanksSetting::read(int slot) {
    if (!setting_present(recent_value_name(slot))) return {};
    return extract_data_from_registry_preset_recent_file(slot);
}

void RecentBanksSetting::write(int slot, const std::string& path) {
    set_browser_preset_recent_in_registry(path, slot);
}

void RecentBanksSetting::write_all(const SlotChanges& changes) {
    set_browser_preset_recents_in_registry(changes);
}

bool RecentBanksSetting::write_back_all(const SlotChanges& changes) {
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& [slot, path] : changes)
        values.emplace_back(recent_value_name(slot), path);
    return write_back_settings(values) == WriteBack::Stored;
}

std::string ShownRecentBanks::read(int slot) {
    return unstored_ ? unstored_->at(static_cast<std::size_t>(slot)) : stored_.read(slot);
}

void ShownRecentBanks::write(int slot, const std::string& path) {
    if (unstored_)
        write_all({{slot, path}});
    else
        stored_.write(slot, path);
}

void ShownRecentBanks::write_all(const SlotChanges& changes) {
    stored_.write_all(to_store(changes));
    unstored_.reset();
}

bool ShownRecentBanks::write_back_all(const SlotChanges& changes) {
    const Entries shown = with_changes(unstored_ ? *unstored_ : entries_of(read_all(stored_)), changes);
    if (stored_.write_back_all(to_store(changes))) {
        unstored_.reset();
        return true;
    }
    unstored_ = shown;
    return false;
}

SlotChanges ShownRecentBanks::to_store(const SlotChanges& changes) const {
    if (!unstored_) return changes;
    const Entries whole = with_changes(*unstored_, changes);
    SlotChanges all;
    for (int n = 0; n < kListSize; ++n)
        all.emplace_back(n, whole[static_cast<std::size_t>(n)]);
    return all;
}

std::string UserBanksSetting::read(int slot) {
    if (!setting_present(user_value_name(slot))) return {};
    return extract_data_from_registry_string(user_value_name(slot));
}

void UserBanksSetting::write(int slot, const std::string& path) {
    set_data_in_registry_string(user_value_name(slot), path);
}

void UserBanksSetting::write_all(const SlotChanges& changes) {
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& [slot, path] : changes)
        values.emplace_back(user_value_name(slot), path);
    set_data_in_registry_strings(values);
}

FileExists default_file_exists() {
    return [](const std::string& path) { return check_file_path(path); };
}

bool move_to_top(BankList& list, const std::string& path) {
    const Reads reads = read_all(list);
    for (const auto& entry : reads)
        if (!entry) return false;
    // The loaded bank, then every other entry in its order: an empty entry (from an older or
    // hand-edited file, or a pruned slot) is no entry, so the list closes up over it rather
    // than leave a bank both above and below it. A bank an older file lists twice keeps only
    // its first place, so the menu shows every bank once.
    std::vector<std::string> order{path};
    for (const auto& entry : reads)
        if (!entry->empty() && std::find(order.begin(), order.end(), *entry) == order.end())
            order.push_back(*entry);
    Targets targets;
    for (int n = 0; n < kListSize; ++n)
        targets[static_cast<std::size_t>(n)] =
            static_cast<std::size_t>(n) < order.size() ? order[static_cast<std::size_t>(n)] : std::string();
    return store_changes(list, reads, targets);
}

void remove_entry(BankList& list, int n) {
    if (n < 0 || n >= kListSize) return;
    const Reads reads = read_all(list);
    Targets targets;
    for (int i = n; i < kListSize - 1; ++i)
        targets[static_cast<std::size_t>(i)] = reads[static_cast<std::size_t>(i + 1)];
    targets[kListSize - 1] = std::string();
    store_changes(list, reads, targets);
}

void prune_missing(RecentBankList& list, const FileExists& exists) {
    const Reads reads = read_all(list);
    std::array<std::string, kListSize> entries = entries_of(reads);
    for (int n = kListSize - 1; n >= 0; --n) {
        const std::string& entry = entries[static_cast<std::size_t>(n)];
        if (entry.empty() || exists(entry)) continue;
        for (int i = n; i < kListSize - 1; ++i)
            entries[static_cast<std::size_t>(i)] = entries[static_cast<std::size_t>(i + 1)];
        entries[kListSize - 1].clear();
    }
    Targets targets;
    for (int n = 0; n < kListSize; ++n)
        targets[static_cast<std::size_t>(n)] = entries[static_cast<std::size_t>(n)];
    const SlotChanges changes = changes_between(reads, targets);
    if (!changes.empty()) list.write_back_all(changes);
}

MenuTexts recent_menu_texts(BankList& list, const FileExists& exists) {
    MenuTexts texts;
    for (int n = 0; n < kListSize; ++n) {
        const auto entry = try_read(list, n);
        const bool shown = entry && !entry->empty() && exists(*entry);
        texts[static_cast<std::size_t>(n)] = shown ? get_filename_from_path_mac(*entry) : kEmptyEntry;
    }
    return texts;
}

std::array<bool, kListSize> clear_all(BankList& list) {
    std::array<bool, kListSize> cleared{};
    for (int n = 0; n < kListSize; ++n)
        cleared[static_cast<std::size_t>(n)] = try_write(list, n, "");
    return cleared;
}

bool user_bank_usable(const std::string& path, const FileExists& exists) {
    return !path.empty() && exists(path) && check_filename_extension(path, ".fxb");
}

MenuTexts user_bank_menu_texts(BankList& list, const FileExists& exists) {
    MenuTexts texts;
    for (int n = 0; n < kListSize; ++n) {
        const auto entry = try_read(list, n);
        std::string text = std::to_string(n + 1) + ": ";
        text += entry && user_bank_usable(*entry, exists) ? get_filename_from_path(*entry) : kEmptyEntry;
        texts[static_cast<std::size_t>(n)] = std::move(text);
    }
    return texts;
}

std::string load_failure_message(const std::string& path) {
    std::string message = "Preset bank file could not be loaded.";
    if (get_filename_from_path_mac(path).find("x64") != std::string::npos)
        message += " Note that 32-bit (x86) preset files can now be used with Quorvellane 64-bit (x64).";
    return message;
}

} // namespace editor::banks
