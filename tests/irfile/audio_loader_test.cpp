/*
 * Tests the loader that reads a pair of impulse-response files, A and B, through libsndfile into
 * an InMemoryIr at the host's rate. Each test writes generated ramp files into a temporary folder
 * and runs the loader through load, which captures the scripted notices. It then checks the notice
 * text and the IR's lengths, rate, bit depth and samples. The cases cover loads that end in
 * silence or the default IR, channel routing, rate conversion, length limits, a stop, non-finite
 * samples, a cut file B and the extension check.
 */
#include "irfile/audio_loader.h"
#include "platform/paths.h"
#include "test_support.h"
#include "tools/irgen/irgen.h"

#include <sndfile.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>

namespace {

using irfile::InMemoryIr;

// The caption that load requires on every notice the loader shows.
constexpr const char* kCaption = "Pallisandrex: Quorvellane Vesk";

// What one load left: the IR and the text of each notice shown during it, in order.
struct Loaded {
    InMemoryIr ir;
    std::vector<std::string> texts;
};

// Runs one load with a scripted sink in place, so notices are recorded rather than shown. An empty
// b means file A alone, and host_rate is the rate the IR is converted to.
Loaded load(const std::string& a, const std::string& b, int host_rate) {
    qvtest::ScopedScriptedSink sink;
    Loaded out;
    // With -7 in both fields, a test that reads another value knows the loader wrote it during
    // this load.
    out.ir.bit_depth = -7; // what the caller held before
    out.ir.sample_rate = -7;
    irfile::load_libsndfile_into_unallocated_memory(a, b, out.ir, host_rate);
    // The caption is checked here for every message, so the cases only compare texts.
    for (const auto& m : sink->messages()) {
        EXPECT_EQ(m.caption, kCaption);
        out.texts.push_back(m.text);
    }
    return out;
}

// Scans all four channels over the whole buffer_length, not just ir_length, so leftovers past the
// IR make it false; a buffer_length of 0 gives true.
bool all_zero(const InMemoryIr& ir) {
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < ir.buffer_length; ++i)
            if (ir.channel(c)[i] != 0.0f) return false;
    return true;
}

// ramps writes a file of irgen ramps under the fixture's folder and returns its path; by default
// that is a 48 kHz 32-bit float WAV.
class LoaderTest : public ::testing::Test {
  public:
    std::string ramps(const std::string& name, int channels, long frames, int rate = 48000,
                      int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
        const std::string path = (dir.path() / name).string();
        irgen::write_ramps(path, format, rate, channels, frames);
        return path;
    }

  protected:
    qvtest::TempDir dir;
};

// As the switch below checks them: Silence is an all-zero IR of 24 bits, Default an all-zero IR of
// any depth, and Loaded the file's samples at 32 bits.
enum class Outcome { Silence, Default, Loaded };

struct OutcomeCase {
    const char* name;
    // Builds a case's paths from the fixture, for ramps, and from a folder made fresh for that
    // case.
    std::function<std::pair<std::string, std::string>(LoaderTest&, qvtest::TempDir&)> files;
    std::string text; // "" for no notice
    Outcome outcome;
};

class LoaderOutcomes : public LoaderTest {};

