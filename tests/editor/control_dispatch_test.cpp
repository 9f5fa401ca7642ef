// The control dispatch: parameter tags, aliases, typed value fields, note menus and the
// automatic switching-on of the IR1 equaliser.
#include "editor_fixture.h"
#include "effect_probe.h"
#include "plugin/parameter_ids.h"

#include "dsp/biquad_filter.h"
#include "dsp/value_mappings.h"
#include "editor/frame/typed_values.h"
#include "editor/typed_entry/typed_entry.h"
#include "irfile/levels.h"
#include "plugin/fxb_bank.h"

#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <numbers>
#include <stdexcept>

using namespace edtest;
using editor::ir1_field_value;
using editor::Ir1Lengths;
using editor::read_typed_number;

namespace {

TEST_F(EditorFixture, ParameterTagsReachTheHostOnlyFor0To100) {
    open();
    const int before = qvtest::fake_host().automated;
    user_sets(put_control(plugin::kIRNorm1), 1.0f);
    EXPECT_EQ(program().get_parameter(plugin::kIRNorm1), 1.0f);
    EXPECT_EQ(qvtest::fake_host().automated, before + 1);

    const float stored = program().get_parameter(plugin::kIR2Mode4);
    user_sets(put_control(plugin::kIR2Mode4), 0.77f);
    EXPECT_EQ(program().get_parameter(plugin::kIR2Mode4), stored); // above 100: nothing at all
    EXPECT_EQ(qvtest::fake_host().automated, before + 1);
    user_sets(put_control(plugin::kProgramSelect), 0.5f);
    user_sets(put_control(plugin::kNone), 0.5f);
    EXPECT_EQ(qvtest::fake_host().automated, before + 1);
}

TEST_F(EditorFixture, InTheErrorStateTheMixKnobLeavesTheLockedMixAlone) {
    open();
    effect().program(0).set_float(VST_Plugin_Program::kLockedMix, 0.6f);
    qvtest::probe(effect()).processing_enabled = false;
    user_sets(put_control(plugin::kReverbMix1), 0.9f);
    EXPECT_FLOAT_EQ(effect().program(0).get_float(VST_Plugin_Program::kLockedMix), 0.6f);
}

// An edit of a record stores only what it changed: a host's write to another word while the
// editor edits (here from inside the edit, between the copy and the store) stays.
TEST_F(EditorFixture, AProgramEditKeepsWhatTheHostWroteMeanwhile) {
    open();
    effect().setParameter(plugin::kIRNorm1, 0.0f);
    editor->effect()->edit_program(0, [&](VST_Plugin_Program& record) {
        record.set_float(VST_Plugin_Program::kLockedMix, 0.3f);
        effect().setParameter(plugin::kIRNorm1, 1.0f); // the host, meanwhile
    });
    EXPECT_FLOAT_EQ(effect().program(0).get_float(VST_Plugin_Program::kLockedMix), 0.3f);
    EXPECT_EQ(effect().program(0).get_parameter(plugin::kIRNorm1), 1.0f);
}

TEST(TypedNumbers, OnlyFiniteNumbersAtTheStartAreRead) {
    EXPECT_EQ(read_typed_number("0.3"), 0.3f);
    EXPECT_EQ(read_typed_number("  1.5 s"), 1.5f);
    EXPECT_EQ(read_typed_number("-2"), -2.0f);
    for (const char* refused : {"", "abc", "s1", "nan", "NAN", "inf", "-infinity", "1e40"})
        EXPECT_FALSE(read_typed_number(refused).has_value()) << refused;
    EXPECT_FALSE(read_typed_number(nullptr).has_value());
    const std::string long_text(5000, '7'); // far beyond any fixed buffer: overflows to inf
    EXPECT_FALSE(read_typed_number(long_text.c_str()).has_value());
    EXPECT_EQ(read_typed_number((std::string("12") + std::string(4000, ' ')).c_str()), 12.0f);
}

struct FieldCase {
    int tag;
    float typed;
    int index; // -1: nothing sent
    float value;
};

TEST(TypedFields, Ir1PageFieldsConvertToTheirParameter) {
    Ir1Lengths l;
    l.full_length_ms = 2000.0f;
    l.length_ms = 1000.0f;
    l.gain_min_db = -50.0f;
    l.gain_max_db = 50.0f;
    const FieldCase cases[] = {
        {496, 0.3f, 11, 0.6f},   {496, 0.7f, 11, 1.0f},  {496, -0.1f, -1, 0.0f}, {499, 150.0f, 7, 1.0f},
        {499, 50.0f, 7, 0.0f},   {499, 100.0f, 7, 0.5f}, {497, 0.5f, 8, 0.5f},   {497, 9.0f, 8, 1.0f},
        {498, -1.0f, -1, 0.0f},  {500, 0.25f, 12, 0.5f}, {504, 1.0f, 16, 1.0f},  {502, 3.0f, 14, 1.0f},
        {502, -20.0f, 14, 0.1f}, {505, 0.0f, 6, 0.5f},   {505, 50.0f, 6, 1.0f},  {505, 80.0f, 6, 1.0f},
        {505, -25.0f, 6, 0.25f}, {505, -60.0f, 6, 0.0f}, {505, 25.0f, 6, 0.75f}, {506, 1.0f, -1, 0.0f},
    };
    for (const FieldCase& c : cases) {
        const auto w = ir1_field_value(c.tag, c.typed, l);
        if (c.index < 0) {
            EXPECT_FALSE(w.has_value()) << c.tag << " " << c.typed;
            continue;
        }
        ASSERT_TRUE(w.has_value()) << c.tag << " " << c.typed;
        EXPECT_EQ(w->index, c.index);
        EXPECT_NEAR(w->value, c.value, 1e-5f) << c.tag << " " << c.typed;
    }
    l.length_ms = 0.0f; // no IR: envelope times send nothing
    EXPECT_FALSE(ir1_field_value(500, 0.1f, l).has_value());
}

TEST_F(EditorFixture, TypedFieldsSetTheEffectWithoutTellingTheHost) {
    open();
    const int before = qvtest::fake_host().automated;
    CTextEdit* field = put_field(496);
    field->setText("0.3");
    editor->valueChanged(field);
    EXPECT_FLOAT_EQ(program().get_parameter(plugin::kPreDelay1), 0.6f);
    field->setText("nan");
    editor->valueChanged(field);
    EXPECT_FLOAT_EQ(program().get_parameter(plugin::kPreDelay1), 0.6f);
    EXPECT_EQ(qvtest::fake_host().automated, before);
}

TEST_F(EditorFixture, FrequencyFieldsTakeSmallNumbersAsKilohertz) {
    open();
    CTextEdit* field = put_field(522); // band 1 frequency
    auto unity_of = [&](float hz) {
        biquad_filter f;
        f.set_freq_fs(static_cast<float>(qvtest::probe(effect()).processing_rate.load()));
        f.set_freq_max_f0(22050.0f);
        f.set_freq_f0(hz);
        return f.get_unity_range_freq_f0();
    };
    for (auto [text, hz] : {std::pair{"1.5", 1500.0f}, {"19.9", 19900.0f}, {"20", 20.0f}}) {
        field->setText(text);
        editor->valueChanged(field);
        EXPECT_FLOAT_EQ(program().get_parameter(plugin::kIR1Freq1), unity_of(hz)) << text;
    }
}

// A typed sweep time is taken against the cropped IR, the length its field shows it by: an
// IR of 4000 ms cropped to 2000 ms takes 1 s as the middle of the IR.
TEST_F(EditorFixture, SweepTimesAreRelativeToTheCroppedIrLength) {
    open();
    const auto call = editor_call(); // the user's typing arrives inside an editor call
    qvtest::probe(effect()).ir1_full_length_ms = 4000;
    qvtest::probe(effect()).ir1_length_ms = 2000;
    put_control(plugin::kIR1Fq1st);
    CTextEdit* field = put_field(524); // band 1 frequency sweep start
    field->setText("5");
    editor->valueChanged(field);
    EXPECT_FLOAT_EQ(program().get_parameter(plugin::kIR1Fq1st), 1.0f);
    field->setText("1");
    editor->valueChanged(field);
    const float v = program().get_parameter(plugin::kIR1Fq1st);
    EXPECT_FLOAT_EQ(v * v * 2000.0f, 1000.0f);
    EXPECT_FLOAT_EQ(field->getValue(), 1000.0f); // shown again as 1 s
}

// The gain in dB at `hz` of normalised coefficients (a0 = 1, a1, a2, b0, b1, b2) at `rate`.
double response_db(const biquad_filter::Coefficients& f, double hz, double rate) {
    const std::array<double, 6> c = {f[0], f[1], f[2], f[3], f[4], f[5]};
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    return 20.0 * std::log10(std::abs((c[3] + c[4] * z1 + c[5] * z2) / (1.0 + c[1] * z1 + c[2] * z2)));
}

// A Q typed below 0.1 is stored as the negative value its mapping gives, the band plays with
// the width of that Q (not of Q 0.1), and a bank saved and loaded again brings it back as typed.
TEST_F(EditorFixture, AQTypedBelowATenthPlaysAndComesBackFromABankAsTyped) {
    open();
    qvtest::probe(effect()).ir1_length = 48000; // an IR to equalise: the band's response is computed
    effect().setParameter(plugin::kIR1Flt1, 1.0f);
    effect().setParameter(plugin::kIR1Mode1, 0.0f); // peak
    effect().setParameter(plugin::kIR1Gain1, 0.9f);
    CTextEdit* field = put_field(530); // band 1 Q
    field->setText("0.05");
    editor->valueChanged(field);
    const float typed = q_to_unity(0.05f);
    ASSERT_LT(typed, -0.15f);
    const auto expect_band_of_q_005 = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(program().get_parameter(plugin::kIR1Q1), typed);
        biquad_filter band;
        ASSERT_TRUE(effect().copy_band_settings(plugin::Section::Ir1, 0, band));
        EXPECT_FLOAT_EQ(band.get_q(), 0.05f);
        // The band's response as the IR's EQ pass and the display compute it, against bands of
        // Q 0.05 and 0.1: two octaves either side of the centre the widths differ by decibels.
        biquad_filter wide, tenth;
        for (auto [reference, q] : {std::pair{&wide, 0.05f}, {&tenth, 0.1f}}) {
            reference->copy_settings(&band);
            reference->set_q(q);
            reference->compute_coeffs();
        }
        const double rate = band.get_freq_fs();
        const auto db = [&](const biquad_filter::Coefficients& c, double hz) {
            return response_db(c, hz, rate);
        };
        for (const double hz : {band.get_freq_f0() / 4.0, band.get_freq_f0() * 4.0}) {
            const double played = db(band.get_view_coeffs_norm(), hz);
            EXPECT_NEAR(played, db(wide.get_coeffs_norm(), hz), 0.01) << hz;
            EXPECT_GT(std::fabs(played - db(tenth.get_coeffs_norm(), hz)), 0.5) << hz;
        }
    };
    expect_band_of_q_005("typed");

