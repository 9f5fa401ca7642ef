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
#include <vector>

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

// No control that reports a change lies under another: on every page of every tab view and in
// the frame itself, the reporting controls of one container do not overlap.
inline void expect_no_overlap(const CViewContainer& container, const std::string& where) {
    std::vector<const CControl*> reporting;
    for (const CView* view : container.children()) {
        if (const auto* tabs = dynamic_cast<const CTabView*>(view))
            for (long t = 0; t < tabs->getNbTabs(); ++t)
                if (const auto* page = dynamic_cast<const CViewContainer*>(tabs->getTabView(t)))
                    expect_no_overlap(*page, where + "/tab " + std::to_string(t));
        if (const auto* inner = dynamic_cast<const CViewContainer*>(view))
            expect_no_overlap(*inner, where + "/container");
        const auto* control = dynamic_cast<const CControl*>(view);
        if (control && control->getListener() && control->isVisible()) reporting.push_back(control);
    }
    for (std::size_t i = 0; i < reporting.size(); ++i)
        for (std::size_t j = i + 1; j < reporting.size(); ++j) {
            const CRect a = reporting[i]->size, b = reporting[j]->size;
            const bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
            EXPECT_FALSE(overlap) << where << ": tags " << reporting[i]->getTag() << " (" << a.left << ","
                                  << a.top << "," << a.right << "," << a.bottom << ") and "
                                  << reporting[j]->getTag() << " (" << b.left << "," << b.top << ","
                                  << b.right << "," << b.bottom << ")";
        }
}

} // namespace edtest
