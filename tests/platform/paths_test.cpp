/*
 * Checks the platform path, string, byte and file helpers against fixed expectations. The path
 * test feeds each table row to every splitter, so one row shows how all of them treat the same
 * input. The file tests work inside a temporary folder, where they create a symlink, sparse files
 * and an appended log. The folder test swaps the Desktop and Library roots for lambdas and then
 * clears both overrides, so later lookups go back to the real roots.
 */
#include "platform/folders.h"
#include "platform/paths.h"
#include "test_support.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// One input path and what each splitter must return for it, with the fields in the same order as
// the calls in the loop below.
struct SplitCase {
    std::string path;
    std::string file_path, no_slash, name_mac, name, no_ext, lr_tidy, above;
};

TEST(Paths, SplittingTable) {
    // Per the rows, a name ending in a capital L or R loses that letter in lr_tidy ("HallL" gives
    // "Hall", "hall.L" gives "hall."), while "ABL" and "hallr" keep theirs. A name without a dot
    // has an empty no_ext. A backslash path yields a name only through the non-mac splitter.
    const SplitCase cases[] = {
        // path            file_path   no_slash  name_mac  name     no_ext   lr_tidy  above
        {"/a/b/c.wav", "/a/b/", "/a/b", "c.wav", "c.wav", "c", "c", "/a/b"},
        {"/a/b/", "/a/b/", "/a/b", "", "", "", "", "/a/b"},
        {"/c.wav", "/", "", "c.wav", "c.wav", "c", "c", "/"},
        {"C:\\x\\y.wav", "C:\\x\\", "", "", "y.wav", "y", "y", "/"},
        {"c.wav", "", "", "", "", "", "", "/"},
        {"", "", "", "", "", "", "", "/"},
        {"/a/hall.L.wav", "/a/", "/a", "hall.L.wav", "hall.L.wav", "hall.L", "hall.", "/a"},
        {"/a/README", "/a/", "/a", "README", "README", "", "", "/a"},
        {"/a/.x", "/a/", "/a", ".x", ".x", "", "", "/a"},
        {"/a/HallL.wav", "/a/", "/a", "HallL.wav", "HallL.wav", "HallL", "Hall", "/a"},
        {"/a/AbcR.wav", "/a/", "/a", "AbcR.wav", "AbcR.wav", "AbcR", "Abc", "/a"},
        {"/a/hallr.wav", "/a/", "/a", "hallr.wav", "hallr.wav", "hallr", "hallr", "/a"},
        {"/a/ABL.wav", "/a/", "/a", "ABL.wav", "ABL.wav", "ABL", "ABL", "/a"},
        {"/a", "/", "", "a", "a", "", "", "/"},
        {"x/y", "x/", "x", "y", "y", "", "", "/"},
        {"abc", "", "", "", "", "", "", "/"},
    };
    for (const auto& c : cases) {
        // Every row runs the same checks, so the path labels which row failed.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(get_file_path(c.path), c.file_path);
        EXPECT_EQ(get_file_path_no_slash(c.path), c.no_slash);
        EXPECT_EQ(get_filename_from_path_mac(c.path), c.name_mac);
        EXPECT_EQ(get_filename_from_path(c.path), c.name);
        EXPECT_EQ(get_filename_from_path_no_ext(c.path), c.no_ext);
        EXPECT_EQ(get_filename_from_path_no_ext_lr_tidy(c.path), c.lr_tidy);
        EXPECT_EQ(directory_above(c.path), c.above);
    }
    EXPECT_EQ(swap_backslash_for_forwardslash("C:\\x\\y.wav"), "C:/x/y.wav");
    EXPECT_EQ(swap_forwardslash_for_backslash("/a/b"), "\\a\\b");
}

TEST(Strings, TokenizeKeepsEmptyFields) {
    using V = std::vector<std::string>;
    // Empty input gives no fields, but a lone "*" gives two empty ones. Each character of the
    // delimiter string separates fields, and an empty delimiter keeps the input whole.
    EXPECT_EQ(Tokenize("", "*"), V{});
    EXPECT_EQ(Tokenize("big*hall", "*"), (V{"big", "hall"}));
    EXPECT_EQ(Tokenize("*", "*"), (V{"", ""}));
    EXPECT_EQ(Tokenize("a**b*", "*"), (V{"a", "", "b", ""}));
    EXPECT_EQ(Tokenize("a,b;c", ",;"), (V{"a", "b", "c"}));
    EXPECT_EQ(Tokenize("abc", ""), (V{"abc"}));
}

// Per the cases, each "*"-separated part of the filter must appear somewhere in the name, in any
// order and ignoring ASCII case. An empty filter or a lone "*" matches any non-empty name.
TEST(Strings, TextFilter) {
    const struct {
        const char* name;
        const char* filter;
        bool match;
    } cases[] = {
        {"Big Hall.wav", "big*hall", true},
        {"Big Hall.wav", "hall*BIG", true}, // any order, any case
        {"Big Hall.wav", "big*room", false},
        {"Big Hall.wav", "*", true},
        {"Big Hall.wav", "", true},
        {"", "x", false},
        // Bytes of 128 and above are never case-folded: "\xC3\x84" (A with diaeresis) and
        // "\xC3\xA4" stay distinct, and nothing depends on the locale.
        {"Kirche \xC3\x84.wav", "\xC3\xA4", false},
        {"Kirche \xC3\x84.wav", "kirche \xC3\x84", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.filter);
        EXPECT_EQ(check_text_filter(c.name, c.filter), c.match);
    }
    EXPECT_EQ(to_lower_ascii("AbC\xC3\x84Z"), "abc\xC3\x84z");
}

