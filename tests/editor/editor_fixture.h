// An effect with its editor, the editor's images from the build, and helpers that put test
// controls into the editor's slots (the page builders are separate).
#pragma once

#include "editor/frame/effect_adapter.h"
#include "editor/frame/sd_editor.h"
#include "effect_fixture.h"
#include "gui/vstgui.h"
#include "plugin/effect/effect.h"
#include "plugin/plugin_programs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace edtest {

using namespace VSTGUI;

// A test clock for the meter timing.
inline std::atomic<long>& fake_ticks() {
    static std::atomic<long> ticks{0};
    return ticks;
}
inline long fake_tick_source() {
    return fake_ticks().load();
}

class EditorFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        setResourceFolderOverride(
            [] { return std::string(QV_BINARY_DIR) + "/QuorvellaneVesk.vst/Contents/Resources/"; });
        fx.set("HideLowerPane", "0");
        fx.set("DialsMode", "2");
        fx.set("AutoPairTS", "0");
    }
    void TearDown() override {
        fx.destroy();
        setResourceFolderOverride({});
    }
    // Constructs the effect (and with it the editor).
    SDEditor& make() {
        fx.make(&editor::make_editor);
        editor = editor::sd_editor_of(fx.effect().getEditor());
        EXPECT_NE(editor, nullptr);
        return *editor;
    }
    // Makes the effect and opens its editor off-screen.
    SDEditor& open() {
        make();
        EXPECT_TRUE(editor->open(nullptr));
        return *editor;
    }
    VST_Plugin& effect() { return fx.effect(); }
    VST_Plugin_Program& program() { return fx.effect().current(); }

    // A control of kind T put into the frame and into the slot of `tag`.
    template <class T> T* put(long tag, T* control) {
        editor->frame_if_open()->addView(control);
        editor->slot(tag) = control;
        return control;
    }
    CControl* put_control(long tag) { return put(tag, new CControl(CRect(0, 0, 10, 10), editor, tag)); }
    CTextEdit* put_field(long tag, const char* text = "") {
        return put(tag, new CTextEdit(CRect(0, 0, 40, 12), editor, tag, text));
    }
    COptionMenu* add_menu(long tag, int entries) {
        auto* menu = new COptionMenu(CRect(0, 0, 40, 12), editor, tag);
        for (int i = 0; i < entries; ++i)
            menu->addEntry(("entry " + std::to_string(i)).c_str());
        editor->frame_if_open()->addView(menu);
        return menu;
    }
    // Sets a control's value and reports it, as the toolkit does after a user's change.
    void user_sets(CControl* control, float value) {
        control->setValue(value);
        editor->valueChanged(control);
    }

    qvtest::EffectFixture fx;
    SDEditor* editor = nullptr;
};

} // namespace edtest
