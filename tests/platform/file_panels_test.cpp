/*
 * Tests the file-panel front ends, the headless default, the fallback when no helper tool is in
 * PATH, and ZenityFilePanels. A scripted panel backend records each request and returns queued
 * answers. The tests then check how each front end fills the request's kind, start folder,
 * extension and title. ZenityFilePanels is checked two ways: for the argument vector it builds
 * from a request, and for how it turns a helper program's output and exit code into a path or "".
 */
#include "platform/file_panels.h"
#include "test_support.h"

#include "platform/notice_queue.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using platform::FilePanelRequest;
using Kind = FilePanelRequest::Kind;

// Answers queued on panels go to successive panel calls in order, and each call is recorded as a
// FilePanelRequest.
class FilePanels : public ::testing::Test {
  protected:
    qvtest::ScopedScriptedPanels panels;
};

TEST_F(FilePanels, FrontEndsPassTheirArgumentsThrough) {
    // Four answers for five calls: the fifth call finds none left and gets "", like a cancel.
    panels->answer({"/irs/Hall.wav", "/banks/My.fxb", "/out/render.wav", "/irs"});
    // The "*.aif" pattern is not passed on: the recorded request has an empty extension.
    EXPECT_EQ(get_ir_file_name_to_load(nullptr, "*.aif", nullptr, "/irs/",
                                       "Select Impulse Response File (Wav, Aiff, SDIR)"),
              "/irs/Hall.wav");
    EXPECT_EQ(create_cocoa_file_open_dialog("/banks", "fxb", "Select FXB Presets File (.fxb extension)"),
              "/banks/My.fxb");
    // A save panel records no start folder, so "/ignored" comes back as "".
    EXPECT_EQ(create_cocoa_file_save_dialog("/ignored", "wav", "Save WAV File"), "/out/render.wav");
    EXPECT_EQ(get_directory_name(nullptr, nullptr), "/irs");
    EXPECT_EQ(create_cocoa_file_open_dialog(nullptr, nullptr, nullptr), ""); // cancelled, nulls are ""

    const auto requests = panels->requests();
    // The cancelled call is recorded as well, which makes five requests.
    ASSERT_EQ(requests.size(), 5u);
    const auto& ir = requests[0];
    EXPECT_EQ(ir.kind, Kind::Open);
    EXPECT_EQ(ir.start_folder, "/irs/");
    EXPECT_EQ(ir.extension, ""); // every file type can be chosen
    EXPECT_EQ(ir.title, "Select Impulse Response File (Wav, Aiff, SDIR)");
    const auto& save = requests[2];
    EXPECT_EQ(save.kind, Kind::Save);
    EXPECT_EQ(save.start_folder, ""); // not used
    EXPECT_EQ(save.extension, "wav");
    const auto& folder = requests[3];
    EXPECT_EQ(folder.kind, Kind::Directory);
    EXPECT_EQ(folder.start_folder, "");
    EXPECT_EQ(folder.title, "");
}

TEST_F(FilePanels, HeadlessDefaultCancelsAtOnce) {
    // With the backend cleared and neither display variable set, each front end returns "" without
    // showing anything.
    platform::set_file_panel_backend(nullptr);
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(create_cocoa_file_open_dialog("/", "wav", "Cannot find file: /x.wav"), "");
    EXPECT_EQ(create_cocoa_file_save_dialog("", "fxb", "Save FXB Presets Bank"), "");
    EXPECT_EQ(get_directory_name(nullptr, nullptr), "");
    if (display) setenv("DISPLAY", saved.c_str(), 1);
}

// A desktop with a display but without zenity: PATH holds only what the test puts there.
class NoZenity : public ::testing::Test {
  protected:
    // Clearing the backend before each test makes the default choose a helper tool from PATH.
    void SetUp() override { platform::set_file_panel_backend(nullptr); }
    // bin is declared before path_, so it already exists when path_ sets PATH to its folder;
    // reversing the order would hand PATH an unbuilt folder.
    qvtest::TempDir bin;
    qvtest::ScopedScriptedSink sink;

  private:
    // As they were, once the test ends.
    const qvtest::ScopedEnvironment path_{"PATH", bin.str().c_str()};
    const qvtest::UnreachableDisplay display_;
};

TEST_F(NoZenity, APanelWithoutAnyHelperSaysWhichToolIsMissing) {
    EXPECT_EQ(create_cocoa_file_save_dialog("", "fxb", "Save FXB Presets Bank"), "");
    EXPECT_EQ(get_directory_name(nullptr, nullptr), "");
    const auto messages = sink->messages();
    // One notice per panel call, and each names both tools that could show it.
    ASSERT_EQ(messages.size(), 2u);
    for (const auto& m : messages) {
        EXPECT_NE(m.text.find("zenity"), std::string::npos) << m.text;
        EXPECT_NE(m.text.find("kdialog"), std::string::npos) << m.text;
    }
}

