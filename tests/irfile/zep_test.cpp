/*
 * Tests loading of four-channel .zep filter files into an irfile::InMemoryIr. Each test builds a
 * file image with irgen, writes it into the fixture's temporary folder and loads it at a host
 * rate, while a scripted sink catches whatever the loader tells the user. Stored values are
 * scrambled and must come back unscrambled, resampled when the host rate differs, and levelled by
 * the normalisation argument. Each malformed case tested ends in the default IR (131,072 samples
 * in a 262,144 buffer) with one message, while a missing file or empty path gives that default
 * with no message. A load into an IR that already holds an array is refused and leaves it
 * untouched.
 */
#include "irfile/zep.h"
#include "test_support.h"
#include "tools/irgen/irgen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Caption every loader message must carry; load checks each message against it.
constexpr const char* kCaption = "Ombrevault: ZEPHTp";

// A four-channel filter whose values tell channel and frame apart.
std::vector<double> filter_values(int frames) {
    // Values are interleaved frame by frame, four per frame, and the size is multiplied in
    // std::size_t so a large frame count cannot overflow int. Channel c has amplitude (c + 1) *
    // 0.1 and phase c, so frame 0 holds 0, 0.2·sin 1, 0.3·sin 2 and 0.4·sin 3, each decaying with
    // the frame index.
    std::vector<double> values(static_cast<std::size_t>(frames) * 4);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 4; ++c)
            values[i * 4 + c] = (c + 1) * 0.1 * std::sin(0.01 * i + c) * std::exp(-i / 500.0);
    return values;
}

// What one load left behind: the loader's result, the IR it filled, and the text of each message
// in the order it arrived.
struct ZepLoad {
    bool ok;
    irfile::InMemoryIr ir;
    std::vector<std::string> texts;
};

class ZepTest : public ::testing::Test {
  protected:
    std::string write(const std::vector<unsigned char>& bytes, const std::string& name = "f.zep") {
        const std::string path = (dir.path() / name).string();
        irgen::write_bytes(path, bytes);
        return path;
    }
    // The sink lives only for this call, so texts holds exactly the messages of this load; a
    // caption other than kCaption fails the test without stopping it.
    ZepLoad load(const std::string& path, int host_rate, float normalisation = 1.0f) {
        qvtest::ScopedScriptedSink sink;
        ZepLoad out;
        out.ok = irfile::load_binary_zep_into_unallocated_memory(path, out.ir, host_rate, normalisation);
        for (const auto& m : sink->messages()) {
            EXPECT_EQ(m.caption, kCaption);
            out.texts.push_back(m.text);
        }
        return out;
    }
    qvtest::TempDir dir;
};

TEST(ZepOrder, ScrambleAndUnscrambleUndoEachOther) {
    // The round trip must hold for every size, including 0, 1 and 2 frames, but scrambling is
    // required to change the data only from 7 frames on.
    for (int frames : {0, 1, 2, 7, 1000}) {
        std::vector<float> data(static_cast<std::size_t>(frames) * 4);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<float>(i);
        std::vector<float> work = data;
        // Planar layout: channel c is the c-th block of frames floats in work, so the four
        // pointers cover the whole vector with no gaps.
        float* channels[4];
        for (int c = 0; c < 4; ++c)
            channels[c] = work.data() + static_cast<std::size_t>(c) * frames;
        irfile::scramble_multichannel(channels, frames, 0.75);
        if (frames >= 7) {
            EXPECT_NE(work, data);
        }
        irfile::unscramble_multichannel(channels, frames, 0.75);
        EXPECT_EQ(work, data) << frames;
    }
    const std::vector<double> values = {0.5, -0.75, 0.75, 0.0, -0.0};
    // The seed expected here is 0.75, neither -0.75 nor the first value.
    EXPECT_EQ(irfile::zep_reorder_seed(values), 0.75);
    // EXPECT_EQ cannot tell 0.0 from -0.0, so the sign bit is checked: a lone -0.0 must give a
    // seed of positive zero.
    EXPECT_TRUE(std::signbit(irfile::zep_reorder_seed(std::vector<double>{-0.0})) == false);
}

TEST_F(ZepTest, RoundTripAtTheHostRate) {
    const int frames = 3000;
    const auto values = filter_values(frames);
    const auto image = irgen::zep_image(48000, values);
    // Stored scrambled: the first frame as stored is not the filter's.
    const auto plain = irgen::zep_raw_image(48000, static_cast<double>(values.size()), 64, values);
    // Equal sizes with different bytes: the two images differ in the stored values, not in their
    // length.
    EXPECT_NE(image, plain);
    EXPECT_EQ(image.size(), plain.size());
    const ZepLoad got = load(write(image), 48000);
    ASSERT_TRUE(got.ok);
    EXPECT_TRUE(got.texts.empty());
    EXPECT_EQ(got.ir.sample_rate, 48000);
    EXPECT_EQ(got.ir.ir_length, 22050); // at least 22,050
    EXPECT_EQ(got.ir.buffer_length, 48000);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(got.ir.channel(c)[i], static_cast<float>(values[i * 4 + c])) << c << " " << i;
    // The first frame past the filter reads zero: the buffer beyond the loaded values is
    // zero-filled.
    EXPECT_EQ(got.ir.channel(3)[frames], 0.0f);
}