// Names of five characters or fewer crop to empty. With max 8, "reverb.wav" keeps its first 3 and
// last 5 characters around "..." to give "rev...b.wav". With max 3 or less, only "rev..." is left.
TEST(Strings, CropFileName) {
    const struct {
        const char* name;
        int max;
        const char* cropped;
    } cases[] = {
        {"a.wav", 20, ""},
        {"a.wav", 2, ""},
        {"reverb.wav", 20, "reverb.wav"},
        {"reverb.wav", 10, "reverb.wav"},
        {"reverb.wav", 8, "rev...b.wav"},
        {"reverb.wav", 3, "rev..."},
        {"reverb.wav", 0, "rev..."},   // a max below 3 is taken as 3
        {"reverb.wav", -50, "rev..."}, // never a negative length
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.max));
        EXPECT_EQ(crop_file_name(c.name, c.max), c.cropped);
    }
}

// An int mixed with a double compares as a double, so min(2, 2.5) returns 2.0 rather than an int.
TEST(Strings, MinMaxMixIntAndDouble) {
    EXPECT_EQ(platform::min(3, 2.5), 2.5);
    EXPECT_EQ(platform::min(2, 2.5), 2.0);
    EXPECT_EQ(platform::max(3, 2.5), 3.0);
    EXPECT_EQ(platform::max(2, 2.5), 2.5);
}

TEST(Bytes, SwapEndian) {
    int i = 0x01020304;
    swap_endian_bytes(i);
    EXPECT_EQ(i, 0x04030201);
    // Bytes FF FF FF FE are reversed to FE FF FF FF.
    int negative = -2; // 0xFFFFFFFE
    swap_endian_bytes(negative);
    EXPECT_EQ(static_cast<unsigned>(negative), 0xFEFFFFFFu);

    // Only the low four bytes are swapped and the high ones come back zero, so the bytes 77 are
    // lost.
    long l = 0x7777777701020304L;
    swap_endian_bytes(l);
    EXPECT_EQ(l, 0x04030201L); // zero-extended

    float f = 1.0f; // 0x3F800000
    swap_endian_bytes(f);
    uint32_t bits = 0;
    // memcpy reads the float's bit pattern without breaking aliasing rules. The second swap must
    // restore 1.0f exactly.
    std::memcpy(&bits, &f, 4);
    EXPECT_EQ(bits, 0x0000803Fu);
    swap_endian_bytes(f);
    EXPECT_EQ(f, 1.0f);
}

TEST(Files, TestsSizesAndAppend) {
    qvtest::TempDir dir;
    const std::string file = dir.write("sub/file.bin", "12345").string();
    const std::string folder = dir.str() + "/sub";
    EXPECT_TRUE(check_file_path(file));
    EXPECT_FALSE(check_dir_path(file));
    EXPECT_FALSE(check_file_path(folder));
    EXPECT_TRUE(check_dir_path(folder));
    EXPECT_FALSE(check_file_path(dir.str() + "/missing"));
    EXPECT_FALSE(check_dir_path(dir.str() + "/missing"));
    EXPECT_FALSE(check_file_path(""));
    EXPECT_EQ(get_file_size(file), 5);
    EXPECT_EQ(get_file_size(dir.str() + "/missing"), -1);

    // ASSERT stops the test here, so the link check below never runs on a link that was not made.
    ASSERT_EQ(symlink(file.c_str(), (dir.str() + "/link").c_str()), 0);
    EXPECT_TRUE(check_file_path(dir.str() + "/link")); // links are followed

    // A sparse file just above INT_MAX must not wrap to a small or negative size.
    const std::string big = dir.str() + "/big.bin";
    { std::ofstream out(big, std::ios::binary); }
    // truncate makes a sparse file without writing 2 GiB. One byte past INT_MAX cannot fit the int
    // result and must give -1, while INT_MAX itself still fits.
    ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(INT_MAX) + 1), 0);
    EXPECT_EQ(get_file_size(big), -1);
    ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(INT_MAX)), 0);
    EXPECT_EQ(get_file_size(big), INT_MAX);

    const std::string log = dir.str() + "/log.txt";
    // Each write appends the text plus a newline, so two writes give "one\ntwo\n".
    write_text_to_file(log, "one");
    write_text_to_file(log, "two");
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "one\ntwo\n");
    // Missing parent folders are not created, as the check below confirms.
    write_text_to_file(dir.str() + "/no/such/folder/log.txt", "x"); // silently nothing
    EXPECT_FALSE(check_dir_path(dir.str() + "/no"));
}

TEST(Folders, LookupsFollowTheSeams) {
    qvtest::TempDir dir;
    // The Desktop root has no trailing slash and gains one, while the slash already on the Library
    // root is not doubled.
    platform::set_folder_root_override(platform::FolderRoot::Desktop, [&] { return dir.str() + "/Desktop"; });
    platform::set_folder_root_override(platform::FolderRoot::Library,
                                       [&] { return dir.str() + "/Library/"; });
    EXPECT_EQ(GetDesktopPath(), dir.str() + "/Desktop/");
    EXPECT_EQ(GetLibraryPath(), dir.str() + "/Library/");
    EXPECT_EQ(GetLibraryPathRaw(), dir.str() + "/Library/");
    // An empty function clears each override. The real desktop differs per machine, so only
    // non-emptiness and the trailing slash are checked.
    platform::set_folder_root_override(platform::FolderRoot::Desktop, {});
    platform::set_folder_root_override(platform::FolderRoot::Library, {});
    const std::string desktop = GetDesktopPath();
    ASSERT_FALSE(desktop.empty());
    EXPECT_EQ(desktop.back(), '/');
}

} // namespace
