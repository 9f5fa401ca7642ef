#include "platform/notice_queue.h"
#include "platform/process.h"
#include "platform/text_sanitise.h"
#include "test_support.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Texts a shell would split, expand or run; each must arrive as one argument, unchanged.
const std::vector<std::string> kHostileArguments = {
    "it's", "\"quoted\"", "$(touch PWNED)", "`touch PWNED`", "line one\nline two", "; rm -rf x", "a b  c",
    "",     "*",
};

TEST(Process, ArgumentsArriveAsSingleArgumentsAndOutputIsCollected) {
    qvtest::TempDir dir;
    qvtest::FakeProgram fake(dir, "/some/answer\n", 0);
    std::vector<std::string> args{fake.path()};
    args.insert(args.end(), kHostileArguments.begin(), kHostileArguments.end());

    const auto result = platform::run_program(args);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, "/some/answer\n");
    EXPECT_EQ(fake.arguments(), kHostileArguments);
    EXPECT_FALSE(std::filesystem::exists("PWNED"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "PWNED"));
}

TEST(Process, ExitCodesAndMissingPrograms) {
    qvtest::TempDir dir;
    qvtest::FakeProgram fails(dir, "", 3);
    const auto failed = platform::run_program({fails.path()});
    EXPECT_TRUE(failed.exited);
    EXPECT_EQ(failed.exit_code, 3);

    EXPECT_FALSE(platform::run_program({dir.str() + "/no-such-program"}).started);
    EXPECT_FALSE(platform::run_program({"qv-no-such-program-in-path"}).started);
    EXPECT_FALSE(platform::run_program({}).started);
    EXPECT_FALSE(platform::start_detached({}));
    // Without the starter that detaches it, nothing is started.
    const qvtest::ScopedEnvironment no_starter("PATH", dir.str().c_str());
    EXPECT_FALSE(platform::start_detached({fails.path()}));
}

TEST(TextSanitise, RepairsInvalidUtf8AndDropsControls) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain /a/b.wav", "plain /a/b.wav"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"}, // valid 2-4 bytes
        {"bad \xFF\xFE end", "bad ?? end"},
        {"cut \xC3", "cut ?"},
        {"overlong \xC0\xAF \xE0\x80\xAF", "overlong ?? ???"},
        {"surrogate \xED\xA0\x80", "surrogate ???"},
        {"beyond \xF4\x90\x80\x80", "beyond ????"},
        {std::string("nul\0x\x1B[31m\r\x7F", 12), "nulx[31m"},
        {"keep\ttab\nand newline", "keep\ttab\nand newline"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::sanitise_text(c.in), c.out) << c.in;
}

// The desktop the default sink meets: a display, and in PATH only the helper a case names (a
// stand-in that records its arguments) and the tools the stand-in runs.
class DesktopHelper : public ::testing::Test {
  protected:
    // The sink the plug-in makes, on a PATH whose only helper is `program` under the name
    // `helper` ("zenity" or "kdialog"), beside the tools the sink and the stand-ins run.
    std::shared_ptr<platform::MessageSink>
    sink_shown_by(const std::string& helper, const std::string& program,
                  std::chrono::seconds notice_time = platform::kNoticeTime) {
        const auto& bin = *bins_.emplace_back(std::make_unique<qvtest::TempDir>());
        for (const std::string tool : {"mv", "cat", "setsid", "timeout"})
            EXPECT_EQ(symlink(("/bin/" + tool).c_str(), (bin.str() + "/" + tool).c_str()), 0);
        EXPECT_EQ(symlink(program.c_str(), (bin.str() + "/" + helper).c_str()), 0);
        setenv("PATH", bin.str().c_str(), 1);
        return platform::make_desktop_message_sink("zenity", true, notice_time);
    }

    qvtest::TempDir dir; // the stand-ins

  private:
    // As they were, once the test ends (each case sets PATH).
    const qvtest::ScopedEnvironment path_{"PATH", std::getenv("PATH")};
    const qvtest::UnreachableDisplay display_;
    std::vector<std::unique_ptr<qvtest::TempDir>> bins_;
};