TEST_F(LoaderOutcomes, EachCaseEndsInItsIrWithItsExactText) {
    constexpr int host = 48000;
    auto text_file = [](qvtest::TempDir& d, const char* name) {
        return d.write(name, "This is a text file and not audio, whatever its name says.\n").string();
    };
    const std::vector<OutcomeCase> cases = {
        {"empty pair",
         [](auto&, auto&) {
             return std::pair<std::string, std::string>{"", ""};
         },
         "", Outcome::Silence},
        {"missing A (B would fail loudly)",
         [&](auto&, auto& d) {
             // A missing file A ends in silence with no notice, so B, a text file that would raise
             // a notice if read, is never read.
             return std::pair{(d.path() / "none.wav").string(), text_file(d, "b.wav")};
         },
         "", Outcome::Silence},
        {"A a folder",
         [](auto&, auto& d) {
             // The case folder's own path given as file A.
             return std::pair{d.str(), std::string()};
         },
         "", Outcome::Silence},
        {"missing B",
         [](auto& t, auto& d) {
             // A valid A with a B that does not exist also ends in silent, quiet failure rather
             // than loading A alone.
             return std::pair{t.ramps("a.wav", 2, 100), (d.path() / "x.wav").string()};
         },
         "", Outcome::Silence},
        {"rates differ",
         [](auto& t, auto&) {
             // The notice names both rates, A's first; the pair ends in silence, not the default
             // IR.
             return std::pair{t.ramps("a.wav", 2, 100, 44100), t.ramps("b.wav", 2, 100, 48000)};
         },
         "File loading error, IR files A and B have different sample rates (44100 Hz and 48000 Hz). Setting "
         "silent IR.",
         Outcome::Silence},
        {"3 channels in A",
         [](auto& t, auto&) {
             // Three channels is none of 1, 2 or 4, so A is refused and the default IR is set.
             return std::pair{t.ramps("a.wav", 3, 100), std::string()};
         },
         "File loading error (file a). Only mono, stereo and quad files are supported.", Outcome::Default},
        {"3 channels in B",
         [](auto& t, auto&) {
             return std::pair{t.ramps("a.wav", 2, 100), t.ramps("b.wav", 3, 100)};
         },
         "File loading error (file b). Only mono, stereo and quad files are supported.", Outcome::Default},
        {"rate 7,999",
         [](auto& t, auto&) {
             // 7,999 and 200,001 are refused while 8,000 and 200,000 load, so both ends of the
             // accepted range are inclusive.
             return std::pair{t.ramps("a.wav", 1, 100, 7999), std::string()};
         },
         "File loading error, unsupported or invalid sample rate reported. Setting default IR.",
         Outcome::Default},
        {"rate 200,001",
         [](auto& t, auto&) {
             return std::pair{t.ramps("a.wav", 1, 100, 200001), std::string()};
         },
         "File loading error, unsupported or invalid sample rate reported. Setting default IR.",
         Outcome::Default},
        {"rate 8,000",
         [](auto& t, auto&) {
             return std::pair{t.ramps("a.wav", 1, 100, 8000), std::string()};
         },
         "", Outcome::Loaded},
        {"rate 200,000",
         [](auto& t, auto&) {
             return std::pair{t.ramps("a.wav", 1, 100, 200000), std::string()};
         },
         "", Outcome::Loaded},
        {"zero frames",
         [](auto& t, auto&) {
             // A header of zero frames is refused as an invalid length.
             return std::pair{t.ramps("a.wav", 2, 0), std::string()};
         },
         "File load error: invalid length reported. Setting default IR.", Outcome::Default},
        {"text named .wav",
         [&](auto&, auto& d) {
             // A text file with an audio name fails on its content; B's upper-case .WAV takes the
             // same path and names IRx-B.
             return std::pair{text_file(d, "a.wav"), std::string()};
         },
         "File loading error (IRx-A), unrecognised format. Setting default IR.", Outcome::Default},
        {"text named .wav as B",
         [&](auto& t, auto& d) {
             return std::pair{t.ramps("a.wav", 2, 100), text_file(d, "b.WAV")};
         },
         "File loading error (IRx-B), unrecognised format. Setting default IR.", Outcome::Default},
        {"empty .wir",
         [](auto&, auto& d) {
             // d.write with no content makes an empty .wir, which the WIR import refuses.
             return std::pair{d.write("a.wir").string(), std::string()};
         },
         "File loading error (IRx-A), WIR import found an unrecognised file. Setting default IR.",
         Outcome::Default},
        {"Sound Designer II, its resource fork in its AppleDouble companion",
         [](auto& t, auto&) {
             // The file writes and opens, but its notice explains why the format is refused on
             // Linux.
             return std::pair{t.ramps("a.sd2", 2, 100, 48000, SF_FORMAT_SD2 | SF_FORMAT_PCM_16),
                              std::string()};
         },
         "File loading error (IRx-A), Sound Designer II files cannot be read on Linux (their resource fork "
         "is "
         "not read); convert the file to WAV, AIFF or FLAC. Setting default IR.",
         Outcome::Default},
        {"text named .wir (refused by libsndfile)",
         [&](auto&, auto& d) {
             // Unlike the .wav case, a .WIR name gets a notice that names "file a" and
             // libsndfile's refusal.
             return std::pair{text_file(d, "a.WIR"), std::string()};
         },
         "File loading error (file a). Audio file could not be read (unknown format).", Outcome::Default},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir d;
        const auto [a, b] = c.files(*this, d);
        const Loaded got = load(a, b, host);
        if (c.text.empty()) {
            // gtest evaluates the streamed front() only when the check fails, and the list is
            // never empty then.
            EXPECT_TRUE(got.texts.empty()) << got.texts.front();
        } else {
            ASSERT_EQ(got.texts.size(), 1u);
            EXPECT_EQ(got.texts[0], c.text);
        }
        // Every outcome, failures included, leaves an allocated IR.
        ASSERT_TRUE(got.ir.allocated());
        switch (c.outcome) {
        case Outcome::Silence:
            // Silence and the default IR both last one second at the host's rate in a buffer twice
            // that: 48,000 and 96,000.
            EXPECT_EQ(got.ir.buffer_length, 2 * host);
            EXPECT_EQ(got.ir.ir_length, host);
            EXPECT_EQ(got.ir.bit_depth, 24);
            EXPECT_TRUE(all_zero(got.ir));
            break;
        case Outcome::Default:
            EXPECT_EQ(got.ir.buffer_length, 2 * host);
            EXPECT_EQ(got.ir.ir_length, host);
            EXPECT_TRUE(all_zero(got.ir));
            break;
        case Outcome::Loaded:
            EXPECT_FALSE(all_zero(got.ir));
            EXPECT_EQ(got.ir.bit_depth, 32);
            break;
        }
    }
}

