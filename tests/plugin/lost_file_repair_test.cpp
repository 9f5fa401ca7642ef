#include "platform/file_panels.h"
#include "platform/folders.h"
#include "platform/settings.h"
#include "plugin/lost_file_repair.h"
#include "tests/platform/settings_fixture.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using plugin::LostFileRepair;

class LostFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::set_volume_roots_override([] { return std::vector<std::string>{}; });
        prefs.install_bundle_defaults();
    }
    void TearDown() override { platform::set_volume_roots_override(nullptr); }
    // A file below the temporary tree; returns its absolute path.
    std::string file(const std::string& relative) { return tree.write(relative, "RIFF").string(); }
    std::string root() const { return tree.str() + "/"; }
    void set_field(char* field, const std::string& path) {
        std::memset(field, 0, VST_Plugin_Program::kPathSize);
        std::memcpy(field, path.data(), std::min<std::size_t>(path.size(), VST_Plugin_Program::kPathSize));
    }

    qvtest::PrefsHome prefs;
    qvtest::TempDir tree;
    qvtest::ScopedScriptedPanels panels;
    std::vector<std::string> folders;
    bool ask = true;
    LostFileRepair repair{folders, ask};
};

TEST_F(LostFiles, SearchOrder) {
    const std::string lost = "/gone/x/IRs/hall.wav";
    const std::string listed = file("lib/a/b/hall.wav");
    const std::string beside = file("lib/a/IRs/hall.wav");
    const std::string searched = file("search/deep/er/IRs/hall.wav");
    file("search/deep/other/hall.wav"); // wrong parent folder name: never taken
    ASSERT_TRUE(set_search_dir_in_registry(root() + "search", 3));
    folders = {root() + "lib/a/b/anyoldfile.wav"};

    // The factory presets folder comes before everything else.
    const std::string factory = prefs.folder().string() + "/Presets/Factory/hall.wav";
    std::filesystem::create_directories(prefs.folder() / "Presets/Factory");
    std::ofstream(factory) << "RIFF";
    EXPECT_EQ(repair.find(lost), factory);
    std::filesystem::remove(factory);

    // Then the folder of a folder-list entry, then the same-named folder beside it.
    EXPECT_EQ(repair.find(lost), listed);
    std::filesystem::remove(listed);
    EXPECT_EQ(repair.find(lost), beside);
    std::filesystem::remove(beside);

    // Then the search folders, where the parent folder's name must match.
    EXPECT_EQ(repair.find(lost), searched);
    std::filesystem::remove(searched);

    // Nothing left: the panel is asked last, titled with the lost path.
    EXPECT_EQ(repair.find(lost), "");
    ASSERT_EQ(panels->asked(), 1u);
    EXPECT_EQ(panels->titles()[0], "Cannot find file: " + lost);
}

TEST_F(LostFiles, OtherVolumesComeBeforeTheSearchFolders) {
    const std::string on_volume = file("media/disk/irs/room.wav");
    file("search/irs/room.wav");
    ASSERT_TRUE(set_search_dir_in_registry(root() + "search", 0));
    const std::string volume = root() + "media/disk/";
    platform::set_volume_roots_override([volume] { return std::vector<std::string>{volume}; });
    EXPECT_EQ(repair.find("/Volumes/Other/irs/room.wav"), on_volume);
}

TEST_F(LostFiles, RepairsFieldsInPlaceAndLeavesTheRestAlone) {
    const std::string moved = file("lib/hall.wav");
    const std::string present = file("here/room.wav");
    folders = {root() + "lib/anyoldfile.wav"};
    VST_Plugin_Program program;
    set_field(program.ir1_a_path(), "/gone/hall.wav");
    set_field(program.ir1_b_path(), present);
    set_field(program.ir2_a_path(), "");
    set_field(program.ir2_b_path(), "/gone/hall.wav");
    program.ir1_a_path()[VST_Plugin_Program::kPathSize - 1] = 'x'; // beyond the terminator: zeroed
    ask = false;
    repair.repair_program(program);
    EXPECT_STREQ(program.ir1_a_path(), moved.c_str());
    EXPECT_EQ(program.ir1_a_path()[VST_Plugin_Program::kPathSize - 1], '\0');
    EXPECT_STREQ(program.ir1_b_path(), present.c_str());
    EXPECT_STREQ(program.ir2_a_path(), ""); // an empty field is never searched nor asked for
    EXPECT_STREQ(program.ir2_b_path(), moved.c_str());
    EXPECT_EQ(panels->asked(), 0u);

    // A field filled to its end without a terminator is read within the field only.
    std::memset(program.ir1_a_path(), 'q', VST_Plugin_Program::kPathSize);
    repair.repair_path(program.ir1_a_path());
    EXPECT_EQ(program.ir1_a_path()[VST_Plugin_Program::kPathSize - 1], 'q'); // unrepairable: unchanged
}

// A relative folder of components of at most 100 characters that makes root + folder + name
// exactly `total` characters long.
std::string folder_for_length(std::size_t root_size, const std::string& name, std::size_t total) {
    std::size_t left = total - root_size - name.size();
    std::string folder;
    while (left > 0) {
        const std::size_t part = std::min<std::size_t>(left - 1, 100);
        folder += std::string(part, 'd') + "/";
        left -= part + 1;
    }
    return folder;
}

TEST_F(LostFiles, CandidateOfThreeHundredCharactersIsRefused) {
    ask = false;
    for (const std::size_t size : {300u, 299u}) {
        const std::string folder = folder_for_length(root().size(), "hall.wav", size);
        const std::string found = file(folder + "hall.wav");
        ASSERT_EQ(found.size(), size);
        folders = {root() + folder + "anyoldfile.wav"};
        EXPECT_EQ(repair.find("/gone/hall.wav"), size == 300u ? "" : found) << size;
    }
}

TEST_F(LostFiles, CancelStopsAskingUntilTheFlagIsSetAgain) {
    VST_Plugin_Program program;
    set_field(program.ir1_a_path(), "/gone/a.wav");
    set_field(program.ir1_b_path(), "/gone/b.wav");
    set_field(program.ir2_a_path(), "/gone/c.wav");
    repair.repair_program(program);
    EXPECT_EQ(panels->asked(), 1u); // cancelled once: no more panels
    EXPECT_FALSE(ask);
    EXPECT_STREQ(program.ir1_a_path(), "/gone/a.wav");

    ask = true; // the next bank load
    repair.repair_program(program);
    EXPECT_EQ(panels->asked(), 2u);

    // A chosen path that does not exist counts as declining too.
    ask = true;
    panels->answer({root() + "nothing-here.wav"});
    repair.repair_program(program);
    EXPECT_EQ(panels->asked(), 3u);
    EXPECT_FALSE(ask);
}

TEST_F(LostFiles, ChosenFileFindsItsNeighboursWithoutAsking) {
    const std::string a = file("found/a.wav");
    const std::string b = file("found/b.wav");
    panels->answer({a});
    VST_Plugin_Program program;
    set_field(program.ir1_a_path(), "/gone/a.wav");
    set_field(program.ir1_b_path(), "/gone/b.wav");
    repair.repair_program(program);
    EXPECT_STREQ(program.ir1_a_path(), a.c_str());
    EXPECT_STREQ(program.ir1_b_path(), b.c_str());
    EXPECT_EQ(panels->asked(), 1u);
    EXPECT_TRUE(ask);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0], a);
}

} // namespace
