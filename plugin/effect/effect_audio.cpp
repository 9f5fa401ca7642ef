// The audio path: processReplacing adapts the host's channel layout to the stereo block; the
// stereo block decides whether the input may bypass processing and cuts it into steps; a step
// convolves, mixes and meters at the processing rate, halving it in half-rate mode.
#include "plugin/effect/effect.h"

#include "dsp/direct_fir.h"
#include "dsp/convolution_engine.h"
#include "dsp/stereo_delay.h"
#include "irfile/levels.h"
#include "plugin/audio_blocks.h"
#include "plugin/ir_routing.h"
#include "plugin/parameter_table.h"
#include "plugin/plugin_programs.h"
#include "vecops/denormal_guard.h"
#include "vecops/vector_ops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

using namespace plugin;

namespace {

void copy_frames(const float* in, float* out, int frames) {
    if (in != out && frames > 0) std::memmove(out, in, static_cast<size_t>(frames) * sizeof(float));
}

// The output meters: 0.9 of the RMS position above a -96 dB floor.
constexpr float kOutputMeterScale = 0.9f;
constexpr float kOutputMeterFloorDb = -96.0f;

// The host's samples enter the processing through this copy into the effect's own buffers:
// never written in the host's (which may be shared), NaN and infinities as silence and a larger
// finite value limited, so that one bad block cannot fill the IR's length of output with them.
void enter_input(const float* in, float* out, int frames) {
    if (frames > 0) vecops::copy_finite_limited(in, kInputLimit, out, static_cast<std::size_t>(frames));
}

void average_into_both(float* a, float* b, int n) {
    for (int i = 0; i < n; ++i)
        a[i] = b[i] = (a[i] + b[i]) * 0.5f;
}

} // namespace

void VST_Plugin::processReplacing(float** inputs, float** outputs, int32 frames) {
    const platform::CallsInFlight::Scope in_flight(audio_calls_);
    if (frames <= 0 || outputs == nullptr) return;
    if (silent_without_processing(inputs, outputs, frames)) return;
    process_host_layout(inputs, outputs, frames, begin_call());
}

plugin::CallStart VST_Plugin::begin_call() {
    const bool offline = renders_offline();
    return {offline, wait_for_pending_program_change(offline)};
}

bool VST_Plugin::renders_offline() {
    return program_change_blocks_audio || getCurrentProcessLevel() == vst::kVstProcessLevelOffline;
}

bool VST_Plugin::silent_without_processing(float** inputs, float** outputs, int frames) {
    // Whenever nothing is produced the host gets silence, never the stale memory of its own
    // buffers.
    if (processing_enabled && !sample_rate_failed && inputs != nullptr) return false;
    const int channels = channel_format == kChannelFormatMonoMono ? 1 : kNumVstChannels;
    for (int c = 0; c < channels; ++c)
        if (outputs[c] != nullptr) std::fill(outputs[c], outputs[c] + frames, 0.0f);
    return true;
}

void VST_Plugin::process_host_layout(float** inputs, float** outputs, int frames, plugin::CallStart start) {
    if (silent_without_processing(inputs, outputs, frames)) return;
    switch (channel_format) {
    case kChannelFormatStereo:
        process_replacing_mono_stereo_formatted(inputs, outputs, frames, start);
        return;
    case kChannelFormatMonoMono:
        // Mono in, mono out: the average of the stereo block's two outputs.
        for (int done = 0; done < frames;) {
            const int n = std::min(frames - done, kMaxFrames);
            copy_frames(inputs[0] + done, audio_.mono_in[0], n);
            copy_frames(inputs[0] + done, audio_.mono_in[1], n);
            process_replacing_mono_stereo_formatted(audio_.mono_in.channels(), audio_.mono_out.channels(), n,
                                                    start);
            for (int i = 0; i < n; ++i)
                outputs[0][done + i] = (audio_.mono_out[0][i] + audio_.mono_out[1][i]) * 0.5f;
            done += n;
        }
        return;
    case kChannelFormatMonoStereo:
        for (int done = 0; done < frames;) {
            const int n = std::min(frames - done, kMaxStep);
            copy_frames(inputs[0] + done, audio_.mono_in[0], n);
            copy_frames(inputs[0] + done, audio_.mono_in[1], n);
            process_replacing_mono_stereo_formatted(audio_.mono_in.channels(), audio_.mono_out.channels(), n,
                                                    start);
            copy_frames(audio_.mono_out[0], outputs[0] + done, n);
            copy_frames(audio_.mono_out[1], outputs[1] + done, n);
            done += n;
        }
        return;
    default:
        return;
    }
}

