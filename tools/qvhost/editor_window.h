// The plug-in's editor in a window of the host's own, on the X display of DISPLAY, driven only
// through the editor opcodes: open in a parent window, idle, clicks, and the window's pixels
// saved as PNG. Used by the qvhost `snapshot` command and the tests.
#pragma once

#include "tools/qvhost/hosted_plugin.h"

#include <string>
#include <vector>

namespace qvhost {

class EditorWindow {
  public:
    // Opens the display, a parent window of the editor's size, and the editor in it. Throws
    // std::runtime_error when there is no display or the plug-in has no editor.
    explicit EditorWindow(HostedPlugin& plugin);
    // Closes the editor, then the window and the display.
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Calls the editor's idle `times` times, letting the display catch up between calls.
    void idle(int times = 1);
    // A left click at window coordinates, sent to the editor's window.
    void click(int x, int y);
    // The parent window's pixels as a PNG file; false when it cannot be written.
    bool write_png(const std::string& path);
    int width() const { return width_; }
    int height() const { return height_; }
    // The window the editor made inside the parent (0 before it made one).
    unsigned long editor_window() const;

  private:
    void follow_size_request();
    HostedPlugin& plugin_;
    void* display_ = nullptr;
    unsigned long parent_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// Sends a left button press and release at (x, y) to `window` of `display` (a Display*).
void send_left_click(void* display, unsigned long window, int x, int y);

// Opens the editor, lets it paint and writes the window to `path`. Throws on failure.
void snapshot_editor(HostedPlugin& plugin, const std::string& path);
// One PNG per page: the main tabs (PREFIX-ir-edit.png, -ir-eq.png, -settings.png) and, with the
// lower pane shown, its tabs (-browser.png, -presets.png), each chosen by a click on its tab.
// Returns the files written.
std::vector<std::string> snapshot_editor_pages(HostedPlugin& plugin, const std::string& prefix);
// Every file snapshot_editor_pages may write for PREFIX (the lower pane's pages among them).
std::vector<std::string> editor_page_files(const std::string& prefix);

} // namespace qvhost