    const std::string bank = fx.dir().str() + "/typed_q.fxb";
    plugin::bank::write_bank_file(bank, {&effect().program(0), plugin::kNumPrograms}, 0);
    effect().setParameter(plugin::kIR1Q1, 0.5f);
    ASSERT_TRUE(effect().set_chunk_from_file(bank.c_str()));
    expect_band_of_q_005("the bank loaded");
}

TEST_F(EditorFixture, EditingABandSwitchesTheBandAndTheEqualiserOn) {
    open();
    program().set_parameter(plugin::kIR1Flt, 0.0f);
    program().set_parameter(plugin::kIR1Flt3, 0.0f); // band 3 off
    user_sets(put_control(390), 0.8f);               // band 3 gain slider of the all-bands page
    EXPECT_EQ(program().get_parameter(plugin::kIR1Gain3), 0.8f);
    EXPECT_EQ(program().get_parameter(plugin::kIR1Flt), 1.0f);
    EXPECT_EQ(program().get_parameter(plugin::kIR1Flt3), 1.0f);
}

TEST_F(EditorFixture, ABandSwitchOnlySwitchesTheEqualiserOn) {
    open();
    for (float v : {1.0f, 0.0f}) {
        program().set_parameter(plugin::kIR1Flt, 0.0f);
        program().set_parameter(plugin::kIR1Flt2, 0.0f);
        program().set_parameter(plugin::kIR1Flt3, 0.0f);
        user_sets(put_control(plugin::kIR1Flt3), v); // band 3's own switch
        EXPECT_EQ(program().get_parameter(plugin::kIR1Flt), 1.0f);
        EXPECT_EQ(program().get_parameter(plugin::kIR1Flt3), v);
        EXPECT_EQ(program().get_parameter(plugin::kIR1Flt2), 0.0f);
    }
}