// Offline editors and hosts rendering offline would rather wait for the new IR than play the
// start of a program without its reverb, whatever the time its preparation takes on a busy
// machine. The change ends the wait whether it succeeds or fails (a failed one plays as in real
// time, its notice shown); so do a suspend or a close, and a preparation that has stood still for
// the stall limit, after which the block is processed with the wet signal muted. A real-time
// call never waits: its wet signal stays muted while the change is pending.
bool VST_Plugin::wait_for_pending_program_change(bool offline) {
    if (!offline) return false;
    // The change pending now, and no later one: another thread's edits and loads must not
    // keep this call waiting.
    const plugin::ChangeWait change = requests_.change_wait();
    const auto ended = [this, change] { return requests_.change_wait_over(change); };
    // Up to the end of the pass that ends the change (unless it goes on to a later request): the
    // wet mute its end asks for then falls on this call's first sub-block, whatever the
    // machine's speed.
    offline_waits_.wait(ended, [this] {
        // The IR thread's steps and pieces, and the engine's part of the preparation.
        return offline_waits_.preparation_progress().value() + (engine_1a ? engine_1a->load_progress() : 0);
    });
    // Served unless a suspend, a close or the stall limit ended the wait first.
    return !offline_waits_.released().load() && requests_.change_wait_served(change);
}

std::int64_t VST_Plugin::silence_threshold() {
    const int ir1 = ir1_.handed_length.load(std::memory_order_relaxed);
    const int ir2 = 0; // the second IR slot is not heard in this edition
    const int ir = current().get_parameter(kIRChain) > 0.0f ? ir1 + ir2 : std::max(ir1, ir2);
    const int filters = half_rate_factor == 2 ? 2 * (kAntiAliasTaps + 2) : 0;
    return silence_threshold_frames(ir, half_rate_factor, host_latency(), filters);
}

plugin::AudioCall VST_Plugin::read_call_settings() {
    VST_Plugin_Program& r = current();
    AudioCall call;
    call.ir_on = r.get_parameter(kIROnOff1) > 0.0f;
    call.wet_to_mono = r.get_parameter(kIR1St) != 0.0f;
    call.output_to_mono = r.get_parameter(kMasterSt) != 0.0f;
    if (call.ir_on) {
        IrGainFactor& g = audio_.ir_gain;
        const float value = r.get_parameter(kIRGain1);
        if (value != g.value || ir_gain_min != g.minimum || ir_gain_max != g.maximum) {
            const double db = irfile::get_db_gain_from_dual_scaling(value, ir_gain_min, ir_gain_max);
            g = {value, ir_gain_min, ir_gain_max, static_cast<float>(std::pow(10.0, db / 20.0))};
        }
        call.ir_gain = g.factor;
    }
    return call;
}

void VST_Plugin::process_replacing_mono_stereo_formatted(float** inputs, float** outputs, int frames,
                                                         plugin::CallStart start) {
    vecops::ScopedDenormalGuard denormals;
    platform::ScopedLock lock(processing_lock);
    const bool silent = block_is_silent(inputs[0], inputs[1], frames);
    const bool bypass = audio_.silence_gate.update(silent, frames, silence_threshold(), any_delays_active());
    if (!processing_enabled || bypass) {
        enter_input(inputs[0], outputs[0], frames);
        enter_input(inputs[1], outputs[1], frames);
        return;
    }
    AudioCall call = read_call_settings();
    call.offline = start.offline;
    call.wait_served = start.wait_served;
    try {
        for (int done = 0; done < frames;) {
            const int n = std::min(frames - done, kMaxStep);
            float* in[2] = {inputs[0] + done, inputs[1] + done};
            float* out[2] = {outputs[0] + done, outputs[1] + done};
            process_replacing_stepped(in, out, n, call);
            done += n;
        }
    } catch (const std::exception& e) {
        report(e.what(), ": \nSeen during process_replacing");
    } catch (...) {
        report("Unhandled exception: ", "\nSeen during process_replacing");
    }
    // The meters: one logarithm per channel for the whole call.
    if (call.meter_frames > 0) {
        audio_.output_meter_left.store(kOutputMeterScale * irfile::rms_level_db_unity(call.meter_sum[0],
                                                                                      call.meter_frames,
                                                                                      kOutputMeterFloorDb),
                                       std::memory_order_relaxed);
        audio_.output_meter_right.store(kOutputMeterScale * irfile::rms_level_db_unity(call.meter_sum[1],
                                                                                       call.meter_frames,
                                                                                       kOutputMeterFloorDb),
                                        std::memory_order_relaxed);
    }
}

