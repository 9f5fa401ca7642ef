// The effect against a fake host: start-up from the settings, host detection, latency,
// sample rates, speaker layouts, the error state and shut-down.
#include "support/effect_fixture.h"
#include "effect_probe.h"

#include "plugin/effect/effect_ir_thread.h"
#include "platform/prefs.h"
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using qvtest::EffectFixture;

// Each row stores a Latency setting and states what the effect must make of it. Trace "1000": it
// is rounded up to 1024, so the base block is 512, the reported initial delay is 1024, no head
// filters are made, and 1024 is written back.
TEST(EffectConstruction, LatencyTable) {
    struct Row {
        const char* stored;
        bool zero;
        int b, delay;
        // Head filters A and B are expected only in the zero-latency row.
        bool firs;
        int written_back;
    };
    const Row rows[] = {{"0", true, 128, 0, true, 0},
                        {"1024", false, 512, 1024, false, 1024},
                        {"1000", false, 512, 1024, false, 1024},
                        {"20000", false, 4096, 8192, false, 8192}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        EffectFixture f;
        f.set("Latency", row.stored);
        VST_Plugin& e = f.make();
        EXPECT_TRUE(qvtest::probe(e).processing_enabled);
        EXPECT_EQ(e.get_zero_latency_status(), row.zero);
        EXPECT_EQ(e.get_base_block_processing_length(), row.b);
        EXPECT_EQ(e.getAeffect()->initialDelay, row.delay);
        EXPECT_EQ(qvtest::probe(e).head_fir_a != nullptr, row.firs);
        EXPECT_EQ(qvtest::probe(e).head_fir_b != nullptr, row.firs);
        // The half-rate anti-alias filters exist in both modes.
        EXPECT_TRUE(qvtest::probe(e).input_aa_fir != nullptr);
        EXPECT_TRUE(qvtest::probe(e).output_aa_fir != nullptr);
        // A dry delay line exists only outside zero latency. Its length is two base blocks plus
        // kMaxFrames, and it starts writing two base blocks in. For "20000" that is 2 * 4096 =
        // 8192, the same as the reported initial delay.
        EXPECT_EQ(qvtest::probe(e).dry_delay.allocated(), !row.zero);
        if (!row.zero) {
            EXPECT_EQ(qvtest::probe(e).dry_delay_length, 2 * row.b + plugin::kMaxFrames);
            EXPECT_EQ(qvtest::probe(e).dry_delay_write, 2 * row.b);
        }
        EXPECT_TRUE(qvtest::probe(e).engine_1a != nullptr);
        // The setting is read back from the store, so a value that was not usable as stored, such
        // as "1000" or "20000", must come back as the value the effect chose.
        EXPECT_EQ(extract_data_from_registry_latency(), row.written_back);
    }
}

