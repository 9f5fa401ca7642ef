/*
 * Checks WIR support: the in-memory file callbacks that serve a byte image, the patch that turns a
 * WIR header into a 32-bit RIFF WAVE one, and loading WIR files as files A and B through the
 * common audio loader. It also covers the default IR given for malformed images and the
 * header-only stats read. load_texts captures the notices the loader raises while it fills an
 * InMemoryIr, so each case can check both the IR and its messages.
 */
#include "irfile/audio_loader.h"
#include "irfile/wir.h"
#include "test_support.h"
#include "tools/irgen/irgen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

// Loads a and b at a 48 kHz host rate with a scripted sink in place, and returns the texts of the
// notices raised, in order.
std::vector<std::string> load_texts(const std::string& a, const std::string& b, irfile::InMemoryIr& ir) {
    qvtest::ScopedScriptedSink sink;
    irfile::load_libsndfile_into_unallocated_memory(a, b, ir, 48000);
    std::vector<std::string> texts;
    for (const auto& m : sink->messages())
        texts.push_back(m.text);
    return texts;
}

TEST(VirtualFile, ReadsAndSeeksStayWithinTheImage) {
    const unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The second field is the length reported and the last is the bytes held; here the two agree.
    irfile::virtual_file file{bytes, 10, 0, 10};
    unsigned char out[16] = {};
    EXPECT_EQ(irfile::virtual_file_get_length(&file), 10);
    EXPECT_EQ(irfile::virtual_file_seek(-4, SEEK_END, &file), 6);
    EXPECT_EQ(irfile::virtual_file_read(out, 16, &file), 4); // only what remains
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[3], 9);
    EXPECT_EQ(irfile::virtual_file_read(out, 16, &file), 0); // at the end
    // Targets outside 0..length are clamped rather than refused: -20 from 10 gives 0, and 50 gives
    // 10.
    EXPECT_EQ(irfile::virtual_file_seek(-20, SEEK_CUR, &file), 0);
    EXPECT_EQ(irfile::virtual_file_seek(50, SEEK_SET, &file), 10);
    EXPECT_EQ(irfile::virtual_file_seek(3, 12345, &file), 10); // unknown whence: stays
    EXPECT_EQ(irfile::virtual_file_tell(&file), 10);
    // A target past what an offset can hold is refused, not wrapped: the position stays.
    EXPECT_EQ(irfile::virtual_file_seek(std::numeric_limits<sf_count_t>::max(), SEEK_CUR, &file), -1);
    EXPECT_EQ(irfile::virtual_file_tell(&file), 10);
    EXPECT_EQ(irfile::virtual_file_write(out, 4, &file), 0);

    // Reported longer than held: reads stop at the bytes held.
    irfile::virtual_file header{bytes, 1000, 0, 10};
    EXPECT_EQ(irfile::virtual_file_seek(8, SEEK_SET, &header), 8);
    EXPECT_EQ(irfile::virtual_file_read(out, 16, &header), 2);
    // Seeks reach as far as the reported length even past the bytes held, and reads from there
    // return nothing.
    EXPECT_EQ(irfile::virtual_file_seek(500, SEEK_SET, &header), 500);
    EXPECT_EQ(irfile::virtual_file_read(out, 16, &header), 0);

    irfile::virtual_file empty{};
    EXPECT_EQ(irfile::virtual_file_read(out, 16, &empty), 0);
}

