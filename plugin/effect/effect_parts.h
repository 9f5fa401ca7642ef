// The effect's state in parts, each owned by the effect and guarded as effect.h says: the audio
// path, one part per IR slot, the modulated lines (choruses and stereo delays) and the requests
// that pass between the threads.
#pragma once

#include "irfile/in_memory_ir.h"
#include "plugin/audio_blocks.h"
#include "plugin/effect_constants.h"
#include "plugin/ir_preparation.h"
#include "plugin/work_buffers.h"

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>

class biquad_filter_upsampling;
class chorus;
class stereo_delay;

namespace plugin {

// Five bands by four channels of one EQ bank (master, IR1 or IR2).
using BandBank = std::array<std::array<std::unique_ptr<biquad_filter_upsampling>, kNumIrChannels>, kNumBands>;
// The display curves of a slot's four IR channels.
using DisplayCurves = std::array<std::array<float, kDisplayPoints>, kNumIrChannels>;

// What one host call reads of the current program before its first step, and what its steps
// gather for the meters. The mix and output gains are read again for each 64-frame sub-block
// (a write from another thread takes effect at the next one) and converted only on a change.
struct AudioCall {
    // The host renders offline (or its program changes block the audio): the engine waits for
    // its worker at a hand-over for as long as the worker makes progress.
    bool offline = false;
    // The call's wait for the program change pending as it began was served (CallStart).
    bool wait_served = false;
    bool ir_on = false;
    bool wet_to_mono = false;
    bool output_to_mono = false;
    float ir_gain = 1.0f;
    // The mix inputs last converted (NaN: none yet) and their gains.
    std::array<float, 4> mix_inputs{NAN, NAN, NAN, NAN};
    MixGains mix{};
    // Sums of squares of the output at the processing rate, and their frames.
    float meter_sum[2] = {0.0f, 0.0f};
    int meter_frames = 0;
};

// How a host call begins, before it takes any lock: whether the host renders offline, and
// whether the call's wait for the program change pending as it began was served (that change
// has had its IR, or the call has waited for as many preparations as one call waits for). A
// served call plays the IR last handed over, its reverb whole: a change another thread begins
// meanwhile is the next call's to wait for. A wait that the stall limit, a suspend or a close
// ended, and every real-time call, keep the wet signal muted while a change is pending.
struct CallStart {
    bool offline = false;
    bool wait_served = false;
};

// The IR gain factor, converted again only when the value or the gain range changes.
struct IrGainFactor {
    float value = NAN;
    float minimum = NAN;
    float maximum = NAN;
    float factor = 1.0f;
};

// The audio path: the audio thread's, under processing_lock (silence_buffers and the offline
// render take the same lock). The meters are atomics any thread may read.
struct AudioPathState {
    // Work buffers (kMaxFrames frames each): 4, 4, 4, 2 and 2 channels.
    ChannelBuffers main_work, wet, component_scratch, mono_in, mono_out;
    // Dry delay (fixed-latency mode only).
    ChannelBuffers dry_delay;
    int dry_delay_read = 0;
    int dry_delay_write = 0;
    int dry_delay_length = 0;
    SilenceGate silence_gate;
    HalfRateConverter half_rate;
    // Host frames the half-rate round trip delays the signal by (set with the filters' taps by
    // setSampleRate, which a host may call while the audio runs).
    std::atomic<int> half_rate_round_trip{0};
    IrGainFactor ir_gain;
    std::atomic<float> output_meter_left{0.0f};
    std::atomic<float> output_meter_right{0.0f};
};

// One IR slot. The IR thread writes it (the display curves under vis_data_lock, the band
// settings under vis_data_lock from any thread); the lengths, gains and requests are atomics
// any thread may read.
struct IrSlotState {
    // The file pair as loaded (four channels, null until loaded), its lengths and the paths it
    // was read from.
    irfile::InMemoryIr raw;
    int buffer_length = 0;
    int raw_length = 0;
    std::string raw_path_a, raw_path_b;
    // The prepared IR: length in samples at the processing rate, envelope and full lengths.
    std::atomic<int> length{0};
    std::atomic<int> length_ms{0};
    std::atomic<int> full_length_ms{0};
    // Written by the IR thread, read by the editor's calls.
    std::atomic<int> bit_depth{0};
    std::atomic<int> file_sample_rate{0};
    std::atomic<float> normalisation_gain{1.0f};
    // Reload and change requests (the change request raised and taken under request_flags_lock).
    std::atomic<bool> reload_request{false};
    std::atomic<bool> change_request{false};
    // Display data: the curves as staged by the IR thread and as shown; the preview flag.
    DisplayCurves display_staging{};
    DisplayCurves display{};
    std::atomic<bool> mixdown_preview{false};
    // The position along the IR at which the editor shows the EQ (0..1).
    std::atomic<float> eq_view_position{0.0f};
    // Length of the IR the engine and FIRs hold (pre-delay included), and the topology it was
    // prepared for (not the program's, which leads it while the IR is prepared). Both are
    // stored under the hand-over lock, under which the audio path reads the topology for
    // each step's routing, so the routing changes with the IR.
    std::atomic<int> handed_length{0};
    std::atomic<float> handed_topology{0.0f};
    BandBank bands;
    // The missing files of this slot the user has been told of (the IR thread's).
    plugin::MissingFileNotices missing_files;
};

// The choruses and stereo delays (master, IR1, IR2): set through their own setters by
// setParameter and setProgram (any thread), never run by the audio path; the host tempo their
// locks follow (0: nothing sets it).
struct ModulatedLines {
    std::array<std::unique_ptr<chorus>, 3> choruses;
    std::array<std::unique_ptr<stereo_delay>, 3> delays;
    float host_tempo = 0.0f;
};

// The program loads as an IR change request was taken: how many had begun, and whether one
// was still under way.
struct LoadsSeen {
    unsigned begun = 0;
    bool under_way = false;
};

// Where the IR thread stood as an offline call began to wait for a pending program change:
// the program loads begun and the IR1 requests taken by then.
struct ChangeWait {
    unsigned loads = 0;
    unsigned takes = 0;
};

// Counts that only rise (and wrap): `count` has come as far as `target`.
constexpr bool reached(unsigned count, unsigned target) {
    return static_cast<int>(count - target) >= 0;
}

// What passes between the threads about programs and IRs: raised and taken under
// request_flags_lock where effect.h says so, atomics because the audio path reads them
// without it.
struct Requests {
    // Program loads under way (a setProgram; a setChunk from its store to its end), including
    // those waiting for another to finish: meanwhile an IR the IR thread prepares ends no
    // program change.
    std::atomic<int> program_load{0};
    // Program loads begun so far.
    std::atomic<unsigned> program_loads_begun{0};
    std::atomic<bool> program_change_pending{false};
    std::atomic<bool> first_block_after_swap{false};
    // A program change has ended in the IR thread's pass under way (raised before the pending
    // change is lowered; lowered at the pass's end, or as the pass takes a later request): an
    // offline render waits for that end too, so that the wet mute the end asks for falls on the
    // sub-block after the wait whatever the machine's speed.
    std::atomic<bool> program_change_ending{false};
    // IR1 requests taken so far, and the number of the last one whose preparation has ended.
    std::atomic<unsigned> ir1_takes{0};
    std::atomic<unsigned> ir1_takes_ended{0};
    // The program loads begun when the last IR1 request taken with no load under way was
    // taken, once its preparation has ended: every change those loads made has had its IR.
    std::atomic<unsigned> loads_prepared{0};
    // IR change requests made by setParameter, setProgram and setSampleRate.
    std::atomic<unsigned> ir_requests_made{0};
    // How often an IR was handed to the engine and FIRs.
    std::atomic<unsigned> ir_swaps{0};

