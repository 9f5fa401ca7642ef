#include "vecops/real_fft.h"

#include "vecops/aligned.h"

#include <fftw3.h>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace vecops {

namespace {

// FFTW's planner is not thread-safe: every call that makes or destroys a plan holds this.
std::mutex& planner_mutex() {
    static std::mutex mutex;
    return mutex;
}

struct PlanCache {
    std::mutex mutex; // guards the map; taken before the planner mutex
    std::map<int, std::unique_ptr<RealFft>> plans;
};

PlanCache& plan_cache() {
    static PlanCache cache;
    return cache;
}

// Estimated plans: measuring costs seconds per size when an engine is first made and, for
// power-of-two sizes, gains nothing measurable over FFTW's estimate.
constexpr unsigned kPlannerFlags = FFTW_ESTIMATE;

} // namespace

RealFft::RealFft(int n) : length_(n) {
    std::lock_guard<std::mutex> planner(planner_mutex());
    // Plans are made on scratch buffers of the alignment every caller uses, so that FFTW's
    // SIMD code paths are valid for them on execution with new arrays.
    AlignedFloats samples(static_cast<std::size_t>(n) + 2, kDspAlign);
    AlignedFloats spectrum(static_cast<std::size_t>(n) + 2, kDspAlign);
    auto* bins = reinterpret_cast<fftwf_complex*>(spectrum.data());
    forward_plan_ = fftwf_plan_dft_r2c_1d(n, samples.data(), bins, kPlannerFlags);
    inverse_plan_ = fftwf_plan_dft_c2r_1d(n, bins, samples.data(), kPlannerFlags);
    if (forward_plan_ == nullptr || inverse_plan_ == nullptr) {
        if (forward_plan_ != nullptr) fftwf_destroy_plan(static_cast<fftwf_plan>(forward_plan_));
        if (inverse_plan_ != nullptr) fftwf_destroy_plan(static_cast<fftwf_plan>(inverse_plan_));
        throw std::runtime_error("FFT plan creation error");
    }
}

RealFft::~RealFft() {
    std::lock_guard<std::mutex> planner(planner_mutex());
    fftwf_destroy_plan(static_cast<fftwf_plan>(forward_plan_));
    fftwf_destroy_plan(static_cast<fftwf_plan>(inverse_plan_));
}

const RealFft& RealFft::for_length(int n) {
    if (n < 2 || n > (1 << 24) || (n & (n - 1)) != 0)
        throw std::runtime_error("FFT length is not a power of two");
    PlanCache& cache = plan_cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto& slot = cache.plans[n];
    if (!slot) slot.reset(new RealFft(n));
    return *slot;
}

void RealFft::forward(const float* samples, float* spectrum) const {
    // Out-of-place r2c plans leave their input untouched; FFTW's signature is not const.
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(forward_plan_), const_cast<float*>(samples),
                          reinterpret_cast<fftwf_complex*>(spectrum));
}

void RealFft::inverse(float* spectrum, float* samples) const {
    fftwf_execute_dft_c2r(static_cast<fftwf_plan>(inverse_plan_), reinterpret_cast<fftwf_complex*>(spectrum),
                          samples);
}

} // namespace vecops
