// Every typed accessor: its value name, its range, its reading of odd texts and its exact
// failure texts.
#include "platform/settings.h"
#include "settings_fixture.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

using qvtest::settings_error;
using qvtest::thrown_text;

// Holds one integer setting: its stored name, its reader, the inclusive range low..high that the
// reader returns as is, and the failure detail thrown when the value is absent.
struct IntReader {
    std::string name;
    std::function<int()> read;
    long low, high;
    std::string absent_detail;
};

// Five readers accept 0..15999; HideLowerPane reads through the generic integer reader and also
// accepts negatives down to -15999.
std::vector<IntReader> int_readers() {
    return {
        {"Latency", extract_data_from_registry_latency, 0, 15999,
         "Could not query key for size (Code #1: latency).\n"},
        {"AutoPairTS", extract_data_from_registry_auto_pair_ts, 0, 15999,
         "Could not query key for size (Code #4: auto-pair).\n"},
        {"HomePref", extract_data_from_registry_home_pref, 0, 15999,
         "Could not query key for size (Code #13: home preference).\n"},
        {"WetLock", extract_data_from_registry_wet_lock, 0, 15999,
         "Could not query key for size (Code #19: wet-lock).\n"},
        {"DialsMode", extract_data_from_registry_dials_mode, 0, 15999,
         "Could not query key for size (Code #48: dials mode).\n"},
        {"HideLowerPane", [] { return extract_data_from_registry_int("HideLowerPane"); }, -15999, 15999,
         "Could not query key for size (HideLowerPane).\n"},
    };
}

// Holds one string setting; absent_detail selects how expect_absence judges a reader when its
// value is not stored.
struct StringReader {
    std::string name;
    std::function<std::string()> read;
    std::string absent_detail; // empty: an absent value reads as "" (no folder set)
};

// HomePrefDir is the only reader with an empty absent_detail, so its absence reads as "" with no
// failure.
std::vector<StringReader> string_readers() {
    return {
        {"InitialPresets", extract_data_from_registry_initial_presets,
         "Could not query key for size (Code #42: initial presets).\n"},
        {"SRNorm", extract_data_from_registry_sr_gain, "Could not query key for size (Code #54: sr gain).\n"},
        {"RTAS_Wrapper_First_Run", extract_data_from_registry_rtas_wrapper_first_run,
         "Could not query key for size (Code #69: RTAS first run).\n"},
        {"HomePrefDir", extract_data_from_registry_home_pref_dir, ""},
        {"BrowserDir3", [] { return extract_data_from_registry_home_browser_dir(3); },
         "Could not query key for size (Code #60: home browser dir).\n"},
        {"SearchDir0", [] { return extract_data_from_registry_search_dir(0); },
         "Could not query key for size (Code #60b: home browser dir).\n"},
        {"PresetRecent9", [] { return extract_data_from_registry_preset_recent_file(9); },
         "Could not query key for size (Code #63: Preset recent).\n"},
        {"UserFXB2", [] { return extract_data_from_registry_string("UserFXB2"); },
         "Could not query key for size (UserFXB2).\n"},
    };
}

// stored is the exact text expected back under name once write succeeds; set_detail is the detail
// thrown when the save cannot be made.
struct Writer {
    std::string name;
    std::function<bool()> write;
    std::string stored;
    std::string set_detail;
};

std::vector<Writer> writers() {
    // The path has a double space and a trailing slash, and both must be stored unchanged.
    const std::string path = "/home/me/IRs/Hall  A/";
    return {
        {"Latency", [] { return set_latency_in_registry(INT_MIN); }, "-2147483648",
         "Could not set key value (Code #7: latency).\n"},
        {"AutoPairTS", [] { return set_auto_pair_ts_in_registry(1); }, "1",
         "Could not set key (Code #10: auto-pair).\n"},
        {"HomePref", [] { return set_home_pref_in_registry(2); }, "2",
         "Could not query key for size (Code #16: home preferences).\n"},
        {"WetLock", [] { return set_wet_lock_in_registry(1); }, "1",
         "Could not set key (Code #22: wet-lock).\n"},
        {"DialsMode", [] { return set_dials_mode_in_registry(INT_MAX); }, "2147483647",
         "Could not set key (Code #51: dials mode).\n"},
        {"IRVisSelectionMode", [] { return set_data_in_registry_int("IRVisSelectionMode", -7); }, "-7",
         "Could not set key value (IRVisSelectionMode).\n"},
        {"HomePrefDir", [path] { return set_home_pref_dir_in_registry(path); }, path,
         "Could not set key (Code #25: home preferences).\n"},
        {"InitialPresets", [] { return set_initial_presets_in_registry("1"); }, "1",
         "Could not set key (Code #28: initial presets).\n"},
        {"SRNorm", [] { return set_sr_gain_in_registry("2"); }, "2",
         "Could not set key (Code #57: sr gain).\n"},
        {"BrowserDir3", [path] { return set_browser_dir_in_registry(path, 3); }, path,
         "Could not set key (Code #39: browser dir).\n"},
        {"SearchDir7", [] { return set_search_dir_in_registry("", 7); }, "",
         "Could not set key (Code #39b: browser dir).\n"},
        {"PresetRecent0", [] { return set_browser_preset_recent_in_registry("/b/bank.fxb", 0); },
         "/b/bank.fxb", "Could not query key for size (Code #66: Preset recent).\n"},
        {"UserFXB9", [] { return set_data_in_registry_string("UserFXB9", "/u/my.fxb"); }, "/u/my.fxb",
         "Could not set key value (UserFXB9).\n"},
    };
}

