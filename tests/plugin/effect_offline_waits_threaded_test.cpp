// What an offline render waits for: a program change's IR preparation and the engine's worker,
// for as long as the work moves, so that the render is the same on a busy machine as on an idle
// one; and what ends such a wait (the change, a preparation that stands still, a suspend, a
// close, which returns once the calls it released have left), while a real-time host keeps its
// muted wet signal and skipped hand-overs; and that each IR a served call plays is prepared
// from one program's records.
#include "effect_probe.h"
#include "support/audio_road.h"
#include "dsp/convolution_engine.h"
#include "plugin/editor_observer.h"
#include "plugin/effect/effect_ir_thread.h"
#include "plugin/ir_preparation.h"
#include "plugin/parameter_ids.h"
#include "vst/aeffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <latch>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace qvtest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Longer than the 2 s an offline call used to wait at most, for a program change or a worker.
constexpr milliseconds kPastTheOldBound{2500};
// Ends of the tests' own holds: a wait that never ends fails the test instead of hanging it.
constexpr milliseconds kTestLimit{20000};
constexpr std::chrono::seconds kSafetyRelease{40};

// Holds the next IR preparation of an effect, once armed, at its first step (or at its first
// question whether to stop, which comes while its files are read) until released (a release
// ends the hold under way only) or until the IR thread is asked to stop, as a closing effect
// asks a preparation at its next step. While it is `moving` the hold counts the preparation's
// progress every few milliseconds, as a long step does with its pieces. Made before the effect,
// so that it outlives the seam that calls it.
class PreparationHold {
  public:
    enum class Where { first_step, file_read };
    void attach(VST_Plugin& effect, Where where = Where::first_step) {
        thread_ = qvtest::probe(effect).ir_thread.get();
        progress_ = &qvtest::probe(effect).offline_waits.preparation_progress();
        if (where == Where::file_read) {
            qvtest::probe(effect).ir1_question_seam = [this] {
                const std::atomic<unsigned>* swaps = swaps_.load();
                if (armed_.load() && (swaps == nullptr || swaps->load() != swaps_at_arm_.load()) &&
                    armed_.exchange(false))
                    hold();
            };
            return;
        }
        qvtest::probe(effect).ir1_step_seam = [this](plugin::Ir1Step step) {
            if (step == plugin::Ir1Step::reverse && armed_.exchange(false)) hold();
        };
    }
    void arm() {
        swaps_ = nullptr;
        armed_ = true;
    }
    // Arms the hold for a preparation after the one under way has handed its IR over (`swaps`
    // counts the hand-overs): the questions that one still asks pass.
    void arm_after_hand_over(const std::atomic<unsigned>& swaps) {
        swaps_at_arm_ = swaps.load();
        swaps_ = &swaps;
        armed_ = true;
    }
    void set_moving(bool moving) { moving_ = moving; }
    // Waits until the `count`th hold has begun.
    bool wait_until_held(int count = 1) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kTestLimit, [&] { return holds_begun_ >= count; });
    }
    bool holding() {
        std::lock_guard lock(mutex_);
        return holding_;
    }
    // Whether a hold ended because the IR thread was asked to stop.
    bool stopped() {
        std::lock_guard lock(mutex_);
        return stopped_;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            ++releases_;
        }
        changed_.notify_all();
    }

  private:
    void hold() {
        std::unique_lock lock(mutex_);
        const int releases = releases_;
        ++holds_begun_;
        holding_ = true;
        changed_.notify_all();
        const auto give_up = Clock::now() + kSafetyRelease;
        while (releases_ == releases && Clock::now() < give_up) {
            if (!thread_->get_running()) {
                stopped_ = true;
                break;
            }
            if (moving_) progress_->bump();
            changed_.wait_for(lock, milliseconds(5), [&] { return releases_ != releases; });
        }
        holding_ = false;
    }

    std::atomic<bool> armed_{false}, moving_{false};
    std::atomic<const std::atomic<unsigned>*> swaps_{nullptr};
    std::atomic<unsigned> swaps_at_arm_{0};
    const WorkerThread_01* thread_ = nullptr;
    platform::ProgressCount* progress_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    int holds_begun_ = 0, releases_ = 0;
    bool holding_ = false, stopped_ = false;
};

// The road's render on a thread of its own, as a host's audio thread, in calls of `block`
// frames; or the render `render` makes on it.
class AudioRun {
  public:
    AudioRun(Road& road, const Channels& in, int block = 512)
        : AudioRun([&road, in, block] { return road.run(in, block); }) {}
    explicit AudioRun(std::function<Channels()> render)
        : thread_([this, render = std::move(render)] {
              Channels out = render();
              {
                  std::lock_guard lock(mutex_);
                  out_ = std::move(out);
                  returned_ = true;
              }
              returned_changed_.notify_all();
          }) {}
    ~AudioRun() {
        if (thread_.joinable()) thread_.join();
    }
    // true when the render has returned within `limit`.
    bool returned_within(milliseconds limit) {
        std::unique_lock lock(mutex_);
        return returned_changed_.wait_for(lock, limit, [&] { return returned_; });
    }
    Channels join() {
        thread_.join();
        return out_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable returned_changed_;
    bool returned_ = false;
    Channels out_;
    std::thread thread_;
};

// A program change to the current program: its IR prepared again, the same.
void reselect(Road& road) {
    road.effect->setProgram(road.effect->getProgram());
}

// A program change with nothing held, waited for: afterwards the IR thread prepares nothing
// until the next request, so the next preparation is the next change's.
void settle_program_change(Road& road) {
    road.settle([&] { reselect(road); });
}

// The same render twice: equal to the float rounding of the engine's sums (the engine's
// clock, which orders them, runs on between renders), with the reverb there.
void expect_same_render(const Channels& out, const Channels& reference) {
    float peak = 0.0f;
    for (const auto& channel : reference)
        for (float v : channel)
            peak = std::max(peak, std::fabs(v));
    ASSERT_GT(peak, 0.1f) << "the reference has its reverb";
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < out[c].size(); ++i)
            ASSERT_NEAR(out[c][i], reference[c][i], 1e-5f * peak) << "channel " << c << " frame " << i;
}

