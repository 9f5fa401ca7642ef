// The effect base classes seen through the effect record, with an in-process fake host.
#include "vst/audioeffect.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---- A fake host: answers and records what the effect asks.
struct FakeHost {
    // Counts each opcode the effect has sent to the host.
    std::map<int32, int> calls;
    // The index and value of each audioMasterAutomate call, in order.
    std::vector<std::pair<int32, float>> automated;
    std::string vendor = "Fake Vendor";
    std::string product = "Fake Product";
};
// The callback receives no host context of its own, so it reaches the host through this global.
// The fixture sets and clears it, and the callback answers 0 while it is null.
FakeHost* g_host = nullptr;

// Answers 2400 for the version, records automation, copies the vendor and product strings into
// ptr, and reports the realtime level. Every other opcode returns 1, so host requests such as
// updateDisplay and sizeWindow succeed.
intptr fake_host_callback(AEffect*, int32 opcode, int32 index, intptr, void* ptr, float opt) {
    if (!g_host) return 0;
    ++g_host->calls[opcode];
    switch (opcode) {
    case vst::audioMasterVersion:
        return 2400;
    case vst::audioMasterAutomate:
        g_host->automated.emplace_back(index, opt);
        return 1;
    case vst::audioMasterGetVendorString:
        // strcpy relies on the caller's buffer being large enough; the tests pass 65 bytes.
        std::strcpy(static_cast<char*>(ptr), g_host->vendor.c_str());
        return 1;
    case vst::audioMasterGetProductString:
        std::strcpy(static_cast<char*>(ptr), g_host->product.c_str());
        return 1;
    case vst::audioMasterGetCurrentProcessLevel:
        return vst::kVstProcessLevelRealtime;
    default:
        return 1;
    }
}

class FakeEditor : public AEffEditor {
  public:
    using AEffEditor::AEffEditor;
    // Returns a pointer to its own rect_, which stays valid for as long as the editor exists.
    bool getRect(ERect** rect) override {
        *rect = &rect_;
        return true;
    }
    bool open(void* parent) override {
        parent_ = parent;
        return true;
    }
    void close() override { parent_ = nullptr; }
    void idle() override { ++idles_; }

    // The tests read right as 400.
    ERect rect_{0, 0, 300, 400};
    void* parent_ = nullptr;
    int idles_ = 0;
};

// An effect that records the calls reaching it and throws from every entry once armed.
class ProbeEffect : public AudioEffectX {
  public:
    // 48 programs and 101 parameters; the tests below check these counts and the ranges they
    // imply.
    explicit ProbeEffect(audioMasterCallback host, bool* destroyed = nullptr)
        : AudioEffectX(host, 48, 101), destroyed_(destroyed) {}
    ~ProbeEffect() override {
        if (destroyed_) *destroyed_ = true;
    }

    // Writes 1.0 into the first output channel only, which is enough for the tests to see that
    // processing ran.
    void processReplacing(float**, float** outputs, int32 frames) override {
        check();
        for (int32 i = 0; i < frames; ++i)
            outputs[0][i] = 1.0f;
    }
    void setParameter(int32 index, float value) override {
        check();
        set_calls.emplace_back(index, value);
    }
    // The comma operator runs check() first, so an armed probe throws before it can return 0.25.
    float getParameter(int32) override { return check(), 0.25f; }
    void setProgram(int32 program) override {
        check();
        AudioEffectX::setProgram(program);
    }
    void getParameterName(int32, char* text) override {
        check();
        vst_strncpy(text, "Name", 8);
    }
    // Hands out a pointer to its own 10-byte member array and reports that size.
    int32 getChunk(void** data, bool) override {
        check();
        *data = chunk;
        return sizeof chunk;
    }
    int32 setChunk(void*, int32 size, bool) override { return check(), size; }
    int32 canDo(char*) override {
        // Throws an int, which is not a std::exception, so the boundary takes its catch-all path,
        // which carries no message text.
        if (armed) throw 7; // not a std::exception
        return 1;
    }

