// The IR file-name rules: pairing markers, centre files, the browser's order and the step.
#include "editor/browser/file_name_rules.h"
#include "plugin/ir_export.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

// One pairing case; every path is relative to a fresh temporary folder.
struct PairCase {
    const char* file;     // relative to the fixture folder
    const char* partner;  // created when not empty
    const char* expected; // "" for no partner
};

class PairingTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairingTest, FindsThePartnerByItsMarker) {
    const PairCase& c = GetParam();
    qvtest::TempDir dir;
    dir.write(c.file);
    // The partner is created only when named, so the missing-partner cases test an absent file.
    if (c.partner[0]) dir.write(c.partner);
    const std::string base = dir.str() + "/";
    // An empty expectation stays empty instead of becoming the bare folder path.
    const std::string expected = c.expected[0] ? base + c.expected : "";
    EXPECT_EQ(check_for_file_pair_file(base + c.file), expected) << c.file;
}

// A marker before the extension (_L/_R, -l/-r, or Left/Right written all lower, capitalised or all
// upper) is swapped for its opposite in the same case style, and the result counts only when that
// file exists.
INSTANTIATE_TEST_SUITE_P(
    Markers, PairingTest,
    ::testing::Values(PairCase{"IRs/Hall_L.wav", "IRs/Hall_R.wav", "IRs/Hall_R.wav"},
                      PairCase{"IRs/Hall_l.wav", "IRs/Hall_r.wav", "IRs/Hall_r.wav"},
                      PairCase{"IRs/Hall_R.wav", "IRs/Hall_L.wav", "IRs/Hall_L.wav"},
                      PairCase{"IRs/Room-l.WAV", "IRs/Room-r.WAV",
                               "IRs/Room-r.WAV"}, // extension keeps its case
                      PairCase{"IRs/Room-r.wav", "IRs/Room-l.wav", "IRs/Room-l.wav"},
                      PairCase{"IRs/Plate Left.aif", "IRs/Plate Right.aif", "IRs/Plate Right.aif"},
                      PairCase{"IRs/Plate left.aif", "IRs/Plate right.aif", "IRs/Plate right.aif"},
                      PairCase{"IRs/Plate LEFT.aif", "IRs/Plate RIGHT.aif", "IRs/Plate RIGHT.aif"},
                      PairCase{"IRs/Plate Right.aif", "IRs/Plate Left.aif", "IRs/Plate Left.aif"},
                      PairCase{"IRs/Plate right.aif", "IRs/Plate left.aif", "IRs/Plate left.aif"},
                      PairCase{"IRs/Plate RIGHT.aif", "IRs/Plate LEFT.aif", "IRs/Plate LEFT.aif"},
                      PairCase{"IRs/Plate LeFt.aif", "IRs/Plate RiGht.aif", ""}, // mixed case is no marker
                      PairCase{"IRs/Hall_L.wav", "", ""},                        // partner missing
                      PairCase{"IRs/Hall_L", "IRs/Hall_R", ""},                  // no extension
                      PairCase{"IRs/L.wav", "IRs/R.wav", "IRs/R.wav"},
                      // The last "." of the path starts the extension, in a folder name too.
                      PairCase{"IRs/SetL.old/impulse", "IRs/SetR.old/impulse", "IRs/SetR.old/impulse"},
                      PairCase{"IRs/SetL.old/impulse", "", ""}));

TEST(Pairing, EmptyPathAndShortStemHaveNoPartner) {
    EXPECT_EQ(check_for_file_pair_file(""), "");
    // "L." needs a character before it in the examined text ("/L.wav" examines "L.wav").
    qvtest::TempDir dir;
    EXPECT_EQ(check_for_file_pair_file("/L.wav"), "");
}

// A name match that is a directory does not count as the partner file.
TEST(Pairing, AFolderInThePartnersPlaceIsNoPartner) {
    qvtest::TempDir dir;
    dir.write("Hall_L.wav");
    std::filesystem::create_directory(dir.path() / "Hall_R.wav");
    EXPECT_EQ(check_for_file_pair_file(dir.str() + "/Hall_L.wav"), "");
}

