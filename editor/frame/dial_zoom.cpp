// The fine-drag factor of the knobs and sliders, set once per opening after the pages are
// built: a fine drag moves a value `factor` times more slowly, the envelope shape sliders drag
// finely all the time, and the EQ view position knobs keep a plain drag. [UI]
#include "editor/frame/sd_editor.h"

#include <vector>

using namespace VSTGUI;

namespace {

constexpr float kViewPositionZoom = 1.0f;

// Knob tags that take the factor; the delay pages' knobs are not among them.
std::vector<int> zoomed_knob_tags() {
    std::vector<int> tags = {1,   6,   7,   8,   9,   11,  12,  13,  14,  15,  16, // IR1 page
                             112, 117, 118, 119, 121, 122, 123, 124, 125, 126,     // IR2 page
                             0,   102, 103, 105, 106, 107, 113, 114, 115, 191,     // mixer (1, 6, 112 above)
                             189, 190};                                            // master EQ LFO rates
    for (int k = 0; k < 5; ++k) {
        for (int t : {26, 27, 28})
            tags.push_back(t + 5 * k); // IR1 band knobs
        for (int t : {136, 137, 138})
            tags.push_back(t + 5 * k); // IR2 band knobs
        for (int s = 0; s < 6; ++s) {
            tags.push_back(49 + 6 * k + s);
            tags.push_back(159 + 6 * k + s);
        }
        for (int m = 0; m < 7; ++m)
            tags.push_back(195 + 9 * k + m); // master EQ band knobs
    }
    for (int t = 238; t <= 260; ++t)
        if (t != 245 && t != 253) tags.push_back(t); // choruses (not their toggles)
    return tags;
}

} // namespace

void SDEditor::set_dials_zoom_factor(float factor) {
    const float f = factor * zoom_multiplier;
    static const std::vector<int> kKnobs = zoomed_knob_tags();
    for (int tag : kKnobs)
        if (auto* knob = control_as<CKnob>(tag)) knob->setZoomFactor(f);
    for (int tag :
         {static_cast<int>(editor::kTagIr1EqViewPosition), static_cast<int>(editor::kTagIr2EqViewPosition)})
        if (auto* knob = control_as<CKnob>(tag)) knob->setZoomFactor(kViewPositionZoom);

    std::vector<int> sliders = {17, 18, 19, 127, 128, 129};
    for (int t = 388; t <= 402; ++t)
        sliders.push_back(t);
    for (int t = 413; t <= 427; ++t)
        sliders.push_back(t);
    for (int t = 363; t <= 377; ++t)
        sliders.push_back(t);
    for (int tag : sliders)
        if (auto* slider = control_as<CSlider>(tag)) slider->setZoomFactor(f);
    for (int tag : {17, 18, 19, 127, 128, 129})
        if (auto* slider = control_as<CSlider>(tag)) slider->setZoomOverride(true);
}
