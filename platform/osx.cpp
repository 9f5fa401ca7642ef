/*
 * Maps Win32-style calls onto POSIX and the C++ library. Critical sections are heap-allocated
 * recursive mutexes kept in the caller's slot. Events are a flag under a mutex and condition
 * variable, and a wait consumes the flag. Thread priorities go through pthread scheduling
 * parameters. MessageBoxA asks questions of the current sink on the calling thread. Notices go
 * into one function-local NoticeQueue, whose dispatcher thread hands each one to the sink; that
 * queue also holds the sink every caller shares.
 */
#include "platform/osx.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp, so a spawned dialog inherits this process's environment, DISPLAY
// included.
extern char** environ;

// ---------------------------------------------------------------- critical sections

int InitializeCriticalSection(void** slot) {
    *slot = new std::recursive_mutex();
    return 0;
}

// The slot must hold a mutex from InitializeCriticalSection. Because the mutex is recursive, the
// owning thread may enter again, and it needs one leave for each enter.
int EnterCriticalSection(void** slot) {
    static_cast<std::recursive_mutex*>(*slot)->lock();
    return 0;
}

int LeaveCriticalSection(void** slot) {
    static_cast<std::recursive_mutex*>(*slot)->unlock();
    return 0;
}

// A null slot or an emptied slot is ignored, and the slot is cleared, so a second delete does
// nothing.
void DeleteCriticalSection(void** slot) {
    if (slot == nullptr || *slot == nullptr) return;
    delete static_cast<std::recursive_mutex*>(*slot);
    *slot = nullptr;
}

// A recursive mutex, so this also succeeds when the calling thread already holds it.
bool platform::CriticalSection::try_lock() { return static_cast<std::recursive_mutex*>(slot_)->try_lock(); }

// ---------------------------------------------------------------- events

namespace {
// The state behind each event handle; signalled stays set until one wait consumes it.
struct EventBlock {
    std::condition_variable condition;
    std::mutex mutex;
    bool signalled = false;
};
} // namespace

// The remaining arguments are ignored; only an initial_state of exactly 1 starts the event
// signalled.
void* CreateEvent(void*, int, int initial_state, const char*) {
    auto* block = new EventBlock();
    if (initial_state == 1) block->signalled = true;
    return block;
}

// The flag is set under the lock, but the notification is sent after releasing it. All waiters
// wake, yet only the first to retake the mutex finds the flag set, because that wait clears it.
bool SetEvent(void* event) {
    auto* block = static_cast<EventBlock*>(event);
    {
        std::lock_guard lock(block->mutex);
        block->signalled = true;
    }
    block->condition.notify_all();
    return true;
}

// A negative timeout waits without limit; 0 only checks the flag. kWaitTimeout is returned when
// the flag stays clear.
int WaitForSingleObject(void* event, int timeout_ms) {
    auto* block = static_cast<EventBlock*>(event);
    std::unique_lock lock(block->mutex);
    if (timeout_ms < 0) {
        block->condition.wait(lock, [block] { return block->signalled; });
    } else if (!block->condition.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                          [block] { return block->signalled; })) {
        return kWaitTimeout;
    }
    // Clearing here makes the event auto-reset: each SetEvent releases at most one completed wait.
    block->signalled = false;
    return 0;
}

// The handle must not be in use by a waiter, since the block is freed at once.
void CloseHandle(void* event) { delete static_cast<EventBlock*>(event); }

// ---------------------------------------------------------------- threads

int GetThreadPriority(pthread_t thread) {
    // A failed lookup also gives 0, which cannot be told apart from a real priority of 0.
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(thread, &policy, &param) != 0) return 0;
    return param.sched_priority;
}

// The current policy is kept and only the priority changes; the result is 1 whatever happened.
int SetThreadPriority(pthread_t thread, int priority) {
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(thread, &policy, &param) == 0) {
        param.sched_priority = priority;
        pthread_setschedparam(thread, policy, &param); // a refusal is not reported
    }
    return 1;
}

