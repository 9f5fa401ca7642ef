#include "platform/notice_queue.h"

#include "platform/bounded_copy.h"
#include "platform/desktop_fallback.h"
#include "platform/module_statics.h"
#include "platform/process.h"
#include "platform/text_sanitise.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

// ---------------------------------------------------------------- message boxes

namespace {

// kdialog's answer to a question: the tag of the chosen line of its list.
constexpr const char* kKdialogYes = "yes";
// What ends a kdialog notice at its time (coreutils, always installed), and how it ends one deaf
// to its request: killed a second later.
constexpr const char* kTimeKeeper = "timeout";
constexpr const char* kTimeKeeperEnding = "--kill-after=1s";
// Why a notice was not shown when its program could not be started.
constexpr const char* kNoDetachingStarter = "setsid (util-linux) could not be run";

// Notices go to stderr and, where a display can show them, to zenity without waiting;
// questions ask through zenity and wait, else answer No.
class DesktopSink final : public platform::MessageSink {
  public:
    DesktopSink(std::string program, bool need_display, std::chrono::seconds notice_time)
        : program_(std::move(program)), need_display_(need_display), notice_time_(notice_time) {}

    void notice(std::string_view caption, std::string_view text) override {
        const std::string c = platform::sanitise_text(caption), t = platform::sanitise_text(text);
        std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
        const std::string helper = shown_by();
        if (helper.empty()) {
            if (without_helper()) {
                const auto fallback = platform::desktop_fallback();
                if (!fallback || !fallback->notice(c, t)) say_not_shown();
            }
            return;
        }
        // Detached: the notice lives its time whatever the plug-in or its host does meanwhile.
        const std::string seconds = std::to_string(notice_time_.count());
        const bool started =
            kdialog(helper)
                // Its message box has no time-out: coreutils' timeout stops it when the notice's
                // time is up, and ends it a moment later if it is deaf to that request.
                ? platform::start_detached(
                      {kTimeKeeper, kTimeKeeperEnding, seconds + "s", helper, "--title", c, "--msgbox", t})
                : platform::start_detached({helper, "--info", "--no-markup", "--timeout=" + seconds,
                                            "--title=" + c, "--text=" + t});
        if (!started)
            std::fprintf(stderr, "(This message could not be shown on the desktop: %s.)\n",
                         kNoDetachingStarter);
    }

    bool question(std::string_view caption, std::string_view text) override {
        const std::string c = platform::sanitise_text(caption), t = platform::sanitise_text(text);
        std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
        const std::string helper = shown_by();
        if (helper.empty()) {
            if (!without_helper()) return false;
            if (const auto fallback = platform::desktop_fallback())
                if (const auto answer = fallback->question(c, t)) return *answer;
            say_not_shown();
            return false;
        }
        if (kdialog(helper)) {
            // Its yes/no boxes always make "Yes" the default button: the two answers are offered
            // as a list with "No" chosen, so that Return answers No as the default button would.
            const auto result = platform::run_program(
                {helper, "--title", c, "--radiolist", t, kKdialogYes, "Yes", "off", "no", "No", "on"});
            std::string_view chosen = result.output;
            if (chosen.ends_with('\n')) chosen.remove_suffix(1);
            // Only a known "Yes" counts: Cancel, a closed window or a failed run answer No.
            return result.exited && result.exit_code == 0 && chosen == kKdialogYes;
        }
        const auto result =
            platform::run_program({helper, "--question", "--no-markup", "--default-cancel", "--ok-label=Yes",
                                   "--cancel-label=No", "--title=" + c, "--text=" + t});
        // Only a known "Yes" counts: a helper that could not run or report answers No.
        return result.exited && result.exit_code == 0;
    }

  private:
    static bool kdialog(const std::string& helper) { return helper == "kdialog"; }

    // The program that shows a message now: "" on a host without a display, and also where no
    // helper can be run.
    std::string shown_by() const {
        if (!need_display_) return program_;
        if (!platform::display_set()) return {};
        return program_ == "zenity" ? platform::desktop_helper() : program_;
    }

    // A display is set but no helper can be run: the installed fallback may show the message.
    bool without_helper() const { return need_display_ && platform::display_set(); }

    static void say_not_shown() {
        std::fprintf(stderr,
                     "(This message could not be shown on the desktop: %s; a question is answered No.)\n",
                     platform::kNoDesktopHelper);
    }

    const std::string program_;
    const bool need_display_;
    const std::chrono::seconds notice_time_;
};

// Fixed-size notice queue: producers copy into preallocated slots, a dispatcher thread
// hands the texts to the sink.
class NoticeQueue {
  public:
    static constexpr size_t kSlots = 32;
    static constexpr size_t kCaption = 160;
    static constexpr size_t kText = 2048;

    NoticeQueue() {
        thread_ = std::thread([this] { run(); });
    }

