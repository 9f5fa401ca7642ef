// The tests' one way into the effect's private state: references to the parts a test sets up
// or checks. Product code never uses it.
#pragma once

#include "plugin/effect/effect.h"

#include <functional>
#include <latch>
#include <thread>

// Binds a reference to each private member of the given VST_Plugin that the tests set up or check,
// including members of its requests_, ir1_, ir2_, lines_ and audio_ groups, which appear here
// under flat names. The probe holds no state of its own, so it must not outlive the effect, and
// every write through it changes the effect directly.
struct plugin::EffectProbe {
    explicit EffectProbe(VST_Plugin& e)
        : programs(e.programs), plugin_ir_folder(e.plugin_ir_folder),
          processing_enabled(e.processing_enabled), sample_rate_failed(e.sample_rate_failed),
          program_load(e.requests_.program_load), program_loads_begun(e.requests_.program_loads_begun),
          processing_rate(e.processing_rate), host(e.host),
          program_change_pending(e.requests_.program_change_pending),
          first_block_after_swap(e.requests_.first_block_after_swap),
          ir_requests_made(e.requests_.ir_requests_made), ir1_change_request(e.ir1_.change_request),
          ir1_length(e.ir1_.length), ir1_length_ms(e.ir1_.length_ms),
          ir1_full_length_ms(e.ir1_.full_length_ms), master_bands(e.master_bands), ir1_bands(e.ir1_.bands),
          ir2_bands(e.ir2_.bands), choruses(e.lines_.choruses), delays(e.lines_.delays),
          output_meter_left(e.audio_.output_meter_left), output_meter_right(e.audio_.output_meter_right),
          ir_scale(e.ir_scale), rate_preference(e.rate_preference), engine_1a(e.engine_1a),
          head_fir_a(e.head_fir_a), head_fir_b(e.head_fir_b), input_aa_fir(e.input_aa_fir),
          output_aa_fir(e.output_aa_fir), folder_list(e.folder_list), owner_handle(e.owner_handle),
          editor_default_view(e.editor_default_view), wet_lock_preference(e.wet_lock_preference),
          silence_gate(e.audio_.silence_gate), half_rate_factor(e.half_rate_factor),
          dry_delay(e.audio_.dry_delay), dry_delay_write(e.audio_.dry_delay_write),
          dry_delay_length(e.audio_.dry_delay_length), ir_swaps(e.requests_.ir_swaps),
          ir1_handover_observer(e.ir1_handover_observer), ir1_step_seam(e.ir1_step_seam),
          ir1_question_seam(e.ir1_question_seam), parameter_store_seam(e.parameter_store_seam),
          object_apply_seam(e.object_apply_seam), record_hold_seam(e.record_hold_seam),
          offline_waits(e.offline_waits_), channel_format(e.channel_format), ir_gain_min(e.ir_gain_min),
          ir_gain_max(e.ir_gain_max), program_change_blocks_audio(e.program_change_blocks_audio),
          wet_mute_after_pass(e.wet_mute_after_pass), ir1_bit_depth(e.ir1_.bit_depth),
          fft_planner(e.fft_planner), ir_thread(e.ir_thread), processing_lock(e.processing_lock),
          host_rate(e.host_rate), rate_change_lock(e.rate_change_lock), record_lock(e.record_lock),
          load_lock(e.load_lock), vis_data_lock(e.vis_data_lock), request_flags_lock(e.request_flags_lock),
          ir1_handover_lock(e.ir1_handover_lock) {}

