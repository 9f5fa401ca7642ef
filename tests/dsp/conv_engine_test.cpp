// The convolution engine on layouts whose classes all run on the calling thread: no worker
// is started here (see conv_engine_threaded_test.cpp for the threaded classes).
#include "conv_test_support.h"

#include "dsp/direct_fir.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <array>
#include <memory>
#include <numeric>
#include <random>

namespace {

using convtest::Channels;
using Engine = fft_conv_worker_thread;

std::unique_ptr<Engine> make_engine(int B, int channels = 2, int offset = 0) {
    auto engine = std::make_unique<Engine>(channels, B);
    engine->set_start_position_samples_offset(offset);
    return engine;
}

int longest_class(int n, int B) {
    int L = B;
    for (int k = 1; k < Engine::calc_num_blocks(n, B); ++k)
        L = Engine::length_of_next_sections(L);
    return L;
}

TEST(ConvLayout, ClassesAndSectionsForTheDocumentedExamples) {
    struct Case {
        int B, n;
        std::vector<std::pair<int, int>> layout; // length, sections
        long long padded;
    };
    const Case cases[] = {
        {128, 8192, {{128, 6}, {512, 6}, {2048, 3}}, 9984},
        {128, 144000, {{128, 6}, {512, 6}, {2048, 6}, {8192, 6}, {32768, 3}}, 163584},
        {128, 0, {{128, 2}}, 256},
        {128, 1, {{128, 2}}, 256},
        {128, 768, {{128, 6}}, 768},
        {128, 769, {{128, 6}, {512, 2}}, 1792},
        {4096, 8192, {{4096, 2}}, 8192},
        {64, 40000, {{64, 6}, {256, 6}, {1024, 6}, {4096, 6}, {16384, 2}}, 65408},
    };
    for (const Case& c : cases) {
        const int count = Engine::calc_num_blocks(c.n, c.B);
        ASSERT_EQ(count, static_cast<int>(c.layout.size())) << c.B << "/" << c.n;
        int L = c.B;
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(L, c.layout[k].first);
            EXPECT_EQ(Engine::calc_num_sections_in_block(c.n, c.B, k), c.layout[k].second)
                << c.B << "/" << c.n << " k=" << k;
            L = Engine::length_of_next_sections(L);
        }
        EXPECT_EQ(Engine::calc_num_sections_in_block(c.n, c.B, count), 0);
        EXPECT_EQ(Engine::calc_num_samples_for_buffered_load(c.n, c.B), c.padded) << c.B << "/" << c.n;
    }
}

TEST(ConvLayout, LastClassLengthsStopAtTheCapAndCountSectionsExactly) {
    // Longest class per base length: lengths grow by 4 up to the first above 16383.
    const std::pair<int, int> longest[] = {{64, 16384},   {128, 32768},  {256, 16384}, {512, 32768},
                                           {1024, 16384}, {2048, 32768}, {4096, 16384}};
    for (auto [B, expected] : longest) {
        int L = B;
        while (Engine::length_of_next_sections(L) != L)
            L = Engine::length_of_next_sections(L);
        EXPECT_EQ(L, expected) << B;
    }
    // A remainder above 2^24 samples that single precision cannot hold: 1025 sections and
    // one sample more need 1026.
    const int n = 32640 + 16384 * 1025 + 1;
    const int last = Engine::calc_num_blocks(n, 64) - 1;
    EXPECT_EQ(Engine::calc_num_sections_in_block(n, 64, last), 1026);
}

TEST(ConvEngine, RefusesBaseLengthsThatAreNotPowersOfTwoFrom64To4096) {
    for (int B : {0, -64, 32, 63, 100, 500, 1000, 8192}) {
        EXPECT_THROW(Engine(2, B), std::runtime_error) << B;
        std::unique_ptr<Engine> engine;
        EXPECT_FALSE(fft_conv_worker_thread_initialise(engine, 2, B));
        EXPECT_EQ(engine, nullptr);
    }
    EXPECT_THROW(Engine(0, 128), std::runtime_error);
}