// The vendor string must match in full. "Adobe" with the same "Audition" product leaves program
// changes non-blocking, while the full company name sets the blocking flag.
TEST(EffectConstruction, IdentityAndHostDetection) {
    struct Row {
        const char* vendor;
        const char* product;
        bool blocks, au, rtas, live;
    };
    const Row rows[] = {{"Adobe Systems Incorporated", "Audition", true, false, false, false},
                        {"Adobe", "Audition", false, false, false, false},
                        {"NuEdge Development", "Symbiosis", false, true, false, false},
                        {"FXpansion", "Vst2Rtas2", false, false, true, false},
                        {"Ableton", "Live 11", false, false, false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.vendor);
        EffectFixture f;
        qvtest::fake_host().vendor = row.vendor;
        qvtest::fake_host().product = row.product;
        VST_Plugin& e = f.make();
        EXPECT_EQ(qvtest::probe(e).program_change_blocks_audio, row.blocks);
        EXPECT_EQ(qvtest::probe(e).host.au_wrapper, row.au);
        EXPECT_EQ(qvtest::probe(e).host.rtas_wrapper, row.rtas);
        EXPECT_EQ(qvtest::probe(e).host.live, row.live);
        // Only under the RTAS wrapper is there no owner handle and is the mono flag set. Every
        // other row expects a handle and no mono flag.
        EXPECT_EQ(qvtest::probe(e).owner_handle == nullptr, row.rtas);
        EXPECT_EQ((e.getAeffect()->flags & vst::effFlagsCanMono) != 0, row.rtas);
    }
    // A fresh fixture with the default host then checks the fixed values of the record.
    EffectFixture f;
    VST_Plugin& e = f.make();
    const AEffect& record = *e.getAeffect();
    EXPECT_EQ(record.uniqueID, vst::four_char_id('8', '3', '3', 'p'));
    EXPECT_EQ(record.numPrograms, 48);
    EXPECT_EQ(record.numParams, 101);
    EXPECT_EQ(record.numInputs, 2);
    EXPECT_EQ(record.numOutputs, 2);
    EXPECT_NE(record.flags & vst::effFlagsProgramChunks, 0);
    EXPECT_NE(record.flags & vst::effFlagsCanReplacing, 0);
    char text[80] = {};
    EXPECT_TRUE(e.getEffectName(text));
    EXPECT_STREQ(text, "Quorvellane Vesk");
    EXPECT_TRUE(e.getVendorString(text));
    EXPECT_STREQ(text, "Pallisandrex");
    EXPECT_EQ(e.getVendorVersion(), 1300);
    EXPECT_EQ(e.getPlugCategory(), vst::kPlugCategEffect);
    // No IR yet: the tail is 20 seconds at the host rate.
    EXPECT_EQ(e.getGetTailSize(), static_cast<int>(44100.0f * 20.0f));
    // The factory folder joins the folder list even without a factory bank.
    ASSERT_FALSE(qvtest::probe(e).folder_list.empty());
    // The factory entry is expected first in the list, and it ends with the placeholder file name
    // joined with forward slashes.
    EXPECT_NE(qvtest::probe(e).folder_list.front().find("Quorvellane Vesk/Factory/anyoldfile.wav"),
              std::string::npos);
}

TEST(EffectConstruction, BrowserFoldersJoinTheFolderListWithSlashes) {
    EffectFixture f;
    // Only BrowserDir3 points to a folder that exists, so the list holds the factory entry plus
    // this one. The missing BrowserDir4 folder adds nothing.
    const std::string folder = (f.dir().path() / "irs").string();
    std::filesystem::create_directories(folder);
    f.set("BrowserDir3", folder);
    f.set("BrowserDir4", (f.dir().path() / "missing").string());
    VST_Plugin& e = f.make();
    ASSERT_EQ(qvtest::probe(e).folder_list.size(), 2u);
    EXPECT_EQ(qvtest::probe(e).folder_list[1], folder + "/anyoldfile.wav");
}

// A pair is used as stored only when its range is accepted. Otherwise both bounds fall back to -50
// and 50, and that fallback is written back. For example, a positive minimum of 5 is refused even
// though 30 is a usable maximum.
TEST(EffectConstruction, IrGainRange) {
    struct Row {
        const char* minimum;
        const char* maximum;
        float min_used, max_used;
    };
    const Row rows[] = {{"0", "0", -50.0f, 50.0f},
                        {"-100", "100", -100.0f, 100.0f},
                        {"-20", "30", -20.0f, 30.0f},
                        {"5", "30", -50.0f, 50.0f},
                        // Not numbers, or beyond every range: the defaults, not 0 or -1.
                        {"-16000", "50", -50.0f, 50.0f},
                        {"abc", "50", -50.0f, 50.0f},
                        {"-50", "12abc", -50.0f, 50.0f}};
    for (const Row& row : rows) {
        EffectFixture f;
        f.set("IRGainMin", row.minimum);
        f.set("IRGainMax", row.maximum);
        VST_Plugin& e = f.make();
        // Exact float equality holds here because every expected bound is a whole number.
        EXPECT_EQ(qvtest::probe(e).ir_gain_min, row.min_used) << row.minimum;
        EXPECT_EQ(qvtest::probe(e).ir_gain_max, row.max_used) << row.maximum;
        EXPECT_EQ(extract_data_from_registry_int("IRGainMin"), static_cast<int>(row.min_used));
        EXPECT_EQ(extract_data_from_registry_int("IRGainMax"), static_cast<int>(row.max_used));
    }
}