    // The members below mirror the effect's own types, so a test reads and stores them exactly as
    // the effect does, atomics included.
    std::unique_ptr<VST_Plugin_Program[]>& programs;
    std::string& plugin_ir_folder;
    std::atomic<bool>& processing_enabled;
    std::atomic<bool>& sample_rate_failed;
    std::atomic<int>& program_load;
    std::atomic<unsigned>& program_loads_begun;
    std::atomic<int>& processing_rate;
    plugin::HostKind& host;
    std::atomic<bool>& program_change_pending;
    std::atomic<bool>& first_block_after_swap;
    std::atomic<unsigned>& ir_requests_made;
    std::atomic<bool>& ir1_change_request;
    std::atomic<int>& ir1_length;
    std::atomic<int>& ir1_length_ms;
    std::atomic<int>& ir1_full_length_ms;
    plugin::BandBank& master_bands;
    plugin::BandBank& ir1_bands;
    plugin::BandBank& ir2_bands;
    std::array<std::unique_ptr<chorus>, 3>& choruses;
    std::array<std::unique_ptr<stereo_delay>, 3>& delays;
    std::atomic<float>& output_meter_left;
    std::atomic<float>& output_meter_right;
    std::atomic<float>& ir_scale;
    std::atomic<plugin::SampleRatePreference>& rate_preference;
    std::unique_ptr<fft_conv_worker_thread>& engine_1a;
    std::unique_ptr<direct_fir>& head_fir_a;
    std::unique_ptr<direct_fir>& head_fir_b;
    std::unique_ptr<direct_fir>& input_aa_fir;
    std::unique_ptr<direct_fir>& output_aa_fir;
    std::vector<std::string>& folder_list;
    void*& owner_handle;
    long& editor_default_view;
    int& wet_lock_preference;
    plugin::SilenceGate& silence_gate;
    std::atomic<int>& half_rate_factor;
    plugin::ChannelBuffers& dry_delay;
    int& dry_delay_write;
    int& dry_delay_length;
    std::atomic<unsigned>& ir_swaps;
    // The std::function members are hooks the effect holds: assigning a callable installs it, and
    // assigning nullptr removes it, as RecordLockHold does in its destructor.
    std::function<void(const float* const* channels, int length)>& ir1_handover_observer;
    std::function<void(plugin::Ir1Step)>& ir1_step_seam;
    std::function<void()>& ir1_question_seam;
    std::function<void(int index)>& parameter_store_seam;
    std::function<void(int index)>& object_apply_seam;
    std::function<void()>& record_hold_seam;
    // The locks and the worker and engine pointers at the end are the effect's own objects, so a
    // test that takes a lock here contends with the effect's threads for it.
    plugin::OfflineWaits& offline_waits;
    int& channel_format;
    float& ir_gain_min;
    float& ir_gain_max;
    bool& program_change_blocks_audio;
    bool& wet_mute_after_pass;
    std::atomic<int>& ir1_bit_depth;
    std::shared_ptr<vecops::MeasuredPlanner>& fft_planner;
    std::unique_ptr<WorkerThread_01>& ir_thread;
    platform::CriticalSection& processing_lock;
    std::atomic<float>& host_rate;
    platform::CriticalSection& rate_change_lock;
    platform::CriticalSection& record_lock;
    std::mutex& load_lock;
    platform::CriticalSection& vis_data_lock;
    platform::CriticalSection& request_flags_lock;
    platform::CriticalSection& ir1_handover_lock;
};

namespace qvtest {
// Returns by value, which is cheap because a probe is only references; any probe is valid only
// while `effect` lives.
inline plugin::EffectProbe probe(VST_Plugin& effect) {
    return plugin::EffectProbe(effect);
}

// One host call held inside its first hold of the effect's record lock (a load between its
// stores and its choice of the current program, getChunk's copy, a rename) until released: the
// call runs on a thread of its own, and every other thread passes the hold. The destructor
// releases the call, joins its thread and removes the seam.
class RecordLockHold {
  public:
    // Installs the hook on the effect's record_hold_seam. The hook returns at once on every thread
    // whose thread_local flag is false. On the thread that start launched, it clears the flag
    // first, so that thread's later holds pass too. It then counts held_ down to wake start and
    // blocks on released_.
    explicit RecordLockHold(VST_Plugin& effect) : seam_(probe(effect).record_hold_seam) {
        seam_ = [this] {
            if (!held_thread_) return;
            held_thread_ = false;
            held_.count_down();
            released_.wait();
        };
    }
    // Releases before joining, or a held call would never finish and the join would wait forever.
    // Joins before clearing the hook, so the hook is never destroyed while the thread is still
    // running inside it. Without a start, the release and the join do nothing.
    ~RecordLockHold() {
        release();
        join();
        seam_ = nullptr;
    }
    RecordLockHold(const RecordLockHold&) = delete;
    RecordLockHold& operator=(const RecordLockHold&) = delete;

    // Starts `call` on the held thread; returns once it is held.
    void start(std::function<void()> call) {
        // The flag is set on the new thread before `call` runs, so that thread alone is held.
        // `call` must reach the record lock's hook, or start waits forever.
        thread_ = std::thread([this, call = std::move(call)] {
            held_thread_ = true;
            call();
        });
        held_.wait();
    }
    // try_wait is true once released_ has been counted down, so repeated releases (an explicit
    // one, then the destructor's) count the latch down only once.
    void release() {
        if (!released_.try_wait()) released_.count_down();
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    // A reference to the effect's member, so this object must not outlive the effect.
    std::function<void()>& seam_;
    std::latch held_{1}, released_{1};
    std::thread thread_;
    // Each thread has its own copy, false by default; only the thread launched by start sets it.
    static inline thread_local bool held_thread_ = false;
};
} // namespace qvtest