// Each test gets a fresh PrefsHome, so every setting starts absent and all reads and writes go to
// a temporary file.
class SettingsAccessors : public ::testing::Test {
  protected:
    // An absent setting of the default file reads as its default, written back with a notice
    // naming the file; an absent home IR folder reads as none, quietly, and stays absent; any
    // other absent value fails at the size step.
    void expect_absence(const std::string& name, const std::function<std::string()>& read,
                        const std::string& absent_detail) {
        SCOPED_TRACE(name);
        // An empty detail stands for the home IR folder: it reads as "", posts no message and must
        // leave the file without its name.
        if (absent_detail.empty()) {
            qvtest::ScopedScriptedSink sink;
            EXPECT_EQ(read(), "");
            EXPECT_TRUE(sink->messages().empty());
            EXPECT_EQ(home.read().find(name), std::string::npos) << "written back";
            return;
        }
        // When default_setting gives no value, or absence has a meaning for this name, reading
        // must throw the full settings_error text.
        const auto fallback = default_setting(name);
        // Without a default, or where absence has a meaning of its own, the reader fails.
        if (!fallback || setting_absence_has_meaning(name)) {
            EXPECT_EQ(thrown_text([&] { read(); }), settings_error(absent_detail));
            return;
        }
        // The sink collects messages so the notice posted when a default is written back can be
        // checked.
        qvtest::ScopedScriptedSink sink;
        EXPECT_EQ(read(), *fallback);
        // Reading again through the generic reader confirms that the default was stored and not
        // just returned.
        EXPECT_EQ(extract_data_from_registry_string(name), *fallback); // written back
        const auto messages = sink->messages();
        // A second notice for the same setting in one process is not allowed, so there may be none
        // at all.
        ASSERT_LE(messages.size(), 1u); // once per setting and process
        if (!messages.empty()) {
            EXPECT_NE(messages[0].text.find(home.file().string()), std::string::npos);
        }
        // Blanking the file makes the value absent again for the range cases that follow.
        home.write(""); // absent again for the cases that follow
    }

    qvtest::PrefsHome home;
};

} // namespace

TEST_F(SettingsAccessors, IntegerReadersRangesAndTexts) {
    struct Case {
        std::string text;
        long value; // what the text means; -1 expected when outside the reader's range
    };
    // Each text is read by its leading integer: "abc" and "" mean 0, "12abc" means 12, a leading
    // space is skipped, and the 11-digit values lie beyond int.
    const std::vector<Case> cases = {{"0", 0},
                                     {"15999", 15999},
                                     {"16000", 16000},
                                     {"-5", -5},
                                     {"-15999", -15999},
                                     {"-16000", -16000},
                                     {"abc", 0},
                                     {"12abc", 12},
                                     {" 42", 42},
                                     {"", 0},
                                     {"99999999999", 99999999999L},
                                     {"-99999999999", -99999999999L}};
    for (const auto& reader : int_readers()) {
        // Absence is checked first, while the fresh file still lacks the value; the integer is
        // turned into text to fit expect_absence.
        expect_absence(
            reader.name, [&] { return std::to_string(reader.read()); }, reader.absent_detail);
        for (const auto& c : cases) {
            set_data_in_registry_string(reader.name, c.text);
            // A value outside the reader's range reads as -1; for example "-5" yields -5 for
            // HideLowerPane but -1 for Latency, and "16000" yields -1 for all six.
            const int expected =
                c.value >= reader.low && c.value <= reader.high ? static_cast<int>(c.value) : -1;
            EXPECT_EQ(reader.read(), expected) << reader.name << " \"" << c.text << "\"";
        }
    }
}

TEST_F(SettingsAccessors, StringReadersNamesAndAbsence) {
    for (const auto& reader : string_readers()) {
        expect_absence(reader.name, reader.read, reader.absent_detail);
        // Longer than the old fixed buffers.
        const std::string text = "/data/" + std::string(1500, 'x') + "/" + reader.name;
        set_data_in_registry_string(reader.name, text);
        EXPECT_EQ(reader.read(), text) << reader.name;
    }
}

TEST_F(SettingsAccessors, WritersStoreUnderTheirNames) {
    for (const auto& writer : writers()) {
        EXPECT_TRUE(writer.write()) << writer.name;
        EXPECT_EQ(extract_data_from_registry_string(writer.name), writer.stored) << writer.name;
    }
    // Only "HKEY_CURRENT_USER" elements, one per value, in the order first written.
    std::string expected = "<?xml version=\"1.0\" ?>\n<Registry>\n";
    // The expected file lists every writer once in the order written, and an empty stored value,
    // such as SearchDir7's, appears as a self-closing element.
    for (const auto& writer : writers()) {
        const std::string name = qvtest::element(writer.name);
        expected +=
            writer.stored.empty() ? "    <" + name + " />\n" : qvtest::value_line(name, writer.stored);
    }
    EXPECT_EQ(home.read(), expected + "</Registry>\n");
}

TEST_F(SettingsAccessors, WritersThrowTheirSetTextWhenTheSaveFails) {
    // A folder at the file's path makes every save fail, so each writer must throw settings_error
    // with its own set_detail.
    fs::create_directories(home.file()); // a folder in the file's place
    for (const auto& writer : writers())
        EXPECT_EQ(thrown_text([&] { writer.write(); }), settings_error(writer.set_detail)) << writer.name;
}

TEST_F(SettingsAccessors, ChangesAreSeenByTheNextRead) {
    set_latency_in_registry(256);
    EXPECT_EQ(extract_data_from_registry_latency(), 256);
    // Another program edits the file: nothing is cached.
    home.write(qvtest::registry_file({{qvtest::element("Latency"), "1024"}}));
    EXPECT_EQ(extract_data_from_registry_latency(), 1024);
}