// SRNorm "2" halves 96000. The factor becomes 2, the processing rate 48000, and the IR scale 44100
// / 48000, about 0.919.
TEST(EffectConstruction, SampleRates) {
    EffectFixture f;
    f.set("SRNorm", "2");
    VST_Plugin& e = f.make();
    e.setSampleRate(96000.0f);
    EXPECT_EQ(qvtest::probe(e).half_rate_factor, 2);
    EXPECT_EQ(e.get_vst_sample_rate(), 48000);
    EXPECT_FLOAT_EQ(qvtest::probe(e).ir_scale, 44100.0f / 48000.0f);
    EXPECT_TRUE(qvtest::probe(e).processing_enabled);
    e.setSampleRate(192000.0f);
    // At 192000 with the same preference, the processing rate checked below is 96000.
    EXPECT_EQ(e.getSampleRate(), 192000.0f);
    // Refused rates keep the previous one and processing on.
    for (float rate : {0.0f, -48000.0f, 192001.0f, std::nanf(""), INFINITY}) {
        // Clearing the sink makes the notice count belong to this rate alone.
        f.sink().clear();
        e.setSampleRate(rate);
        EXPECT_EQ(e.getSampleRate(), 192000.0f) << rate;
        EXPECT_EQ(e.get_vst_sample_rate(), 96000) << rate;
        EXPECT_TRUE(std::isfinite(qvtest::probe(e).ir_scale));
        EXPECT_TRUE(qvtest::probe(e).processing_enabled) << rate;
        EXPECT_EQ(f.messages_containing("Invalid sample rate reported"), 1) << rate;
    }
    e.setSampleRate(44100.0f);
    // 44100 is not halved, so the factor is 1 and the scale is exactly 1.
    EXPECT_EQ(qvtest::probe(e).half_rate_factor, 1);
    EXPECT_EQ(qvtest::probe(e).ir_scale, 1.0f);
}

TEST(EffectConstruction, SpeakerArrangements) {
    auto arrangement = [](int type, int channels) {
        VstSpeakerArrangement a;
        a.type = type;
        a.numChannels = channels;
        return a;
    };
    VstSpeakerArrangement mono = arrangement(vst::kSpeakerArrMono, 1);
    VstSpeakerArrangement stereo = arrangement(vst::kSpeakerArrStereo, 2);
    {
        // Under a host with no AU wrapper, every arrangement is refused, the format stays stereo,
        // and there is none to report back.
        EffectFixture f;
        VST_Plugin& e = f.make();
        EXPECT_FALSE(e.setSpeakerArrangement(&mono, &stereo));
        EXPECT_EQ(qvtest::probe(e).channel_format, plugin::kChannelFormatStereo);
        VstSpeakerArrangement* in = nullptr;
        VstSpeakerArrangement* out = nullptr;
        EXPECT_FALSE(e.getSpeakerArrangement(&in, &out));
    }
    EffectFixture f;
    // The Symbiosis host sets the AU wrapper flag, which lets the arrangement calls succeed.
    qvtest::fake_host().vendor = "NuEdge Development";
    qvtest::fake_host().product = "Symbiosis";
    VST_Plugin& e = f.make();
    EXPECT_TRUE(e.setSpeakerArrangement(&mono, &stereo));
    EXPECT_EQ(qvtest::probe(e).channel_format, plugin::kChannelFormatMonoStereo);
    EXPECT_FALSE(e.setSpeakerArrangement(&stereo, &mono)); // refused: the format stays
    EXPECT_EQ(qvtest::probe(e).channel_format, plugin::kChannelFormatMonoStereo);
    // Mono in with mono out is accepted, while stereo in with mono out was refused above.
    EXPECT_TRUE(e.setSpeakerArrangement(&mono, &mono));
    EXPECT_EQ(qvtest::probe(e).channel_format, plugin::kChannelFormatMonoMono);
    VstSpeakerArrangement* in = nullptr;
    VstSpeakerArrangement* out = nullptr;
    EXPECT_TRUE(e.getSpeakerArrangement(&in, &out));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->numChannels, 1);
    // Stereo in with stereo out returns the format to stereo.
    EXPECT_TRUE(e.setSpeakerArrangement(&stereo, &stereo));
    EXPECT_EQ(qvtest::probe(e).channel_format, plugin::kChannelFormatStereo);
    // A null input arrangement is refused.
    EXPECT_FALSE(e.setSpeakerArrangement(nullptr, &stereo));
}

