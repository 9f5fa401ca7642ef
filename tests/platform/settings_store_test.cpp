// The preferences file: its bytes, its safe replacement, and the registry calls over it.
#include "platform/prefs.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/xml_io.h"
#include "file_replacements.h"
#include "settings_fixture.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using qvtest::element;
using qvtest::registry_file;
using qvtest::settings_error;
using qvtest::thrown_text;

namespace {

// umask can only be read by setting it, so the mask is swapped for 022 and put straight back. The
// returned value is the process's own mask, which predicts the mode of a newly created file: 0666
// & ~mask, e.g. 0644 under a mask of 022.
mode_t creation_mask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Keeps only the low twelve mode bits (permissions plus setuid, setgid and sticky) so the result
// compares directly with octal modes. A failed stat is recorded as a test failure, and the zeroed
// struct then yields 0.
mode_t permissions(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// gtest builds a new fixture object for each test, so each test gets a freshly constructed
// PrefsHome and reaches the file only through its accessors.
class SettingsStore : public ::testing::Test {
  protected:
    qvtest::PrefsHome home;
};

} // namespace

// With no file yet, one setter call produces the whole document: declaration, a Registry root and
// one element. The element is named by the HKEY_CURRENT_USER path with its backslashes turned into
// colons, indented four spaces.
TEST_F(SettingsStore, FirstWriteMakesTheExactFile) {
    set_latency_in_registry(0);
    EXPECT_EQ(home.read(), "<?xml version=\"1.0\" ?>\n"
                           "<Registry>\n"
                           "    <HKEY_CURRENT_USER:SOFTWARE:Pallisandrex:QuorvellaneVesk:Latency>0"
                           "</HKEY_CURRENT_USER:SOFTWARE:Pallisandrex:QuorvellaneVesk:Latency>\n"
                           "</Registry>\n");
    // The finished file has the mode an ordinary create gives under the current umask, so whatever
    // temporary file the write goes through does not pass on a narrower mode.
    EXPECT_EQ(permissions(home.file()), 0666 & ~creation_mask());
    // Nothing is left beside it but the lock.
    std::vector<std::string> names;
    // Listing the folder shows that no temporary or backup file survives the replacement. The lock
    // file is expected to stay.
    for (const auto& entry : fs::directory_iterator(home.folder()))
        names.push_back(entry.path().filename());
    // directory_iterator order is unspecified, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"QuorvellaneVesk.xml", "QuorvellaneVesk.xml.lock"}));
}

// The rewrite must keep the prolog comment, the root's name and attribute, foreign elements, the
// inner comment and every node's place. Only the changed value's text is altered, and a value not
// yet present is appended just before the root's closing tag.
TEST_F(SettingsStore, RewriteKeepsPlacesAndForeignNodes) {
    // A root of another name with an attribute, a comment, elements of other names, a duplicate.
    const std::string before = "<?xml version=\"1.0\" ?>\n"
                               "<!--kept-->\n"
                               "<Prefs owner=\"me\">\n" +
                               qvtest::value_line(element("Latency"), "256") +
                               qvtest::value_line("Other", "x") + "    <!--inner-->\n" +
                               qvtest::value_line(element("DialsMode"), "1") +
                               qvtest::value_line(element("Latency"), "999") + "</Prefs>\n";
    home.write(before);
    // With two Latency elements the first one (256) is the one written too: after the write of 512
    // the second still reads 999.
    EXPECT_EQ(extract_data_from_registry_latency(), 256); // the first of two is the one read
    set_latency_in_registry(512);
    // WetLock has no element yet, so it becomes the last child of Prefs, as the expected text
    // shows.
    set_wet_lock_in_registry(1);
    const std::string after = "<?xml version=\"1.0\" ?>\n"
                              "<!--kept-->\n"
                              "<Prefs owner=\"me\">\n" +
                              qvtest::value_line(element("Latency"), "512") +
                              qvtest::value_line("Other", "x") + "    <!--inner-->\n" +
                              qvtest::value_line(element("DialsMode"), "1") +
                              qvtest::value_line(element("Latency"), "999") +
                              qvtest::value_line(element("WetLock"), "1") + "</Prefs>\n";
    EXPECT_EQ(home.read(), after);
}

TEST_F(SettingsStore, TextsRoundTripByteForByte) {
    // Each text stresses the XML layer: leading, doubled and trailing spaces; markup and quotes
    // that need escaping; entity and character references that must not be decoded on the way
    // back; multi-byte UTF-8; whitespace only; tab and newline; empty; and a value over 5000
    // bytes.
    const std::vector<std::string> texts = {" /lead",
                                            "My  IRs",
                                            "trailing  ",
                                            "<a href=\"x\">&amp;</a> 'q'",
                                            "a&#x41;b &#65; &bogus;",
                                            "caf\xc3\xa9 \xe2\x9c\x93",
                                            "   ",
                                            "tab\there\nnew line",
                                            "",
                                            std::string(5000, 'p') + "/end"};
    // Every value is written before any is read back, so later writes must leave the earlier
    // values intact.
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string name = "Text" + std::to_string(i);
        set_data_in_registry_string(name, texts[i]);
    }
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(extract_data_from_registry_string("Text" + std::to_string(i)), texts[i]) << "text " << i;
    // UTF-8 is stored as it is, not as character references.
    EXPECT_NE(home.read().find("caf\xc3\xa9"), std::string::npos);
}

