// The editor opcodes through the effect record when a host calls them from several threads:
// each reaches the editor only once the one running on another thread has returned, a host may
// call an editor opcode back from inside one on the same thread, the thread inside one is named
// as such, the effect's shut-down closes the editor after the opcode under way, and the
// rectangle effEditGetRect hands out stays readable while another thread asks again.
#include "vst/audioeffect.h"
#include "vst/editor_adapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

class PlainEffect : public AudioEffectX {
  public:
    explicit PlainEffect(audioMasterCallback host) : AudioEffectX(host, 1, 1) {}
    void processReplacing(float**, float**, int32) override {}
    using AudioEffectX::sizeWindow;
};

// A host that answers audioMasterSizeWindow by asking the editor's size again, as some hosts
// do while they resize their window.
intptr host_asking_the_size_back(AEffect* record, int32 opcode, int32, intptr, void*, float) {
    if (opcode == vst::audioMasterVersion) return vst::kVstVersion;
    if (opcode == vst::audioMasterSizeWindow && record) {
        ERect* rect = nullptr;
        return record->dispatcher(record, vst::effEditGetRect, 0, 0, &rect, 0.0f);
    }
    return 0;
}

// An editor that notes an opcode entering while another one runs, and can hold its next idle
// at a gate until the test opens it.
class GatedEditor : public AEffEditor {
  public:
    using AEffEditor::AEffEditor;

    bool getRect(ERect** rect) override {
        Entered entered(*this);
        *rect = &rect_;
        return true;
    }
    bool open(void*) override {
        Entered entered(*this);
        return true;
    }
    void close() override {
        Entered entered(*this);
        closes_.fetch_add(1);
    }
    void idle() override {
        Entered entered(*this);
        if (getEffect()->inEditorCall()) idles_inside_.fetch_add(1);
        std::unique_lock lock(mutex_);
        if (!hold_next_idle_) return;
        hold_next_idle_ = false;
        idle_held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
    }
    bool onKeyDown(VstKeyCode&) override {
        Entered entered(*this);
        return true;
    }
    bool onKeyUp(VstKeyCode&) override {
        Entered entered(*this);
        return true;
    }
    bool setKnobMode(int32) override {
        Entered entered(*this);
        return true;
    }

    void hold_next_idle() {
        std::lock_guard lock(mutex_);
        hold_next_idle_ = true;
    }
    void wait_until_idle_held() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return idle_held_; });
    }
    void release_idle() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }
    int entries() const { return entries_.load(); }
    bool overlapped() const { return overlapped_.load(); }
    int closes() const { return closes_.load(); }
    // Idles that found their thread named as the one inside an editor call.
    int idles_inside() const { return idles_inside_.load(); }

  private:
    struct Entered {
        explicit Entered(GatedEditor& editor) : editor(editor) {
            editor.entries_.fetch_add(1);
            if (editor.running_.fetch_add(1) != 0) editor.overlapped_.store(true);
        }
        ~Entered() { editor.running_.fetch_sub(1); }
        GatedEditor& editor;
    };

    ERect rect_{0, 0, 400, 300};
    std::atomic<int> running_{0};
    std::atomic<int> entries_{0};
    std::atomic<bool> overlapped_{false};
    std::atomic<int> closes_{0};
    std::atomic<int> idles_inside_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool hold_next_idle_ = false;
    bool idle_held_ = false;
    bool released_ = false;
};

struct OpcodeCase {
    const char* name;
    int32 opcode;
};
const OpcodeCase kOpcodes[] = {
    {"effEditClose", vst::effEditClose},
    {"effEditOpen", vst::effEditOpen},
    {"effEditIdle", vst::effEditIdle},
    {"effEditGetRect", vst::effEditGetRect},
    {"effEditKeyDown", vst::effEditKeyDown},
    {"effEditKeyUp", vst::effEditKeyUp},
    {"effSetEditKnobMode", vst::effSetEditKnobMode},
};

