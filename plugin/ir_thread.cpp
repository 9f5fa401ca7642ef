// The IR computation thread's pass loop and the IR1 preparation it runs.
#include "plugin/ir_thread.h"

#include "plugin/ir_eq_vst.h"
#include "plugin/plugin_programs.h"

#include <stdexcept>

WorkerThread_01::WorkerThread_01(VST_Plugin* owner) : owner(owner) {}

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

// One pass. The IR is prepared whenever processing is on (an instance without an editor needs
// its wet signal too); only the lamps and the screen update need the editor.
void WorkerThread_01::pass() {
    VST_Plugin& effect = *owner;
    auto take = [&](std::atomic<bool>& request) {
        platform::ScopedLock flags(effect.request_flags_lock);
        return request.exchange(false);
    };
    {
        platform::ScopedLock computation(effect.ir_computation_lock);
        const bool working = effect.processing_enabled;
        auto lamps = [&](bool busy) {
            if (!working || effect.sd_editor() == nullptr) return;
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
        while (running && take(effect.ir1_change_request)) {
            if (running && working) {
                VST_Plugin_Program& program = effect.current();
                effect.change_ir1_file(program.ir1_a_path(), program.ir1_b_path());
            }
        }
        if (running) {
            lamps(false);
            lamps(true);
        }
        while (running && take(effect.ir2_change_request)) {
        }
        if (running) {
            lamps(false);
            if (working && effect.sd_editor() != nullptr) effect.schedule_screen_update();
        }
    }
    platform::ScopedLock flags(effect.request_flags_lock);
    effect.program_change_pending = false;
    effect.first_block_after_swap = true;
}

// ---- IR1 preparation. Loading, stretching, cropping, resampling, normalising, the envelope,
// the EQ pass, the display arrays and the pre-delay belong here; until they are built the
// engines keep the IR they hold (silence from construction).

void VST_Plugin::change_ir1_file(const char* /*path_a*/, const char* /*path_b*/) {
    ir1_reload_request = false;
}

void VST_Plugin::change_ir2_file(const char* /*path_a*/, const char* /*path_b*/) {}

void VST_Plugin::set_ir_1_sample_frames(float** /*channels*/, int /*length*/) {}

void VST_Plugin::free_raw_ir_caches() {
    // The loaders fill these caches; nothing has been loaded into them yet.
    ir1_multichannel_load_ir_buffer = nullptr;
    ir2_multichannel_load_ir_buffer = nullptr;
    ir1_buffer_length = ir1_raw_length = ir2_buffer_length = ir2_raw_length = 0;
}

void VST_Plugin::schedule_screen_update() {}

// Re-sends the values whose display depends on the IR lengths, so the editor's binding
// refreshes them.
void VST_Plugin::do_screen_update() {
    static constexpr int kIndices[] = {
        9,   8,   11,  12,  13,  14,  15,  16,  5,   119, 118, 121, 122, 123, 124, 125, 126, 111, 50,  51,
        53,  54,  56,  57,  59,  60,  62,  63,  65,  66,  68,  69,  71,  72,  74,  75,  77,  78,  160, 161,
        163, 164, 166, 167, 169, 170, 172, 173, 175, 176, 178, 179, 181, 182, 184, 185, 187, 188};
    for (int index : kIndices)
        setParameter(index, current().get_parameter(index));
}
