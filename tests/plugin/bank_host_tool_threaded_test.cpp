// The host tool on the built bundle: a fresh instance starts with the factory bank and is
// heard through it; a bank saved as an FXB file after a program change restores that program.
#include "platform/process.h"
#include "test_support.h"
#include "tools/factorygen/factory_content.h"
#include "tools/irgen/irgen.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <string>
#include <vector>

namespace {

platform::ProgramResult qvhost(std::vector<std::string> commands) {
    std::vector<std::string> args = {std::string(QV_BINARY_DIR) + "/tools/qvhost/qvhost", "--bundle",
                                     std::string(QV_BINARY_DIR) + "/QuorvellaneVesk.vst", "--rate", "48000"};
    args.insert(args.end(), commands.begin(), commands.end());
    return platform::run_program(args);
}

TEST(BankHostTool, FactoryBankLoadsPlaysAndSurvivesASaveAndRestore) {
    qvtest::TempDir dir;
    setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    const std::string factory = (dir.path() / "data" / factorygen::kFactoryFolder).string();
    factorygen::write_irs(factory);
    factorygen::write_bank(factory, factory);

    // A click in, the factory's first program's reverb out, long after the click.
    const std::string in = (dir.path() / "click.wav").string();
    const std::string out = (dir.path() / "wet.wav").string();
    std::vector<float> click(2 * 4800, 0.0f);
    click[0] = click[1] = 0.5f;
    irgen::write_audio(in, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, click);
    auto result = qvhost({"--tail", "0.5", "programs", "process", in, out});
    ASSERT_TRUE(result.exited);
    ASSERT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("* 0: Small Room\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("  47: True Stereo Hall Short\n"), std::string::npos);
    SF_INFO info{};
    SNDFILE* file = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> wet(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, wet.data(), info.frames);
    sf_close(file);
    double tail = 0.0;
    for (std::size_t i = 2 * 2400; i < wet.size(); ++i) // from 50 ms after the click on
        tail += std::fabs(wet[i]);
    EXPECT_GT(tail, 1.0);

    // Select a program, save the bank as a file, restore it in a new instance.
    const std::string saved = (dir.path() / "saved.fxb").string();
    result = qvhost({"program", "3", "save-fxb", saved});
    ASSERT_EQ(result.exit_code, 0) << result.output;
    result = qvhost({"program", "9", "load-fxb", saved, "programs"});
    ASSERT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("* 3: Small Room Pre 30\n"), std::string::npos) << result.output;

    // A file that is no bank is refused with a message and a failing exit code.
    result = qvhost({"load-fxb", in});
    EXPECT_NE(result.exit_code, 0);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
}

} // namespace