TEST_F(ZepTest, LengthsAfterConversion) {
    struct Case {
        int file_rate, frames, host_rate, ir_length, buffer_length;
    };
    // Traces: 4,096 frames doubled from 48 kHz to 96 kHz give 8,192, which comes out as 22,050;
    // 44,100 doubled give 88,200; 2,000 frames times 24 give 48,000; 1,000 frames at 192 kHz
    // shrink to about 230, again 22,050. Each expected buffer_length equals the larger of the two
    // rates or twice ir_length, whichever is greatest, e.g. 176,400 = 2 × 88,200.
    const Case cases[] = {
        {48000, 4096, 96000, 22050, 96000},   // B1 8,192, B2 44,100
        {48000, 44100, 96000, 88200, 176400}, // upsampled tail kept
        {8000, 2000, 192000, 48000, 192000},  // the largest ratio stays inside the buffer
        {192000, 1000, 44100, 22050, 192000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file_rate << " -> " << c.host_rate);
        const ZepLoad got = load(write(irgen::zep_image(c.file_rate, filter_values(c.frames))), c.host_rate);
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.ir.ir_length, c.ir_length);
        EXPECT_EQ(got.ir.buffer_length, c.buffer_length);
        // sample_rate keeps the file's rate even after conversion to the host rate.
        EXPECT_EQ(got.ir.sample_rate, c.file_rate);
    }
}

// A read that only judges the filter (the host tool's) takes it at its own rate: nothing is
// converted, and the IR holds the filter's values as stored.
TEST_F(ZepTest, AReadAtTheFilesOwnRateConvertsNothing) {
    const int frames = 30000;
    const auto values = filter_values(frames);
    qvtest::ScopedScriptedSink sink;
    irfile::InMemoryIr ir;
    // kFilesOwnRate asks for no conversion; this call reports an IrRead with an outcome and a text
    // instead of a bool.
    const irfile::IrRead read = irfile::read_binary_zep_into_unallocated_memory(
        write(irgen::zep_image(96000, values)), ir, irfile::kFilesOwnRate, 1.0f);
    EXPECT_EQ(read.outcome, irfile::IrRead::Outcome::loaded) << read.text;
    EXPECT_TRUE(sink->messages().empty());
    EXPECT_EQ(ir.sample_rate, 96000);
    EXPECT_EQ(ir.ir_length, frames);
    // Every 97th frame is enough to catch a wrong channel order or a shifted frame.
    for (int i = 0; i < frames; i += 97)
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(ir.channel(c)[i], static_cast<float>(values[i * 4 + c])) << c << " " << i;
}

TEST_F(ZepTest, RateNormalisationLevelsBy44100OverTheHostRate) {
    const auto values = filter_values(100);
    // With a normalisation of 0.0f the values come back scaled by 44,100 / 88,200 = 0.5; the file
    // is at the host rate, so nothing else alters them.
    const ZepLoad got = load(write(irgen::zep_image(88200, values)), 88200, 0.0f);
    ASSERT_TRUE(got.ok);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(got.ir.channel(1)[i], static_cast<float>(values[i * 4 + 1]) * 0.5f);
}