void VST_Plugin::process_replacing_stepped(float** inputs, float** outputs, int n, AudioCall& call) {
    const bool half = half_rate_factor == 2;

    // 1. The input, into the work buffers; at full rate it is the dry signal there already.
    // Half rate: anti-alias, then keep every second frame in the converter's own buffers.
    enter_input(inputs[0], audio_.main_work[0], n);
    enter_input(inputs[1], audio_.main_work[1], n);
    const float* in[2] = {audio_.main_work[0], audio_.main_work[1]};
    int m = n;
    if (half) {
        if (input_aa_fir) input_aa_fir->process_replacing(audio_.main_work.channels(), n);
        m = audio_.half_rate.decimate(audio_.main_work.channels(), n);
        in[0] = audio_.half_rate.decimated()[0];
        in[1] = audio_.half_rate.decimated()[1];
    }
    const auto count = static_cast<std::size_t>(m);

    // 2-4. Routing and convolution: the head from the direct FIRs, the rest from the engine.
    // The first part writes the wet buffers; each further one goes through the scratch and is
    // added.
    float* const* wet = audio_.wet.channels();
    bool wet_written = false;
    auto contribute = [&](auto&& run) {
        run(wet_written ? audio_.component_scratch.channels() : wet);
        if (wet_written) {
            vecops::add(audio_.component_scratch[0], audio_.wet[0], count);
            vecops::add(audio_.component_scratch[1], audio_.wet[1], count);
        }
        wet_written = true;
    };
    // A call whose wait was served plays the IR last handed over whatever another thread has
    // loaded since: the input of its blocks reaches the convolution, and the next call waits for
    // that load's IR.
    const auto change_pending = [&] { return !call.wait_served && requests_.program_change_pending.load(); };
    if (call.ir_on && !change_pending() && m > 0) {
        // The IR thread hands an IR over under this lock, so the FIRs, the engine and the
        // routing (the topology of the IR they hold) change together, between two steps. Only
        // mono to stereo needs a buffer of its own for its input (beside the dry signal's two).
        platform::ScopedLock handover(ir1_handover_lock);
        const StepRouting route =
            route_step(topology_of(ir1_.handed_topology.load(std::memory_order_relaxed)), in[0], in[1],
                       audio_.main_work[2], m);
        if (zero_latency) {
            if (head_fir_a)
                contribute([&](float* const* out) {
                    head_fir_a->process_not_replacing(route.head_a.data(), out, m);
                });
            if (route.head_b_plays && head_fir_b)
                contribute([&](float* const* out) {
                    head_fir_b->process_not_replacing(route.head_b.data(), out, m);
                });
        }
        if (engine_1a) {
            HandOverWait wait;
            if (call.offline) wait = {true, offline_waits_.stall_limit(), &offline_waits_.released()};
            contribute([&](float* const* out) {
                engine_1a->process_not_replacing(route.engine.data(), out, m, wait);
            });
        }
    }
    if (!wet_written) {
        vecops::zero(audio_.wet[0], count);
        vecops::zero(audio_.wet[1], count);
    }

    // 5. IR gain.
    if (call.ir_on) {
        vecops::scale(call.ir_gain, audio_.wet[0], count);
        vecops::scale(call.ir_gain, audio_.wet[1], count);
    }

    // 6. Dry, delayed as the wet signal is in fixed-latency mode (the half-rate round trip
    // delays both alike). At full rate `in` is the work buffers themselves: nothing to copy.
    copy_frames(in[0], audio_.main_work[0], m);
    copy_frames(in[1], audio_.main_work[1], m);
    if (!zero_latency && m > 0)
        process_delay_line_inplace(audio_.dry_delay.channels(), audio_.dry_delay_length,
                                   audio_.dry_delay_read, audio_.dry_delay_write, audio_.main_work.channels(),
                                   m);

    // 7. Wet to mono.
    if (call.wet_to_mono) average_into_both(audio_.wet[0], audio_.wet[1], m);

    // 8. Mix in sub-blocks; a write from another thread takes effect at the next one.
    VST_Plugin_Program& r = current();
    VST_Plugin_Program& first = program(0);
    for (int done = 0; done < m;) {
        const int s = std::min(kMixSubBlock, m - done);
        const std::array<float, 4> inputs_now{r.get_parameter(kReverbMix1), first.get_parameter(kMixLock),
                                              first.get_float(VST_Plugin_Program::kLockedMix),
                                              r.get_parameter(kGain)};
        if (inputs_now != call.mix_inputs) {
            call.mix_inputs = inputs_now;
            call.mix = mix_gains(effective_mix(inputs_now[0], inputs_now[1], inputs_now[2]), inputs_now[3]);
        }
        float wet_gain = call.mix.wet;
        if (change_pending())
            wet_gain = 0.0f;
        else if (requests_.first_block_after_swap.exchange(false) && wet_mute_after_pass)
            wet_gain = 0.0f;
        vecops::scale(call.mix.dry, audio_.main_work[0] + done, static_cast<std::size_t>(s));
        vecops::scale(call.mix.dry, audio_.main_work[1] + done, static_cast<std::size_t>(s));
        if (call.ir_on) {
            vecops::scale(wet_gain, audio_.wet[0] + done, static_cast<std::size_t>(s));
            vecops::scale(wet_gain, audio_.wet[1] + done, static_cast<std::size_t>(s));
        }
        done += s;
    }

    // 9, 10. Sum; output to mono.
    vecops::add(audio_.wet[0], audio_.main_work[0], count);
    vecops::add(audio_.wet[1], audio_.main_work[1], count);
    if (call.output_to_mono) average_into_both(audio_.main_work[0], audio_.main_work[1], m);

    // 11. Meters: the sums here, the logarithm once per call.
    irfile::add_sum_of_squares(audio_.main_work[0], m, call.meter_sum[0]);
    irfile::add_sum_of_squares(audio_.main_work[1], m, call.meter_sum[1]);
    call.meter_frames += m;

    // 12. Output, back at the host rate in half-rate mode.
    if (half) {
        audio_.half_rate.interpolate(audio_.main_work.channels(), m, audio_.wet.channels(), n);
        if (output_aa_fir) output_aa_fir->process_replacing(audio_.wet.channels(), n);
        copy_frames(audio_.wet[0], outputs[0], n);
        copy_frames(audio_.wet[1], outputs[1], n);
    } else {
        copy_frames(audio_.main_work[0], outputs[0], n);
        copy_frames(audio_.main_work[1], outputs[1], n);
    }
}

