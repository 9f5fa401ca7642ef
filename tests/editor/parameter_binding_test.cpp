// The binding of parameter values to controls, for the indices of the built pages: each case
// puts the controls of its binding in their slots, stores a value in the program, runs the
// binding and reads what the controls show.
#include "editor_fixture.h"
#include "effect_probe.h"
#include "plugin/parameter_ids.h"

#include "dsp/biquad_filter.h"

using namespace edtest;

namespace {

struct BindingCase {
    const char* name;
    int index;
    float value;
    int full_length_ms;
    int length_ms;
    int shown_tag;  // the field (or primary control) read back
    float expected; // what it shows
};

class Binding : public EditorFixture, public ::testing::WithParamInterface<BindingCase> {};

TEST_P(Binding, ShowsTheEffectsValueInDisplayUnits) {
    const BindingCase& c = GetParam();
    open();
    const auto call = editor_call(); // the binding runs inside an editor call
    CControl* primary = put_control(c.index);
    CControl* shown = c.shown_tag == c.index ? primary : put_field(c.shown_tag);
    qvtest::probe(effect()).ir1_full_length_ms = c.full_length_ms;
    qvtest::probe(effect()).ir1_length_ms = c.length_ms;
    program().set_parameter(c.index, c.value);
    editor->setParameter(c.index, 0.9f); // the argument is not used: the effect's value is read
    EXPECT_FLOAT_EQ(primary->getValue(), c.value);
    EXPECT_NEAR(shown->getValue(), c.expected, 1e-3f);
    EXPECT_TRUE(editor->redraw_queue().contains(shown));
}

INSTANTIATE_TEST_SUITE_P(
    Ir1Page, Binding,
    ::testing::Values(BindingCase{"Length", plugin::kLength1, 0.5f, 0, 0, 499, 1.0f},
                      BindingCase{"PreDelay", plugin::kPreDelay1, 1.0f, 0, 0, 496, 500.0f},
                      BindingCase{"CropStart", plugin::kCropStrt1, 0.5f, 2000, 0, 497, 500.0f},
                      BindingCase{"CropEnd", plugin::kCropEnd1, 1.0f, 2000, 0, 498, 2000.0f},
                      BindingCase{"Attack", plugin::kAttack1, 0.5f, 0, 1000, 500, 250.0f},
                      BindingCase{"Release", plugin::kRelease1, 0.5f, 0, 1000, 504, 250.0f},
                      // Cropped and stretched: 3 s as stretched before the crop, 1 s that plays.
                      BindingCase{"DecayCropped", plugin::kDecay1, 0.375f, 3000, 1000, 501, 140.625f},
                      BindingCase{"HoldCropped", plugin::kHold1, 0.75f, 3000, 1000, 503, 562.5f},
                      BindingCase{"Sustain", plugin::kSustain1, 0.3f, 0, 0, 502, 0.3f},
                      BindingCase{"GainMiddleIs0dB", plugin::kIRGain1, 0.5f, 0, 0, 505, 0.0f},
                      BindingCase{"SweepStart", plugin::kIR1Fq1st, 0.5f, 0, 2000, 524, 500.0f},
                      BindingCase{"Normalise", plugin::kIRNorm1, 1.0f, 0, 0, 5, 1.0f},
                      BindingCase{"ShapeSlider", plugin::kDec1Shp, 0.7f, 0, 0, 18, 0.7f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorFixture, TopologyPutsTheMenuOnItsEntryAndResetsTheSelectedChannel) {
    open();
    const auto call = editor_call(); // the binding runs inside an editor call
    CControl* indicator = put_control(plugin::kIRTplgy1);
    editor->ir1_topology_menu = add_menu(4, 3);
    for (auto [value, entry] : {std::pair{0.0f, 0.0f}, {0.3f, 1.0f}, {0.5f, 1.0f}, {1.0f, 2.0f}}) {
        editor->selected_ir1_channel = 3;
        program().set_parameter(plugin::kIRTplgy1, value);
        editor->setParameter(plugin::kIRTplgy1, 0.0f);
        EXPECT_EQ(indicator->getValue(), value);
        EXPECT_EQ(editor->ir1_topology_menu->getValue(), entry) << value;
        EXPECT_EQ(editor->selected_ir1_channel, 0);
    }
}

TEST_F(EditorFixture, ABindingActsOnlyWhenAllItsControlsExist) {
    open();
    const auto call = editor_call(); // the binding runs inside an editor call
    editor->idle();                  // the opening's screen update
    editor->slot(editor::kTagIr1FieldLength) = nullptr;
    CControl* knob = put_control(plugin::kLength1); // field 499 missing
    program().set_parameter(plugin::kLength1, 0.8f);
    editor->vis_panel->take_oc_dirty();
    editor->setParameter(plugin::kLength1, 0.0f);
    EXPECT_EQ(knob->getValue(), 0.0f);
    EXPECT_FALSE(editor->vis_panel->is_oc_dirty());
    EXPECT_EQ(editor->redraw_queue().size(), 0u);
}

TEST_F(EditorFixture, BindingsOfTheIrMarkTheDisplayAndQueueIt) {
    open();
    const auto call = editor_call(); // the binding runs inside an editor call
    put_control(plugin::kIRRev1);    // the reverse button: bound whenever it exists
    program().set_parameter(plugin::kIRRev1, 1.0f);
    editor->vis_panel->take_oc_dirty();
    editor->setParameter(plugin::kIRRev1, 0.0f);
    EXPECT_TRUE(editor->vis_panel->is_oc_dirty());
    EXPECT_TRUE(editor->redraw_queue().contains(editor->vis_panel));
}

TEST_F(EditorFixture, BandBindingsShowTheFilterUnitsOnBothPages) {
    open();
    const int band = 2, k = band; // band 3
    CControl* knob = put_control(26 + 5 * k);
    CTextEdit* field = put_field(522 + 9 * k);
    CControl* slider = put_control(393 + k);
    CTextEdit* star = put_field(512 + k);
    effect().setParameter(26 + 5 * k, 0.5f); // configures the band filter first
    editor->idle();
    const float hz = qvtest::probe(effect()).ir1_bands[band][0]->get_freq_f0();
    EXPECT_GT(hz, 20.0f);
    EXPECT_EQ(knob->getValue(), 0.5f);
    EXPECT_EQ(slider->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(field->getValue(), hz);
    EXPECT_FLOAT_EQ(star->getValue(), hz);
}

TEST_F(EditorFixture, BandModeSetsTheLabelAndTheAllBandsMenu) {
    open();
    CControl* mode_switch = put_control(plugin::kIR1Mode1);
    editor->ir1_band_mode_labels[0] = put(100000, new CTextLabel(CRect(0, 0, 40, 12), ""));
    COptionMenu* menu = add_menu(403, 3);
    editor->slot(403) = menu;
    effect().setParameter(plugin::kIR1Mode1, 0.5f);
    editor->idle();
    EXPECT_EQ(mode_switch->getValue(), 0.5f);
    EXPECT_EQ(menu->getValue(), 1.0f);
    EXPECT_STREQ(editor->ir1_band_mode_labels[0]->getText(),
                 qvtest::probe(effect()).ir1_bands[0][0]->get_mode_text_ret());
}

TEST_F(EditorFixture, MixLockRefreshesTheMixControlsWithoutRewritingTheProgram) {
    open();
    const auto call = editor_call(); // the binding runs inside an editor call
    CControl* mix = put_control(plugin::kReverbMix1);
    editor->ir1_mix_display = put(100001, new CParamDisplay(CRect(0, 0, 30, 12)));
    CControl* lock = put_control(plugin::kMixLock);
    const float stored_mix = program().get_parameter(plugin::kReverbMix1);
    effect().program(0).set_parameter(plugin::kMixLock, 1.0f);
    editor->setParameter(plugin::kMixLock, 0.0f);
    EXPECT_EQ(lock->getValue(), effect().getParameter(plugin::kMixLock));
    EXPECT_EQ(mix->getValue(), effect().getParameter(plugin::kReverbMix1));
    EXPECT_EQ(editor->ir1_mix_display->getValue(), effect().getParameter(plugin::kReverbMix1));
    EXPECT_EQ(program().get_parameter(plugin::kReverbMix1), stored_mix);
    EXPECT_TRUE(editor->redraw_queue().contains(mix));
    EXPECT_TRUE(editor->redraw_queue().contains(lock));
}

TEST_F(EditorFixture, BindingsOfUnbuiltPagesDoNothingAndLeaveTheDisplayAlone) {
    open();
    const auto call = editor_call(); // the binding runs inside an editor call
    editor->idle();                  // the opening's screen update
    editor->vis_panel->take_oc_dirty();
    for (int index : {0, 109, 110, 117, 133, 192, 200, 245, 262, 270, 300})
        editor->setParameter(index, 0.0f);
    EXPECT_FALSE(editor->vis_panel->is_oc_dirty());
    EXPECT_EQ(editor->redraw_queue().size(), 0u);
}

TEST_F(EditorFixture, PagesOfTheUnbuiltSectionsBindWhenTheirControlsExist) {
    open();
    const auto call = editor_call(); // the binding runs inside an editor call
    CControl* knob = put_control(plugin::kLength2);
    auto* display = new CParamDisplay(CRect(0, 0, 30, 12));
    editor->frame_if_open()->addView(display);
    editor->display_slot(117) = display;
    program().set_parameter(plugin::kLength2, 0.25f);
    editor->setParameter(plugin::kLength2, 0.0f);
    EXPECT_EQ(knob->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(display->getValue(), 0.75f); // IR2 stretch as IR1's

    CControl* gain = put_control(plugin::kGain1); // master EQ band 1 gain
    CControl* slider = put_control(363);
    auto* gain_display = new CParamDisplay(CRect(0, 0, 30, 12));
    editor->frame_if_open()->addView(gain_display);
    editor->display_slot(198) = gain_display;
    effect().setParameter(plugin::kGain1, 0.8f);
    editor->idle();
    EXPECT_EQ(gain->getValue(), 0.8f);
    EXPECT_EQ(slider->getValue(), 0.8f);
    EXPECT_FLOAT_EQ(gain_display->getValue(), qvtest::probe(effect()).master_bands[0][0]->get_gain_db());
}

TEST_F(EditorFixture, OpeningShowsTheCurrentProgramThroughTheScreenUpdate) {
    make();
    qvtest::probe(effect()).ir1_length_ms = 1000;
    program().set_parameter(plugin::kAttack1, 0.5f);
    // The controls of a page builder exist before the update of the opening runs.
    editor->open(nullptr);
    CControl* knob = put_control(plugin::kAttack1);
    CTextEdit* field = put_field(500);
    editor->ir_prepared();
    editor->idle();
    EXPECT_EQ(knob->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(field->getValue(), 250.0f);
}

} // namespace