TEST_F(LoaderTest, TooLongFailsBeforeAllocating) {
    // 10,584,000 frames is the first length refused, at any rate.
    const std::string path = ramps("long.wav", 1, 10'584'000, 96000, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    const Loaded got = load(path, "", 48000);
    ASSERT_EQ(got.texts.size(), 1u);
    EXPECT_EQ(
        got.texts[0],
        "File load error: impulse response too long (the longest is 240 s at 44.1 kHz). Setting default "
        "IR.");
    // The default IR's buffer is 2 x 48,000 at the host's rate, while sample_rate holds the 96 kHz
    // the loader read from the file's header.
    EXPECT_EQ(got.ir.buffer_length, 96000);
    EXPECT_EQ(got.ir.sample_rate, 96000); // kept from before the failure
    EXPECT_EQ(got.ir.bit_depth, 24);
}

// Under the frame limit a file at a low rate may last far longer than the longest IR (an 8 kHz
// file one frame under the limit lasts 22 minutes and takes gigabytes once converted to the
// host's rate): one that lasts 240 s or more is refused before anything is sized, as a file
// too large to open is; one a frame shorter still loads.
TEST_F(LoaderTest, AFileLastingAsLongAsTheLongestIrIsRefusedAtAnyRate) {
    constexpr int kRate = 8000;
    // 240 x 8,000 = 1,920,000 frames, far under the 10,584,000-frame limit, so only the duration
    // check can refuse these files.
    constexpr long kLongest = 240L * kRate;
    constexpr int kFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    struct Case {
        const char* name;
        long a_frames, b_frames;
        const char* refused; // the file named in the notice, none when it loads
    };
    // The refused file is named in the notice, and an A of normal length does not save a B that is
    // too long.
    const Case cases[] = {{"A a frame short of 240 s", kLongest - 1, 0, nullptr},
                          {"A of 240 s", kLongest, 0, "IRx-A"},
                          {"B of 240 s", 1000, kLongest, "IRx-B"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string a = ramps("a.wav", 1, c.a_frames, kRate, kFormat);
        const std::string b = c.b_frames > 0 ? ramps("b.wav", 1, c.b_frames, kRate, kFormat) : "";
        // The host's rate equals the files', so ir_length can be compared with the frame counts
        // directly.
        const Loaded got = load(a, b, kRate);
        if (c.refused == nullptr) {
            EXPECT_TRUE(got.texts.empty());
            EXPECT_EQ(got.ir.ir_length, c.a_frames);
            continue;
        }
        ASSERT_EQ(got.texts.size(), 1u);
        EXPECT_EQ(got.texts[0], std::string("File loading error (") + c.refused +
                                    "), the file is larger than the longest impulse response (240 s at "
                                    "44.1 kHz). Setting default IR.");
        // The default IR at a host rate of 8,000: a buffer of 16,000.
        EXPECT_EQ(got.ir.buffer_length, 2 * kRate); // the default IR
    }
}

// The effect closing stops a load under way: no notice, no fallback IR, nothing more read.
TEST_F(LoaderTest, AStopEndsTheLoadWithoutANotice) {
    const std::string path = ramps("a.wav", 2, 44100, 44100);
    // The flag is false before the call begins; the load must end by throwing Stopped, with no
    // fallback and no notice reaching the sink.
    const std::atomic<bool> running{false};
    qvtest::ScopedScriptedSink sink;
    InMemoryIr ir;
    EXPECT_THROW(irfile::load_libsndfile_into_unallocated_memory(path, "", ir, 48000, nullptr,
                                                                 vecops::StopRequest(running)),
                 vecops::Stopped);
    EXPECT_TRUE(sink->messages().empty());
}

// Channel routing: A fills channels 0-1, B channels 2-3; a quad A gives its first two
// channels, a quad B its last two. Files of different lengths: the IR lasts as long as the
// longer, and the shorter file's channels are silent after its own frames.
TEST_F(LoaderTest, RoutesMonoStereoAndQuadFilesIntoTheirChannels) {
    // A count of 0 channels means no file on that side: an empty path.
    struct Case {
        int a_channels, b_channels;
        int expect[4]; // the source channel of each IR channel (-1: silent)
        long a_frames = 300, b_frames = 300;
    };
    // The last four: B longer, B shorter, B longer than a buffer sized for A would hold, and A
    // longer by as much.
    const Case cases[] = {
        {1, 0, {0, 0, -1, -1}},
        {2, 0, {0, 1, -1, -1}},
        {4, 0, {0, 1, -1, -1}},
        {1, 1, {0, 0, 0, 0}},
        {2, 2, {0, 1, 0, 1}},
        {4, 4, {0, 1, 2, 3}},
        {0, 2, {-1, -1, 0, 1}},
        {2, 4, {0, 1, 2, 3}},
        {2, 2, {0, 1, 0, 1}, 300, 700},
        {4, 1, {0, 1, 0, 0}, 700, 300},
        {1, 4, {0, 0, 2, 3}, 300, 120000},
        {2, 2, {0, 1, 0, 1}, 120000, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "A " << c.a_channels << " x " << c.a_frames << ", B "
                                        << c.b_channels << " x " << c.b_frames);
        const std::string a = c.a_channels ? ramps("a.wav", c.a_channels, c.a_frames) : "";
        const std::string b = c.b_channels ? ramps("b.wav", c.b_channels, c.b_frames) : "";
        const Loaded got = load(a, b, 48000);
        ASSERT_TRUE(got.texts.empty());
        // A missing file counts as 0 frames, so the IR lasts as long as the file that is there.
        const long a_frames = c.a_channels ? c.a_frames : 0, b_frames = c.b_channels ? c.b_frames : 0;
        EXPECT_EQ(got.ir.ir_length, std::max(a_frames, b_frames)); // same rate: no conversion
        EXPECT_EQ(got.ir.sample_rate, 48000);
        for (int ch = 0; ch < 4; ++ch) {
            // Channels 0-1 follow A's length and 2-3 B's; each is silent after its own file's
            // frames.
            const long frames = ch < 2 ? a_frames : b_frames;
            // Ten frames past the IR's end are checked too, so anything left beyond ir_length
            // fails the case.
            for (long i = 0; i < std::max(a_frames, b_frames) + 10; ++i) {
                const float want =
                    c.expect[ch] < 0 || i >= frames ? 0.0f : irgen::ramp_sample(c.expect[ch], i, frames);
                ASSERT_EQ(got.ir.channel(ch)[i], want) << "channel " << ch << " frame " << i;
            }
        }
    }
}

TEST_F(LoaderTest, BitDepthFollowsBothFilesSubtypes) {
    struct Case {
        int a_format, b_format, depth;
    };
    // From these cases: 16 with 24 gives 16, 32 with float gives 32, and 32 with 24 gives 24,
    // while a pair holding an 8-bit or double subtype reports 24.
    const Case cases[] = {
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 24},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 16},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_32, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 32},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_32, SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 24},
        {SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 0, 24},
        {SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 0, 24},
        {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0, 16},
        {SF_FORMAT_FLAC | SF_FORMAT_PCM_24, SF_FORMAT_FLAC | SF_FORMAT_PCM_S8, 24},
        {SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 0, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a_format << " " << c.b_format);
        const char* ext_a = (c.a_format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV    ? "a.wav"
                            : (c.a_format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF ? "a.aiff"
                                                                                  : "a.flac";
        const std::string a = ramps(ext_a, 2, 200, 48000, c.a_format);
        const std::string b = c.b_format ? ramps("b.flac.wav", 2, 200, 48000, c.b_format) : "";
        const Loaded got = load(a, b, 48000);
        ASSERT_TRUE(got.texts.empty());
        EXPECT_EQ(got.ir.bit_depth, c.depth);
        // The samples arrive within the resolution of the coarser file.
        const float step = c.depth == 16 ? 1.0f / 32768 : 1.0f / 128;
        EXPECT_NEAR(got.ir.channel(1)[100], irgen::ramp_sample(1, 100, 200), step);
    }
}

