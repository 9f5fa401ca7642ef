// The host tool's process command through the built bundle: its output WAV is the input
// convolved with the IR file, as a double-precision convolution computes it.
#include "platform/process.h"
#include "support/channel_wav.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using qvtest::Channels;
using qvtest::read_wav;
using qvtest::write_wav;

std::vector<float> noise(std::size_t n, unsigned seed, float decay) {
    std::vector<float> x(n);
    unsigned s = seed;
    for (std::size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        x[i] =
            (static_cast<float>(s >> 8) / 16777216.0f - 0.5f) * std::exp(-decay * static_cast<float>(i) / n);
    }
    return x;
}

} // namespace

TEST(RoadHostTool, ProcessMatchesADoublePrecisionConvolution) {
    qvtest::TempDir dir;
    // The plug-in in the tool's process keeps its preferences and library in the test's folder.
    setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    // The FFT plan cache lives as long as the library; the tool unloads it on exit, which the
    // leak checker of a sanitizer build would count against the tool.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const int rate = 44100; // the IR keeps its level at 44.1 kHz
    const Channels ir = {noise(3000, 1, 5.0f), noise(3000, 2, 5.0f)};
    const Channels in = {noise(9000, 3, 0.0f), noise(9000, 4, 0.0f)};
    const std::string ir_path = (dir.path() / "ir.wav").string();
    const std::string in_path = (dir.path() / "in.wav").string();
    const std::string out_path = (dir.path() / "out.wav").string();
    write_wav(ir_path, ir, rate);
    write_wav(in_path, in, rate);

    // Neutral preparation: no normalisation, stretch, crop, envelope or EQ; wet only at unity.
    std::vector<std::string> args = {std::string(QV_BINARY_DIR) + "/tools/qvhost/qvhost",
                                     "--bundle",
                                     std::string(QV_BINARY_DIR) + "/QuorvellaneVesk.vst",
                                     "--rate",
                                     "44100",
                                     "--block",
                                     "300",
                                     "--tail",
                                     "0.1",
                                     "ir",
                                     ir_path,
                                     "-"};
    const std::pair<int, const char*> values[] = {
        {79, "0"}, {0, "0.5"}, {1, "1"},  {3, "1"},  {4, "0"},  {5, "0"},  {6, "0.5"}, {7, "0.5"}, {8, "0"},
        {9, "1"},  {10, "0"},  {11, "0"}, {12, "0"}, {13, "0"}, {14, "1"}, {15, "1"},  {16, "0"},  {23, "0"}};
    for (const auto& [index, value] : values) {
        args.push_back("set");
        args.push_back(std::to_string(index));
        args.push_back(value);
    }
    args.push_back("process");
    args.push_back(in_path);
    args.push_back(out_path);
    const platform::ProgramResult result = platform::run_program(args);
    ASSERT_TRUE(result.exited);
    ASSERT_EQ(result.exit_code, 0) << result.output;

    int out_rate = 0;
    const Channels out = read_wav(out_path, out_rate);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out_rate, rate);
    ASSERT_EQ(out[0].size(), 9000u + 4410u);
    double worst = 0.0, peak = 0.0;
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t n = 0; n < out[c].size(); ++n) {
            double y = 0.0;
            for (std::size_t k = 0; k < ir[c].size() && k <= n; ++k)
                if (n - k < in[c].size()) y += static_cast<double>(in[c][n - k]) * ir[c][k];
            if (n < 64) {
                // The first sub-block after the IR swap of the program change is muted.
                ASSERT_EQ(out[c][n], 0.0f) << n;
                continue;
            }
            worst = std::max(worst, std::abs(y - out[c][n]));
            peak = std::max(peak, std::abs(y));
        }
    }
    EXPECT_GT(peak, 0.1);
    EXPECT_LT(worst, 1e-4 * peak);
}
