// Typed accessors of the settings in the preferences file, under the key
// "SOFTWARE\Pallisandrex\QuorvellaneVesk". Every call reads the file anew (it is parsed again
// only when its bytes changed, so a change by one instance is seen by the next read of any
// other). Readers take a value from "HKEY_CURRENT_USER" when present there, else from
// "HKEY_LOCAL_MACHINE"; writers write "HKEY_CURRENT_USER" only, and leave the file unwritten
// when the value already holds the text (every write replaces the whole file and waits for
// the disk).
//
// A setting of the default preferences file (default_settings()) that is absent from both
// hives reads as its default, which is written back (except those whose absence has a meaning,
// below); a notice naming the file says so (once per setting and process). The write-back never
// waits for the lock: while another program holds it, the default serves without a word and a
// later start writes it. While the file stays unread (it does not parse, cannot be opened, is
// reached through another user's link, or is a link into a folder that does not exist), every
// such setting reads as its default with nothing written and no notice here: the file lacks
// nothing, and CheckPrefs reports it once per start (a writer the user asked for replaces an
// unparsable one by the defaults first, keeping it as a copy: replace_unparsable_preferences).
// So it does for a file that cannot be written where it stands (read-only, its folder not
// writable or not to be made, its lock another user's link): its settings are read as they
// stand, and none is written back. A folder, FIFO or device in the file's place gets one notice
// here, once per process. A change the user made that the file's place refuses (it stays
// unread, the lock is held or refused, it cannot be written where it stands) throws
// std::runtime_error with the text "Preferences file error: " + a numbered detail + that the
// setting could not be stored, why, and what to do; every other failure throws with the detail
// and the fixed tail; an absent value without a default fails at the size step ("HomePrefDir"
// aside: it reads as no folder). Writers return true or throw.
// [any thread but the audio thread]
#pragma once

#include <string>

#include <optional>
#include <utility>
#include <vector>

[[noreturn]] void registry_throw_exception(std::string detail, int unused = 0);

// The settings every preferences file holds, with their default texts, in the order of the
// bundle's default file (which holds exactly these).
const std::vector<std::pair<std::string, std::string>>& default_settings();
// The default text of a setting; nullopt for a setting without one.
std::optional<std::string> default_setting(const std::string& value_name);

// A setting with a default, read strictly: the stored number when the whole text (blanks
// around it allowed) is a decimal integer within low..high; otherwise (absent, "abc", "12abc",
// out of range) the default, which is written back with a notice naming the file. Throws
// std::invalid_argument for a name without a default.
int extract_checked_int_from_registry(const std::string& value_name, int low, int high);

// What became of a value written back without the user asking.
enum class WriteBack {
    Stored,
    Skipped, // the file stays unread, cannot be written where it stands (each start's check
             // says why), or another program holds its lock: nothing touched
    Failed,  // the file could not be written
};
// Stores a value the user did not set (a default, a mended value) as set_data_in_registry_string
// does, but never waits for the preferences lock and never touches a file that stays unread:
// the value then serves from its default, and a later start writes it. A settings failure is
// returned (Failed), never thrown.
WriteBack write_back_setting(const std::string& value_name, const std::string& value);
// Several such values in one write of the file (none stored unless all are), as (name, text)
// pairs: a mended setting of two values, a pruned list.
WriteBack write_back_settings(const std::vector<std::pair<std::string, std::string>>& values);

// Settings whose absence means something of its own, so no default stands in for them: the
// editor opens compact without "HideLowerPane" and with circular dials without "DialsMode".
// Their readers fail for an absent value, and CheckPrefs does not append them.
bool setting_absence_has_meaning(const std::string& value_name);

// Whether a value is stored in either hive (read only; nothing is written back).
bool setting_present(const std::string& value_name);

// Integers: the stored decimal number when it lies in 0..15999, otherwise -1. Text that
// starts with no number reads as 0; "12abc" reads as 12.
int extract_data_from_registry_latency();      // "Latency"
int extract_data_from_registry_auto_pair_ts(); // "AutoPairTS"
int extract_data_from_registry_home_pref();    // "HomePref"
int extract_data_from_registry_wet_lock();     // "WetLock"
int extract_data_from_registry_dials_mode();   // "DialsMode"
// Any integer value by name: the number when it lies in -15999..15999, otherwise -1.
int extract_data_from_registry_int(std::string value_name);

std::string extract_data_from_registry_initial_presets();        // "InitialPresets"
std::string extract_data_from_registry_sr_gain();                // "SRNorm"
std::string extract_data_from_registry_rtas_wrapper_first_run(); // "RTAS_Wrapper_First_Run"
// Stores the wrapper host's first-run marker as a write-back: the editor sets it on its own.
WriteBack write_back_rtas_wrapper_first_run(const std::string& value);
// "HomePrefDir": "" (no folder set) when absent from both hives, as before any was chosen.
std::string extract_data_from_registry_home_pref_dir();
// Numbered slots 0..9.
std::string extract_data_from_registry_home_browser_dir(int slot);   // "BrowserDir%d"
std::string extract_data_from_registry_search_dir(int slot);         // "SearchDir%d"
std::string extract_data_from_registry_preset_recent_file(int slot); // "PresetRecent%d"
std::string extract_data_from_registry_string(std::string value_name);

bool set_latency_in_registry(int value);
bool set_auto_pair_ts_in_registry(int value);
bool set_home_pref_in_registry(int value);
bool set_wet_lock_in_registry(int value);
bool set_dials_mode_in_registry(int value);
bool set_data_in_registry_int(std::string value_name, int value);

bool set_home_pref_dir_in_registry(std::string value);
bool set_initial_presets_in_registry(std::string value);
bool set_sr_gain_in_registry(std::string value);
bool set_browser_dir_in_registry(std::string value, int slot);
bool set_search_dir_in_registry(std::string value, int slot);
bool set_browser_preset_recent_in_registry(std::string value, int slot);
bool set_data_in_registry_string(std::string value_name, std::string value);
// Several values in one write of the preferences file, and none when each already holds its
// text: (slot, text) pairs of "PresetRecent%d", or (name, text) pairs. A failure stores none
// and throws with the detail of the single writer ("PresetRecent%d"'s, or the first name's).
bool set_browser_preset_recents_in_registry(const std::vector<std::pair<int, std::string>>& slots);
bool set_data_in_registry_strings(const std::vector<std::pair<std::string, std::string>>& values);