void expect_silent(const Channels& out) {
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < out[c].size(); ++i)
            ASSERT_EQ(out[c][i], 0.0f) << "channel " << c << " frame " << i;
}

Channels noise_input(std::size_t frames) {
    return {random_floats(frames, 63), random_floats(frames, 64)};
}

// The road's effect wet only on a short IR, its program change settled.
void load_short_ir(Road& road) {
    const std::string a = road.file("a.wav", {noise_ir(3000, 61), noise_ir(3000, 62)});
    road.load(a, "", 0.0f);
    settle_program_change(road);
}

// From here on the road's host renders offline, and its effect mutes the wet signal after an
// IR change as it does live: the next render begins as it does after a change, the wet mute on
// its first sub-block.
void begin_render_after_a_change(Road& road) {
    qvtest::probe(*road.effect).wet_mute_after_pass = true; // the mute the road leaves out
    fake_host().process_level = vst::kVstProcessLevelOffline;
    road.effect->silence_buffers();
    qvtest::probe(*road.effect).first_block_after_swap = true;
}

// The render of `in` as it comes after a change.
Channels render_after_a_change(Road& road, const Channels& in) {
    begin_render_after_a_change(road);
    return road.run(in, 512);
}

// Noise for the first half, then silence in which its reverb plays out.
Channels burst_input(std::size_t frames) {
    Channels in = noise_input(frames);
    for (auto& channel : in)
        std::fill(channel.begin() + static_cast<std::ptrdiff_t>(frames / 2), channel.end(), 0.0f);
    return in;
}

} // namespace

// A program change whose preparation outlasts the old bound, moving all the while: an offline
// render (the host's process level says so) waits for it and renders what it renders when the
// IR is ready at once; a real-time one goes on at once with the wet signal muted.
TEST(OfflineWaits, AnOfflineRenderWaitsForAPreparationPastTheOldBound) {
    struct Row {
        const char* name;
        int process_level;
        bool waits;
    };
    for (const Row row : {Row{"offline", vst::kVstProcessLevelOffline, true},
                          Row{"real time", vst::kVstProcessLevelRealtime, false}}) {
        SCOPED_TRACE(row.name);
        PreparationHold hold;
        Road road("256");
        hold.attach(*road.effect);
        load_short_ir(road);
        fake_host().process_level = row.process_level;
        const Channels in = noise_input(8192);
        road.effect->silence_buffers();
        const Channels reference = road.run(in, 512);

        hold.arm();
        hold.set_moving(true);
        reselect(road); // the same program again: its IR prepared anew
        ASSERT_TRUE(hold.wait_until_held());
        AudioRun audio(road, in);
        const bool returned = audio.returned_within(row.waits ? kPastTheOldBound : kTestLimit);
        hold.release();
        const Channels out = audio.join();
        if (row.waits) {
            EXPECT_FALSE(returned) << "the render went on without the IR";
            expect_same_render(out, reference);
        } else {
            EXPECT_TRUE(returned);
            expect_silent(out); // wet only, muted while the change is pending
        }
    }
}

// A preparation that moves keeps an offline render waiting past the old bound and past the
// stall limit (progress, not a total); once it stands still for the stall limit the render goes
// on with the wet signal muted, the preparation still held. Here the host's program changes
// block the audio (an offline editor).
TEST(OfflineWaits, AnOfflineWaitEndsOnceThePreparationStandsStill) {
    PreparationHold hold;
    Road road("256");
    hold.attach(*road.effect);
    load_short_ir(road);
    qvtest::probe(*road.effect).program_change_blocks_audio = true;
    qvtest::probe(*road.effect).offline_waits.stall_limit_ms = 300;
    hold.arm();
    hold.set_moving(true);
    reselect(road);
    ASSERT_TRUE(hold.wait_until_held());
    AudioRun audio(road, noise_input(8192));
    const bool returned_while_moving = audio.returned_within(kPastTheOldBound);
    hold.set_moving(false);
    const bool returned = audio.returned_within(kTestLimit);
    const bool still_held = hold.holding();
    hold.release();
    const Channels out = audio.join();
    EXPECT_FALSE(returned_while_moving) << "the wait ended while the preparation moved";
    EXPECT_TRUE(returned);
    EXPECT_TRUE(still_held) << "the wait ended only when the preparation came back";
    expect_silent(out);
}

namespace {

// A road on a short IR whose host renders offline, and a program change whose preparation is
// held, moving, as the test begins.
struct MovingHeldChange {
    MovingHeldChange() {
        hold.attach(*road.effect);
        load_short_ir(road);
        fake_host().process_level = vst::kVstProcessLevelOffline;
        hold.arm();
        hold.set_moving(true);
        reselect(road);
        held = hold.wait_until_held();
    }

