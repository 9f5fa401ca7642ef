/*
 * Tests for recursive_file_search, FileNameIndex, stringCompare_for_recursive and
 * check_other_mac_volumes, each run on files built under a qvtest::TempDir. The search takes a
 * lost path, a root, a depth limit and a flag that demands a matching parent folder name, and
 * returns the found path or an empty string. FileNameIndex is checked against
 * recursive_file_search for every lost path, depth and flag, so the search serves as its
 * reference. The OtherVolumes fixture installs a volume-roots override in SetUp and clears it in
 * TearDown, so no other test sees those roots.
 */
#include "platform/folders.h"
#include "platform/recursive_file_search.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Every skipped folder holds a Hall.wav, and root/hall.wav differs only in case, so finding
// nothing even at depth 99 shows that all these folder names are passed over and that file names
// compare with case.
TEST(RecursiveFileSearch, SkippedFoldersDepthAndExactNames) {
    qvtest::TempDir dir;
    const std::string root = dir.str() + "/root";
    for (const char* skipped :
         {".hidden", "$RECYCLE.BIN", "RECYCLER", "RECYCLER2", "System Volume Information"})
        dir.write(std::string("root/") + skipped + "/Hall.wav");
    dir.write("root/hall.wav"); // differs only in case
    const std::string lost = "/old/place/Hall.wav";
    EXPECT_EQ(recursive_file_search(lost, root, 99, false), "");

    dir.write("root/a/b/Hall.wav");
    // Depth counts folder levels below the root: the root's own files need depth 0, a needs 1 and
    // a/b needs 2, so depth 2 reaches a/b/Hall.wav and depth 1 does not.
    EXPECT_EQ(recursive_file_search(lost, root, 2, false), root + "/a/b/Hall.wav");
    EXPECT_EQ(recursive_file_search(lost, root, 1, false), ""); // a/b is two levels down
    EXPECT_EQ(recursive_file_search(lost, root + "/a/b", 0, false), root + "/a/b/Hall.wav");
    EXPECT_EQ(recursive_file_search(lost, root, 0, false), "");

    // A folder's own files come before its subfolders.
    dir.write("root/a/Hall.wav");
    // From a with depth 5, both a/Hall.wav and a/b/Hall.wav are in reach, and a's own file wins.
    EXPECT_EQ(recursive_file_search(lost, root + "/a", 5, false), root + "/a/Hall.wav");
    // A hidden file (not folder) is found like any other.
    dir.write("root/c/.Hall.wav");
    // Only dot-named folders are skipped, so a dot-named file is still matched by its exact name.
    EXPECT_EQ(recursive_file_search("/x/.Hall.wav", root, 5, false), root + "/c/.Hall.wav");
}

// With match_parent set, the found file's folder must carry the lost path's parent name, here IRs.
TEST(RecursiveFileSearch, ParentFolderNamesBackslashesAndRoots) {
    qvtest::TempDir dir;
    const std::string root = dir.str() + "/root";
    dir.write("root/Other/Hall.wav");
    dir.write("root/x/IRs/Hall.wav");
    // Other/Hall.wav has the right file name but the wrong folder, so only x/IRs/Hall.wav fits.
    EXPECT_EQ(recursive_file_search("/old/IRs/Hall.wav", root, 99, true), root + "/x/IRs/Hall.wav");
    EXPECT_EQ(recursive_file_search("/old/Gone/Hall.wav", root, 99, true), "");
    // No folder is named Gone, so the flag turns a hit into "".
    EXPECT_NE(recursive_file_search("/old/Gone/Hall.wav", root, 99, false), "");
    // Written on another system.
    EXPECT_EQ(recursive_file_search("C:\\Samples\\IRs\\Hall.wav", root, 99, true), root + "/x/IRs/Hall.wav");
    // Trailing slashes on the root still match the root's own files by folder name.
    EXPECT_EQ(recursive_file_search("/old/IRs/Hall.wav", root + "/x/IRs//", 0, true),
              root + "/x/IRs/Hall.wav");
    // An empty root, "/" or "//" gives no folder to search.
    for (const char* nothing : {"", "/", "//"})
        EXPECT_EQ(recursive_file_search("/old/IRs/Hall.wav", nothing, 99, false), "") << nothing;
    // Without any slash, the lost path yields no file name, so nothing is searched for.
    EXPECT_EQ(recursive_file_search("Hall.wav", root, 99, false), ""); // no "/": no file name
    EXPECT_EQ(recursive_file_search("/old/IRs/Hall.wav", dir.str() + "/missing", 99, false), "");
}

