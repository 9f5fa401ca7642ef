// The audio path: processReplacing adapts the host's channel layout to the stereo block, which
// runs under the processing lock. The convolution, mix and meters of the stereo block are to be
// built here; until then the block passes its input through unchanged (dry).
#include "plugin/ir_eq_vst.h"

#include "dsp/fft_conv_worker_thread.h"
#include "dsp/stereo_delay.h"
#include "plugin/plugin_programs.h"
#include "vecops/denormal_guard.h"
#include "vecops/vector_ops.h"

#include <algorithm>
#include <cstring>

using namespace plugin;

namespace {
// memmove allows the source and destination to overlap; when they are the same pointer nothing is
// copied, so in-place processing costs nothing.
void copy_frames(const float* in, float* out, int frames) {
    if (in != out) std::memmove(out, in, static_cast<size_t>(frames) * sizeof(float));
}
} // namespace

void VST_Plugin::processReplacing(float** inputs, float** outputs, int32 frames) {
    // These early returns write nothing, so the host's output buffers keep whatever they held.
    if (!processing_enabled || frames <= 0 || inputs == nullptr || outputs == nullptr) return;
    switch (channel_format) {
    case kChannelFormatStereo:
        process_replacing_mono_stereo_formatted(inputs, outputs, frames);
        return;
    case kChannelFormatMonoMono:
        // Mono in, mono out: the average of the stereo block's two outputs.
        for (int done = 0; done < frames;) {
            // The chunks are at most kMaxFrames long, the size mono_in and mono_out are allocated
            // with.
            const int n = std::min(frames - done, kMaxFrames);
            // Both inputs of the stereo block get the same mono samples.
            copy_frames(inputs[0] + done, mono_in[0], n);
            copy_frames(inputs[0] + done, mono_in[1], n);
            process_replacing_mono_stereo_formatted(mono_in.channels(), mono_out.channels(), n);
            for (int i = 0; i < n; ++i)
                outputs[0][done + i] = (mono_out[0][i] + mono_out[1][i]) * 0.5f;
            done += n;
        }
        return;
    case kChannelFormatMonoStereo:
        for (int done = 0; done < frames;) {
            const int n = std::min(frames - done, 512);
            copy_frames(inputs[0] + done, mono_in[0], n);
            copy_frames(inputs[0] + done, mono_in[1], n);
            process_replacing_mono_stereo_formatted(mono_in.channels(), mono_out.channels(), n);
            copy_frames(mono_out[0], outputs[0] + done, n);
            copy_frames(mono_out[1], outputs[1] + done, n);
            done += n;
        }
        return;
    default:
        return;
    }
}

// The denormal guard and the processing lock are held across every step of the call. The steps are
// at most 512 frames, so 1300 frames run as 512, 512 and 276.
void VST_Plugin::process_replacing_mono_stereo_formatted(float** inputs, float** outputs, int frames) {
    vecops::ScopedDenormalGuard denormals;
    platform::ScopedLock lock(processing_lock);
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, 512);
        float* in[2] = {inputs[0] + done, inputs[1] + done};
        float* out[2] = {outputs[0] + done, outputs[1] + done};
        process_replacing_stepped(in, out, n);
        done += n;
    }
}

// Copies input to output unchanged, so the output is the dry signal with no delay.
void VST_Plugin::process_replacing_stepped(float** inputs, float** outputs, int frames) {
    copy_frames(inputs[0], outputs[0], frames);
    copy_frames(inputs[1], outputs[1], frames);
}

bool VST_Plugin::any_delays_active() {
    VST_Plugin_Program& r = current();
    // The first positive value among the six parameters ends the search; zero or negative values
    // at all six give false.
    for (int index : {264, 270, 279, 285, 294, 300})
        if (r.get_parameter(index) > 0.0f) return true;
    return false;
}

// Does nothing while processing is disabled. Clearing under the processing lock keeps the audio
// thread from running in the middle of it. Any exception is reported instead of leaving resume.
void VST_Plugin::silence_buffers() {
    if (!processing_enabled) return;
    try {
        platform::ScopedLock lock(processing_lock);
        for (ChannelBuffers* b :
             {&main_work, &wet, &right_input, &component_scratch, &mono_in, &mono_out, &dry_delay})
            b->clear();
        if (engine_1a) engine_1a->silence_x_y_buffers();
        if (engine_1b) engine_1b->silence_x_y_buffers();
        for (auto& d : delays)
            if (d) d->silence_delay_lines();
    } catch (const std::exception& e) {
        report(e.what(), ": \nSeen during resume");
    }
}