bool VST_Plugin::any_delays_active() {
    VST_Plugin_Program& r = current();
    for (int index : {kDlyMLTgl, kDlyMRTgl, kDly1LTgl, kDly1RTgl, kDly2LTgl, kDly2RTgl})
        if (r.get_parameter(index) > 0.0f) return true;
    return false;
}

void VST_Plugin::silence_buffers() {
    if (!processing_enabled) return;
    try {
        // Under the processing lock: a running block must not see its state cleared under it.
        std::unique_lock lock(processing_lock);
        for (ChannelBuffers* b : {&audio_.main_work, &audio_.wet, &audio_.component_scratch, &audio_.mono_in,
                                  &audio_.mono_out, &audio_.dry_delay})
            b->clear();
        if (engine_1a) engine_1a->silence_x_y_buffers();
        for (auto* fir : {head_fir_a.get(), head_fir_b.get(), input_aa_fir.get(), output_aa_fir.get()})
            if (fir) fir->clear_delay_line();
        audio_.half_rate.reset();
        // Not the delays: the audio path never runs them, and a delay's own lock may be held a
        // while by a rate change rebuilding its lines, which the audio must never wait for.
        lock.unlock();
        for (auto& d : lines_.delays)
            if (d) d->silence_delay_lines();
    } catch (const std::exception& e) {
        report(e.what(), ": \nSeen during resume");
    }
}
