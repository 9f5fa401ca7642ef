// The convolution engine with its worker thread: classes above 4096 samples, hand-over,
// shut-down, and loads and silencing from other threads while audio runs.
#include "conv_test_support.h"
#include "test_support.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

using convtest::Channels;
using Engine = fft_conv_worker_thread;

std::unique_ptr<Engine> start_engine(int B, int channels, int offset) {
    std::unique_ptr<Engine> engine;
    EXPECT_TRUE(fft_conv_worker_thread_initialise(engine, channels, B));
    engine->set_start_position_samples_offset(offset);
    return engine;
}

// True stereo in one pass: four channels (left to left and right, right to left and right)
// from two inputs into two outputs, its worker started; and four sparse IRs for it.
std::unique_ptr<Engine> start_true_stereo_engine(int B, int offset) {
    std::unique_ptr<Engine> engine;
    EXPECT_TRUE(fft_conv_worker_thread_initialise(engine, 4, B, 2, 2));
    engine->set_start_position_samples_offset(offset);
    return engine;
}

Channels true_stereo_irs(int n, unsigned first_seed) {
    Channels ir;
    for (unsigned seed = first_seed; seed < first_seed + 4; ++seed)
        ir.push_back(convtest::sparse_ir(static_cast<std::size_t>(n), seed, 200, 211));
    return ir;
}

bool has_threaded_class(const Engine& engine) {
    for (auto [length, sections] : engine.get_layout())
        if (length > Engine::kLongestAudioThreadSection) return true;
    return false;
}

TEST(ConvEngineThreaded, ThreadedClassesAreExact) {
    struct Case {
        int B, n;
    };
    // B = 128 has two threaded classes (8192 and 32768), handed over in the same call.
    for (Case c : {Case{64, 40000}, Case{128, 70000}, Case{1024, 31000}, Case{4096, 24577}}) {
        SCOPED_TRACE(testing::Message() << "B=" << c.B << " n=" << c.n);
        auto engine = start_engine(c.B, 2, 10912);
        const Channels ir = {convtest::sparse_ir(c.n, 21, 200, 211), convtest::sparse_ir(c.n, 22, 200, 211)};
        convtest::load(*engine, ir);
        ASSERT_TRUE(has_threaded_class(*engine));
        const std::size_t total = static_cast<std::size_t>(c.n + 2 * c.B) + 9000;
        const auto shared = convtest::noise(total, 23);
        // Both channels carry the same input, as in true stereo: one transform serves both.
        const Channels in = {shared, shared};
        const Channels out = convtest::run(*engine, in, {512, 77, 1, 3000});
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT(convtest::max_error(out[ch], in[ch], ir[ch], 2 * c.B), convtest::tolerance_for(ir[ch]));
        EXPECT_TRUE(engine->get_running());
    }
}

// True stereo in one pass (four channels from two inputs into two outputs) on the worker's
// classes too.
TEST(ConvEngineThreaded, TrueStereoInOnePassIsExactOnThreadedClasses) {
    const int B = 128, n = 70000;
    const auto engine = start_true_stereo_engine(B, 5000);
    const Channels ir = true_stereo_irs(n, 61);
    convtest::load(*engine, ir);
    ASSERT_TRUE(has_threaded_class(*engine));
    const std::size_t total = static_cast<std::size_t>(n + 2 * B) + 9000;
    const auto left = convtest::noise(total, 65), right = convtest::noise(total, 66);
    const Channels out = convtest::run(*engine, {left, right}, {512, 77, 1, 3000});
    for (std::size_t o = 0; o < 2; ++o) {
        const auto from_left = convtest::reference(left, ir[o], 2 * B);
        const auto from_right = convtest::reference(right, ir[o + 2], 2 * B);
        double worst = 0;
        for (std::size_t t = 0; t < total; ++t)
            worst = std::max(worst, std::abs(out[o][t] - (from_left[t] + from_right[t])));
        EXPECT_LT(worst, convtest::tolerance_for(ir[o]) + convtest::tolerance_for(ir[o + 2]))
            << "output " << o;
    }
}