// A self-closing element and an open/close pair with nothing between them both count as present
// with empty text. The empty Latency converts to 0.
TEST_F(SettingsStore, ElementWithoutContentReadsEmpty) {
    home.write("<?xml version=\"1.0\" ?>\n<Registry>\n    <" + element("HomePrefDir") + " />\n    <" +
               element("Latency") + "></" + element("Latency") + ">\n</Registry>\n");
    EXPECT_EQ(extract_data_from_registry_home_pref_dir(), "");
    EXPECT_EQ(extract_data_from_registry_latency(), 0);
}

// Exercises the two-call query pattern: ask with null data to learn the size, then ask again with
// a buffer of that size.
TEST_F(SettingsStore, QueryHonoursTheCallersSize) {
    set_data_in_registry_string("Name", "hello");
    void* key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Pallisandrex\\QuorvellaneVesk", 0, 0, &key), 0);
    int type = -7;
    int size = 0;
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, &type, nullptr, &size), kRegSuccess);
    // The size counts the terminating NUL: "hello" is 5 characters plus 1, giving 6.
    EXPECT_EQ(size, 6);

    char buffer[16];
    std::memset(buffer, 'z', sizeof buffer);
    size = 5;
    // A 5-byte buffer is one short of the 6 needed. The call returns kRegMoreData, reports 6, and
    // copies nothing, not even a truncated prefix.
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, &type, buffer, &size), kRegMoreData);
    EXPECT_EQ(size, 6);
    EXPECT_EQ(std::string(buffer, 16), std::string(16, 'z')); // nothing copied

    size = 16;
    // With room to spare, the string and its NUL are copied, and size becomes the bytes used (6),
    // not the capacity (16).
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, &type, buffer, &size), kRegSuccess);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(size, 6);

    // A data buffer passed without a size pointer is refused as an invalid parameter.
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, &type, buffer, nullptr), kRegInvalidParameter);
    size = 16;
    // For a value that is absent the call returns kRegNotFound and leaves the caller's size at 16.
    EXPECT_EQ(RegQueryValueEx(key, "Absent", nullptr, &type, buffer, &size), kRegNotFound);
    EXPECT_EQ(size, 16);
    EXPECT_EQ(type, -7); // the type is never written
    RegCloseKey(key);
    // Closing a null key is accepted; the test only needs it not to crash.
    RegCloseKey(nullptr);
}

TEST_F(SettingsStore, LocalMachineIsTheFallbackUntilTheUserWrites) {
    // The machine-wide element is the fallback while the user has none. The user's write appends a
    // CURRENT_USER element after it, leaves the machine element untouched, and from then on the
    // user's value wins.
    home.write(registry_file({{element("Latency", "HKEY_LOCAL_MACHINE"), "1024"}}));
    EXPECT_EQ(extract_data_from_registry_latency(), 1024);
    set_latency_in_registry(128);
    EXPECT_EQ(extract_data_from_registry_latency(), 128);
    EXPECT_EQ(home.read(), registry_file({{element("Latency", "HKEY_LOCAL_MACHINE"), "1024"},
                                          {element("Latency"), "128"}}));
}