// Refuses a second start while a thread is still joinable, and turns a failed thread creation into
// false.
bool platform::Thread::start(std::function<void()> body) {
    if (thread_.joinable()) return false;
    try {
        thread_ = std::thread(std::move(body));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Joining from the thread itself is skipped, because std::thread reports that as an error.
void platform::Thread::join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

// ---------------------------------------------------------------- message boxes

namespace {

// Invalid UTF-8 becomes '?', and control characters other than newline and tab are dropped,
// so that untrusted paths in a message can neither break a display nor inject markup.
std::string sanitise_text(std::string_view in) {
    // Example: the bytes E2 28 A1 give "?(?". E2 fails because 28 is no continuation byte, 28 is
    // plain ASCII, and a lone A1 starts no sequence. On failure only one byte is replaced, and
    // scanning resumes at the next byte.
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            if (c >= 0x20 || c == '\n' || c == '\t') out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // Lead bytes C0, C1 and F5 to FF give length 0, so they always become '?'.
        size_t len = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        bool ok = len != 0 && i + len <= in.size();
        for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
        if (ok && len == 3) {
            const auto c1 = static_cast<unsigned char>(in[i + 1]);
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0); // overlong, surrogates
        }
        if (ok && len == 4) {
            const auto c1 = static_cast<unsigned char>(in[i + 1]);
            // F0 needs a second byte of at least 90, which rules out overlong forms. F4 needs one
            // below 90, which keeps code points at or under U+10FFFF.
            ok = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (ok) {
            out.append(in.substr(i, len));
            i += len;
        } else {
            out.push_back('?');
            ++i;
        }
    }
    return out;
}

// Empty PATH entries are skipped rather than read as the current folder. access checks execute
// permission for this process.
bool find_in_path(const char* program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string_view rest(path);
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty()) continue;
        const std::string candidate = dir + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Both a non-empty DISPLAY or WAYLAND_DISPLAY and a zenity found on PATH are required.
bool display_available() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return ((display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0')) &&
           find_in_path("zenity");
}

// Starts a program from an argument vector (never a shell). Returns the child's pid or -1.
pid_t spawn(const std::vector<std::string>& args) {
    // The pointers borrow args' strings, which outlive the call. posix_spawnp searches PATH for
    // argv[0].
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

class DefaultSink final : public platform::MessageSink {
  public:
    void notice(std::string_view caption, std::string_view text) override {
        // The text always reaches stderr, even when no dialog can be shown.
        const std::string c = sanitise_text(caption), t = sanitise_text(text);
        std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
        // Finished dialogs from earlier notices are collected here, so they linger as zombies only
        // until the next notice.
        reap_children();
        if (!display_available()) return;
        // The child is not waited for. --timeout closes the box after five seconds, and
        // --no-markup shows the text literally.
        const pid_t pid = spawn({"zenity", "--info", "--no-markup", "--timeout=5", "--title=" + c, "--text=" + t});
        if (pid > 0) {
            std::lock_guard lock(mutex_);
            children_.push_back(pid);
        }
    }

    bool question(std::string_view caption, std::string_view text) override {
        const std::string c = sanitise_text(caption), t = sanitise_text(text);
        std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
        if (!display_available()) return false;
        // Blocks the caller until the dialog ends. Only exit status 0, from the Yes button, counts
        // as Yes; any other exit, a signal or a failed spawn means No.
        const pid_t pid = spawn({"zenity", "--question", "--no-markup", "--default-cancel", "--ok-label=Yes",
                                 "--cancel-label=No", "--title=" + c, "--text=" + t});
        if (pid <= 0) return false;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    // Notices close by themselves; collect their processes without waiting.
    void reap_children() {
        std::lock_guard lock(mutex_);
        // waitpid returns 0 while a child still runs, so that pid is kept. A reaped pid or an
        // error drops it from the list.
        std::erase_if(children_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
    }

    std::mutex mutex_;
    std::vector<pid_t> children_;
};

// Fixed-size notice queue: producers copy into preallocated slots, a dispatcher thread
// hands the texts to the sink.
class NoticeQueue {
  public:
    // The queue holds at most 32 notices. Longer captions and texts are cut to 159 and 2047 bytes.
    static constexpr size_t kSlots = 32;
    static constexpr size_t kCaption = 160;
    static constexpr size_t kText = 2048;

    // The dispatcher starts in the constructor, so it already exists when the first notice is
    // pushed.
    NoticeQueue() {
        thread_ = std::thread([this] { run(); });
    }

    // run leaves only when stop_ is set and the queue is empty, so notices still queued are
    // delivered before the join returns.
    ~NoticeQueue() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // Copies into a preallocated slot under the lock without allocating. With head_ 30 and count_
    // 3, the new slot is (30 + 3) % 32 = 1. When the queue is full, the notice is only counted.
    void push(const char* caption, const char* text) {
        {
            std::lock_guard lock(mutex_);
            if (count_ == kSlots) {
                dropped_.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            Slot& slot = slots_[(head_ + count_) % kSlots];
            copy_bounded(slot.caption.data(), kCaption, caption);
            copy_bounded(slot.text.data(), kText, text);
            ++count_;
        }
        wake_.notify_all();
    }

    // delivering_ covers the notice already taken out of its slot but not yet handed to the sink,
    // so flush also waits for that one.
    void flush() {
        std::unique_lock lock(mutex_);
        drained_.wait(lock, [this] { return count_ == 0 && !delivering_; });
    }

    // A null sink puts the default back.
    void set_sink(std::shared_ptr<platform::MessageSink> sink) {
        std::lock_guard lock(sink_mutex_);
        sink_ = sink ? std::move(sink) : default_sink_;
    }

    // Returns a shared copy, so a sink replaced meanwhile stays alive while it is in use.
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

    // Writes at most size - 1 bytes and always terminates the string; a null source becomes empty.
    static void copy_bounded(char* dest, size_t size, const char* src) {
        if (src == nullptr) src = "";
        const size_t n = strnlen(src, size - 1);
        std::memcpy(dest, src, n);
        dest[n] = '\0';
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || count_ > 0; });
            if (count_ == 0 && stop_) break;
            // The slot is copied before unlocking, so producers may reuse it while it is being
            // delivered.
            Slot slot = slots_[head_];
            head_ = (head_ + 1) % kSlots;
            --count_;
            delivering_ = true;
            // The lock is released for the sink call, so a slow display never makes push wait.
            lock.unlock();
            try {
                if (auto s = sink()) s->notice(slot.caption.data(), slot.text.data());
            } catch (...) {
                // A sink that fails loses its notice, never the dispatcher.
            }
            lock.lock();
            delivering_ = false;
            // Flushers are woken only once the queue is empty.
            if (count_ == 0) drained_.notify_all();
        }
        // A last wake-up at shut-down for any thread still in flush.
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

    std::mutex sink_mutex_;
    // Declared before sink_, so sink_ is initialised from the default that is already built.
    std::shared_ptr<platform::MessageSink> default_sink_ = std::make_shared<DefaultSink>();
    std::shared_ptr<platform::MessageSink> sink_ = default_sink_;
    std::thread thread_;
};

NoticeQueue& notice_queue() {
    // Built on its first call, which C++ makes thread-safe; prepare_message_boxes forces that call
    // early.
    static NoticeQueue queue; // stopped and joined when the library is unloaded
    return queue;
}

} // namespace

int MessageBoxA(void*, const char* text, const char* caption, int type) {
    // A question runs on the caller's thread and blocks. A null caption or text becomes empty, and
    // an exception from the sink answers No.
    if (type == 1) {
        try {
            auto sink = notice_queue().sink();
            return sink && sink->question(caption ? caption : "", text ? text : "") ? 1 : 0;
        } catch (...) {
            return 0;
        }
    }
    // Every other type is queued and returns at once, whatever happens to the notice later.
    notice_queue().push(caption, text);
    return 0;
}

namespace platform {

void set_message_sink(std::shared_ptr<MessageSink> sink) { notice_queue().set_sink(std::move(sink)); }
std::shared_ptr<MessageSink> default_message_sink() { return notice_queue().default_sink(); }
// Building the queue also starts its dispatcher thread.
void prepare_message_boxes() { (void)notice_queue(); }
void flush_notices() { notice_queue().flush(); }
unsigned long dropped_notices() { return notice_queue().dropped(); }

} // namespace platform