// A centre file has C or c, or Centre/CENTER, right before the extension; mixed case fails, and in
// Set.c/impulse the character before the last dot is t, not a marker.
TEST(CentreFiles, MarkersAndSets) {
    for (const char* name : {"/IRs/HallC.wav", "/IRs/Hall Centre.aif", "/IRs/Hall_CENTER.wav",
                             "/IRs/Hallc.wav", "/IRs/SetC.old/impulse"})
        EXPECT_TRUE(check_for_file_this_is_centre_file(name)) << name;
    for (const char* name : {"/IRs/Hall_cEntre.wav", "/IRs/Hall_L.wav", "", "/IRs/Set.c/impulse"})
        EXPECT_FALSE(check_for_file_this_is_centre_file(name)) << name;

    qvtest::TempDir dir;
    // The long candidates replace the stem's last 7 characters ("_Right.").
    dir.write("Hall_Right.wav");
    EXPECT_FALSE(check_for_file_centre_file(dir.str() + "/Hall_Right.wav"));
    dir.write("HallCentre.wav");
    // With HallCentre.wav written, the replacement Hall + "Centre." + "wav" now names an existing
    // file.
    EXPECT_TRUE(check_for_file_centre_file(dir.str() + "/Hall_Right.wav"));
    // A one-letter marker is swapped for C: RoomL.wav finds RoomC.wav.
    dir.write("RoomL.wav");
    dir.write("RoomC.wav");
    EXPECT_TRUE(check_for_file_centre_file(dir.str() + "/RoomL.wav"));
}

// Letters compare without case and bytes as signed char, so the UTF-8 name, whose first byte 0xC3
// is negative, sorts first, "_" precedes the letters, and app.wav precedes apple.WAV because "."
// sorts before "l".
TEST(BrowserOrder, LettersWithoutCaseAndSignedBytes) {
    std::vector<std::string> names = {"Zebra.wav", "apple.WAV", "_x.wav", "\xC3\xA9t\xC3\xA9.wav", "app.wav"};
    std::sort(names.begin(), names.end(), stringCompare);
    const std::vector<std::string> expected = {"\xC3\xA9t\xC3\xA9.wav", "_x.wav", "app.wav", "apple.WAV",
                                               "Zebra.wav"};
    EXPECT_EQ(names, expected);
    // Neither order holds for names differing only in case, so std::sort treats them as
    // equivalent.
    EXPECT_FALSE(stringCompare("ABC", "abc"));
    EXPECT_FALSE(stringCompare("abc", "ABC")); // equivalent
    // The step orders by plain bytes: B.wav before a.wav; the browser puts a.wav first.
    EXPECT_TRUE(stringCompare("a.wav", "B.wav"));
}

// Files, non-audio and a folder for stepping; byte order puts .hidden.wav, A.wav, B.wav, the
// folder C.wav, b.wav and notes.txt in that sequence.
class SteppingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"b.wav", "A.wav", "B.wav", "notes.txt", ".hidden.wav"})
            dir.write(name);
        std::filesystem::create_directory(dir.path() / "C.wav"); // a folder named like a file
        dir.write("sub/0.wav");                                  // never in the order
    }
    std::string at(const char* name) const { return dir.str() + "/" + name; }
    qvtest::TempDir dir;
};

// Each step moves to the next audio file in byte order and returns an empty string past either end
// instead of wrapping; the folder C.wav is passed over in both directions.
TEST_F(SteppingTest, StepsByByteOrderWithoutWrapSkippingFolders) {
    EXPECT_EQ(plugin::render::step_audio_file(at(".hidden.wav"), true), at("A.wav"));
    EXPECT_EQ(plugin::render::step_audio_file(at("A.wav"), true), at("B.wav"));
    EXPECT_EQ(plugin::render::step_audio_file(at("B.wav"), true), at("b.wav")); // C.wav is a folder
    EXPECT_EQ(plugin::render::step_audio_file(at("b.wav"), true), "");
    EXPECT_EQ(plugin::render::step_audio_file(at(".hidden.wav"), false), "");
    EXPECT_EQ(plugin::render::step_audio_file(at("b.wav"), false), at("B.wav"));
}

// Every failure gives an empty string: no path, a path with no slash, a current file that no
// longer exists or is not audio, and a missing folder.
TEST_F(SteppingTest, FailuresGiveEmptyResults) {
    EXPECT_EQ(plugin::render::step_audio_file("", true), "");
    EXPECT_EQ(plugin::render::step_audio_file("no_slash.wav", true), "");
    EXPECT_EQ(plugin::render::step_audio_file(at("deleted.wav"), true), "");
    EXPECT_EQ(plugin::render::step_audio_file(at("notes.txt"), true), "");
    EXPECT_EQ(plugin::render::step_audio_file(dir.str() + "/missing/A.wav", true), "");
}

// The whole extension must match one of the listed ones, in any case, so a.wav2 and a.fla fail, as
// does a bare wav.
TEST(AudioNames, ExtensionsWithoutCase) {
    for (const char* name :
         {"a.wav", "a.WAV", "a.zep", "a.aif", "a.sd2", "a.wir", "a.flac", "a.AIFF", "a.sdir"})
        EXPECT_TRUE(plugin::render::is_audio_file_name(name)) << name;
    for (const char* name : {"a.wav2", "a.txt", "wav", "", "a.fla"})
        EXPECT_FALSE(plugin::render::is_audio_file_name(name)) << name;
}

} // namespace
