// The effect calls its host with none of its own locks held. A host may answer a call by
// calling the effect back on the same thread (the editor's size while it hears of a new
// latency), while its other threads wait in the effect, one of them inside an editor call:
// a lock of the effect held through a host call would hang both. The VST layer's editor-opcode
// lock, which the host's own editor call holds, is the one lock a host call may come from.
#include "effect_probe.h"
#include "plugin/ir_preparation.h"
#include "plugin/parameter_ids.h"
#include "support/effect_fixture.h"
#include "tools/irgen/irgen.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace qvtest;

namespace {

using namespace std::chrono_literals;

// Far beyond what the rate-change rounds take under ThreadSanitizer on a busy machine (about
// 40 s alone), and within CTest's limit: only threads that wait for each other reach it.
constexpr auto kDeadlockedAfter = 480s;

constexpr float kFullRate = 48000.0f; // processed as it comes, whatever the preference
constexpr float kHalfRate = 96000.0f; // processed at 48 kHz while the half-rate preference is on

plugin::SampleRatePreference half_rate_preference(bool half_rate) {
    plugin::SampleRatePreference preference;
    preference.half_rate = half_rate;
    return preference;
}

// The latency a host reads from the effect record: hosts read it on their own threads, while a
// rate change on another may store the next one.
int record_latency(AEffect* record) {
    return std::atomic_ref<int32>(record->initialDelay).load();
}

void host_sets_rate(VST_Plugin& e, float rate) {
    AEffect* record = e.getAeffect();
    record->dispatcher(record, vst::effSetSampleRate, 0, 0, nullptr, rate);
}

// Points a callback's global at a host of the test for the scope (declared before the effect,
// so that it outlives it).
template <typename Host> class ScopedHost {
  public:
    ScopedHost(Host*& slot, Host& host) : slot_(slot) { slot_ = &host; }
    ~ScopedHost() { slot_ = nullptr; }
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;

  private:
    Host*& slot_;
};

void run_together(const std::vector<std::function<void()>>& work) {
    std::vector<std::thread> threads;
    for (const auto& w : work)
        threads.emplace_back(w);
    for (auto& t : threads)
        t.join();
}

// ---- A host that answers audioMasterIOChanged by asking the editor's size on the same
// thread, as hosts do that fit their window to a plug-in whose layout changed; it notes the
// latency it read from the record at each notice. One host at a time.
struct ReenteringHost {
    std::mutex mutex;
    int last_told = -1;
    std::atomic<int> notices{0};
    std::atomic<int> sizes_answered{0};
};
ReenteringHost* reentering = nullptr;

intptr reentering_host(AEffect* record, int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    if (opcode != vst::audioMasterIOChanged || record == nullptr || reentering == nullptr)
        return fake_host_callback(record, opcode, index, value, ptr, opt);
    {
        std::lock_guard lock(reentering->mutex);
        reentering->last_told = record_latency(record);
    }
    reentering->notices.fetch_add(1);
    ERect* rect = nullptr;
    if (record->dispatcher(record, vst::effEditGetRect, 0, 0, &rect, 0.0f) == 1 && rect != nullptr)
        reentering->sizes_answered.fetch_add(1);
    return 1;
}

// An editor whose idle applies the next sample-rate preference, as the settings page's SAMPLE
// RATE entries do from inside the host's editor call.
class RateChoosingEditor : public AEffEditor {
  public:
    explicit RateChoosingEditor(VST_Plugin& effect) : AEffEditor(&effect), effect_(effect) {}
    bool getRect(ERect** rect) override {
        *rect = &rect_;
        return true;
    }
    bool open(void*) override { return true; }
    void close() override {}
    void idle() override {
        half_rate_ = !half_rate_;
        effect_.apply_sample_rate_preference(half_rate_preference(half_rate_));
    }
    bool last_choice() const { return half_rate_; }

