#include "gui/desktop_fallback.h"

#include "gui/font.h"
#include "platform/folders.h"
#include "platform/notice_queue.h"

#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <sys/eventfd.h>
#include <unistd.h>

namespace VSTGUI {

namespace {

// Notices waiting for the one on screen; more are only on stderr.
constexpr size_t kMaxWaitingNotices = 8;
constexpr size_t kLongestExtension = 16;

FallbackDialog::Kind dialog_kind(platform::FilePanelRequest::Kind kind) {
    switch (kind) {
    case platform::FilePanelRequest::Kind::Save:
        return FallbackDialog::Kind::SaveFile;
    case platform::FilePanelRequest::Kind::Directory:
        return FallbackDialog::Kind::Folder;
    case platform::FilePanelRequest::Kind::Open:
        break;
    }
    return FallbackDialog::Kind::OpenFile;
}

// The field's first text: the start folder (the desktop when none is given, and for a save,
// whose start folder is not used), ending in "/" so that a name can be typed after it.
std::string first_path(const platform::FilePanelRequest& request) {
    std::string folder =
        request.kind == platform::FilePanelRequest::Kind::Save ? std::string() : request.start_folder;
    if (folder.empty() || folder.front() != '/')
        folder = platform::folder_root(platform::FolderRoot::Desktop);
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

} // namespace

ToolkitDesktopFallback::StopSignal::StopSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) throw std::runtime_error("cannot create the fallback windows' stop signal");
}

ToolkitDesktopFallback::StopSignal::~StopSignal() {
    ::close(fd_);
}

void ToolkitDesktopFallback::StopSignal::raise() {
    const uint64_t one = 1;
    // Never read back: the descriptor stays readable for every window that polls it later.
    [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
}

ToolkitDesktopFallback::ToolkitDesktopFallback(std::shared_ptr<DialogDriver> driver)
    : driver_(std::move(driver)) {}

ToolkitDesktopFallback::~ToolkitDesktopFallback() {
    close();
}

void ToolkitDesktopFallback::close() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        waiting_.clear();
    }
    stop_.raise();
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::optional<FallbackDialog::Outcome> ToolkitDesktopFallback::show(FallbackDialog& dialog) {
    {
        std::lock_guard lock(mutex_);
        if (closing_) return std::nullopt;
    }
    return FallbackWindow::run(dialog, stop_.fd(), driver_.get());
}

std::optional<std::string> ToolkitDesktopFallback::file_panel(const platform::FilePanelRequest& request) {
    std::string hint;
    if (request.kind == platform::FilePanelRequest::Kind::Save && !request.extension.empty() &&
        request.extension.size() <= kLongestExtension)
        hint = "File type: ." + request.extension;
    FallbackDialog dialog(dialog_kind(request.kind), request.title, hint, first_path(request));
    const auto outcome = show(dialog);
    if (!outcome) return std::nullopt;
    return *outcome == FallbackDialog::Outcome::Accepted ? dialog.field() : std::string();
}

std::optional<bool> ToolkitDesktopFallback::question(std::string_view caption, std::string_view text) {
    FallbackDialog dialog(FallbackDialog::Kind::Question, std::string(caption), std::string(text));
    const auto outcome = show(dialog);
    if (!outcome) return std::nullopt;
    return *outcome == FallbackDialog::Outcome::Accepted;
}

bool ToolkitDesktopFallback::notice(std::string_view caption, std::string_view text) {
    {
        std::lock_guard lock(mutex_);
        if (closing_ || waiting_.size() >= kMaxWaitingNotices) return false;
        // Started with the first notice: most desktops have zenity and never need it.
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { show_notices(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        waiting_.emplace_back(caption, text);
    }
    wake_.notify_all();
    return true;
}

void ToolkitDesktopFallback::show_notices() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
        if (closing_) return;
        const auto [caption, text] = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        try {
            FallbackDialog dialog(FallbackDialog::Kind::Notice, caption, text);
            if (!FallbackWindow::run(dialog, stop_.fd(), driver_.get()))
                std::fprintf(stderr, "(This message could not be shown: no X display could be opened.)\n");
        } catch (...) {
            // A notice that cannot be drawn is on stderr already; the next one may still show.
        }
        lock.lock();
    }
}

ScopedDesktopFallback::ScopedDesktopFallback(std::shared_ptr<DialogDriver> driver) {
    // The font is loaded first, so that it is released only after this object has closed the
    // windows that draw with it.
    (void)toolkit_font_loaded();
    fallback_ = std::make_shared<ToolkitDesktopFallback>(std::move(driver));
    platform::set_desktop_fallback(fallback_);
}

ScopedDesktopFallback::~ScopedDesktopFallback() {
    platform::set_desktop_fallback(nullptr);
    fallback_->close();
}

} // namespace VSTGUI
