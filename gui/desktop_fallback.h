// The toolkit's windows behind platform::DesktopFallback: where neither zenity nor kdialog can
// be run, file panels and questions show a FallbackWindow on their caller's thread, and notices
// show one at a time on a thread of this object's (started with the first notice), so the notice
// queue never waits for a click.
#pragma once

#include "gui/fallback_window.h"
#include "platform/desktop_fallback.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace VSTGUI {

class ToolkitDesktopFallback final : public platform::DesktopFallback {
  public:
    // `driver` (tests) is told of every window shown.
    explicit ToolkitDesktopFallback(std::shared_ptr<DialogDriver> driver = nullptr);
    ~ToolkitDesktopFallback() override;
    ToolkitDesktopFallback(const ToolkitDesktopFallback&) = delete;
    ToolkitDesktopFallback& operator=(const ToolkitDesktopFallback&) = delete;

    std::optional<std::string> file_panel(const platform::FilePanelRequest& request) override;
    std::optional<bool> question(std::string_view caption, std::string_view text) override;
    bool notice(std::string_view caption, std::string_view text) override;

    // Closes every window of this object (as declined), refuses new ones and joins the notice
    // thread. [any thread but the notice thread]
    void close();

  private:
    // An eventfd that, once signalled, stays readable: every window polls it.
    class StopSignal {
      public:
        StopSignal();
        ~StopSignal();
        StopSignal(const StopSignal&) = delete;
        StopSignal& operator=(const StopSignal&) = delete;
        void raise();
        int fd() const { return fd_; }

      private:
        int fd_ = -1;
    };

    std::optional<FallbackDialog::Outcome> show(FallbackDialog& dialog);
    void show_notices();

    std::shared_ptr<DialogDriver> driver_;
    StopSignal stop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::string, std::string>> waiting_;
    bool closing_ = false;
    std::thread thread_;
};

// Installs a ToolkitDesktopFallback for the life of the object; removing it closes its windows
// and joins its thread before the toolkit's own statics (its font) go. [UI]
class ScopedDesktopFallback {
  public:
    explicit ScopedDesktopFallback(std::shared_ptr<DialogDriver> driver = nullptr);
    ~ScopedDesktopFallback();
    ScopedDesktopFallback(const ScopedDesktopFallback&) = delete;
    ScopedDesktopFallback& operator=(const ScopedDesktopFallback&) = delete;

  private:
    std::shared_ptr<ToolkitDesktopFallback> fallback_;
};

} // namespace VSTGUI