TEST_F(SettingsStore, BackslashesInNamesBecomeColons) {
    // A backslash in a value name becomes a colon in the element name, so "Group\\Item" and
    // "Group:Item" address the same element.
    set_data_in_registry_string("Group\\Item", "v");
    EXPECT_EQ(home.read(), registry_file({{element("Group:Item"), "v"}}));
    EXPECT_EQ(extract_data_from_registry_string("Group:Item"), "v");
}

TEST_F(SettingsStore, NamesThatCannotBeElementsAreRefused) {
    set_latency_in_registry(0);
    const std::string before = home.read();
    // Each name holds a character that cannot appear in an element name: space, angle bracket,
    // quote, non-ASCII, ampersand or newline. Setting throws a message carrying the name, reading
    // throws runtime_error, and the file stays byte-identical.
    for (const std::string name : {"two words", "a<b", "x>y", "q\"", "caf\xc3\xa9", "a&b", "new\nline"}) {
        EXPECT_EQ(thrown_text([&] { set_data_in_registry_string(name, "v"); }),
                  settings_error("Could not set key value (" + name + ").\n"))
            << name;
        EXPECT_THROW(extract_data_from_registry_string(name), std::runtime_error) << name;
    }
    EXPECT_EQ(home.read(), before);
}

TEST_F(SettingsStore, UnparsableFileIsKeptAsBad) {
    // The defaults file is installed first because a broken file is replaced by the defaults. Its
    // path is kept so it can be compared against and removed later.
    const fs::path defaults = home.install_bundle_defaults();
    // The Latency element is never closed, so the file cannot be parsed.
    const std::string broken = "<?xml version=\"1.0\" ?>\n<Registry>\n    <" + element("Latency") + ">12";
    home.write(broken);
    // The setting reads as its default and is not written back (the file lacks nothing, it
    // cannot be read); a write keeps the broken file and replaces it by the defaults first, as
    // a start does, never by a file of the one setting.
    EXPECT_EQ(extract_data_from_registry_latency(), 0);
    EXPECT_EQ(home.read(), broken);
    {
        // The sink collects the messages emitted inside this scope. The write must emit exactly
        // one, naming the .bad path.
        qvtest::ScopedScriptedSink sink;
        set_wet_lock_in_registry(1);
        const auto messages = sink->messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(
            messages[0].text.find("kept as " + home.file().string() + ".bad and replaced by the defaults"),
            std::string::npos)
            << messages[0].text;
    }
    // The broken bytes move unchanged to ".bad". The new file is compared as a map of element
    // names to values: the defaults plus WetLock 1, not specific bytes.
    EXPECT_EQ(qvtest::slurp(home.file().string() + ".bad"), broken);
    auto expected = CXmlIO(defaults.string()).values();
    expected[element("WetLock")] = "1";
    EXPECT_EQ(CXmlIO(home.file().string()).values(), expected);

    // A name already taken (here by a folder in the way of ".bad") is left alone: the next free
    // name keeps the file. (With every name taken the write stops: hostile_prefs_test.cpp.)
    home.write("not xml at all");
    // A folder now occupies ".bad", so that name is skipped and ".bad.1" receives the unparsable
    // bytes, while the folder stays a folder.
    fs::remove(home.file().string() + ".bad");
    fs::create_directory(home.file().string() + ".bad");
    // WetLock 0 matches the defaults, so after the replacement nothing more is written and the
    // file equals the defaults byte for byte.
    set_wet_lock_in_registry(0); // as in the defaults: nothing more to write
    EXPECT_TRUE(fs::is_directory(home.file().string() + ".bad"));
    EXPECT_EQ(qvtest::slurp(home.file().string() + ".bad.1"), "not xml at all");
    EXPECT_EQ(home.read(), qvtest::slurp(defaults));

    // Without the default file to replace it by, the file stays and the write fails.
    fs::remove(defaults);
    // With no defaults to replace it by, the write throws and the broken file is left exactly as
    // it was.
    home.write(broken);
    EXPECT_THROW(set_wet_lock_in_registry(1), std::runtime_error);
    EXPECT_EQ(home.read(), broken);
}

