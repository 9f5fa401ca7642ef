// Builds a page table (page_table.h) into a page container: each image loaded once, each
// control made with its rectangle, listener, tag, range, default, starting value, converter,
// texts and style, and added to the container in table order. The images the builder loaded
// are released at its end; the controls keep their own references.
//
// Threads: [UI] only.
#pragma once

#include "editor/unbuilt_pages/page_table.h"
#include "editor/unbuilt_pages/page_values.h"
#include "gui/vstgui.h"

#include <functional>
#include <string>
#include <vector>

namespace unbuilt_pages {

// A control of a built page and the row it was made from.
struct BuiltView {
    const Control* row;
    VSTGUI::CView* view; // owned by the page container
};

// What a builder made, for the editor to keep (one entry per control): the binding finds a
// parameter's controls and displays here, the dispatch a tag's control.
class BuiltPage {
  public:
    std::vector<BuiltView> views;

    // The first control carrying `tag`, or null.
    VSTGUI::CControl* control(long tag) const;
    // Every view whose starting value reads parameter `index`, or that follows it.
    std::vector<VSTGUI::CView*> showing(int index) const;
    // The view made from row `n` of the table.
    VSTGUI::CView* at(std::size_t n) const { return n < views.size() ? views[n].view : nullptr; }
};

// What a page asks of the engine while it is built.
struct BuildHooks {
    // A delay page has the engine apply each channel's stored tempo once its tempo field (a
    // CTextEdit, or a CTextLabel under Ableton Live) is on the page; the engine writes the tempo
    // the delay took into that field. Without a hook the field shows the stored tempo.
    std::function<void(int delay, int channel, float tempo, VSTGUI::CView* field)> apply_delay_tempo;
};

// Builds `page` into `container`; `listener` hears every control that reports. The container
// must already have its size: "page width" is its width.
BuiltPage build_page(const Page& page, VSTGUI::CViewContainer* container, VSTGUI::CControlListener* listener,
                     const PageValues& values, const BuildHooks& hooks = {});

// The binding's refresh of parameter `index` on a built page: every view showing it takes its
// value (or label text) again by its row's rule from `values`, read afresh from the engine.
// The IR2 normalisation display then shows 0 while IRNorm2 is 0. Returns the views set, for
// the editor's redraw queue. [any thread that sets parameters; the views are queued]
std::vector<VSTGUI::CView*> refresh_parameter(const BuiltPage& page, int index, const PageValues& values);

// The rules behind the starting values and texts, shared with the binding's refreshes.
float starting_value(const Control& row, const PageValues& values);
std::string label_text(const Control& row, const PageValues& values);
// A delay tempo as its field shows it: "%.2f".
std::string tempo_text(float tempo);

} // namespace unbuilt_pages
