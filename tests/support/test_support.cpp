/*
 * Holds the test helpers. A scripted message sink and a scripted file-panel backend record what
 * the code asks and answer from queues, and their scoped owners install them process-wide. Other
 * helpers count and find the process's threads through /proc, set an environment variable for a
 * scope, and manage temporary folders. Fake programs are shell scripts that record their
 * arguments. Two runners bound a call's duration: one keeps releasing FIFO opens that block the
 * call, the other ends the process when the call hangs.
 */
#include "test_support.h"

#include "platform/paths.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>
#include <system_error>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qvtest {

// A notice is recorded with its question flag false.
void ScriptedSink::notice(std::string_view caption, std::string_view text) {
    std::lock_guard lock(mutex_);
    messages_.push_back({std::string(caption), std::string(text), false});
}

// Every question is recorded. Answers come from the queue in the order answer_next added them, and
// once it is empty the answer is no.
bool ScriptedSink::question(std::string_view caption, std::string_view text) {
    std::lock_guard lock(mutex_);
    messages_.push_back({std::string(caption), std::string(text), true});
    if (answers_.empty()) return false;
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
}

void ScriptedSink::answer_next(bool yes) {
    std::lock_guard lock(mutex_);
    answers_.push_back(yes);
}

std::vector<ScriptedSink::Message> ScriptedSink::messages() {
    platform::flush_notices();
    std::lock_guard lock(mutex_);
    return messages_;
}

void ScriptedSink::clear() {
    platform::flush_notices();
    std::lock_guard lock(mutex_);
    messages_.clear();
    answers_.clear();
}

// The flush happens before installing, so whatever it delivers goes to the sink in place before
// this one; the destructor flushes to this sink before removing it.
ScopedScriptedSink::ScopedScriptedSink() : sink_(std::make_shared<ScriptedSink>()) {
    platform::flush_notices();
    platform::set_message_sink(sink_);
}

ScopedScriptedSink::~ScopedScriptedSink() {
    platform::flush_notices();
    platform::set_message_sink(nullptr);
}

// One entry in /proc/self/task per live thread of this process; the count can change as soon as it
// is taken.
std::size_t live_thread_count() {
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// comm holds the thread's name followed by a newline. The kernel keeps at most 15 characters, so a
// longer name never matches.
bool thread_named(const std::string& name) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::optional<std::string> comm = read_proc_file(task.path() / "comm");
        if (comm && *comm == name + "\n") return true;
    }
    return false;
}

// Returns nullopt when the file is missing or the process it describes has gone, and throws
// std::system_error on any other failure.
std::optional<std::string> read_proc_file(const std::filesystem::path& path) {
    // Not through a stream: libstdc++'s file streams throw from their buffer's underflow when a
    // read fails, whatever the stream's exception mask, and a read fails with ESRCH once the
    // process the file describes has been collected since the open.
    constexpr std::int64_t kLargestProcFile = 1 << 20;
    platform::ReadableFile file(path.string(), kLargestProcFile);
    if (file.status() == platform::ReadableFile::Status::Missing) return std::nullopt;
    const auto gone_or_fail = [&](int error, const char* what) -> std::optional<std::string> {
        // ESRCH, ENOENT, or the path no longer existing all count as the process having gone.
        if (error == ESRCH || error == ENOENT || !std::filesystem::exists(path)) return std::nullopt;
        throw std::system_error(error, std::generic_category(), std::string(what) + " " + path.string());
    };
    if (!file.is_open()) return gone_or_fail(errno, "cannot open");
    // Such files say they hold 0 bytes: read until the end.
    std::string contents;
    char buffer[4096];
    for (;;) {
        const std::int64_t got = file.read(buffer, sizeof buffer);
        if (got < 0) return gone_or_fail(errno, "cannot read");
        contents.append(buffer, static_cast<std::size_t>(got));
        // A read shorter than the buffer is taken as the end. For example, a 5000-byte file reads
        // 4096 bytes and then 904, and returns; an exact multiple ends on a read of 0.
        if (got < static_cast<std::int64_t>(sizeof buffer)) return contents;
    }
}

// Only prints, in the framework's skip style; the test itself is not marked skipped.
void say_row_not_run(const std::string& row, const std::string& why) {
    std::cout << "[ SKIPPED  ] " << row << ": " << why << std::endl;
}