TEST_F(LoaderTest, BufferAndIrLengthsAtTheHostRate) {
    struct Case {
        long frames;
        int file_rate, host_rate, buffer_length, ir_length;
        long b_frames = 0; // a file B of this length, none for 0
    };
    // ir_length is the longer file's duration in host frames: 44,100 frames at 44.1 kHz is 1 s, or
    // 96,000 at 96 kHz; 66,150 frames is 1.5 s, or 144,000.
    const Case cases[] = {
        {44100, 44100, 96000, 281536, 96000},
        {44100, 44100, 44100, 164761, 44100},
        {96000, 96000, 44100, 281536, 44100},
        // Sized and converted for the longer file of a pair.
        {44100, 44100, 96000, 353536, 144000, 66150},
        {66150, 44100, 96000, 353536, 144000, 44100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file_rate << " -> " << c.host_rate << ", B " << c.b_frames);
        const std::string a = ramps("a.wav", 1, c.frames, c.file_rate);
        const std::string b = c.b_frames > 0 ? ramps("b.wav", 2, c.b_frames, c.file_rate) : "";
        const Loaded got = load(a, b, c.host_rate);
        ASSERT_TRUE(got.texts.empty());
        EXPECT_EQ(got.ir.buffer_length, c.buffer_length);
        EXPECT_EQ(got.ir.ir_length, c.ir_length);
        // sample_rate keeps the file's rate even though the IR has been converted to the host's.
        EXPECT_EQ(got.ir.sample_rate, c.file_rate);
    }
}