  private:
    VST_Plugin& effect_;
    ERect rect_{0, 0, 300, 400};
    bool half_rate_ = true;
};

RateChoosingEditor* rate_choosing_editor = nullptr;

plugin::MadeEditor make_rate_choosing_editor(VST_Plugin& effect) {
    auto editor = std::make_unique<RateChoosingEditor>(effect);
    rate_choosing_editor = editor.get();
    return {std::move(editor), nullptr};
}

// A host thread changes the rate (each change a new latency: the half-rate preference acts at
// the higher rate only) while the user picks SAMPLE RATE entries in the editor, whose host
// calls each of them from inside an editor call. The host answers every latency notice by
// asking the editor's size on the thread that told it. Both threads finish, every notice got
// its answer, and the last latency the host read at a notice is the effect's final one.
TEST(HostCallbacks, ALatencyNoticeAnsweredWithAnEditorCallBesideTheEditorsRateChoice) {
    constexpr int kRounds = 40;
    ReenteringHost host;
    const ScopedHost installed(reentering, host);
    EffectFixture f;
    f.set("SRNorm", "2");
    f.set("Latency", "256");
    VST_Plugin& e = f.make(make_rate_choosing_editor, reentering_host);
    AEffect* record = e.getAeffect();
    ASSERT_NE(rate_choosing_editor, nullptr);

    run_or_end_on_hang(
        [&] {
            run_together({[&] {
                              for (int i = 0; i < kRounds; ++i)
                                  host_sets_rate(e, i % 2 == 0 ? kHalfRate : kFullRate);
                          },
                          [&] {
                              for (int i = 0; i < kRounds; ++i)
                                  record->dispatcher(record, vst::effEditIdle, 0, 0, nullptr, 0.0f);
                          }});
        },
        kDeadlockedAfter, "a host thread's rate change and the editor's rate choice waited for each other");

    EXPECT_GT(host.notices.load(), 0);
    EXPECT_EQ(host.sizes_answered.load(), host.notices.load());
    EXPECT_EQ(e.get_sample_rate_preference().half_rate, rate_choosing_editor->last_choice());
    EXPECT_EQ(record_latency(record), e.host_latency());
    {
        std::lock_guard lock(host.mutex);
        EXPECT_EQ(host.last_told, e.host_latency()) << "the host was last told of an earlier latency";
    }
    f.destroy();
    rate_choosing_editor = nullptr;
}

// Two host threads change the rate to two rates of two latencies, and the editor its
// preference, all at once: every change tells the host after its locks are released, and the
// last latency a host read at a notice is the one the effect ends with.
TEST(HostCallbacks, TheHostIsLastToldTheLatencyOfTheLastRateChange) {
    constexpr int kRounds = 12;
    ReenteringHost host;
    const ScopedHost installed(reentering, host);
    EffectFixture f;
    f.set("SRNorm", "2");
    f.set("Latency", "256");
    VST_Plugin& e = f.make(make_rate_choosing_editor, reentering_host);
    AEffect* record = e.getAeffect();
    for (int repeat = 0; repeat < 4; ++repeat) {
        SCOPED_TRACE(repeat);
        run_or_end_on_hang(
            [&] {
                run_together({[&] {
                                  for (int i = 0; i < kRounds; ++i)
                                      host_sets_rate(e, kHalfRate);
                              },
                              [&] {
                                  for (int i = 0; i < kRounds; ++i)
                                      host_sets_rate(e, kFullRate);
                              },
                              [&] {
                                  for (int i = 0; i < kRounds; ++i)
                                      record->dispatcher(record, vst::effEditIdle, 0, 0, nullptr, 0.0f);
                              }});
            },
            kDeadlockedAfter, "rate changes from two host threads and the editor");
        std::lock_guard lock(host.mutex);
        EXPECT_EQ(host.last_told, e.host_latency()) << "the host was last told of an earlier latency";
        EXPECT_EQ(record_latency(record), e.host_latency());
    }
    f.destroy();
    rate_choosing_editor = nullptr;
}

// ---- A host that checks, at each call from the effect, that none of the effect's locks is
// held by the thread that calls: from a thread of its own it waits until it has found each
// lock free once. A lock another thread of the effect holds for a moment (the IR thread) is
// found free soon after; one the calling thread holds stays taken through the whole call.
class LockCheckingHost {
  public:
    void watch(VST_Plugin& effect) {
        std::lock_guard lock(mutex_);
        probe_ = std::make_unique<plugin::EffectProbe>(effect);
    }
    void stop_watching() {
        std::lock_guard lock(mutex_);
        probe_.reset();
    }

    void check(int32 opcode) {
        std::lock_guard lock(mutex_);
        if (!probe_) return;
        seen_.insert(opcode);
        plugin::EffectProbe& p = *probe_;
        const std::vector<std::pair<const char*, std::function<bool()>>> locks = {
            {"rate_change_lock", [&] { return free_now(p.rate_change_lock); }},
            {"processing_lock", [&] { return free_now(p.processing_lock); }},
            {"load_lock", [&] { return free_now(p.load_lock); }},
            {"request_flags_lock", [&] { return free_now(p.request_flags_lock); }},
            {"vis_data_lock", [&] { return free_now(p.vis_data_lock); }},
            {"ir1_handover_lock", [&] { return free_now(p.ir1_handover_lock); }},
            {"record_lock", [&] { return free_now(p.record_lock); }},
        };
        std::thread checker([&] {
            for (const auto& [name, free] : locks) {
                const auto until = std::chrono::steady_clock::now() + 10s;
                bool found_free = free();
                while (!found_free && std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(1ms);
                    found_free = free();
                }
                if (!found_free) held_.push_back("opcode " + std::to_string(opcode) + " under " + name);
            }
        });
        checker.join();
    }