// The one-pass engine laid out for parallel stereo: channels given no IR (left to right, right
// to left) add nothing, on the calling thread's classes and the worker's. A reload that gives
// them IRs (true stereo, the same length) keeps the history: once every class has taken the
// new spectra, the output is the true-stereo convolution of all the input, also of the input
// that came before the reload.
TEST(ConvEngineThreaded, ChannelsWithoutAnIrAddNothingAndAReloadKeepsTheirInputsHistory) {
    const int B = 64, n = 40000;
    const auto engine = start_true_stereo_engine(B, 777);
    const Channels ir = true_stereo_irs(n, 71);
    const float* parallel[4] = {ir[0].data(), nullptr, nullptr, ir[3].data()};
    engine->prepare_ir_data(parallel, n).take();
    ASSERT_TRUE(has_threaded_class(*engine));
    int longest = 0;
    for (auto [length, sections] : engine->get_layout())
        longest = std::max(longest, length);

    const std::size_t reload_at = 60000, total = reload_at + 3 * static_cast<std::size_t>(longest) + 20000;
    const auto left = convtest::noise(total, 75), right = convtest::noise(total, 76);
    auto part = [&](const std::vector<float>& x, std::size_t from, std::size_t to) {
        return std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(from),
                                  x.begin() + static_cast<std::ptrdiff_t>(to));
    };
    const Channels before =
        convtest::run(*engine, {part(left, 0, reload_at), part(right, 0, reload_at)}, {512, 77, 1, 3000});
    convtest::load(*engine, ir);
    const Channels after = convtest::run(
        *engine, {part(left, reload_at, total), part(right, reload_at, total)}, {512, 77, 1, 3000});
    const double tolerance = convtest::tolerance_for(ir[0]) + convtest::tolerance_for(ir[3]);
    const auto own0 = convtest::reference(left, ir[0], 2 * B),
               own1 = convtest::reference(right, ir[3], 2 * B);
    for (std::size_t t = 0; t < reload_at; ++t) {
        ASSERT_NEAR(before[0][t], own0[t], tolerance) << "left, t=" << t;
        ASSERT_NEAR(before[1][t], own1[t], tolerance) << "right, t=" << t;
    }
    const auto cross0 = convtest::reference(right, ir[2], 2 * B),
               cross1 = convtest::reference(left, ir[1], 2 * B);
    const std::size_t settled = reload_at + 3 * static_cast<std::size_t>(longest);
    for (std::size_t t = settled; t < total; ++t) {
        ASSERT_NEAR(after[0][t - reload_at], own0[t] + cross0[t], 2 * tolerance) << "left, t=" << t;
        ASSERT_NEAR(after[1][t - reload_at], cross1[t] + own1[t], 2 * tolerance) << "right, t=" << t;
    }
}

