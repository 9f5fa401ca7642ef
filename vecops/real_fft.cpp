#include "vecops/real_fft.h"

#include "vecops/aligned.h"

#include <condition_variable>
#include <cstdlib>
#include <fftw3.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace vecops {

struct RealFft::Plans {
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
    ~Plans();
};

namespace {

// FFTW's planner is not thread-safe: every call that makes or destroys a plan, or reads or
// writes wisdom, holds this.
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

// Plans are made on scratch buffers of the alignment every caller uses, so that FFTW's SIMD
// code paths are valid for them on execution with new arrays. Null when FFTW refuses.
// [planner mutex held]
std::unique_ptr<RealFft::Plans> make_plans(int n, unsigned flags) {
    AlignedFloats samples(static_cast<std::size_t>(n) + 2, kDspAlign);
    AlignedFloats spectrum(static_cast<std::size_t>(n) + 2, kDspAlign);
    auto* bins = reinterpret_cast<fftwf_complex*>(spectrum.data());
    auto plans = std::make_unique<RealFft::Plans>();
    plans->forward = fftwf_plan_dft_r2c_1d(n, samples.data(), bins, flags);
    plans->inverse = fftwf_plan_dft_c2r_1d(n, bins, samples.data(), flags);
    if (plans->forward == nullptr || plans->inverse == nullptr) return nullptr;
    return plans;
}

bool is_power_of_two_length(int n) {
    return n >= 2 && n <= (1 << 24) && (n & (n - 1)) == 0;
}

} // namespace

RealFft::Plans::~Plans() {
    if (forward != nullptr) fftwf_destroy_plan(forward);
    if (inverse != nullptr) fftwf_destroy_plan(inverse);
}

RealFft::RealFft(int n) : length_(n) {
    std::lock_guard<std::mutex> planner(planner_mutex());
    estimated_ = make_plans(n, FFTW_ESTIMATE);
    if (!estimated_) throw std::runtime_error("FFT plan creation error");
    // Where the planner has measured this length already, its wisdom gives the plans at once.
    measured_ = make_plans(n, FFTW_MEASURE | FFTW_WISDOM_ONLY);
    current_.store(measured_ ? measured_.get() : estimated_.get(), std::memory_order_release);
}

RealFft::~RealFft() {
    std::lock_guard<std::mutex> planner(planner_mutex());
    estimated_.reset();
    measured_.reset();
}

const RealFft& RealFft::for_length(int n) {
    if (!is_power_of_two_length(n)) throw std::runtime_error("FFT length is not a power of two");
    PlanCache& cache = plan_cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto& slot = cache.plans[n];
    if (!slot) slot.reset(new RealFft(n));
    return *slot;
}

void RealFft::forward(const float* samples, float* spectrum) const {
    // Out-of-place r2c plans leave their input untouched; FFTW's signature is not const.
    fftwf_execute_dft_r2c(current_.load(std::memory_order_acquire)->forward, const_cast<float*>(samples),
                          reinterpret_cast<fftwf_complex*>(spectrum));
}

void RealFft::inverse(float* spectrum, float* samples) const {
    fftwf_execute_dft_c2r(current_.load(std::memory_order_acquire)->inverse,
                          reinterpret_cast<fftwf_complex*>(spectrum), samples);
}

// ---------------------------------------------------------------- measured planner

namespace {

// Letters, digits, '.', '-' and '_' only: the key becomes part of a file name.
std::string file_name_part(const std::string& text) {
    std::string part;
    for (char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_';
        part += plain ? c : '_';
    }
    while (part.find("__") != std::string::npos)
        part.erase(part.find("__"), 1);
    while (!part.empty() && part.front() == '_')
        part.erase(0, 1);
    while (!part.empty() && part.back() == '_')
        part.pop_back();
    return part.substr(0, 120);
}

std::string processor_name() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line))
        if (line.rfind("model name", 0) == 0 && line.find(':') != std::string::npos)
            return line.substr(line.find(':') + 1);
    return "unknown processor";
}

} // namespace

// The one planner thread of the process; joined when the process (or the plug-in) ends.
class PlannerThread {
  public:
    PlannerThread() {
        // Made first, so destroyed after this thread is joined.
        plan_cache();
        planner_mutex();
    }
    ~PlannerThread() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool start(std::string file, int shortest, int longest) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (started_) return false;
        started_ = true;
        thread_ =
            std::thread([this, file = std::move(file), shortest, longest] { run(file, shortest, longest); });
        return true;
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_condition_.wait(lock, [this] { return !started_ || finished_; });
    }

  private:
    void run(const std::string& file, int shortest, int longest) {
        if (!file.empty()) {
            std::lock_guard<std::mutex> planner(planner_mutex());
            fftwf_import_wisdom_from_filename(file.c_str()); // a missing or stale file is ignored
        }
        bool learned = false;
        for (int n = shortest; n <= longest && !stop_; n *= 2)
            learned = MeasuredPlanner::measure(n) || learned;
        if (learned && !file.empty() && !stop_) store(file);
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
        finished_condition_.notify_all();
    }

    // Written to a temporary file beside it, then renamed: a reader never sees half a file.
    static void store(const std::string& file) {
        std::error_code error;
        const std::filesystem::path path(file);
        std::filesystem::create_directories(path.parent_path(), error);
        const std::string temporary = file + ".tmp" + std::to_string(::getpid());
        std::lock_guard<std::mutex> planner(planner_mutex());
        if (fftwf_export_wisdom_to_filename(temporary.c_str()) != 0)
            std::filesystem::rename(temporary, path, error);
        if (error || std::filesystem::exists(temporary)) std::filesystem::remove(temporary, error);
    }

    std::mutex mutex_;
    std::condition_variable finished_condition_;
    bool started_ = false;
    bool finished_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

namespace {

PlannerThread& planner_thread() {
    static PlannerThread planner;
    return planner;
}

} // namespace

bool MeasuredPlanner::measure(int n) {
    PlanCache& cache = plan_cache();
    RealFft* fft = nullptr;
    try {
        fft = const_cast<RealFft*>(&RealFft::for_length(n));
    } catch (const std::exception&) {
        return false;
    }
    if (fft->measured()) return false;
    std::unique_ptr<RealFft::Plans> plans;
    bool learned = false;
    {
        std::lock_guard<std::mutex> planner(planner_mutex());
        plans = make_plans(n, FFTW_MEASURE | FFTW_WISDOM_ONLY);
        if (!plans) {
            plans = make_plans(n, FFTW_MEASURE);
            learned = true;
        }
    }
    if (!plans) return false;
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!fft->measured_) {
        fft->measured_ = std::move(plans);
        // Transforms already running keep the estimated plans, which stay alive.
        fft->current_.store(fft->measured_.get(), std::memory_order_release);
    } else {
        std::lock_guard<std::mutex> planner(planner_mutex());
        plans.reset();
    }
    return learned;
}

bool MeasuredPlanner::start(const std::string& wisdom_file, int shortest, int longest) {
    if (!is_power_of_two_length(shortest) || !is_power_of_two_length(longest)) return false;
    return planner_thread().start(wisdom_file.empty() ? default_wisdom_file() : wisdom_file, shortest,
                                  longest);
}

void MeasuredPlanner::wait() {
    planner_thread().wait();
}

std::string MeasuredPlanner::default_wisdom_file() {
    std::string folder;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/')
        folder = cache;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        folder = std::string(home) + "/.cache";
    if (folder.empty()) return {};
    return folder + "/QuorvellaneVesk/" + file_name_part(fftwf_version) + "_" +
           file_name_part(processor_name()) + ".wisdom";
}

} // namespace vecops
