#include "plugin/chunk_codec.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace plugin;
using chunk::Form;

TEST(ChunkCodec, AcceptanceTable) {
    struct Case {
        std::int64_t size;
        bool preset, au_wrapper, vstau;
        Form form;
        std::size_t skip;
    };
    const Case cases[] = {
        // Outside the wrapper the preset flag decides the form; the size must fit it.
        {2972, true, false, false, Form::Program, 0},
        {2971, true, false, false, Form::Refused, 0},
        {2973, true, false, false, Form::Refused, 0},
        {142656, true, false, false, Form::Refused, 0},
        {142656, false, false, false, Form::Bank, 0},
        {2972, false, false, false, Form::Refused, 0},
        {142655, false, false, false, Form::Refused, 0},
        {142657, false, false, false, Form::Refused, 0},
        {0, false, false, false, Form::Refused, 0},
        {-2972, true, false, false, Form::Refused, 0},
        // A bank with a bank file header in front: only from a VSTAU host.
        {142816, false, false, false, Form::Refused, 0},
        {142816, false, false, true, Form::Bank, 160},
        {142816, true, false, true, Form::Refused, 0},
        {142818, false, false, true, Form::Refused, 0},
        // Under the AU wrapper the size decides: one record whatever the flag.
        {2972, false, true, false, Form::Program, 0},
        {2972, true, true, false, Form::Program, 0},
        {142656, true, true, false, Form::Bank, 0},
        {142656, false, true, false, Form::Bank, 0},
        {2973, true, true, false, Form::Refused, 0},
        {142816, true, true, true, Form::Bank, 160},
    };
    for (const Case& c : cases) {
        const chunk::Decision d = chunk::classify(c.size, c.preset, c.au_wrapper, c.vstau);
        EXPECT_EQ(d.form, c.form) << c.size << " preset " << c.preset << " au " << c.au_wrapper << " vstau "
                                  << c.vstau;
        EXPECT_EQ(d.skip, c.skip) << c.size;
    }
    EXPECT_EQ(chunk::get_form(true, false), Form::Program);
    EXPECT_EQ(chunk::get_form(false, false), Form::Bank);
    EXPECT_EQ(chunk::get_form(true, true), Form::Bank); // a wrapper asking for a program gets the bank
}

TEST(ChunkCodec, SerialisesIntoItsOwnStableBuffer) {
    auto programs = std::make_unique<VST_Plugin_Program[]>(48);
    for (int p = 0; p < 48; ++p)
        programs[p].set_parameter(kGain, static_cast<float>(p) / 64.0f);
    chunk::ChunkBuffer buffer;

    const auto bank = buffer.serialise({programs.get(), 48}, 9, Form::Bank);
    ASSERT_EQ(bank.size(), 142656u);
    EXPECT_NE(static_cast<const void*>(bank.data()), static_cast<const void*>(programs.get()));
    for (int p = 0; p < 48; ++p) {
        EXPECT_EQ(programs[p].version(), 1300);
        EXPECT_EQ(programs[p].current_program(), 9);
        EXPECT_EQ(std::memcmp(bank.data() + p * 2972, programs[p].bytes(), 2972), 0) << p;
    }

    // Changing the live records leaves the bytes handed out as they were.
    programs[3].set_parameter(kGain, 0.99f);
    EXPECT_NE(std::memcmp(bank.data() + 3 * 2972, programs[3].bytes(), 2972), 0);

    const auto one = buffer.serialise({programs.get(), 48}, 3, Form::Program);
    ASSERT_EQ(one.size(), 2972u);
    EXPECT_EQ(std::memcmp(one.data(), programs[3].bytes(), 2972), 0);
    // The bank buffer is not touched by the program form, and stays at its address.
    const auto again = buffer.serialise({programs.get(), 48}, 3, Form::Bank);
    EXPECT_EQ(again.data(), bank.data());
    EXPECT_EQ(std::memcmp(again.data() + 3 * 2972, programs[3].bytes(), 2972), 0);
}

TEST(ChunkCodec, RecordBytesRoundTrip) {
    VST_Plugin_Program from;
    std::strcpy(from.ir1_a_path(), "/irs/hall.wav");
    from.set_parameter(kIRNorm1, 0.25f);
    unsigned char bytes[2972];
    chunk::load_record_bytes(from, bytes);
    EXPECT_EQ(std::memcmp(bytes, from.bytes(), 2972), 0);
    VST_Plugin_Program to;
    chunk::store_record_bytes(to, bytes);
    EXPECT_EQ(std::memcmp(to.bytes(), from.bytes(), 2972), 0);
}

} // namespace
