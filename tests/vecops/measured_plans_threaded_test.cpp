// The measured planner: it publishes measured plans while transforms run, keeps its wisdom in
// the cache file, reads it back at once, survives any file in the file's place and stops
// between two measurements. Each test plans lengths of its own: publications are the
// process's, whatever the order the tests run in.
#include "other_users.h"
#include "test_support.h"
#include "vecops/aligned.h"
#include "vecops/real_fft.h"
#include "vecops/wisdom_file.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Forward then inverse gives the input times N, whichever plans run.
double round_trip_error(const vecops::FftPlan& fft, const std::vector<float>& x) {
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

// A limit no measurement reaches on a loaded machine: the planner runs at idle priority, and
// the tests that need measured plans must get them.
constexpr double kPatientSeconds = 300.0;
const char* const kPlannerThread = "FFT planner";

vecops::MeasuredPlanner::Settings settings(const fs::path& file, int shortest, int longest,
                                           double limit = kPatientSeconds) {
    vecops::MeasuredPlanner::Settings s;
    s.wisdom_file = file.string();
    s.shortest = shortest;
    s.longest = longest;
    s.measure_limit_seconds = limit;
    return s;
}

// A planner made on the file finds every plan of the range in it, without a thread.
bool file_holds_plans(const fs::path& file, int shortest, int longest) {
    vecops::MeasuredPlanner reader(settings(file, shortest, longest));
    return reader.finished() && reader.read_every_plan_from_file();
}

TEST(MeasuredPlanner, PublishesWhileTransformsRunKeepsItsWisdomAndReadsItBackAtOnce) {
    qvtest::TempDir dir;
    const fs::path file = dir.path() / "QuorvellaneVesk" / "plans.wisdom"; // its folder is made too
    const vecops::FftPlan before = vecops::RealFft::for_length(512).plan();
    ASSERT_FALSE(before.measured());
    const auto x = qvtest::random_floats(1024, 1);
    std::atomic<bool> stop{false};
    std::atomic<bool> exact{true};
    std::thread transforms([&] { // a user taking the best plans now, again and again
        while (!stop)
            if (round_trip_error(vecops::RealFft::for_length(512).plan(), x) > 1e-5) exact = false;
    });
    {
        const auto planner = vecops::MeasuredPlanner::shared(settings(file, 256, 1024));
        EXPECT_EQ(planner, vecops::MeasuredPlanner::shared(settings(dir.path() / "other", 8, 8)));
        EXPECT_FALSE(planner->read_every_plan_from_file());
        planner->wait();
    }
    stop = true;
    transforms.join();
    EXPECT_TRUE(exact);
    for (int n : {256, 512, 1024})
        EXPECT_TRUE(vecops::RealFft::for_length(n).plan().measured()) << n;
    EXPECT_FALSE(vecops::RealFft::for_length(2).plan().measured()); // outside the range
    // Plans taken earlier stay what they were, and valid.
    EXPECT_FALSE(before.measured());
    EXPECT_LT(round_trip_error(before, x), 1e-5);
    EXPECT_LT(round_trip_error(vecops::RealFft::for_length(1024).plan(), qvtest::random_floats(1024, 2)),
              1e-5);
    EXPECT_TRUE(file_holds_plans(file, 256, 1024));
    EXPECT_FALSE(fs::exists(dir.path() / "other"));
}

std::string file_contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whatever holds the file's place, the planner neither blocks nor fails: it plans, and writes
// its wisdom where a regular file was or nothing was (a folder or a FIFO is left alone). Good
// FFTW wisdom without the file's checksum line (as older versions wrote it) is not read either.
TEST(MeasuredPlanner, AnyFileInTheWisdomFilesPlaceIsNoWisdom) {
    constexpr int kLength = 2048;
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
        bool replaced;
    };
    static const std::string unchecked_wisdom = [] {
        qvtest::TempDir dir;
        vecops::MeasuredPlanner(settings(dir.path() / "plans.wisdom", kLength, kLength)).wait();
        const std::string checked = file_contents(dir.path() / "plans.wisdom");
        return checked.substr(checked.find('\n') + 1);
    }();
    ASSERT_EQ(unchecked_wisdom.rfind("(fftw-", 0), 0u);
    static const auto garbage = [] {
        std::string bytes = "(fftw-3.3.10 fftwf_wisdom #x";
        for (int i = 0; i < 5000; ++i)
            bytes.push_back(static_cast<char>((i * 7919) % 256)); // NUL bytes among them
        return bytes;
    }();
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, true},
        {"garbage", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << garbage; }, true},
        {"empty", [](const fs::path& p) { std::ofstream(p, std::ios::binary).flush(); }, true},
        {"too large",
         [](const fs::path& p) { std::ofstream(p, std::ios::binary) << std::string(3u << 20, '('); }, true},
        {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, false},
        {"a FIFO", [](const fs::path& p) { qvtest::make_fifo(p.string()); }, false},
        {"wisdom without the checksum line",
         [](const fs::path& p) { std::ofstream(p, std::ios::binary) << unchecked_wisdom; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir dir;
        const fs::path file = dir.path() / "plans.wisdom";
        c.make(file);
        const fs::file_type type = fs::symlink_status(file).type();
        std::unique_ptr<vecops::MeasuredPlanner> planner;
        ASSERT_TRUE(qvtest::returns_within(
            [&] { planner = std::make_unique<vecops::MeasuredPlanner>(settings(file, kLength, kLength)); },
            std::chrono::seconds(10), {file.string()}));
        EXPECT_FALSE(planner->read_every_plan_from_file());
        planner->wait();
        EXPECT_TRUE(vecops::RealFft::for_length(kLength).measured());
        if (c.replaced) {
            EXPECT_TRUE(fs::is_regular_file(file));
            EXPECT_TRUE(file_holds_plans(file, kLength, kLength));
        } else {
            EXPECT_EQ(fs::symlink_status(file).type(), type);
        }
    }
}

