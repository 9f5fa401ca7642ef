#include "editor/banks/bank_actions.h"

#include "editor/banks/bank_export.h"
#include "editor/banks/program_commands.h"
#include "platform/file_panels.h"
#include "platform/paths.h"
#include "plugin/fxb_bank.h"
#include "editor/frame/effect_for_editor.h"
#include "plugin/effect_constants.h"

#include <exception>
#include <mutex>
#include <span>

namespace editor::banks {
namespace {

constexpr int kNotice = 0;
constexpr int kQuestion = 1;
constexpr const char* kBankType = "fxb";
constexpr const char* kOpenTitle = "Select FXB Presets File (.fxb extension)";
constexpr const char* kSaveTitle = "Save FXB Presets Bank";
constexpr const char* kOverwrite = "Overwrite file?";
constexpr const char* kClearAll = "Are you sure you wish to clear all presets in this bank?";

} // namespace

BankActions::BankActions(EffectForEditor& engine, BankList& recent, FileExists exists, bool show_messages)
    : engine_(engine), recent_(recent), exists_(std::move(exists)), show_messages_(show_messages) {}

void BankActions::notice(const std::string& text) {
    if (show_messages_) MessageBoxA(engine_.owner_window(), text.c_str(), plugin::kCaption, kNotice);
}

bool BankActions::load(const std::string& path) {
    if (!exists_(path) || !engine_.load_bank_file(path)) {
        notice(load_failure_message(path));
        return false;
    }
    rename_current_to_itself(engine_);
    engine_.update_host_display();
    move_to_top(recent_, path);
    return true;
}

bool BankActions::load_chosen() {
    const std::string desktop = GetDesktopPath();
    const std::string path = create_cocoa_file_open_dialog(desktop.c_str(), kBankType, kOpenTitle);
    return !path.empty() && load(path);
}

bool BankActions::load_factory() {
    return load(plugin::bank::factory_bank_path());
}

bool BankActions::clear_all_programs() {
    if (MessageBoxA(engine_.owner_window(), kClearAll, plugin::kCaption, kQuestion) != 1) return false;
    for (int i = 0; i < plugin::kNumPrograms; ++i) {
        engine_.edit_program(i, [](VST_Plugin_Program& r) { r.reset(); });
        engine_.select_program(i);
        rename_current_to_itself(engine_);
        engine_.update_host_display();
    }
    engine_.select_program(0);
    return true;
}

bool BankActions::export_bank() {
    return export_bank_to(create_cocoa_file_save_dialog("", kBankType, kSaveTitle));
}

bool BankActions::export_bank_to(const std::string& chosen) {
    std::vector<VST_Plugin_Program> records = engine_.bank_records();
    // The live records are stamped even when the panel was cancelled (hosts see the same
    // fields in the chunk).
    plugin::bank::stamp_for_file(records);
    for (int i = 0; i < plugin::kNumPrograms; ++i)
        engine_.edit_program(
            i, [&](VST_Plugin_Program& r) { r.assign_words(records[static_cast<std::size_t>(i)]); });
    const int remembered = engine_.current_program();
    const std::string path = export_path(chosen);
    if (path.empty()) return false;
    if (exists_(path) && MessageBoxA(engine_.owner_window(), kOverwrite, plugin::kCaption, kQuestion) != 1)
        return false;
    try {
        plugin::bank::write_bank_file(path, records, remembered);
    } catch (const std::exception& failure) {
        notice(std::string(failure.what()) + ": Seen during bank export");
        return false;
    }
    load(path);
    engine_.select_program(remembered);
    return true;
}

} // namespace editor::banks
