#include "vecops/real_fft.h"

#include "platform/module_statics.h"
#include "vecops/aligned.h"
#include "vecops/wisdom_file.h"

#include <cstdio>
#include <cstdlib>
#include <fftw3.h>
#include <fstream>
#include <map>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace vecops {

struct PlanPair {
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
    ~PlanPair();
};

namespace {

// FFTW's planner is not thread-safe: every call that makes or destroys a plan, reads or writes
// wisdom, or sets the time limit holds this. The FFTW linked in is the plug-in's own (its
// symbols are hidden), so the planner, wisdom and time limit are shared with nobody else in the
// host's process; this mutex orders the plug-in's own threads.
std::mutex& planner_mutex() {
    static std::mutex mutex;
    return mutex;
}

struct PlanCache {
    std::mutex mutex; // guards the map and publications; taken before the planner mutex
    std::map<int, std::unique_ptr<RealFft>> plans;
    // The last plans go with the module (or the process): FFTW's planner and wisdom go too,
    // which the private copy would otherwise leave allocated after the module is unloaded.
    // Not while an effect is open (a host exiting without closing it): its threads and the
    // host's audio thread may still run the plans.
    ~PlanCache() {
        plans.clear();
        std::lock_guard<std::mutex> planner(planner_mutex());
        fftwf_cleanup();
    }
};

PlanCache& plan_cache() {
    // The cache's plans are destroyed under the planner mutex: it is made first, so it goes last.
    planner_mutex();
    static platform::ModuleStatic<PlanCache> cache;
    return cache.get();
}

enum Direction : unsigned { kForward = 1, kInverse = 2, kBoth = kForward | kInverse };

// Plans are made on scratch buffers of the alignment every caller uses, so that FFTW's SIMD
// code paths are valid for them on execution with new arrays. Null when FFTW refuses (with
// FFTW_WISDOM_ONLY: when it has no wisdom for it). [planner mutex held]
std::unique_ptr<PlanPair> make_plans(int n, unsigned flags, unsigned directions = kBoth) {
    AlignedFloats samples(static_cast<std::size_t>(n) + 2, kDspAlign);
    AlignedFloats spectrum(static_cast<std::size_t>(n) + 2, kDspAlign);
    auto* bins = reinterpret_cast<fftwf_complex*>(spectrum.data());
    auto plans = std::make_unique<PlanPair>();
    if (directions & kForward) {
        plans->forward = fftwf_plan_dft_r2c_1d(n, samples.data(), bins, flags);
        if (plans->forward == nullptr) return nullptr;
    }
    if (directions & kInverse) {
        plans->inverse = fftwf_plan_dft_c2r_1d(n, bins, samples.data(), flags);
        if (plans->inverse == nullptr) return nullptr;
    }
    return plans;
}

bool is_power_of_two_length(int n) {
    return n >= 2 && n <= (1 << 24) && (n & (n - 1)) == 0;
}

} // namespace

PlanPair::~PlanPair() {
    if (forward != nullptr) fftwf_destroy_plan(forward);
    if (inverse != nullptr) fftwf_destroy_plan(inverse);
}

void FftPlan::forward(const float* samples, float* spectrum) const {
    // Out-of-place r2c plans leave their input untouched; FFTW's signature is not const.
    fftwf_execute_dft_r2c(plans_->forward, const_cast<float*>(samples),
                          reinterpret_cast<fftwf_complex*>(spectrum));
}

void FftPlan::inverse(float* spectrum, float* samples) const {
    fftwf_execute_dft_c2r(plans_->inverse, reinterpret_cast<fftwf_complex*>(spectrum), samples);
}

RealFft::RealFft(int n) : length_(n) {
    std::lock_guard<std::mutex> planner(planner_mutex());
    estimated_ = make_plans(n, FFTW_ESTIMATE);
    if (!estimated_) throw std::runtime_error("FFT plan creation error");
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

FftPlan RealFft::plan() const {
    if (const PlanPair* measured = published_.load(std::memory_order_acquire))
        return {measured, length_, true};
    return {estimated_.get(), length_, false};
}

// ---------------------------------------------------------------- measured planner

namespace {

constexpr int kLowestNice = 19;
const char* const kThreadName = "FFT planner";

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

// FFTW keeps the wisdom it had when an import fails. Any bytes are read (NULs included).
// [planner mutex held]
bool import_wisdom(const std::string& text) {
    struct Reader {
        const std::string& text;
        std::size_t at = 0;
    } reader{text};
    return fftwf_import_wisdom(
               [](void* data) {
                   auto* r = static_cast<Reader*>(data);
                   return r->at < r->text.size()
                              ? static_cast<int>(static_cast<unsigned char>(r->text[r->at++]))
                              : EOF;
               },
               &reader) != 0;
}

// [planner mutex held]
std::string export_wisdom() {
    std::string text;
    fftwf_export_wisdom([](char c, void* data) { static_cast<std::string*>(data)->push_back(c); }, &text);
    return text;
}

void store_wisdom(const std::string& file) {
    std::string text;
    {
        std::lock_guard<std::mutex> planner(planner_mutex());
        text = export_wisdom();
    }
    write_wisdom_file(file, text);
}

// The planner thread runs when nothing else wants the processor: it must never take time
// from the host's threads. Only the calling thread changes.
void lower_own_priority() {
    sched_param idle{};
    idle.sched_priority = 0;
    if (::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle) == 0) return;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kLowestNice);
}

