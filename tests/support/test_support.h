// Shared test fixtures: a scripted message sink, scripted file panels, temporary folders, a
// stand-in helper program and a bounded wait.
#pragma once

#include "platform/file_panels.h"
#include "platform/notice_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {

// Polls `done` until it holds; fails the test (a fatal failure) when it still does not after
// `limit`, and returns whether it holds. A fatal failure returns only from this call: a test
// that would go on with what never came stops itself (ASSERT_TRUE(wait_until(...))). For states
// another thread reaches in its own time (an IR prepared, a change ended), never for ordering.
template <typename Pred> bool wait_until(Pred done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            [] { FAIL() << "timed out"; }();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Reproducible white noise in [-1, 1).
inline std::vector<float> random_floats(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(rng);
    return v;
}

// Records every message box and answers questions from a script (default: No).
class ScriptedSink : public platform::MessageSink {
  public:
    struct Message {
        std::string caption;
        std::string text;
        bool question = false;
    };

    void notice(std::string_view caption, std::string_view text) override;
    bool question(std::string_view caption, std::string_view text) override;

    void answer_next(bool yes);
    // Delivered messages so far (waits for queued notices first).
    std::vector<Message> messages();
    void clear();

  private:
    std::mutex mutex_;
    std::vector<Message> messages_;
    std::deque<bool> answers_;
};

// Installs a ScriptedSink for the life of the object, then restores the default sink.
class ScopedScriptedSink {
  public:
    ScopedScriptedSink();
    ~ScopedScriptedSink();
    ScriptedSink& operator*() { return *sink_; }
    ScriptedSink* operator->() { return sink_.get(); }

  private:
    std::shared_ptr<ScriptedSink> sink_;
};

// Threads of this process now (joined threads have left).
std::size_t live_thread_count();
// Whether a thread of this process has the given name now (a thread that ends while it is
// looked at has no name).
bool thread_named(const std::string& name);

// A file of a process's or thread's own folder below /proc (its stat, its comm), read whole
// with plain reads: nullopt when the file or the process or thread it describes is gone, also
// when the system's reaper collects it between the open and the read (ESRCH). Throws
// std::system_error for any other error. [any thread]
std::optional<std::string> read_proc_file(const std::filesystem::path& path);

// Sets (or, with nullptr, removes) an environment variable for the life of the object.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    std::string name_;
    bool had_value_ = false;
    std::string old_value_;
};

// Answers file panels from a script: each scripted answer once, in order, then `otherwise`
// ("" by default: cancel). Records every request. [any thread]
class ScriptedPanels : public platform::FilePanelBackend {
  public:
    std::string run(const platform::FilePanelRequest& request) override;

    void answer(std::vector<std::string> answers);
    void set_otherwise(std::string answer);
    std::vector<platform::FilePanelRequest> requests() const;
    std::vector<std::string> titles() const;
    std::size_t asked() const;

  private:
    mutable std::mutex mutex_;
    std::vector<platform::FilePanelRequest> requests_;
    std::deque<std::string> answers_;
    std::string otherwise_;
};

// Installs a ScriptedPanels for the life of the object, then restores the default panels.
class ScopedScriptedPanels {
  public:
    ScopedScriptedPanels();
    ~ScopedScriptedPanels();
    ScopedScriptedPanels(const ScopedScriptedPanels&) = delete;
    ScopedScriptedPanels& operator=(const ScopedScriptedPanels&) = delete;
    ScriptedPanels& operator*() { return *panels_; }
    ScriptedPanels* operator->() { return panels_.get(); }

  private:
    std::shared_ptr<ScriptedPanels> panels_;
};

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Creates a file (and its folders) holding the given bytes; returns its path.
    std::filesystem::path write(const std::string& relative, const std::string& bytes = "");

  private:
    std::filesystem::path path_;
};

// DISPLAY, for the object's life, set to a display that no X server answers, whatever runs on
// the machine (one on a fixed number such as ":77" is there whenever a server is): a path in a
// folder of the object's own, where nothing listens. Debian's libxcb reads a name without a
// display number as no display, and one that takes a socket's path finds none there: either way
// a connection fails at once, with no network lookup. WAYLAND_DISPLAY is unset meanwhile.
class UnreachableDisplay {
  public:
    UnreachableDisplay() = default;
    UnreachableDisplay(const UnreachableDisplay&) = delete;
    UnreachableDisplay& operator=(const UnreachableDisplay&) = delete;
    const std::string& name() const { return name_; }

  private:
    TempDir folder_;
    std::string name_ = folder_.str() + "/no-server";
    ScopedEnvironment display_{"DISPLAY", name_.c_str()};
    ScopedEnvironment wayland_display_{"WAYLAND_DISPLAY", nullptr};
};

// Says in the test's output, which ctest's log keeps, that a row of a table was not run and why
// (what it needs cannot be made here). The mark is not GoogleTest's "[  SKIPPED ]", which ctest
// takes for a test skipped whole.
void say_row_not_run(const std::string& row, const std::string& why);

// A stand-in for a helper program such as zenity: a script in `dir` that records its
// arguments, prints `answer` and exits with `exit_code`.
class FakeProgram {
  public:
    FakeProgram(const TempDir& dir, const std::string& answer, int exit_code);
    const std::string& path() const { return path_; }
    // true once a run has finished recording its arguments.
    bool ran() const;
    // The arguments of the last run, without the program name.
    std::vector<std::string> arguments() const;

  private:
    std::string path_;
    std::string record_;
};

// Runs the call on a thread of its own and waits for it at most `limit`. When it has not
// returned by then (a reader blocked opening a FIFO), a writer opens each FIFO so that the
// call can go on, the call is waited for, and false is returned. [test thread]
bool returns_within(const std::function<void()>& call, std::chrono::milliseconds limit,
                    const std::vector<std::string>& fifos_to_release = {});

// A hang detector for tests of deadlocks: runs `work` on a thread of its own and waits for it
// at most `limit`, a time many times what the work takes on a busy machine. When it has not
// returned by then its threads are taken for deadlocked: the failure is written with `what` and
// the test process ends at once, since nothing can release what the hung threads hold (and
// CTest would otherwise wait for ever). [test thread]
void run_or_end_on_hang(const std::function<void()>& work, std::chrono::seconds limit,
                        const std::string& what);

// Makes a FIFO at the path (throws std::runtime_error when it cannot).
void make_fifo(const std::string& path);

} // namespace qvtest
