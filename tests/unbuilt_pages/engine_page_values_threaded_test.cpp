// The values the unbuilt pages show, read from a constructed effect: parameters, the
// program's note values and tempos, IR2 paths and topology, and the band readings.
#include "editor/frame/effect_adapter.h"
#include "effect_probe.h"
#include "editor/unbuilt_pages/engine_page_values.h"
#include "editor/unbuilt_pages/unbuilt_pages.h"

#include "dsp/biquad_filter.h"
#include "effect_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace unbuilt_pages;

TEST(EnginePageValues, ReadTheCurrentProgramAndTheBands) {
    qvtest::EffectFixture fixture;
    VST_Plugin& effect = fixture.make();
    effect.setParameter(121, 0.25f); // PreDelay2: the engine takes every IR2 index
    effect.setParameter(261, 1.f);   // Chr2Tgle
    VST_Plugin_Program& program = effect.current();
    program.set_int(1932, 7); // IR2 delay, left: 7/16
    program.set_int(1936, 16);
    program.set_float(1964, 140.f); // IR2 delay, right tempo
    std::strcpy(program.ir2_a_path(), "/irs/hall.wav");

    const PageValues values = page_values_from(*editor::make_effect_adapter(effect), 0.75f);
    EXPECT_FLOAT_EQ(values.parameter(121), effect.getParameter(121));
    EXPECT_FLOAT_EQ(values.parameter(261), 1.f);
    EXPECT_EQ(values.ir2_a_path, "/irs/hall.wav");
    EXPECT_EQ(values.delays[kIr2Delay][kLeftChannel].numerator, 7);
    EXPECT_EQ(values.delays[kIr2Delay][kLeftChannel].denominator, 16);
    EXPECT_FLOAT_EQ(values.delays[kIr2Delay][kRightChannel].tempo_bpm, 140.f);
    EXPECT_FLOAT_EQ(values.ir2_eq_view_position, 0.75f);
    EXPECT_FALSE(values.ableton_live);
    EXPECT_FLOAT_EQ(values.ir2_length_ms, 0.f); // this edition never loads IR2
    EXPECT_FLOAT_EQ(values.post_bands[2].freq_hz, qvtest::probe(effect).master_bands[2][0]->get_freq_f0());
    EXPECT_FLOAT_EQ(values.ir2_bands[4].q, qvtest::probe(effect).ir2_bands[4][0]->get_q());
    EXPECT_EQ(values.ir2_bands[2].mode_text, "Peak"); // band 3 is always a peak

    struct Quiet : VSTGUI::CControlListener {
        void valueChanged(VSTGUI::CControl*) override {}
    } listener;
    VSTGUI::setResourceFolderOverride(
        [] { return std::string(QV_BINARY_DIR) + "/QuorvellaneVesk.vst/Contents/Resources/"; });
    auto* container = new VSTGUI::CViewContainer(VSTGUI::CRect(0, 0, 599, 110), nullptr);
    const BuiltPage page = build_page(delay_page(kIr2Delay), container, &listener, values);
    EXPECT_FLOAT_EQ(page.control(480)->getValue(), 8.f); // "7/16     "
    EXPECT_STREQ(dynamic_cast<VSTGUI::CTextEdit*>(page.control(495))->getText(), "140.00");
    container->forget();
    VSTGUI::setResourceFolderOverride(nullptr);
}

} // namespace
