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

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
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
    // The test's thread as a host's thread inside an editor call (the user's changes arrive
    // in one): until the scope ends it may touch views, and a binding it asks for shows at once.
    AudioEffect::EditorCall editor_call() { return AudioEffect::EditorCall(fx.effect()); }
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

// A view shown in a container: its rectangle in the container's coordinates, cut to every
// container it lies in.
struct PlacedView {
    const CView* view;
    CRect rect;
    bool reporting; // a control that reports its changes
    bool paints;    // anything but a container without background or a clear view that takes no click
};

// The part of a control's rectangle that its image draws: a knob's filmstrip leaves the cell's
// edges clear in every frame (the level meters beside the gain knobs stand there).
inline CRect drawn_part(const CView& view, const CRect& rect) {
    const auto* knob = dynamic_cast<const CAnimKnob*>(&view);
    CBitmap* image = knob ? knob->getBackground() : nullptr;
    if (!image || !image->surface() || rect.height() <= 0) return rect;
    cairo_surface_t* surface = image->surface();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const long frame_height = rect.height();
    long left = image->getWidth(), right = 0, top = frame_height, bottom = 0;
    for (long y = 0; y < image->getHeight(); ++y)
        for (long x = 0; x < image->getWidth(); ++x) {
            std::uint32_t argb;
            std::memcpy(&argb, data + y * stride + x * 4, 4);
            if ((argb >> 24) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y % frame_height);
            bottom = std::max(bottom, y % frame_height + 1);
        }
    if (left >= right) return CRect();
    return CRect(rect.left + left, rect.top + top, rect.left + right, rect.top + bottom);
}

// The views shown in `container` (hidden ones and everything inside them left out), in the
// order they are drawn: a later view lies over an earlier one.
inline void collect_shown_views(const CViewContainer& container, CPoint origin, const CRect& clip,
                                std::vector<PlacedView>& out) {
    for (const CView* view : container.children()) {
        if (!view->isVisible()) continue;
        CRect rect = view->size;
        rect.offset(origin.h, origin.v);
        rect.bound(clip);
        if (rect.isEmpty()) continue;
        const auto* control = dynamic_cast<const CControl*>(view);
        const auto* inner = dynamic_cast<const CViewContainer*>(view);
        // A clear view that takes no click (the compact bar's name label) may lie over a control.
        const bool clear = !inner && view->getTransparency() && !view->getMouseEnabled();
        const bool paints = !clear && (!inner || inner->getBackground() || inner->getBackgroundColor().alpha);
        const bool reporting = control && control->getListener();
        CRect drawn = view->size;
        drawn.offset(origin.h, origin.v);
        drawn = drawn_part(*view, drawn);
        drawn.bound(clip);
        out.push_back({view, reporting ? drawn : rect, reporting, paints});
        if (inner)
            collect_shown_views(*inner, CPoint(origin.h + view->size.left, origin.v + view->size.top), rect,
                                out);
    }
}

inline std::string describe(const PlacedView& placed) {
    const auto* control = dynamic_cast<const CControl*>(placed.view);
    std::string text = control ? "tag " + std::to_string(control->getTag()) : "view";
    for (const char* kind : {"CTextLabel", "CTextEdit", "COptionMenu", "CParamDisplay", "CMovieBitmap",
                             "CTabView", "CViewContainer"})
        if (placed.view->isTypeOf(kind)) {
            text += std::string(" (") + kind + ")";
            break;
        }
    const CRect& r = placed.rect;
    return text + " at " + std::to_string(r.left) + "," + std::to_string(r.top) + "-" +
           std::to_string(r.right) + "," + std::to_string(r.bottom);
}

// Nothing lies over a control that reports a change: among the views shown in `container` (its
// tab views' shown pages included), no view drawn later covers part of such a control, be it
// another control, a label, a display or a container with a background.
inline void expect_no_overlap(const CViewContainer& container, const std::string& where) {
    std::vector<PlacedView> shown;
    const CRect all(0, 0, container.size.width(), container.size.height());
    collect_shown_views(container, CPoint(0, 0), all, shown);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (!shown[i].reporting) continue;
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (shown[j].paints && shown[j].rect.rectOverlap(shown[i].rect))
                ADD_FAILURE() << where << ": " << describe(shown[j]) << " lies over " << describe(shown[i]);
    }
}

} // namespace edtest
