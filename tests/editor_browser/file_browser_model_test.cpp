// The browser's listing: rows, statistics, filter, scrolling, the parent rule and the texts of
// the location menus.
#include "editor/browser/file_browser_model.h"
#include "test_support.h"
#include "tools/irgen/irgen.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

namespace {

using browser::FileBrowserModel;
namespace fs = std::filesystem;

void write_wav(const fs::path& path, int format, int rate, int channels, long frames) {
    irgen::write_audio(path.string(), format, rate, channels,
                       std::vector<float>(static_cast<size_t>(frames * channels), 0.25f));
}

FileBrowserModel listed(const std::string& folder, std::optional<std::string> filter = std::nullopt) {
    FileBrowserModel model;
    model.browser_path = folder;
    model.populate(filter);
    return model;
}

std::vector<std::string> row_names(const FileBrowserModel& model) {
    std::vector<std::string> names;
    for (int k = 0; k < model.rows(); ++k)
        names.push_back(model.row_name(k));
    return names;
}

TEST(Listing, FoldersFirstThenFilesInBrowserOrderWithHiddenNamesLeftOut) {
    qvtest::TempDir dir;
    for (const char* name : {"Zebra.wav", "apple.WAV", "_x.wav", "apple.wav2", ".hidden.wav", "notes.txt"})
        dir.write(name, "not audio");
    for (const char* name : {"$RECYCLE", ".git", "RECYCLER.BIN", "Halls.wav", "beta", "Alpha"})
        fs::create_directory(dir.path() / name);

    FileBrowserModel model = listed(dir.str());
    const std::vector<std::string> rows = {"Alpha", "beta", "Halls.wav", "_x.wav", "apple.WAV", "Zebra.wav"};
    EXPECT_EQ(row_names(model), rows);
    EXPECT_EQ(model.folder_names.size(), 3u);
    EXPECT_TRUE(model.is_folder_row(2));
    EXPECT_TRUE(model.is_file_row(3));
    EXPECT_EQ(model.row_path(0), dir.str() + "/Alpha");
    for (int k = 0; k < model.rows(); ++k) // folders and unreadable files alike
        EXPECT_EQ(model.statistics(k).rate, "---");
}

TEST(Listing, StatisticsOfGeneratedFiles) {
    qvtest::TempDir dir;
    write_wav(dir.path() / "a24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, 96000);
    write_wav(dir.path() / "b32.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 4, 4410);
    write_wav(dir.path() / "c16.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 96000, 1, 48000);
    write_wav(dir.path() / "d8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 1, 22050);
    dir.write("e_broken.wav", "RIFF garbage");

    FileBrowserModel model = listed(dir.str());
    ASSERT_EQ(model.rows(), 5);
    struct Expected {
        const char *rate, *bits, *length, *channels;
    };
    const Expected expected[] = {{"48.0", "24", "2.000", "2"},
                                 {"44.1", "32", "0.100", "4"},
                                 {"96.0", "16", "0.500", "1"},
                                 {"22.1", "---", "1.000", "1"},
                                 {"---", "---", "---", "---"}};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(model.row_name(k));
        const auto& stats = model.statistics(k);
        const auto& want = expected[static_cast<size_t>(k)];
        EXPECT_EQ(stats.rate, want.rate);
        EXPECT_EQ(stats.bits, want.bits);
        EXPECT_EQ(stats.length, want.length);
        EXPECT_EQ(stats.channels, want.channels);
    }
}

TEST(Listing, AFifoNamedLikeAudioIsListedButNeverOpened) {
    qvtest::TempDir dir;
    const fs::path fifo = dir.path() / "pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FileBrowserModel model = listed(dir.str()); // would block if it were opened
    ASSERT_EQ(model.rows(), 1);
    EXPECT_EQ(model.statistics(0).bits, "---");
}

TEST(Listing, FilterPiecesInAnyOrderAndThePlaceholderPassesAll) {
    qvtest::TempDir dir;
    for (const char* name : {"Big Hall Stereo.wav", "Stone Hall.wav", "Hall.wav"})
        dir.write(name);
    fs::create_directory(dir.path() / "Folder");
    EXPECT_EQ(row_names(listed(dir.str(), "hall*st")),
              (std::vector<std::string>{"Folder", "Big Hall Stereo.wav", "Stone Hall.wav"}));
    EXPECT_EQ(listed(dir.str(), browser::kFilterPlaceholder).rows(), 4);
    EXPECT_EQ(listed(dir.str(), "").rows(), 4);
    EXPECT_EQ(listed(dir.str(), std::nullopt).rows(), 4);
}

TEST(Listing, MissingOrEmptyFolderListsNothing) {
    EXPECT_EQ(listed("").rows(), 0);
    EXPECT_EQ(listed("x").rows(), 0);
    EXPECT_EQ(listed("/no/such/folder").rows(), 0);
}

TEST(Scrolling, ThreeFoldersAndTwentyFiles) {
    qvtest::TempDir dir;
    for (int i = 0; i < 3; ++i)
        fs::create_directory(dir.path() / ("dir" + std::to_string(i)));
    for (int i = 0; i < 20; ++i)
        dir.write("f" + std::to_string(100 + i) + ".wav");
    FileBrowserModel model = listed(dir.str());
    ASSERT_EQ(model.rows(), 23);
    EXPECT_EQ(model.max_offset(), 8);
    EXPECT_FLOAT_EQ(model.slider_position(), 1.0f);
    model.scroll_to_slider(0.0f);
    EXPECT_EQ(model.scroll_offset, 8);
    EXPECT_FLOAT_EQ(model.slider_position(), 0.0f);
    model.scroll_to_slider(0.5f);
    EXPECT_EQ(model.scroll_offset, 4);
    for (int i = 0; i < 20; ++i)
        model.scroll_down();
    EXPECT_EQ(model.scroll_offset, 8);
    for (int i = 0; i < 20; ++i)
        model.scroll_up();
    EXPECT_EQ(model.scroll_offset, 0);
}

TEST(Scrolling, FifteenRowsOrFewerNeverScroll) {
    qvtest::TempDir dir;
    for (int i = 0; i < 15; ++i)
        dir.write("f" + std::to_string(10 + i) + ".wav");
    FileBrowserModel model = listed(dir.str());
    model.scroll_down();
    EXPECT_EQ(model.scroll_offset, 0);
    model.scroll_to_slider(0.0f);
    EXPECT_EQ(model.scroll_offset, 0);
    EXPECT_FLOAT_EQ(model.slider_position(), 1.0f); // no division by zero
}

TEST(ParentRule, TopLevelFoldersLeadToTheRootWhichStays) {
    FileBrowserModel model;
    const std::pair<const char*, const char*> steps[] = {{"/media/Disk/IRs", "/media/Disk"},
                                                         {"/media/Disk", "/media"},
                                                         {"/media", "/"},
                                                         {"/", "/"},
                                                         {"", "/"},
                                                         {"/Users", "/"}};
    for (const auto& [from, to] : steps) {
        model.browser_path = from;
        model.go_to_parent();
        EXPECT_EQ(model.browser_path, to) << from;
    }
}

TEST(ParentRule, TheRootIsListedWithoutDoubleSlashes) {
    const FileBrowserModel model = listed("/");
    ASSERT_GT(model.rows(), 0);
    for (int k = 0; k < model.rows(); ++k)
        EXPECT_NE(model.row_path(k).substr(0, 2), "//");
}

TEST(LocationTexts, SavedAndSearchLocations) {
    qvtest::TempDir dir;
    const std::string folder = dir.str();
    auto saved = [&](int n) -> std::string {
        if (n == 0) return folder;
        if (n == 1) return "/no/such/folder";
        if (n == 2) return "";
        throw std::runtime_error("absent");
    };
    auto search = [&](int n) -> std::string {
        if (n == 3) return folder;
        throw std::runtime_error("absent");
    };
    const browser::LocationMenuTexts texts = browser::location_menu_texts(saved, search);
    EXPECT_EQ(texts.load[0], "1: " + folder);
    EXPECT_EQ(texts.remove_saved[0], "1: Delete " + folder);
    EXPECT_EQ(texts.save[0], "Save As User 1 (" + folder + ")");
    EXPECT_EQ(texts.load[1], "2: Empty");
    EXPECT_EQ(texts.save[1], "Save As User 2 (empty)");
    EXPECT_EQ(texts.save[2], "Save As User 3 (empty)");
    EXPECT_EQ(texts.load[5], "6: Empty");
    EXPECT_EQ(texts.remove_saved[5], "6: Empty");
    EXPECT_FALSE(texts.save[5].has_value()); // absent: unchanged
    EXPECT_EQ(texts.search[3], "4: " + folder);
    EXPECT_EQ(texts.remove_search[3], "Delete 4 (" + folder + ")");
    EXPECT_EQ(texts.search[0], "1: Empty");
    EXPECT_EQ(texts.remove_search[9], "10: Empty");
}

} // namespace
