// The window that shows a FallbackDialog: a top-level window on an X connection of its own
// (never the editor's or the host's), with its own small event loop, so that a panel can block
// its caller until it is answered. It talks XCB only: every error comes back to this window
// and none reaches the process-wide Xlib handlers the host may rely on. Key and button events
// another client sends (synthetic ones) are ignored; only the window manager's close request
// is taken from another client.
#pragma once

#include "gui/fallback_dialog.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace VSTGUI {

class FallbackWindow;

// A test's hand on the windows: it is told when one is shown and may post inputs to it, which
// are handled like the window system's. [the dialog's thread]
class DialogDriver {
  public:
    virtual ~DialogDriver() = default;
    virtual void shown(FallbackWindow& window) = 0;
};

class FallbackWindow {
  public:
    // Shows the dialog until it has an outcome, the window or its connection is lost (a
    // decline), or `stop_fd` (when >= 0) becomes readable (a decline). nullopt when no window
    // could be shown (no display could be opened). [any thread but audio] (blocks)
    static std::optional<FallbackDialog::Outcome> run(FallbackDialog& dialog, int stop_fd,
                                                      DialogDriver* driver);

    ~FallbackWindow();
    FallbackWindow(const FallbackWindow&) = delete;
    FallbackWindow& operator=(const FallbackWindow&) = delete;

    // For a driver, while it is being told the window is shown:
    uint32_t window_id() const { return window_; }
    const FallbackDialog& dialog() const { return dialog_; }
    // The image the window shows now.
    bool write_png(const std::string& path) const;
    // Handled after shown() returns, in order, before the window's own events.
    void post(DialogInput input) { posted_.push_back(std::move(input)); }

  private:
    struct Connection;
    explicit FallbackWindow(FallbackDialog& dialog);
    bool open();
    void present();
    void handle_events();
    std::optional<DialogInput> key_input(uint8_t keycode, uint16_t state) const;
    void apply(const DialogInput& input);

    FallbackDialog& dialog_;
    std::unique_ptr<Connection> x_;
    uint32_t window_ = 0;
    bool windowGone_ = false;
    bool dirty_ = true;
    std::optional<CPoint> pressedAt_;
    std::deque<DialogInput> posted_;
};

} // namespace VSTGUI