// up1 and deep/up2 both lead back to the root, and deep/er/again leads back to deep, so a walk
// that followed links without memory would not end.
TEST(RecursiveFileSearch, SymlinkLoopsFinishAndLinkedFoldersAreSearched) {
    qvtest::TempDir dir;
    const std::string root = dir.str() + "/root";
    dir.write("root/deep/er/file.txt");
    // Two links back to the root on every level: followed blindly, depth 99 would mean
    // 2^99 folders.
    ASSERT_EQ(symlink(root.c_str(), (root + "/up1").c_str()), 0);
    ASSERT_EQ(symlink("..", (root + "/deep/up2").c_str()), 0);
    ASSERT_EQ(symlink("../../deep", (root + "/deep/er/again").c_str()), 0);
    // Missing.wav exists nowhere, so this checks that the walk finishes and returns "".
    EXPECT_EQ(recursive_file_search("/x/IRs/Missing.wav", root, 99, true), "");

    // A link to a folder outside the root is still followed once.
    dir.write("elsewhere/IRs/Hall.wav");
    ASSERT_EQ(symlink((dir.str() + "/elsewhere").c_str(), (root + "/deep/linked").c_str()), 0);
    // The result keeps the link's path below the root, not the path of its target.
    EXPECT_EQ(recursive_file_search("/x/IRs/Hall.wav", root, 99, true), root + "/deep/linked/IRs/Hall.wav");
}

// One walk answers every lost path as the search would, folders walked once.
TEST(FileNameIndex, AnswersAsTheSearchDoesAfterOneWalk) {
    // The tree mixes hidden folders, a case twin, three levels of depth and a link back to the
    // root.
    qvtest::TempDir dir;
    const std::string root = dir.str() + "/root";
    for (const char* file :
         {"root/Hall.wav", "root/a/IRs/Hall.wav", "root/a/IRs/Room.wav", "root/b/Other/Room.wav",
          "root/.hidden/IRs/Plate.wav", "root/c/d/e/Deep.wav", "root/hall.wav"})
        dir.write(file);
    ASSERT_EQ(symlink(root.c_str(), (root + "/a/loop").c_str()), 0);
    const std::vector<std::string> lost = {"/old/IRs/Hall.wav",    "/old/Gone/Hall.wav", "/old/IRs/Room.wav",
                                           "/old/Other/Room.wav",  "/old/IRs/Plate.wav", "/x/e/Deep.wav",
                                           "C:\\S\\IRs\\Room.wav", "/old/IRs/None.wav",  "Hall.wav"};
    for (int depth : {0, 1, 2, 99}) {
        // The trailing slash on this root must not change any answer compared with the search
        // rooted at root.
        const platform::FileNameIndex all(root + "/", depth);
        // some indexes only the name Room.wav, so it is compared only for lost paths that contain
        // Room.
        const platform::FileNameIndex some(root, depth, {"Room.wav"});
        for (const auto& path : lost)
            for (bool match_parent : {false, true}) {
                SCOPED_TRACE(path + " depth " + std::to_string(depth) + (match_parent ? " parent" : ""));
                const std::string expected = recursive_file_search(path, root, depth, match_parent);
                EXPECT_EQ(all.find(path, match_parent), expected);
                if (path.find("Room") != std::string::npos) {
                    EXPECT_EQ(some.find(path, match_parent), expected);
                }
            }
    }
    const platform::FileNameIndex once(root, 99);
    // .hidden is skipped and a/loop leads to the already walked root, so exactly eight folders are
    // read.
    EXPECT_EQ(once.folders_walked(), 8u); // root, a, IRs, b, Other, c, d, e; the loop not again
}