TEST_F(ZepTest, MalformedFilesEndInTheDefaultFilterIr) {
    const auto good = filter_values(64);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        std::string text; // "" loads
    };
    const std::string rate_text =
        "File loading error (zep parse error: unsupported sample rate). Setting default IR.";
    const std::string bits_text =
        "File loading error (zep parse error: bit depth not supported). Setting default IR.";
    const std::string length_text =
        "File loading error (zep parse error: invalid length). Setting default IR.";
    // An empty text means the file must load; any other text is the one message expected, followed
    // by the default IR.
    const std::vector<Case> cases = {
        {"192,000 Hz", irgen::zep_image(192000, good), ""},
        {"192,001 Hz", irgen::zep_raw_image(192001, 256, 64, good), rate_text},
        {"7,999.9 Hz", irgen::zep_raw_image(7999.9, 256, 64, good), rate_text},
        {"NaN rate", irgen::zep_raw_image(nan, 256, 64, good), rate_text},
        {"huge rate", irgen::zep_raw_image(1e300, 256, 64, good), rate_text},
        {"32 bits", irgen::zep_raw_image(48000, 256, 32, good), bits_text},
        {"NaN bits", irgen::zep_raw_image(48000, 256, nan, good), bits_text},
        {"negative count", irgen::zep_raw_image(48000, -8, 64, good), length_text},
        {"NaN count", irgen::zep_raw_image(48000, nan, 64, good), length_text},
        // A count is believed only as far as the file holds values (a longer filter than
        // the limit would need a file of over 300 MB).
        {"count asks for gigabytes", irgen::zep_raw_image(48000, 1e12, 64, good), ""},
        {"count at the limit", irgen::zep_raw_image(48000, 4.0 * 10'584'000, 64, good), ""},
        {"count beyond the values present", irgen::zep_raw_image(48000, 4000, 64, good), ""},
        // No values load as the default filter, which the user is told (the text names the file).
        {"header only", irgen::zep_raw_image(48000, 0, 64, {}), "holds no values). Setting default IR."},
        {"fewer values than one frame", irgen::zep_raw_image(48000, 3, 64, {0.5, 0.5, 0.5}),
         "holds no values). Setting default IR."},
        {"31 bytes", std::vector<unsigned char>(31, 0),
         "File loading error (zep parse error: header incomplete). Setting default IR."},
        {"empty", {}, "File loading error (zep parse error: header incomplete). Setting default IR."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZepLoad got = load(write(c.bytes), 48000);
        // Every case, loaded or not, leaves an allocated IR.
        ASSERT_TRUE(got.ir.allocated());
        if (c.text.empty()) {
            EXPECT_TRUE(got.ok);
            EXPECT_TRUE(got.texts.empty());
            EXPECT_GE(got.ir.ir_length, 22050);
        } else {
            EXPECT_FALSE(got.ok);
            ASSERT_EQ(got.texts.size(), 1u);
            const std::string& text = got.texts[0];
            // Either an exact match, or, for the no-values cases, a text that names the .zep file
            // and ends with the expected words, since the path varies.
            EXPECT_TRUE(text == c.text ||
                        (text.find(".zep holds no values") != std::string::npos && text.ends_with(c.text)))
                << text;
            // The default IR: 131,072 samples in a 262,144 buffer.
            EXPECT_EQ(got.ir.buffer_length, 262144);
            EXPECT_EQ(got.ir.ir_length, 131072);
        }
    }
}

// Under the frame limit a filter at a low rate may last far longer than the longest IR: one of
// 240 s is refused before anything is sized.
TEST_F(ZepTest, AFilterLastingAsLongAsTheLongestIrIsRefused) {
    constexpr int kRate = 8000;
    // 4 × 240 × 8,000 = 7,680,000 values, i.e. 1,920,000 frames: fewer than the count accepted
    // above, yet 240 s long at 8 kHz.
    const std::vector<double> values(std::size_t{4} * 240 * kRate, 0.01);
    const ZepLoad got =
        load(write(irgen::zep_raw_image(kRate, static_cast<double>(values.size()), 64, values)), kRate);
    EXPECT_FALSE(got.ok);
    ASSERT_EQ(got.texts.size(), 1u);
    EXPECT_EQ(got.texts[0],
              "File loading error (zep parse error: impulse response too long). Setting default IR.");
    EXPECT_EQ(got.ir.ir_length, 131072); // the default filter
}

TEST_F(ZepTest, MissingFileFailsQuietlyAndAHeldIrIsLeftAlone) {
    ZepLoad missing = load((dir.path() / "none.zep").string(), 48000);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.texts.empty());
    // A missing file gives no message, yet the default IR is still allocated.
    EXPECT_EQ(missing.ir.buffer_length, 262144);
    EXPECT_EQ(missing.ir.ir_length, 131072);
    const ZepLoad empty_path = load("", 48000);
    EXPECT_FALSE(empty_path.ok);
    EXPECT_TRUE(empty_path.texts.empty());

    // Called again with the array a failed call left behind.
    qvtest::ScopedScriptedSink sink;
    irfile::InMemoryIr& held = missing.ir;
    const float* before = held.channel(0);
    // The loader takes only an IR without an array; given the default left by the failed load, it
    // refuses with message 5.1.
    EXPECT_FALSE(irfile::load_binary_zep_into_unallocated_memory(
        write(irgen::zep_image(48000, filter_values(8))), held, 48000, 1.0f));
    ASSERT_EQ(sink->messages().size(), 1u);
    EXPECT_EQ(sink->messages()[0].text,
              "File loading error (zep parse error 5.1: expected free memory). Setting default IR.");
    // Nothing is reallocated or resized: the same array and lengths remain.
    EXPECT_EQ(held.channel(0), before);
    EXPECT_EQ(held.buffer_length, 262144);
    EXPECT_EQ(held.ir_length, 131072);
}

} // namespace