// A question offers "No" as its default and answers Yes only for a known "Yes". kdialog's
// yes/no boxes make "Yes" their default button, so it offers the two answers as a list with
// "No" chosen.
TEST_F(DesktopHelper, QuestionsDefaultToNoAndAnswerYesOnlyForAKnownYes) {
    const std::vector<std::string> zenity{
        "--question",        "--no-markup",     "--default-cancel",      "--ok-label=Yes",
        "--cancel-label=No", "--title=Caption", "--text=Overwrite file?"};
    const std::vector<std::string> kdialog{
        "--title", "Caption", "--radiolist", "Overwrite file?", "yes", "Yes", "off", "no", "No", "on"};
    const struct {
        const char* helper;
        std::string answer;
        int exit_code;
        bool yes;
    } cases[] = {
        {"zenity", "", 0, true},            // Yes
        {"zenity", "", 1, false},           // No, or the window closed
        {"kdialog", "yes\n", 0, true},      // "Yes" chosen, then OK
        {"kdialog", "no\n", 0, false},      // OK on the default
        {"kdialog", "", 1, false},          // Cancel, Escape or the window closed
        {"kdialog", "yes\n", 1, false},     // an answer without OK
        {"kdialog", "", 0, false},          // OK without an answer
        {"kdialog", "yes\nno\n", 0, false}, // more than one answer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.helper) + " " + c.answer + " " + std::to_string(c.exit_code));
        qvtest::FakeProgram fake(dir, c.answer, c.exit_code);
        EXPECT_EQ(sink_shown_by(c.helper, fake.path())->question("Caption", "Overwrite file?"), c.yes);
        EXPECT_EQ(fake.arguments(), std::string(c.helper) == "zenity" ? zenity : kdialog);
    }
    EXPECT_FALSE(platform::make_desktop_message_sink(dir.str() + "/missing", false)->question("C", "T"));
}

TEST_F(DesktopHelper, NoticeCarriesUntrustedPathAsOneRepairedArgument) {
    const std::string shown = "Cannot find file: /x/$(touch PWNED)/<b>?\n.wav";
    const struct {
        const char* helper;
        std::vector<std::string> arguments;
    } cases[] = {
        {"zenity", {"--info", "--no-markup", "--timeout=5", "--title=Error", "--text=" + shown}},
        {"kdialog", {"--title", "Error", "--msgbox", shown}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.helper);
        qvtest::FakeProgram fake(dir, "", 0);
        auto sink = sink_shown_by(c.helper, fake.path());
        sink->notice("Error", "Cannot find file: /x/$(touch PWNED)/<b>\xFF\n.wav");
        // The notice does not wait for the program.
        qvtest::wait_until([&] { return fake.ran(); });
        EXPECT_EQ(fake.arguments(), c.arguments);
    }
}

// A process a test watches but did not start: its pid and when it started (its stat's 22nd
// field), which tells it from a later process given the same pid.
struct Watched {
    pid_t pid = 0;
    std::string started;
};

