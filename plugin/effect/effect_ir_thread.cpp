// The IR computation thread's pass loop and the IR1 preparation it runs.
#include "plugin/effect/effect_ir_thread.h"

#include "plugin/effect/effect.h"
#include "plugin/plugin_programs.h"
#include "dsp/direct_fir.h"
#include "dsp/convolution_engine.h"
#include "irfile/levels.h"
#include "plugin/ir_preparation.h"
#include "plugin/ir_routing.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include <stdexcept>

WorkerThread_01::WorkerThread_01(VST_Plugin* owner)
    : owner(owner), progress(&owner->offline_waits_.preparation_progress()) {}

WorkerThread_01::~WorkerThread_01() {
    if (thread.joinable()) {
        trigger_kill();
        join();
    }
}

bool WorkerThread_01::start() {
    return thread.start([this] { ThreadStaticEntryPoint(this); });
}

bool WorkerThread_01::trigger_event() {
    event.set();
    return true;
}

bool WorkerThread_01::trigger_kill() {
    running = false;
    event.set();
    return true;
}

void WorkerThread_01::join() {
    thread.join();
}

int WorkerThread_01::priority() {
    if (!thread.joinable()) return -1;
    return GetThreadPriority(thread.native_handle());
}

unsigned WorkerThread_01::ThreadStaticEntryPoint(void* self) {
    auto* worker = static_cast<WorkerThread_01*>(self);
    worker->finished = false;
    worker->ThreadEntryPoint();
    worker->finished = true;
    return 1;
}

void WorkerThread_01::ThreadEntryPoint() {
    try {
        for (;;) {
            event.wait();
            if (!running) return;
            pass();
            if (!running) return;
        }
    } catch (const std::exception& e) {
        const std::string text =
            std::string(e.what()) + ": \nSeen during ThreadEntryPoint (main thread loop)";
        MessageBoxA(nullptr, text.c_str(), plugin::kCaption, 0);
    } catch (...) {
        MessageBoxA(nullptr,
                    "Unhandled exception in thread process loop, contact Pallisandrex technical support.",
                    plugin::kCaption, 0);
    }
}

namespace {

// The end of a pass (also by an exception): a program change ended in it has ended for good,
// and an offline render's audio thread waiting for that is woken, once the pass has released
// its locks.
class PassEnd {
  public:
    PassEnd(std::atomic<bool>& change_ending, plugin::OfflineWaits& waits)
        : change_ending_(change_ending), waits_(waits) {}
    ~PassEnd() {
        change_ending_ = false;
        waits_.wake();
    }
    PassEnd(const PassEnd&) = delete;
    PassEnd& operator=(const PassEnd&) = delete;

  private:
    std::atomic<bool>& change_ending_;
    plugin::OfflineWaits& waits_;
};

} // namespace