TEST_F(EditorFixture, ModeMenusSendHalfTheirEntry) {
    open();
    user_sets(put_control(404), 2.0f); // band 2 mode menu
    EXPECT_EQ(program().get_parameter(plugin::kIR1Mode2), 1.0f);
}

TEST_F(EditorFixture, ANoteMenuSetsTheBandFrequency) {
    open();
    user_sets(put_control(797 + 9 + 4), 0.0f); // band 2, octave 4, note 0: 440 Hz
    const float expected = qvtest::probe(effect()).ir1_bands[0][0]->query_unity_range_freq_f0(440.0f);
    EXPECT_FLOAT_EQ(program().get_parameter(plugin::kIR1Freq2), expected);
}

TEST_F(EditorFixture, IgnoredTagsDoNothing) {
    open();
    std::vector<unsigned char> before(program().bytes(), program().bytes() + VST_Plugin_Program::kSize);
    for (long tag : {308L, 327L, 328L, 340L, 450L, 506L, 740L, 796L, 842L, -5L})
        user_sets(put_control(tag), 1.0f);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), program().bytes()));
}

TEST_F(EditorFixture, AFailingCommandIsReportedWithItsContextAndTheEditorGoesOn) {
    open();
    // A folder in the preferences file's place: "HomePref" cannot be stored.
    std::filesystem::remove(fx.preferences_file());
    std::filesystem::create_directory(fx.preferences_file());
    CControl* home = put_control(335);
    user_sets(home, 1.0f);
    EXPECT_EQ(fx.messages_containing("Preferences file error: "), 1);
    EXPECT_EQ(fx.messages_containing(": Seen during default directory switch"), 1);
    user_sets(put_control(plugin::kIRNorm1), 1.0f);
    EXPECT_EQ(program().get_parameter(plugin::kIRNorm1), 1.0f);
}