// Where the cache folder, a folder on its way or the wisdom file itself is another user's link in
// a shared folder (sticky and writable by all, as /tmp), the planner makes, writes and reads
// nothing where the link points, live or dangling: it plans all the same. The user's own folder
// the links point to holds wisdom of the user's, which stays as it is and unread.
TEST(MeasuredPlanner, NothingIsMadeWrittenOrReadWhereAnotherUsersLinkPoints) {
    constexpr int kLength = 32;
    if (!qvtest::can_plant_foreign_links()) GTEST_SKIP() << "needs root to give a link another owner";
    struct Row {
        const char* name;
        const char* link;   // in the shared folder
        const char* target; // in the user's folder
        const char* file;   // the wisdom file, in the shared folder
    };
    const Row rows[] = {
        {"the cache folder", "cache", "", "cache/QuorvellaneVesk/plans.wisdom"},
        {"a folder on the way", "home", "", "home/.cache/QuorvellaneVesk/plans.wisdom"},
        {"a dangling cache folder", "cache", "gone", "cache/QuorvellaneVesk/plans.wisdom"},
        {"the wisdom file", "plans.wisdom", "plans.wisdom", "plans.wisdom"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qvtest::TempDir dir;
        const fs::path own = dir.path() / "own";
        vecops::MeasuredPlanner(settings(own / "plans.wisdom", kLength, kLength)).wait();
        const std::string own_wisdom = file_contents(own / "plans.wisdom");
        ASSERT_TRUE(file_holds_plans(own / "plans.wisdom", kLength, kLength));
        qvtest::plant_foreign_link(dir.path() / "shared", row.link, own / row.target);

        vecops::MeasuredPlanner planner(settings(dir.path() / "shared" / row.file, kLength, kLength));
        EXPECT_FALSE(planner.read_every_plan_from_file());
        planner.wait();
        EXPECT_TRUE(vecops::RealFft::for_length(kLength).measured());
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(own))
            found.push_back(entry.path().filename().string());
        EXPECT_EQ(found, std::vector<std::string>{"plans.wisdom"}) << "made where the link points";
        EXPECT_EQ(file_contents(own / "plans.wisdom"), own_wisdom);
    }
}

