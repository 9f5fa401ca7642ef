// Offline render and export: the effect's response to a unit impulse, run through its own
// audio path fully wet on the editor's thread, saved as WAV files or shown in the IR display;
// and the sequential bank that steps IR1-A through the files of its folder.
#include "plugin/effect/effect.h"

#include "dsp/biquad_filter.h"
#include "dsp/chorus.h"
#include "irfile/levels.h"
#include "platform/paths.h"
#include "plugin/ir_export.h"
#include "plugin/ir_preparation.h"
#include "plugin/parameter_table.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

using namespace plugin;

namespace plugin {
// The live modulation that a render moves on, and the mix it overrides; put back on scope exit.
class RenderStateGuard {
  public:
    explicit RenderStateGuard(VST_Plugin& effect)
        : effect_(effect), current_(effect.current()), mix_(current_.get_parameter(kReverbMix1)),
          locked_mix_(effect.program(0).get_float(VST_Plugin_Program::kLockedMix)) {
        for (std::size_t c = 0; c < effect.lines_.choruses.size(); ++c)
            if (effect.lines_.choruses[c]) chorus_counters_[c] = effect.lines_.choruses[c]->get_mod_counter();
        for_each_master_filter([](biquad_filter& f, int& lfo1, int& lfo2) {
            lfo1 = f.get_lfo1_counter();
            lfo2 = f.get_lfo2_counter();
        });
        // Fully wet, also with the mix lock on, where program 0's locked mix acts instead.
        current_.set_parameter(kReverbMix1, 1.0f);
        effect.program(0).set_float(VST_Plugin_Program::kLockedMix, 1.0f);
    }
    ~RenderStateGuard() {
        current_.set_parameter(kReverbMix1, mix_);
        effect_.program(0).set_float(VST_Plugin_Program::kLockedMix, locked_mix_);
        for (std::size_t c = 0; c < effect_.lines_.choruses.size(); ++c)
            if (effect_.lines_.choruses[c]) effect_.lines_.choruses[c]->set_mod_counter(chorus_counters_[c]);
        for_each_master_filter([](biquad_filter& f, int& lfo1, int& lfo2) {
            f.set_lfo1_counter(lfo1);
            f.set_lfo2_counter(lfo2);
        });
    }
    RenderStateGuard(const RenderStateGuard&) = delete;
    RenderStateGuard& operator=(const RenderStateGuard&) = delete;

  private:
    template <typename F> void for_each_master_filter(F f) {
        for (int band = 0; band < kNumBands; ++band)
            for (int c = 0; c < 2; ++c)
                if (auto& filter =
                        effect_.master_bands[static_cast<std::size_t>(band)][static_cast<std::size_t>(c)])
                    f(*filter, lfo_counters_[band][c][0], lfo_counters_[band][c][1]);
    }

    VST_Plugin& effect_;
    VST_Plugin_Program& current_;
    float mix_;
    float locked_mix_;
    int chorus_counters_[3] = {};
    int lfo_counters_[kNumBands][2][2] = {};
};
} // namespace plugin

namespace {

constexpr auto kIrWait = std::chrono::seconds(10);

bool true_stereo_export(const VST_Plugin_Program& r) {
    return render::is_true_stereo_export(r.get_parameter(kIRTplgy1), r.get_parameter(kIRTplgy2));
}

} // namespace

render::Length VST_Plugin::render_length() {
    // The rates of one rate change, not of two.
    platform::ScopedLock rates(rate_change_lock);
    VST_Plugin_Program& r = current();
    render::Geometry g;
    g.host_rate = host_rate.load();
    g.half_rate_factor = half_rate_factor;
    // The lengths are whole milliseconds rounded down: one more keeps the last samples.
    const double ir1 = ir1_.length_ms.load() + 1.0;
    const double ir2 = ir2_.length_ms.load();
    g.ir_ms = r.get_parameter(kIRChain) > 0.0f ? ir1 + ir2 : std::max(ir1, ir2);
    g.pre_delay_frames = pre_delay_samples(r.get_parameter(kPreDelay1), processing_rate);
    g.latency_frames = host_latency();
    g.filter_frames = half_rate_factor == 2 ? 2 * (kAntiAliasTaps + 2) : 0;
    return render::render_length(g);
}

void VST_Plugin::render_pass(float** inputs, float** outputs, int frames) {
    // As a host's call waits for a pending program change, asking the host how it renders:
    // before the lock, never under it.
    const plugin::CallStart start = begin_call();
    // The lock next: the live audio thread never hears the forced mix or the moved counters.
    platform::ScopedLock lock(processing_lock);
    RenderStateGuard saved(*this);
    resume();
    // The mute after an IR swap protects live audio from a click; here it would cut the
    // response's first sub-block.
    requests_.first_block_after_swap = false;
    process_host_layout(inputs, outputs, frames, start);
}