TEST_F(NoZenity, KdialogShowsThePanelsInsteadOfZenity) {
    // The program prints the chosen path, exits with 0 and records the arguments it was given.
    qvtest::FakeProgram kdialog(bin, "/banks/My.fxb\n", 0);
    ASSERT_EQ(symlink(kdialog.path().c_str(), (bin.str() + "/kdialog").c_str()), 0);
    for (const std::string tool : {"mv", "cat"}) // what the stand-in runs
        ASSERT_EQ(symlink(("/bin/" + tool).c_str(), (bin.str() + "/" + tool).c_str()), 0);
    EXPECT_EQ(create_cocoa_file_save_dialog("", "fxb", "Save FXB Presets Bank"), "/banks/My.fxb");
    // The empty start folder becomes "." and the extension "fxb" becomes the filter "*.fxb".
    EXPECT_EQ(kdialog.arguments(), (std::vector<std::string>{"--title", "Save FXB Presets Bank",
                                                             "--getsavefilename", ".", "*.fxb"}));
    EXPECT_TRUE(sink->messages().empty());
}

TEST_F(NoZenity, TheDefaultMessageSinkSaysWhyAQuestionIsAnsweredNo) {
    ::testing::internal::CaptureStderr();
    // With no tool to ask, the question is answered false, and the reason is written to stderr.
    const bool yes = platform::default_message_sink()->question("Caption", "Overwrite file?");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(yes);
    EXPECT_NE(said.find("Overwrite file?"), std::string::npos);
    EXPECT_NE(said.find("zenity"), std::string::npos);
}

TEST(ZenityFilePanels, ArgumentVectors) {
    platform::ZenityFilePanels zenity;
    using V = std::vector<std::string>;
    // The start folder gains a trailing slash; an Open request passes no file filter even with an
    // extension.
    EXPECT_EQ(zenity.arguments({Kind::Open, "/irs", "wav", "Pick"}),
              (V{"zenity", "--file-selection", "--title=Pick", "--filename=/irs/"}));
    EXPECT_EQ(
        zenity.arguments({Kind::Save, "", "fxb", "Save FXB Presets Bank"}),
        (V{"zenity", "--file-selection", "--save", "--title=Save FXB Presets Bank", "--file-filter=*.fxb"}));
    // An extension holding '*', a space or '|' is dropped whole, and an empty title adds no
    // --title.
    EXPECT_EQ(zenity.arguments({Kind::Save, "", "w*v | x", ""}), (V{"zenity", "--file-selection", "--save"}));
    EXPECT_EQ(zenity.arguments({Kind::Directory, "", "", ""}),
              (V{"zenity", "--file-selection", "--directory"}));
}

TEST(ZenityFilePanels, UntrustedTitleReachesTheProgramAsOneArgument) {
    qvtest::TempDir dir;
    qvtest::FakeProgram fake(dir, "/chosen/It's a \"file\".wav\n", 0);
    // The recorded arguments leave out the program's own name, so they start at
    // "--file-selection".
    platform::ZenityFilePanels panels(fake.path());
    const std::string title = "Cannot find file: /x/$(touch PWNED)/'q\"\n`id`\xC3(.wav";
    EXPECT_EQ(panels.run({Kind::Open, "/start dir/$(x)", "", title}), "/chosen/It's a \"file\".wav");
    // Every character of the title reaches the program verbatim except the lone byte 0xC3, which
    // arrives as '?'; the start folder keeps its space and "$(x)".
    const std::vector<std::string> expected{"--file-selection",
                                            "--title=Cannot find file: /x/$(touch PWNED)/'q\"\n`id`?(.wav",
                                            "--filename=/start dir/$(x)/"};
    EXPECT_EQ(fake.arguments(), expected);
    // No file named PWNED means the title was never run through a shell.
    EXPECT_FALSE(std::filesystem::exists("PWNED"));
}

TEST(ZenityFilePanels, CancelAndOddAnswersGiveEmpty) {
    qvtest::TempDir dir;
    const struct {
        std::string answer;
        int exit_code;
        std::string result;
    } cases[] = {
        {"", 1, ""},                        // cancel
        {"/a/b.wav\n", 1, ""},              // output but not OK
        {"", 0, ""},                        // OK without a path
        {"relative/b.wav\n", 0, ""},        // never a relative path
        {std::string("/a\0b\n", 5), 0, ""}, // never an embedded NUL
        {"/a/b.wav", 0, "/a/b.wav"},        // no line feed is fine
        {"/a/b c.wav\n", 0, "/a/b c.wav"},
    };
    // Each case gets a fresh program. A path is returned only on exit code 0 with absolute output
    // that holds no NUL, and one trailing line feed is stripped.
    for (const auto& c : cases) {
        qvtest::FakeProgram fake(dir, c.answer, c.exit_code);
        EXPECT_EQ(platform::ZenityFilePanels(fake.path()).run({Kind::Open, "", "", "t"}), c.result)
            << c.answer;
    }
    // A program that does not exist gives "" instead of an error.
    EXPECT_EQ(platform::ZenityFilePanels(dir.str() + "/missing").run({Kind::Open, "", "", "t"}), "");
}

} // namespace
