#include "platform/file_panels.h"

#include "platform/desktop_fallback.h"
#include "platform/notice_queue.h"
#include "platform/process.h"
#include "platform/text_sanitise.h"

#include <mutex>

namespace platform {
namespace {

// A panel on a host without a display would block for ever: answer "cancel" at once.
class HeadlessFilePanels final : public FilePanelBackend {
  public:
    std::string run(const FilePanelRequest&) override { return {}; }
};

class DefaultFilePanels final : public FilePanelBackend {
  public:
    std::string run(const FilePanelRequest& request) override {
        if (!display_set()) return HeadlessFilePanels().run(request);
        const std::string helper = desktop_helper();
        if (helper == "zenity") return ZenityFilePanels().run(request);
        if (helper == "kdialog") return KdialogFilePanels().run(request);
        if (const auto fallback = desktop_fallback())
            if (auto chosen = fallback->file_panel(request)) return *std::move(chosen);
        // Without this the panel would be a silent cancel: nothing saved, nothing loaded.
        const std::string text = std::string("The file panel cannot be shown: ") + kNoDesktopHelper + ".";
        MessageBoxA(nullptr, text.c_str(), kCaption, 0);
        return {};
    }
};

struct BackendSlot {
    std::mutex mutex;
    std::shared_ptr<FilePanelBackend> backend;
};

BackendSlot& backend_slot() {
    static BackendSlot slot;
    return slot;
}

std::shared_ptr<FilePanelBackend> current_backend() {
    std::lock_guard lock(backend_slot().mutex);
    if (!backend_slot().backend) backend_slot().backend = std::make_shared<DefaultFilePanels>();
    return backend_slot().backend;
}

bool plain_extension(const std::string& extension) {
    if (extension.empty() || extension.size() > 16) return false;
    for (char c : extension)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::string run_panel(FilePanelRequest request) {
    try {
        return current_backend()->run(request);
    } catch (...) {
        return {}; // a panel that cannot be shown is a cancel
    }
}

std::string text_or_empty(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

} // namespace

std::vector<std::string> ZenityFilePanels::arguments(const FilePanelRequest& request) const {
    std::vector<std::string> args{program_, "--file-selection"};
    if (request.kind == FilePanelRequest::Kind::Save) args.push_back("--save");
    if (request.kind == FilePanelRequest::Kind::Directory) args.push_back("--directory");
    if (!request.title.empty()) args.push_back("--title=" + sanitise_text(request.title));
    if (!request.start_folder.empty()) {
        std::string folder = sanitise_text(request.start_folder);
        if (folder.back() != '/') folder.push_back('/'); // zenity opens a folder named with "/"
        args.push_back("--filename=" + folder);
    }
    // Extensions come from the program itself, but only a plain one becomes a pattern.
    if (request.kind == FilePanelRequest::Kind::Save && plain_extension(request.extension))
        args.push_back("--file-filter=*." + request.extension);
    return args;
}

namespace {

// The helpers answer 0 with the path and a line feed; anything else is a cancel. When the
// host's SIGCHLD handling hides the exit code, the answer itself decides.
std::string chosen_path(const ProgramResult& result) {
    if (!result.started) return {};
    if (result.exited && result.exit_code != 0) return {};
    std::string path = result.output;
    if (!path.empty() && path.back() == '\n') path.pop_back();
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return {};
    return path;
}

} // namespace

std::vector<std::string> KdialogFilePanels::arguments(const FilePanelRequest& request) const {
    std::vector<std::string> args{program_};
    if (!request.title.empty()) {
        args.push_back("--title");
        args.push_back(sanitise_text(request.title));
    }
    args.push_back(request.kind == FilePanelRequest::Kind::Save        ? "--getsavefilename"
                   : request.kind == FilePanelRequest::Kind::Directory ? "--getexistingdirectory"
                                                                       : "--getopenfilename");
    // The start folder is a positional argument: one that starts with "-" would read as an option.
    const std::string folder = sanitise_text(request.start_folder);
    args.push_back(!folder.empty() && folder.front() == '/' ? folder : std::string("."));
    if (request.kind == FilePanelRequest::Kind::Save && plain_extension(request.extension))
        args.push_back("*." + request.extension);
    return args;
}

std::string KdialogFilePanels::run(const FilePanelRequest& request) {
    return chosen_path(run_program(arguments(request)));
}

std::string ZenityFilePanels::run(const FilePanelRequest& request) {
    return chosen_path(run_program(arguments(request)));
}

void set_file_panel_backend(std::shared_ptr<FilePanelBackend> backend) {
    std::lock_guard lock(backend_slot().mutex);
    backend_slot().backend = std::move(backend);
}

} // namespace platform

using platform::FilePanelRequest;

std::string create_cocoa_file_open_dialog(const char* start_folder, const char*, const char* title) {
    // Every file type can be chosen, whatever extension the caller names.
    return platform::run_panel({FilePanelRequest::Kind::Open, platform::text_or_empty(start_folder), "",
                                platform::text_or_empty(title)});
}

std::string create_cocoa_file_save_dialog(const char*, const char* extension, const char* title) {
    return platform::run_panel({FilePanelRequest::Kind::Save, "", platform::text_or_empty(extension),
                                platform::text_or_empty(title)});
}

std::string create_cocoa_directory_open_dialog(const char* start_folder) {
    return platform::run_panel(
        {FilePanelRequest::Kind::Directory, platform::text_or_empty(start_folder), "", ""});
}

std::string get_ir_file_name_to_load(VSTGUI::AEffGUIEditor*, const char*, void*, const char* start_folder,
                                     const char* title) {
    return create_cocoa_file_open_dialog(start_folder, "wav", title);
}

std::string get_directory_name(VSTGUI::AEffGUIEditor*, void*) {
    return create_cocoa_directory_open_dialog("");
}