    PreparationHold hold; // made first: it outlives the effect whose seam calls it
    Road road{"256"};
    bool held = false;
};

} // namespace

// A host that suspends or closes the effect during an offline render's wait for a preparation
// that is still moving past the old bound: the wait ends there, the render goes on muted. A
// close returns only once the call it released has left the effect, so that the call's output
// is whole by then (the render is one call; the host makes none after the close): the host's
// effClose, which frees the effect as it returns, and a close from a thread with no call while
// the released call is held on its way by the processing lock, which the close never returns
// within.
TEST(OfflineWaits, SuspendOrCloseEndsAnOfflineWaitForAPreparation) {
    enum class End { suspend, close, close_beside_a_held_call };
    for (const End end : {End::suspend, End::close, End::close_beside_a_held_call}) {
        SCOPED_TRACE(end == End::suspend ? "suspend"
                     : end == End::close ? "close"
                                         : "close from another thread, the released call held");
        MovingHeldChange change;
        ASSERT_TRUE(change.held);
        PreparationHold& hold = change.hold;
        Road& road = change.road;
        // One call into the test's own buffers, which hold a value no muted render writes until
        // the call writes them.
        constexpr float kUnwritten = 2.0f;
        const Channels in = noise_input(8192);
        Channels out(2, std::vector<float>(in[0].size(), kUnwritten));
        const auto whole = [&out] {
            const auto unwritten = [](float v) { return v == kUnwritten; };
            return std::none_of(out[0].begin(), out[0].end(), unwritten) &&
                   std::none_of(out[1].begin(), out[1].end(), unwritten);
        };
        VST_Plugin* effect = road.effect;
        AudioRun audio([&in, &out, effect] {
            float* inputs[2] = {const_cast<float*>(in[0].data()), const_cast<float*>(in[1].data())};
            float* outputs[2] = {out[0].data(), out[1].data()};
            effect->processReplacing(inputs, outputs, static_cast<int32>(in[0].size()));
            return out;
        });
        const bool returned_before = audio.returned_within(kPastTheOldBound);
        bool returned = false, came_back = false, whole_at_close = true, close_returned_while_held = false;
        switch (end) {
        case End::suspend:
            road.effect->suspend();
            returned = audio.returned_within(kTestLimit);
            came_back = !hold.holding();
            hold.release();
            break;
        case End::close: {
            AEffect* record = road.effect->getAeffect();
            road.fixture.release(); // the record's effClose frees the effect
            EXPECT_EQ(record->dispatcher(record, vst::effClose, 0, 0, nullptr, 0.0f), 1);
            whole_at_close = whole();
            returned = audio.returned_within(kTestLimit);
            came_back = !hold.stopped(); // held until the effect, closing, stopped it
            break;
        }
        case End::close_beside_a_held_call: {
            std::unique_lock processing(qvtest::probe(*effect).processing_lock);
            auto closing = std::async(std::launch::async, [&] {
                effect->close();
                return whole();
            });
            // Bounded only so that the test goes on: a close that waits returns later.
            close_returned_while_held = closing.wait_for(milliseconds(300)) == std::future_status::ready;
            processing.unlock();
            ASSERT_EQ(closing.wait_for(kTestLimit), std::future_status::ready);
            whole_at_close = closing.get();
            returned = audio.returned_within(kTestLimit);
            came_back = !hold.holding(); // the close leaves the preparation held
            hold.release();
            break;
        }
        }
        const Channels rendered = audio.join();
        EXPECT_FALSE(returned_before) << "the wait ended before the host's call";
        EXPECT_TRUE(returned);
        EXPECT_FALSE(came_back) << "the wait ended only when the preparation came back";
        EXPECT_FALSE(close_returned_while_held) << "the close returned while the call it released was inside";
        EXPECT_TRUE(whole_at_close) << "the close returned before the call it released had left";
        expect_silent(rendered);
        if (end == End::suspend) road.effect->resume();
    }
}

