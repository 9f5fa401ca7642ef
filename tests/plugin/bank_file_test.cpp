/*
 * Checks how a bank of programs is written to and read back from a bank file. write_bank_file
 * emits a 160-byte header, with 32-bit fields stored most significant byte first, followed by each
 * program's raw record. stamp_for_file must run first for the records to carry version 1300 and
 * current program 0. read_bank_records accepts only two exact file sizes and returns just the
 * record bytes; sanitise_current_program maps any stored index outside the bank to 0.
 */
#include "plugin/chunk_codec.h"
#include "plugin/fxb_bank.h"
#include "test_support.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using namespace plugin;

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<unsigned char> read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a 32-bit field stored most significant byte first, as the header fields are: 00 02 2D D8
// gives 142808.
std::uint32_t be32(const std::vector<unsigned char>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

// A bank whose programs are told apart by name and gain.
std::unique_ptr<VST_Plugin_Program[]> distinct_bank() {
    auto programs = std::make_unique<VST_Plugin_Program[]>(bank::kPrograms);
    for (int p = 0; p < bank::kPrograms; ++p) {
        std::snprintf(programs[p].name(), VST_Plugin_Program::kNameSize, "Program %d", p);
        programs[p].set_parameter(kGain, static_cast<float>(p) / 100.0f);
        // The current program is set to p + 7, so the stamp's reset to 0 is visible in the written
        // records.
        programs[p].set_current_program(p + 7);
    }
    return programs;
}

TEST(BankFile, WrittenHeaderByteByByte) {
    qvtest::TempDir dir;
    auto programs = distinct_bank();
    const auto path = dir.path() / "bank.fxb";
    // Stamping changes the programs in place, which is why the records compared below against
    // programs[p] also hold the stamped version and current program.
    bank::stamp_for_file({programs.get(), bank::kPrograms});
    bank::write_bank_file(path.string(), {programs.get(), bank::kPrograms}, 5);

    const auto bytes = read_all(path);
    // 160 header bytes plus 48 records of 2972 bytes: 160 + 142656 = 142816.
    ASSERT_EQ(bytes.size(), 142816u);
    std::vector<unsigned char> expected(160, 0);
    // The header fields include the byte count 142808 at offset 4, the record count 48 at offset
    // 27 and, at offsets 28 to 31, the 5 passed to write_bank_file. Every byte from 32 up to 155
    // must be zero.
    const unsigned char fields[] = {'C', 'c', 'n', 'K', 0x00, 0x02, 0x2D, 0xD8, 'F', 'B', 'C',
                                    'h', 0,   0,   0,   1,    '8',  '3',  '3',  'p', 0,   0,
                                    0,   0,   0,   0,   0,    48,   0,    0,    0,   5};
    std::memcpy(expected.data(), fields, sizeof fields);
    const unsigned char chunk_size[] = {0x00, 0x02, 0x2D, 0x40}; // 142,656
    std::memcpy(expected.data() + 156, chunk_size, 4);
    for (std::size_t i = 0; i < 160; ++i)
        EXPECT_EQ(bytes[i], expected[i]) << "header byte " << i;
    // The byte count at offset 4 is the file size minus the 8 bytes up to and including itself:
    // 142816 - 8.
    EXPECT_EQ(be32(bytes, 4), 142808u);
    EXPECT_EQ(be32(bytes, 156), 142656u);

    // The records follow raw, stamped with version 1300 and current program 0.
    for (int p = 0; p < bank::kPrograms; ++p) {
        // Record p begins at 160 + p * 2972.
        const unsigned char* record = bytes.data() + 160 + static_cast<std::size_t>(p) * 2972;
        EXPECT_EQ(std::memcmp(record, programs[p].bytes(), 2972), 0) << p;
        std::int32_t version = 0, current = -1;
        std::memcpy(&version, record + VST_Plugin_Program::kVersion, 4);
        std::memcpy(&current, record + VST_Plugin_Program::kCurrentProgram, 4);
        EXPECT_EQ(version, 1300);
        EXPECT_EQ(current, 0);
    }
}

TEST(BankFile, OnlyTheTwoBankSizesAreRead) {
    qvtest::TempDir dir;
    auto programs = distinct_bank();
    const auto path = dir.path() / "bank.fxb";
    bank::write_bank_file(path.string(), {programs.get(), bank::kPrograms}, 0);
    const auto bytes = read_all(path);

    // Only the exact size and the exact size plus two are accepted. One byte short, one or three
    // bytes over, empty, and records without a header are all refused.
    for (const std::size_t size : {142815u, 142816u, 142817u, 142818u, 142819u, 0u, 142656u}) {
        std::vector<unsigned char> file = bytes;
        file.resize(size, 0xEE);
        const auto sized = dir.path() / ("bank" + std::to_string(size) + ".fxb");
        std::ofstream(sized, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        const auto records = bank::read_bank_records(sized.string());
        const bool accepted = size == 142816u || size == 142818u;
        ASSERT_EQ(records.has_value(), accepted) << size;
        if (accepted) {
            // An accepted file yields exactly the 142656 record bytes; the 0xEE padding is not
            // included.
            ASSERT_EQ(records->size(), 142656u);
            EXPECT_EQ(std::memcmp(records->data(), bytes.data() + 160, 142656), 0) << size;
        }
    }
    // A missing path, a folder and an empty path all give no value rather than throwing.
    EXPECT_FALSE(bank::read_bank_records((dir.path() / "missing.fxb").string()));
    EXPECT_FALSE(bank::read_bank_records(dir.str())); // a folder
    EXPECT_FALSE(bank::read_bank_records(""));
}

TEST(BankFile, CurrentProgramOutsideTheBankReadsAsZero) {
    // Only 0 to 47 (the 48 programs) are kept as they are; 48, negatives, both extremes and
    // 0x01000000 read as 0.
    const std::pair<std::int32_t, int> cases[] = {{0, 0},  {1, 1},       {47, 47},     {48, 0},
                                                  {-1, 0}, {INT_MIN, 0}, {INT_MAX, 0}, {0x01000000, 0}};
    for (const auto& [stored, expected] : cases)
        EXPECT_EQ(bank::sanitise_current_program(stored), expected) << stored;
}

TEST(BankFile, UnwritableTargetThrowsAndLeavesNoFile) {
    qvtest::TempDir dir;
    auto programs = distinct_bank();
    const auto path = dir.path() / "no-such-folder" / "bank.fxb";
    // Writing into a folder that does not exist throws runtime_error and leaves no file behind.
    EXPECT_THROW(bank::write_bank_file(path.string(), {programs.get(), bank::kPrograms}, 0),
                 std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
