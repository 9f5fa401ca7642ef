// What shows file panels and message boxes where neither zenity nor kdialog can be run. The
// platform layer knows only this interface; the toolkit installs its own windows behind it
// (the platform library sits below the toolkit and never links it).
#pragma once

#include "platform/file_panels.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class DesktopFallback {
  public:
    virtual ~DesktopFallback() = default;
    // The chosen absolute path, "" for cancel; nullopt when nothing could be shown (no display
    // could be opened), and the caller then answers as it does without one. [UI, never audio]
    // (blocks until answered)
    virtual std::optional<std::string> file_panel(const FilePanelRequest& request) = 0;
    // true for Yes; nullopt when nothing could be shown. [UI, never audio] (blocks)
    virtual std::optional<bool> question(std::string_view caption, std::string_view text) = 0;
    // Shows a notice without waiting for it to close; false when it will not be shown.
    // [the notice thread]
    virtual bool notice(std::string_view caption, std::string_view text) = 0;
};

// nullptr removes it: panels and message boxes without a helper program then only say so.
// [any thread]
void set_desktop_fallback(std::shared_ptr<DesktopFallback> fallback);
std::shared_ptr<DesktopFallback> desktop_fallback();

// The line a fallback window shows to say why it is there.
inline constexpr const char* kOwnWindowNote =
    "zenity and kdialog were not found: this is the plug-in's own window.";

} // namespace platform