    bool armed = false;
    std::vector<std::pair<int32, float>> set_calls;
    char chunk[10] = {};

  private:
    // Every entry point except canDo calls this first, so arming the probe makes each of them
    // throw the same std::runtime_error.
    void check() const {
        if (armed) throw std::runtime_error("probe failure");
    }
    bool* destroyed_;
};

// Member initialisers run before the constructor body, so effect is built before g_host is set,
// and anything it asks the host during construction gets 0. The destructor deletes the effect
// before clearing g_host.
class AudioEffectTest : public ::testing::Test {
  protected:
    AudioEffectTest() { g_host = &host; }
    ~AudioEffectTest() override {
        delete effect;
        g_host = nullptr;
    }
    AEffect* record() { return effect->getAeffect(); }
    // Calls through the record's own dispatcher with the record as the first argument, the way a
    // host does.
    intptr dispatch(int32 opcode, int32 index = 0, intptr value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return record()->dispatcher(record(), opcode, index, value, ptr, opt);
    }

    FakeHost host;
    // The fixture owns this effect and deletes it. A test that sends effClose must use a different
    // effect, or the object would be deleted twice.
    ProbeEffect* effect = new ProbeEffect(&fake_host_callback);
};

TEST_F(AudioEffectTest, RecordCarriesTheEffectsSettings) {
    effect->setNumInputs(2);
    effect->setNumOutputs(2);
    effect->setUniqueID(vst::four_char_id('8', '3', '3', 'p'));
    effect->setInitialDelay(1024);
    effect->canProcessReplacing(true);
    effect->programsAreChunks(true);
    effect->noTail(false);
    effect->__canMonoDeprecated(true);

    const AEffect& r = *record();
    EXPECT_EQ(r.magic, 0x56737450);    // "VstP"
    EXPECT_EQ(r.uniqueID, 0x38333370); // "833p"
    EXPECT_EQ(r.numPrograms, 48);
    EXPECT_EQ(r.numParams, 101);
    EXPECT_EQ(r.numInputs, 2);
    EXPECT_EQ(r.numOutputs, 2);
    EXPECT_EQ(r.initialDelay, 1024);
    // noTail(false) sets no flag, so flags holds exactly the three flags turned on.
    EXPECT_EQ(r.flags, vst::effFlagsCanReplacing | vst::effFlagsProgramChunks | vst::effFlagsCanMono);
    EXPECT_EQ(r.object, effect);
    // fromAeffect maps the record back to the effect through its object field.
    EXPECT_EQ(AudioEffect::fromAeffect(record()), effect);
}