    // Under request_flags_lock: what a change request is taken with.
    LoadsSeen loads_seen() const { return {program_loads_begun.load(), program_load.load() > 0}; }
    // Under request_flags_lock: an IR prepared from a request taken with `seen` belongs to the
    // current program when no load was under way then and none has begun since.
    bool current_program_since(LoadsSeen seen) const {
        return !seen.under_way && program_loads_begun.load() == seen.begun;
    }

    // What an offline call that begins to wait now waits for. [audio, render]
    ChangeWait change_wait() const { return {program_loads_begun.load(), ir1_takes.load()}; }
    // Whether the program change pending as `wait` was taken has had its IR: the change has
    // ended, or a preparation taken after its loads has ended (a later load keeps a change of its
    // own pending, which the next call waits for), or, whatever the loads do, the second
    // preparation taken after the wait began. Then the end of the pass that ended the change,
    // unless that pass has gone on to a later request. Edits and loads that come meanwhile are
    // prepared after it, and no thread that keeps making them keeps the call waiting. The
    // served counts are read before the ending flag, which the IR thread raises before it
    // stores them. [any thread]
    bool change_wait_over(ChangeWait wait) const {
        return change_wait_served(wait) && !program_change_ending.load();
    }
    // The first half of the above: the change pending as `wait` was taken has had its IR, or
    // the call has waited for as many preparations as one call waits for. [any thread]
    bool change_wait_served(ChangeWait wait) const {
        return !program_change_pending.load() || reached(loads_prepared.load(), wait.loads) ||
               reached(ir1_takes_ended.load(), wait.takes + 2);
    }
};

} // namespace plugin
