// Slot file selection: load radios, open panel, steps and drops, against a recording engine.
#include "editor/browser/slot_selection.h"
#include "platform/file_panels.h"
#include "plugin/parameter_ids.h"
#include "support/recording_engine.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using browser::Slot;
using qvtest::RecordingEngine;
// IR1's on/off and topology parameters, which the selection code writes and reads.
constexpr int kOnOff = plugin::kIROnOff1, kTopology = plugin::kIRTplgy1;

// Panel backend that records each request and returns answer; an empty answer acts as a cancelled
// panel.
struct ScriptedPanels : platform::FilePanelBackend {
    std::string answer;
    std::vector<platform::FilePanelRequest> requests;
    std::string run(const platform::FilePanelRequest& request) override {
        requests.push_back(request);
        return answer;
    }
};

// Each test has a Hall pair and a lone Solo.wav in true stereo; the scripted sink collects notices
// such as the too-long path message.
class SlotSelection : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.write("Hall_L.wav");
        dir.write("Hall_R.wav");
        dir.write("Solo.wav");
        engine.parameters[kTopology] = 0.5f; // true stereo
    }
    std::string at(const char* name) const { return dir.str() + "/" + name; }
    qvtest::TempDir dir;
    RecordingEngine engine;
    qvtest::ScopedScriptedSink sink;
};

// Arguments after the engine are side B, radio on, file and auto-pair; topologies 0.0 and 1.0 are
// not true stereo, so a B radio is refused and switched back off with nothing written.
TEST_F(SlotSelection, SideBOutsideTrueStereoIsRefused) {
    for (float topology : {0.0f, 1.0f}) {
        engine.parameters[kTopology] = topology;
        const auto outcome = browser::browser_radio_selection(engine, true, true, at("Solo.wav"), true);
        EXPECT_TRUE(outcome.turn_radio_off);
        EXPECT_TRUE(engine.writes.empty());
        EXPECT_EQ(engine.path(Slot::Ir1B), "");
    }
}

TEST_F(SlotSelection, SideBInTrueStereoLoadsAndEmpties) {
    auto outcome = browser::browser_radio_selection(engine, true, true, at("Solo.wav"), true);
    EXPECT_FALSE(outcome.turn_radio_off);
    EXPECT_EQ(engine.path(Slot::Ir1B), at("Solo.wav"));
    // IR1 is switched on first, then 314, IR1-B's reload command, is written with 0.
    EXPECT_EQ(engine.writes, (std::vector<RecordingEngine::Write>{{kOnOff, 1.0f}, {314, 0.0f}}));
    browser::browser_radio_selection(engine, true, false, at("Solo.wav"), true);
    EXPECT_EQ(engine.path(Slot::Ir1B), "");
}

// An A load with a partner fills both IR1 slots, sends 310 twice and sets refresh_rows.
TEST_F(SlotSelection, SideAPairsThePartnerWithAutoPairInTrueStereo) {
    const auto outcome = browser::browser_radio_selection(engine, false, true, at("Hall_L.wav"), true);
    EXPECT_TRUE(outcome.refresh_rows);
    EXPECT_EQ(engine.path(Slot::Ir1A), at("Hall_L.wav"));
    EXPECT_EQ(engine.path(Slot::Ir1B), at("Hall_R.wav"));
    EXPECT_EQ(engine.commands(), (std::vector<int>{310, 310}));
    EXPECT_EQ(engine.writes.front(), (RecordingEngine::Write{kOnOff, 1.0f}));
}

// IR1-B keeps /kept.wav when there is no partner, when auto-pair is off, or when topology 0.0 is
// not true stereo.
TEST_F(SlotSelection, SideAWithoutPartnerOrAutoPairLeavesB) {
    engine.paths[static_cast<size_t>(Slot::Ir1B)] = "/kept.wav";
    struct Case {
        const char* file;
        bool auto_pair;
        float topology;
    };
    for (const Case& c :
         {Case{"Solo.wav", true, 0.5f}, Case{"Hall_L.wav", false, 0.5f}, Case{"Hall_L.wav", true, 0.0f}}) {
        // Cleared per case, so commands() holds only this case's single 310.
        engine.writes.clear();
        engine.parameters[kTopology] = c.topology;
        const auto outcome = browser::browser_radio_selection(engine, false, true, at(c.file), c.auto_pair);
        EXPECT_FALSE(outcome.refresh_rows) << c.file;
        EXPECT_EQ(engine.path(Slot::Ir1A), at(c.file));
        EXPECT_EQ(engine.path(Slot::Ir1B), "/kept.wav");
        EXPECT_EQ(engine.commands(), std::vector<int>{310});
    }
}

// Turning the A radio off stores an empty path and sends 310 with 0 after switching IR1 on.
TEST_F(SlotSelection, SwitchingAnActiveARadioOffEmptiesIr1A) {
    engine.paths[static_cast<size_t>(Slot::Ir1A)] = at("Solo.wav");
    browser::browser_radio_selection(engine, false, false, at("Solo.wav"), true);
    EXPECT_EQ(engine.path(Slot::Ir1A), "");
    EXPECT_EQ(engine.writes, (std::vector<RecordingEngine::Write>{{kOnOff, 1.0f}, {310, 0.0f}}));
}

