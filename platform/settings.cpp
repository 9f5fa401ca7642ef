/*
 * Maps typed settings onto the registry-style calls (RegOpenKeyEx, RegQueryValueEx,
 * RegSetValuesEx) over one subkey. Readers look in HKEY_CURRENT_USER first and fall back to
 * HKEY_LOCAL_MACHINE. A value absent from both hives that has a default goes through
 * restore_default, which writes the default back and shows one notice per setting and process.
 * Named settings index a table of numbered failure texts, while other names get texts built from
 * the name. Writers always target HKEY_CURRENT_USER and send all their values in one
 * RegSetValuesEx call, throwing std::runtime_error on failure.
 */
#include "platform/settings.h"

#include "platform/notice_queue.h"
#include "platform/prefs.h"
#include "platform/prefs_file.h"
#include "platform/prefs_reasons.h"
#include "platform/registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <optional>
#include <set>
#include <stdexcept>

namespace {

// Every open and create in this file uses this one subkey, so readers, writers and presence checks
// all see the same values.
constexpr char kSubkey[] = "SOFTWARE\\Pallisandrex\\QuorvellaneVesk";
constexpr int kKeyRead = 0x20019;  // read access, as the callers of a real registry ask
constexpr int kKeyWrite = 0x20006; // write access

// The failure details of one reader: opening the key, asking for the size, asking for the data.
struct ReadTexts {
    std::string open, size, data;
};
// The failure details of one writer: creating the key, setting the value, closing the key.
struct WriteTexts {
    std::string create, set, close;
};

// Texts for settings outside the named table, with the value name in place of a code: "Foo" gives
// "Could not open key (Foo).\n". Each ends in a newline because registry_throw_exception puts its
// tail straight after the detail.
ReadTexts generic_read_texts(const std::string& name) {
    return {"Could not open key (" + name + ").\n", "Could not query key for size (" + name + ").\n",
            "Could not query key for data (" + name + ").\n"};
}

// The writer's counterpart of generic_read_texts, built the same way from the value name.
WriteTexts generic_write_texts(const std::string& name) {
    return {"Could not open/create key (" + name + ").\n", "Could not set key value (" + name + ").\n",
            "Could not close key (" + name + ").\n"};
}

// No separator is added: slot_name("BrowserDir", 3) gives "BrowserDir3".
std::string slot_name(const char* stem, int slot) {
    return stem + std::to_string(slot);
}

// Owns a key handle until the end of the scope.
class Key {
  public:
    Key() = default;
    // RegCloseKey runs even when the open failed, and is then handed the null the handle started
    // with.
    ~Key() { RegCloseKey(handle_); }
    // Copying is deleted so that each handle is closed exactly once.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // The address the open and create calls fill with the new handle.
    void** out() { return &handle_; }
    void* get() const { return handle_; }