// Remembers whether the variable was set and its old value; a null `value` unsets it for the
// scope.
ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        had_value_ = true;
        old_value_ = old;
    }
    if (value != nullptr)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (had_value_)
        ::setenv(name_.c_str(), old_value_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

// Every request is recorded. The queued answers are used in order, then otherwise_ for every later
// request.
std::string ScriptedPanels::run(const platform::FilePanelRequest& request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (answers_.empty()) return otherwise_;
    std::string answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

// Replaces any answers not yet used.
void ScriptedPanels::answer(std::vector<std::string> answers) {
    std::lock_guard lock(mutex_);
    answers_.assign(std::make_move_iterator(answers.begin()), std::make_move_iterator(answers.end()));
}

void ScriptedPanels::set_otherwise(std::string answer) {
    std::lock_guard lock(mutex_);
    otherwise_ = std::move(answer);
}

std::vector<platform::FilePanelRequest> ScriptedPanels::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> ScriptedPanels::titles() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> titles;
    for (const auto& request : requests_)
        titles.push_back(request.title);
    return titles;
}

std::size_t ScriptedPanels::asked() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

ScopedScriptedPanels::ScopedScriptedPanels() : panels_(std::make_shared<ScriptedPanels>()) {
    platform::set_file_panel_backend(panels_);
}

ScopedScriptedPanels::~ScopedScriptedPanels() {
    platform::set_file_panel_backend(nullptr);
}

// The name joins two random_device draws. create_directory returns false when the name already
// exists, so a clash just tries again, up to 100 times before throwing.
TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("qvtest-" + std::to_string(rd()) + std::to_string(rd()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

// The error_code form never throws from the destructor; a failed removal leaves the folder behind.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// `relative` may include subfolders, which are created. An existing file is overwritten, and the
// full path is returned.
std::filesystem::path TempDir::write(const std::string& relative, const std::string& bytes) {
    const auto p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

// The counter is shared by all instances, so fakes in one folder never share files: the first
// makes fake1.sh, fake1.args and fake1.answer.
FakeProgram::FakeProgram(const TempDir& dir, const std::string& answer, int exit_code) {
    static std::atomic<int> counter{0};
    const std::string name = "fake" + std::to_string(++counter);
    const std::string base = dir.str() + "/" + name;
    record_ = base + ".args";
    std::ofstream(base + ".answer", std::ios::binary) << answer;
    // Our temporary folder names hold no quote, so they can stand in single quotes.
    path_ = base + ".sh";
    // The script writes each argument followed by a NUL to a temporary file and renames it over
    // the record, so ran() and arguments() see only a complete list. It then prints the answer and
    // exits with exit_code.
    std::ofstream(path_) << "#!/bin/sh\n"
                         << "printf '%s\\0' \"$@\" > '" << record_ << ".tmp'\n"
                         << "mv '" << record_ << ".tmp' '" << record_ << "'\n"
                         << "cat '" << base << ".answer'\n"
                         << "exit " << exit_code << "\n";
    chmod(path_.c_str(), 0755);
}

// True once the script's rename has produced the record, which happens after all of its arguments
// were written.
bool FakeProgram::ran() const {
    return std::filesystem::exists(record_);
}

// Each argument ends with a NUL, so "a\0b\0" gives {"a", "b"}, and a run without arguments gives
// an empty list.
std::vector<std::string> FakeProgram::arguments() const {
    std::ifstream in(record_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\0') continue;
        args.push_back(bytes.substr(start, i - start));
        start = i + 1;
    }
    return args;
}

// Returns whether `call` finished within `limit`, but always waits for it to finish before
// returning. That is why the runner may capture by reference.
bool returns_within(const std::function<void()>& call, std::chrono::milliseconds limit,
                    const std::vector<std::string>& fifos_to_release) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread runner([&] {
        call();
        done.set_value();
    });
    const bool in_time = finished.wait_for(limit) == std::future_status::ready;
    // Only on failure: each blocked open of a FIFO for reading returns once a writer opens it,
    // and a reader may open more than once.
    while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        for (const auto& fifo : fifos_to_release) {
            // A non-blocking open for writing fails (ENXIO) when no reader is waiting, and
            // succeeds, releasing the blocked reader, when one is.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
    }
    runner.join();
    return in_time;
}

// On a hang it prints to stderr and calls _Exit, which ends the process with no destructors run
// and the runner still running. Otherwise it joins the runner.
void run_or_end_on_hang(const std::function<void()>& work, std::chrono::seconds limit,
                        const std::string& what) {
    // Shared with the runner, which outlives this call when it hangs.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // `work` is copied into the runner for the same reason as `done`.
    std::thread runner([work, done] {
        work();
        done->set_value();
    });
    if (finished.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "\nFAILED: hung for %lld s (a deadlock): %s\n",
                     static_cast<long long>(limit.count()), what.c_str());
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    runner.join();
}

// Throws when the path already exists or cannot be made; the FIFO is readable and writable only by
// its owner.
void make_fifo(const std::string& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path);
}

} // namespace qvtest