TEST_F(LoaderTest, ConvertsToTheHostRateKeepingTheShape) {
    // A mono ramp at 24 kHz loaded at 48 kHz: the ramp stretches to twice the frames with the
    // resampler's gain of 0.98.
    const long frames = 2000;
    const Loaded got = load(ramps("a.wav", 1, frames, 24000), "", 48000);
    ASSERT_TRUE(got.texts.empty());
    EXPECT_EQ(got.ir.ir_length, 2 * frames);
    for (long j = 400; j < 3600; j += 97)
        EXPECT_NEAR(got.ir.channel(0)[j], 0.98f * 0.125f * (j / 2.0f + 1) / frames, 2e-4) << j;
    EXPECT_EQ(got.ir.channel(2)[1000], 0.0f); // B's channels untouched

    // With a stereo B half as long again, both files are converted over the longer's length:
    // B's ramps reach the end of the IR in channels 2 and 3, and A's channel is silent once past
    // its own frames and the filter's 128 input samples.
    const long b_frames = 3000;
    const Loaded pair = load(ramps("a.wav", 1, frames, 24000), ramps("b.wav", 2, b_frames, 24000), 48000);
    ASSERT_TRUE(pair.texts.empty());
    EXPECT_EQ(pair.ir.ir_length, 2 * b_frames);
    for (long j = 400; j < 2 * b_frames - 400; j += 97) {
        EXPECT_NEAR(pair.ir.channel(2)[j], 0.98f * 0.125f * (j / 2.0f + 1) / b_frames, 2e-4) << j;
        // B's second channel is the ramp scaled by -0.25, converted the same way over B's 3,000
        // frames.
        EXPECT_NEAR(pair.ir.channel(3)[j], -0.98f * 0.25f * (j / 2.0f + 1) / b_frames, 2e-4) << j;
    }
    // From 2 x (2,000 + 128) = 4,256 to past the IR's 6,000 frames, A's channel must be exactly
    // zero.
    for (long j = 2 * (frames + 128); j < 2 * b_frames + 100; ++j)
        ASSERT_EQ(pair.ir.channel(0)[j], 0.0f) << j;
    EXPECT_NEAR(pair.ir.channel(0)[1000], 0.98f * 0.125f * (1000 / 2.0f + 1) / frames, 2e-4);
}