// The state letter and start time in a process's stat; nullopt once no process has the pid,
// also when it is collected while it is looked at.
std::optional<std::pair<char, std::string>> look_at(pid_t pid) {
    const auto stat = qvtest::read_proc_file("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return std::nullopt;
    // The name in parentheses may hold spaces and ")": the fields after it are counted from its end.
    const size_t name_end = stat->rfind(") ");
    if (name_end == std::string::npos) return std::nullopt;
    std::istringstream fields(stat->substr(name_end + 2));
    constexpr int kFieldsFromStateToStartTime = 19; // fields 3 to 22
    char state = 0;
    std::string field;
    fields >> state;
    for (int i = 1; i <= kFieldsFromStateToStartTime && fields >> field; ++i) {
    }
    return std::pair{state, field};
}

Watched watch(pid_t pid) {
    const auto now = look_at(pid);
    return {pid, now ? now->second : std::string()};
}

// Ended: no process has the pid, or another one does, or only the watched one that has ended
// and waits for the system's reaper (the process that collects orphans, not this one).
bool ended(const Watched& process) {
    const auto now = look_at(process.pid);
    return !now || now->first == 'Z' || now->second != process.started;
}

// A notice lives its time whatever the process does meanwhile: when the sink goes (the plug-in
// unloaded) or the process ends at once, a kdialog notice still shows, and it ends at its time,
// also a program deaf to SIGTERM (kdialog's box has no time-out of its own; zenity closes itself
// after --timeout). A long notice still shows once short ones raised after it have ended.
// Nothing of it is left to the process to collect.
TEST_F(DesktopHelper, KdialogNoticeLivesItsTimeWhateverTheProcessDoes) {
    // Stand-ins that stay until they are stopped, as kdialog's box does while nobody presses OK
    // (far longer than the test runs). Each records its pid and its parent's, the program that
    // keeps its time, in a file of its own.
    const auto staying = [&](const std::string& name, bool deaf) {
        const std::string path = dir.str() + "/" + name + ".sh", pids = dir.str() + "/" + name + ".pid";
        std::ofstream(path) << "#!/bin/sh\n"
                            << (deaf ? "trap '' TERM\n" : "") << "echo $$ $PPID > '" << pids
                            << ".tmp'\n/bin/mv '" << pids << ".tmp' '" << pids << "'\nexec /bin/sleep 300\n";
        EXPECT_EQ(chmod(path.c_str(), 0755), 0);
        return std::pair{path, pids};
    };
    struct Shown {
        Watched program, time_keeper;
    };
    // The notice's processes once its stand-in shows; nullopt when it never does, and the test
    // then has no pid to look at or to signal.
    const auto shown = [](const std::string& pid_file) -> std::optional<Shown> {
        if (!qvtest::wait_until([&] { return std::filesystem::exists(pid_file); })) return std::nullopt;
        pid_t program = 0, time_keeper = 0;
        std::ifstream(pid_file) >> program >> time_keeper;
        if (program <= 0 || time_keeper <= 0) return std::nullopt;
        return Shown{watch(program), watch(time_keeper)};
    };

    enum class Meanwhile { SinkGoes, ProcessEnds };
    const struct {
        const char* what;
        bool deaf;
        std::chrono::seconds notice_time;
        Meanwhile meanwhile;
    } cases[] = {
        {"the sink goes while it shows", false, std::chrono::seconds(600), Meanwhile::SinkGoes},
        {"the process ends while it shows", false, std::chrono::seconds(600), Meanwhile::ProcessEnds},
        {"the sink goes, then its time is up", false, std::chrono::seconds(1), Meanwhile::SinkGoes},
        {"the process ends, then its time is up, deaf to SIGTERM", true, std::chrono::seconds(1),
         Meanwhile::ProcessEnds},
    };
    const auto long_before_its_time = [](const auto& c) { return c.notice_time > std::chrono::seconds(60); };
    // Every notice is raised first, the long ones before the short ones.
    std::vector<std::optional<Shown>> notices;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [program, pid_file] = staying("stand-in " + std::to_string(notices.size()), c.deaf);
        auto sink = sink_shown_by("kdialog", program, c.notice_time);
        if (c.meanwhile == Meanwhile::SinkGoes) {
            sink->notice("Error", "Cannot find file: /x.wav");
            sink.reset();
        } else {
            // A process that raises the notice and ends at once, as a host tool does.
            const pid_t process = fork();
            ASSERT_GE(process, 0);
            if (process == 0) {
                sink->notice("Error", "Cannot find file: /x.wav");
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(process, &status, 0), process);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        notices.push_back(shown(pid_file));
        EXPECT_TRUE(notices.back()) << "the notice never showed";
        // Neither the notice nor what started it is this process's child, running or ended.
        errno = 0;
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
    // The short ones end at their time.
    for (std::size_t i = 0; i < notices.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        if (!notices[i] || long_before_its_time(cases[i])) continue;
        qvtest::wait_until([&] { return ended(notices[i]->program) && ended(notices[i]->time_keeper); });
    }
    // The long ones, raised earlier, still show. Ended here, so that nothing is left.
    for (std::size_t i = 0; i < notices.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        if (!notices[i] || !long_before_its_time(cases[i])) continue;
        const Shown& notice = *notices[i];
        EXPECT_FALSE(ended(notice.time_keeper));
        if (ended(notice.program)) {
            ADD_FAILURE() << "the notice ended long before its time";
        } else {
            EXPECT_EQ(::kill(notice.program.pid, SIGKILL), 0);
        }
        qvtest::wait_until([&] { return ended(notice.program) && ended(notice.time_keeper); });
    }
}

} // namespace