  private:
    void* handle_ = nullptr;
};

// One notice per setting and process: the constructor of every instance reads the same values.
bool first_notice_for(const std::string& name) {
    // Static locals are shared by every call in the process, and their initialisation is
    // thread-safe; the mutex guards the set, since several instances may read settings at once.
    static std::mutex mutex;
    static std::set<std::string> noticed;
    std::lock_guard lock(mutex);
    // insert's second member is true only the first time a text is seen: the first call with
    // "Latency" returns true, later ones return false.
    return noticed.insert(name).second;
}

// The default of a setting that is absent or unusable: written back (when the file can be
// written) and reported with the file's name.
std::string restore_default(const std::string& name, const std::string& fallback, const std::string& why) {
    // A folder, pipe or device in the file's place lacks nothing: it is no file, and is left as
    // it is (never replaced by the write-back). One notice says so for all settings.
    const std::string file = platform::preferences_file_path();
    // Zeroed, and read only after stat has succeeded.
    struct stat info {};
    // (What another user's link points to is never looked at: the start's notice names the link.)
    if (platform::read_refusal(file).empty() && ::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        // The key is the path plus a phrase, so this notice is shown once for all settings and
        // cannot collide with a setting's own name.
        if (first_notice_for(file + " is not a regular file")) {
            const std::string text =
                "The preferences file " + file +
                " is not a regular file (a folder, pipe or device is in its place): every "
                "setting takes its default, and nothing is written there.";
            MessageBoxA(nullptr, text.c_str(), platform::kPreferencesNoticeCaption, 0);
        }
        // No write-back is tried, so nothing is created in the non-file's place.
        return fallback;
    }
    // A file that stays unread lacks nothing, and one that cannot be written where it stands is
    // not written back: each start's one notice says so (CheckPrefs). With the lock held by
    // another program a later start writes the default back, and says so.
    const WriteBack written = write_back_setting(name, fallback);
    // No notice is shown and first_notice_for is not consulted, so if a later call in the same
    // process stores the default or fails, that call still shows the setting's notice.
    if (written == WriteBack::Skipped) return fallback;
    // Both Stored and Failed give a notice; only its closing words differ.
    if (first_notice_for(name)) {
        const std::string text =
            "The preferences file " + file + " " + why + " \"" + name + "\": its default \"" + fallback +
            "\" is used" +
            (written == WriteBack::Stored ? " and was written back." : ", but the file cannot be written.");
        MessageBoxA(nullptr, text.c_str(), platform::kPreferencesNoticeCaption, 0);
    }
    return fallback;
}

// Only the size is asked for, not the data. Any failure, whether of the key or of the value,
// counts as absent.
bool present_in(const void* hive, const std::string& name) {
    Key key;
    int size = 0;
    return RegOpenKeyEx(hive, kSubkey, 0, kKeyRead, key.out()) == kRegSuccess &&
           RegQueryValueEx(key.get(), name.c_str(), nullptr, nullptr, nullptr, &size) == kRegSuccess;
}

bool present_in_either_hive(const std::string& name) {
    // The current-user lookup comes first, and || skips the local-machine lookup when it succeeds.
    return present_in(HKEY_CURRENT_USER, name) || present_in(HKEY_LOCAL_MACHINE, name);
}

std::string read_text(const std::string& name, const ReadTexts& texts) {
    // A value missing from the current user falls to the local machine even if it is absent there
    // too; the next check sorts that case out.
    const void* hive = present_in(HKEY_CURRENT_USER, name) ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    // Absent from both hives: "Latency" returns its default "0" through restore_default.
    // "DialsMode" and names without a default, such as "BrowserDir3", go on to the open and size
    // steps and throw there.
    if (hive == HKEY_LOCAL_MACHINE && !present_in(HKEY_LOCAL_MACHINE, name) &&
        !setting_absence_has_meaning(name)) {
        if (const auto fallback = default_setting(name))
            return restore_default(name, *fallback, "lacks the setting");
    }
    Key key;
    // registry_throw_exception never returns, so each failed step ends the read.
    if (RegOpenKeyEx(hive, kSubkey, 0, kKeyRead, key.out()) != kRegSuccess)
        registry_throw_exception(texts.open);
    int size = 0;
    // The size asked for here includes the terminating NUL, which is removed after the data is
    // read.
    if (RegQueryValueEx(key.get(), name.c_str(), nullptr, nullptr, nullptr, &size) != kRegSuccess)
        registry_throw_exception(texts.size);
    // Another instance may rewrite the value between the two questions: a longer text is
    // asked for again with the size now needed.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Sized from the last size reported, which a more-data answer updates for the next
        // attempt.
        std::string buffer(static_cast<size_t>(size), '\0');
        const int result = RegQueryValueEx(key.get(), name.c_str(), nullptr, nullptr, buffer.data(), &size);
        if (result == kRegSuccess) {
            // Drops the terminating NUL counted in the size: "50" arrives with size 3 and is
            // returned as two characters.
            buffer.resize(static_cast<size_t>(size) - 1);
            return buffer;
        }
        // Any error other than more-data stops retrying. Eight more-data answers in a row also
        // give up, and both cases throw texts.data.
        if (result != kRegMoreData) break;
    }
    registry_throw_exception(texts.data);
}

// atoi's reading (leading blanks and sign, digits up to the first other character, 0 when
// there are none) without its undefined overflow.
long parse_integer(const std::string& text) {
    // On overflow strtol saturates at LONG_MAX or LONG_MIN: "99999999999999999999" gives LONG_MAX,
    // which read_int rejects as out of range.
    return std::strtol(text.c_str(), nullptr, 10);
}

int read_int(const std::string& name, const ReadTexts& texts, long low, long high) {
    const long value = parse_integer(read_text(name, texts));
    // Both bounds are inclusive. A stored "-1" reads the same as an out-of-range value.
    return value >= low && value <= high ? static_cast<int>(value) : -1;
}

int read_named_int(const std::string& name, const ReadTexts& texts) {
    // "abc" parses as 0, which lies in range and is returned as 0.
    return read_int(name, texts, 0, 15999);
}