// One pass. The IR is prepared whenever processing is on (an instance without an editor needs
// its wet signal too); only the lamps and the screen update need the editor.
void WorkerThread_01::pass() {
    VST_Plugin& effect = *owner;
    plugin::Requests& requests = effect.requests_;
    PassEnd pass_end(requests.program_change_ending, effect.offline_waits_);
    // Whether this pass hands an IR over: only a pass that does asks for the wet mute at its end.
    const unsigned swaps_before = requests.ir_swaps.load();
    // The program loads (begun, and one under way) as an IR1 request was last looked for, and
    // the number of the request taken then.
    plugin::LoadsSeen seen;
    unsigned take = 0;
    // The hand-overs as the request was taken: whether its preparation handed an IR over.
    unsigned swaps_at_take = swaps_before;
    auto take_ir1 = [&] {
        bool taken = false, change_left = false;
        {
            platform::ScopedLock flags(effect.request_flags_lock);
            seen = requests.loads_seen();
            taken = effect.ir1_.change_request.exchange(false);
            if (taken) {
                swaps_at_take = requests.ir_swaps.load();
                take = requests.ir1_takes.fetch_add(1) + 1;
                // A request after the change's own is not waited for: the wait for the change's
                // end ends here, before this preparation.
                change_left = requests.program_change_ending.exchange(false);
            }
        }
        if (change_left) effect.offline_waits_.wake();
        return taken;
    };
    auto take_ir2 = [&] {
        platform::ScopedLock flags(effect.request_flags_lock);
        return effect.ir2_.change_request.exchange(false);
    };
    // A program change ends with the first IR prepared from the whole program, also while
    // requests keep arriving (a host automating an IR parameter keeps this pass going). It is
    // marked ending before it stops being pending and before the preparation is counted: an
    // offline render that sees it ended waits for the pass's end, or for its next request.
    auto end_preparation = [&] {
        {
            platform::ScopedLock flags(effect.request_flags_lock);
            if (requests.current_program_since(seen) && requests.program_change_pending.load()) {
                requests.program_change_ending = true;
                requests.program_change_pending = false;
                requests.first_block_after_swap = true;
            } else if (!requests.current_program_since(seen) && requests.ir_swaps.load() != swaps_at_take) {
                // A load has begun since the take, so the pass goes on to its request, and an
                // offline call this IR served plays it before the pass ends: its wet mute is
                // asked for here. (Nothing else takes it while that load's change is pending.)
                requests.first_block_after_swap = true;
            }
            if (!seen.under_way) requests.loads_prepared = seen.begun;
            requests.ir1_takes_ended = take;
        }
        effect.offline_waits_.wake();
    };
    const bool working = effect.processing_enabled;
    auto lamps = [&](bool busy) {
        if (!working || !effect.has_editor()) return;
        using Lamp = void (VST_Plugin::*)();
        static constexpr Lamp kBusy[] = {
            &VST_Plugin::set_busy_light_ir1,      &VST_Plugin::set_busy_light_ir2,
            &VST_Plugin::set_busy_light_mixer,    &VST_Plugin::set_busy_light_settings,
            &VST_Plugin::set_busy_light_chorus,   &VST_Plugin::set_busy_light_delay,
            &VST_Plugin::set_busy_light_master_eq};
        static constexpr Lamp kNotBusy[] = {
            &VST_Plugin::set_notbusy_light_ir1,      &VST_Plugin::set_notbusy_light_ir2,
            &VST_Plugin::set_notbusy_light_mixer,    &VST_Plugin::set_notbusy_light_settings,
            &VST_Plugin::set_notbusy_light_chorus,   &VST_Plugin::set_notbusy_light_delay,
            &VST_Plugin::set_notbusy_light_master_eq};
        for (Lamp lamp : busy ? kBusy : kNotBusy) {
            if (!running) return;
            (effect.*lamp)();
        }
    };
    if (running) lamps(true);
    while (running && take_ir1()) {
        if (running && working) {
            // The reload request first, then the records: every writer stores a path before it
            // asks for a reload, so a path stored after the copy below leaves its request for
            // the next preparation. The records are copied whole, one program's (paths,
            // settings and EQ fields together), beside the editor's and the program loads'
            // stores, which never wait for this preparation; nothing later in it reads the
            // program, so a load meanwhile is the next preparation's.
            const bool reload = effect.ir1_.reload_request.exchange(false);
            effect.change_ir1_file(effect.copy_ir1_records(), reload);
        }
        end_preparation();
    }
    if (running) {
        lamps(false);
        lamps(true);
    }
    while (running && take_ir2()) {
    }
    if (running) {
        lamps(false);
        if (working && effect.has_editor()) effect.schedule_screen_update();
    }
    // A program load under way, or begun since IR1 requests were last looked for, keeps the
    // change pending: its end wakes this thread, and a later pass prepares its IR and ends the
    // change. The wet mute after an IR change is asked for by a pass that handed one over or
    // ends a change, never by one that found nothing to do (loads during a preparation leave
    // such a pass behind, whose end would mute a sub-block wherever it falls); it is asked for
    // first, so that an offline render that sees the change end here begins with it.
    platform::ScopedLock flags(effect.request_flags_lock);
    const bool ends_change = !running || requests.current_program_since(seen);
    if (requests.ir_swaps.load() != swaps_before || (ends_change && requests.program_change_pending.load()))
        requests.first_block_after_swap = true;
    if (ends_change) {
        requests.program_change_pending = false;
        if (!seen.under_way) requests.loads_prepared = seen.begun;
    }
}

