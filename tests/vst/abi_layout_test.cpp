// The binary layout of the records hosts read at fixed offsets (x86-64 VST 2.x).
#include "vst/aeffect.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// On x86-64, pointers take 8 bytes. The gap between consecutive expected offsets is each field's
// size plus any padding, for example 8 between the function pointers and 4 between the int counts.
TEST(AbiLayout, EffectRecordMatchesThePublicLayout) {
    struct Field {
        const char* name;
        std::size_t offset;
        std::size_t expected;
    };
    // Each row holds a field name, its offset as compiled, and the offset hosts expect.
    const Field fields[] = {
        {"magic", offsetof(vst::AEffect, magic), 0},
        {"dispatcher", offsetof(vst::AEffect, dispatcher), 8},
        {"process", offsetof(vst::AEffect, process), 16},
        {"setParameter", offsetof(vst::AEffect, setParameter), 24},
        {"getParameter", offsetof(vst::AEffect, getParameter), 32},
        {"numPrograms", offsetof(vst::AEffect, numPrograms), 40},
        {"numParams", offsetof(vst::AEffect, numParams), 44},
        {"numInputs", offsetof(vst::AEffect, numInputs), 48},
        {"numOutputs", offsetof(vst::AEffect, numOutputs), 52},
        {"flags", offsetof(vst::AEffect, flags), 56},
        {"resvd1", offsetof(vst::AEffect, resvd1), 64},
        {"resvd2", offsetof(vst::AEffect, resvd2), 72},
        {"initialDelay", offsetof(vst::AEffect, initialDelay), 80},
        {"realQualities", offsetof(vst::AEffect, realQualities), 84},
        {"offQualities", offsetof(vst::AEffect, offQualities), 88},
        {"ioRatio", offsetof(vst::AEffect, ioRatio), 92},
        {"object", offsetof(vst::AEffect, object), 96},
        {"user", offsetof(vst::AEffect, user), 104},
        {"uniqueID", offsetof(vst::AEffect, uniqueID), 112},
        {"version", offsetof(vst::AEffect, version), 116},
        {"processReplacing", offsetof(vst::AEffect, processReplacing), 120},
        {"processDoubleReplacing", offsetof(vst::AEffect, processDoubleReplacing), 128},
        {"future", offsetof(vst::AEffect, future), 136},
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.offset, f.expected) << f.name;
    // The record must total 192 bytes, which leaves 56 bytes from the start of future to the end.
    EXPECT_EQ(sizeof(vst::AEffect), 192u);
    EXPECT_EQ(alignof(vst::AEffect), 8u);
}

TEST(AbiLayout, RecordsPassedThroughTheDispatcher) {
    // left at 2 and right at 6, inside 8 bytes, imply 2-byte fields.
    EXPECT_EQ(sizeof(vst::ERect), 8u);
    EXPECT_EQ(offsetof(vst::ERect, left), 2u);
    EXPECT_EQ(offsetof(vst::ERect, right), 6u);
    EXPECT_EQ(sizeof(vst::VstSpeakerProperties), 112u);
    EXPECT_EQ(offsetof(vst::VstSpeakerProperties, name), 16u);
    EXPECT_EQ(offsetof(vst::VstSpeakerProperties, type), 80u);
    EXPECT_EQ(offsetof(vst::VstSpeakerArrangement, speakers), 8u);
    EXPECT_EQ(sizeof(vst::VstPinProperties), 128u);
    EXPECT_EQ(offsetof(vst::VstPinProperties, flags), 64u);
    // The events array starts 16 bytes in, after the fields that come before it.
    EXPECT_EQ(offsetof(vst::VstEvents, events), 16u);
}

TEST(AbiLayout, IdentifiersAndOpcodeNumbers) {
    EXPECT_EQ(vst::kEffectMagic, 0x56737450);
    // four_char_id puts the first character in the most significant byte: '8' is 0x38, '3' is 0x33
    // and 'p' is 0x70, giving 0x38333370.
    EXPECT_EQ(vst::four_char_id('8', '3', '3', 'p'), 0x38333370);
    struct Opcode {
        int value;
        int expected;
    };
    // Dispatcher opcodes (eff) and host callback opcodes (audioMaster) are numbered separately, so
    // values such as 1 and 23 occur in both lists.
    const Opcode opcodes[] = {
        {vst::effClose, 1},
        {vst::effSetProgram, 2},
        {vst::effGetParamDisplay, 7},
        {vst::effSetSampleRate, 10},
        {vst::effMainsChanged, 12},
        {vst::effEditOpen, 14},
        {vst::effEditIdle, 19},
        {vst::effGetChunk, 23},
        {vst::effSetChunk, 24},
        {vst::effCanDo, 51},
        {vst::effGetTailSize, 52},
        {vst::effGetVstVersion, 58},
        {vst::effGetSpeakerArrangement, 69},
        {vst::effSetProcessPrecision, 77},
        {vst::audioMasterAutomate, 0},
        {vst::audioMasterVersion, 1},
        {vst::audioMasterIOChanged, 13},
        {vst::audioMasterSizeWindow, 15},
        {vst::audioMasterGetCurrentProcessLevel, 23},
        {vst::audioMasterGetVendorString, 32},
        {vst::audioMasterGetProductString, 33},
        {vst::audioMasterUpdateDisplay, 42},
        {vst::audioMasterBeginEdit, 43},
        {vst::audioMasterEndEdit, 44},
    };
    for (const Opcode& o : opcodes)
        EXPECT_EQ(o.value, o.expected);
}

} // namespace