    std::vector<std::string> held() {
        std::lock_guard lock(mutex_);
        return held_;
    }
    bool saw(int32 opcode) {
        std::lock_guard lock(mutex_);
        return seen_.count(opcode) != 0;
    }

  private:
    template <typename Lock> static bool free_now(Lock& lock) {
        if (!lock.try_lock()) return false;
        lock.unlock();
        return true;
    }

    std::mutex mutex_;
    std::unique_ptr<plugin::EffectProbe> probe_;
    std::set<int32> seen_;
    std::vector<std::string> held_;
};
LockCheckingHost* lock_checking = nullptr;

intptr lock_checking_host(AEffect* record, int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    if (lock_checking) lock_checking->check(opcode);
    switch (opcode) {
    case vst::audioMasterGetCurrentProcessLevel:
        return vst::kVstProcessLevelRealtime;
    case vst::audioMasterUpdateDisplay:
    case vst::audioMasterBeginEdit:
    case vst::audioMasterEndEdit:
        return 1;
    default:
        return fake_host_callback(record, opcode, index, value, ptr, opt);
    }
}

// Every kind of call the effect makes to its host, each made where it happens: the latency
// notices of a host's rate change and of the editor's rate choice, the automation of an
// editor's edit and its gesture, the process level asked by the audio path and by an offline
// render (the IR preview) while a program change is pending, and the display update after the
// sequential bank. None comes while the calling thread holds a lock of the effect.
TEST(HostCallbacks, NoLockOfTheEffectIsHeldWhileItCallsTheHost) {
    LockCheckingHost host;
    const ScopedHost installed(lock_checking, host);
    // The IR preparation can be held at its first step, so that a program change stays pending
    // (made before the effect, which calls the seam until it is gone).
    std::mutex gate_mutex;
    std::condition_variable gate_changed;
    bool hold = false, holding = false;
    EffectFixture f;
    f.set("SRNorm", "2");
    f.set("Latency", "256");
    VST_Plugin& e = f.make(nullptr, lock_checking_host);
    plugin::EffectProbe p = qvtest::probe(e);
    p.ir1_step_seam = [&](plugin::Ir1Step) {
        std::unique_lock lock(gate_mutex);
        if (!hold) return;
        holding = true;
        gate_changed.notify_all();
        gate_changed.wait(lock, [&] { return !hold; });
        holding = false;
    };
    irgen::NoiseIr spec;
    spec.seconds = 0.2;
    const std::string ir = (f.dir().path() / "ir.wav").string();
    irgen::write_audio(ir, SF_FORMAT_WAV | SF_FORMAT_FLOAT, spec.sample_rate, 2,
                       irgen::decaying_noise_ir(spec));
    ASSERT_TRUE(e.store_current_path(VST_Plugin_Program::kIr1APath, ir));
    e.setParameter(plugin::kIROnOff1, 1.0f);
    host.watch(e);

    // Latency notices: a host's rate change, then the editor's rate choice.
    host_sets_rate(e, kHalfRate);
    e.apply_sample_rate_preference(half_rate_preference(false));
    EXPECT_TRUE(host.saw(vst::audioMasterIOChanged));

    // An edit the host is told of, inside its gesture.
    e.beginEdit(plugin::kReverbMix1);
    e.setParameterAutomated(plugin::kReverbMix1, 0.5f);
    e.endEdit(plugin::kReverbMix1);

    // A program change held pending: the audio path and the IR preview ask how the host renders.
    {
        std::lock_guard lock(gate_mutex);
        hold = true;
    }
    e.setProgram(0);
    {
        std::unique_lock lock(gate_mutex);
        ASSERT_TRUE(gate_changed.wait_for(lock, 20s, [&] { return holding; }))
            << "the preparation never began";
    }
    ASSERT_TRUE(p.program_change_pending.load());
    std::vector<float> in(256, 0.1f), left(256), right(256);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};
    e.getAeffect()->processReplacing(e.getAeffect(), inputs, outputs, 256);
    e.preview_mixdown();
    {
        std::lock_guard lock(gate_mutex);
        hold = false;
    }
    gate_changed.notify_all();
    EXPECT_TRUE(host.saw(vst::audioMasterGetCurrentProcessLevel));

    // The sequential bank ends with a display update.
    f.sink().answer_next(true);
    e.create_sequential_bank();

    for (int32 opcode : {vst::audioMasterAutomate, vst::audioMasterBeginEdit, vst::audioMasterEndEdit,
                         vst::audioMasterUpdateDisplay})
        EXPECT_TRUE(host.saw(opcode)) << opcode;
    host.stop_watching();
    for (const std::string& held : host.held())
        ADD_FAILURE() << "a host call came while the effect held a lock: " << held;
    f.destroy();
}

} // namespace