// ---- IR1 preparation.

namespace {

// A channel buffer of the work copy; one retry after a second before giving up.
void allocate_work_copy(irfile::InMemoryIr& work, int floats, const vecops::StopRequest& stop) {
    for (int attempt = 0;; ++attempt) {
        try {
            work.allocate(floats);
            return;
        } catch (const std::bad_alloc&) {
            if (attempt > 0)
                throw std::runtime_error(
                    "Low system memory: \nmalloc error on multichannel_load_ir_buffer_tmp[channel_count]");
            std::this_thread::sleep_for(std::chrono::seconds(1));
            stop.check();
        }
    }
}

} // namespace

void VST_Plugin::change_ir1_file(const plugin::Ir1Records& records, bool reload) {
    // Asked between the steps (load, conversion, work copy, each step of the preparation, the
    // EQ pass, the hand-over) and within the long ones: a closing effect waits for about one
    // step, never for the whole preparation.
    const vecops::StopRequest stop =
        ir_thread ? ir_thread->stop_request(ir1_question_seam) : vecops::StopRequest{};
    try {
        const int rate = processing_rate;
        irfile::InMemoryIr& raw = ir1_.raw;
        // The raw IR is read from the records' own files: a program load may have stored other
        // paths before its reload request.
        if (!reload && records.path_a == ir1_.raw_path_a && records.path_b == ir1_.raw_path_b) {
            raw.ir_length = ir1_.raw_length;
        } else {
            raw.release();
            ir1_.raw_length = 0;
            ir1_.raw_path_a = records.path_a;
            ir1_.raw_path_b = records.path_b;
            plugin::load_raw_ir_with_retries(raw,
                                             plugin::ir1_file_loader(records.path_a, records.path_b, rate,
                                                                     owner_handle, &ir1_.missing_files, stop),
                                             [&stop] {
                                                 std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                                 stop.check();
                                             });
            ir1_.raw_length = raw.ir_length;
            ir1_.bit_depth = raw.bit_depth;
            ir1_.file_sample_rate = raw.sample_rate;
        }
        if (!raw.allocated()) throw std::runtime_error("read error on ir1_.raw[channel_count]");

        // The work copy starts zeroed (fresh pages for a large IR) and takes the raw IR up to
        // its last sample that is not zero: the zeros after it are never written.
        irfile::InMemoryIr work;
        stop.check();
        allocate_work_copy(work, raw.buffer_length, stop);
        const auto raw_channels = raw.channel_array();
        const int used = irfile::position_of_final_used_sample(raw_channels.data(), plugin::kNumIrChannels,
                                                               raw.buffer_length, stop) +
                         1;
        const int copied = std::min(used, raw.buffer_length);
        // The copy of a long IR into fresh pages takes a good part of a second: asked per piece.
        vecops::for_each_piece(copied, stop, [&](std::int64_t begin, std::int64_t end) {
            for (int c = 0; c < plugin::kNumIrChannels; ++c)
                std::memcpy(work.channel(c) + begin, raw.channel(c) + begin,
                            static_cast<std::size_t>(end - begin) * sizeof(float));
        });
        auto channels = work.channel_array();

        plugin::Ir1PreparationHooks hooks;
        hooks.equalise = [this, &records, &stop](float* const* ch, int length, int n) {
            process_ir1_biquad_filters_inplace(const_cast<float**>(ch), length, n, records, stop);
        };
        hooks.display = [this, &stop](float* const* ch, int length, int n) {
            update_ir1_display(ch, length, n, stop);
        };
        hooks.step = ir1_step_seam;
        const plugin::Ir1PreparationSettings& settings = records.settings;
        const auto result = plugin::prepare_ir1(channels.data(), work.buffer_length, raw.ir_length, rate,
                                                ir_scale, settings, hooks, stop);
        ir1_.length = result.length;
        ir1_.length_ms = result.length_ms;
        ir1_.full_length_ms = result.full_length_ms;
        if (result.normalisation_gain) ir1_.normalisation_gain = *result.normalisation_gain;
        stop.check(); // the engine's own load stops with the engine (the destructor stops it)
        set_ir_1_sample_frames(channels.data(), result.length, settings.topology);
    } catch (const vecops::Stopped&) {
        // The effect is closing: nothing prepared is wanted any more.
    } catch (const std::exception& e) {
        const std::string text = std::string(e.what()) + ": \nSeen during ir file change";
        MessageBoxA(owner_handle, text.c_str(), plugin::kCaption, 0);
    } catch (...) {
        MessageBoxA(owner_handle,
                    "Unhandled exception in change_ir1_file, contact Pallisandrex technical support.",
                    plugin::kCaption, 0);
    }
}