TEST_F(AudioEffectTest, ForeignOrBrokenRecordsReachNothing) {
    // A null record gets 0 from the dispatcher.
    EXPECT_EQ(record()->dispatcher(nullptr, vst::effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    AEffect copy = *record(); // same object pointer, but not the effect's own record
    // The copy has the same object pointer but a different address, and the dispatcher refuses it.
    EXPECT_EQ(copy.dispatcher(&copy, vst::effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    copy = *record();
    copy.magic = 0;
    // A record with the wrong magic is refused, so the parameter never reaches the effect.
    copy.setParameter(&copy, 3, 0.5f);
    EXPECT_TRUE(effect->set_calls.empty());
    // The effect's own record still works after the refused calls.
    EXPECT_EQ(dispatch(vst::effGetVstVersion), 2400);
}

TEST_F(AudioEffectTest, SetProgramIgnoresValuesOutsideTheProgramRange) {
    // The values are one below and one past the range 0 to 47, plus ±2^40. Cut down to 32 bits,
    // ±2^40 becomes 0, a valid program, so the range check must use the full intptr.
    for (intptr value : {intptr{-1}, intptr{48}, intptr{1} << 40, intptr{-(intptr{1} << 40)}}) {
        dispatch(vst::effSetProgram, 0, value);
        EXPECT_EQ(dispatch(vst::effGetProgram), 0) << value;
    }
    dispatch(vst::effSetProgram, 0, 47);
    EXPECT_EQ(dispatch(vst::effGetProgram), 47);
}

TEST_F(AudioEffectTest, AutomationReachesEffectAndHostOnlyForHostVisibleIndices) {
    // Only 0 and 100 lie in 0..100. For the other indices, neither the effect nor the host hears
    // anything.
    for (int32 index : {-1, 0, 100, 101, 308})
        effect->setParameterAutomated(index, 0.5f);
    const std::vector<std::pair<int32, float>> expected{{0, 0.5f}, {100, 0.5f}};
    EXPECT_EQ(effect->set_calls, expected);
    EXPECT_EQ(host.automated, expected);
}

// The host may set only the parameters it was told of: nothing else reaches the effect.
TEST_F(AudioEffectTest, HostSetsOnlyItsOwnParameters) {
    // The extremes INT32_MIN and INT32_MAX must be refused just like -1 and 101.
    for (int32 index : {INT32_MIN, -1, 0, 100, 101, 307, 308, INT32_MAX})
        record()->setParameter(record(), index, 0.5f);
    const std::vector<std::pair<int32, float>> expected{{0, 0.5f}, {100, 0.5f}};
    EXPECT_EQ(effect->set_calls, expected);
}

TEST_F(AudioEffectTest, HostQueriesGoThroughTheCallback) {
    // The buffer starts with text in it, so the string comparison shows the copy replaced it.
    char text[65] = "garbage";
    EXPECT_TRUE(effect->getHostVendorString(text));
    EXPECT_STREQ(text, "Fake Vendor");
    EXPECT_TRUE(effect->getHostProductString(text));
    EXPECT_STREQ(text, "Fake Product");
    EXPECT_EQ(effect->getCurrentProcessLevel(), vst::kVstProcessLevelRealtime);
    EXPECT_EQ(effect->getMasterVersion(), 2400);
    EXPECT_TRUE(effect->updateDisplay());
    EXPECT_TRUE(effect->sizeWindow(400, 300));
    EXPECT_TRUE(effect->ioChanged());
    EXPECT_TRUE(effect->beginEdit(3));
    EXPECT_TRUE(effect->endEdit(3));
    // Index 101 is outside the parameters: beginEdit returns false and the host is never asked, so
    // the count below stays 1.
    EXPECT_FALSE(effect->beginEdit(101));
    for (int32 opcode : {vst::audioMasterUpdateDisplay, vst::audioMasterSizeWindow, vst::audioMasterIOChanged,
                         vst::audioMasterBeginEdit, vst::audioMasterEndEdit})
        EXPECT_EQ(host.calls[opcode], 1) << opcode;
}

TEST_F(AudioEffectTest, WithoutAHostTheQueriesAnswerNothing) {
    g_host = nullptr;
    // This effect has no callback at all, so host queries return false with an empty string, and
    // the master version is 1.
    ProbeEffect orphan(nullptr);
    char text[65] = "x";
    EXPECT_FALSE(orphan.getHostVendorString(text));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(orphan.getMasterVersion(), 1);
    // Without a host, automation still reaches the effect itself.
    orphan.setParameterAutomated(1, 0.5f);
    EXPECT_EQ(orphan.set_calls.size(), 1u);
}

TEST_F(AudioEffectTest, ExceptionsNeverCrossTheRecord) {
    // The sink collects what the exception handling reports: eight throwing calls give eight
    // messages, in call order.
    qvtest::ScopedScriptedSink sink;
    effect->armed = true;
    float left[4] = {}, right[4] = {};
    float* channels[] = {left, right};
    char text[64] = {};
    void* data = nullptr;

    // Each entry point is called through the record while the probe is armed. The exception stops
    // at the record boundary, and calls that return a value return 0.
    EXPECT_NO_THROW(record()->processReplacing(record(), channels, channels, 4));
    EXPECT_NO_THROW(record()->setParameter(record(), 1, 0.5f));
    EXPECT_EQ(record()->getParameter(record(), 1), 0.0f);
    EXPECT_EQ(dispatch(vst::effSetProgram, 0, 3), 0);
    EXPECT_EQ(dispatch(vst::effGetParamName, 1, 0, text), 0);
    EXPECT_EQ(dispatch(vst::effGetChunk, 0, 0, &data), 0);
    EXPECT_EQ(dispatch(vst::effSetChunk, 0, 10, effect->chunk), 0);
    EXPECT_EQ(dispatch(vst::effCanDo, 0, 0, text), 0);

    const auto messages = sink->messages();
    ASSERT_EQ(messages.size(), 8u);
    // Each message is the exception text, a colon and newline, then "Seen during" and the entry
    // point. Every dispatcher opcode reports "dispatcher".
    EXPECT_EQ(messages[0].text, "probe failure: \nSeen during processReplacing");
    EXPECT_EQ(messages[1].text, "probe failure: \nSeen during setParameter");
    EXPECT_EQ(messages[2].text, "probe failure: \nSeen during getParameter");
    EXPECT_EQ(messages[3].text, "probe failure: \nSeen during dispatcher");
    // The int thrown by canDo has no text, so a generic message replaces it.
    EXPECT_EQ(messages[7].text,
              "Unhandled exception error, please contact support: \nSeen during dispatcher");
    EXPECT_EQ(messages[0].caption, "Pallisandrex: Quorvellane Vesk");
}

TEST_F(AudioEffectTest, OpcodesWithoutTheirPointerAreRefused) {
    // Each opcode that needs a pointer returns 0 when given null, instead of using it.
    for (int32 opcode :
         {vst::effGetParamName, vst::effGetParamDisplay, vst::effGetParamLabel, vst::effGetProgramName,
          vst::effSetProgramName, vst::effGetChunk, vst::effEditGetRect, vst::effGetEffectName, vst::effCanDo,
          vst::effGetProgramNameIndexed})
        EXPECT_EQ(dispatch(opcode, 0, 0, nullptr), 0) << opcode;
    // Chunk data that is null, or a negative size, is refused as well.
    EXPECT_EQ(dispatch(vst::effSetChunk, 0, 10, nullptr), 0);
    EXPECT_EQ(dispatch(vst::effSetChunk, 0, -1, effect->chunk), 0);
    EXPECT_EQ(dispatch(vst::effSetSpeakerArrangement, 0, 0, nullptr), 0);
    EXPECT_EQ(dispatch(vst::effGetSpeakerArrangement, 0, 0, nullptr), 0);
}

TEST_F(AudioEffectTest, ChunksAndProcessingPassThrough) {
    void* data = nullptr;
    // effGetChunk stores the effect's pointer in data and returns the byte count, 10.
    EXPECT_EQ(dispatch(vst::effGetChunk, 1, 0, &data), 10);
    EXPECT_EQ(data, effect->chunk);
    EXPECT_EQ(dispatch(vst::effSetChunk, 0, 10, effect->chunk), 10);
    float out[3] = {};
    float* outputs[] = {out, out};
    record()->processReplacing(record(), outputs, outputs, 3);
    EXPECT_EQ(out[2], 1.0f);
    record()->processReplacing(record(), outputs, outputs, 0); // no frames: not called
    // A null input array must not crash the call.
    record()->processReplacing(record(), nullptr, outputs, 3);
    // The string is passed on to the effect's canDo, which answers 1 to anything.
    EXPECT_EQ(dispatch(vst::effCanDo, 0, 0, const_cast<char*>("bypass")), 1);
}

TEST_F(AudioEffectTest, CloseDeletesTheEffect) {
    bool destroyed = false;
    // This is a separate heap effect, because effClose deletes the effect it is sent to.
    auto* closing = new ProbeEffect(&fake_host_callback, &destroyed);
    AEffect* r = closing->getAeffect();
    // effClose returns 1, and the flag shows the destructor has run.
    EXPECT_EQ(r->dispatcher(r, vst::effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_TRUE(destroyed);
}

TEST_F(AudioEffectTest, EditorOpcodesReachTheEditorWhenOneExists) {
    ERect* rect = nullptr;
    // With no editor set, the editor opcodes return 0.
    EXPECT_EQ(dispatch(vst::effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(dispatch(vst::effEditOpen, 0, 0, this), 0);
    dispatch(vst::effEditIdle);

    auto* editor = new FakeEditor(effect);
    // Setting an editor raises effFlagsHasEditor in the record, and setting null clears it.
    effect->setEditor(editor);
    EXPECT_TRUE(record()->flags & vst::effFlagsHasEditor);
    EXPECT_EQ(dispatch(vst::effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right, 400);
    EXPECT_EQ(dispatch(vst::effEditOpen, 0, 0, this), 1);
    EXPECT_EQ(editor->parent_, this);
    dispatch(vst::effEditIdle);
    EXPECT_EQ(editor->idles_, 1);
    dispatch(vst::effEditClose);
    EXPECT_EQ(editor->parent_, nullptr);

    effect->setEditor(nullptr);
    EXPECT_FALSE(record()->flags & vst::effFlagsHasEditor);
}

TEST_F(AudioEffectTest, SpeakerArrangements) {
    // Both pointers start as a non-null junk value, so the test can see them overwritten. value
    // carries the address of the input pointer, and ptr that of the output pointer.
    VstSpeakerArrangement* in = reinterpret_cast<VstSpeakerArrangement*>(1);
    VstSpeakerArrangement* out = reinterpret_cast<VstSpeakerArrangement*>(1);
    EXPECT_EQ(dispatch(vst::effGetSpeakerArrangement, 0, reinterpret_cast<intptr>(&in), &out), 0);
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(out, nullptr);

    VstSpeakerArrangement* stored = nullptr;
    // Storage for 2 channels; matchArrangement then copies mono's type and its single channel into
    // it.
    ASSERT_TRUE(effect->allocateArrangement(&stored, 2));
    EXPECT_EQ(stored->numChannels, 2);
    VstSpeakerArrangement mono;
    mono.type = vst::kSpeakerArrMono;
    mono.numChannels = 1;
    ASSERT_TRUE(effect->matchArrangement(&stored, &mono));
    EXPECT_EQ(stored->type, vst::kSpeakerArrMono);
    EXPECT_EQ(stored->numChannels, 1);
    mono.numChannels = 9;
    // A request for 9 channels is refused.
    EXPECT_FALSE(effect->matchArrangement(&stored, &mono));
    // Freeing also sets the pointer to null.
    EXPECT_TRUE(effect->deallocateArrangement(&stored));
    EXPECT_EQ(stored, nullptr);
}

TEST(TextHelpers, NumbersFitTheirFields) {
    struct Case {
        float value;
        int32 width;
        const char* text;
    };
    // The width bounds the characters written: 12345.678 is cut to two decimals, and 123456789
    // does not fit, so it becomes "Huge!".
    const Case cases[] = {
        {0.5f, 8, "0.500000"},      {-3.25f, 8, "-3.25000"}, {12345.678f, 8, "12345.68"},
        {123456789.0f, 8, "Huge!"}, {1.0f, 3, "1.0"},        {0.0f, 1, "0"},
    };
    for (const Case& c : cases) {
        char text[32];
        // The x fill means a missing terminator would show up as extra characters.
        std::memset(text, 'x', sizeof text);
        AudioEffect::float2string(c.value, text, c.width);
        EXPECT_STREQ(text, c.text) << c.value;
    }
    char text[32];
    // Amplitude 0 prints as minus infinity, 1 as 0 dB and 10 as 20 dB, since 20·log10(10) = 20.
    AudioEffect::dB2string(0.0f, text, 8);
    EXPECT_STREQ(text, "-oo");
    AudioEffect::dB2string(1.0f, text, 8);
    EXPECT_STREQ(text, "0.000000");
    AudioEffect::dB2string(10.0f, text, 8);
    EXPECT_STREQ(text, "20.00000");
    // At most 8 characters are kept, plus the terminator.
    AudioEffect::vst_strncpy(text, "ReverbMix1", 8);
    EXPECT_STREQ(text, "ReverbMi");
    // -1234567 is exactly 8 characters and fits; 123456789 needs 9, so it becomes "Huge!".
    AudioEffect::int2string(-1234567, text, 8);
    EXPECT_STREQ(text, "-1234567");
    AudioEffect::int2string(123456789, text, 8);
    EXPECT_STREQ(text, "Huge!");
}

} // namespace

#include "vst/editor_adapter.h"

namespace {

// Shaped like the toolkit's editor: records of its own with the same fields.
struct ToolkitRect {
    // These are separate types with the same field order as ERect, so the adapter has to translate
    // between them rather than share them.
    short top = 0, left = 0, bottom = 0, right = 0;
};
struct ToolkitKey {
    long character = 0;
    unsigned char virt = 0;
    unsigned char modifier = 0;
};
class ToolkitEditor {
  public:
    virtual ~ToolkitEditor() = default;
    virtual bool getRect(ToolkitRect** rect) {
        *rect = &rect_;
        return true;
    }
    // Opening succeeds only with a non-null parent.
    virtual bool open(void* parent) { return (parent_ = parent) != nullptr; }
    virtual void close() { parent_ = nullptr; }
    virtual void idle() { ++idles; }
    virtual bool onKeyDown(ToolkitKey& key) {
        last_key = key;
        return true;
    }
    virtual bool onKeyUp(ToolkitKey&) { return false; }
    // Only knob mode 2 is accepted.
    virtual bool setKnobMode(int mode) { return mode == 2; }

    ToolkitRect rect_{0, 0, 560, 745};
    void* parent_ = nullptr;
    int idles = 0;
    ToolkitKey last_key;
};

TEST_F(AudioEffectTest, ToolkitEditorsReachTheHostThroughTheAdapter) {
    // The adapter takes ownership of the toolkit editor. get() keeps a plain pointer so the test
    // can inspect the editor after the adapter is installed.
    auto* adapter = new EditorAdapter<ToolkitEditor>(effect, std::make_unique<ToolkitEditor>());
    ToolkitEditor* editor = adapter->get();
    effect->setEditor(adapter);

    ERect* rect = nullptr;
    EXPECT_EQ(dispatch(vst::effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    // The returned ERect carries the toolkit rect's bottom of 560 and right of 745.
    EXPECT_EQ(rect->bottom, 560);
    EXPECT_EQ(rect->right, 745);
    EXPECT_EQ(dispatch(vst::effEditOpen, 0, 0, this), 1);
    EXPECT_EQ(editor->parent_, this);
    dispatch(vst::effEditIdle);
    EXPECT_EQ(editor->idles, 1);
    // The index 'a' becomes the character, the value 3 becomes virt, and opt 4.0 becomes the
    // modifier 4; the toolkit's true return becomes 1.
    EXPECT_EQ(dispatch(vst::effEditKeyDown, 'a', 3, nullptr, 4.0f), 1);
    EXPECT_EQ(editor->last_key.character, 'a');
    EXPECT_EQ(editor->last_key.virt, 3);
    EXPECT_EQ(editor->last_key.modifier, 4);
    // Mode 2 is accepted, so the opcode returns 1.
    EXPECT_EQ(dispatch(vst::effSetEditKnobMode, 0, 2), 1);
    dispatch(vst::effEditClose);
    EXPECT_EQ(editor->parent_, nullptr);
}

} // namespace
