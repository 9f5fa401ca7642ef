// The bundle's FFTW is its own. Another FFTW user in the host's process (another plug-in on
// the system's libfftw3f.so) plans measured transforms while the bundle's planner measures
// with a fresh cache: neither corrupts the other, the other user's wisdom stays its own and
// keeps nothing of the bundle's, and the bundle still writes its wisdom file.
#include "test_support.h"
#include "tools/qvhost/hosted_plugin.h"
#include "vecops/real_fft.h"
#include "vecops/wisdom_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <fftw3.h>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kBundle = QV_BUNDLE_DIR;
const char* const kPlannerThread = "FFT planner";
// Planning every length at idle priority on a loaded machine, with sanitizers, can take minutes.
constexpr auto kPlannerBound = std::chrono::seconds(420);

// The system's shared FFTW, reached as another plug-in reaches it: whatever else the process
// holds, these are that library's own entry points (the header gives only their types).
class SystemFftw {
  public:
    SystemFftw() : library_(dlopen("libfftw3f.so.3", RTLD_NOW | RTLD_LOCAL)) {
        if (library_ == nullptr) return;
        find(plan_dft_1d_, "fftwf_plan_dft_1d");
        find(plan_dft_r2c_1d_, "fftwf_plan_dft_r2c_1d");
        find(destroy_plan_, "fftwf_destroy_plan");
        find(cleanup_, "fftwf_cleanup");
    }
    // Unloaded with its planner and wisdom freed (nothing else in the process uses this copy).
    ~SystemFftw() {
        if (cleanup_) cleanup_();
        if (library_ != nullptr) dlclose(library_);
    }
    SystemFftw(const SystemFftw&) = delete;
    SystemFftw& operator=(const SystemFftw&) = delete;

    bool loaded() const { return plan_dft_1d_ && plan_dft_r2c_1d_ && destroy_plan_ && cleanup_; }

    // Plans (and destroys) a complex transform of length n; false when FFTW gives no plan.
    bool plan_complex(int n, unsigned flags) {
        std::vector<fftwf_complex> in(static_cast<std::size_t>(n)), out(in.size());
        return keep(plan_dft_1d_(n, in.data(), out.data(), FFTW_FORWARD, flags));
    }
    bool plan_real(int n, unsigned flags) {
        std::vector<float> in(static_cast<std::size_t>(n));
        std::vector<fftwf_complex> out(in.size() / 2 + 1);
        return keep(plan_dft_r2c_1d_(n, in.data(), out.data(), flags));
    }

  private:
    template <typename Function> void find(Function& function, const char* name) {
        function = reinterpret_cast<Function>(dlsym(library_, name));
    }
    bool keep(fftwf_plan plan) {
        if (plan == nullptr) return false;
        destroy_plan_(plan);
        return true;
    }

    void* library_;
    decltype(&fftwf_plan_dft_1d) plan_dft_1d_ = nullptr;
    decltype(&fftwf_plan_dft_r2c_1d) plan_dft_r2c_1d_ = nullptr;
    decltype(&fftwf_destroy_plan) destroy_plan_ = nullptr;
    decltype(&fftwf_cleanup) cleanup_ = nullptr;
};

TEST(BundleFftw, AnotherFftwUserPlansWhileTheBundleMeasures) {
    qvtest::TempDir cache;
    const qvtest::ScopedEnvironment cache_home("XDG_CACHE_HOME", cache.str().c_str());
    const qvtest::ScopedEnvironment measured("QV_FFT_PLANS", nullptr);
    const std::string wisdom_file = vecops::MeasuredPlanner::default_wisdom_file();
    ASSERT_EQ(wisdom_file.rfind(cache.str(), 0), 0u);

    SystemFftw fftw;
    ASSERT_TRUE(fftw.loaded()) << dlerror();
    // The other user's own wisdom, learned before the bundle comes.
    const int kOwnLengths[] = {360, 1000, 4096};
    for (int n : kOwnLengths)
        ASSERT_TRUE(fftw.plan_complex(n, FFTW_MEASURE));
    {
        qvhost::HostedPlugin plugin(kBundle);
        ASSERT_TRUE(qvtest::thread_named(kPlannerThread)); // no wisdom yet: it measures
        std::atomic<bool> planner_done{false};
        std::atomic<int> other_plans{0};
        std::thread other([&] { // a new length each time: each one is measured
            for (int n = 64; !planner_done; ++n)
                if (fftw.plan_complex(n, FFTW_MEASURE)) ++other_plans;
        });
        qvtest::wait_until([] { return !qvtest::thread_named(kPlannerThread); }, kPlannerBound);
        planner_done = true;
        other.join();
        EXPECT_GT(other_plans.load(), 0);
    }
    for (int n : kOwnLengths)
        EXPECT_TRUE(fftw.plan_complex(n, FFTW_WISDOM_ONLY)) << n;
    // The lengths the bundle measured are no wisdom of the other user's.
    EXPECT_FALSE(fftw.plan_real(vecops::MeasuredPlanner::kLongest, FFTW_WISDOM_ONLY));
    EXPECT_TRUE(vecops::read_wisdom_file(wisdom_file).has_value());
}

} // namespace
