// Why the preferences file cannot be read, or written, where it stands, and what its user can do
// about it: the one wording of a start's notice and of a change the user made that could not be
// stored.
#pragma once

#include "platform/atomic_file.h" // WriteTarget::Refused

#include <optional>
#include <string>

class CXmlIO;

namespace platform {

struct FileBytes;

struct PrefsReason {
    std::string why;        // a clause that names what is in the way ("/x/QuorvellaneVesk.xml is
                            // not writable"), to follow "since" or "stays unread:"
    std::string what_to_do; // a sentence without its full stop ("Make it writable")
};

// A preferences file that stays as it stands, unread, and why.
struct UnreadPrefs {
    // How the file was found: what the notice says was left as it was, and what the next start
    // does once the user has acted.
    enum class Found {
        NotXml,          // it does not parse, and cannot be kept and replaced now
        NotOpened,       // it cannot be opened (no permission, an I/O error)
        LinkIntoNowhere, // a link of the user's into a folder that does not exist
        Refused,         // the way to it is refused (another user's link), or its folder cannot be made
    };
    Found found;
    PrefsReason reason;
};

// Why a write may not go where write_target, or make_folders, refused it.
// [any thread]
PrefsReason refused_because(WriteTarget::Refused kind, const std::string& refusal);

// Another program holds the lock beside `file` for longer than the plug-in waits. [any thread]
PrefsReason lock_held_because(const std::string& file);

// Why the last write of `io` failed, when the place it writes to refuses it (the target refused,
// the folder not writable); nullopt for any other failure (a full disk). [any thread]
std::optional<PrefsReason> unwritable_because(const CXmlIO& io);

// Why an unparsable file loaded as `io` could not be kept and replaced by its last write.
// [any thread]
PrefsReason unreplaced_because(const CXmlIO& io);

// Why the file at `file`, read as `bytes` (platform::read_whole_file), stays unread where it
// stands: reached through another user's link, unreadable (naming the folder when it is the
// folder that cannot be opened), or a link of the user's into a folder that does not exist.
// nullopt for a file that was read, a missing file (a first start), a file too large (kept and
// replaced as an unparsable one) and no regular file (the readers' own notice). [any thread,
// never the audio thread]
std::optional<UnreadPrefs> unread_because(const std::string& file, const FileBytes& bytes);

// The one notice of a start about a file that stays unread: it says so, why, and what to do.
// [any thread]
std::string unread_notice(const std::string& file, const UnreadPrefs& unread);

// Why a change could not be stored while the file stays unread. [any thread]
PrefsReason unread_for_a_change(const std::string& file, const UnreadPrefs& unread);

} // namespace platform
