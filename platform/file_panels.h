// Modal file panels: open one file, save one file, choose one folder. Each returns the
// chosen absolute path, or "" when the user cancels or no panel can be shown.
// Back ends: headless, "" at once; with a display, zenity, else kdialog, else the installed
// desktop fallback (the toolkit's own window, platform/desktop_fallback.h), else a notice that
// names the missing tools and ""; tests install a scripted one.
#pragma once

#include <memory>
#include <string>
#include <vector>

// The toolkit's editor base class: the only editor base class of the system.
namespace VSTGUI {
class AEffGUIEditor;
}

// [UI] (they block until the panel closes; the lost-file repair also calls the open panel
// on the thread that loads a chunk). Null texts are taken as "".
std::string create_cocoa_file_open_dialog(const char* start_folder, const char* extension, const char* title);
// The start folder is not used; the extension (without dot) names the file type offered.
std::string create_cocoa_file_save_dialog(const char* start_folder, const char* extension, const char* title);
std::string create_cocoa_directory_open_dialog(const char* start_folder);

// The editor's front-ends: the open panel for any file type, and the folder chooser at the
// panel's default folder. Editor, filter text and owner are not used.
std::string get_ir_file_name_to_load(VSTGUI::AEffGUIEditor* editor, const char* filter, void* owner,
                                     const char* start_folder, const char* title);
std::string get_directory_name(VSTGUI::AEffGUIEditor* editor, void* owner);

namespace platform {

struct FilePanelRequest {
    enum class Kind { Open, Save, Directory };
    Kind kind = Kind::Open;
    std::string start_folder; // "" leaves the choice to the panel
    std::string extension;    // save panel only
    std::string title;        // "" for none
};

class FilePanelBackend {
  public:
    virtual ~FilePanelBackend() = default;
    // The chosen absolute path, or "" for cancel.
    virtual std::string run(const FilePanelRequest& request) = 0;
};

// Runs zenity (or a stand-in program) from an argument vector and reads the chosen path
// from its output.
class ZenityFilePanels final : public FilePanelBackend {
  public:
    explicit ZenityFilePanels(std::string program = "zenity") : program_(std::move(program)) {}
    std::string run(const FilePanelRequest& request) override;
    // The argument vector for a request; every text is one argument, repaired UTF-8.
    std::vector<std::string> arguments(const FilePanelRequest& request) const;

  private:
    std::string program_;
};

// The same panels through KDE's kdialog.
class KdialogFilePanels final : public FilePanelBackend {
  public:
    explicit KdialogFilePanels(std::string program = "kdialog") : program_(std::move(program)) {}
    std::string run(const FilePanelRequest& request) override;
    std::vector<std::string> arguments(const FilePanelRequest& request) const;

  private:
    std::string program_;
};

// nullptr restores the default (zenity or kdialog with a display, else headless). [any thread]
void set_file_panel_backend(std::shared_ptr<FilePanelBackend> backend);

} // namespace platform