// Every base length, with IR lengths on both sides of each class boundary that stays on the
// calling thread, and calls of changing size.
TEST(ConvEngine, EqualsDirectConvolutionDelayedByTwiceTheBaseLength) {
    for (int B = 64; B <= 4096; B *= 2) {
        // 1 sample, and both sides of every class boundary below the threaded classes.
        std::vector<int> lengths = {1};
        int covered = 0;
        for (int L = B; L <= Engine::kLongestAudioThreadSection; L *= 4) {
            covered += 6 * L;
            for (int n : {covered, covered + 1})
                if (longest_class(n, B) <= Engine::kLongestAudioThreadSection) lengths.push_back(n);
        }
        for (int n : lengths) {
            SCOPED_TRACE(testing::Message() << "B=" << B << " n=" << n);
            auto engine = make_engine(B, 2, 1234);
            const Channels ir = {convtest::sparse_ir(n, 1), convtest::sparse_ir(n, 2)};
            convtest::load(*engine, ir);
            const std::size_t total = static_cast<std::size_t>(n + 2 * B + 3 * B);
            const Channels in = {convtest::noise(total, 3), convtest::noise(total, 4)};
            const Channels out = convtest::run(*engine, in, {B / 3 + 1, 1, 700, 2 * B + 5});
            for (int c = 0; c < 2; ++c)
                EXPECT_LT(convtest::max_error(out[c], in[c], ir[c], 2 * B), convtest::tolerance_for(ir[c]));
        }
    }
}

TEST(ConvEngine, ImpulseAtIrSampleMComesOutAtTwoBPlusM) {
    const int B = 64;
    const int n = 6000;
    for (int m : {0, 1, 383, 384, 385, 1919, 1920, 5999}) {
        auto engine = make_engine(B, 1);
        std::vector<float> h(n, 0.0f);
        h[m] = 1.0f;
        convtest::load(*engine, {h});
        std::vector<float> x(n + 3 * B, 0.0f);
        x[0] = 1.0f;
        const auto out = convtest::run(*engine, {x}, {100});
        for (std::size_t t = 0; t < x.size(); ++t)
            ASSERT_NEAR(out[0][t], t == static_cast<std::size_t>(2 * B + m) ? 1.0f : 0.0f, 1e-6f)
                << "m=" << m << " t=" << t;
    }
}

TEST(ConvEngine, CallSizeDoesNotChangeABit) {
    const int B = 64;
    const Channels ir = {convtest::sparse_ir(9000, 5), convtest::sparse_ir(9000, 6)};
    const Channels in = {convtest::noise(12000, 7), convtest::noise(12000, 8)};
    std::vector<Channels> results;
    for (const std::vector<int>& sizes :
         {std::vector<int>{1}, std::vector<int>{512}, std::vector<int>{12000}}) {
        auto engine = make_engine(B, 2, 777);
        convtest::load(*engine, ir);
        results.push_back(convtest::run(*engine, in, sizes));
    }
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(results[1], results[2]);
}

// The rings wrap inside calls of every size from 1 to 200 frames, at an offset that puts no
// call edge on a class boundary: the output is exact, and bit for bit what one call gives
// (steps and ring sums follow the grains, not the calls, also above the smallest base length).
TEST(ConvEngine, RingsWrapInsideCallsOfEverySize) {
    const int B = 128;
    const int n = 6 * B + 6 * 4 * B + 2 * 16 * B; // three classes, the longest 2048
    const Channels ir = {convtest::sparse_ir(n, 61), convtest::sparse_ir(n, 62)};
    const std::size_t total = 4 * 4 * 2048 + static_cast<std::size_t>(n); // the output ring four times over
    const Channels in = {convtest::noise(total, 63), convtest::noise(total, 64)};
    std::vector<int> every_size(200);
    std::iota(every_size.begin(), every_size.end(), 1);
    Channels outputs[2];
    const std::vector<int> sizes[2] = {every_size, {static_cast<int>(total)}};
    for (int run = 0; run < 2; ++run) {
        auto engine = make_engine(B, 2, 5000 + 13);
        convtest::load(*engine, ir);
        ASSERT_EQ(engine->get_layout().size(), 3u);
        outputs[run] = convtest::run(*engine, in, sizes[run]);
    }
    for (int c = 0; c < 2; ++c)
        EXPECT_LT(convtest::max_error(outputs[0][c], in[c], ir[c], 2 * B), convtest::tolerance_for(ir[c]));
    EXPECT_EQ(outputs[0], outputs[1]);
}

