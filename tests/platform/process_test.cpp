#include "platform/notice_queue.h"
#include "platform/process.h"
#include "platform/text_sanitise.h"
#include "test_support.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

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
    EXPECT_EQ(platform::start_program({dir.str() + "/no-such-program"}), -1);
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

TEST(DesktopSink, QuestionsAnswerYesOnlyOnSuccess) {
    qvtest::TempDir dir;
    qvtest::FakeProgram yes(dir, "", 0), no(dir, "", 1);
    EXPECT_TRUE(
        platform::make_desktop_message_sink(yes.path(), false)->question("Caption", "Overwrite file?"));
    const std::vector<std::string> expected{
        "--question",        "--no-markup",     "--default-cancel",      "--ok-label=Yes",
        "--cancel-label=No", "--title=Caption", "--text=Overwrite file?"};
    EXPECT_EQ(yes.arguments(), expected);
    EXPECT_FALSE(
        platform::make_desktop_message_sink(no.path(), false)->question("Caption", "Overwrite file?"));
    EXPECT_FALSE(platform::make_desktop_message_sink(dir.str() + "/missing", false)->question("C", "T"));
}

TEST(DesktopSink, NoticeCarriesUntrustedPathAsOneRepairedArgument) {
    qvtest::TempDir dir;
    qvtest::FakeProgram fake(dir, "", 0);
    auto sink = platform::make_desktop_message_sink(fake.path(), false);
    sink->notice("Error", "Cannot find file: /x/$(touch PWNED)/<b>\xFF\n.wav");
    // The notice does not wait for the program; give it a moment to record.
    for (int i = 0; i < 500 && !fake.ran(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<std::string> expected{"--info", "--no-markup", "--timeout=5", "--title=Error",
                                            "--text=Cannot find file: /x/$(touch PWNED)/<b>?\n.wav"};
    EXPECT_EQ(fake.arguments(), expected);
}

} // namespace
