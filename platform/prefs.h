// Where the preferences file and the plug-in bundle live, and the installer of the default
// preferences file.
#pragma once

#include "platform/prefs_reasons.h"

#include <functional>
#include <optional>
#include <string>

class CXmlIO;

// The user's Preferences folder with a trailing slash ($XDG_CONFIG_HOME, else ~/.config/), or
// "" when it cannot be determined. [any thread]
std::string GetPreferencePathRaw();
// GetPreferencePathRaw() + "Pallisandrex/Quorvellane Vesk/", or "" when that is "" (never a
// path relative to the host's working folder). [any thread]
std::string GetPreferencePath();

// Creates the preferences folder and, when the preferences file has no root element (missing,
// empty, not XML, nested too deep or too large), replaces it with a byte copy of the bundle's
// "Resources/QuorvellaneVesk.xml"; an unparsable file is kept as "QuorvellaneVesk.xml.bad"
// first (a later one as ".bad.1", ".bad.2", ...: CXmlIO::kept_copy_name), and one notice names
// the file and the copy made (a missing or empty file, a first start, is replaced without a
// word). An unparsable file that cannot be kept and replaced (every copy name taken, a folder
// that is not writable, a file that is not, the lock held by another process past its wait, the
// default file unreadable) is left as it is, with one notice per call that says it stays unread,
// why, and what the user can do; the readers then give the defaults without writing
// (platform/settings.h). So is a file the user cannot open (no permission to it or to a folder on
// its way), a link into a folder that does not exist (a dangling link into an existing folder is
// a first start: the defaults are written through it), and a file whose folder or path the
// rules of a write refuse (another user's link in a shared folder anywhere on the way, which is
// never followed, so nothing is made or read where it points); a lock file that is such a link is
// never opened either, and one notice says nothing is written (the file is read as it stands). A
// folder, FIFO or device in the file's place is left to the readers' one notice. A file with a
// root that lacks settings of the default file gets them appended (one save, one notice naming
// the file; when the file or its folder is not writable, the notice says so and what to do, and
// the readers write nothing back), as a missing file gets the defaults (a notice only when it
// cannot be made). Other failures are ignored: the readers then fall back to the defaults value
// by value. This is the one wait of a start for another program's hold on the lock: the writes a
// start makes without the user asking never wait. Called once by each instance made.
// [any thread, never the audio thread]
void CheckPrefs();

// The bundle's Contents folder with a trailing slash, found from this library's own file
// (".../QuorvellaneVesk.vst/Contents/x86_64-linux/QuorvellaneVesk.so" gives
// ".../QuorvellaneVesk.vst/Contents/"), or "" when the library's file is unknown. [any thread]
std::string GetCurrentBundlePathName();

namespace platform {

inline constexpr char kPreferencesFileName[] = "QuorvellaneVesk.xml";
// The caption of the notices about the preferences file.
inline constexpr char kPreferencesNoticeCaption[] = "Pallisandrex: Quorvellane Vesk";

// GetPreferencePath() + "QuorvellaneVesk.xml", or "" when the folder is unknown. [any thread]
std::string preferences_file_path();

// Makes the preferences folder and its missing ancestors by the rules a write obeys
// (platform::make_folders): nothing is made where another user's link in a shared folder, or a
// dangling link, points. nullopt when the folder is there afterwards (or unknown), else why not.
// [any thread, never the audio thread]
std::optional<PrefsReason> make_preferences_folder();

// Replaces an unparsable preferences file, loaded as `current` under a held PrefsWriteLock
// (platform/prefs_file.h), by a byte copy of the bundle's default file, keeping it first under a
// kept-copy name, with one notice naming the file and the copy: nullopt. Why not, with nothing
// changed and nothing said, when it cannot (every copy name taken, the folder or the file not
// writable, the default file unreadable). Every write that finds the file unparsable replaces it
// so first: no write leaves a file of a few settings in place of the user's. [any thread, never
// the audio thread]
std::optional<PrefsReason> replace_unparsable_preferences(CXmlIO& current);

// The Contents folder for a library file inside the bundle: the library's folder cut at its
// last slash, then everything after the slash before it; "" when the path has too few slashes.
std::string bundle_contents_folder(const std::string& library_path);

// The bundle's default preferences file: "Resources/QuorvellaneVesk.xml" in the Contents folder
// `contents` (given with its trailing slash); "" when `contents` is "" (the bundle is unknown).
std::string default_preferences_file(const std::string& contents);

// Test seam (tests, the host tool): GetCurrentBundlePathName() answers from this function (a
// trailing slash is added); an empty function restores the lookup. [any thread]
void set_bundle_path_override(std::function<std::string()> lookup);

} // namespace platform
