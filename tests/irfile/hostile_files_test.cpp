// Files an attacker or an unlucky user hands the IR readers: FIFOs in place of files, headers
// that claim more than the file holds, samples at the float limit, streams of unknown length.
#include "irfile/audio_loader.h"
#include "irfile/buffer_ops.h"
#include "irfile/wir.h"
#include "irfile/zep.h"
#include "test_support.h"
#include "tools/irgen/irgen.h"
#include "vecops/resampler.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

struct Loaded {
    irfile::InMemoryIr ir;
    std::vector<std::string> texts;
};

Loaded load_pair(const std::string& a, const std::string& b, int host_rate) {
    qvtest::ScopedScriptedSink sink;
    Loaded out;
    irfile::load_libsndfile_into_unallocated_memory(a, b, out.ir, host_rate);
    for (const auto& m : sink->messages())
        out.texts.push_back(m.text);
    return out;
}

Loaded load_zep(const std::string& path, int host_rate) {
    qvtest::ScopedScriptedSink sink;
    Loaded out;
    irfile::load_binary_zep_into_unallocated_memory(path, out.ir, host_rate, 1.0f);
    for (const auto& m : sink->messages())
        out.texts.push_back(m.text);
    return out;
}

bool all_finite(const irfile::InMemoryIr& ir) {
    for (int c = 0; c < irfile::kIrChannels; ++c)
        for (int i = 0; i < ir.buffer_length; ++i)
            if (!std::isfinite(ir.channel(c)[i])) return false;
    return true;
}

class HostileFiles : public ::testing::Test {
  protected:
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }
    qvtest::TempDir dir;
};

// A FIFO named like an IR never blocks a reader in open(): each loader refuses it at once.
TEST_F(HostileFiles, FifosAreRefusedWithoutBlocking) {
    for (const char* name : {"x.wav", "x.zep", "x.wir"}) {
        SCOPED_TRACE(name);
        const std::string fifo = path(name);
        qvtest::make_fifo(fifo);
        Loaded got;
        const bool returned = qvtest::returns_within(
            [&] { got = std::string(name) == "x.zep" ? load_zep(fifo, 48000) : load_pair(fifo, "", 48000); },
            10s, {fifo});
        EXPECT_TRUE(returned);
        EXPECT_TRUE(got.ir.allocated());
        irfile::SoundStream stream;
        SF_INFO info{};
        EXPECT_TRUE(qvtest::returns_within(
            [&] {
                EXPECT_NE(irfile::allocate_memory_load_wir_sndfile(fifo, stream), 0);
                EXPECT_NE(irfile::populate_wir_sndfile_stats(fifo, &info), 0);
            },
            10s, {fifo}));
    }
}