// Measured plans of length n from the wisdom FFTW holds; null without it. [planner mutex free]
std::unique_ptr<PlanPair> plans_from_wisdom(int n) {
    std::lock_guard<std::mutex> planner(planner_mutex());
    return make_plans(n, FFTW_MEASURE | FFTW_WISDOM_ONLY);
}

// Teaches FFTW the measured plan of one direction within `limit` seconds; false when the
// measurement ran out of time. One cut short leaves wisdom behind that makes every later
// time-limited measurement of the problem fail at once, here and, once written, in later
// sessions: the wisdom from before it is restored (all of it the plug-in's own: its FFTW is
// private). [planner mutex free]
bool learn(int n, Direction direction, double limit) {
    std::lock_guard<std::mutex> planner(planner_mutex());
    const std::string before = export_wisdom();
    fftwf_set_timelimit(limit);
    make_plans(n, FFTW_MEASURE, direction).reset();
    // The limit is for measurements only: the plug-in's other planning (the estimates, the
    // look-ups in its wisdom) runs without one, as FFTW's default.
    fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
    if (make_plans(n, FFTW_MEASURE | FFTW_WISDOM_ONLY, direction)) return true;
    fftwf_forget_wisdom();
    import_wisdom(before);
    return false;
}

} // namespace

// The process's shared planner. Its holders normally release it first; when the module is
// unloaded or the process exits with a holder left, the planner is stopped and joined here,
// before the plan cache goes.
struct SharedPlanner {
    SharedPlanner() {
        // Made first (the mutex before the cache), so destroyed after this.
        plan_cache();
    }
    ~SharedPlanner() {
        if (auto planner = current.lock()) planner->stop();
    }
    std::mutex mutex;
    std::weak_ptr<MeasuredPlanner> current;
};

namespace {

SharedPlanner& shared_planner() {
    static SharedPlanner shared;
    return shared;
}

} // namespace

void MeasuredPlanner::publish(int n, std::unique_ptr<PlanPair> plans) {
    RealFft& fft = const_cast<RealFft&>(RealFft::for_length(n));
    std::lock_guard<std::mutex> lock(plan_cache().mutex);
    if (!fft.measured_) {
        fft.measured_ = std::move(plans);
        fft.published_.store(fft.measured_.get(), std::memory_order_release);
        return;
    }
    // Another planner of the process published first.
    std::lock_guard<std::mutex> planner(planner_mutex());
    plans.reset();
}

MeasuredPlanner::MeasuredPlanner(Settings settings) : settings_(std::move(settings)) {
    const auto finish = [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    };
    if (!is_power_of_two_length(settings_.shortest) || !is_power_of_two_length(settings_.longest)) {
        finish();
        return;
    }
    // The estimates of every length first: FFTW's estimating planner follows wisdom it holds,
    // so estimates made before any arrives are the ones a process without a planner runs.
    std::vector<int> lengths;
    for (int n = settings_.shortest; n <= settings_.longest; n *= 2) {
        try {
            RealFft::for_length(n);
            lengths.push_back(n);
        } catch (const std::exception&) {
        }
    }
    const auto text = read_wisdom_file(settings_.wisdom_file);
    bool imported = false;
    if (text) {
        std::lock_guard<std::mutex> planner(planner_mutex());
        imported = import_wisdom(*text);
    }
    for (int n : lengths) {
        if (RealFft::for_length(n).measured()) continue;
        if (auto plans = plans_from_wisdom(n))
            publish(n, std::move(plans));
        else
            missing_.push_back(n);
    }
    read_every_plan_ = imported && missing_.empty();
    const bool store = !read_every_plan_ && !settings_.wisdom_file.empty();
    if ((missing_.empty() && !store) || !thread_.start([this] { run(); })) {
        finish();
        return;
    }
    ::pthread_setname_np(thread_.native_handle(), kThreadName);
}

MeasuredPlanner::~MeasuredPlanner() {
    stop();
}

void MeasuredPlanner::stop() {
    stop_ = true;
    std::lock_guard<std::mutex> join(join_mutex_);
    thread_.join();
}

void MeasuredPlanner::run() {
    lower_own_priority();
    std::vector<std::pair<int, std::unique_ptr<PlanPair>>> learned;
    for (int n : missing_) {
        bool known = true;
        for (Direction direction : {kForward, kInverse})
            known = known && !stop_ && learn(n, direction, settings_.measure_limit_seconds);
        if (stop_) break;
        // A length that ran out of time keeps its estimates this session.
        if (known)
            if (auto plans = plans_from_wisdom(n)) learned.emplace_back(n, std::move(plans));
    }
    if (settings_.before_publishing) settings_.before_publishing();
    for (auto& [n, plans] : learned)
        publish(n, std::move(plans));
    // Stopped early, what it did learn is kept: short sessions (a host scanning its plug-ins)
    // add up to a complete file.
    if (!read_every_plan_ && !settings_.wisdom_file.empty() && (!stop_ || !learned.empty()))
        store_wisdom(settings_.wisdom_file);
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    finished_condition_.notify_all();
}

void MeasuredPlanner::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_condition_.wait(lock, [this] { return finished_; });
}

bool MeasuredPlanner::finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

std::shared_ptr<MeasuredPlanner> MeasuredPlanner::shared(Settings settings) {
    SharedPlanner& shared = shared_planner();
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (auto planner = shared.current.lock()) return planner;
    auto planner = std::make_shared<MeasuredPlanner>(std::move(settings));
    shared.current = planner;
    return planner;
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
