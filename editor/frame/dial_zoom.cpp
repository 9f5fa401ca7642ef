// The fine-drag factor of the knobs and sliders, set once per opening after the pages are
// built: a fine drag moves a value `factor` times more slowly, the envelope shape sliders drag
// finely all the time, and the EQ view position knobs keep a plain drag. [UI]
#include "editor/frame/sd_editor.h"

#include "plugin/parameter_ids.h"

#include <iterator>

#include <vector>

using namespace VSTGUI;

namespace {

constexpr float kViewPositionZoom = 1.0f;

// Knob tags that take the factor; the delay pages' knobs are not among them.
std::vector<int> zoomed_knob_tags() {
    using namespace plugin;
    std::vector<int> tags = {kReverbMix1, kIRGain1,   kLength1,   kCropStrt1, kCropEnd1,  kPreDelay1,
                             kAttack1,    kDecay1,    kSustain1,  kHold1,     kRelease1, // IR1 page
                             kIRGain2,    kLength2,   kCropStrt2, kCropEnd2,  kPreDelay2, kAttack2,
                             kDecay2,     kSustain2,  kHold2,     kRelease2, // IR2 page
                             kGain,       kIR1To2Mix, kIRMixMod,  kIRBal1,    kIRBal1Md,  kIRBal1Ph,
                             kIRBal2,     kIRBal2Md,  kIRBal2Ph,  kLFO3Rate, // mixer
                             kLFO1Rate,   kLFO2Rate};                        // master EQ
    for (int b = 0; b < kNumEqBands; ++b) {
        for (int field : {kBandFreq, kBandGain, kBandQ}) {
            tags.push_back(ir1_band(b, field));
            tags.push_back(ir2_band(b, field));
        }
        for (int field = kSweepFreqTarget; field <= kSweepGainEnd; ++field) {
            tags.push_back(ir1_sweep(b, field));
            tags.push_back(ir2_sweep(b, field));
        }
        for (int field = kMasterBandFreq; field <= kMasterBandQ; ++field)
            tags.push_back(master_band(b, field));
    }
    for (int t = kChrMFdB; t <= kChr2Tgle; ++t)
        if (t != kChrMTgle && t != kChr1Tgle && t != kChr2Tgle) tags.push_back(t); // not the toggles
    return tags;
}

} // namespace

void SDEditor::set_dials_zoom_factor(float factor) {
    const float f = factor * zoom_multiplier;
    static const std::vector<int> kKnobs = zoomed_knob_tags();
    for (int tag : kKnobs)
        for (CControl* c : controls_with_tag(tag)) // a tag may sit on two pages
            if (auto* knob = dynamic_cast<CKnob*>(c)) knob->setZoomFactor(f);
    for (int tag :
         {static_cast<int>(editor::kTagIr1EqViewPosition), static_cast<int>(editor::kTagIr2EqViewPosition)})
        if (auto* knob = control_as<CKnob>(tag)) knob->setZoomFactor(kViewPositionZoom);

    using namespace plugin;
    // The envelope shape sliders drag finely all the time; the all-bands sliders with Shift.
    constexpr int kShapeSliders[] = {kAtk1Shp, kDec1Shp, kRel1Shp, kAtk2Shp, kDec2Shp, kRel2Shp};
    std::vector<int> sliders(std::begin(kShapeSliders), std::end(kShapeSliders));
    for (int first : {editor::kTagIr1AllBandsGainFirst, editor::kTagIr2AllBandsGainFirst,
                      editor::kTagMasterAllBandsGainFirst})
        for (int t = first; t < first + 3 * kNumEqBands; ++t) // gain, frequency and Q runs
            sliders.push_back(t);
    for (int tag : sliders)
        if (auto* slider = control_as<CSlider>(tag)) slider->setZoomFactor(f);
    for (int tag : kShapeSliders)
        if (auto* slider = control_as<CSlider>(tag)) slider->setZoomOverride(true);
}