TEST_F(SettingsStore, EmptyFileIsReplacedWithoutBad) {
    // An empty file counts as having nothing to keep: it is replaced by a fresh document holding
    // the one setting, and no ".bad" copy is made.
    home.write("");
    set_latency_in_registry(0);
    EXPECT_EQ(home.read(), registry_file({{element("Latency"), "0"}}));
    EXPECT_FALSE(fs::exists(home.file().string() + ".bad"));
}

TEST_F(SettingsStore, FailedSaveThrowsAndChangesNothing) {
    // Root ignores permissions: a folder where the file should be makes every save fail.
    fs::create_directories(home.file());
    // Each setter's failure message carries its own code and label, and the test matches both
    // exactly.
    EXPECT_EQ(thrown_text([] { set_latency_in_registry(0); }),
              settings_error("Could not set key value (Code #7: latency).\n"));
    EXPECT_EQ(thrown_text([] { set_dials_mode_in_registry(1); }),
              settings_error("Could not set key (Code #51: dials mode).\n"));
    EXPECT_TRUE(fs::is_directory(home.file()));
    // Reading still yields the default even though it cannot be stored.
    EXPECT_EQ(extract_data_from_registry_latency(), 0); // the default, though it cannot be stored
}

// Every write replaces the whole file and waits for the disk: a value that already holds its
// text writes nothing, and several values go into one write.
TEST_F(SettingsStore, WritesOnlyWhatChangesAndSeveralValuesAtOnce) {
    // The starting file already holds Latency 256 and an empty SearchDir0, so the first two steps
    // repeat stored text and must cause no replacement.
    home.write(registry_file({{element("Latency"), "256"}, {element("SearchDir0"), ""}}));
    // take() is read once after every step, so each step's expected count is that step's writes
    // alone.
    qvtest::FileReplacements writes(home.file());
    struct Step {
        const char* what;
        std::function<void()> call;
        int writes;
    };
    // SearchDir1 is absent, so storing "" there counts as a change (1 write). A group of three
    // recents, or two named strings, costs one replacement in total, not one per value, and
    // repeating a group unchanged costs none.
    const Step steps[] = {
        {"the stored latency again", [] { set_latency_in_registry(256); }, 0},
        {"an empty value again", [] { set_search_dir_in_registry("", 0); }, 0},
        {"another latency", [] { set_latency_in_registry(512); }, 1},
        {"a new empty value", [] { set_search_dir_in_registry("", 1); }, 1},
        {"three recent banks",
         [] {
             // The empty middle entry and the path with two spaces must be stored exactly as
             // given.
             set_browser_preset_recents_in_registry({{0, "/b/a.fxb"}, {1, ""}, {2, "/b/c  d.fxb"}});
         },
         1},
        {"the same three again",
         [] {
             set_browser_preset_recents_in_registry({{0, "/b/a.fxb"}, {1, ""}, {2, "/b/c  d.fxb"}});
         },
         0},
        {"one of three changed",
         [] {
             set_browser_preset_recents_in_registry({{0, "/b/a.fxb"}, {1, "/b/b.fxb"}, {2, "/b/c  d.fxb"}});
         },
         1},
        {"two names",
         [] {
             set_data_in_registry_strings({{"UserFXB0", "/u/x.fxb"}, {"UserFXB1", "/u/y.fxb"}});
         },
         1},
        {"nothing", [] { set_data_in_registry_strings({}); }, 0},
    };
    // Each step is checked on its own, and a failure message names the step.
    for (const Step& step : steps) {
        step.call();
        EXPECT_EQ(writes.take(), step.writes) << step.what;
    }
    // After all steps the last values written are what read back, including the second recent
    // changed in the later call.
    EXPECT_EQ(extract_data_from_registry_latency(), 512);
    EXPECT_EQ(extract_data_from_registry_search_dir(1), "");
    const std::string recent[] = {"/b/a.fxb", "/b/b.fxb", "/b/c  d.fxb"};
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(extract_data_from_registry_preset_recent_file(n), recent[n]) << n;
    EXPECT_EQ(extract_data_from_registry_string("UserFXB1"), "/u/y.fxb");

    // A name that cannot be an element refuses the whole set: nothing of it is stored.
    EXPECT_EQ(thrown_text([] {
                  // The set is checked before anything is written: the bad second name refuses the
                  // valid first one too. The message names the set's first entry, there are zero
                  // writes, and UserFXB2 is absent from the file.
                  set_data_in_registry_strings({{"UserFXB2", "/u/z.fxb"}, {"bad name", "1"}});
              }),
              settings_error("Could not set key value (UserFXB2).\n"));
    EXPECT_EQ(writes.take(), 0);
    EXPECT_EQ(home.read().find("UserFXB2"), std::string::npos);
}

