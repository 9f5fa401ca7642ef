// Measured FFT plans through the real effect. With a corrupt wisdom file the first IR runs on
// the estimates, bit for bit as with QV_FFT_PLANS=estimated; the planner then writes good
// wisdom, and the next IR (and every later instance) runs on measured plans, which differ
// from the estimates in rounding only. Plans never change under an IR in use, and the planner
// goes with its last holder. A file damaged where FFTW's importer would abort the process is
// never handed to it.
#include "support/audio_road.h"
#include "effect_probe.h"
#include "dsp/convolution_engine.h"
#include "vecops/real_fft.h"
#include "vecops/wisdom_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

using namespace qvtest;

namespace {

namespace fs = std::filesystem;

// Holds the planner before it publishes until the test opens it (always, at the latest when
// the opener goes).
class Gate {
  public:
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

struct GateOpener {
    Gate& gate;
    ~GateOpener() { gate.open(); }
};

constexpr unsigned kOffsetSeed = 7; // the effects' engines then cut the input at the same places
constexpr int kRate = 48000;

Channels decaying_noise(std::size_t frames, unsigned seed) {
    Channels x(2);
    for (std::size_t c = 0; c < 2; ++c) {
        x[c] = random_floats(frames, seed + static_cast<unsigned>(c));
        for (std::size_t i = 0; i < frames; ++i)
            x[c][i] *= 0.5f * std::exp(-5.0f * static_cast<float>(i) / static_cast<float>(frames));
    }
    return x;
}

// The IR (long enough for a class on the engine's worker) loaded into a fresh effect at
// latency 1024, then the input from a cleared state.
class PlansRoad : public Road {
  public:
    PlansRoad() : Road((std::srand(kOffsetSeed), "1024")) {}
    Channels load_and_run(const Channels& ir, const Channels& input) {
        load(file("ir.wav", ir), "", 0.0f);
        effect->silence_buffers();
        return run(input, 512);
    }
    bool measured() { return probe(*effect).engine_1a->runs_measured_plans(); }
};

float largest_difference(const Channels& a, const Channels& b) {
    float worst = 0.0f;
    for (std::size_t c = 0; c < a.size(); ++c)
        for (std::size_t i = 0; i < a[c].size(); ++i)
            worst = std::max(worst, std::abs(a[c][i] - b[c][i]));
    return worst;
}

float peak(const Channels& a) {
    float p = 0.0f;
    for (const auto& channel : a)
        for (float v : channel)
            p = std::max(p, std::abs(v));
    return p;
}

// The effect played: every sample finite, and the reverb heard.
void expect_finite_and_heard(const Channels& output) {
    for (const auto& channel : output)
        EXPECT_TRUE(std::all_of(channel.begin(), channel.end(), [](float v) { return std::isfinite(v); }));
    EXPECT_GT(peak(output), 0.0f);
}

TEST(MeasuredPlansInTheEffect, CorruptWisdomRunsTheEstimatesUntilTheNextIr) {
    TempDir cache;
    const ScopedEnvironment cache_home("XDG_CACHE_HOME", cache.str().c_str());
    const fs::path file = vecops::MeasuredPlanner::default_wisdom_file();
    ASSERT_EQ(file.string().rfind(cache.str(), 0), 0u);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        << "(fftw-3.3.10 fftwf_wisdom #x" << std::string(64, '\xff') << '\0';

    const Channels ir = decaying_noise(kRate, 1);
    const Channels input = decaying_noise(kRate, 5);
    Channels reference;
    {
        const ScopedEnvironment estimated("QV_FFT_PLANS", "estimated");
        PlansRoad road;
        EXPECT_EQ(probe(*road.effect).fft_planner, nullptr);
        reference = road.load_and_run(ir, input);
        EXPECT_FALSE(road.measured());
    }
    ASSERT_GT(peak(reference), 0.01f);
    const float rounding = 1e-4f * peak(reference);

    const ScopedEnvironment measured("QV_FFT_PLANS", nullptr);
    Gate gate;
    vecops::MeasuredPlanner::Settings settings;
    settings.wisdom_file = file.string();
    settings.before_publishing = [&gate] { gate.wait(); };
    settings.measure_limit_seconds = 300.0; // at idle priority on a loaded machine, still measured
    std::shared_ptr<vecops::MeasuredPlanner> planner = vecops::MeasuredPlanner::shared(settings);
    std::weak_ptr<vecops::MeasuredPlanner> watched = planner;
    std::optional<GateOpener> opener{GateOpener{gate}};
    {
        PlansRoad road;
        EXPECT_EQ(probe(*road.effect).fft_planner, planner); // the effect shares the planner
        EXPECT_FALSE(planner->read_every_plan_from_file());
        EXPECT_EQ(road.load_and_run(ir, input), reference); // bit for bit
        EXPECT_FALSE(road.measured());

        opener.reset();
        planner->wait();
        EXPECT_TRUE(vecops::RealFft::for_length(2048).measured());
        {
            vecops::MeasuredPlanner reader(settings); // the corrupt file was replaced by good wisdom
            EXPECT_TRUE(reader.read_every_plan_from_file());
        }
        // Published, but the IR in use keeps the plans it was loaded with.
        road.effect->silence_buffers();
        EXPECT_LE(largest_difference(road.run(input, 512), reference), rounding);
        EXPECT_FALSE(road.measured());

        const Channels again = road.load_and_run(ir, input);
        EXPECT_TRUE(road.measured());
        EXPECT_LE(largest_difference(again, reference), rounding);

        PlansRoad later; // a later instance starts on measured plans
        EXPECT_LE(largest_difference(later.load_and_run(ir, input), reference), rounding);
        EXPECT_TRUE(later.measured());
        planner.reset();
        EXPECT_FALSE(watched.expired()); // the effects hold it
    }
    EXPECT_TRUE(watched.expired()); // stopped and joined with the last effect
}

// A wisdom file the plug-in wrote, with the second flags word of one codelet entry changed to
// one that fits none of FFTW's flag fields: FFTW's importer would fail an assertion and abort
// the host in the effect's constructor, at every start. The file's checksum keeps it from
// FFTW: two effects made on it in turn play finite audio, and the planner replaces it.
TEST(MeasuredPlansInTheEffect, AWisdomFileDamagedWhereFftwWouldAbortIsNeverRead) {
    TempDir cache;
    const ScopedEnvironment cache_home("XDG_CACHE_HOME", cache.str().c_str());
    const ScopedEnvironment measured("QV_FFT_PLANS", nullptr);
    vecops::MeasuredPlanner::Settings settings;
    settings.wisdom_file = vecops::MeasuredPlanner::default_wisdom_file();
    settings.measure_limit_seconds = 300.0;
    ASSERT_EQ(settings.wisdom_file.rfind(cache.str(), 0), 0u);
    {
        vecops::MeasuredPlanner::Settings one_length = settings;
        one_length.shortest = one_length.longest = vecops::MeasuredPlanner::kShortest;
        vecops::MeasuredPlanner(one_length).wait();
    }
    std::string damaged;
    {
        std::ifstream in(settings.wisdom_file, std::ios::binary);
        damaged.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::size_t entry = damaged.find("(fftwf_codelet_");
    ASSERT_NE(entry, std::string::npos);
    const std::size_t first_flags = damaged.find(" #x", entry);
    const std::size_t second_flags = damaged.find(" #x", first_flags + 1) + 1;
    damaged.replace(second_flags, damaged.find(' ', second_flags) - second_flags, "#x5635823a");

    const Channels ir = decaying_noise(kRate / 4, 1);
    const Channels input = decaying_noise(kRate / 4, 5);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        std::ofstream(settings.wisdom_file, std::ios::binary | std::ios::trunc) << damaged;
        PlansRoad road;
        expect_finite_and_heard(road.load_and_run(ir, input));
        ASSERT_NE(probe(*road.effect).fft_planner, nullptr);
        if (start == 1) probe(*road.effect).fft_planner->wait();
    }
    // Replaced by wisdom that passes the check (the effects' planner measures in its own time
    // limit: on a busy machine a length may be left out).
    EXPECT_TRUE(vecops::read_wisdom_file(settings.wisdom_file).has_value());
}

// The same damage under a checksum that holds (as the file's own writer would seal it): one
// number in the flags of an entry that FFTW's importer would assert on and abort the host at
// every start. Each file is refused before FFTW reads any of it: the effect plays, and the
// planner replaces the file with wisdom that reads.
TEST(MeasuredPlansInTheEffect, AWisdomFileWhoseFlagsFftwCannotHoldIsNeverReadThoughItsChecksumHolds) {
    TempDir cache;
    const ScopedEnvironment cache_home("XDG_CACHE_HOME", cache.str().c_str());
    const ScopedEnvironment measured("QV_FFT_PLANS", nullptr);
    vecops::MeasuredPlanner::Settings settings;
    settings.wisdom_file = vecops::MeasuredPlanner::default_wisdom_file();
    settings.shortest = settings.longest = vecops::MeasuredPlanner::kShortest;
    settings.measure_limit_seconds = 300.0;
    ASSERT_EQ(settings.wisdom_file.rfind(cache.str(), 0), 0u);
    vecops::MeasuredPlanner(settings).wait();
    const std::optional<std::string> wisdom = vecops::read_wisdom_file(settings.wisdom_file);
    ASSERT_TRUE(wisdom);
    // Flags number `which` (0: l, 1: u, 2: the time-limit impatience) of the first codelet
    // entry, or of a time-out entry added.
    const auto with_number = [&](int which, const std::string& number, bool timeout_entry = false) {
        std::string text = *wisdom;
        std::size_t entry = text.find("(fftwf_codelet_");
        if (timeout_entry)
            entry =
                text.insert(text.rfind(')'), "  (TIMEOUT 0 #x0 #x0 #x0 #x1 #x2 #x3 #x4)\n").rfind("(TIMEOUT");
        std::size_t at = text.find(" #x", entry) + 1;
        for (int i = 0; i < which; ++i)
            at = text.find(' ', at) + 1;
        return text.replace(at, text.find(' ', at) - at, number);
    };
    const std::string damaged[] = {
        with_number(1, "#x5635823a"), with_number(0, "#xffffffff"), with_number(1, "#x80000000"),
        with_number(0, "#x100000"),   with_number(1, "#x-1"),       with_number(2, "#x200", true),
    };

    const Channels ir = decaying_noise(kRate / 4, 1);
    const Channels input = decaying_noise(kRate / 4, 5);
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        std::ofstream(settings.wisdom_file, std::ios::binary | std::ios::trunc)
            << vecops::sealed_wisdom(text);
        {
            PlansRoad road;
            expect_finite_and_heard(road.load_and_run(ir, input));
            ASSERT_NE(probe(*road.effect).fft_planner, nullptr);
            probe(*road.effect).fft_planner->wait();
        }
        EXPECT_TRUE(vecops::read_wisdom_file(settings.wisdom_file).has_value());
    }
}

} // namespace