// Channels fed the same input share their input spectra; when the inputs part, each channel
// must still see its own past. Every channel gives the bits a one-channel engine gives.
TEST(ConvEngine, ChannelsSharingTheirInputGiveTheBitsOfSeparateEngines) {
    const int B = 64;
    const Channels ir = {convtest::sparse_ir(9000, 21), convtest::sparse_ir(9000, 22),
                         convtest::sparse_ir(9000, 23)};
    Channels in = {convtest::noise(20000, 24), {}, {}};
    in[1] = in[0];
    in[2] = convtest::noise(20000, 25);
    for (std::size_t t = 0; t < 20000; ++t) {
        if (t >= 6000 && t < 13000) in[1][t] = in[2][t]; // parts from channel 0, then joins channel 2
        if (t >= 13000) in[2][t] = in[0][t];             // all three the same
    }
    auto engine = make_engine(B, 3, 555);
    convtest::load(*engine, ir);
    const Channels out = convtest::run(*engine, in, {100, 37, 512});
    for (std::size_t c = 0; c < 3; ++c) {
        auto single = make_engine(B, 1, 555);
        convtest::load(*single, {ir[c]});
        EXPECT_EQ(convtest::run(*single, {in[c]}, {100})[0], out[c]) << "channel " << c;
    }
}

// True stereo in one pass: four channels (left, left, right, right with IR channels 0..3)
// into two outputs. With the right input silent, each output carries the bits a one-channel
// engine gives (the right channels add exact zeros); with both inputs, the sum of the two
// convolutions per output. Declared as two inputs (one copy and one history per input), the
// engine gives the bits of four separately fed channels.
TEST(ConvEngine, TrueStereoInOnePassSumsEachOutputsChannels) {
    const int B = 64;
    const int n = 9000;
    const Channels ir = {convtest::sparse_ir(n, 51), convtest::sparse_ir(n, 52), convtest::sparse_ir(n, 53),
                         convtest::sparse_ir(n, 54)};
    const auto left = convtest::noise(14000, 55), right = convtest::noise(14000, 56);
    const std::vector<float> silent(left.size(), 0.0f);
    for (bool right_silent : {true, false}) {
        SCOPED_TRACE(right_silent ? "right silent" : "both inputs");
        auto engine = std::make_unique<Engine>(4, B, 2);
        engine->set_start_position_samples_offset(321);
        convtest::load(*engine, ir);
        const auto& r = right_silent ? silent : right;
        const Channels out = convtest::run(*engine, {left, left, r, r}, {100, 1, 513, 64});
        ASSERT_EQ(out.size(), 4u);
        auto two_inputs = std::make_unique<Engine>(4, B, 2, 2);
        two_inputs->set_start_position_samples_offset(321);
        convtest::load(*two_inputs, ir);
        const Channels paired = convtest::run(*two_inputs, {left, r}, {100, 1, 513, 64});
        EXPECT_EQ(paired[0], out[0]);
        EXPECT_EQ(paired[1], out[1]);
        for (std::size_t o = 0; o < 2; ++o) {
            if (right_silent) {
                auto single = make_engine(B, 1, 321);
                convtest::load(*single, {ir[o]});
                EXPECT_EQ(convtest::run(*single, {left}, {100})[0], out[o]) << "output " << o;
                continue;
            }
            const auto from_left = convtest::reference(left, ir[o], 2 * B);
            const auto from_right = convtest::reference(right, ir[o + 2], 2 * B);
            double worst = 0;
            for (std::size_t t = 0; t < left.size(); ++t)
                worst = std::max(worst, std::abs(out[o][t] - (from_left[t] + from_right[t])));
            EXPECT_LT(worst, convtest::tolerance_for(ir[o]) + convtest::tolerance_for(ir[o + 2]))
                << "output " << o;
        }
    }
    EXPECT_THROW(Engine(4, B, 3), std::runtime_error);
    EXPECT_THROW(Engine(4, B, 2, 3), std::runtime_error);
}

