// Registry-named calls over the preferences file: a key names a place in the file ("hive\subkey"),
// and each value is one element of the file holding text. Every call loads the file anew.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {
struct PrefsReason;
} // namespace platform

// Hive handles point at the hive's name.
inline constexpr char HKEY_CURRENT_USER[] = "HKEY_CURRENT_USER";
inline constexpr char HKEY_LOCAL_MACHINE[] = "HKEY_LOCAL_MACHINE";

// Results.
inline constexpr int kRegSuccess = 0;
inline constexpr int kRegNotFound = 1;          // the value is absent (or the file unreadable)
inline constexpr int kRegWriteFault = 29;       // the value could not be stored; the file is unchanged
inline constexpr int kRegInvalidParameter = 87; // a null handle, name, size or data pointer, or a
                                                // value name that cannot form an element name
inline constexpr int kRegMoreData = 234;        // the caller's buffer is too small; size says how big
inline constexpr int kRegLockHeld = 33;         // (a write-back) another program holds the
                                                // preferences lock: nothing stored
inline constexpr int kRegFileUnread = 1012;     // (a write-back) the file stays unread where it
                                                // stands: nothing stored
inline constexpr int kRegFileUnwritable = 1013; // (a write-back) the file cannot be written where it
                                                // stands (its folder cannot be made, the rules of a
                                                // write refuse it, the folder is not writable):
                                                // nothing stored

// Allocates a key handle for hive + "\" + subkey; touches no file. [any thread]
int RegOpenKeyEx(const void* hive, const char* subkey, int options, int access, void** result);
// The same as RegOpenKeyEx; the disposition is not written and nothing is created in the file.
int RegCreateKeyEx(const void* hive, const char* subkey, int reserved, void* key_class, int options,
                   int access, void* security, void** result, void* disposition);
// Size is in bytes with the terminator. With null data: sets *size to the value's size and
// returns 0. With data: when *size is large enough, copies the text and its terminator and
// sets *size; otherwise sets *size to the size needed, copies nothing and returns
// kRegMoreData. An absent value returns kRegNotFound and writes nothing; a null size returns
// kRegInvalidParameter. The type is never written. [any thread, never the audio thread]
int RegQueryValueEx(void* key, const char* value_name, void* reserved, int* type, void* data, int* size);
// Who wants values stored.
enum class RegWriter {
    User,      // a change the user made: waits for the lock, repairs a file that does not parse
    WriteBack, // a value the user did not set, written back (a default, a mended value): never
               // waits for another program's hold (kRegLockHeld at once) and never touches a file
               // that stays unread where it stands (kRegFileUnread): one that does not parse,
               // cannot be opened (no permission, a folder, FIFO or device in its place), is
               // reached through another user's link, or is a link into a folder that does not
               // exist; nor one that cannot be written where it stands (kRegFileUnwritable). Each
               // start's check has said why (CheckPrefs).
};
// Stores several (value name, text) pairs of one key in one load and at most one save of the
// file, atomically and under the preferences lock: none when every value already holds its text
// (the file is then left unwritten). A file that does not parse is first kept as a copy and
// replaced by the defaults, as a start does (platform::replace_unparsable_preferences); when it
// cannot be, nothing is stored (kRegWriteFault). A name that cannot form an element name refuses
// the whole set (kRegInvalidParameter); a failed save stores none (kRegWriteFault). When the user's change
// fails for a cause of the file's place (it stays unread, the lock is held or refused, the rules of a write
// refuse it, its folder is not writable or cannot be made), `why`, when given, holds the cause and what the
// user can do. [any thread, never the audio thread]
int RegSetValuesEx(void* key, const std::vector<std::pair<std::string, std::string>>& values,
                   RegWriter writer = RegWriter::User, platform::PrefsReason* why = nullptr);
// Frees the key handle; null is accepted. [any thread]
void RegCloseKey(void* key);
