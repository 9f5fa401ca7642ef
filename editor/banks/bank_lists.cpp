#include "editor/banks/bank_lists.h"

#include "platform/paths.h"
#include "platform/paths.h"
#include "platform/settings.h"

#include <cstdio>
#include <exception>
#include <optional>

namespace editor::banks {
namespace {

std::string user_value_name(int slot) {
    return "UserFXB" + std::to_string(slot);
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

} // namespace

std::string RecentBanksSetting::read(int slot) {
    return extract_data_from_registry_preset_recent_file(slot);
}

void RecentBanksSetting::write(int slot, const std::string& path) {
    set_browser_preset_recent_in_registry(path, slot);
}

std::string UserBanksSetting::read(int slot) {
    return extract_data_from_registry_string(user_value_name(slot));
}

void UserBanksSetting::write(int slot, const std::string& path) {
    set_data_in_registry_string(user_value_name(slot), path);
}

FileExists default_file_exists() {
    return [](const std::string& path) { return check_file_path(path); };
}

bool move_to_top(BankList& list, const std::string& path) {
    std::array<std::string, kListSize> entries;
    for (int n = 0; n < kListSize; ++n) {
        auto entry = try_read(list, n);
        if (!entry) return false;
        entries[static_cast<std::size_t>(n)] = std::move(*entry);
    }
    int k = kListSize - 1;
    for (int n = kListSize - 1; n >= 0; --n)
        if (entries[static_cast<std::size_t>(n)] == path) {
            k = n;
            break;
        }
    for (int j = k; j >= 1; --j) {
        const std::string& above = entries[static_cast<std::size_t>(j - 1)];
        if (!above.empty() && !try_write(list, j, above)) return false;
    }
    return try_write(list, 0, path);
}

void remove_entry(BankList& list, int n) {
    if (n < 0 || n >= kListSize) return;
    for (int i = n; i < kListSize - 1; ++i)
        if (auto next = try_read(list, i + 1)) try_write(list, i, *next);
    try_write(list, kListSize - 1, "");
}

void prune_missing(BankList& list, const FileExists& exists) {
    for (int n = kListSize - 1; n >= 0; --n) {
        const auto entry = try_read(list, n);
        if (!entry)
            try_write(list, n, "");
        else if (!exists(*entry))
            remove_entry(list, n);
    }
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
