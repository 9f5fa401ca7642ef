/*
 * Saves float buffers through irfile::write_libsndfile_to_file and checks a bit-exact round trip
 * and the texts of its failures, with saving_error turning a thrown runtime_error into its
 * message. The death tests run in a child process, where a 64 KiB file size limit makes the write
 * fail part-way. The child then reports through its exit code and stderr whether the partial file
 * or the old file was handled.
 */
#include "irfile/wav_writer.h"
#include "test_support.h"

#include <sndfile.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

namespace {

// Returns the message of a runtime_error thrown by the write, or an empty string when the write
// returns normally; other exception types pass through.
std::string saving_error(const std::string& path, const std::vector<float>& data, long frames, int rate,
                         int channels) {
    try {
        irfile::write_libsndfile_to_file(path, data.data(), frames, rate, channels);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(WavWriter, WritesFloatWavThatReadsBackExactly) {
    qvtest::TempDir dir;
    const std::string path = (dir.path() / "render.wav").string();
    dir.write("render.wav", "an older file to be replaced");
    std::vector<float> data(3000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<float>(i) / 3000.0f - 0.5f;
    // 1000 frames of 3 interleaved channels use all 3000 samples, and the older file at the path
    // is replaced.
    ASSERT_EQ(saving_error(path, data, 1000, 44100, 3), "");
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    // A 32-bit float WAV is what lets the samples compare equal bit for bit below.
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 3);
    EXPECT_EQ(info.frames, 1000);
    std::vector<float> back(3000);
    EXPECT_EQ(sf_readf_float(file, back.data(), 1000), 1000);
    sf_close(file);
    EXPECT_EQ(back, data);
}

TEST(WavWriter, FailuresCarryTheirTexts) {
    qvtest::TempDir dir;
    const std::vector<float> data(10, 0.1f);
    EXPECT_EQ(saving_error("", data, 5, 48000, 2), "File saving error, no files selected.");
    EXPECT_EQ(saving_error((dir.path() / "a.wav").string(), data, 5, 48000, 0),
              "File saving error, no invalid file format requested.");
    EXPECT_EQ(saving_error((dir.path() / "no" / "such" / "folder.wav").string(), data, 5, 48000, 2),
              "File saving error, error opening file for writing (there is no folder " +
                  (dir.path() / "no" / "such").string() + ").");
    // None of the three failures leaves a file behind in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

[[noreturn]] void write_beyond_the_file_size_limit(const std::string& path, const std::vector<float>& data) {
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process; the limit applies only inside this child.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    // 200,000 stereo float frames need about 1.6 MB, far past the 64 KiB limit.
    const std::string text = saving_error(path, data, static_cast<long>(data.size() / 2), 48000, 2);
    std::fprintf(stderr, "%s\n", text.c_str());
    // Exit code 2 marks a partial file left at the path; 0, which the test expects, means it was
    // removed.
    std::exit(std::filesystem::exists(path) ? 2 : 0);
}

// A file that cannot grow to its full size is reported, not passed off as a render.
TEST(WavWriterDeathTest, AShortWriteIsReportedAndRemoved) {
    qvtest::TempDir dir;
    const std::string path = (dir.path() / "big.wav").string();
    const std::vector<float> data(2 * 200000, 0.25f);
    // EXPECT_EXIT runs the function in a child process and matches its stderr against the error
    // text.
    EXPECT_EXIT(write_beyond_the_file_size_limit(path, data), ::testing::ExitedWithCode(0),
                "File saving error, the file could not be written completely.");
}

// A save that fails half-way (the disk full) over an existing file, perhaps the IR in use,
// leaves that file whole and no stray temporary beside it.
[[noreturn]] void fail_over_an_existing_file(qvtest::TempDir& dir, const std::vector<float>& data) {
    const std::string path = (dir.path() / "in_use.wav").string();
    const std::string old_bytes = "the IR in use";
    dir.write("in_use.wav", old_bytes);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string text = saving_error(path, data, static_cast<long>(data.size() / 2), 48000, 2);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::ifstream in(path, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    // Exits 0 only if the old bytes are intact and the folder holds that single file, so that no
    // temporary is left beside it; otherwise exits 3.
    std::exit(now == old_bytes && files == 1 ? 0 : 3);
}

TEST(WavWriterDeathTest, AFailedSaveLeavesTheExistingFileWhole) {
    qvtest::TempDir dir;
    const std::vector<float> data(2 * 200000, 0.25f);
    EXPECT_EXIT(fail_over_an_existing_file(dir, data), ::testing::ExitedWithCode(0),
                "File saving error, the file could not be written completely");
}

} // namespace