std::string VST_Plugin::get_audio_file_name() {
    return render::get_audio_file_name(true_stereo_export(current()), owner_handle);
}

void VST_Plugin::write_ir_to_file() {
    write_ir_to_file(get_audio_file_name());
}

void VST_Plugin::write_ir_to_file(std::string name) {
    try {
        const bool true_stereo = true_stereo_export(current());
        render::ImpulseRender render(render_length(), true_stereo);
        resume();
        if (name.size() < 5) return;
        // A program change still being prepared would render silence.
        const auto until = std::chrono::steady_clock::now() + kIrWait;
        while (processing_enabled && ir_thread && requests_.program_change_pending &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        render.run([this](float** in, float** out, int n) { render_pass(in, out, n); });
        render::write_render(name, render, static_cast<int>(std::lround(host_rate.load())));
    } catch (const std::exception& e) {
        const std::string text = std::string(e.what()) + ": \nSeen during write_ir_to_file";
        MessageBoxA(owner_handle, text.c_str(), kCaption, 0);
    }
}

void VST_Plugin::preview_mixdown() {
    try {
        const bool true_stereo = true_stereo_export(current());
        render::ImpulseRender render(render_length(), true_stereo);
        resume();
        render.run([this](float** in, float** out, int n) { render_pass(in, out, n); });
        // Curves of its own: the IR thread fills the staging set meanwhile without a lock.
        auto curves = std::make_unique<DisplayCurves>();
        const int floor_db = irfile::calc_db_draw_level(32);
        for (int c = 0; c < (true_stereo ? 4 : 2); ++c)
            irfile::create_ir_vis_display((*curves)[static_cast<std::size_t>(c)].data(), render.output(c),
                                          kDisplayPoints, 180.0f, render.frames(), floor_db);
        {
            platform::ScopedLock lock(vis_data_lock);
            ir1_.display = *curves;
            ir1_.mixdown_preview = true;
            ir2_.mixdown_preview = true;
        }
        if (has_editor() && processing_enabled) schedule_screen_update();
    } catch (const std::exception& e) {
        const std::string text = std::string(e.what()) + ": \nSeen during write_ir_to_file";
        MessageBoxA(owner_handle, text.c_str(), kCaption, 0);
    }
}

void VST_Plugin::create_sequential_bank() {
    if (MessageBoxA(
            owner_handle,
            "This function uses the current preset as a template and creates new presets in the bank "
            "based on it, advancing the preset and IR in the current directory for both IR1 and IR2. This "
            "process may take a few moments to complete. Do you wish to continue?",
            kCaption, 1) != 1)
        return;
    auto name_after_ir1_a = [this](int p) {
        std::string name = get_filename_from_path_no_ext_lr_tidy(program(p).ir1_a_path());
        name.resize(std::min<std::size_t>(name.size(), VST_Plugin_Program::kNameSize - 1));
        edit_program_name(program(p), [&name](char* field) {
            std::memset(field, 0, VST_Plugin_Program::kNameSize);
            std::memcpy(field, name.data(), name.size());
        });
    };
    const int s = curProgram;
    name_after_ir1_a(s);
    bool stop = false;
    for (int p = s + 1; p < kNumPrograms; ++p) {
        setProgram(p);
        unsigned char copy[VST_Plugin_Program::kSize];
        {
            // The name and the paths with the rest: the host may be reading them.
            const RecordHold records(*this, RecordHold::Stores::bank);
            chunk::load_record_bytes(program(p - 1), copy);
            chunk::store_record_bytes(program(p), copy);
        }
        VST_Plugin_Program& r = program(p);
        const float ir_on = r.get_parameter(kIROnOff1);
        // What the editor's next-file control does: the next file of IR1-A's folder.
        const std::string next = render::step_audio_file(r.ir1_a_path(), true);
        if (!next.empty() && next.size() < VST_Plugin_Program::kPathSize) {
            store_path(r, VST_Plugin_Program::kIr1APath, next);
            setParameter(kCommandReloadIr1A, 0.0f);
        }
        r.set_parameter(kIROnOff1, ir_on);
        name_after_ir1_a(p);
        if (stop ||
            std::memcmp(r.ir1_a_path(), program(p - 1).ir1_a_path(), VST_Plugin_Program::kPathSize) == 0) {
            stop = true;
            const RecordHold records(*this, RecordHold::Stores::bank);
            r.reset();
        }
    }
    for (int q = s; q < kNumPrograms; ++q) {
        setProgram(q);
        NameField name = copy_program_name(program(q));
        name.back() = '\0';
        setProgramName(name.data());
    }
    setProgram(s);
    updateDisplay();
}