TEST(ConvEngine, StartOffsetsChangeOnlyRounding) {
    const int B = 128;
    const Channels ir = {convtest::sparse_ir(15000, 9)};
    const Channels in = {convtest::noise(18000, 10)};
    // Offsets larger than every class length wrap.
    Channels reference;
    for (int offset : {0, 1, 100, 10912, 98048}) {
        auto engine = make_engine(B, 1, offset);
        convtest::load(*engine, ir);
        const Channels out = convtest::run(*engine, in, {300});
        if (reference.empty()) reference = out;
        for (std::size_t t = 0; t < out[0].size(); ++t)
            ASSERT_NEAR(out[0][t], reference[0][t], 1e-4f) << "offset " << offset << " t=" << t;
    }
}

// An IR reload with the same layout keeps the input history, so the new IR applies at once
// to earlier input; one with a new layout starts from silence.
TEST(ConvEngine, ReloadKeepsHistoryOnlyWithTheSameLayout) {
    const int B = 64;
    const int echo = 3 * B; // inside class 0, section 3
    for (bool same_layout : {true, false}) {
        SCOPED_TRACE(same_layout ? "same layout" : "new layout");
        auto engine = make_engine(B, 1);
        const int n = 6 * B;
        convtest::load(*engine, {std::vector<float>(n, 0.0f)});
        const std::size_t before = 20 * B; // a block boundary
        const auto x = convtest::noise(before, 11);
        const auto first = convtest::run(*engine, {x}, {B});
        for (float v : first[0])
            ASSERT_EQ(v, 0.0f);

        std::vector<float> h(same_layout ? n : n + 1, 0.0f);
        h[echo] = 1.0f;
        convtest::load(*engine, {h});
        const auto after = convtest::run(*engine, {std::vector<float>(4 * B, 0.0f)}, {B});
        for (std::size_t t = 2 * B; t < after[0].size(); ++t) {
            const float expected = same_layout ? x[before + t - 2 * B - echo] : 0.0f;
            ASSERT_NEAR(after[0][t], expected, 1e-6f) << "t=" << t;
        }
    }
}

// A prepared IR is not heard until it is taken, however long the engine plays meanwhile (the
// caller switches other things with it); taken, it plays as any load does. One dropped untaken
// changes nothing the engine plays and holds up no later load.
TEST(ConvEngine, APreparedIrPlaysFromItsTakingOn) {
    const int B = 64, n = 6 * B;
    const int old_echo = B, new_echo = 3 * B;
    for (bool same_layout : {true, false}) {
        SCOPED_TRACE(same_layout ? "same layout" : "new layout");
        auto engine = make_engine(B, 1);
        std::vector<float> old_ir(n, 0.0f), new_ir(same_layout ? n : n + 1, 0.0f);
        old_ir[old_echo] = 1.0f;
        new_ir[new_echo] = 1.0f;
        convtest::load(*engine, {old_ir});
        const std::size_t before = 20 * B;
        const auto x = convtest::noise(before, 12);
        Channels first = convtest::run(*engine, {{x.begin(), x.begin() + 4 * B}}, {B / 2});

        const float* channel = new_ir.data();
        const int length = static_cast<int>(new_ir.size());
        { const auto dropped = engine->prepare_ir_data(&channel, length); }
        auto prepared = engine->prepare_ir_data(&channel, length);
        const Channels rest = convtest::run(*engine, {{x.begin() + 4 * B, x.end()}}, {B / 2});
        first[0].insert(first[0].end(), rest[0].begin(), rest[0].end());
        for (std::size_t t = 2 * B + old_echo; t < before; ++t)
            ASSERT_NEAR(first[0][t], x[t - 2 * B - old_echo], 1e-6f) << "t=" << t;

        prepared.take();
        const auto after = convtest::run(*engine, {std::vector<float>(4 * B, 0.0f)}, {B});
        for (std::size_t t = 2 * B; t < after[0].size(); ++t) {
            const float expected = same_layout ? x[before + t - 2 * B - new_echo] : 0.0f;
            ASSERT_NEAR(after[0][t], expected, 1e-6f) << "t=" << t;
        }
    }
}