TEST(FileNameIndex, AWalkReadsAtMostItsBudgetAndSaysWhereItStopped) {
    qvtest::TempDir dir;
    for (const char* file : {"root/a/1.wav", "root/a/2.wav", "root/b/3.wav", "root/b/c/4.wav"})
        dir.write(file);
    const std::string root = dir.str() + "/root";
    // Entries below the root are counted, both folders and files; the root itself is not one of
    // them.
    constexpr std::size_t kEntries = 7; // a, b, 1, 2, 3, c, 4
    const auto ample = std::chrono::hours(1);
    // A budget of exactly 7 covers the whole tree, so stopped_in is empty and the deepest file can
    // be found.
    const platform::FileNameIndex whole(root, 99, {}, {kEntries, ample});
    EXPECT_EQ(whole.entries_read(), kEntries);
    EXPECT_EQ(whole.stopped_in(), "");
    EXPECT_NE(whole.find("/x/c/4.wav", true), "");
    // Budgets of 0, 3 and 6 each stop the walk early; rfind(root, 0) == 0 checks that stopped_in
    // begins with root.
    for (std::size_t budget : {std::size_t{0}, std::size_t{3}, kEntries - 1}) {
        const platform::FileNameIndex cut(root, 99, {}, {budget, ample});
        EXPECT_EQ(cut.entries_read(), budget);
        EXPECT_EQ(cut.stopped_in().rfind(root, 0), 0u) << budget;
    }
    // A negative time limit has already run out, so nothing is read and the walk stops in the root
    // itself.
    const platform::FileNameIndex late(root, 99, {}, {kEntries, std::chrono::seconds(-1)});
    EXPECT_EQ(late.entries_read(), 0u);
    EXPECT_EQ(late.stopped_in(), root);
}

// The comparer answers a < b with ASCII letters folded: "a"/"A" is false both ways, "Z" < "a" is
// false since z follows a, and a shorter prefix sorts first.
TEST(RecursiveFileSearch, CaseInsensitiveOrdering) {
    const struct {
        const char *a, *b;
        bool less;
    } cases[] = {
        {"abc", "ABD", true}, {"ABD", "abc", false},
        {"ab", "abc", true},  {"abc", "ab", false},
        {"a", "A", false},    {"A", "a", false},
        {"Z", "a", false},    {"a", "Z", true},
        {"", "a", true},      {"a\xC3\x89", "a\xC3\xA9", true}, // bytes above 127 compare unfolded
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringCompare_for_recursive(c.a, c.b), c.less) << c.a << " < " << c.b;
}

// secret.wav lies above media, so a path that climbs out of a volume with .. could reach it.
class OtherVolumes : public ::testing::Test {
  protected:
    void SetUp() override {
        media = dir.str() + "/media/";
        std::filesystem::create_directories(media + "Empty");
        dir.write("media/New/IRs/Hall.wav");
        dir.write("secret.wav");
        // The lambda captures this, so it refers to the fixture's media string until TearDown
        // clears the override.
        platform::set_volume_roots_override([this] {
            return std::vector<std::string>{media + "Empty/", media + "New/"};
        });
    }
    void TearDown() override { platform::set_volume_roots_override({}); }
    qvtest::TempDir dir;
    std::string media;
};

// Only New holds IRs/Hall.wav, so each lost volume path maps to it; the Empty root holds nothing.
TEST_F(OtherVolumes, SamePathBelowAnotherVolume) {
    const std::string found = media + "New/IRs/Hall.wav";
    EXPECT_EQ(check_other_mac_volumes("/Volumes/Old/IRs/Hall.wav"), found);
    EXPECT_EQ(check_other_mac_volumes(media + "Old/IRs/Hall.wav"), found); // a Linux mount that is gone
    EXPECT_EQ(check_other_mac_volumes("/mnt/Old/IRs/Hall.wav"), found);
}

// Each lost path must come back unchanged, whether it is too short, lies outside any volume
// folder, names an absent file, or contains . or .. parts.
TEST_F(OtherVolumes, UnchangedWhenNothingFitsOrThePathIsUnsafe) {
    for (const std::string lost : {
             "/Volumes/a",                 // 10 characters
             "/home/someone/IRs/Hall.wav", // outside every volume folder
             "/Volumes/Old/IRs/Gone.wav",
             "/Volumes/Old",
             "/Volumes/Old/../../secret.wav", // would leave the volume
             "/Volumes/Old/./IRs/Hall.wav",
         }) {
        EXPECT_EQ(check_other_mac_volumes(lost), lost) << lost;
    }
}

} // namespace
