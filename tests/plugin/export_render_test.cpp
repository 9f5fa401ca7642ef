#include "platform/file_panels.h"
#include "platform/folders.h"
#include "plugin/ir_export.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>

#include <filesystem>
#include <sndfile.h>
#include <vector>

namespace {

using namespace plugin::render;

TEST(ExportNames, ExtensionAndPairNames) {
    const std::pair<const char*, const char*> names[] = {
        {"hall", "hall.wav"},     {"hall.aif", "hall.aif.wav"}, {"hall.WAV", "hall.WAV"},
        {"hall.wav", "hall.wav"}, {".wav", ".wav.wav"},         {"/x/Room.Wav", "/x/Room.Wav"},
    };
    for (const auto& [typed, saved] : names)
        EXPECT_EQ(with_wav_extension(typed), saved) << typed;

    const PairNames pair = true_stereo_names("/out/hall.wav");
    EXPECT_EQ(pair.left, "/out/hall_L.wav");
    EXPECT_EQ(pair.right, "/out/hall_R.wav");
    EXPECT_EQ(true_stereo_names("a.wa").left, ""); // under 5 characters: nothing

    // True stereo when either slot is neither exactly parallel (0) nor mono-to-stereo (1).
    EXPECT_FALSE(is_true_stereo_export(0.0f, 0.0f));
    EXPECT_FALSE(is_true_stereo_export(1.0f, 0.0f));
    EXPECT_TRUE(is_true_stereo_export(0.5f, 0.0f));
    EXPECT_TRUE(is_true_stereo_export(0.0f, 0.5f)); // IR2 in true stereo is enough
}

TEST(ExportNames, SavePanelAndOverwriteQuestions) {
    qvtest::TempDir dir;
    qvtest::ScopedScriptedSink sink;
    qvtest::ScopedScriptedPanels panel;
    const std::string desktop = dir.str() + "/Desktop/";
    platform::set_folder_root_override(platform::FolderRoot::Desktop, [desktop] { return desktop; });

    EXPECT_EQ(get_audio_file_name(false, nullptr), ""); // cancelled
    const auto requests = panel->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, platform::FilePanelRequest::Kind::Save);
    EXPECT_EQ(requests[0].extension, "wav");
    EXPECT_EQ(requests[0].title, "Save WAV File");

    panel->set_otherwise(dir.str() + "/hall");
    EXPECT_EQ(get_audio_file_name(false, nullptr), dir.str() + "/hall.wav");
    EXPECT_TRUE(sink->messages().empty()); // nothing to overwrite

    dir.write("hall.wav", "x");
    sink->answer_next(false);
    EXPECT_EQ(get_audio_file_name(false, nullptr), "");
    sink->answer_next(true);
    EXPECT_EQ(get_audio_file_name(false, nullptr), dir.str() + "/hall.wav");
    auto messages = sink->messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Overwrite file?");
    EXPECT_EQ(messages[0].caption, "Pallisandrex: Quorvellane Vesk");
    EXPECT_TRUE(messages[0].question);

    // True stereo: the pair is checked; the name comes back without "_L" / "_R".
    sink->clear();
    panel->set_otherwise(dir.str() + "/room.wav");
    EXPECT_EQ(get_audio_file_name(true, nullptr), dir.str() + "/room.wav");
    dir.write("room_R.wav", "x");
    sink->answer_next(false);
    EXPECT_EQ(get_audio_file_name(true, nullptr), "");
    messages = sink->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Overwrite true stereo files?");

    platform::set_folder_root_override(platform::FolderRoot::Desktop, nullptr);
}

TEST(ExportLength, CountsHostFramesWithPreDelayAndLatency) {
    // One second of IR at 96 kHz processed at half rate: a second of host frames, not half.
    Geometry half;
    half.host_rate = 96000.0;
    half.half_rate_factor = 2;
    half.ir_ms = 1000.0;
    half.pre_delay_frames = 4800; // 100 ms at the processing rate
    half.latency_frames = 2048;   // as reported: 2 x 512 at the half rate
    half.filter_frames = 36;
    const Length h = render_length(half);
    EXPECT_EQ(h.lead, 2048);
    EXPECT_EQ(h.kept, 96000 + 9600 + 36);

    Geometry full;
    full.host_rate = 44100.0;
    full.ir_ms = 500.0;
    full.pre_delay_frames = 441;
    full.latency_frames = 0; // zero latency
    const Length f = render_length(full);
    EXPECT_EQ(f.lead, 0);
    EXPECT_EQ(f.kept, 22050 + 441);

    full.ir_ms = 1.0e12; // no file that long
    EXPECT_THROW(render_length(full), std::runtime_error);
}