// A host whose audio thread A closes the effect from inside its own audio call (from the host
// callback in which the call asks for the process level) after its audio thread B made a call
// that waits for a program change: whether B's call has left or still waits, the close waits for
// B's call and not for A's own, and returns. The same when B, alive all the while, made more
// calls than the effect notes at once before A's call began, each left. The effect is closed,
// not freed: A's call goes on.
TEST(OfflineWaits, ACloseFromInsideAnAudioCallReturnsWhateverAnotherAudioThreadDid) {
    enum class Other { left, waits, made_many_calls_first };
    // More calls, one after another, than the 16 that note their threads at once.
    constexpr int kManyCalls = 17;
    for (const Other other : {Other::left, Other::waits, Other::made_many_calls_first}) {
        SCOPED_TRACE(other == Other::left    ? "the other thread's call has left"
                     : other == Other::waits ? "the other thread's call still waits"
                                             : "the other thread made many calls first and lives on");
        MovingHeldChange change;
        ASSERT_TRUE(change.held);
        PreparationHold& hold = change.hold;
        Road& road = change.road;
        const Channels in = noise_input(512);

        std::atomic<int> calls_made{0};
        std::atomic<bool> may_end{false};
        std::thread many_calls;
        if (other == Other::made_many_calls_first) {
            hold.release(); // the change ends: the calls wait for nothing
            wait_until([&] { return !qvtest::probe(*road.effect).program_change_pending.load(); });
            many_calls = std::thread([&] {
                for (int call = 0; call < kManyCalls; ++call) {
                    road.run(in, 512);
                    ++calls_made;
                }
                wait_until([&] { return may_end.load(); });
            });
            wait_until([&] { return calls_made.load() == kManyCalls; });
        }

        std::atomic<std::thread::id> closing_thread{};
        std::atomic<bool> inside{false}, close_now{false}, closed{false};
        fake_host().on_process_level = [&] {
            if (std::this_thread::get_id() != closing_thread.load() || inside.exchange(true)) return;
            wait_until([&] { return close_now.load(); });
            road.effect->close();
            closed = true;
        };
        std::thread a([&] {
            closing_thread = std::this_thread::get_id();
            road.run(in, 512);
        });
        wait_until([&] { return inside.load(); });
        std::optional<AudioRun> b;
        if (other != Other::made_many_calls_first) {
            const plugin::OfflineWaits& waits = qvtest::probe(*road.effect).offline_waits;
            const unsigned waits_before = waits.waits_begun();
            b.emplace(road, in); // waits for the held change
            wait_until([&] { return waits.waits_begun() != waits_before; });
        }
        if (other == Other::left) {
            hold.release();
            EXPECT_TRUE(b->returned_within(kTestLimit));
        }
        close_now = true;
        run_or_end_on_hang([&] { a.join(); }, std::chrono::seconds(20), "a close from inside an audio call");
        EXPECT_TRUE(closed.load());
        if (b) {
            EXPECT_TRUE(b->returned_within(kTestLimit));
        }
        hold.release();
        if (b) b->join();
        may_end = true;
        if (many_calls.joinable()) many_calls.join();
        fake_host().on_process_level = nullptr;
    }
}

namespace {

// A road on a short IR whose preparations a hold can keep, and its render of `in` after a
// change as the reference.
struct HeldChangeRoad {
    explicit HeldChangeRoad(const Channels& in) {
        hold.attach(*road.effect);
        load_short_ir(road);
        reference = render_after_a_change(road, in);
    }
    // The program selected again, its preparation held: false when no hold began.
    bool begin_held_change() {
        hold.arm();
        reselect(road);
        return hold.wait_until_held(1);
    }

    PreparationHold hold; // made first: it outlives the effect whose seam calls it
    Road road{"256"};
    Channels reference;
};

} // namespace

// A program change whose preparation is followed, in the same IR thread pass, by a second one
// (a reload of the same file, asked for while the first was under way), held: an offline render
// waits for the change's IR and not for the request after it, and renders as when the change
// has ended (the wet mute after the change on its first sub-block).
TEST(OfflineWaits, AnOfflineRenderDoesNotWaitForARequestAfterTheChange) {
    const Channels in = noise_input(8192);
    HeldChangeRoad held(in);
    PreparationHold& hold = held.hold;
    Road& road = held.road;
    ASSERT_TRUE(held.begin_held_change());
    road.effect->setParameter(plugin::kCommandReloadIr1A, 0.0f); // taken by the same pass
    road.effect->silence_buffers();
    hold.arm();
    AudioRun audio(road, in); // begins to wait for the change
    hold.release();
    ASSERT_TRUE(hold.wait_until_held(2));
    const bool returned = audio.returned_within(kTestLimit);
    const bool reload_held = hold.holding();
    hold.release();
    const Channels out = audio.join();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(reload_held) << "the render waited for the reload after the change";
    expect_same_render(out, held.reference);
}

// A host thread selects the program again (as a control surface that re-sends it does) while an
// offline call waits for a program change: the call waits for that change's IR and then plays
// it, the reverb of all its input there, rather than playing dry for the later change; that
// change is the next call's to wait for. Its preparation is held until the render has
// returned, so that nothing of it is heard in the render.
TEST(OfflineWaits, AnOfflineCallThatWaitedPlaysItsReverbWhateverAnotherThreadLoads) {
    const Channels in = burst_input(8192);
    HeldChangeRoad held(in);
    PreparationHold& hold = held.hold;
    Road& road = held.road;
    ASSERT_TRUE(held.begin_held_change()); // the change the render waits for
    begin_render_after_a_change(road);
    const plugin::OfflineWaits& waits = qvtest::probe(*road.effect).offline_waits;
    const unsigned waits_before = waits.waits_begun();
    AudioRun audio(road, in, 8192);
    wait_until([&] { return waits.waits_begun() != waits_before; });
    hold.arm();
    reselect(road); // the other thread's, after the call began to wait
    hold.release();
    const bool returned = audio.returned_within(kTestLimit);
    const bool later_change_held = hold.wait_until_held(2);
    hold.release();
    const Channels out = audio.join();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(later_change_held);
    expect_same_render(out, held.reference);
}

