// Shared helpers of the toolkit tests: a recording listener and editor, and a frame.
#pragma once

#include "gui/vstgui.h"

#include <memory>
#include <vector>

namespace guitest {

using namespace VSTGUI;

struct Recorder : CControlListener, VSTGUIEditorInterface {
    struct Report {
        long tag;
        float value;
    };
    std::vector<Report> changes;
    std::vector<long> begins, ends;
    long knobMode = kLinearMode;

    void valueChanged(CControl* control) override {
        changes.push_back({control->getTag(), control->getValue()});
    }
    long getKnobMode() const override { return knobMode; }
    void beginEdit(long index) override { begins.push_back(index); }
    void endEdit(long index) override { ends.push_back(index); }
};

// A frame of the given size drawn off-screen, released at the end of the test.
struct FrameDeleter {
    void operator()(CFrame* frame) const { frame->forget(); }
};
using FramePtr = std::unique_ptr<CFrame, FrameDeleter>;

inline FramePtr make_frame(VSTGUIEditorInterface* editor, long width = 200, long height = 120) {
    return FramePtr(new CFrame(CRect(0, 0, width, height), nullptr, editor));
}

// A filmstrip of `frames` images of width x height; frame k is filled with red k.
inline CBitmap* make_filmstrip(long width, long height, long frames);

// Mouse gestures in frame coordinates.
inline void press(CFrame& frame, CPoint where, long buttons = kLButton) {
    frame.onMouseDown(where, buttons);
}
inline void drag(CFrame& frame, CPoint where, long buttons = kLButton) {
    frame.onMouseMoved(where, buttons);
}
inline void release(CFrame& frame, CPoint where, long buttons = kLButton) {
    frame.onMouseUp(where, buttons);
}

} // namespace guitest

#include <cairo.h>

inline VSTGUI::CBitmap* guitest::make_filmstrip(long width, long height, long frames) {
    auto* bitmap = new CBitmap(width, height * frames);
    cairo_t* cr = cairo_create(bitmap->surface());
    for (long k = 0; k < frames; ++k) {
        cairo_set_source_rgb(cr, static_cast<double>(k) / 255.0, 0, 0);
        cairo_rectangle(cr, 0, static_cast<double>(k * height), static_cast<double>(width),
                        static_cast<double>(height));
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return bitmap;
}
