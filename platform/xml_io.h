// One load of the preferences file as an XML document: values are looked up and updated by
// element name, and an update saves the whole document at once.
#pragma once

#include "platform/atomic_file.h" // WriteTarget::Refused

#include <cstdint>
#include <map>
#include <memory>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
struct FileBytes;
} // namespace platform

class TiXmlDocument;

// Lives for one registry call. The caller holds a platform::PrefsReadLock for a read and a
// platform::PrefsWriteLock for a load-update-save (platform/prefs_file.h) for the object's
// whole life. [any thread, never the audio thread]
class CXmlIO {
  public:
    // What the constructor found at the path.
    enum class Load {
        Missing,    // no file (or no path): every value is absent, a write creates the file
        Empty,      // zero bytes: as Missing
        Parsed,     // a document with a root element
        Unparsable, // bytes that are no XML document with an element, nest deeper than
                    // kMaxDepth or exceed platform::kMaxPreferencesBytes: every value is absent,
                    // and a write keeps the old file under a kept-copy name before replacing it
        Unreadable, // cannot be read (a folder, FIFO or device, no permission, reached through
                    // another user's link): absent, and writes fail
    };

    // No preferences file nests deeper than a few levels; TinyXML parses and prints
    // recursively, so a deeper one is refused before it is parsed.
    static constexpr int kMaxDepth = 32;

    // An unparsable file is kept under the first free one of kKeptCopies names:
    // kept_copy_name(path, 0) = "<file>.bad", then "<file>.bad.1" up to "<file>.bad.999".
    // A name already taken (by a copy kept earlier, a folder, a link) is never replaced; when
    // every name is taken the file is not replaced either, and the write fails.
    static constexpr int kKeptCopies = 1000;
    static std::string kept_copy_name(const std::string& path, int index);

    // Loads the preferences file (platform::preferences_file_path()).
    CXmlIO();
    explicit CXmlIO(std::string path);
    // The file's bytes as already read (platform::read_whole_file) from the path.
    CXmlIO(std::string path, platform::FileBytes file);
    virtual ~CXmlIO();
    CXmlIO(const CXmlIO&) = delete;
    CXmlIO& operator=(const CXmlIO&) = delete;

    // The text of the value's element under the root (its first child's text; "" when it
    // has none). false when the document, the root or the element is absent.
    bool GetValue(const std::string& key, const std::string& value_name, std::string& out) const;
    // Sets the value's text (appending its element when new, keeping its place otherwise) and
    // saves the document. false when the name cannot make an element name, the file cannot
    // be read or the save fails; the file is then as it was.
    bool SetValue(const std::string& key, const std::string& value_name, const std::string& value);
    // Sets several values of one key as SetValue does each, and saves the document once; a
    // value whose element already reads back as its text changes nothing, and when none
    // changes the file is not written at all (each write replaces the whole file and waits
    // for the disk). false, with the file as it was, when any name cannot make an element
    // name, the file cannot be read or the save fails.
    bool SetValues(const std::string& key, const std::vector<std::pair<std::string, std::string>>& values);
    // Replaces the file with these bytes, keeping an unparsable one under a kept-copy name first.
    bool Replace(const std::string& bytes);
    // Appends a copy of every value element of `defaults` whose name this document's root
    // lacks, in the defaults' order, and saves once when any was added. The names added go to
    // `added`; false when there was something to add and the save failed (or this document has
    // no root).
    bool AppendMissing(const CXmlIO& defaults, std::vector<std::string>& added,
                       const std::function<bool(const std::string& element)>& skip = {});

    // Every value element under the root by name, the first of each name (as GetValue reads).
    std::map<std::string, std::string> values() const;

    // Why the last write failed, so that a notice can say what to mend.
    enum class WriteFailure {
        None,
        KeptCopyNamesTaken, // an unparsable file: every kept-copy name is taken
        FolderNotWritable,  // the folder refuses new files (permissions, a read-only file system)
        Refused,            // the write may not go where the path leads (platform::write_target):
                            // refused() and refusal() say why; nothing was made
        Other,              // anything else (a full disk, the file-size limit, an unreadable file)
    };

    const std::string& path() const { return path_; }
    Load load_result() const { return load_; }
    // The path of the copy the last successful write kept of an unparsable file; "" when it
    // kept none.
    const std::string& kept_copy() const { return kept_copy_; }
    // None after a successful write (and before any).
    WriteFailure write_failure() const { return write_failure_; }
    // WriteFailure::Refused: the kind, and the refusal naming what is in the way.
    platform::WriteTarget::Refused refused() const { return refused_; }
    const std::string& refusal() const { return refusal_; }
    bool has_root() const;

    // key + ":" + value name, every backslash turned into a colon.
    static std::string element_name(const std::string& key, const std::string& value_name);
    // How many documents have been parsed in this process (tests check that reads share one).
    static std::uint64_t parse_count();

    // Names that TinyXML writes and reads back as one element: an ASCII letter or "_" first,
    // then letters, digits, "_", "-", "." or ":".
    static bool valid_element_name(const std::string& name);

  private:
    // Sets the text of element `name` under the root, adding the root and the element when
    // absent; false when the document already held exactly that.
    bool set_text(const std::string& name, const std::string& value);
    bool save(const std::string& bytes);
    // Replaces the file with the bytes, atomically; false, the reason recorded, when it fails.
    bool replace_file(const std::string& bytes);
    // Records why a write failed from the errno of its failing step; returns false.
    bool failed(int error);
    // Records a write refused by platform::write_target's rule; returns false.
    bool refused(platform::WriteTarget::Refused kind, std::string refusal);

    std::unique_ptr<TiXmlDocument> document_;
    std::string path_;
    Load load_ = Load::Missing;
    std::string unparsable_bytes_;
    bool oversized_ = false; // Unparsable because too large: kept by a link or a rename, never read whole
    std::string kept_copy_;
    WriteFailure write_failure_ = WriteFailure::None;
    platform::WriteTarget::Refused refused_ = platform::WriteTarget::Refused::No;
    std::string refusal_;
};
