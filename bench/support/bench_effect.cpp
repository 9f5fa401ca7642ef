/*
 * Builds the effect a benchmark measures, inside a temporary folder of its own. The constructor
 * first creates the folder and writes the preferences there, then has the caller write the IR
 * pair. Only after that does it create the plug-in, point IR1 of the current program at the two
 * files, set the parameters, and block until the IR prepared for 48 kHz is swapped in. The two
 * host callbacks answer only the version, name and process-level queries. The free functions read
 * CPU clocks and resident memory from /proc for the measurements, and share_finished_fft_plans
 * waits for the planner so that planning time stays out of the timings.
 */
#include "bench_effect.h"

#include "plugin/fft_plans.h"
#include "plugin/plugin_programs.h"
#include "vecops/real_fft.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace bench {

namespace fs = std::filesystem;

namespace {

constexpr float kBenchRate = 48000.0f;
constexpr std::size_t kPathRoom = 300; // the program record's path fields

// Answers the version request and, when a buffer is given, the vendor and product requests with
// "bench"; every other opcode, and a string request with a null ptr, gets 0.
intptr host_callback(AEffect*, int32 opcode, int32, intptr, void* ptr, float) {
    if (opcode == vst::audioMasterVersion) return vst::kVstVersion;
    if ((opcode == vst::audioMasterGetVendorString || opcode == vst::audioMasterGetProductString) && ptr) {
        std::snprintf(static_cast<char*>(ptr), 64, "bench");
        return 1;
    }
    return 0;
}

// The same host rendering offline.
intptr offline_host_callback(AEffect* effect, int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    if (opcode == vst::audioMasterGetCurrentProcessLevel) return vst::kVstProcessLevelOffline;
    return host_callback(effect, opcode, index, value, ptr, opt);
}

// The process id and latency in the name keep concurrent benchmark processes and effects of
// different latencies apart. Removing leftovers first makes every run start from an empty folder;
// remove_all without an error_code throws if it fails.
fs::path fresh_root(int latency) {
    const fs::path root =
        fs::temp_directory_path() / ("qv_bench_" + std::to_string(getpid()) + "_" + std::to_string(latency));
    fs::remove_all(root);
    return root;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), as MB.
double status_mb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return 0.0;
}

} // namespace

// Errors are swallowed so that destruction never throws.
BenchEffect::RemovedAtEnd::~RemovedAtEnd() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// root_ is declared before removal_ and sandbox_, so both are built from the fresh path; the
// preferences and the IR files exist before the plug-in is created.
BenchEffect::BenchEffect(int latency, const WritePair& write_pair, float mix, float topology, Render render)
    : root_(fresh_root(latency)), sandbox_(root_) {
    sandbox_.set("Latency", std::to_string(latency));
    sandbox_.write_preferences();
    const std::string a = (root_ / "HallL.wav").string(), b = (root_ / "HallR.wav").string();
    write_pair(a, b);

    effect_ = std::make_unique<VST_Plugin>(render == Render::offline ? offline_host_callback : host_callback);
    VST_Plugin_Program& r = effect_->current();
    // snprintf truncates a path longer than kPathRoom - 1 characters and always terminates it.
    std::snprintf(r.ir1_a_path(), kPathRoom, "%s", a.c_str());
    std::snprintf(r.ir1_b_path(), kPathRoom, "%s", b.c_str());
    effect_->setParameter(plugin::kIRTplgy1, topology);
    effect_->setParameter(plugin::kIROnOff1, 1.0f);
    effect_->setParameter(plugin::kReverbMix1, mix);
    // The count is read before setSampleRate so the wait below accepts only the swap this rate
    // change starts, not an earlier one.
    const unsigned before = effect_->ir_swap_count();
    effect_->setSampleRate(kBenchRate);
    wait_for_swap(before);
}

void BenchEffect::wait_for_swap(unsigned before) {
    // Polls every 100 µs with no timeout, so it blocks for as long as no new swap arrives.
    while (effect_->ir_swap_count() == before || effect_->is_program_change_pending())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void BenchEffect::wait_for_quiet() {
    // Far longer than a preparation of the benchmarks' short IRs takes.
    constexpr auto kQuiet = std::chrono::milliseconds(200);
    // Each round compares the count across a full 200 ms sleep, so the call takes at least 200 ms
    // and returns only after a whole window with no swap and nothing pending.
    for (;;) {
        const unsigned swaps = effect_->ir_swap_count();
        std::this_thread::sleep_for(kQuiet);
        if (effect_->ir_swap_count() == swaps && !effect_->is_program_change_pending()) return;
    }
}

void BenchEffect::close_through_the_host() {
    // release() comes before effClose so the unique_ptr does not delete the effect a second time;
    // effect_ is null afterwards.
    AEffect* record = effect_.release()->getAeffect();
    record->dispatcher(record, vst::effClose, 0, 0, nullptr, 0.0f);
}

std::shared_ptr<vecops::MeasuredPlanner> share_finished_fft_plans() {
    // The start time is taken before the planner is fetched, so the printed time covers fetching
    // plus waiting.
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<vecops::MeasuredPlanner> planner = plugin::share_fft_planner();
    if (!planner) {
        std::printf("FFT plans: FFTW's estimates (%s=%s)\n", plugin::kFftPlansVariable,
                    plugin::kEstimatedPlansOnly);
        return planner;
    }
    planner->wait();
    const std::string file = vecops::MeasuredPlanner::default_wisdom_file();
    std::printf("FFT plans: measured, %s in %.2f s (%s)\n",
                planner->read_every_plan_from_file() ? "read from the wisdom file" : "planned",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                file.empty() ? "no wisdom file" : file.c_str());
    return planner;
}

double cpu_seconds(clockid_t clock) {
    // Zero-initialised, so an unchecked failing clock_gettime yields 0. Example: tv_sec 2, tv_nsec
    // 500000000 gives 2.5 s.
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double resident_mb() {
    return status_mb("VmRSS");
}

double peak_resident_mb() {
    return status_mb("VmHWM");
}

void reset_peak_resident() {
    // If the file cannot be opened, the write does nothing and the peak is left as it was.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5"; // resets the peak resident size
}

} // namespace bench
