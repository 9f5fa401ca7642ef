// Host detection, latency, rate and preference tables of the effect.
#include "plugin/host_adaptation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace plugin;

// Each row pairs a vendor and a product with the expected flags. Symbiosis sets both the AU
// wrapper and Symbiosis flags. A "(VSTAU)" suffix on both strings sets the AU wrapper and VSTAU
// flags. A Live product marks Live even without the VSTAU flags. Only some FXpansion products
// count as the RTAS wrapper. Empty strings set nothing.
TEST(HostAdaptation, HostDetectionTable) {
    struct Row {
        const char* vendor;
        const char* product;
        bool blocks, au, symbiosis, vstau, rtas, live;
    };
    const Row rows[] = {
        {"Sony Creative Software", "Sound Forge Pro", true, false, false, false, false, false},
        {"Sony", "Vegas", false, false, false, false, false, false},
        {"Steinberg", "WaveLab 11", true, false, false, false, false, false},
        {"Steinberg", "Cubase", false, false, false, false, false, false},
        {"Adobe Systems Incorporated", "Audition", true, false, false, false, false, false},
        {"Adobe", "Audition", false, false, false, false, false, false},
        {"VSTAU com.adobe.audition", "x", true, false, false, false, false, false},
        {"NuEdge Development", "Symbiosis", false, true, true, false, false, false},
        {"VSTAU host", "VSTAU product", false, true, false, true, false, false},
        {"Some vendor (VSTAU)", "A product (VSTAU)", false, true, false, true, false, false},
        {"(VSTAU)", "(VSTAU)", false, false, false, false, false, false}, // shorter than 8
        {"Pallisandrex", "Quorvellane wrapper", false, false, false, false, true, false},
        {"FXpansion", "Vst2Rtas2", false, false, false, false, true, false},
        {"FXpansion", "Vst2Probe", false, false, false, false, true, false},
        {"FXpansion", "Standalone", false, false, false, false, true, false},
        {"FXpansion", "Other", false, false, false, false, false, false},
        {"VSTAU com.ableton.live", "VSTAU x", false, true, false, true, false, true},
        {"Someone", "Live (VSTAU)", false, false, false, false, false, true},
        {"Ableton", "Live 11", false, false, false, false, false, true},
        {"Bitwig", "Bitwig Studio", false, false, false, false, false, false},
        {"", "", false, false, false, false, false, false},
    };
    for (const Row& row : rows) {
        // detect_host is a pure function of the two strings, so no effect instance is needed.
        const HostKind k = detect_host(row.vendor, row.product);
        SCOPED_TRACE(std::string(row.vendor) + " / " + row.product);
        EXPECT_EQ(k.program_change_blocks_audio, row.blocks);
        EXPECT_EQ(k.au_wrapper, row.au);
        EXPECT_EQ(k.symbiosis, row.symbiosis);
        EXPECT_EQ(k.vstau_host, row.vstau);
        EXPECT_EQ(k.rtas_wrapper, row.rtas);
        EXPECT_EQ(k.live, row.live);
    }
}

// A stored value of zero or below means zero latency, with a base block of 128 and no delay. A
// positive value is rounded up to a power of two between 128 and 8192, and the base block is half
// of it. Trace 129: it becomes 256, with a base of 128 and a delay of 256. Values of 8193 and
// 15999 are clamped to 8192.
TEST(HostAdaptation, LatencyTable) {
    struct Row {
        int stored, valid;
        bool zero;
        int b, delay;
    };
    const Row rows[] = {{0, 0, true, 128, 0},
                        {-1, 0, true, 128, 0},
                        {1, 128, false, 64, 128},
                        {128, 128, false, 64, 128},
                        {129, 256, false, 128, 256},
                        {1000, 1024, false, 512, 1024},
                        {1024, 1024, false, 512, 1024},
                        {8192, 8192, false, 4096, 8192},
                        {8193, 8192, false, 4096, 8192},
                        {15999, 8192, false, 4096, 8192}};
    for (const Row& row : rows) {
        const LatencyChoice c = latency_choice(row.stored);
        EXPECT_EQ(c.valid, row.valid) << row.stored;
        EXPECT_EQ(c.zero_latency, row.zero) << row.stored;
        EXPECT_EQ(c.base_length, row.b) << row.stored;
        EXPECT_EQ(c.convolution_latency, row.delay) << row.stored;
        // B is always a power of two the engine accepts.
        EXPECT_EQ(c.base_length & (c.base_length - 1), 0) << row.stored;
        EXPECT_GE(c.base_length, 64);
        EXPECT_LE(c.base_length, 4096);
    }
}

TEST(HostAdaptation, SampleRateLimitsAndSetup) {
    // Both ends, 8000 and 192000, are accepted. Zero, negative values, anything above 192000, NaN
    // and infinity are refused.
    EXPECT_TRUE(sample_rate_acceptable(192000.0f));
    EXPECT_TRUE(sample_rate_acceptable(8000.0f));
    EXPECT_FALSE(sample_rate_acceptable(192001.0f));
    EXPECT_FALSE(sample_rate_acceptable(0.0f));
    EXPECT_FALSE(sample_rate_acceptable(-44100.0f));
    EXPECT_FALSE(sample_rate_acceptable(std::nanf("")));
    EXPECT_FALSE(sample_rate_acceptable(INFINITY));

    struct Row {
        float rate;
        const char* srnorm;
        int factor, processing;
        float scale;
    };
    // Preference "2" halves only rates above 48000: 88000 becomes 44000 with scale 44100 / 44000,
    // while 48000 stays as it is. Preference "1" keeps the scale at 1 even at 96000. Preference
    // "0" and the unparsable "x" both give 44100 over the processing rate.
    const Row rows[] = {
        {96000.0f, "2", 2, 48000, 44100.0f / 48000.0f}, {96000.0f, "1", 1, 96000, 1.0f},
        {96000.0f, "0", 1, 96000, 44100.0f / 96000.0f}, {48000.0f, "2", 1, 48000, 44100.0f / 48000.0f},
        {88000.0f, "2", 2, 44000, 44100.0f / 44000.0f}, {44100.0f, "0", 1, 44100, 1.0f},
        {96000.0f, "x", 1, 96000, 44100.0f / 96000.0f}};
    for (const Row& row : rows) {
        const RateSetup s = rate_setup(row.rate, sample_rate_preference(row.srnorm));
        EXPECT_EQ(s.half_rate_factor, row.factor) << row.rate << row.srnorm;
        EXPECT_EQ(s.processing_rate, row.processing) << row.rate << row.srnorm;
        EXPECT_FLOAT_EQ(s.ir_scale, row.scale) << row.rate << row.srnorm;
    }
}

// Accepted rows have a minimum from -100 to 0 and a maximum from 10 to 100. Refused rows are the
// empty range 0..0, bounds past -100 or 100, a positive minimum, and a negative maximum.
TEST(HostAdaptation, IrGainRange) {
    EXPECT_TRUE(ir_gain_range_acceptable(-100, 100));
    EXPECT_TRUE(ir_gain_range_acceptable(-50, 50));
    EXPECT_TRUE(ir_gain_range_acceptable(0, 10));
    EXPECT_FALSE(ir_gain_range_acceptable(0, 0));
    EXPECT_FALSE(ir_gain_range_acceptable(-101, 10));
    EXPECT_FALSE(ir_gain_range_acceptable(-10, 101));
    EXPECT_FALSE(ir_gain_range_acceptable(1, 10));
    EXPECT_FALSE(ir_gain_range_acceptable(-10, -1));
}