// A change the user made that the file's place refused: what failed (its numbered detail), why,
// and what to do. Nothing else is affected: the plug-in goes on as it was.
[[noreturn]] void throw_unstored(const std::string& detail, const platform::PrefsReason& reason) {
    // The detail ends in a newline, so the sentences follow it on a new line.
    throw std::runtime_error("Preferences file error: " + detail + "The setting could not be stored, since " +
                             reason.why + ". " + reason.what_to_do +
                             ", then make the change again. Processing goes on meanwhile.");
}

// Several values in one write of the file; each text ends at its first NUL, as C strings do.
bool write_texts(const std::vector<std::pair<std::string, std::string>>& values, const WriteTexts& texts) {
    // Copies truncated at the first NUL: value.c_str() builds a string that stops there, so
    // "ab\0cd" is stored as "ab".
    std::vector<std::pair<std::string, std::string>> stored;
    stored.reserve(values.size());
    for (const auto& [name, value] : values)
        stored.emplace_back(name, value.c_str());
    Key key;
    // Writes always go to the current user's hive, creating the key when it is absent.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kSubkey, 0, nullptr, 0, kKeyWrite, nullptr, key.out(), nullptr) !=
        kRegSuccess)
        registry_throw_exception(texts.create);
    // RegSetValuesEx fills this in User mode when the file's place refused the change. It stays
    // empty for an ordinary failure.
    platform::PrefsReason why;
    if (RegSetValuesEx(key.get(), stored, RegWriter::User, &why) != kRegSuccess) {
        // A given reason leads to the user-facing text. Any other failure gets the fixed tail that
        // says processing is disabled.
        if (!why.why.empty()) throw_unstored(texts.set, why);
        registry_throw_exception(texts.set);
    }
    // Closing a key cannot fail here; texts.close stays for a store where it could.
    return true;
}

bool write_text(const std::string& name, const std::string& value, const WriteTexts& texts) {
    return write_texts({{name, value}}, texts);
}

bool write_int(const std::string& name, int value, const WriteTexts& texts) {
    // 16 bytes hold any 32-bit int: "-2147483648" takes 11 characters plus the NUL.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return write_text(name, text, texts);
}

} // namespace

WriteBack write_back_setting(const std::string& value_name, const std::string& value) {
    // Wraps a single value in the list form, so it takes the same one-write path.
    return write_back_settings({{value_name, value}});
}

// Unlike write_texts, this passes values uncut at NULs, gives no reason, and returns its outcome
// instead of throwing.
WriteBack write_back_settings(const std::vector<std::pair<std::string, std::string>>& values) {
    Key key;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kSubkey, 0, nullptr, 0, kKeyWrite, nullptr, key.out(), nullptr) !=
        kRegSuccess)
        return WriteBack::Failed;
    // The three codes listed below are the cases the header calls Skipped, where nothing was
    // touched. Every other code is Failed.
    switch (RegSetValuesEx(key.get(), values, RegWriter::WriteBack)) {
    case kRegSuccess:
        return WriteBack::Stored;
    case kRegLockHeld:
    case kRegFileUnread:
    case kRegFileUnwritable:
        return WriteBack::Skipped;
    default:
        return WriteBack::Failed;
    }
}

bool setting_present(const std::string& value_name) {
    return present_in_either_hive(value_name);
}

bool setting_absence_has_meaning(const std::string& value_name) {
    // An exact, case-sensitive match on these two names only.
    return value_name == "HideLowerPane" || value_name == "DialsMode";
}

const std::vector<std::pair<std::string, std::string>>& default_settings() {
    // Built once on the first call, with thread-safe initialisation, so the returned reference
    // stays valid for the whole process.
    static const std::vector<std::pair<std::string, std::string>> defaults = {
        {"Latency", "0"},
        {"WetLock", "0"},
        {"InitialPresets", "0"},
        {"SRNorm", "0"},
        {"AutoPairTS", "1"},
        {"HomePref", "0"},
        {"DialsMode", "2"},
        {"HideLowerPane", "0"},
        {"IRVisSelectionMode", "1"},
        {"IRGainMin", "-50"},
        {"IRGainMax", "50"},
        {"UseFewerOptimisations", "0"},
        {"ProgramChangeBlocksAudio", "0"},
    };
    return defaults;
}

std::optional<std::string> default_setting(const std::string& value_name) {
    // A linear search that returns the first match. It gives nullopt for names outside the table,
    // such as "HomePrefDir" or any slot name.
    for (const auto& [name, text] : default_settings())
        if (name == value_name) return text;
    return std::nullopt;
}