// What class k of the engine adds to the output when calculations from index `switch_at` on
// use the new IR and earlier ones the old: the calculation of input block b (class-k blocks
// begin where the engine's position wraps) sums block b - s times section s of the class.
std::vector<double> class_contribution(const std::vector<float>& x, const std::vector<float>& old_ir,
                                       const std::vector<float>& new_ir, int B, int L, int first,
                                       int sections, int position_at_start, long long switch_at) {
    std::vector<double> y(x.size(), 0.0);
    const int end = std::min<int>(first + sections * L, static_cast<int>(old_ir.size()));
    for (int m = first; m < end; ++m) {
        const long long section = (m - first) / L;
        for (std::size_t t = static_cast<std::size_t>(2 * B + m); t < x.size(); ++t) {
            const long long tau = static_cast<long long>(t) - 2 * B - m;
            const long long block = (tau + position_at_start) / L;
            const float h = block + section >= switch_at ? new_ir[static_cast<std::size_t>(m)]
                                                         : old_ir[static_cast<std::size_t>(m)];
            y[t] += double(h) * x[static_cast<std::size_t>(tau)];
        }
    }
    return y;
}

// A reload with the same layout in the middle of the classes' calculations (each class's
// work is spread over the period after its block boundary): every class's calculation
// uses wholly the old or wholly the new IR, so the output is, within rounding, one of the
// combinations "class k switched at its calculation in progress or at the next one".
TEST(ConvEngine, MidPeriodReloadSwitchesEachClassWholeCalculationAtATime) {
    const int B = 64;
    const int n = 2500; // 64 x 6, 256 x 6, 1024 x 2: three classes on the calling thread
    const int offset = 777;
    const std::vector<float> old_ir = convtest::noise(n, 41), new_ir = convtest::noise(n, 42);
    const std::vector<float> x = convtest::noise(12000, 43);
    std::mt19937 rng(44);
    for (int trial = 0; trial < 4; ++trial) {
        auto engine = make_engine(B, 1, offset);
        convtest::load(*engine, {old_ir});
        const auto layout = engine->get_layout();
        ASSERT_EQ(layout.size(), 3u);
        // Random call sizes; the reload comes between two calls somewhere after 4500 samples.
        std::vector<float> y(x.size());
        std::size_t pos = 0, load_at = 0;
        const std::size_t reload_after = 4500 + 997 * static_cast<std::size_t>(trial);
        while (pos < x.size()) {
            if (load_at == 0 && pos >= reload_after) {
                convtest::load(*engine, {new_ir});
                load_at = pos;
            }
            const int size = std::uniform_int_distribution<int>(1, 700)(rng);
            const int count =
                static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(size), x.size() - pos));
            const float* in = x.data() + pos;
            float* out = y.data() + pos;
            engine->process_not_replacing(&in, &out, count);
            pos += static_cast<std::size_t>(count);
        }
        ASSERT_EQ(engine->get_layout(), layout);
        // Per class, both possible switch points: the calculation in progress at the reload
        // (block index of the load time minus one) or the next one.
        std::vector<std::array<std::vector<double>, 2>> parts;
        int first = 0;
        for (auto [L, sections] : layout) {
            const int start = offset % L;
            const long long filling = (static_cast<long long>(load_at) + start) / L;
            parts.push_back({class_contribution(x, old_ir, new_ir, B, L, first, sections, start, filling - 1),
                             class_contribution(x, old_ir, new_ir, B, L, first, sections, start, filling)});
            first += sections * L;
        }
        double best = 1e30;
        for (unsigned combination = 0; combination < 8; ++combination) {
            double worst = 0;
            for (std::size_t t = 0; t < y.size(); ++t) {
                double expected = 0;
                for (std::size_t k = 0; k < 3; ++k)
                    expected += parts[k][(combination >> k) & 1u][t];
                worst = std::max(worst, std::abs(y[t] - expected));
            }
            best = std::min(best, worst);
        }
        EXPECT_LT(best, convtest::tolerance_for(old_ir)) << "trial " << trial << ", reload at " << load_at;
    }
}