namespace {

// Program 0 on the short IR with the IR EQ on, and program 1 on another file with other IR
// settings (pre-delay, stretch, EQ band) and the same mix and gains, each settled; program 0
// current. Returns the bank chunk and the program chunk taken while program 1 was current.
struct TwoPrograms {
    std::vector<unsigned char> bank_with_program_1, program_1;
};

std::vector<unsigned char> chunk_bytes(VST_Plugin& effect, bool preset) {
    void* data = nullptr;
    const int32 size = effect.getChunk(&data, preset);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return {bytes, bytes + size};
}

TwoPrograms set_up_two_programs(Road& road) {
    VST_Plugin& effect = *road.effect;
    const auto eq_band = [&](float gain) {
        effect.setParameter(plugin::kIR1Flt, 1.0f);
        effect.setParameter(plugin::ir1_band(0, plugin::kBandOn), 1.0f);
        effect.setParameter(plugin::ir1_band(0, plugin::kBandGain), gain);
    };
    load_short_ir(road);
    eq_band(0.8f);
    settle_program_change(road);
    effect.setProgram(1);
    settle_program_change(road); // no preparation reads the paths the road writes next
    road.load(road.file("b.wav", {noise_ir(5000, 71), noise_ir(5000, 72)}), "", 0.0f);
    effect.setParameter(plugin::kPreDelay1, 0.006f); // 3 ms
    effect.setParameter(plugin::kLength1, 0.6f);
    eq_band(0.2f);
    settle_program_change(road);
    TwoPrograms chunks{chunk_bytes(effect, false), chunk_bytes(effect, true)};
    effect.setProgram(0);
    settle_program_change(road);
    return chunks;
}

} // namespace

// While an offline call waits for program 0's change, another host thread loads program 1 (by
// selecting it, by a bank chunk that selects it, or by a program chunk stored over program 0).
// The IR the call waited for is prepared from program 0's records as they were when its
// preparation began, paths, settings and EQ together: the call plays program 0 as its own
// render after a change does, the wet mute after the hand-over included, never program 0's
// file shaped by program 1's settings. The later load's preparation is held until the render
// has returned, so that nothing of it is heard.
TEST(OfflineWaits, AnOfflineCallThatWaitedPlaysTheProgramItWaitedForWhicheverAnotherThreadLoads) {
    enum class Load { select, bank_chunk, program_chunk };
    for (const Load load : {Load::select, Load::bank_chunk, Load::program_chunk}) {
        SCOPED_TRACE(load == Load::select       ? "select"
                     : load == Load::bank_chunk ? "bank chunk"
                                                : "program chunk");
        const Channels in = burst_input(8192);
        PreparationHold hold;
        Road road("0"); // zero latency: the wet mute after the hand-over is heard
        hold.attach(*road.effect, PreparationHold::Where::file_read);
        TwoPrograms chunks = set_up_two_programs(road);
        const Channels reference = render_after_a_change(road, in);

        hold.arm();
        reselect(road); // the change the render waits for, held as its files are read
        ASSERT_TRUE(hold.wait_until_held(1));
        begin_render_after_a_change(road);
        // The wet mute on the call's first sub-block is the held preparation's to ask for, as
        // it hands its IR over: the pass goes on to the other thread's load meanwhile.
        qvtest::probe(*road.effect).first_block_after_swap = false;
        const plugin::OfflineWaits& waits = qvtest::probe(*road.effect).offline_waits;
        const unsigned waits_before = waits.waits_begun();
        AudioRun audio(road, in, 8192);
        wait_until([&] { return waits.waits_begun() != waits_before; });
        hold.arm_after_hand_over(qvtest::probe(*road.effect).ir_swaps);
        if (load == Load::select) road.effect->setProgram(1);
        if (load == Load::bank_chunk)
            road.effect->setChunk(chunks.bank_with_program_1.data(),
                                  static_cast<int32>(chunks.bank_with_program_1.size()), false);
        if (load == Load::program_chunk)
            road.effect->setChunk(chunks.program_1.data(), static_cast<int32>(chunks.program_1.size()), true);
        hold.release();
        const bool returned = audio.returned_within(kTestLimit);
        const bool later_change_held = hold.wait_until_held(2);
        hold.release();
        const Channels out = audio.join();
        EXPECT_TRUE(returned);
        EXPECT_TRUE(later_change_held);
        expect_same_render(out, reference);
    }
}