// The limit is below 300 bytes: 299 is stored, 300 is refused with one notice and the old path
// stays.
TEST_F(SlotSelection, PathsOf300BytesOrMoreAreRefusedWithANotice) {
    const std::string fits(299, 'a'), too_long(300, 'a');
    EXPECT_TRUE(browser::write_slot_path(engine, Slot::Ir2B, fits));
    EXPECT_EQ(engine.path(Slot::Ir2B), fits);
    EXPECT_FALSE(browser::write_slot_path(engine, Slot::Ir2B, too_long));
    EXPECT_EQ(engine.path(Slot::Ir2B), fits); // never cut, field unchanged
    ASSERT_EQ(sink->messages().size(), 1u);
    EXPECT_NE(sink->messages()[0].text.find("too long"), std::string::npos);

    // A radio or a drop with an over-long path writes nothing, not even the on/off switch.
    const auto outcome = browser::browser_radio_selection(engine, false, true, "/" + too_long, true);
    EXPECT_TRUE(outcome.turn_radio_off);
    EXPECT_TRUE(engine.writes.empty());
    EXPECT_FALSE(browser::load_dropped_ir1_file(engine, "/" + too_long + ".wav", true));
    EXPECT_TRUE(engine.writes.empty());
}

// The panel opens in the engine's IR folder with this title; a cancel writes nothing, while a
// chosen file is stored and its slot's reload command, 323 for IR2-B, is the only command sent.
TEST_F(SlotSelection, OpenPanelWritesOnlyAChosenFile) {
    auto panels = std::make_shared<ScriptedPanels>();
    platform::set_file_panel_backend(panels);
    engine.folder = dir.str();
    EXPECT_FALSE(browser::reload_slot_from_panel(engine, Slot::Ir1A)); // cancelled
    EXPECT_TRUE(engine.writes.empty());
    panels->answer = at("Solo.wav");
    EXPECT_TRUE(browser::reload_slot_from_panel(engine, Slot::Ir2B));
    EXPECT_EQ(engine.path(Slot::Ir2B), at("Solo.wav"));
    EXPECT_EQ(engine.commands(), std::vector<int>{323});
    ASSERT_EQ(panels->requests.size(), 2u);
    EXPECT_EQ(panels->requests[0].start_folder, dir.str());
    EXPECT_EQ(panels->requests[0].title, "Select Impulse Response File (Wav, Aiff, SDIR)");
    // Unsets the backend set above so it does not outlive the test.
    platform::set_file_panel_backend(nullptr);
}

// Names sort Hall_L, Hall_R, Solo, so IR1-B steps forward to Solo.wav and only its own slot and
// command change; past either end or from an empty slot the step fails without writing.
TEST_F(SlotSelection, StepsWriteNeighboursAndStopAtTheEnds) {
    engine.paths[static_cast<size_t>(Slot::Ir1A)] = at("Hall_L.wav");
    engine.paths[static_cast<size_t>(Slot::Ir1B)] = at("Hall_R.wav");
    EXPECT_TRUE(browser::step_slot_file(engine, Slot::Ir1B, true)); // Hall_R -> Solo
    EXPECT_EQ(engine.path(Slot::Ir1B), at("Solo.wav"));
    EXPECT_EQ(engine.path(Slot::Ir1A), at("Hall_L.wav"));
    EXPECT_EQ(engine.commands(), std::vector<int>{314});
    engine.writes.clear();
    EXPECT_FALSE(browser::step_slot_file(engine, Slot::Ir1B, true));  // last file
    EXPECT_FALSE(browser::step_slot_file(engine, Slot::Ir1A, false)); // first file
    EXPECT_FALSE(browser::step_slot_file(engine, Slot::Ir2A, true));  // empty slot
    EXPECT_TRUE(engine.writes.empty());
}

// A drop switches IR1 on, loads the file as IR1-A with its partner as IR1-B, and sends 310 for
// both.
TEST_F(SlotSelection, DropLoadsIr1AAndItsPartner) {
    EXPECT_TRUE(browser::load_dropped_ir1_file(engine, at("Hall_L.wav"), true));
    EXPECT_EQ(engine.parameters[kOnOff], 1.0f);
    EXPECT_EQ(engine.path(Slot::Ir1A), at("Hall_L.wav"));
    EXPECT_EQ(engine.path(Slot::Ir1B), at("Hall_R.wav"));
    EXPECT_EQ(engine.commands(), (std::vector<int>{310, 310}));
}

// Each slot has its own reload command, which the other tests expect to find among the writes.
TEST(ReloadCommands, OnePerSlot) {
    EXPECT_EQ(browser::reload_command(Slot::Ir1A), 310);
    EXPECT_EQ(browser::reload_command(Slot::Ir1B), 314);
    EXPECT_EQ(browser::reload_command(Slot::Ir2A), 319);
    EXPECT_EQ(browser::reload_command(Slot::Ir2B), 323);
}

} // namespace
