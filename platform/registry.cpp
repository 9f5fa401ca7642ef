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

// Whether a file loaded as `load` from `path` stays unread where it stands, so that a value
// written back would set it aside: nothing of it can be read.
bool stays_unread(const std::string& path, CXmlIO::Load load) {
    switch (load) {
    case CXmlIO::Load::Unparsable:
    case CXmlIO::Load::Unreadable:
        return true;
    case CXmlIO::Load::Missing:
        return !platform::missing_folder_of_link(path).empty();
    case CXmlIO::Load::Empty:
    case CXmlIO::Load::Parsed:
        break;
    }
    return false;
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

int RegSetValueEx(void* key, const char* value_name, void*, int, const void* data, int) {
    if (key == nullptr || value_name == nullptr || data == nullptr) return kRegInvalidParameter;
    return RegSetValuesEx(key, {{value_name, static_cast<const char*>(data)}});
}

int RegSetValuesEx(void* key, const std::vector<std::pair<std::string, std::string>>& values,
                   RegWriter writer) {
    if (key == nullptr) return kRegInvalidParameter;
    if (values.empty()) return kRegSuccess;
    for (const auto& value : values)
        if (!CXmlIO::valid_element_name(CXmlIO::element_name(*key_text(key), value.first)))
            return kRegInvalidParameter;
    const std::string file = platform::preferences_file_path();
    if (file.empty()) return kRegWriteFault;
    // The folder may have been removed since the instance started.
    CreateDirectory(GetPreferencePath());
    const bool write_back = writer == RegWriter::WriteBack;
    platform::PrefsWriteLock lock(file, write_back ? platform::PrefsLockWait::None
                                                   : platform::PrefsLockWait::UpToTheLimit);
    if (lock.timed_out()) return write_back ? kRegLockHeld : kRegWriteFault;
    CXmlIO io(file);
    // A value the user did not set never sets the user's file aside: the default serves.
    if (write_back && stays_unread(file, io.load_result())) return kRegFileUnread;
    if (io.load_result() != CXmlIO::Load::Unparsable)
        return io.SetValues(*key_text(key), values) ? kRegSuccess : kRegWriteFault;
    // Never a file of a few settings in place of the user's: kept and replaced by the defaults
    // first, as a start does, then written.
    if (!platform::replace_unparsable_preferences(io)) return kRegWriteFault;
    CXmlIO replaced(file);
    return replaced.SetValues(*key_text(key), values) ? kRegSuccess : kRegWriteFault;
}

void RegCloseKey(void* key) {
    delete key_text(key);
}
