// Unloading the bundle while its FFT planner measures: the last effect's close stops the
// planner between two measurements and joins it, so no thread is left in the unloaded library.
#include "test_support.h"
#include "tools/qvhost/hosted_plugin.h"
#include "vecops/real_fft.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>

namespace {

const std::string kBundle = QV_BUNDLE_DIR;
const std::string kLibrary = kBundle + "/Contents/x86_64-linux/QuorvellaneVesk.so";
const char* const kPlannerThread = "FFT planner";

TEST(BundleUnload, UnloadingWhileThePlannerMeasuresJoinsIt) {
    qvtest::TempDir cache;
    const qvtest::ScopedEnvironment cache_home("XDG_CACHE_HOME", cache.str().c_str());
    const qvtest::ScopedEnvironment measured("QV_FFT_PLANS", nullptr);
    const std::string wisdom = vecops::MeasuredPlanner::default_wisdom_file();
    ASSERT_EQ(wisdom.rfind(cache.str(), 0), 0u);
    {
        qvhost::HostedPlugin plugin(kBundle);
        EXPECT_TRUE(qvtest::thread_named(kPlannerThread)); // no wisdom yet: it measures
    }
    void* still_there = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still_there, nullptr);
    if (still_there) dlclose(still_there);
    EXPECT_FALSE(qvtest::thread_named(kPlannerThread));
}

} // namespace