TEST(ConvEngine, SilenceBeforeTheFirstIrAfterSilencingAndWhenStopped) {
    const int B = 64;
    auto engine = make_engine(B, 1);
    const Channels in = {convtest::noise(3000, 12)};
    const auto no_ir = convtest::run(*engine, in, {100});
    for (float v : no_ir[0])
        ASSERT_EQ(v, 0.0f);

    std::vector<float> h(500, 0.0f);
    h[0] = 1.0f;
    convtest::load(*engine, {h});
    convtest::run(*engine, in, {100});
    engine->silence_x_y_buffers();
    const auto silenced = convtest::run(*engine, {std::vector<float>(1000, 0.0f)}, {100});
    for (float v : silenced[0])
        ASSERT_EQ(v, 0.0f);
    const auto again = convtest::run(*engine, in, {100}); // the IR stayed
    EXPECT_NEAR(again[0][2 * B + 10], in[0][10], 1e-6f);

    engine->trigger_kill();
    EXPECT_FALSE(engine->get_running());
    const auto stopped = convtest::run(*engine, in, {100});
    for (float v : stopped[0])
        ASSERT_EQ(v, 0.0f); // not the input
}

// Its owner stops the engine before it waits for the thread that loads IRs: a stopped engine
// takes no IR (a long one is neither laid out nor transformed, which takes its loader a while).
TEST(ConvEngine, AStoppedEngineTakesNoIr) {
    auto engine = make_engine(64, 1);
    convtest::load(*engine, {std::vector<float>(500, 0.5f)});
    const auto layout = engine->get_layout();
    engine->trigger_kill();
    convtest::load(*engine, {std::vector<float>(100000, 0.25f)});
    EXPECT_EQ(engine->get_layout(), layout);
}

TEST(ConvEngine, NegativeOrZeroLengthLoadsAnEmptyIr) {
    auto engine = make_engine(64, 1);
    convtest::load(*engine, {std::vector<float>(100, 1.0f)});
    for (int n : {0, -5}) {
        std::vector<float> h(1, 1.0f);
        const float* p = h.data();
        engine->prepare_ir_data(&p, n).take();
        EXPECT_EQ(engine->get_layout(), (std::vector<std::pair<int, int>>{{64, 2}}));
        const auto out = convtest::run(*engine, {convtest::noise(1000, 13)}, {64});
        for (float v : out[0])
            ASSERT_EQ(v, 0.0f);
    }
}

// Zero-latency mode: a 256-tap FIR on the head of the IR and the engine (B = 128) on the
// rest join into the full convolution without delay, gap or overlap.
TEST(ConvEngine, FirHeadPlusEngineTailIsTheUndelayedConvolution) {
    const int B = 128;
    const int head = 2 * B;
    const std::vector<float> h = convtest::sparse_ir(12000, 14, 600, 29);
    const std::vector<float> tail(h.begin() + head, h.end());
    direct_fir fir(1, head);
    const float* hp = h.data();
    fir.load_ir_data(&hp, head);
    auto engine = make_engine(B, 1, 10912);
    convtest::load(*engine, {tail});

    const auto x = convtest::noise(15000, 15);
    std::vector<float> y(x.size()), wet(x.size());
    for (std::size_t pos = 0; pos < x.size(); pos += 512) {
        const int n = static_cast<int>(std::min<std::size_t>(512, x.size() - pos));
        const float* in = x.data() + pos;
        float* fir_out = y.data() + pos;
        float* engine_out = wet.data() + pos;
        fir.process_not_replacing(&in, &fir_out, n);
        engine->process_not_replacing(&in, &engine_out, n);
    }
    for (std::size_t t = 0; t < y.size(); ++t)
        y[t] += wet[t];
    EXPECT_LT(convtest::max_error(y, x, h, 0), convtest::tolerance_for(h));
}

TEST(ConvEngine, LoadFailureIsReportedAndTheEngineKeepsRunning) {
    qvtest::ScopedScriptedSink sink;
    auto engine = make_engine(64, 1);
    std::vector<float> h(1, 1.0f);
    const float* p = h.data();
    engine->prepare_ir_data(&p, 1 << 30).take(); // far more than any layout can take
    const auto messages = sink->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "Tried to copy too many samples in load_ir_data #1: Seen during ir file change");
    EXPECT_TRUE(engine->get_running());
}

} // namespace