// A bank load (program 1 current in the bank, program 0 in it other than the current program 0)
// held in its stores, before it chooses the current program, while the IR thread takes a
// program change's request and copies the records: the copy is one program's, the program the
// bank selects, never the new bank's program at the old index half-way through the load. The
// IRs told apart by their lengths (their pre-delays and files differ).
TEST(OfflineWaits, APreparationThatCopiesDuringABankLoadsStoresIsOneProgramsAsTheBankSelectsIt) {
    std::mutex mutex;
    std::vector<std::size_t> handed; // the length of each IR handed over once the hold is armed
    PreparationHold hold;            // made first: they outlive the effect whose seams use them
    Road road("256");
    hold.attach(*road.effect);
    TwoPrograms chunks = set_up_two_programs(road);
    VST_Plugin& effect = *road.effect;
    auto probe = qvtest::probe(effect);
    const std::size_t bank_program_0 = road.ir(0).size();
    road.settle(
        [&] { effect.setParameter(plugin::kPreDelay1, 0.01f); }); // 5 ms: the current program 0 differs
    const std::size_t current_program_0 = road.ir(0).size();

    const auto road_observer = probe.ir1_handover_observer;
    probe.ir1_handover_observer = [&](const float* const* channels, int length) {
        road_observer(channels, length);
        std::lock_guard lock(mutex);
        handed.push_back(static_cast<std::size_t>(length));
    };
    hold.arm();
    reselect(road); // a preparation held after its copy
    ASSERT_TRUE(hold.wait_until_held());
    reselect(road); // the change whose request the IR thread takes next
    qvtest::RecordLockHold load(effect);
    load.start([&] {
        effect.setChunk(chunks.bank_with_program_1.data(),
                        static_cast<int32>(chunks.bank_with_program_1.size()), false);
    });
    hold.release();
    // The request taken, its copy comes next and waits for the load's stores however long it
    // is given; the moment given here lets a copy that did not wait show what it read.
    wait_until([&] { return !probe.ir1_change_request.load(); });
    std::this_thread::sleep_for(milliseconds(100));
    load.release();
    load.join();
    wait_until([&] { return !probe.program_change_pending.load(); });
    probe.ir1_handover_observer = road_observer;
    const std::size_t program_1 = road.ir(0).size(); // the bank's current program, settled
    ASSERT_NE(program_1, bank_program_0);
    ASSERT_NE(current_program_0, bank_program_0);
    std::lock_guard lock(mutex);
    ASSERT_GE(handed.size(), 2u);
    EXPECT_EQ(handed.front(), current_program_0) << "the held preparation's";
    for (std::size_t i = 1; i < handed.size(); ++i)
        EXPECT_EQ(handed[i], program_1) << "IR " << i << " handed over after the held one"
                                        << (handed[i] == bank_program_0 ? ": the new bank's program 0" : "");
}

namespace {

// An editor that only hears the effect: the screen update at the end of an IR thread pass runs
// `on_pass_end` on the IR thread.
class PassEndListener : public plugin::EditorObserver {
  public:
    std::function<void()> on_pass_end;

    void parameter_changed(int) override {}
    void lamp_changed(plugin::Lamp, bool) override {}
    void ir_prepared() override {
        if (on_pass_end) on_pass_end();
    }
    void display_floor_changed(int) override {}
    void program_selected() override {}
    void program_names_changed() override {}
    void delay_notes_changed(plugin::Section) override {}
    void delay_tempo_changed(plugin::Section, int, float) override {}
};

PassEndListener* pass_end_listener = nullptr;

plugin::MadeEditor make_pass_end_listener(VST_Plugin&) {
    return {nullptr, pass_end_listener};
}

} // namespace

// The pass that ends a program change asks, at its end, for the wet mute after an IR change:
// when it takes no later request, an offline render waits for that end too, so that the mute
// falls on the first sub-block after the wait (with the change's own) and not wherever the pass
// happens to end. The pass is held at its end, after the change has ended.
TEST(OfflineWaits, AnOfflineRenderWaitsForTheEndOfThePassThatEndsTheChange) {
    PassEndListener listener;
    pass_end_listener = &listener;
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false, held = false, released = false;
    listener.on_pass_end = [&] {
        std::unique_lock lock(mutex);
        if (!armed) return;
        armed = false;
        held = true;
        changed.notify_all();
        changed.wait_for(lock, kSafetyRelease, [&] { return released; });
    };
    {
        Road road("256", "0", make_pass_end_listener);
        load_short_ir(road);
        const Channels in = noise_input(8192);
        const Channels reference = render_after_a_change(road, in);

        {
            std::lock_guard lock(mutex);
            armed = true;
        }
        reselect(road);
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, kTestLimit, [&] { return held; }));
        }
        ASSERT_FALSE(qvtest::probe(*road.effect).program_change_pending.load()) << "the change has ended";
        road.effect->silence_buffers();
        AudioRun audio(road, in);
        const bool returned = audio.returned_within(milliseconds(300));
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
        const Channels out = audio.join();
        EXPECT_FALSE(returned) << "the render went on while the pass that ended the change was under way";
        expect_same_render(out, reference);
    }
    pass_end_listener = nullptr;
}

// An IR thread pass that hands no IR over (a wake with nothing to prepare, as the loads of a
// host that selects its program again during a preparation leave behind) asks for no wet mute:
// an offline render during which such a pass ends renders as one without it. The pass is held at
// its end until the render is half done; a second one, held at its end in turn, shows that the
// first has ended before the render's second half.
TEST(OfflineWaits, APassThatHandsNoIrOverMutesNothing) {
    PassEndListener listener;
    pass_end_listener = &listener;
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    int holds = 0, releases = 0;
    listener.on_pass_end = [&] {
        std::unique_lock lock(mutex);
        if (!armed) return;
        armed = false;
        const int hold = ++holds;
        changed.notify_all();
        changed.wait_for(lock, kSafetyRelease, [&] { return releases >= hold; });
    };
    // Arms the hold, wakes the IR thread for a pass with nothing to do, and waits until it is held.
    const auto hold_next_pass = [&](Road& road) {
        int before = 0;
        {
            std::lock_guard lock(mutex);
            armed = true;
            before = holds;
        }
        qvtest::probe(*road.effect).ir_thread->trigger_event();
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kTestLimit, [&] { return holds > before; });
    };
    const auto release_pass = [&] {
        {
            std::lock_guard lock(mutex);
            ++releases;
        }
        changed.notify_all();
    };
    {
        Road road("256", "0", make_pass_end_listener);
        load_short_ir(road);
        qvtest::probe(*road.effect).wet_mute_after_pass = true; // the mute the road leaves out
        fake_host().process_level = vst::kVstProcessLevelOffline;
        const Channels in = noise_input(8192);
        road.effect->silence_buffers();
        const Channels reference = road.run(in, 512);

        ASSERT_TRUE(hold_next_pass(road));
        road.effect->silence_buffers();
        const auto half = static_cast<std::ptrdiff_t>(in[0].size() / 2);
        const Channels first =
            road.run({{in[0].begin(), in[0].begin() + half}, {in[1].begin(), in[1].begin() + half}}, 512);
        release_pass();
        ASSERT_TRUE(hold_next_pass(road)); // the first pass has ended
        const Channels second =
            road.run({{in[0].begin() + half, in[0].end()}, {in[1].begin() + half, in[1].end()}}, 512);
        release_pass();
        Channels out = first;
        for (std::size_t c = 0; c < 2; ++c)
            out[c].insert(out[c].end(), second[c].begin(), second[c].end());
        expect_same_render(out, reference);
    }
    pass_end_listener = nullptr;
}

