#include "platform/registry.h"

#include "platform/prefs.h"
#include "platform/prefs_file.h"
#include "platform/xml_io.h"

#include <climits>
#include <cstring>
#include <map>
#include <string>

namespace {

// A key handle is the text "hive\subkey" on the heap.
const std::string* key_text(void* key) {
    return static_cast<const std::string*>(key);
}

int open_key(const void* hive, const char* subkey, void** result) {
    if (hive == nullptr || subkey == nullptr || result == nullptr) return kRegInvalidParameter;
    *result = new std::string(std::string(static_cast<const char*>(hive)) + "\\" + subkey);
    return kRegSuccess;
}

// The values of the preferences file as last parsed in this process. A read compares the
// file's bytes (at most platform::kMaxPreferencesBytes) with those parsed last and parses only
// when they differ, so the many reads of one load share one parse and a change by anyone is
// still seen by the next read. Guarded by platform::PrefsReadLock.
struct ParsedPreferences {
    std::string path;
    platform::FileBytes file;
    std::map<std::string, std::string> values;
    CXmlIO::Load load = CXmlIO::Load::Missing;
    bool valid = false;
};

// The file as it is now, parsed again only when its bytes changed. The caller holds
// platform::PrefsReadLock.
const ParsedPreferences& current_preferences() {
    static ParsedPreferences parsed;
    const std::string path = platform::preferences_file_path();
    platform::FileBytes file = platform::read_whole_file(path);
    if (!parsed.valid || parsed.path != path || parsed.file.state != file.state ||
        parsed.file.bytes != file.bytes) {
        const CXmlIO io(path, file);
        parsed.values = io.values();
        parsed.load = io.load_result();
        parsed.path = path;
        parsed.file = std::move(file);
        parsed.valid = true;
    }
    return parsed;
}

// The value's text; false when it is absent. The caller holds platform::PrefsReadLock.
bool read_value(const std::string& key, const std::string& value_name, std::string& out) {
    const ParsedPreferences& parsed = current_preferences();
    const auto found = parsed.values.find(CXmlIO::element_name(key, value_name));
    if (found == parsed.values.end()) return false;
    out = found->second;
    return true;
}

} // namespace

int RegOpenKeyEx(const void* hive, const char* subkey, int, int, void** result) {
    return open_key(hive, subkey, result);
}

int RegCreateKeyEx(const void* hive, const char* subkey, int, void*, int, int, void*, void** result, void*) {
    return open_key(hive, subkey, result);
}

int RegQueryValueEx(void* key, const char* value_name, void*, int*, void* data, int* size) {
    if (key == nullptr || value_name == nullptr || size == nullptr) return kRegInvalidParameter;
    std::string value;
    {
        platform::PrefsReadLock lock;
        if (!read_value(*key_text(key), value_name, value)) return kRegNotFound;
    }
    if (value.size() >= static_cast<size_t>(INT_MAX)) return kRegInvalidParameter;
    const int needed = static_cast<int>(value.size()) + 1;
    if (data != nullptr) {
        // The file may have changed since the caller asked for the size.
        if (*size < needed) {
            *size = needed;
            return kRegMoreData;
        }
        std::memcpy(data, value.c_str(), static_cast<size_t>(needed));
    }
    *size = needed;
    return kRegSuccess;
}

int RegSetValuesEx(void* key, const std::vector<std::pair<std::string, std::string>>& values,
                   RegWriter writer, platform::PrefsReason* why) {
    if (key == nullptr) return kRegInvalidParameter;
    if (values.empty()) return kRegSuccess;
    for (const auto& value : values)
        if (!CXmlIO::valid_element_name(CXmlIO::element_name(*key_text(key), value.first)))
            return kRegInvalidParameter;
    const std::string file = platform::preferences_file_path();
    if (file.empty()) return kRegWriteFault;
    const bool write_back = writer == RegWriter::WriteBack;
    // Where the file's place refuses a write: a value the user did not set is left for a later
    // start without a word (each start's check names the cause); a change the user made fails
    // with it.
    const auto refused = [&](int write_back_result, platform::PrefsReason reason) {
        if (write_back) return write_back_result;
        if (why != nullptr) *why = std::move(reason);
        return kRegWriteFault;
    };
    // The folder may have been removed since the instance started.
    if (auto reason = platform::make_preferences_folder())
        return refused(kRegFileUnwritable, std::move(*reason));
    platform::PrefsWriteLock lock(file, write_back ? platform::PrefsLockWait::None
                                                   : platform::PrefsLockWait::UpToTheLimit);
    if (!lock.refusal().empty())
        return refused(kRegFileUnwritable, platform::refused_because(
                                               platform::WriteTarget::Refused::ForeignLink, lock.refusal()));
    if (lock.timed_out()) return refused(kRegLockHeld, platform::lock_held_because(file));
    platform::FileBytes bytes = platform::read_whole_file(file);
    if (const auto unread = platform::unread_because(file, bytes))
        return refused(kRegFileUnread, platform::unread_for_a_change(file, *unread));
    // A folder, FIFO or device in the file's place is never written over (the readers say so).
    if (bytes.state == platform::FileBytes::State::NotRegular)
        return write_back ? kRegFileUnread : kRegWriteFault;
    CXmlIO io(file, std::move(bytes));
    const auto store = [&](CXmlIO& into) {
        if (into.SetValues(*key_text(key), values)) return kRegSuccess;
        if (auto reason = platform::unwritable_because(into))
            return refused(kRegFileUnwritable, std::move(*reason));
        return kRegWriteFault;
    };
    if (io.load_result() != CXmlIO::Load::Unparsable) return store(io);
    // A value the user did not set never sets the user's file aside: the default serves.
    if (write_back) return kRegFileUnread;
    // Never a file of a few settings in place of the user's: kept and replaced by the defaults
    // first, as a start does, then written.
    if (auto reason = platform::replace_unparsable_preferences(io))
        return refused(kRegFileUnread, platform::unread_for_a_change(
                                           file, {platform::UnreadPrefs::Found::NotXml, std::move(*reason)}));
    CXmlIO replaced(file);
    return store(replaced);
}

void RegCloseKey(void* key) {
    delete key_text(key);
}