// A setting missing from the preferences file takes its default, written back with a notice
// naming the file: the instance runs.
TEST(EffectConstruction, MissingSettingTakesItsDefault) {
    EffectFixture f;
    // Both settings are removed, so the effect must supply "0" for each and write it back.
    f.remove("WetLock");
    f.remove("Latency");
    VST_Plugin& e = f.make();
    EXPECT_TRUE(qvtest::probe(e).processing_enabled);
    // Exactly one notice names the preferences file.
    EXPECT_EQ(f.messages_containing(f.preferences_file()), 1);
    EXPECT_EQ(extract_data_from_registry_string("WetLock"), "0");
    EXPECT_EQ(extract_data_from_registry_string("Latency"), "0");
}

TEST(EffectConstruction, ErrorStateWritesSilenceAndShutsDownCleanly) {
    EffectFixture f;
    // The bundle path points nowhere, so construction ends in the error state instead of running.
    platform::set_bundle_path_override(
        [] { return std::string("/nonexistent/QuorvellaneVesk.vst/Contents/"); });
    VST_Plugin& e = f.make();
    EXPECT_FALSE(qvtest::probe(e).processing_enabled);
    EXPECT_EQ(f.messages_containing("Seen during constructor"), 1);
    // Processing writes silence, never the host's stale buffers; parameters are ignored.
    std::vector<float> in(64, 0.5f), left(64, 7.0f), right(64, 7.0f);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {left.data(), right.data()};
    e.processReplacing(ins, outs, 64);
    EXPECT_EQ(left, std::vector<float>(64, 0.0f));
    EXPECT_EQ(right, std::vector<float>(64, 0.0f));
    e.setParameter(plugin::kGain, 0.9f);
    // A parameter set in the error state reads back 0, not the 0.9 that was set.
    EXPECT_EQ(e.getParameter(plugin::kGain), 0.0f);
    f.sink().clear();
    f.destroy(); // joins every thread there is; a hang fails the test by its time-out
}

TEST(EffectConstruction, ShutDownOfARunningInstance) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    e.setSampleRate(48000.0f); // wakes the IR thread
    // The reload request gives the IR thread work under way as shut-down begins.
    e.setParameter(plugin::kCommandReloadIr1A, 0.0f);
    f.sink().clear();
    f.destroy();
    // No thread may report an exit error while the running instance is torn down.
    EXPECT_EQ(f.messages_containing("exit error code"), 0);
}

TEST(EffectConstruction, TheModulesFactoryMakesTheEffectWithItsEditor) {
    EffectFixture f;
    f.make();
    // The fixture builds the effect without the module's editor factory.
    EXPECT_EQ(f.effect().getEditor(), nullptr); // no factory, no editor
    f.destroy();
    // The module's entry point makes an instance with an editor. It sets the HasEditor flag, and
    // fromAeffect must map the record back to that same instance.
    AudioEffect* made = createEffectInstance(qvtest::fake_host_callback);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(AudioEffect::fromAeffect(made->getAeffect()), made);
    EXPECT_NE(made->getEditor(), nullptr);
    EXPECT_NE(made->getAeffect()->flags & vst::effFlagsHasEditor, 0);
    delete made;
}