void VST_Plugin::change_ir2_file(const char* /*path_a*/, const char* /*path_b*/) {}

void VST_Plugin::update_ir1_display(float* const* channels, int length, int channel_count,
                                    const vecops::StopRequest& stop) {
    const int floor_db = irfile::calc_db_draw_level(ir1_.bit_depth);
    for (auto& curve : ir1_.display_staging)
        curve.fill(0.0f);
    for (int c = 0; c < channel_count && c < plugin::kNumIrChannels; ++c)
        irfile::create_ir_vis_display(ir1_.display_staging[static_cast<std::size_t>(c)].data(), channels[c],
                                      plugin::kDisplayPoints, 180.0f, length, floor_db, stop);
    {
        platform::ScopedLock vis(vis_data_lock);
        ir1_.display = ir1_.display_staging;
    }
    ir1_.mixdown_preview = false;
    ir2_.mixdown_preview = false;
    editor_set_vis_db(floor_db);
}

// The head of the IR goes to the direct FIRs (zero-latency mode), the rest to the engine. The
// engine's part is prepared first, beside the IR playing; then the FIRs, the engine and the
// topology the audio path routes by switch together under the hand-over lock, which the audio
// path holds through each step's convolution: from the first step that plays the new IR the
// routing is the new IR's, and the engine, fed each input on the same side in every topology
// and keeping its history, carries the reverb across a change of topology.
void VST_Plugin::set_ir_1_sample_frames(float** channels, int length, float topology) {
    length = std::max(0, length);
    const int h = head_fir_a ? head_fir_a->get_length() : 0;
    const plugin::Topology routing = plugin::topology_of(topology);
    const int head = std::min(h, length);
    fft_conv_worker_thread::PreparedIr tail; // freed after the switch, outside its lock
    if (engine_1a)
        tail = engine_1a->prepare_ir_data(plugin::engine_ir_channels(routing, channels, head).data(),
                                          std::max(0, length - h));
    // Closing (the engine's preparation may have ended early): nothing more is handed over.
    if (ir_thread && ir_thread->stop_request().requested()) return;
    {
        platform::ScopedLock handover(ir1_handover_lock);
        if (head_fir_a) head_fir_a->load_ir_data(channels, head);
        if (routing == plugin::Topology::true_stereo && head_fir_b) {
            // Head FIR B plays only in true stereo: what it last heard may be long past.
            if (plugin::topology_of(ir1_.handed_topology.load()) != plugin::Topology::true_stereo)
                head_fir_b->clear_delay_line();
            head_fir_b->load_ir_data(channels + 2, head);
        }
        tail.take();
        ir1_.handed_topology.store(topology);
        ir1_.handed_length.store(length);
    }
    if (ir1_handover_observer) ir1_handover_observer(channels, length);
    requests_.ir_swaps.fetch_add(1);
}

void VST_Plugin::free_raw_ir_caches() {
    ir1_.raw.release();
    ir2_.raw.release();
    ir1_.raw_length = ir2_.raw_length = 0;
}
