// The background planner: measured plans replace the estimated ones while transforms run,
// and the wisdom it learned is kept in its cache file.
#include "test_support.h"
#include "vecops/aligned.h"
#include "vecops/real_fft.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Forward then inverse gives the input times N, whichever plans run.
double round_trip_error(const vecops::RealFft& fft, const std::vector<float>& x) {
    const auto n = static_cast<std::size_t>(fft.length());
    vecops::AlignedFloats samples(fft.buffer_floats()), spectrum(fft.buffer_floats());
    std::copy(x.begin(), x.begin() + static_cast<long>(n), samples.data());
    fft.forward(samples.data(), spectrum.data());
    fft.inverse(spectrum.data(), samples.data());
    double worst = 0;
    for (std::size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::abs(samples[i] / static_cast<double>(n) - x[i]));
    return worst;
}

TEST(MeasuredPlanner, SwitchesPlansWhileTransformsRunAndKeepsItsWisdom) {
    const auto folder = std::filesystem::path(::testing::TempDir()) / "qv_wisdom_test";
    std::filesystem::remove_all(folder);
    ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    const std::string file = vecops::MeasuredPlanner::default_wisdom_file();
    ASSERT_EQ(file.rfind((folder / "QuorvellaneVesk").string() + "/", 0), 0u) << file;

    const auto& fft = vecops::RealFft::for_length(512);
    EXPECT_FALSE(fft.measured());
    const auto x = qvtest::random_floats(1024, 1);
    std::atomic<bool> stop{false};
    std::atomic<bool> exact{true};
    std::thread transforms([&] { // as an audio thread would, during the switch
        while (!stop)
            if (round_trip_error(fft, x) > 1e-5) exact = false;
    });
    ASSERT_TRUE(vecops::MeasuredPlanner::start({}, 256, 1024));
    EXPECT_FALSE(vecops::MeasuredPlanner::start({}, 256, 1024)); // once per process
    vecops::MeasuredPlanner::wait();
    stop = true;
    transforms.join();
    EXPECT_TRUE(exact);
    for (int n : {256, 512, 1024})
        EXPECT_TRUE(vecops::RealFft::for_length(n).measured()) << n;
    EXPECT_FALSE(vecops::RealFft::for_length(2048).measured()); // outside the range
    EXPECT_LT(round_trip_error(vecops::RealFft::for_length(1024), qvtest::random_floats(1024, 2)), 1e-5);
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_GT(std::filesystem::file_size(file), 0u);
    std::filesystem::remove_all(folder);
}

} // namespace