namespace {

// The road's effect on an IR long enough for the engine's worker to compute a class, settled.
fft_conv_worker_thread& load_long_ir(Road& road) {
    const std::string a = road.file("long.wav", {noise_ir(60000, 71), noise_ir(60000, 72)});
    road.load(a, "", 0.0f);
    settle_program_change(road);
    fft_conv_worker_thread& engine = *qvtest::probe(*road.effect).engine_1a;
    bool threaded = false;
    for (auto [length, sections] : engine.get_layout())
        threaded = threaded || length > fft_conv_worker_thread::kLongestAudioThreadSection;
    EXPECT_TRUE(threaded) << "the IR gives the worker a class";
    return engine;
}

} // namespace

// A worker whose every pass holds on until the audio thread has found it late, then stays past
// the real-time bound: an offline render (here an offline editor's) waits at every hand-over and
// renders what it renders without the hold; a real-time one skips the late hand-overs.
TEST(OfflineWaits, AnOfflineRenderWaitsForALateWorker) {
    for (const bool offline : {true, false}) {
        SCOPED_TRACE(offline ? "offline" : "real time");
        Road road("256");
        fft_conv_worker_thread& engine = load_long_ir(road);
        qvtest::probe(*road.effect).program_change_blocks_audio = offline;
        const Channels in = noise_input(65536);
        road.effect->silence_buffers();
        const Channels reference = road.run(in, 512);

        engine.set_handover_wait_limit_ms(10);
        std::atomic<bool> finished{false}; // the last pass has no hand-over after it
        // Each pass is found late once: the count a pass waits to pass is the one the last
        // pass saw (the audio thread may find a pass late before the pass has begun).
        const std::uint64_t late_before = engine.get_late_handovers();
        std::atomic<std::uint64_t> late_seen{late_before};
        engine.set_worker_pass_hook([&finished, &engine, &late_seen] {
            const auto give_up = Clock::now() + kSafetyRelease;
            while (engine.get_late_handovers() == late_seen && !finished && Clock::now() < give_up)
                std::this_thread::sleep_for(milliseconds(1));
            late_seen = engine.get_late_handovers();
            if (!finished) std::this_thread::sleep_for(milliseconds(60));
        });
        const std::uint64_t skipped_before = engine.get_skipped_handovers();
        road.effect->silence_buffers();
        const Channels out = road.run(in, 512);
        finished = true;
        engine.set_worker_pass_hook(nullptr);
        EXPECT_GT(engine.get_late_handovers(), late_before);
        if (offline) {
            EXPECT_EQ(engine.get_skipped_handovers(), skipped_before);
            expect_same_render(out, reference);
        } else {
            EXPECT_GT(engine.get_skipped_handovers(), skipped_before);
        }
    }
}

// A host that suspends or closes the effect while its offline render waits for a worker held
// for good (the real-time bound set far beyond the test): the wait ends, the hand-over is
// skipped, and the render returns while the worker is still held.
TEST(OfflineWaits, SuspendOrCloseEndsAnOfflineWaitForTheWorker) {
    for (const bool suspend : {true, false}) {
        SCOPED_TRACE(suspend ? "suspend" : "close");
        Road road("256");
        fft_conv_worker_thread& engine = load_long_ir(road);
        fake_host().process_level = vst::kVstProcessLevelOffline;
        engine.set_handover_wait_limit_ms(600000);
        std::mutex mutex;
        std::condition_variable changed;
        bool holding = false, release = false;
        engine.set_worker_pass_hook([&] {
            std::unique_lock lock(mutex);
            holding = true;
            changed.wait_for(lock, kSafetyRelease, [&] { return release; });
            holding = false;
        });
        const std::uint64_t late_before = engine.get_late_handovers();
        const std::uint64_t skipped_before = engine.get_skipped_handovers();
        road.effect->silence_buffers();
        AudioRun audio(road, noise_input(65536));
        // The worker held in its pass, and the call's wait for that pass under way: the call
        // can find a hand-over late before the worker has begun the pass.
        wait_until([&] {
            std::lock_guard lock(mutex);
            return holding && engine.get_late_handovers() > late_before;
        });
        if (suspend)
            road.effect->suspend();
        else
            road.effect->close();
        const bool returned = audio.returned_within(kTestLimit);
        bool still_held = false;
        {
            std::lock_guard lock(mutex);
            still_held = holding;
            release = true;
        }
        changed.notify_all();
        audio.join();
        engine.set_worker_pass_hook(nullptr);
        EXPECT_TRUE(returned);
        EXPECT_TRUE(still_held) << "the wait ended only when the worker came back";
        EXPECT_GT(engine.get_skipped_handovers(), skipped_before);
        if (suspend) road.effect->resume();
    }
}