// A control whose value cannot be read: whatever it throws stays inside the dispatch.
class ThrowingControl : public CControl {
  public:
    using CControl::CControl;
    float getValue() const override { throw 42; }
};

// A note menu whose value cannot be read: the failure names its delay and channel.
class FailingMenu : public CControl {
  public:
    using CControl::CControl;
    float getValue() const override { throw std::runtime_error("probe failure"); }
};

TEST_F(EditorFixture, AFailedNoteValueSwitchNamesItsDelayAndChannel) {
    open();
    const struct {
        long tag;
        const char* context;
    } cases[] = {{478, "master left"},  {479, "ir1 left"},  {480, "ir2 left"},
                 {484, "master right"}, {485, "ir1 right"}, {486, "ir2 right"}};
    for (const auto& c : cases) {
        auto* menu = put(c.tag, new FailingMenu(CRect(0, 0, 10, 10), editor, c.tag));
        editor->valueChanged(menu);
        EXPECT_EQ(fx.messages_containing("probe failure: Seen during delay value switch (" +
                                         std::string(c.context) + ")"),
                  1)
            << c.tag;
    }
}

TEST_F(EditorFixture, NothingThrownByAnActionEscapesIntoTheToolkit) {
    open();
    auto* odd = put(5, new ThrowingControl(CRect(0, 0, 10, 10), editor, 5));
    EXPECT_NO_THROW(editor->valueChanged(odd));
    EXPECT_EQ(fx.messages_containing(": Seen during valueChanged (tag 5)"), 1);
}

} // namespace

namespace {

TEST_F(EditorFixture, DialZoomGivesKnobsAndSlidersTheFactorAndTheShapeSlidersFineDrag) {
    open();
    auto* gain = put(6, new CKnob(CRect(0, 0, 30, 30), editor, 6, nullptr, nullptr));
    auto* view = put(574, new CKnob(CRect(0, 0, 30, 30), editor, 574, nullptr, nullptr));
    auto* delay_knob = put(265, new CKnob(CRect(0, 0, 30, 30), editor, 265, nullptr, nullptr));
    auto* shape = put(17, new CHorizontalSlider(CRect(0, 0, 40, 8), editor, 17, 0, 30, nullptr, nullptr));
    auto* all_bands =
        put(388, new CHorizontalSlider(CRect(0, 0, 40, 8), editor, 388, 0, 30, nullptr, nullptr));
    auto* scroll = put(571, new CVerticalSlider(CRect(0, 0, 8, 40), editor, 571, 0, 30, nullptr, nullptr));
    editor->set_dials_zoom_factor(8.0f);
    EXPECT_EQ(gain->getZoomFactor(), 8.0f);
    EXPECT_EQ(view->getZoomFactor(), 1.0f);
    EXPECT_EQ(delay_knob->getZoomFactor(), 1.5f);
    EXPECT_EQ(shape->getZoomFactor(), 8.0f);
    EXPECT_TRUE(shape->getZoomOverride());
    EXPECT_EQ(all_bands->getZoomFactor(), 8.0f);
    EXPECT_FALSE(all_bands->getZoomOverride());
    EXPECT_EQ(scroll->getZoomFactor(), 10.0f);
    editor->zoom_multiplier = 2.0f;
    editor->set_dials_zoom_factor(8.0f);
    EXPECT_EQ(gain->getZoomFactor(), 16.0f);
    EXPECT_EQ(all_bands->getZoomFactor(), 16.0f);
    EXPECT_EQ(view->getZoomFactor(), 1.0f);
}

} // namespace
