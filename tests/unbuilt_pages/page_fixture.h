// Builds an unbuilt page into a container of its size, with the editor's images, and finds
// its controls by tag or by table row.
#pragma once

#include "editor/unbuilt_pages/unbuilt_pages.h"
#include "editor/unbuilt_pages/value_texts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace unbuilt_test {

using namespace VSTGUI;
using namespace unbuilt_pages;

inline const std::string kResources = std::string(QV_BINARY_DIR) + "/QuorvellaneVesk.vst/Contents/Resources/";

struct Recorder : CControlListener {
    std::vector<long> tags;
    void valueChanged(CControl* control) override { tags.push_back(control->getTag()); }
};

// Main pages are 599 x 170, band and chorus pages 540 x 110, delay pages 599 x 110.
inline const CRect kMainPage(0, 0, 599, 170);
inline const CRect kSubPage(0, 0, 540, 110);
inline const CRect kDelayPage(0, 0, 599, 110);

struct ContainerDeleter {
    void operator()(CViewContainer* c) const { c->forget(); }
};

struct PageTest : ::testing::Test {
    void SetUp() override {
        setResourceFolderOverride([] { return kResources; });
    }
    void TearDown() override {
        containers.clear();
        setResourceFolderOverride(nullptr);
    }

    // Builds into a fresh container of `size`.
    template <class Build> BuiltPage build(const CRect& size, Build&& builder) {
        containers.emplace_back(new CViewContainer(size, nullptr));
        return builder(containers.back().get());
    }
    CViewContainer* last() const { return containers.back().get(); }

    Recorder listener;
    PageValues values;
    std::vector<std::unique_ptr<CViewContainer, ContainerDeleter>> containers;
};

inline CRect rect_of(const CView* view) {
    return view ? view->size : CRect(-1, -1, -1, -1);
}

// The text a display of `page` made from table row `n` shows now.
inline std::string shown_text(const BuiltPage& page, std::size_t n) {
    const BuiltView& built = page.views.at(n);
    auto* display = dynamic_cast<CParamDisplay*>(built.view);
    if (auto* label = dynamic_cast<CTextLabel*>(built.view)) return label->getText();
    if (!display) return "(not a text view)";
    const auto convert = converter_function(built.row->converter);
    char text[256] = "(untouched)";
    if (convert) convert(display->getValue(), text);
    return text;
}

// The rows of `page` that are value displays, in order.
inline std::vector<std::size_t> display_rows(const BuiltPage& page) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < page.views.size(); ++i)
        if (page.views[i].row->kind == Kind::ValueDisplay) rows.push_back(i);
    return rows;
}

} // namespace unbuilt_test
