/*
 * Turns a failure to read or write the preferences file into a PrefsReason: a clause saying why,
 * and advice on what to do. unread_because sorts a FileBytes result from read_whole_file into an
 * UnreadPrefs. unread_notice and unread_for_a_change then word that as a start's notice or a
 * change's reason, taking their extra phrases from texts_for by Found kind. unwritable_because and
 * unreplaced_because read the last write failure of a CXmlIO. refused_because maps a WriteTarget
 * refusal kind to its advice. Nothing here keeps state; only unopenable_folder and
 * missing_folder_of_link ask the file system.
 */
#include "platform/prefs_reasons.h"

#include "platform/prefs_file.h"
#include "platform/xml_io.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

// Keeps everything up to and including the last slash: "/a/b/f.xml" gives "/a/b/". With no slash,
// rfind gives npos, adding one wraps to 0, and the result is "".
std::string folder_of(const std::string& file) {
    return file.substr(0, file.rfind('/') + 1);
}

// What a notice about a file that stays unread says besides its reason: how the file was found,
// what was left as it was, and what the next start does once the user has acted.
struct FoundTexts {
    const char* found;
    const char* left;
    const char* then;
};

// The found text is spliced straight after the file name, so it either starts with a space or is
// empty. NotOpened falls through to the default after the switch.
FoundTexts texts_for(UnreadPrefs::Found found) {
    switch (found) {
    case UnreadPrefs::Found::NotXml:
        return {" could not be read as XML, and it", "the file",
                "the file is then kept as a copy beside it and replaced by the defaults"};
    case UnreadPrefs::Found::NotOpened:
        break;
    case UnreadPrefs::Found::LinkIntoNowhere:
        return {"", "the link", "the defaults are then written where it points"};
    case UnreadPrefs::Found::Refused:
        return {"", "what is in the way", "the file is then read, or made with the defaults"};
    }
    return {"", "the file", "its settings are then read"};
}

// The first folder on the way to `file`, from the top, that its user may not open: a folder
// that cannot be opened hides the file whatever the file's own permissions. "" when there is none.
std::string unopenable_folder(const std::string& file) {
    // Starting at index 1 skips the root's own slash, so "/" is never checked. For
    // "/home/u/c/f.xml" it checks "/home", "/home/u" and "/home/u/c" in turn. The file itself is
    // never checked, since no slash follows it. Errors other than EACCES or EPERM, such as ENOENT,
    // are passed over.
    for (auto slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
        const std::string folder = file.substr(0, slash);
        if (::faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) != 0 &&
            (errno == EACCES || errno == EPERM))
            return folder;
    }
    return {};
}

// Why a file that cannot be opened (or read) stays as it is, from the errno of the failure.
PrefsReason unopened_because(const std::string& file, int error) {
    if (error == EACCES || error == EPERM) {
        const std::string folder = unopenable_folder(file);
        if (folder.empty())
            return {"you have no permission to read it", "Give yourself permission to read and write it"};
        // For "/a/b/f.xml", a failing "/a/b" is the file's own folder, while a failing "/a" is a
        // folder on the way to it.
        const bool own_folder = folder + "/" == folder_of(file);
        return {"you have no permission to open " +
                    (own_folder ? "its folder " + folder : "the folder " + folder + " on the way to it"),
                "Give yourself permission to open, read and write that folder"};
    }
    // Any other errno is named through its standard message text.
    return {"it cannot be opened (" + std::generic_category().message(error) + ")",
            "Mend the file or remove it"};
}

} // namespace

PrefsReason refused_because(WriteTarget::Refused kind, const std::string& refusal) {
    switch (kind) {
    case WriteTarget::Refused::ForeignLink:
        return {refusal,
                "Ask that link's owner or an administrator to remove it, or set XDG_CONFIG_HOME to a "
                "folder of your own"};
    case WriteTarget::Refused::LinkLoop:
        return {refusal, "Mend the links on the way to the preferences file"};
    case WriteTarget::Refused::NotAFolder:
    case WriteTarget::Refused::NotAFile:
        return {refusal, "Move what is in the way elsewhere"};
    case WriteTarget::Refused::NotWritable:
        return {refusal, "Make it writable"};
    // No and Unreachable get the general advice after the switch.
    case WriteTarget::Refused::No:
    case WriteTarget::Refused::Unreachable:
        break;
    }
    return {refusal, "Mend what is in the way, or set XDG_CONFIG_HOME to a folder of your own"};
}