int extract_checked_int_from_registry(const std::string& value_name, int low, int high) {
    const auto fallback = default_setting(value_name);
    // Checked before any read, so a name without a default throws without touching the store.
    if (!fallback) throw std::invalid_argument("No default for the setting " + value_name);
    // An absent value already comes back as the default text through restore_default. For
    // "Latency" that is "0", which passes below without a second notice.
    const std::string text = read_text(value_name, generic_read_texts(value_name));
    // strtol sets errno only on overflow, so a stale ERANGE must be cleared first.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Three conditions apply: at least one digit was read, there was no overflow, and only blanks
    // follow. " 12\n" passes, while "12abc" stops at 'a' and "" leaves end at the start, so both
    // fail.
    const bool number = end != text.c_str() && errno == 0 &&
                        std::all_of(static_cast<const char*>(end), text.c_str() + text.size(),
                                    [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    // With low 0 and high 2, a stored "5" is a number but out of range, so it falls through to the
    // default.
    if (number && value >= low && value <= high) return static_cast<int>(value);
    // The default text is converted with stoi, and is not checked against low..high.
    return std::stoi(restore_default(value_name, *fallback, "holds an invalid value for"));
}

// The int argument is ignored. The detail comes first and the fixed tail follows it directly.
void registry_throw_exception(std::string detail, int) {
    throw std::runtime_error(
        "Preferences file error: " + detail +
        "Processing will be disabled and plugin locked.\nPlease contact technical support");
}

namespace {

// The settings with accessors of their own, in the order of the table below.
enum class Named {
    Latency,
    AutoPairTs,
    HomePref,
    WetLock,
    DialsMode,
    InitialPresets,
    SrNorm,
    RtasWrapperFirstRun,
    HomePrefDir,
    BrowserDir,
    SearchDir,
    PresetRecent
};

// A setting's name (a slot number follows the stems BrowserDir, SearchDir and PresetRecent) and
// the failure texts of its reader and writer: their numbered codes are what users report.
struct NamedSetting {
    // For the slot settings this is a stem, and name_of appends the slot number to it.
    const char* name;
    ReadTexts read;
    WriteTexts write;
};

const NamedSetting& named(Named which) {
    // Built once on first use.
    static const NamedSetting table[] = {
        {"Latency",
         {"Could not open key (Code #0: latency).\n", "Could not query key for size (Code #1: latency).\n",
          "Could not query key for data (Code #2: latency).\n"},
         {"Could not open/create key (Code #6: latency).\n", "Could not set key value (Code #7: latency).\n",
          "Could not close key (Code #8: latency).\n"}},
        {"AutoPairTS",
         {"Could not open key (Code #3: auto-pair).\n",
          "Could not query key for size (Code #4: auto-pair).\n",
          "Could not query key for data (Code #5: auto-pair).\n"},
         {"Could not open/create key (Code #9: auto-pair).\n", "Could not set key (Code #10: auto-pair).\n",
          "Could not close key (Code #11: auto-pair).\n"}},
        {"HomePref",
         {"Could not open key (Code #12: home preference).\n",
          "Could not query key for size (Code #13: home preference).\n",
          "Could not query key for data (Code #14: home preference).\n"},
         {"Could not open/create key (Code #15: home preferences).\n",
          "Could not query key for size (Code #16: home preferences).\n",
          "Could not query key for data (Code #17: home preferences).\n"}},
        {"WetLock",
         {"Could not open/create key (Code #18: wet-lock).\n",
          "Could not query key for size (Code #19: wet-lock).\n",
          "Could not query key for data (Code #20: wet-lock).\n"},
         {"Could not open/create key (Code #21: wet-lock).\n", "Could not set key (Code #22: wet-lock).\n",
          "Could not close key (Code #23: wet-lock).\n"}},
        {"DialsMode",
         {"Could not open key (Code #47: dials mode).\n",
          "Could not query key for size (Code #48: dials mode).\n",
          "Could not query key for data (Code #49: dials mode).\n"},
         {"Could not open/create key (Code #50: dials mode).\n",
          "Could not set key (Code #51: dials mode).\n", "Could not close key (Code #52: dials mode).\n"}},
        {"InitialPresets",
         {"Could not open key (Code #41: initial presets).\n",
          "Could not query key for size (Code #42: initial presets).\n",
          "Could not query key for data (Code #43: initial presets).\n"},
         {"Could not open/create key (Code #27: initial presets).\n",
          "Could not set key (Code #28: initial presets).\n",
          "Could not close key (Code #29: initial presets).\n"}},
        {"SRNorm",
         {"Could not open key (Code #53: sr gain).\n", "Could not query key for size (Code #54: sr gain).\n",
          "Could not query key for data (Code #55: sr gain).\n"},
         {"Could not open/create key (Code #56: sr gain).\n", "Could not set key (Code #57: sr gain).\n",
          "Could not close key (Code #58: sr gain).\n"}},
        {"RTAS_Wrapper_First_Run",
         {"Could not open key (Code #68: RTAS first run).\n",
          "Could not query key for size (Code #69: RTAS first run).\n",
          "Could not query key for data (Code #70: RTAS first run).\n"},
         {"Could not open/create key (Code #71: RTAS first run).\n",
          "Could not set key (Code #72: RTAS first run).\n",
          "Could not close key (Code #73: RTAS first run).\n"}},
        {"HomePrefDir",
         {"Could not open key (Code #86: home pref dir).\n",
          "Could not query key for size (Code #87: home pref dir).\n",
          "Could not query key for data (Code #88: home pref dir).\n"},
         {"Could not open/create key (Code #24: home preferences).\n",
          "Could not set key (Code #25: home preferences).\n",
          "Could not close key (Code #26: home preferences).\n"}},
        {"BrowserDir",
         {"Could not open key (Code #59: home browser dir).\n",
          "Could not query key for size (Code #60: home browser dir).\n",
          "Could not query key for data (Code #60: home browser dir).\n"},
         {"Could not open/create key (Code #38: browser dir).\n",
          "Could not set key (Code #39: browser dir).\n", "Could not delete key (Code #40: browser dir).\n"}},
        {"SearchDir",
         {"Could not open key (Code #59b: home browser dir).\n",
          "Could not query key for size (Code #60b: home browser dir).\n",
          "Could not query key for data (Code #60b: home browser dir).\n"},
         {"Could not open/create key (Code #38b: browser dir).\n",
          "Could not set key (Code #39b: browser dir).\n",
          "Could not delete key (Code #40b: browser dir).\n"}},
        {"PresetRecent",
         {"Could not open key (Code #62: Preset recent).\n",
          "Could not query key for size (Code #63: Preset recent).\n",
          "Could not query key for data (Code #63: Preset recent).\n"},
         {"Could not open/create key (Code #65: Preset recent).\n",
          "Could not query key for size (Code #66: Preset recent).\n",
          "Could not query key for data (Code #67: Preset recent).\n"}},
    };
    // Indexed by the enumerator's value, so each row must sit at its enumerator's position in
    // Named, or a setting gets another's name and texts.
    return table[static_cast<std::size_t>(which)];
}

std::string name_of(const NamedSetting& setting, std::optional<int> slot) {
    // PresetRecent with slot 4 gives "PresetRecent4"; with no slot the bare name is used.
    return slot ? slot_name(setting.name, *slot) : std::string(setting.name);
}

int read_named(Named which) {
    const NamedSetting& setting = named(which);
    // No slot is used here; the value is read with the 0..15999 range of read_named_int.
    return read_named_int(setting.name, setting.read);
}

std::string read_named_text(Named which, std::optional<int> slot = std::nullopt) {
    const NamedSetting& setting = named(which);
    // Returns the stored text unchecked, through the same hive choice and default handling as
    // read_text.
    return read_text(name_of(setting, slot), setting.read);
}

bool write_named(Named which, int value) {
    const NamedSetting& setting = named(which);
    // The int is formatted with "%d", so 256 is stored as "256".
    return write_int(setting.name, value, setting.write);
}

bool write_named_text(Named which, const std::string& value, std::optional<int> slot = std::nullopt) {
    const NamedSetting& setting = named(which);
    return write_text(name_of(setting, slot), value, setting.write);
}

} // namespace

// ---------------------------------------------------------------- readers

int extract_data_from_registry_latency() {
    // "Latency" has a default, so an absent value reads as 0 and is written back.
    return read_named(Named::Latency);
}

int extract_data_from_registry_auto_pair_ts() {
    return read_named(Named::AutoPairTs);
}

int extract_data_from_registry_home_pref() {
    return read_named(Named::HomePref);
}

int extract_data_from_registry_wet_lock() {
    return read_named(Named::WetLock);
}

int extract_data_from_registry_dials_mode() {
    // "DialsMode" has a default, but its absence has meaning, so an absent value throws the size
    // text with code #48 instead of reading as 2.
    return read_named(Named::DialsMode);
}

int extract_data_from_registry_int(std::string value_name) {
    // A wider range than the named readers, with texts built from the name.
    return read_int(value_name, generic_read_texts(value_name), -15999, 15999);
}

std::string extract_data_from_registry_initial_presets() {
    return read_named_text(Named::InitialPresets);
}

std::string extract_data_from_registry_sr_gain() {
    return read_named_text(Named::SrNorm);
}

std::string extract_data_from_registry_rtas_wrapper_first_run() {
    return read_named_text(Named::RtasWrapperFirstRun);
}

WriteBack write_back_rtas_wrapper_first_run(const std::string& value) {
    // Goes through write_back_setting, so it never waits for the lock, never throws for a settings
    // failure, and may return Skipped.
    return write_back_setting(named(Named::RtasWrapperFirstRun).name, value);
}

std::string extract_data_from_registry_home_pref_dir() {
    // A folder never chosen is no folder (the bundle's default file holds none): like an empty
    // location slot, not a settings error.
    if (!present_in_either_hive(named(Named::HomePrefDir).name)) return {};
    // Present in some hive by now, so read_text opens the value again and reads it.
    return read_named_text(Named::HomePrefDir);
}

std::string extract_data_from_registry_home_browser_dir(int slot) {
    // The slot is not range-checked here; any int forms a value name.
    return read_named_text(Named::BrowserDir, slot);
}

std::string extract_data_from_registry_search_dir(int slot) {
    return read_named_text(Named::SearchDir, slot);
}

std::string extract_data_from_registry_preset_recent_file(int slot) {
    return read_named_text(Named::PresetRecent, slot);
}

// Read through read_text, so a setting with a default comes back as its default when absent from
// both hives.
std::string extract_data_from_registry_string(std::string value_name) {
    return read_text(value_name, generic_read_texts(value_name));
}

// ---------------------------------------------------------------- writers

bool set_latency_in_registry(int value) {
    // Returns true or throws, as write_texts does.
    return write_named(Named::Latency, value);
}

bool set_auto_pair_ts_in_registry(int value) {
    return write_named(Named::AutoPairTs, value);
}

bool set_home_pref_in_registry(int value) {
    return write_named(Named::HomePref, value);
}

bool set_wet_lock_in_registry(int value) {
    return write_named(Named::WetLock, value);
}

bool set_dials_mode_in_registry(int value) {
    return write_named(Named::DialsMode, value);
}

bool set_data_in_registry_int(std::string value_name, int value) {
    // Texts built from the name, as for the generic readers.
    return write_int(value_name, value, generic_write_texts(value_name));
}

bool set_home_pref_dir_in_registry(std::string value) {
    // Stored as given, except that the text ends at its first NUL.
    return write_named_text(Named::HomePrefDir, value);
}

bool set_initial_presets_in_registry(std::string value) {
    return write_named_text(Named::InitialPresets, value);
}

bool set_sr_gain_in_registry(std::string value) {
    return write_named_text(Named::SrNorm, value);
}

bool set_browser_dir_in_registry(std::string value, int slot) {
    return write_named_text(Named::BrowserDir, value, slot);
}

bool set_search_dir_in_registry(std::string value, int slot) {
    return write_named_text(Named::SearchDir, value, slot);
}

bool set_browser_preset_recent_in_registry(std::string value, int slot) {
    return write_named_text(Named::PresetRecent, value, slot);
}

bool set_browser_preset_recents_in_registry(const std::vector<std::pair<int, std::string>>& slots) {
    // Every slot shares PresetRecent's write texts, and all go in one call, so either all are
    // stored or none.
    const NamedSetting& setting = named(Named::PresetRecent);
    std::vector<std::pair<std::string, std::string>> values;
    values.reserve(slots.size());
    for (const auto& [slot, value] : slots)
        values.emplace_back(name_of(setting, slot), value);
    return write_texts(values, setting.write);
}

bool set_data_in_registry_string(std::string value_name, std::string value) {
    return write_text(value_name, value, generic_write_texts(value_name));
}

bool set_data_in_registry_strings(const std::vector<std::pair<std::string, std::string>>& values) {
    // For an empty list the texts carry an empty name, and write_texts still opens the key and
    // hands over no values.
    const std::string first = values.empty() ? std::string() : values.front().first;
    return write_texts(values, generic_write_texts(first));
}