// FFTW's importer asserts that an entry's flags numbers fit its bit fields (20, 20 and 9 bits)
// and aborts the process on one that does not. A file whose checksum holds over such a number
// is no wisdom; the widest numbers that fit are read, and FFTW takes them.
TEST(MeasuredPlanner, WisdomWithAFlagsNumberWiderThanFftwsFieldIsNoWisdom) {
    constexpr int kLength = 128;
    qvtest::TempDir dir;
    const fs::path file = dir.path() / "plans.wisdom";
    vecops::MeasuredPlanner(settings(file, kLength, kLength)).wait();
    const std::optional<std::string> wisdom = vecops::read_wisdom_file(file.string());
    ASSERT_TRUE(wisdom);
    // The first entry's three flags numbers ("  (NAME ID #xL #xU #xT #xS ..."), or a time-out
    // entry added with the given impatience.
    const auto with_flags = [&](const std::string& l, const std::string& u, const std::string& t) {
        std::string text = *wisdom;
        std::size_t at = text.find(" #x", text.find("\n  ("));
        for (const std::string& number : {l, u, t}) {
            const std::size_t end = text.find(' ', at + 1);
            text.replace(at + 1, end - at - 1, number);
            at = text.find(' ', at + 1);
        }
        return text;
    };
    const auto with_timeout = [&](const std::string& t) {
        std::string text = *wisdom;
        return text.insert(text.rfind(')'), "  (TIMEOUT 0 #x0 #x0 " + t + " #x1 #x2 #x3 #x4)\n");
    };
    struct Case {
        std::string wisdom;
        bool read;
    };
    const Case cases[] = {
        {with_flags("#xfffff", "#xfffff", "#x0"), true},
        {with_timeout("#x1ff"), true},
        {with_flags("#x100000", "#x11bdd", "#x0"), false},
        {with_flags("#x11bdd", "#x100000", "#x0"), false},
        {with_flags("#xffffffff", "#x11bdd", "#x0"), false},
        {with_flags("#x11bdd", "#x5635823a", "#x0"), false},
        {with_flags("#x11bdd", "#x80000000", "#x0"), false},
        {with_flags("#x11bdd", "#x-1", "#x0"), false}, // FFTW reads 0xffffffff
        {with_timeout("#x200"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wisdom);
        const std::string sealed = vecops::sealed_wisdom(c.wisdom);
        EXPECT_EQ(vecops::unsealed_wisdom(sealed).has_value(), c.read);
        if (!c.read) continue;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << sealed;
        EXPECT_TRUE(vecops::MeasuredPlanner(settings(file, kLength, kLength)).read_every_plan_from_file());
    }
}

// A measurement that runs out of time publishes nothing (FFTW's fallback is no measured plan);
// a later planner with time for it measures the length and writes it.
TEST(MeasuredPlanner, AMeasurementOutOfTimePublishesNothing) {
    constexpr int kLength = 16384;
    constexpr double kNoTime = 1e-6;
    qvtest::TempDir dir;
    const fs::path file = dir.path() / "plans.wisdom";
    {
        vecops::MeasuredPlanner hurried(settings(file, kLength, kLength, kNoTime));
        hurried.wait();
    }
    EXPECT_FALSE(vecops::RealFft::for_length(kLength).measured());
    vecops::MeasuredPlanner patient(settings(file, kLength, kLength));
    patient.wait();
    EXPECT_TRUE(vecops::RealFft::for_length(kLength).measured());
    EXPECT_TRUE(file_holds_plans(file, kLength, kLength));
}

// Destroyed while it measures: the thread ends after the measurement under way (FFTW's time
// limit bounds it) and is joined.
TEST(MeasuredPlanner, StopsBetweenMeasurements) {
    qvtest::TempDir dir;
    const fs::path file = dir.path() / "plans.wisdom";
    {
        vecops::MeasuredPlanner planner(settings(file, 8192, 65536));
        EXPECT_FALSE(planner.finished());
        EXPECT_TRUE(qvtest::thread_named(kPlannerThread));
    }
    EXPECT_FALSE(qvtest::thread_named(kPlannerThread));
    EXPECT_FALSE(vecops::RealFft::for_length(65536).measured());
}

} // namespace