class EditorOpcodeOrder : public ::testing::TestWithParam<OpcodeCase> {};

// While one host thread is inside effEditIdle, an editor opcode from another thread waits for
// it to return: it never runs beside it (a close beside an idle released the views it drew).
TEST_P(EditorOpcodeOrder, AnOpcodeFromAnotherThreadWaitsForTheIdleRunningOnOne) {
    PlainEffect effect(&host_asking_the_size_back);
    auto* editor = new GatedEditor(&effect);
    effect.setEditor(editor);
    AEffect* record = effect.getAeffect();
    auto dispatch = [record](int32 opcode) {
        ERect* rect = nullptr;
        record->dispatcher(record, opcode, 'a', 0, opcode == vst::effEditGetRect ? &rect : nullptr, 0.0f);
    };
    dispatch(vst::effEditOpen);

    editor->hold_next_idle();
    std::thread idler([&] { dispatch(vst::effEditIdle); });
    editor->wait_until_idle_held();
    const int entries_before = editor->entries();
    std::atomic<bool> returned{false};
    std::thread other([&] {
        dispatch(GetParam().opcode);
        returned.store(true);
    });
    // Time for the other thread's opcode to reach the editor if nothing holds it back.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(returned.load());
    EXPECT_EQ(editor->entries(), entries_before);
    editor->release_idle();
    idler.join();
    other.join();
    EXPECT_FALSE(editor->overlapped());
    EXPECT_EQ(editor->entries(), entries_before + 1);
}

INSTANTIATE_TEST_SUITE_P(EveryEditorOpcode, EditorOpcodeOrder, ::testing::ValuesIn(kOpcodes),
                         [](const ::testing::TestParamInfo<OpcodeCase>& info) { return info.param.name; });

// A host that calls an editor opcode back from inside one, on the same thread, is answered:
// the editor's size asked while the host handles the editor's resize request during its open.
TEST(EditorOpcodeReentry, AHostAskingTheSizeWhileTheEditorOpensIsAnswered) {
    PlainEffect effect(&host_asking_the_size_back);
    class ResizingEditor : public GatedEditor {
      public:
        using GatedEditor::GatedEditor;
        bool open(void*) override { return static_cast<PlainEffect*>(getEffect())->sizeWindow(400, 300); }
    };
    effect.setEditor(new ResizingEditor(&effect));
    AEffect* record = effect.getAeffect();
    EXPECT_EQ(record->dispatcher(record, vst::effEditOpen, 0, 0, nullptr, 0.0f), 1);
    record->dispatcher(record, vst::effEditClose, 0, 0, nullptr, 0.0f);
}

// The thread inside an editor opcode is named as such while it runs, also after an opcode it
// called back from inside has returned; no other thread is, and neither is it once it returns.
TEST(EditorCallThread, OnlyTheThreadInsideAnEditorOpcodeIsNamed) {
    PlainEffect effect(&host_asking_the_size_back);
    class ResizingEditor : public GatedEditor {
      public:
        using GatedEditor::GatedEditor;
        bool open(void*) override {
            static_cast<PlainEffect*>(getEffect())->sizeWindow(400, 300); // asks the size back
            inside_after_reentry = getEffect()->inEditorCall();
            return true;
        }
        bool inside_after_reentry = false;
    };
    auto* editor = new ResizingEditor(&effect);
    effect.setEditor(editor);
    AEffect* record = effect.getAeffect();
    auto dispatch = [record](int32 opcode) {
        return record->dispatcher(record, opcode, 0, 0, nullptr, 0.0f);
    };
    EXPECT_EQ(dispatch(vst::effEditOpen), 1);
    EXPECT_TRUE(editor->inside_after_reentry);
    EXPECT_FALSE(effect.inEditorCall());

    editor->hold_next_idle();
    bool inside_after_return = true;
    std::thread idler([&] {
        dispatch(vst::effEditIdle);
        inside_after_return = effect.inEditorCall();
    });
    editor->wait_until_idle_held();
    EXPECT_FALSE(effect.inEditorCall()) << "a thread outside was named while another idled";
    editor->release_idle();
    idler.join();
    EXPECT_EQ(editor->idles_inside(), 1);
    EXPECT_FALSE(inside_after_return);
}