// A stand-in for the effect: latency, pre-delay, then a decaying response per route. In true
// stereo the right input answers with a different sign so that the two passes are told apart.
struct FakeEffect {
    int latency = 0;
    int pre_delay = 0;
    int tail = 0;
    int passes = 0;
    void operator()(float** in, float** out, int frames) {
        ++passes;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                out[c][i] = 0.0f;
        for (int i = 0; i < frames; ++i) {
            const float l = in[0][i], r = in[1][i];
            if (l == 0.0f && r == 0.0f) continue;
            for (int k = 0; k < tail; ++k) {
                const int at = i + latency + pre_delay + k;
                if (at >= frames) break;
                const float decay = std::pow(0.999f, static_cast<float>(k));
                out[0][at] += 0.25f * decay * (l - r);
                out[1][at] += 0.125f * decay * (l + r);
            }
        }
    }
};

TEST(ExportRender, DropsTheLatencyKeepsTheTailAndNormalises) {
    FakeEffect effect{256, 100, 3000};
    Geometry g;
    g.host_rate = 48000.0;
    g.ir_ms = 3000.0 / 48.0; // the IR: 3,000 frames
    g.pre_delay_frames = 100;
    g.latency_frames = 256;
    ImpulseRender render(render_length(g), false);
    render.run([&](float** in, float** out, int n) { effect(in, out, n); });
    EXPECT_EQ(effect.passes, 1);
    ASSERT_EQ(render.frames(), 3100);
    EXPECT_EQ(render.output(0)[99], 0.0f);
    EXPECT_FLOAT_EQ(render.output(0)[100], 0.0f);       // both inputs: l - r = 0
    EXPECT_FLOAT_EQ(render.output(1)[100], 1.0f);       // the common peak scaled to 1
    EXPECT_GT(std::fabs(render.output(1)[3099]), 0.0f); // the last tail frame is in the file
}

TEST(ExportRender, TrueStereoRunsTwoPassesIntoTwoPairs) {
    FakeEffect effect{0, 0, 100};
    ImpulseRender render({0, 200}, true);
    render.run([&](float** in, float** out, int n) { effect(in, out, n); });
    EXPECT_EQ(effect.passes, 2);
    // Left input alone: outputs 0 and 1; right input alone: outputs 2 and 3, each pair by its
    // own peak.
    EXPECT_FLOAT_EQ(render.output(0)[0], 1.0f);
    EXPECT_FLOAT_EQ(render.output(1)[0], 0.5f);
    EXPECT_FLOAT_EQ(render.output(2)[0], -1.0f);
    EXPECT_FLOAT_EQ(render.output(3)[0], 0.5f);
}

struct WavInfo {
    int rate = 0, channels = 0;
    long frames = 0;
    std::vector<float> samples;
};

WavInfo read_wav(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    WavInfo out{info.samplerate, info.channels, static_cast<long>(info.frames), {}};
    out.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, out.samples.data(), info.frames);
    sf_close(file);
    return out;
}

TEST(ExportRender, WritesAtTheHostRateLeftAndRightFiles) {
    qvtest::TempDir dir;
    FakeEffect effect{0, 0, 50};
    ImpulseRender stereo({0, 64}, true);
    stereo.run([&](float** in, float** out, int n) { effect(in, out, n); });
    write_render(dir.str() + "/hall.wav", stereo, 96000);
    const WavInfo left = read_wav(dir.str() + "/hall_L.wav");
    const WavInfo right = read_wav(dir.str() + "/hall_R.wav");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "hall.wav"));
    EXPECT_EQ(left.rate, 96000);
    EXPECT_EQ(left.channels, 2);
    EXPECT_EQ(left.frames, 64);
    ASSERT_EQ(right.frames, 64);
    EXPECT_FLOAT_EQ(left.samples[0], 1.0f);   // left input to left output
    EXPECT_FLOAT_EQ(right.samples[0], -1.0f); // right input to left output

    ImpulseRender plain({0, 64}, false);
    plain.run([&](float** in, float** out, int n) { effect(in, out, n); });
    write_render(dir.str() + "/plain.wav", plain, 44100);
    const WavInfo one = read_wav(dir.str() + "/plain.wav");
    EXPECT_EQ(one.rate, 44100);
    EXPECT_EQ(one.frames, 64);
}

TEST(SequentialBank, StepsThroughTheFoldersAudioFilesByByteOrder) {
    qvtest::TempDir dir;
    for (const char* name : {"a.wav", "B.wav", "c.flac", "notes.txt", "d.AIFF"})
        dir.write(name, "x");
    const std::string f = dir.str() + "/";
    std::filesystem::create_directory(f + "b.wav");             // a folder: it would load nothing
    EXPECT_EQ(step_audio_file(f + "B.wav", true), f + "a.wav"); // upper case first
    EXPECT_EQ(step_audio_file(f + "a.wav", true), f + "c.flac");
    EXPECT_EQ(step_audio_file(f + "c.flac", true), f + "d.AIFF");
    EXPECT_EQ(step_audio_file(f + "d.AIFF", true), ""); // no wrap-around
    EXPECT_EQ(step_audio_file(f + "B.wav", false), "");
    EXPECT_EQ(step_audio_file(f + "a.wav", false), f + "B.wav");
    EXPECT_EQ(step_audio_file(f + "notes.txt", true), "");
    EXPECT_EQ(step_audio_file(f + "missing/x.wav", true), "");
    EXPECT_EQ(step_audio_file("", true), "");
}

} // namespace