TEST(WirHeader, PatchedIntoA32BitRiffWaveHeader) {
    std::vector<unsigned char> image = irgen::wir_image(44100, 2, {0.1f, 0.2f});
    irfile::modify_wir_data_header(image.data(), image.size());
    EXPECT_EQ(std::memcmp(image.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(image.data() + 8, "WAVE", 4), 0);
    // Offset 34 of a canonical WAV header holds the bits per sample, here set to 32.
    EXPECT_EQ(image[34], 32);
    std::vector<unsigned char> tiny(34, 0xAB);
    // A 34-byte buffer cannot reach offset 34, so it is left as it was.
    irfile::modify_wir_data_header(tiny.data(), tiny.size());
    EXPECT_EQ(tiny, std::vector<unsigned char>(34, 0xAB));
}

class WirFiles : public ::testing::Test {
  protected:
    std::string write(const std::string& name, const std::vector<unsigned char>& bytes) {
        const std::string path = (dir.path() / name).string();
        irgen::write_bytes(path, bytes);
        return path;
    }
    qvtest::TempDir dir;
};

// The same content as file A and as file B arrives at the same level (0.01 of the stored
// values for both), and at the level a WAV file of that content gives.
TEST_F(WirFiles, LoadAsAAndBAtTheSameLevelAsTheirWavTwin) {
    const long frames = 500;
    const auto samples = irgen::ramps(2, frames);
    const std::string wir = write("x.wir", irgen::wir_image(48000, 2, samples));
    const std::string wir_b = write("y.WIR", irgen::wir_image(48000, 2, samples));
    irfile::InMemoryIr ir;
    ASSERT_TRUE(load_texts(wir, wir_b, ir).empty());
    EXPECT_EQ(ir.bit_depth, 32);
    EXPECT_EQ(ir.ir_length, frames);
    for (long i = 0; i < frames; ++i) {
        EXPECT_FLOAT_EQ(ir.channel(0)[i], irgen::ramp_sample(0, i, frames));
        EXPECT_FLOAT_EQ(ir.channel(1)[i], irgen::ramp_sample(1, i, frames));
        // Channels 2 and 3 come from file B, which holds the same content here, so they match A's
        // channels exactly.
        EXPECT_EQ(ir.channel(2)[i], ir.channel(0)[i]);
        EXPECT_EQ(ir.channel(3)[i], ir.channel(1)[i]);
    }
}

// A stereo B shorter than a quad A: B's channels hold only B's frames.
TEST_F(WirFiles, FileBCarriesNothingOfFileA) {
    const std::string a = write("a.wir", irgen::wir_image(48000, 4, irgen::ramps(4, 400)));
    const std::string b = write("b.wir", irgen::wir_image(48000, 2, irgen::ramps(2, 100)));
    irfile::InMemoryIr ir;
    ASSERT_TRUE(load_texts(a, b, ir).empty());
    // B's 100 frames fill channels 2 and 3 while A runs to 400 frames; the rest of those channels
    // stays zero rather than holding A's third and fourth channels.
    for (int i = 100; i < 400; ++i) {
        ASSERT_EQ(ir.channel(2)[i], 0.0f) << i;
        ASSERT_EQ(ir.channel(3)[i], 0.0f) << i;
    }
    EXPECT_FLOAT_EQ(ir.channel(2)[99], irgen::ramp_sample(0, 99, 100));
}

TEST_F(WirFiles, MalformedImagesEndInTheDefaultIr) {
    auto valid = irgen::wir_image(48000, 2, irgen::ramps(2, 64));
    auto changed = [&](std::size_t at, unsigned char value, std::size_t count = 1) {
        auto v = valid;
        std::fill(v.begin() + at, v.begin() + at + count, value);
        return v;
    };
    const std::string unknown = "File loading error (file a). Audio file could not be read (unknown format).";
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        std::string text; // "" loads
    };
    // A malformed image gives one notice and the default IR, a 96,000-frame buffer, which is two
    // seconds at the 48 kHz host rate. A data size bytes of all 0xFF is not an error, and only the
    // 64 frames present are loaded.
    const std::vector<Case> cases = {
        {"one byte", {0x42}, unknown},
        {"header only", std::vector<unsigned char>(valid.begin(), valid.begin() + 44),
         "File load error: invalid length reported. Setting default IR."},
        {"cut header", std::vector<unsigned char>(valid.begin(), valid.begin() + 30), unknown},
        {"zero channels", changed(22, 0), unknown},
        {"odd format tag", changed(20, 0x55), unknown},
        {"noise", std::vector<unsigned char>(300, 0xEE), unknown},
        {"data chunk claims 4 GB", changed(40, 0xFF, 4), ""}, // the 64 frames present load
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        irfile::InMemoryIr ir;
        const auto texts = load_texts(write("m.wir", c.bytes), "", ir);
        ASSERT_TRUE(ir.allocated());
        if (c.text.empty()) {
            EXPECT_TRUE(texts.empty());
            EXPECT_EQ(ir.ir_length, 64);
        } else {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0], c.text);
            EXPECT_EQ(ir.buffer_length, 96000);
        }
    }
}

TEST_F(WirFiles, StatsReportTheWholeFilesFramesFromItsHeader) {
    const std::string path = write("s.wir", irgen::wir_image(44100, 2, irgen::ramps(2, 12345)));
    SF_INFO info{};
    // The frame count comes from the header alone: 12345 stereo float frames at 44.1 kHz.
    ASSERT_EQ(irfile::populate_wir_sndfile_stats(path, &info), 0);
    EXPECT_EQ(info.frames, 12345);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);

    SF_INFO untouched{};
    untouched.frames = 77;
    // A .wav name and an empty .wir both give -1, a 43-byte .wir gives -4, and none of these calls
    // changes the SF_INFO.
    EXPECT_EQ(irfile::populate_wir_sndfile_stats(write("s.wav", {1, 2, 3}), &untouched), -1);
    EXPECT_EQ(irfile::populate_wir_sndfile_stats(write("e.wir", {}), &untouched), -1);
    EXPECT_EQ(
        irfile::populate_wir_sndfile_stats(write("short.wir", std::vector<unsigned char>(43, 1)), &untouched),
        -4);
    EXPECT_EQ(untouched.frames, 77);
}

} // namespace