    ~NoticeQueue() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void push(const char* caption, const char* text) {
        {
            std::lock_guard lock(mutex_);
            if (count_ == kSlots) {
                // Counted, and told in one notice once the queue has room.
                dropped_.fetch_add(1, std::memory_order_relaxed);
                ++untold_drops_;
                return;
            }
            Slot& slot = slots_[(head_ + count_) % kSlots];
            platform::copy_bounded(slot.caption.data(), kCaption, caption);
            platform::copy_bounded(slot.text.data(), kText, text);
            ++count_;
        }
        wake_.notify_all();
    }

    void flush() {
        std::unique_lock lock(mutex_);
        drained_.wait(lock, [this] { return count_ == 0 && !delivering_; });
    }

    // The fallback lives as long as the queue, so that the dispatcher never reaches one that is
    // gone while it delivers the last notices at unload.
    void set_fallback(std::shared_ptr<platform::DesktopFallback> fallback) {
        std::lock_guard lock(sink_mutex_);
        fallback_ = std::move(fallback);
    }

    std::shared_ptr<platform::DesktopFallback> fallback() {
        std::lock_guard lock(sink_mutex_);
        return fallback_;
    }

    void set_sink(std::shared_ptr<platform::MessageSink> sink) {
        std::lock_guard lock(sink_mutex_);
        sink_ = sink ? std::move(sink) : default_sink_;
    }

    std::shared_ptr<platform::MessageSink> sink() {
        std::lock_guard lock(sink_mutex_);
        return sink_;
    }

    std::shared_ptr<platform::MessageSink> default_sink() const { return default_sink_; }
    unsigned long dropped() const { return dropped_.load(std::memory_order_relaxed); }

  private:
    struct Slot {
        std::array<char, kCaption> caption{};
        std::array<char, kText> text{};
    };

    // The notice that tells of notices dropped since the last one; empty text when none were.
    Slot drop_summary() {
        Slot summary;
        if (untold_drops_ == 0) return summary;
        platform::copy_bounded(summary.caption.data(), kCaption, platform::kCaption);
        std::snprintf(summary.text.data(), kText,
                      "%lu more messages came at once and were not shown; the ones shown came first.",
                      untold_drops_);
        untold_drops_ = 0;
        return summary;
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || count_ > 0; });
            if (count_ == 0 && stop_) break;
            Slot slot = slots_[head_];
            head_ = (head_ + 1) % kSlots;
            --count_;
            // The queue had room again: the count of what it refused is told after the last.
            if (count_ == 0 && untold_drops_ > 0) {
                slots_[head_] = drop_summary();
                ++count_;
            }
            delivering_ = true;
            lock.unlock();
            try {
                if (auto s = sink()) s->notice(slot.caption.data(), slot.text.data());
            } catch (...) {
                // A sink that fails loses its notice, never the dispatcher.
            }
            lock.lock();
            delivering_ = false;
            if (count_ == 0) drained_.notify_all();
        }
        drained_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::array<Slot, kSlots> slots_{};
    size_t head_ = 0;
    size_t count_ = 0;
    bool delivering_ = false;
    bool stop_ = false;
    std::atomic<unsigned long> dropped_{0};
    unsigned long untold_drops_ = 0;

    std::mutex sink_mutex_;
    std::shared_ptr<platform::MessageSink> default_sink_ =
        std::make_shared<DesktopSink>("zenity", true, platform::kNoticeTime);
    std::shared_ptr<platform::MessageSink> sink_ = default_sink_;
    std::shared_ptr<platform::DesktopFallback> fallback_;
    std::thread thread_;
};

NoticeQueue& notice_queue() {
    // Stopped and joined when the library is unloaded; kept running while an effect is open
    // at the process's exit (its IR thread may still post).
    static platform::ModuleStatic<NoticeQueue> queue;
    return queue.get();
}

} // namespace

int MessageBoxA(void*, const char* text, const char* caption, int type) {
    if (type == 1) {
        try {
            auto sink = notice_queue().sink();
            return sink && sink->question(caption ? caption : "", text ? text : "") ? 1 : 0;
        } catch (...) {
            return 0;
        }
    }
    notice_queue().push(caption, text);
    return 0;
}

namespace platform {

void set_message_sink(std::shared_ptr<MessageSink> sink) {
    notice_queue().set_sink(std::move(sink));
}
std::shared_ptr<MessageSink> default_message_sink() {
    return notice_queue().default_sink();
}
void prepare_message_boxes() {
    (void)notice_queue();
}
void flush_notices() {
    notice_queue().flush();
}
unsigned long dropped_notices() {
    return notice_queue().dropped();
}

void set_desktop_fallback(std::shared_ptr<DesktopFallback> fallback) {
    notice_queue().set_fallback(std::move(fallback));
}
std::shared_ptr<DesktopFallback> desktop_fallback() {
    return notice_queue().fallback();
}

std::shared_ptr<MessageSink> make_desktop_message_sink(std::string program, bool need_display,
                                                       std::chrono::seconds notice_time) {
    return std::make_shared<DesktopSink>(std::move(program), need_display, notice_time);
}

} // namespace platform
