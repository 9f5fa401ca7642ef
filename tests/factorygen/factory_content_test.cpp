/*
 * Writes the factory IRs and bank into a temporary folder and reads the bank's records back. Each
 * of the 48 programs is then checked for version, name length and distinct name, IR1 switched on,
 * and an IR file at 48 kHz whose sound decays. Topology must agree with the IR's channel count and
 * the second path. True-stereo and mono programs are counted against fixed totals.
 */
#include "plugin/fxb_bank.h"
#include "test_support.h"
#include "tools/factorygen/factory_content.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <sndfile.h>
#include <vector>

namespace {

struct Audio {
    int rate = 0, channels = 0;
    std::vector<float> samples;
};

// A file that cannot be opened gives an empty Audio with zero channels, which the ASSERT_GT below
// reports with its path.
Audio read_audio(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    Audio a{info.samplerate, info.channels,
            std::vector<float>(static_cast<std::size_t>(info.frames * info.channels))};
    sf_readf_float(file, a.samples.data(), info.frames);
    sf_close(file);
    return a;
}

// Covers the half-open range [from, to) of interleaved samples.
double rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(FactoryContent, BankOfFortyEightProgramsOnDecayingIrs) {
    qvtest::TempDir dir;
    const std::string folder = dir.str() + "/";
    factorygen::write_irs(folder);
    factorygen::write_bank(folder, folder);

    const auto records = plugin::bank::read_bank_records(folder + factorygen::kBankName);
    ASSERT_TRUE(records);
    std::set<std::string> names;
    int true_stereo = 0, mono = 0;
    for (int p = 0; p < 48; ++p) {
        VST_Plugin_Program r;
        // Records are fixed at 2972 bytes, so program p starts at p * 2972.
        std::memcpy(r.bytes(), records->data() + static_cast<std::size_t>(p) * 2972, 2972);
        EXPECT_EQ(r.version(), 1300);
        EXPECT_EQ(r.current_program(), 0);
        ASSERT_LT(std::strlen(r.name()), 24u);
        names.insert(r.name());
        EXPECT_EQ(r.get_parameter(plugin::kIROnOff1), 1.0f) << p; // IR1 on

        const Audio a = read_audio(r.ir1_a_path());
        ASSERT_GT(a.channels, 0) << r.ir1_a_path();
        EXPECT_EQ(a.rate, 48000);
        const std::size_t n = a.samples.size();
        // Decay: the first tenth's RMS must exceed ten times the last tenth's. With n = 96000
        // interleaved samples, samples 0–9599 are compared with 86400–95999.
        EXPECT_GT(rms(a.samples, 0, n / 10), 10.0 * rms(a.samples, n - n / 10, n))
            << r.ir1_a_path(); // decays

        const float topology = r.get_parameter(plugin::kIRTplgy1);
        // Topology 0.5 needs a two-channel B file. Any other topology has no B path and must be
        // 1.0 for a mono IR and 0.0 otherwise.
        if (topology == 0.5f) {
            ++true_stereo;
            EXPECT_EQ(read_audio(r.ir1_b_path()).channels, 2) << r.ir1_b_path();
        } else {
            EXPECT_STREQ(r.ir1_b_path(), "");
            if (a.channels == 1) {
                ++mono;
                EXPECT_EQ(topology, 1.0f);
            } else {
                EXPECT_EQ(topology, 0.0f);
            }
        }
    }
    EXPECT_EQ(names.size(), 48u); // every program named apart
    EXPECT_EQ(true_stereo, 6);
    EXPECT_EQ(mono, 6);
}

TEST(FactoryContent, PathTooLongForItsFieldIsRefused) {
    qvtest::TempDir dir;
    // A 290-character folder name is too long for the record's path field, so write_bank throws.
    EXPECT_THROW(factorygen::write_bank(dir.str(), "/" + std::string(290, 'x') + "/"), std::runtime_error);
}

} // namespace