// A file libsndfile refuses leaves the stream's descriptor open until the stream lets it go,
// and closed once: a second close would close whatever the number names by then on another
// thread of the host.
TEST_F(HostileFiles, ARefusedFileIsClosedOnceByItsOwner) {
    const std::string text = path("notes.wav");
    std::ofstream(text) << "not audio";
    platform::ReadableFile file(text, 1 << 20);
    ASSERT_EQ(file.status(), platform::ReadableFile::Status::Opened);
    const int fd = file.descriptor();
    irfile::SoundStream stream;
    stream.open_file(std::move(file));
    EXPECT_FALSE(stream.is_open());
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "libsndfile closed the descriptor it refused";
    stream.close();
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

// A 32-byte ZEP whose header claims 42 million values sizes nothing from that claim: it holds
// none, which the user is told, and the default filter is loaded.
TEST_F(HostileFiles, ZepCountIsBelievedOnlyAsFarAsTheFileHoldsValues) {
    const std::string file = path("lying.zep");
    irgen::write_bytes(file, irgen::zep_raw_image(48000, 42335996, 64, {}));
    for (int host : {48000, 192000}) {
        const Loaded got = load_zep(file, host);
        ASSERT_EQ(got.texts.size(), 1u);
        EXPECT_NE(got.texts[0].find("holds no values"), std::string::npos);
        EXPECT_EQ(got.ir.buffer_length, 262144); // the default filter's
    }
    // Values present beyond a small count are ignored; fewer values than claimed load as held.
    irgen::write_bytes(file, irgen::zep_raw_image(48000, 1e9, 64, std::vector<double>(400, 0.25)));
    const Loaded got = load_zep(file, 48000);
    EXPECT_LE(got.ir.buffer_length, 48000);
}

// Samples at the float limit: the loader's conversion overshoots to inf, which must never
// reach the prepared IR.
TEST_F(HostileFiles, SamplesAtTheFloatLimitLoadFinite) {
    const std::string file = path("loud.wav");
    irgen::write_audio(file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, std::vector<float>(16, 3.0e38f));
    const Loaded got = load_pair(file, "", 48000);
    ASSERT_TRUE(got.ir.allocated());
    EXPECT_TRUE(all_finite(got.ir));

    // The resampler itself never hands back inf or NaN, whatever it is given.
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> buffer(4096, 0.0f);
    for (int i = 0; i < 16; ++i)
        buffer[i] = i % 2 ? inf : std::numeric_limits<float>::quiet_NaN();
    float* channels[1] = {buffer.data()};
    int length = 16;
    vecops::resample_audio_file_into_preallocated_memory(channels, 44100, 13230, 4096, length, 1);
    for (float x : buffer)
        ASSERT_TRUE(std::isfinite(x));

    std::vector<float> clip = {std::numeric_limits<float>::quiet_NaN(), 40000.0f, -40000.0f, 0.5f};
    float* clip_channels[1] = {clip.data()};
    irfile::clip_audio_file_into_preallocated_memory(clip_channels, 4, 1);
    EXPECT_EQ(clip, (std::vector<float>{0.0f, 1.0f, -1.0f, 0.5f}));
}

// Clears the total-samples field of a FLAC file's STREAMINFO, as a FLAC encoder writing to a
// pipe leaves it ("unknown").
void forget_flac_length(const std::string& file) {
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    char bytes[8];
    io.seekg(18);
    io.read(bytes, 8);
    bytes[3] = static_cast<char>(bytes[3] & 0xF0);
    bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0;
    io.seekp(18);
    io.write(bytes, 8);
}

TEST_F(HostileFiles, FlacOfUnknownLengthLoadsWhatItHolds) {
    const std::string file = path("piped.flac");
    irgen::write_ramps(file, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, 12000);
    forget_flac_length(file);
    const Loaded got = load_pair(file, "", 48000);
    EXPECT_TRUE(got.texts.empty()) << (got.texts.empty() ? "" : got.texts[0]);
    EXPECT_EQ(got.ir.ir_length, 12000);
    EXPECT_NEAR(got.ir.channel(0)[11999], irgen::ramp_sample(0, 11999, 12000), 1e-3);
}

// A WIR larger than any IR that loads is refused as too long before anything is read or
// allocated (a sparse file: it takes no disk space).
TEST_F(HostileFiles, OversizedWirIsRefusedAsTooLong) {
    const std::string file = path("huge.wir");
    irgen::write_bytes(file, irgen::wir_image(48000, 2, std::vector<float>(200, 0.1f)));
    ASSERT_EQ(::truncate(file.c_str(), irfile::kMaxWirImageBytes + 1), 0);
    irfile::SoundStream stream;
    EXPECT_EQ(irfile::allocate_memory_load_wir_sndfile(file, stream), -5);
    const Loaded got = load_pair(file, "", 48000);
    ASSERT_EQ(got.texts.size(), 1u);
    EXPECT_NE(got.texts[0].find("larger than the longest impulse response"), std::string::npos)
        << got.texts[0];
    EXPECT_EQ(got.texts[0].find("allocate"), std::string::npos);
    EXPECT_EQ(got.texts[0].find("locked"), std::string::npos);
}

// A header may hand the seek any 64-bit offset: a target before the file's start or past what
// an offset can hold fails as lseek's does (-1, the position kept), never wrapping around.
TEST(DescriptorSeek, TargetsLseekRefusesFailAndKeepThePosition) {
    constexpr sf_count_t kMax = std::numeric_limits<sf_count_t>::max();
    constexpr sf_count_t kMin = std::numeric_limits<sf_count_t>::min();
    struct Case {
        sf_count_t offset;
        int whence;
        sf_count_t expected; // -1: refused
    };
    const Case cases[] = {
        {kMax, SEEK_CUR, -1},          {kMin, SEEK_CUR, -1},   {-81, SEEK_CUR, -1},    {-80, SEEK_CUR, 0},
        {kMax, SEEK_END, -1},          {-1001, SEEK_END, -1},  {-1000, SEEK_END, 0},   {-1, SEEK_SET, -1},
        {kMin, SEEK_SET, -1},          {kMax, SEEK_SET, kMax}, {5000, SEEK_SET, 5000}, {20, SEEK_CUR, 100},
        {kMax - 1000, SEEK_END, kMax}, {kMax, 7, 80}, // an unknown whence stays put
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " whence " + std::to_string(c.whence));
        irfile::descriptor_file file{-1, 1000, 80};
        EXPECT_EQ(irfile::seek_descriptor_file(file, c.offset, c.whence), c.expected);
        EXPECT_EQ(file.position, c.expected == -1 ? 80 : c.expected);
    }
}

// An RF64 float file whose ds64 chunk claims 2^63 - 1 bytes of data, which libsndfile seeks
// past from the data's start at byte 80: the seek is refused and the file loads what it
// holds, as the same file with its true size does.
TEST_F(HostileFiles, Rf64ClaimingTheLargestDataSizeLoadsWhatItHolds) {
    const std::vector<float> samples = irgen::ramps(2, 1000);
    const std::string honest = path("honest.wav"), lying = path("lying.wav");
    irgen::write_bytes(honest, irgen::rf64_float_image(48000, 2, samples, samples.size() * 4));
    irgen::write_bytes(lying, irgen::rf64_float_image(48000, 2, samples, 0x7FFFFFFFFFFFFFFFu));
    const Loaded expected = load_pair(honest, "", 48000);
    ASSERT_TRUE(expected.texts.empty());
    ASSERT_EQ(expected.ir.ir_length, 1000);
    const Loaded got = load_pair(lying, "", 48000);
    EXPECT_TRUE(got.texts.empty()) << got.texts[0];
    ASSERT_EQ(got.ir.ir_length, expected.ir.ir_length);
    for (int c = 0; c < irfile::kIrChannels; ++c)
        EXPECT_TRUE(
            std::equal(got.ir.channel(c), got.ir.channel(c) + got.ir.ir_length, expected.ir.channel(c)))
            << "channel " << c;
}

} // namespace