TEST(ConvEngineThreaded, ASlowWorkerStillGivesExactOutput) {
    const int B = 64;
    auto engine = start_engine(B, 1, 0);
    const Channels ir = {convtest::sparse_ir(36000, 24, 100, 301)};
    convtest::load(*engine, ir);
    engine->set_worker_pass_hook([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    const Channels in = {convtest::noise(36000 + 2 * B + 40000, 25)};
    const Channels out = convtest::run(*engine, in, {16384});
    EXPECT_LT(convtest::max_error(out[0], in[0], ir[0], 2 * B), convtest::tolerance_for(ir[0]));
    // On a slow or loaded machine the audio thread can itself take longer than the worker's
    // pass, so the late path is not always reached: say so rather than fail.
    if (engine->get_late_handovers() == 0) GTEST_SKIP() << "the worker was never late in this run";
}

// A worker stuck past the wait limit costs the audio thread one bounded wait per boundary
// and that class's output meanwhile; once it is back the engine is exact again. One skipped
// boundary brings the late result back with half of it still due; more bring it back stale.
TEST(ConvEngineThreaded, AWorkerLateBeyondTheLimitIsSkippedAndTheEngineCarriesOn) {
    const int B = 64;
    const int L = 16384; // the threaded class
    struct Case {
        std::size_t stuck_periods;
        std::uint64_t fewest_skips, most_skips;
    };
    // Boundaries L and up: the first hand-over, then a skip at every boundary until release.
    for (Case c : {Case{2, 1, 1}, Case{4, 2, 3}}) {
        SCOPED_TRACE(testing::Message() << "stuck for " << c.stuck_periods << " periods");
        auto engine = start_engine(B, 1, 0);
        const Channels ir = {convtest::sparse_ir(36000, 24, 100, 301)};
        convtest::load(*engine, ir);
        engine->set_handover_wait_limit_ms(20);
        std::atomic<bool> release{false};
        engine->set_worker_pass_hook([&] {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        const std::size_t stuck = c.stuck_periods * L, after = 6 * L;
        const Channels in = {convtest::noise(stuck + after, 25)};
        std::vector<float> out(stuck + after);
        auto run_part = [&](std::size_t from, std::size_t count) {
            for (std::size_t pos = from; pos < from + count; pos += 4096) {
                const float* x = in[0].data() + pos;
                float* y = out.data() + pos;
                engine->process_not_replacing(&x, &y, 4096);
            }
        };
        run_part(0, stuck);
        EXPECT_TRUE(engine->get_running());
        release = true;
        // The next boundary waits for the released pass: no skip more than those counted.
        engine->set_handover_wait_limit_ms(5000);
        run_part(stuck, after);
        EXPECT_TRUE(engine->get_running());
        EXPECT_GE(engine->get_skipped_handovers(), c.fewest_skips);
        EXPECT_LE(engine->get_skipped_handovers(), c.most_skips);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v));
        // The last class-length of output depends only on input well after the stuck part.
        const std::vector<float> x_tail(in[0].end() - 4 * L, in[0].end());
        const std::vector<float> y_tail(out.end() - 4 * L, out.end());
        const auto expected = convtest::reference(x_tail, ir[0], 2 * B);
        double worst = 0;
        for (std::size_t t = 3 * L; t < 4 * L; ++t)
            worst = std::max(worst, std::abs(y_tail[t] - expected[t]));
        EXPECT_LT(worst, convtest::tolerance_for(ir[0]));
    }
}

// An offline call waits for a worker however late it is, as long as it moves: each pass here
// holds on until the audio thread has found it late, then stays well past the real-time bound,
// and no hand-over is skipped: the output is exact.
TEST(ConvEngineThreaded, AnOfflineCallWaitsForALateWorkerInsteadOfSkipping) {
    const int B = 64;
    auto engine = start_engine(B, 1, 0);
    const Channels ir = {convtest::sparse_ir(36000, 24, 100, 301)};
    convtest::load(*engine, ir);
    ASSERT_TRUE(has_threaded_class(*engine));
    engine->set_handover_wait_limit_ms(10); // a real-time call skips after 10 ms
    std::atomic<bool> finished{false};      // the last pass has no hand-over after it
    // Each pass is found late once: the count a pass waits to pass is the one the last pass saw
    // (the audio thread may find a pass late before the pass has begun).
    std::atomic<std::uint64_t> late_seen{0};
    Engine* const worker_engine = engine.get();
    engine->set_worker_pass_hook([&finished, &late_seen, worker_engine] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (worker_engine->get_late_handovers() == late_seen && !finished &&
               std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        late_seen = worker_engine->get_late_handovers();
        if (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(60));
    });
    const Channels in = {convtest::noise(36000 + 2 * B + 40000, 25)};
    HandOverWait offline;
    offline.while_progressing = true;
    const Channels out = convtest::run(*engine, in, {4096}, offline);
    finished = true;
    engine->set_worker_pass_hook(nullptr); // after the pass under way: the hook's state is this test's
    EXPECT_GT(engine->get_late_handovers(), 0u);
    EXPECT_EQ(engine->get_skipped_handovers(), 0u);
    EXPECT_LT(convtest::max_error(out[0], in[0], ir[0], 2 * B), convtest::tolerance_for(ir[0]));
}

// An offline wait still ends without the worker: once the worker has stood still for the stall
// limit, or when the caller ends the wait (a suspend or close of its owner); the real-time
// bound, set far beyond the test, is not what ends it. The hand-over is skipped as a late one,
// the call returns while the worker is still held, and once it is back the engine is exact.
TEST(ConvEngineThreaded, AnOfflineWaitEndsWhenTheWorkerStandsStillOrTheCallerEndsIt) {
    const int B = 64;
    const int L = 16384; // the threaded class
    struct Case {
        const char* name;
        std::chrono::milliseconds stall_limit;
        bool ended_by_caller;
    };
    for (const Case c : {Case{"worker stands still", std::chrono::milliseconds(100), false},
                         Case{"caller ends the wait", std::chrono::milliseconds(60000), true}}) {
        SCOPED_TRACE(c.name);
        auto engine = start_engine(B, 1, 0);
        const Channels ir = {convtest::sparse_ir(36000, 24, 100, 301)};
        convtest::load(*engine, ir);
        engine->set_handover_wait_limit_ms(60000);
        // The first pass is held; the later ones run at once.
        std::atomic<bool> release{false}, holding{false}, held{false};
        engine->set_worker_pass_hook([&] {
            if (held.exchange(true)) return;
            holding = true;
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (!release && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            holding = false;
        });
        std::atomic<bool> ended{false};
        std::thread ender;
        if (c.ended_by_caller)
            ender = std::thread([&] {
                while (engine->get_late_handovers() == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ended = true;
            });
        HandOverWait offline;
        offline.while_progressing = true;
        offline.stall_limit = c.stall_limit;
        offline.ended = &ended;
        const std::size_t stuck = 3 * L, after = 6 * L;
        const Channels in = {convtest::noise(stuck + after, 25)};
        std::vector<float> out(stuck + after);
        auto run_part = [&](std::size_t from, std::size_t count, const HandOverWait& wait) {
            for (std::size_t pos = from; pos < from + count; pos += 4096) {
                const float* x = in[0].data() + pos;
                float* y = out.data() + pos;
                engine->process_not_replacing(&x, &y, 4096, wait);
            }
        };
        run_part(0, stuck, offline);
        EXPECT_TRUE(holding.load()) << "the wait ended while the worker was still held";
        if (ender.joinable()) ender.join();
        EXPECT_GE(engine->get_skipped_handovers(), 1u);
        EXPECT_TRUE(engine->get_running());
        release = true;
        HandOverWait waiting;
        waiting.while_progressing = true;
        run_part(stuck, after, waiting);
        engine->set_worker_pass_hook(nullptr);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v));
        // The last class-length of output depends only on input well after the stuck part.
        const std::vector<float> x_tail(in[0].end() - 4 * L, in[0].end());
        const std::vector<float> y_tail(out.end() - 4 * L, out.end());
        const auto expected = convtest::reference(x_tail, ir[0], 2 * B);
        double worst = 0;
        for (std::size_t t = 3 * L; t < 4 * L; ++t)
            worst = std::max(worst, std::abs(y_tail[t] - expected[t]));
        EXPECT_LT(worst, convtest::tolerance_for(ir[0]));
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kConstructKillRounds = 200; // each allocation is far dearer under a sanitizer
#else
constexpr int kConstructKillRounds = 1000;
#endif

// Each engine starts its worker, a kill stops it, and the destructor joins it: no round hangs and
// no worker thread outlives its engine.
TEST(ConvEngineThreaded, ConstructAndKillManyTimes) {
    // One round first: a sanitizer's runtime starts a thread of its own with the first thread
    // the process makes, and that thread must not count as left over.
    start_engine(64, 1, 0).reset();
    const std::size_t threads_before = qvtest::live_thread_count();
    for (int i = 0; i < kConstructKillRounds; ++i) {
        // Mostly the smallest initial layout (one class), to keep the allocation cheap.
        auto engine = start_engine(i % 10 ? 4096 : 64, 1, i);
        ASSERT_TRUE(engine && engine->get_running()) << i;
        if (i % 3 == 0) {
            engine->trigger_kill(); // killed before the destructor's own kill
            ASSERT_FALSE(engine->get_running()) << i;
        }
    }
    EXPECT_EQ(qvtest::live_thread_count(), threads_before);
}

TEST(ConvEngineThreaded, KillDuringAHandOverWakesTheAudioThread) {
    const int B = 64;
    auto engine = start_engine(B, 1, 0);
    convtest::load(*engine, {convtest::sparse_ir(40000, 26)});
    std::atomic<bool> in_pass{false};
    std::atomic<bool> release{false};
    engine->set_worker_pass_hook([&] {
        in_pass = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::thread killer([&] {
        while (!in_pass)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        engine->trigger_kill(); // the audio thread is waiting for the worker's pass
    });
    // Two boundaries of the 16384 class: the second hand-over waits for the stuck worker.
    const Channels out = convtest::run(*engine, {convtest::noise(3 * 16384, 27)}, {4096});
    killer.join();
    EXPECT_FALSE(engine->get_running());
    for (std::size_t t = 2 * 16384; t < out[0].size(); ++t)
        ASSERT_EQ(out[0][t], 0.0f) << t;
    release = true; // lets the worker finish its pass so that the destructor can join it
}

// Audio keeps running while one thread loads IRs (new layouts and same-layout swaps) and
// another silences the engine.
TEST(ConvEngineThreaded, LoadsAndSilencingWhileAudioRuns) {
    const int B = 64;
    auto engine = start_engine(B, 2, 5);
    std::atomic<bool> stop{false};
    std::thread loader([&] {
        const Channels short_ir = {convtest::noise(3000, 28), convtest::noise(3000, 29)};
        const Channels long_ir = {convtest::sparse_ir(40000, 30), convtest::sparse_ir(40000, 31)};
        const Channels other_long_ir = {convtest::sparse_ir(40000, 34), convtest::sparse_ir(40000, 35)};
        // New layouts, and same-layout swaps that each class takes at its next calculation.
        const Channels* cycle[] = {&short_ir, &long_ir, &other_long_ir, &long_ir};
        for (int i = 0; !stop; ++i)
            convtest::load(*engine, *cycle[i % 4]);
    });
    std::thread silencer([&] {
        while (!stop) {
            engine->silence_x_y_buffers();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const Channels in = {convtest::noise(4096, 32), convtest::noise(4096, 33)};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    bool finite = true;
    while (std::chrono::steady_clock::now() < until) {
        const Channels out = convtest::run(*engine, in, {256});
        for (const auto& channel : out)
            for (float v : channel)
                finite = finite && std::isfinite(v);
    }
    stop = true;
    loader.join();
    silencer.join();
    EXPECT_TRUE(finite);
    EXPECT_TRUE(engine->get_running());
}

} // namespace