namespace {

// Makes each IR preparation of the effect last a while (a step that sleeps in short pieces,
// each counted as progress, as a long step counts its pieces), so that a thread that keeps
// asking for preparations keeps the IR thread busy for as long as it goes on.
void slow_preparations(VST_Plugin& effect) {
    platform::ProgressCount* progress = &qvtest::probe(effect).offline_waits.preparation_progress();
    qvtest::probe(effect).ir1_step_seam = [progress](plugin::Ir1Step step) {
        if (step != plugin::Ir1Step::reverse) return;
        for (int piece = 0; piece < 10; ++piece) {
            std::this_thread::sleep_for(milliseconds(3));
            progress->bump();
        }
    };
}

} // namespace

// Another host thread keeps asking for IR preparations (Length1 set to two values in turn,
// program changes, bank loads) all through an offline render that begins with a program change:
// every call ends once the change pending as it began has its IR, so no call sees more than a
// few hand-overs (before, the first call waited for as long as the other thread went on, and saw
// nearly all of its hand-overs). How many is not exact: the IR thread goes on while a call is
// descheduled before or after its wait, which on a busy machine can span several preparations.
// Every call plays the IR last handed over once its wait is served, so no block is dry, though a
// change of the other thread is pending nearly all the time. In an offline render and with the
// host's program changes blocking a real-time host's audio.
TEST(OfflineWaits, AnotherThreadsRequestsDoNotProlongAnOfflineWait) {
    enum class Storm { length_edits, program_changes, bank_loads };
    struct Row {
        const char* name;
        Storm storm;
        bool blocks_audio;
    };
    // Well below the other thread's hand-overs, and well above what a call descheduled beside its
    // wait sees (each preparation takes tens of milliseconds here).
    constexpr unsigned kMostHandOversInOneCall = 30;
    // The other thread stops by itself after this many hand-overs (a render that waits for it
    // all the time fails instead of hanging).
    constexpr unsigned kStormHandOvers = 150;
    for (const Row row :
         {Row{"Length1 edits, offline", Storm::length_edits, false},
          Row{"Length1 edits, program changes block the audio", Storm::length_edits, true},
          Row{"program changes, offline", Storm::program_changes, false},
          Row{"program changes, program changes block the audio", Storm::program_changes, true},
          Row{"bank loads, offline", Storm::bank_loads, false},
          Row{"bank loads, program changes block the audio", Storm::bank_loads, true}}) {
        SCOPED_TRACE(row.name);
        Road road("256");
        load_short_ir(road);
        VST_Plugin& effect = *road.effect;
        std::vector<unsigned char> bank;
        if (row.storm == Storm::bank_loads) {
            void* data = nullptr;
            const int size = effect.getChunk(&data, false);
            ASSERT_GT(size, 0);
            bank.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        }
        slow_preparations(effect);
        fake_host().process_level =
            row.blocks_audio ? vst::kVstProcessLevelRealtime : vst::kVstProcessLevelOffline;
        qvtest::probe(effect).program_change_blocks_audio = row.blocks_audio;
        std::atomic<unsigned>& swaps = qvtest::probe(effect).ir_swaps;

        std::atomic<bool> rendering{true};
        const unsigned storm_end = swaps.load() + kStormHandOvers;
        std::thread storm([&] {
            for (bool flip = false; rendering && static_cast<int>(swaps.load() - storm_end) < 0;
                 flip = !flip) {
                switch (row.storm) {
                case Storm::length_edits:
                    effect.setParameter(plugin::kLength1, flip ? 0.4f : 0.6f);
                    break;
                case Storm::program_changes:
                    effect.setProgram(effect.getProgram());
                    break;
                case Storm::bank_loads:
                    effect.setChunk(bank.data(), static_cast<int>(bank.size()), false);
                    break;
                }
                std::this_thread::sleep_for(milliseconds(5));
            }
        });
        reselect(road);
        const Channels in = noise_input(8192);
        Channels out = in;
        unsigned most = 0;
        int dry_blocks = 0; // wet only: a block without its reverb is silent
        for (std::size_t done = 0; done < in[0].size(); done += 512) {
            float* inputs[2] = {const_cast<float*>(in[0].data()) + done,
                                const_cast<float*>(in[1].data()) + done};
            float* outputs[2] = {out[0].data() + done, out[1].data() + done};
            const unsigned before = swaps.load();
            effect.processReplacing(inputs, outputs, 512);
            most = std::max(most, swaps.load() - before);
            const auto silent = [](float v) { return v == 0.0f; };
            if (std::all_of(outputs[0], outputs[0] + 512, silent) &&
                std::all_of(outputs[1], outputs[1] + 512, silent))
                ++dry_blocks;
        }
        const bool storm_went_on =
            rendering.exchange(false) && static_cast<int>(swaps.load() - storm_end) < 0;
        storm.join();
        EXPECT_LE(most, kMostHandOversInOneCall);
        EXPECT_EQ(dry_blocks, 0);
        EXPECT_TRUE(storm_went_on) << "the render lasted as long as the other thread's requests";
    }
}
