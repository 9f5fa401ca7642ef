// The effect's whole audio road against a fake host: an effect made from chosen settings,
// IR files of the test's making loaded into IR1 and prepared, and input run through
// processReplacing in host blocks of a chosen size.
#pragma once

#include "channel_wav.h"
#include "effect_probe.h"
#include "effect_fixture.h"
#include "plugin/parameter_ids.h"
#include "plugin/plugin_programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace qvtest {

// A decaying pseudo-random IR (no isolated spikes), distinct per seed.
inline std::vector<float> noise_ir(int length, unsigned seed) {
    std::vector<float> x(static_cast<std::size_t>(length));
    unsigned s = seed * 2654435761u + 1;
    for (int i = 0; i < length; ++i) {
        s = s * 1664525u + 1013904223u;
        const float u = static_cast<float>(s >> 8) / 16777216.0f - 0.5f;
        x[static_cast<std::size_t>(i)] =
            u * std::exp(-4.0f * static_cast<float>(i) / static_cast<float>(length));
    }
    return x;
}

// One effect with its IR thread; each IR1 handed to the engines is kept for comparison.
class Road {
  public:
    explicit Road(const std::string& latency, const std::string& srnorm = "0",
                  plugin::EditorFactory make_editor = nullptr) {
        fixture.set("Latency", latency);
        fixture.set("SRNorm", srnorm);
        effect = &fixture.make(make_editor);
        // Every frame counts: no IR thread pass, whenever it ends, mutes a wet sub-block (the
        // mute is tested on its own).
        qvtest::probe(*effect).wet_mute_after_pass = false;
        qvtest::probe(*effect).ir1_handover_observer = [this](const float* const* ch, int length) {
            std::lock_guard lock(mutex);
            prepared.assign(4, {});
            for (int c = 0; c < 4; ++c)
                prepared[static_cast<std::size_t>(c)].assign(ch[c], ch[c] + length);
        };
    }
    // The effect first: its IR thread may hand over an IR, into `prepared`, until it is joined.
    ~Road() { fixture.destroy(); }
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;

    std::string file(const std::string& name, const Channels& channels, int rate = 48000) {
        const std::string path = (fixture.dir().path() / name).string();
        write_wav(path, channels, rate);
        return path;
    }

    // Program 0 plays the pair wet only at unity; returns once the IR is prepared and handed over.
    void load(const std::string& a, const std::string& b, float topology, float mix = 1.0f,
              float rate = 48000.0f) {
        VST_Plugin_Program& r = effect->current();
        std::snprintf(r.ir1_a_path(), 300, "%s", a.c_str());
        std::snprintf(r.ir1_b_path(), 300, "%s", b.c_str());
        effect->setParameter(plugin::kMixLock, 0.0f);
        effect->setParameter(plugin::kGain, 0.5f);
        effect->setParameter(plugin::kReverbMix1, mix);
        effect->setParameter(plugin::kIROnOff1, 1.0f);
        effect->setParameter(plugin::kIRTplgy1, topology);
        effect->setParameter(plugin::kIRGain1, 0.5f); // IR gain 0 dB
        effect->setParameter(plugin::kMasterSt, 0.0f);
        effect->setParameter(plugin::kIR1St, 0.0f);
        for (int i : {plugin::kDlyMLTgl, plugin::kDlyMRTgl, plugin::kDly1LTgl, plugin::kDly1RTgl,
                      plugin::kDly2LTgl, plugin::kDly2RTgl})
            effect->setParameter(i, 0.0f);
        settle([&] { effect->setSampleRate(rate); });
    }

    // Runs `change` and returns once an IR prepared after it began is handed over and no program
    // change is pending.
    template <typename Change> void settle(Change&& change) {
        const unsigned before = qvtest::probe(*effect).ir_swaps.load();
        change();
        wait_until([&] {
            return qvtest::probe(*effect).ir_swaps.load() > before &&
                   !qvtest::probe(*effect).program_change_pending.load();
        });
    }

    // Runs the input through processReplacing in host blocks of `block` frames; in place, the
    // host hands the same buffers as inputs and outputs, as many hosts do.
    enum class Buffers { separate, in_place };
    Channels run(const Channels& in, int block, Buffers buffers = Buffers::separate) {
        const std::size_t frames = in[0].size();
        Channels out(2, std::vector<float>(frames, 0.0f));
        Channels copy = in; // the host's input buffers may be written by nobody but the host
        Channels& written = buffers == Buffers::in_place ? copy : out;
        for (std::size_t done = 0; done < frames; done += static_cast<std::size_t>(block)) {
            const int n =
                static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), frames - done));
            float* inputs[2] = {copy[0].data() + done, copy[1].data() + done};
            float* outputs[2] = {written[0].data() + done, written[1].data() + done};
            effect->processReplacing(inputs, outputs, n);
        }
        return written;
    }

    std::vector<float> ir(int c) {
        std::lock_guard lock(mutex);
        return prepared.at(static_cast<std::size_t>(c));
    }

    EffectFixture fixture;
    VST_Plugin* effect = nullptr;
    std::mutex mutex;
    Channels prepared;
};

} // namespace qvtest