// A read that only judges the files (the host tool's) takes them at their own rate: nothing is
// converted, and the IR holds the file's frames as they are.
TEST_F(LoaderTest, AReadAtTheFilesOwnRateConvertsNothing) {
    const long frames = 2000;
    qvtest::ScopedScriptedSink sink;
    InMemoryIr ir;
    // kFilesOwnRate skips conversion, so the samples compare exactly with the ramps the file was
    // written from.
    const irfile::IrRead read = irfile::read_libsndfile_into_unallocated_memory(
        ramps("a.wav", 2, frames, 24000), "", ir, irfile::kFilesOwnRate);
    EXPECT_EQ(read.outcome, irfile::IrRead::Outcome::loaded) << read.text;
    EXPECT_TRUE(sink->messages().empty());
    EXPECT_EQ(ir.sample_rate, 24000);
    EXPECT_EQ(ir.ir_length, frames);
    for (long j = 0; j < frames; j += 97)
        ASSERT_EQ(ir.channel(1)[j], irgen::ramp_sample(1, j, frames)) << j;
}

// NaN and both infinities become 0, while the finite samples around them pass through unchanged.
TEST_F(LoaderTest, NonFiniteSamplesAreLoadedAsZero) {
    std::vector<float> samples = {0.5f, std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(), -0.25f};
    const std::string path = (dir.path() / "nan.wav").string();
    irgen::write_audio(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, samples);
    const Loaded got = load(path, "", 48000);
    ASSERT_TRUE(got.texts.empty());
    const float want[] = {0.5f, 0.0f, 0.0f, 0.0f, -0.25f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(got.ir.channel(0)[i], want[i]) << i;
}

TEST(FilenameExtension, ComparesTheLastFourOrFiveCharactersWithoutCase) {
    struct Case {
        const char* path;
        const char* ext;
        bool match;
    };
    // The extension must end the path and follow at least one character: ".wir" alone, "flac"
    // without a dot and the inner .wir of "a.wir.wav" all fail.
    const Case cases[] = {{"a.WIR", ".wir", true},     {".wir", ".wir", false},    {"a.flac", ".flac", true},
                          {"x.FLAC", ".flac", true},   {"a.wav", ".wir", false},   {"", ".wav", false},
                          {"b.aiff", ".aiff", true},   {"/x/y.Zep", ".zep", true}, {"flac", ".flac", false},
                          {"a.wir.wav", ".wir", false}};
    for (const auto& c : cases)
        EXPECT_EQ(check_filename_extension(c.path, c.ext), c.match) << c.path;
}

} // namespace

namespace {

// File B comes up short of the frames its header reports (a cut FLAC file): channels 2 and 3
// hold what was read and zeros after it, never file A's samples left in the scratch buffer.
TEST_F(LoaderTest, AShortReadOfFileBLeavesItsChannelsSilentAfterTheFramesRead) {
    const long frames = 20000;
    const std::string a = ramps("a.wav", 4, frames);
    const std::string b = ramps("b.flac", 2, frames, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    // Cutting the FLAC file to half its bytes leaves a header that still reports 20,000 frames.
    std::filesystem::resize_file(b, std::filesystem::file_size(b) / 2);
    const Loaded got = load(a, b, 48000);
    ASSERT_TRUE(got.texts.empty()) << got.texts.front();
    // Counts the leading non-zero samples of channel 2, which relies on every frame read from the
    // ramp being non-zero.
    long read = 0;
    while (read < frames && got.ir.channel(2)[read] != 0.0f)
        ++read;
    ASSERT_GT(read, 0);
    ASSERT_LT(read, frames);
    for (long i = read; i < frames; ++i) {
        ASSERT_EQ(got.ir.channel(2)[i], 0.0f) << i;
        ASSERT_EQ(got.ir.channel(3)[i], 0.0f) << i;
    }
    // A's last sample is intact, so the short read of B did not disturb A's channels.
    EXPECT_EQ(got.ir.channel(0)[frames - 1], irgen::ramp_sample(0, frames - 1, frames));
}

} // namespace