// The effect's first step when it is taken apart waits for an editor opcode running on another
// thread (an idle held in a file panel), then closes the editor once; the editor opcodes that
// come after it reach the editor no more.
TEST(EditorShutdown, WaitsForTheOpcodeUnderWayClosesTheEditorOnceAndShutsTheOpcodes) {
    PlainEffect effect(&host_asking_the_size_back);
    auto* editor = new GatedEditor(&effect);
    effect.setEditor(editor);
    AEffect* record = effect.getAeffect();
    auto dispatch = [record](int32 opcode) {
        ERect* rect = nullptr;
        return record->dispatcher(record, opcode, 'a', 0, opcode == vst::effEditGetRect ? &rect : nullptr,
                                  0.0f);
    };
    dispatch(vst::effEditOpen);
    editor->hold_next_idle();
    std::thread idler([&] { dispatch(vst::effEditIdle); });
    editor->wait_until_idle_held();
    std::atomic<bool> returned{false};
    std::thread closer([&] {
        effect.closeEditorForShutdown();
        returned.store(true);
    });
    // Time for the close to reach the editor if nothing holds it back.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(returned.load());
    EXPECT_EQ(editor->closes(), 0);
    editor->release_idle();
    idler.join();
    closer.join();
    EXPECT_EQ(editor->closes(), 1);
    EXPECT_FALSE(editor->overlapped());

    const int entries = editor->entries();
    for (const OpcodeCase& opcode : kOpcodes)
        EXPECT_EQ(dispatch(opcode.opcode), 0) << opcode.name;
    effect.closeEditorForShutdown();
    EXPECT_EQ(editor->entries(), entries);
    EXPECT_EQ(editor->closes(), 1);
}

// A toolkit editor's rectangle, converted by the adapter; the host reads it after the call.
struct ToolkitRect {
    long top = 0, left = 0, bottom = 0, right = 0;
};
struct ToolkitKey {
    long character = 0;
    unsigned char virt = 0, modifier = 0;
};
class ToolkitEditor {
  public:
    bool getRect(ToolkitRect** rect) {
        *rect = &rect_;
        return true;
    }
    bool open(void*) { return true; }
    void close() {}
    void idle() {}
    bool onKeyDown(ToolkitKey&) { return false; }
    bool onKeyUp(ToolkitKey&) { return false; }
    bool setKnobMode(int) { return false; }

  private:
    ToolkitRect rect_{0, 0, 731, 623};
};

// Two host threads ask the size and read the rectangle they were handed: an answer never
// rewrites the rectangle another thread is reading (ThreadSanitizer checks).
TEST(EditorRectangle, StaysReadableWhileAnotherThreadAsksForTheSize) {
    PlainEffect effect(&host_asking_the_size_back);
    effect.setEditor(new EditorAdapter<ToolkitEditor>(&effect, std::make_unique<ToolkitEditor>()));
    AEffect* record = effect.getAeffect();
    auto ask = [record] {
        ERect* rect = nullptr;
        if (!record->dispatcher(record, vst::effEditGetRect, 0, 0, &rect, 0.0f) || !rect) return 0;
        return rect->right - rect->left + rect->bottom - rect->top;
    };
    ASSERT_EQ(ask(), 623 + 731);
    constexpr int kAsks = 2000;
    auto asker = [&] {
        for (int i = 0; i < kAsks; ++i)
            EXPECT_EQ(ask(), 623 + 731);
    };
    std::thread a(asker), b(asker);
    a.join();
    b.join();
}

} // namespace
