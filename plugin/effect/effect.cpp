// Construction, host adaptation, sample rate, speaker layouts and shut-down of the effect.
#include "plugin/effect/effect.h"

#include "dsp/biquad_filter.h"
#include "dsp/chorus.h"
#include "dsp/direct_fir.h"
#include "dsp/convolution_engine.h"
#include "dsp/stereo_delay.h"
#include "platform/paths.h"
#include "platform/prefs.h"
#include "platform/settings.h"
#include "plugin/effect/effect_ir_thread.h"
#include "plugin/fft_plans.h"
#include "plugin/fxb_bank.h"
#include "plugin/plugin_programs.h"
#include "vecops/denormal_guard.h"
#include "vecops/vector_ops.h"

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace plugin;

namespace {

bool is_directory(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

bool is_file(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Reads an integer setting; nullopt when the read fails.
template <typename Read> auto try_read(Read read) -> std::optional<decltype(read())> {
    try {
        return read();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

VST_Plugin::VST_Plugin(audioMasterCallback audioMaster, plugin::EditorFactory make_editor)
    : AudioEffectX(audioMaster, kNumPrograms, kNumHostParameters) {
    // Steps 2 to 14: failures here leave the constructor (the factory turns them into "no
    // effect").
    CheckPrefs();
    vecops::ScopedDenormalGuard denormals; // for the work of this constructor; restored after

    const auto fewer = try_read([] { return extract_data_from_registry_int("UseFewerOptimisations"); });
    vecops::use_best_code_path(!(fewer && *fewer == 1));

    owner_handle = nullptr;
    num_channels = kNumVstChannels;
    setNumInputs(kNumVstChannels);
    setNumOutputs(kNumVstChannels);
    channel_format = kChannelFormatStereo;
    const auto blocks = try_read([] { return extract_data_from_registry_int("ProgramChangeBlocksAudio"); });
    program_change_blocks_audio = blocks && *blocks == 1;

    allocateArrangement(&input_arrangement, kNumVstChannels);
    allocateArrangement(&output_arrangement, kNumVstChannels);
    input_arrangement->type = vst::kSpeakerArrStereo;
    output_arrangement->type = vst::kSpeakerArrStereo;

    setUniqueID(vst::four_char_id('8', '3', '3', 'p'));
    canProcessReplacing(true);
    noTail(false);

    const float rate = getSampleRate();
    if (!sample_rate_acceptable(rate)) throw std::runtime_error("Invalid sample rate reported");
    host_rate = rate;
    processing_rate = static_cast<int>(rate);

    max_frames = kMaxFrames;
    programsAreChunks(true);

    programs = std::make_unique<VST_Plugin_Program[]>(kNumPrograms);
    curProgram = 0;
    requests_.program_load = 0;
    editor_default_view = 0;
    lost_file_ask = true;
    lines_.host_tempo = 0.0f;

    init_delay();
    audio_.silence_gate.reset(SilenceGate::kInitialCount);
    read_ir_gain_range();
    processing_enabled = false;
    host = HostKind{};
    program_select_value = 0.0f;

    try {
        construct_after_host_detection();
    } catch (const std::exception& e) {
        processing_enabled = false;
        report(e.what(), ": \nSeen during constructor");
    } catch (...) {
        processing_enabled = false;
        MessageBoxA(owner_handle, "Unhandled exception error, please contact support", kCaption, 0);
    }

    // Whether or not construction failed: the editor, then the wetness check.
    install_editor(make_editor);
    editor_set_vis_db(-80);
    default_wetness_check();
}

void VST_Plugin::read_ir_gain_range() {
    // Read strictly: "abc" or -16000 is no bound (the lenient reader would give 0 or -1, which
    // pass the range check and make the default IR gain far louder).
    const auto minimum =
        try_read([] { return extract_checked_int_from_registry("IRGainMin", -15999, 15999); });
    const auto maximum =
        try_read([] { return extract_checked_int_from_registry("IRGainMax", -15999, 15999); });
    if (minimum && maximum && ir_gain_range_acceptable(*minimum, *maximum)) {
        ir_gain_min = static_cast<float>(*minimum);
        ir_gain_max = static_cast<float>(*maximum);
        return;
    }
    ir_gain_min = static_cast<float>(kDefaultIrGainMin);
    ir_gain_max = static_cast<float>(kDefaultIrGainMax);
    // The range in use is the default whether or not it can be stored: the user did not ask for
    // this write, so it never waits for another program's lock and a later start stores it.
    write_back_settings(
        {{"IRGainMin", std::to_string(kDefaultIrGainMin)}, {"IRGainMax", std::to_string(kDefaultIrGainMax)}});
}

// Steps 15 to 27, under the constructor's error handler.
void VST_Plugin::construct_after_host_detection() {
    {
        std::vector<char> product(1000, 0), vendor(1000, 0);
        getHostProductString(product.data());
        getHostVendorString(vendor.data());
        host = detect_host(vendor.data(), product.data());
        if (host.program_change_blocks_audio) program_change_blocks_audio = true;
    }
    if (host.rtas_wrapper) __canMonoDeprecated(true);
    owner_handle = host.rtas_wrapper ? nullptr : reinterpret_cast<void*>(1);

    ir1_.change_request = false;
    ir2_.change_request = false;
    requests_.program_change_pending = false;
    requests_.first_block_after_swap = false;
    ir1_.normalisation_gain = ir2_.normalisation_gain = ir_scale = 1.0f;
    zero_latency = false;
    ir1_.length = ir2_.length = ir1_.length_ms = ir2_.length_ms = 0;
    ir1_.full_length_ms = ir2_.full_length_ms = 0;

    try {
        rate_preference = sample_rate_preference(extract_data_from_registry_sr_gain());
    } catch (const std::exception&) {
        rate_preference = SampleRatePreference{};
        write_back_setting("SRNorm", "0");
    }

    init_biquads();
    init_chorus();

    const std::string preferences = GetPreferencePath();
    if (!is_directory(preferences))
        throw std::runtime_error(preferences +
                                 "\n\nPreferences path not found, plug-in cannot load. Please contact "
                                 "support and report this error");
    const std::string bundle = GetCurrentBundlePathName();
    if (!is_directory(bundle))
        throw std::runtime_error(bundle +
                                 "\n\nBundle path not found, plug-in cannot load. Please contact support "
                                 "and report this error");

    plugin_ir_folder.clear();
    initial_plugin_startup();

    // Under an RTAS wrapper the engine's worker runs at a raised priority (restored at exit).
    if (host.rtas_wrapper) {
        // Our engine's worker keeps the priority it was started with on Linux.
    }

    wet_lock_preference = extract_data_from_registry_wet_lock();

    const std::string initial = extract_data_from_registry_initial_presets();
    std::string bank = initial;
    if (initial == "0") {
        append_folder(plugin::bank::factory_folder());
        bank = plugin::bank::factory_bank_path();
    }
    if (!(is_file(bank) && set_chunk_from_file(bank.c_str()))) {
        for (int p = 0; p < kNumPrograms; ++p)
            program(p).reset();
    }

    for (int slot = 0; slot < 10; ++slot) {
        try {
            const std::string folder = extract_data_from_registry_home_browser_dir(slot);
            if (!folder.empty() && is_directory(folder)) append_folder(folder);
        } catch (const std::exception&) {
        }
    }

    processing_enabled = true;
}

// The folder list holds file paths whose folder part is searched ("<folder>/anyoldfile.wav").
void VST_Plugin::append_folder(const std::string& folder) {
    std::string entry = folder;
    if (!entry.empty() && entry.back() != '/') entry.push_back('/');
    folder_list.push_back(entry + "anyoldfile.wav");
}

void VST_Plugin::initial_plugin_startup() {
    // The typed reader answers -1 above 15999; the stored text still says how far up it is.
    int stored = extract_data_from_registry_latency();
    if (stored < 0) {
        const long text_value =
            std::strtol(extract_data_from_registry_string("Latency").c_str(), nullptr, 10);
        stored = text_value > 8192 ? 8192 : -1;
    }
    const LatencyChoice latency = latency_choice(stored);
    if (latency.valid != extract_data_from_registry_latency())
        write_back_setting("Latency", std::to_string(latency.valid));
    zero_latency = latency.zero_latency;
    base_block_length = latency.base_length;
    store_latency(); // the host reads it once the effect exists

    allocate_aligned_memory();
    // Before the engine: wisdom already in the cache gives it measured plans at once.
    fft_planner = share_fft_planner();
    initialise_fft(base_block_length);
    if (zero_latency) initialise_direct_fir(2 * base_block_length);
    // Half rate drops every second frame in either mode: both need the filters against aliasing.
    initialise_anti_alias_fir();

    ir_thread = std::make_unique<WorkerThread_01>(this);
    ir_thread->name = "IR Thread 1";
    if (!ir_thread->start()) {
        ir_thread.reset();
        throw std::runtime_error(
            "IR computation thread creation error #1 (Instantiation). Processing will be "
            "disabled and plugin locked.");
    }
    ir_thread_priority = ir_thread->priority();

    ir1_.reload_request = true;
    ir2_.reload_request = true;
}

void VST_Plugin::allocate_aligned_memory() {
    audio_.component_scratch.allocate(kNumIrChannels, kMaxFrames, "Memory allocation error (aligned_inputs)");
    audio_.main_work.allocate(kNumIrChannels, kMaxFrames, "Memory allocation error #2");
    audio_.wet.allocate(kNumIrChannels, kMaxFrames, "Memory allocation error #5");
    audio_.mono_in.allocate(kNumVstChannels, kMaxFrames, "Memory allocation error #14");
    audio_.mono_out.allocate(kNumVstChannels, kMaxFrames, "Memory allocation error #14");
    if (!zero_latency) {
        const int length = convolution_latency() + kMaxFrames;
        audio_.dry_delay.allocate(kNumVstChannels, length, "Memory allocation error #14");
        audio_.dry_delay_write = convolution_latency();
        audio_.dry_delay_read = 0;
        audio_.dry_delay_length = length;
    }
}

void VST_Plugin::free_aligned_memory() {
    audio_.component_scratch.release();
    audio_.main_work.release();
    audio_.wet.release();
    audio_.mono_in.release();
    audio_.mono_out.release();
    audio_.dry_delay.release();
}

void VST_Plugin::initialise_fft(int base_length) {
    // Every topology in one pass: both inputs, all four IR channels, both outputs.
    if (!fft_conv_worker_thread_initialise(engine_1a, kNumIrChannels, base_length, kNumVstChannels,
                                           kNumVstChannels))
        throw std::runtime_error("FFT convolution thread worker 1a creation error");
    // Instances started together have their large partitions apart in time.
    const int d = (std::rand() % 32768) / 4;
    engine_1a->set_start_position_samples_offset(d + 10912);
}

void VST_Plugin::make_direct_fir(std::unique_ptr<direct_fir>& fir, int taps) {
    try {
        fir = std::make_unique<direct_fir>(kNumVstChannels, taps);
    } catch (const std::exception& e) {
        fir.reset();
        report(e.what(), ": \nSeen during constructor");
    }
}

void VST_Plugin::initialise_direct_fir(int taps) {
    make_direct_fir(head_fir_a, taps);
    make_direct_fir(head_fir_b, taps);
}

void VST_Plugin::initialise_anti_alias_fir() {
    make_direct_fir(input_aa_fir, kAntiAliasTaps);
    make_direct_fir(output_aa_fir, kAntiAliasTaps);
}

int VST_Plugin::host_latency() const {
    return host_latency_frames(convolution_latency(), half_rate_factor, audio_.half_rate_round_trip);
}

bool VST_Plugin::store_latency() {
    const int delay = host_latency();
    if (delay == getAeffect()->initialDelay) return false;
    setInitialDelay(delay);
    return true;
}

void VST_Plugin::init_delay() {
    try {
        struct Start {
            float delay_ms, width, mod_ms, mod_rate, feedback, feedback_opposite, wet, dry;
            int numerator, denominator;
        };
        const Start starts[3] = {{0.0f, 0.0f, 6.0f, 0.4f, 0.0f, 0.0f, 1.0f, 1.0f, 1, 4},
                                 {1500.0f, 0.0f, 5.0f, 0.1f, 0.2f, 0.2f, 0.5f, 1.0f, 4, 16},
                                 {2000.0f, 0.0f, 5.0f, 0.1f, 0.2f, 0.2f, 0.5f, 1.0f, 4, 16}};
        for (int s = 0; s < 3; ++s) {
            auto delay = std::make_unique<stereo_delay>(processing_rate);
            const Start& v = starts[s];
            for (int c = 0; c < 2; ++c) {
                if (s != 0) delay->set_delay_ms(v.delay_ms, c);
                delay->set_width(v.width, c);
                delay->set_delay_mod_ms(v.mod_ms, c);
                delay->set_delay_mod_rate_hz(v.mod_rate, c);
                delay->set_feedback(v.feedback, c);
                delay->set_feedback_opposite(v.feedback_opposite, c);
                delay->set_wet(v.wet, c);
                delay->set_dry(v.dry, c);
                delay->set_tempo(lines_.host_tempo, c);
                delay->set_num_den(v.numerator, v.denominator, c);
            }
            lines_.delays[static_cast<size_t>(s)] = std::move(delay);
        }
        delay_clipboard = std::make_unique<VST_Plugin_Program_Delay_Scratch>();
    } catch (const std::exception& e) {
        report(e.what(), ": \nSeen during stereo delay construction");
    }
}

void VST_Plugin::init_biquads() {
    for (int band = 0; band < kNumBands; ++band) {
        for (int c = 0; c < kNumIrChannels; ++c) {
            master_bands[band][c] = std::make_unique<biquad_filter_upsampling>();
            ir1_.bands[band][c] = std::make_unique<biquad_filter_upsampling>();
            ir2_.bands[band][c] = std::make_unique<biquad_filter_upsampling>();
        }
        update_master_filter_coeffs(band);
    }
    static constexpr int kRestrictions[kNumBands] = {1, 1, 2, 3, 3};
    for (int band = 0; band < kNumBands; ++band)
        for (int c = 0; c < kNumIrChannels; ++c)
            for (BandBank* bank : {&master_bands, &ir1_.bands, &ir2_.bands})
                (*bank)[band][c]->set_mode_restrict(kRestrictions[band]);
    // Configured once more within their limits: the first configuration above knew none, which
    // left the low bands in a mode they cannot take until the program was applied again.
    for (int band = 0; band < kNumBands; ++band)
        update_master_filter_coeffs(band);
}

void VST_Plugin::init_chorus() {
    for (auto& c : lines_.choruses) {
        c = std::make_unique<chorus>(kNumVstChannels, processing_rate);
        c->set_delay_ms(9.0f);
        c->set_width(0.75f);
        c->set_delay_mod_ms(5.0f);
        c->set_delay_mod_rate_hz(0.1f);
        c->set_feedback(0.2f);
        c->set_wet(0.5f);
        c->set_dry(1.0f);
    }
    chorus_clipboard = std::make_unique<VST_Plugin_Program_Chorus_Scratch>();
}

void VST_Plugin::default_wetness_check() {
    try {
        const int wet_lock = extract_data_from_registry_wet_lock();
        VST_Plugin_Program& first = program(0);
        if (wet_lock == 0) {
            first.set_float(VST_Plugin_Program::kLockedMix, current().get_parameter(kReverbMix1));
            first.set_parameter(kMixLock, 0.0f);
        } else if (wet_lock == 1) {
            first.set_float(VST_Plugin_Program::kLockedMix, 1.0f);
            first.set_parameter(kMixLock, 1.0f);
        }
        setParameter(kMixLock, first.get_parameter(kMixLock));
    } catch (const std::exception&) {
        // Without the preference the mix lock stays as the programs hold it.
    }
}

void VST_Plugin::setSampleRate(float rate) {
    if (!sample_rate_acceptable(rate)) {
        // A refused rate changes nothing: the previous rate stays in use.
        char rate_text[64];
        std::snprintf(rate_text, sizeof rate_text, "%g Hz", static_cast<double>(rate));
        report("Invalid sample rate reported: " + std::string(rate_text),
               ". The plug-in works at rates above 0 and below 192,001 Hz and goes on at its previous rate.");
        return;
    }
    // Whole, after any other rate change under way: two hosts' threads (or a host's and the
    // editor's) each leave every rate of their own, never a mix of the two.
    bool latency_changed = false;
    {
        platform::ScopedLock rates(rate_change_lock);
        latency_changed = set_up_for_rate(rate);
    }
    // Told after the release: a host may answer by calling the effect on this thread while
    // another of its threads waits in the effect (inside an editor call, for the rate lock).
    if (latency_changed) ioChanged();
}

bool VST_Plugin::set_up_for_rate(float rate) {
    host_rate = rate;
    try {
        const RateSetup setup = rate_setup(rate, rate_preference.load());
        configure_input_output_aa(setup.half_rate_factor);
        processing_rate = setup.processing_rate;
        AudioEffectX::setSampleRate(rate);
        ir_scale = setup.ir_scale;
        ir1_.reload_request = true;
        ir2_.reload_request = true;
        if (processing_enabled) reselect_current_program();
        // The choruses and delays take no part in the audio: one that cannot follow the rate
        // keeps no lines (and does nothing) until a later rate, without a word to the user.
        const auto line_rate = static_cast<float>(setup.processing_rate);
        for (auto& c : lines_.choruses) {
            try {
                if (c) c->set_sample_rate(line_rate);
            } catch (const std::runtime_error&) {
            }
        }
        for (auto& d : lines_.delays) {
            try {
                if (d) d->set_sample_rate(line_rate);
            } catch (const std::runtime_error&) {
            }
        }
        sample_rate_failed = false;
        // Last: a host told of the new delay may act on it at once, on a finished set-up.
        return store_latency();
    } catch (const std::exception& e) {
        // Silent blocks until a rate that works: the host may come back to one at any time.
        sample_rate_failed = true;
        report(e.what(), ": \nSeen during setSampleRate");
    }
    return false;
}

void VST_Plugin::configure_input_output_aa(int factor) {
    // Designed before the lock: the audio path waits only for the copy of the taps. At the full
    // rate the filters are not used, and keep their taps.
    const bool half = factor == 2;
    const std::array<float, kAntiAliasTaps> taps =
        half ? half_rate_anti_alias_taps(factor) : std::array<float, kAntiAliasTaps>{};
    const int round_trip = half ? half_rate_round_trip_frames(taps) : 0;
    platform::ScopedLock processing(processing_lock);
    if (half) {
        const float* channels[2] = {taps.data(), taps.data()};
        if (input_aa_fir) input_aa_fir->load_ir_data(channels, kAntiAliasTaps);
        if (output_aa_fir) output_aa_fir->load_ir_data(channels, kAntiAliasTaps);
        audio_.half_rate_round_trip = round_trip;
    }
    half_rate_factor = factor;
}

void VST_Plugin::suspend() {
    offline_waits_.release();
    AudioEffectX::suspend();
}

void VST_Plugin::close() {
    end_audio_calls();
    AudioEffectX::close();
}

// The host frees the effect once effClose returns: an audio call whose wait the close ends must
// have left it by then (a close from inside the call itself cannot wait for it).
void VST_Plugin::end_audio_calls() {
    offline_waits_.close();
    audio_calls_.wait_until_left();
}

void VST_Plugin::resume() {
    offline_waits_.rearm();
    silence_buffers();
    AudioEffectX::resume();
}

void VST_Plugin::setBlockSize(int32 size) {
    // One size change at a time, ordered with the rate changes: hosts set both from any thread.
    platform::ScopedLock sizes(rate_change_lock);
    AudioEffectX::setBlockSize(size);
}

bool VST_Plugin::setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) {
    if (!host.au_wrapper || input == nullptr || output == nullptr) return false;
    const bool in_mono = input->type == vst::kSpeakerArrMono && input->numChannels == 1;
    const bool in_stereo = input->type == vst::kSpeakerArrStereo && input->numChannels == 2;
    const bool out_mono = output->type == vst::kSpeakerArrMono && output->numChannels == 1;
    const bool out_stereo = output->type == vst::kSpeakerArrStereo && output->numChannels == 2;
    int format = -1;
    if (in_mono && out_mono) format = kChannelFormatMonoMono;
    if (in_mono && out_stereo) format = kChannelFormatMonoStereo;
    if (in_stereo && out_stereo) format = kChannelFormatStereo;
    if (format < 0) {
        deallocateArrangement(&input_arrangement);
        deallocateArrangement(&output_arrangement);
        allocateArrangement(&input_arrangement, kNumVstChannels);
        allocateArrangement(&output_arrangement, kNumVstChannels);
        return false;
    }
    channel_format = format;
    matchArrangement(&input_arrangement, input);
    matchArrangement(&output_arrangement, output);
    return true;
}

bool VST_Plugin::getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) {
    if (!host.au_wrapper) {
        AudioEffectX::getSpeakerArrangement(input, output);
        return false;
    }
    *input = input_arrangement;
    *output = output_arrangement;
    return true;
}

int32 VST_Plugin::getGetTailSize() {
    const float rate = getSampleRate();
    int tail = static_cast<int>(rate * 20.0f);
    if (processing_enabled) {
        const float t = (static_cast<float>(ir1_.length_ms) / 1000.0f) * rate;
        if (t > 0.0f && t < static_cast<float>(tail)) tail = static_cast<int>(t);
    }
    return tail;
}

bool VST_Plugin::getEffectName(char* name) {
    vst_strncpy(name, "Quorvellane Vesk", vst::kVstMaxEffectNameLen);
    return true;
}

bool VST_Plugin::getProductString(char* text) {
    vst_strncpy(text, "Quorvellane Vesk", vst::kVstMaxProductStrLen);
    return true;
}

bool VST_Plugin::getVendorString(char* text) {
    vst_strncpy(text, "Pallisandrex", vst::kVstMaxVendorStrLen);
    return true;
}

void VST_Plugin::report(const std::string& text, const char* context) {
    const std::string message = text + context;
    MessageBoxA(owner_handle, message.c_str(), kCaption, 0);
}

// The preparation under way stops at its next step, and a hand-over under way at the engine's
// next section (the engine is stopped first): closing waits for about one step of it.
void VST_Plugin::stop_ir_thread() {
    if (!ir_thread) return;
    ir_thread->trigger_kill();
    if (engine_1a) engine_1a->trigger_kill();
    ir_thread->join();
    ir_thread.reset();
}

// Shut-down: the editor's call under way ends and its window closes first, so that what a user
// chose in a file panel meanwhile is applied to the whole effect; then the error state is
// reported, every thread that exists is stopped and joined (also in the error state: their code
// is about to be unloaded), and everything is freed.
VST_Plugin::~VST_Plugin() {
    closeEditorForShutdown();
    if (!processing_enabled) {
        MessageBoxA(owner_handle,
                    "Detected error state on exit (exit error code 1), please report this to Pallisandrex "
                    "support via "
                    "the website",
                    kCaption, 0);
    } else {
        auto code = [&](int n) {
            const std::string text = "Detected error state on exit (exit error code " + std::to_string(n) +
                                     "), please report this to Pallisandrex support via the website";
            MessageBoxA(owner_handle, text.c_str(), kCaption, 0);
        };
        if (ir_thread && !ir_thread->get_running()) code(2);
        if (engine_1a && !engine_1a->get_running()) code(3);
    }
    processing_enabled = false;
    // A host that deletes without closing first: no offline wait outlasts the IR thread.
    end_audio_calls();
    try {
        stop_ir_thread();
        head_fir_a.reset();
        engine_1a.reset(); // stops and joins its worker
        head_fir_b.reset();
        input_aa_fir.reset();
        output_aa_fir.reset();
    } catch (const std::exception& e) {
        report(e.what(), ": \nSeen during destructor");
    }
    // The closed editor is the observer the IR thread told: it goes once no thread calls into
    // it any more, while the rest of the effect is still there.
    remove_editor();
    free_raw_ir_caches();
    free_aligned_memory();
    deallocateArrangement(&input_arrangement);
    deallocateArrangement(&output_arrangement);
}
