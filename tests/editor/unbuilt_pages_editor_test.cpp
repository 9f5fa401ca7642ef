// The pages of the unbuilt sections built by the editor object into containers of its frame:
// their controls reach the editor's slots, labels, lamps and menus, every view bound to a
// parameter follows a host change (tags on two pages included), the dispatch and the typed
// values reach the effect, and each page's rows stand as its table gives them.
#include "editor/unbuilt_pages/typed_value_parsers.h"
#include "editor/unbuilt_pages/unbuilt_pages.h"
#include "editor_fixture.h"
#include "effect_probe.h"
#include "plugin/parameter_ids.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace edtest {
namespace {

using Builder = void (SDEditor::*)(CViewContainer*);

// Main pages are 599 x 170, band and chorus pages 540 x 110, delay pages 599 x 110.
const CRect kMainPage(0, 0, 599, 170);
const CRect kSubPage(0, 0, 540, 110);
const CRect kDelayPage(0, 0, 599, 110);

struct PageCase {
    const char* name;
    Builder build;
    CRect size;
};
const PageCase kPages[] = {
    {"ir2", &SDEditor::set_up_tab_ir_2, kMainPage},
    {"ir2 eq", &SDEditor::set_up_tab_ir2_eq, kMainPage},
    {"ir2 eq 1", &SDEditor::set_up_tab_ir2_eq_tab_1, kSubPage},
    {"ir2 eq 2", &SDEditor::set_up_tab_ir2_eq_tab_2, kSubPage},
    {"ir2 eq 3", &SDEditor::set_up_tab_ir2_eq_tab_3, kSubPage},
    {"ir2 eq 4", &SDEditor::set_up_tab_ir2_eq_tab_4, kSubPage},
    {"ir2 eq 5", &SDEditor::set_up_tab_ir2_eq_tab_5, kSubPage},
    {"ir2 eq 1-5", &SDEditor::set_up_tab_ir2_eq_tab_star, kSubPage},
    {"post eq", &SDEditor::set_up_tab_eq, kMainPage},
    {"post eq 1", &SDEditor::set_up_tab_eq_tab_1, kSubPage},
    {"post eq 2", &SDEditor::set_up_tab_eq_tab_2, kSubPage},
    {"post eq 3", &SDEditor::set_up_tab_eq_tab_3, kSubPage},
    {"post eq 4", &SDEditor::set_up_tab_eq_tab_4, kSubPage},
    {"post eq 5", &SDEditor::set_up_tab_eq_tab_5, kSubPage},
    {"post eq 1-5", &SDEditor::set_up_tab_eq_tab_star, kSubPage},
    {"mixer", &SDEditor::set_up_tab_mixer, kMainPage},
    {"chorus", &SDEditor::set_up_tab_chorus, kMainPage},
    {"chorus master", &SDEditor::set_up_tab_chorus_subtab_master, kSubPage},
    {"chorus ir1", &SDEditor::set_up_tab_chorus_subtab_ir1, kSubPage},
    {"chorus ir2", &SDEditor::set_up_tab_chorus_subtab_ir2, kSubPage},
    {"delay", &SDEditor::set_up_tab_delay, kMainPage},
    {"delay master", &SDEditor::set_up_tab_delay_subtab_master, kDelayPage},
    {"delay ir1", &SDEditor::set_up_tab_delay_subtab_ir1, kDelayPage},
    {"delay ir2", &SDEditor::set_up_tab_delay_subtab_ir2, kDelayPage},
};

class UnbuiltPages : public EditorFixture {
  protected:
    // A page container in the editor's frame (which owns it), built by `build`.
    CViewContainer* build(Builder build, const CRect& size) {
        auto* container = new CViewContainer(size, editor->frame_if_open(), nullptr);
        editor->frame_if_open()->addView(container);
        SDEditor& target = *editor; // called on a reference (GCC's vptr check misreads editor->*)
        (target.*build)(container);
        return container;
    }
    std::vector<CViewContainer*> build_all() {
        std::vector<CViewContainer*> containers;
        for (const PageCase& page : kPages)
            containers.push_back(build(page.build, page.size));
        return containers;
    }
};

TEST_F(UnbuiltPages, EachPageFillsTheEditorsSlotsLabelsLampsMenusAndTempoViews) {
    open();
    ASSERT_EQ(editor->control(plugin::kLength2), nullptr);
    const auto containers = build_all();
    for (std::size_t p = 0; p < containers.size(); ++p)
        expect_no_overlap(*containers[p], kPages[p].name);
    ASSERT_EQ(editor->unbuilt_pages_built().size(), std::size(kPages));
    EXPECT_NE(editor->ir2a_label, nullptr);
    EXPECT_NE(editor->ir2b_label, nullptr);
    EXPECT_NE(editor->ir2_topology_menu, nullptr);
    EXPECT_NE(editor->ir2_eq_view_label, nullptr);
    EXPECT_NE(editor->mixer_chain_label, nullptr);
    for (CMovieBitmap* lamp :
         {editor->ir2_busy_lamps[0], editor->ir2_busy_lamps[1], editor->mixer_busy_lamp,
          editor->chorus_busy_lamp, editor->delay_busy_lamp, editor->master_eq_busy_lamp})
        EXPECT_NE(lamp, nullptr);
    for (std::size_t b = 0; b < 5; ++b) {
        EXPECT_NE(editor->ir2_band_mode_labels[b], nullptr) << b;
        EXPECT_NE(editor->master_band_mode_labels[b], nullptr) << b;
    }
    for (const auto& views : editor->delay_tempo_views)
        EXPECT_NE(views[0], nullptr);
    // Every reporting control of every page is found by its tag; the topology indicator holds
    // the slot of 110, its menu the named member.
    for (const unbuilt_pages::BuiltPage& page : editor->unbuilt_pages_built())
        for (const unbuilt_pages::BuiltView& built : page.views) {
            const long tag = built.row->tag;
            if (tag == unbuilt_pages::kNoTag || tag == unbuilt_pages::kBusyLampTag) continue;
            if (built.view == editor->ir2_topology_menu) continue;
            const auto all = editor->controls_with_tag(tag);
            EXPECT_NE(std::find(all.begin(), all.end(), built.view), all.end()) << "tag " << tag;
        }
    EXPECT_NE(editor->display_slot(plugin::kIRBal2Ph), nullptr);
    EXPECT_NE(editor->display_slot(plugin::kChr2DlRt), nullptr);
    // Closing forgets them all.
    editor->close();
    EXPECT_TRUE(editor->unbuilt_pages_built().empty());
    EXPECT_EQ(editor->ir2a_label, nullptr);
    EXPECT_EQ(editor->control(plugin::kLength2), nullptr);
}

// A host change reaches one knob of every page, and both knobs of the tags two pages carry.
TEST_F(UnbuiltPages, HostChangesRefreshEveryViewBoundToTheParameter) {
    open();
    build_all();
    using namespace plugin;
    const int indices[] = {kReverbMix1,
                           kIRGain1,
                           kIRGain2, // IR pages and mixer
                           kLength2,
                           ir2_band(0, kBandFreq),
                           ir2_band(1, kBandGain),
                           ir2_band(2, kBandQ),
                           ir2_band(3, kBandFreq),
                           ir2_band(4, kBandFreq),
                           kLFO1Rate,
                           master_band(0, kMasterBandGain),
                           master_band(1, kMasterBandFreq),
                           master_band(2, kMasterBandQ),
                           master_band(3, kMasterBandGain),
                           master_band(4, kMasterBandGain),
                           kIRBal2Ph,
                           kLFO3Rate,
                           kChrMDry,
                           kChr1Dry,
                           kChr2Dry,
                           kDlyMLDry,
                           kDly1LDry,
                           kDly2LDry};
    for (int index : indices) {
        const auto before = editor->controls_with_tag(index);
        ASSERT_FALSE(before.empty()) << index;
        effect().setParameter(index, 0.375f);
        editor->idle(); // a host's change outside an editor call shows at the next idle
        const float v = effect().getParameter(index);
        for (CControl* c : editor->controls_with_tag(index)) {
            if (dynamic_cast<CKnob*>(c)) {
                EXPECT_FLOAT_EQ(c->getValue(), v) << "index " << index;
            }
        }
    }
    for (int shared : {kReverbMix1, kIRGain1, kIRGain2}) {
        int knobs = 0;
        for (CControl* c : editor->controls_with_tag(shared))
            knobs += dynamic_cast<CKnob*>(c) != nullptr;
        EXPECT_EQ(knobs, 2) << shared;
    }
    // The mixer's balance-phase display of IR2 follows IRBal2Ph, not IRBal1Ph.
    ASSERT_NE(editor->display_slot(kIRBal1Ph), nullptr);
    ASSERT_NE(editor->display_slot(kIRBal2Ph), nullptr);
    effect().setParameter(kIRBal1Ph, 0.0f);
    effect().setParameter(kIRBal2Ph, 0.5f);
    editor->idle();
    EXPECT_FLOAT_EQ(editor->display_slot(kIRBal2Ph)->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(editor->display_slot(kIRBal1Ph)->getValue(), 0.0f);
}

TEST_F(UnbuiltPages, TheDispatchFindsTheBuiltMenusAndTheDelayTakesItsStoredTempo) {
    open();
    program().set_parameter(plugin::kDlyMLkL, 0.0f); // unlocked: the field's own tempo
    program().set_float(VST_Plugin_Program::kDlyMLTempo, 100.0f);
    build(&SDEditor::set_up_tab_delay_subtab_master, kDelayPage);
    editor->idle();
    auto* field = dynamic_cast<CTextEdit*>(editor->delay_tempo_views[0][0]);
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->getText(), "100.00");

    // The left note menu's entry 2 is 1/16.
    program().set_int(VST_Plugin_Program::kDlyMLNum, 1);
    program().set_int(VST_Plugin_Program::kDlyMLDen, 64);
    auto* notes = editor->control_as<COptionMenu>(478);
    ASSERT_NE(notes, nullptr);
    user_sets(notes, 2.0f);
    EXPECT_EQ(program().get_int(VST_Plugin_Program::kDlyMLDen), 16);
    // A menu of that tag that no page built is not taken for it.
    COptionMenu* stray = add_menu(478, 14);
    user_sets(stray, 0.0f);
    EXPECT_EQ(program().get_int(VST_Plugin_Program::kDlyMLDen), 16);
}

TEST_F(UnbuiltPages, TheMixerTakesTheLfo3KnobsZoomAsTheDialMultiplier) {
    open();
    editor->zoom_multiplier = 7.0f;
    build(&SDEditor::set_up_tab_mixer, kMainPage);
    auto* lfo3 = editor->control_as<CKnob>(plugin::kLFO3Rate);
    ASSERT_NE(lfo3, nullptr);
    EXPECT_FLOAT_EQ(editor->zoom_multiplier, lfo3->getZoomFactor());
    editor->set_dials_zoom_factor(2.0f);
    for (CControl* c : editor->controls_with_tag(plugin::kReverbMix1)) // both pages' mix knobs
        EXPECT_FLOAT_EQ(dynamic_cast<CKnob*>(c)->getZoomFactor(), 2.0f * editor->zoom_multiplier);
}

// The mixer's pair beside Gain takes over the output level from the IR page's meters; the other
// four meters show nothing.
TEST_F(UnbuiltPages, TheMixersPairBesideGainShowsTheOutputLevel) {
    make();
    editor->tick_source = &fake_tick_source;
    fake_ticks() = 1000;
    editor->open(nullptr);
    build(&SDEditor::set_up_tab_mixer, kMainPage);
    std::vector<CVuMeter*> meters;
    for (const unbuilt_pages::BuiltView& built : editor->unbuilt_pages_built().back().views)
        if (auto* meter = dynamic_cast<CVuMeter*>(built.view)) meters.push_back(meter);
    ASSERT_EQ(meters.size(), 6u);
    qvtest::probe(effect()).output_meter_left = 0.5f;
    qvtest::probe(effect()).output_meter_right = 0.25f;
    fake_ticks() = 1300;
    editor->idle();
    EXPECT_EQ(meters[4]->getValue(), 0.5f);
    EXPECT_EQ(meters[5]->getValue(), 0.25f);
    for (std::size_t m = 0; m < 4; ++m)
        EXPECT_EQ(meters[m]->getValue(), 0.0f) << m;
}

// One typed value per parser kind, through the editor's members to the effect (host-visible
// indices, as the automated write passes only those); a refused text sends nothing.
TEST_F(UnbuiltPages, TypedValuesOfEveryKindReachTheEffect) {
    open();
    auto* field = new CTextEdit(CRect(0, 0, 40, 12), editor, 0, "");
    editor->frame_if_open()->addView(field);
    using Member = void (SDEditor::*)(CControl*, int);
    struct Case {
        Member member;
        const char* text;
        float expected;
    };
    const Case cases[] = {
        {&SDEditor::process_user_gain_mod_entry, "10", 0.5f},
        {&SDEditor::process_user_rate_percent_entry, "50", 0.5f},
        {&SDEditor::process_user_phase_entry, "90", 0.25f},
        {&SDEditor::process_user_pan_entry, "30L", 0.2f},
        {&SDEditor::process_user_pan_entry, "5r", 0.55f},
        {&SDEditor::process_user_pan_mod_entry, "25", 0.5f},
        {&SDEditor::process_user_lfo_entry, "1", 0.5f},
        {&SDEditor::process_user_db_entry, "-90", 0.0f},
        {&SDEditor::process_user_db_entry, "-6.0206", 0.5f},
        {&SDEditor::process_user_time_0_10ms_entry, "5", 0.5f},
        {&SDEditor::process_user_time_0_20ms_entry, "5", 0.25f},
        {&SDEditor::process_user_rate_02_20hz_entry, "1", static_cast<float>(std::log10(50.0) / 3.0)},
    };
    constexpr int kIndex = plugin::kGain;
    SDEditor& typed = *editor;
    for (const Case& c : cases) {
        program().set_parameter(kIndex, 0.9f);
        field->setText(c.text);
        (typed.*c.member)(field, kIndex);
        EXPECT_NEAR(program().get_parameter(kIndex), c.expected, 1e-5f) << c.text;
    }
    // The frequency depth goes through a band at the effect's internal rate: 5 reads as 5 kHz.
    program().set_parameter(kIndex, 0.9f);
    field->setText("5");
    editor->process_user_freq_mod_entry(field, kIndex);
    const float depth = program().get_parameter(kIndex);
    EXPECT_GT(depth, 0.0f);
    EXPECT_LT(depth, 0.9f);
    // Refused texts leave the value.
    for (auto [member, text] : {std::pair<Member, const char*>{&SDEditor::process_user_lfo_entry, "0"},
                                {&SDEditor::process_user_phase_entry, "400"},
                                {&SDEditor::process_user_db_entry, "loud"}}) {
        program().set_parameter(kIndex, 0.9f);
        field->setText(text);
        (typed.*member)(field, kIndex);
        EXPECT_FLOAT_EQ(program().get_parameter(kIndex), 0.9f) << text;
    }
    EXPECT_TRUE(editor->determine_if_ir1eq_immediate_update());
    EXPECT_TRUE(editor->determine_if_ir2eq_immediate_update());
}

// ---------------------------------------------------------------- rows

const char* kind_name(unbuilt_pages::Kind kind) {
    using unbuilt_pages::Kind;
    switch (kind) {
    case Kind::Knob:
        return "knob";
    case Kind::OnOffButton:
        return "button";
    case Kind::MovieBitmap:
        return "movie";
    case Kind::VerticalSwitch:
        return "switch";
    case Kind::HorizontalSlider:
        return "slider";
    case Kind::OptionMenu:
        return "menu";
    case Kind::ValueDisplay:
        return "display";
    case Kind::TextLabel:
        return "label";
    case Kind::TempoField:
        return "tempo";
    case Kind::VuMeter:
        return "meter";
    }
    return "?";
}

// One line per built view: kind, tag, rectangle, the value it shows (its source, index and
// field), the parameter it follows, its converter, images, frames, alignment, menu style,
// default, menu entries and label text, and the editor's level meter it serves as.
std::string row_line(const unbuilt_pages::BuiltView& built, const SDEditor& editor) {
    const unbuilt_pages::Control& row = *built.row;
    const CRect r = built.view->size;
    std::ostringstream line;
    line << kind_name(row.kind) << " tag " << row.tag << " at " << r.left << "," << r.top << "," << r.right
         << "," << r.bottom << " value " << static_cast<int>(row.value.source) << ":" << row.value.index
         << ":" << row.value.field << "x" << row.value.scale << "+" << row.value.offset << " follows "
         << row.follows << " converter " << static_cast<int>(row.converter);
    line << " images " << row.image << "," << row.image2 << " frames " << row.frames << " align "
         << static_cast<int>(row.align) << " style " << row.menu_style;
    if (row.has_default) line << " default " << row.default_value;
    if (auto* menu = dynamic_cast<COptionMenu*>(built.view)) line << " entries " << menu->getNbEntries();
    if (auto* label = dynamic_cast<CTextLabel*>(built.view)) line << " text \"" << label->getText() << "\"";
    if (built.view == editor.vu_meter_left) line << " level meter left";
    if (built.view == editor.vu_meter_right) line << " level meter right";
    return line.str();
}

// Every page's rows, as the tables of its Part give them (tests/editor/unbuilt_page_rows.txt):
// a row of another kind, tag, place, binding, converter, default or menu fails its page.
TEST_F(UnbuiltPages, EachPageStandsRowByRowAsItsTableGivesIt) {
    open();
    build_all();
    std::ifstream file(std::string(QV_SOURCE_DIR) + "/tests/editor/unbuilt_page_rows.txt");
    ASSERT_TRUE(file.good());
    std::vector<std::string> expected;
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && line[0] != '#') expected.push_back(line);
    std::vector<std::string> built;
    for (std::size_t p = 0; p < std::size(kPages); ++p)
        for (const unbuilt_pages::BuiltView& view : editor->unbuilt_pages_built()[p].views)
            built.push_back(std::string(kPages[p].name) + ": " + row_line(view, *editor));
    if (const char* dump = std::getenv("QV_DUMP_UNBUILT_ROWS")) {
        std::ofstream out(dump);
        for (const std::string& line : built)
            out << line << "\n";
    }
    ASSERT_EQ(built.size(), expected.size());
    for (std::size_t i = 0; i < built.size(); ++i)
        EXPECT_EQ(built[i], expected[i]) << "row " << i;
}

} // namespace
} // namespace edtest