TEST_F(SettingsStore, SymbolicLinkToTheFileSurvivesAWrite) {
    const fs::path real = home.dir().path() / "dotfiles/prefs.xml";
    fs::create_directories(real.parent_path());
    std::ofstream(real) << registry_file({{element("Latency"), "0"}});
    fs::create_directories(home.folder());
    // The preferences path is a symbolic link to a file in another folder.
    fs::create_symlink(real, home.file());
    set_latency_in_registry(256);
    // After the write the path is still a link and the target holds the new content, so the
    // replacement goes through the link instead of replacing the link itself.
    EXPECT_TRUE(fs::is_symlink(home.file()));
    EXPECT_EQ(qvtest::slurp(real), registry_file({{element("Latency"), "256"}}));
}

TEST_F(SettingsStore, CheckPrefsInstallsAWritableCopyOfTheDefaults) {
    const fs::path defaults = home.install_bundle_defaults();
    // The defaults are made read-only (0444) so the test can show that the installed copy does not
    // inherit that mode.
    fs::permissions(defaults, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    CheckPrefs();
    ASSERT_TRUE(fs::is_regular_file(home.file()));
    EXPECT_EQ(home.read(), qvtest::slurp(defaults));
    // The copy has the bundle's exact bytes but the mode of a fresh file under the umask.
    EXPECT_EQ(permissions(home.file()), 0666 & ~creation_mask());

    // What a new instance reads first.
    EXPECT_EQ(extract_data_from_registry_latency(), 0);
    // WetLock is only required to be non-negative here.
    EXPECT_GE(extract_data_from_registry_wet_lock(), 0);
    EXPECT_EQ(extract_data_from_registry_initial_presets(), "0");
    EXPECT_EQ(extract_data_from_registry_sr_gain(), "0");
    set_latency_in_registry(512);
    EXPECT_EQ(extract_data_from_registry_latency(), 512);

    // A file with a root is the user's: left alone.
    CheckPrefs();
    EXPECT_EQ(extract_data_from_registry_latency(), 512);
}

TEST_F(SettingsStore, CheckPrefsReplacesBrokenFilesKeepingTheirBytes) {
    home.install_bundle_defaults();
    home.write("<Registry><unclosed>");
    // The unparsable file is moved to ".bad" with its bytes intact and replaced by the defaults,
    // where Latency reads 0.
    CheckPrefs();
    EXPECT_EQ(qvtest::slurp(home.file().string() + ".bad"), "<Registry><unclosed>");
    EXPECT_EQ(extract_data_from_registry_latency(), 0);

    fs::remove(home.file().string() + ".bad");
    home.write("");
    // An empty file is replaced by the defaults without leaving a ".bad" copy.
    CheckPrefs();
    EXPECT_EQ(extract_data_from_registry_initial_presets(), "0");
    EXPECT_FALSE(fs::exists(home.file().string() + ".bad"));
}

TEST_F(SettingsStore, CheckPrefsWithoutDefaultsLeavesNoFile) {
    // With no defaults installed, CheckPrefs creates the folder but no file. The first read then
    // stores its default, creating a file that holds only that element.
    CheckPrefs();
    EXPECT_TRUE(fs::is_directory(home.folder()));
    EXPECT_FALSE(fs::exists(home.file()));
    // The first read finds its default and stores it.
    EXPECT_EQ(extract_data_from_registry_initial_presets(), "0");
    EXPECT_EQ(home.read(), registry_file({{element("InitialPresets"), "0"}}));
}

TEST(SettingsFolders, UnknownPreferencesFolderIsNeverTheWorkingFolder) {
    // The preferences root override returns "". All three path getters then return "", writing
    // fails with the same message as a failed save, reading gives the default, and the working
    // folder stays empty, so nothing is written relative to it.
    qvtest::TempDir work;
    const fs::path previous = fs::current_path();
    fs::current_path(work.path());
    platform::set_folder_root_override(platform::FolderRoot::Preferences, [] { return std::string(); });
    EXPECT_EQ(GetPreferencePathRaw(), "");
    EXPECT_EQ(GetPreferencePath(), "");
    EXPECT_EQ(platform::preferences_file_path(), "");
    CheckPrefs();
    EXPECT_EQ(thrown_text([] { set_latency_in_registry(0); }),
              settings_error("Could not set key value (Code #7: latency).\n"));
    EXPECT_EQ(extract_data_from_registry_latency(), 0); // its default, stored nowhere
    EXPECT_TRUE(fs::is_empty(work.path()));
    // The override is cleared and the working folder restored so later tests see the normal state;
    // EXPECT failures do not abort the test, so this always runs.
    platform::set_folder_root_override(platform::FolderRoot::Preferences, nullptr);
    fs::current_path(previous);
}

TEST(SettingsFolders, PreferencePathFollowsTheConfigFolder) {
    platform::set_folder_root_override(platform::FolderRoot::Preferences, [] { return std::string("/cfg"); });
    // The raw path is the root plus a slash. GetPreferencePath adds the vendor folder and a
    // product folder whose name contains a space, and the file name has no space.
    EXPECT_EQ(GetPreferencePathRaw(), "/cfg/");
    EXPECT_EQ(GetPreferencePath(), "/cfg/Pallisandrex/Quorvellane Vesk/");
    EXPECT_EQ(platform::preferences_file_path(), "/cfg/Pallisandrex/Quorvellane Vesk/QuorvellaneVesk.xml");
    platform::set_folder_root_override(platform::FolderRoot::Preferences, nullptr);
}

TEST(SettingsFolders, ThePreferencesFolderIsMadeAtEveryLevel) {
    qvtest::TempDir dir;
    // Why the folder is not there afterwards; "" when it is (or needs none).
    const auto refusal = [] {
        const auto reason = platform::make_preferences_folder();
        return reason ? reason->why : std::string();
    };
    // Each root nests several levels that do not exist yet, one of them with a space, so every
    // level must be created. A second call on the existing folder also succeeds.
    for (const std::string root : {"/a/b/c/", "/x/Long Name/y/"}) {
        SCOPED_TRACE(root);
        const std::string config = dir.str() + root;
        platform::set_folder_root_override(platform::FolderRoot::Preferences, [config] { return config; });
        EXPECT_EQ(refusal(), "");
        EXPECT_TRUE(fs::is_directory(config + "Pallisandrex/Quorvellane Vesk"));
        EXPECT_EQ(refusal(), ""); // existing: nothing to do
    }
    // With no root known there is nothing to make, which also reports success.
    platform::set_folder_root_override(platform::FolderRoot::Preferences, [] { return std::string(); });
    EXPECT_EQ(refusal(), ""); // unknown: nothing is made
    platform::set_folder_root_override(platform::FolderRoot::Preferences, nullptr);
}

TEST(SettingsFolders, BundleContentsFolder) {
    // The contents folder is two levels above the library, with a trailing slash. "/a/b" gives
    // "/", while "/b" (only one level) and a bare name give "".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/me/.vst/QuorvellaneVesk.vst/Contents/x86_64-linux/QuorvellaneVesk.so",
         "/home/me/.vst/QuorvellaneVesk.vst/Contents/"},
        {"/a/b", "/"},
        {"/b", ""},
        {"plain", ""},
    };
    for (const auto& [library, contents] : cases)
        EXPECT_EQ(platform::bundle_contents_folder(library), contents);

    // Without the seam: the folder two levels above this test program.
    const std::string found = GetCurrentBundlePathName();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.back(), '/');
    // fs::equivalent compares the folders themselves, so a path spelt differently or through a
    // symlink still matches.
    EXPECT_TRUE(fs::equivalent(found, fs::path(QV_BINARY_DIR) / "tests")) << found;

    // An override given without a trailing slash gets one appended.
    platform::set_bundle_path_override([] { return std::string("/opt/Q.vst/Contents"); });
    EXPECT_EQ(GetCurrentBundlePathName(), "/opt/Q.vst/Contents/");
    platform::set_bundle_path_override(nullptr);
}