PrefsReason lock_held_because(const std::string& file) {
    return {"another program holds the preferences lock (" + prefs_lock_path(file) +
                ") for longer than the plug-in waits",
            "Close the other program or instance using the plug-in, or wait for it"};
}

// KeptCopyNamesTaken, Other and None give nullopt, so each caller picks its own wording.
// unreplaced_because covers the taken copy names itself.
std::optional<PrefsReason> unwritable_because(const CXmlIO& io) {
    switch (io.write_failure()) {
    case CXmlIO::WriteFailure::Refused:
        return refused_because(io.refused(), io.refusal());
    case CXmlIO::WriteFailure::FolderNotWritable:
        return PrefsReason{"its folder " + folder_of(io.path()) + " is not writable",
                           "Make the folder writable"};
    case CXmlIO::WriteFailure::None:
    case CXmlIO::WriteFailure::KeptCopyNamesTaken:
    case CXmlIO::WriteFailure::Other:
        break;
    }
    return std::nullopt;
}

PrefsReason unreplaced_because(const CXmlIO& io) {
    const std::string& file = io.path();
    // The message names the first and last copy names, indexes 0 and kKeptCopies - 1.
    if (io.write_failure() == CXmlIO::WriteFailure::KeptCopyNamesTaken)
        return {"it cannot be replaced, since every name for a copy of it is taken (" +
                    CXmlIO::kept_copy_name(file, 0) + " to " +
                    CXmlIO::kept_copy_name(file, CXmlIO::kKeptCopies - 1) + ")",
                "Remove some of those copies, or move them elsewhere"};
    if (auto reason = unwritable_because(io)) {
        // The prefix lets the place's own reason read after "it cannot be replaced, since".
        reason->why = "it cannot be replaced, since " + reason->why;
        return *reason;
    }
    // When no place refused the write, the failure is put down to a lack of room.
    return {"it cannot be replaced, since no copy of it or new file could be written in " + folder_of(file),
            "Make room on that disk"};
}

std::optional<UnreadPrefs> unread_because(const std::string& file, const FileBytes& bytes) {
    switch (bytes.state) {
    case FileBytes::State::Refused:
        // A refused read always gets the foreign-link advice, whatever refusal text read_refusal
        // gave.
        return UnreadPrefs{UnreadPrefs::Found::Refused,
                           refused_because(WriteTarget::Refused::ForeignLink, bytes.refusal)};
    case FileBytes::State::Unreadable:
        return UnreadPrefs{UnreadPrefs::Found::NotOpened, unopened_because(file, bytes.error)};
    case FileBytes::State::Missing: {
        // A dangling link is followed, as a first start writes through it; but a folder it names
        // that does not exist is not the plug-in's to make.
        const std::string missing_folder = missing_folder_of_link(file);
        // A plain missing file, or a dangling link into a folder that exists, is a first start, so
        // nothing is reported.
        if (missing_folder.empty()) break;
        return UnreadPrefs{UnreadPrefs::Found::LinkIntoNowhere,
                           {"it is a link into the folder " + missing_folder + ", which does not exist",
                            "Create that folder, or point the link into a folder that exists"}};
    }
    case FileBytes::State::Read:
    case FileBytes::State::NotRegular:
    case FileBytes::State::TooLarge:
        break;
    }
    return std::nullopt;
}

std::string unread_notice(const std::string& file, const UnreadPrefs& unread) {
    const FoundTexts texts = texts_for(unread.found);
    // With NotXml, the result reads "The preferences file /x/QuorvellaneVesk.xml could not be read
    // as XML, and it stays unread: …". The what_to_do sentence gets its own tail here, so it must
    // have no full stop.
    return "The preferences file " + file + texts.found + " stays unread: " + unread.reason.why +
           ". Every setting takes its default meanwhile; " + texts.left + " was left as it was. " +
           unread.reason.what_to_do + ", then add the plug-in again or restart the host: " + texts.then + ".";
}

PrefsReason unread_for_a_change(const std::string& file, const UnreadPrefs& unread) {
    // This uses the same found splice as the notice, without the notice's closing sentences;
    // what_to_do passes through unchanged.
    return {"the preferences file " + file + texts_for(unread.found).found +
                " stays unread: " + unread.reason.why,
            unread.reason.what_to_do};
}

} // namespace platform
