// A private preferences home for a test: the Preferences folder and the bundle point into a
// temporary folder for the fixture's life.
#pragma once

#include "platform/folders.h"
#include "platform/prefs.h"
#include "platform/prefs_file.h"
#include "test_support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

inline const std::string kKeyPrefix = ":SOFTWARE:Pallisandrex:QuorvellaneVesk:";

// The element name of a value under our key.
inline std::string element(const std::string& value_name, const std::string& hive = "HKEY_CURRENT_USER") {
    return hive + kKeyPrefix + value_name;
}

inline std::string value_line(const std::string& name, const std::string& text) {
    return "    <" + name + ">" + text + "</" + name + ">\n";
}

// A preferences file as the store writes it, values given as (element name, escaped text).
inline std::string registry_file(const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out = "<?xml version=\"1.0\" ?>\n<Registry>\n";
    for (const auto& [name, text] : values)
        out += value_line(name, text);
    return out + "</Registry>\n";
}

// What a settings call throws ("(nothing thrown)" when it returns).
inline std::string thrown_text(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// The full message of a settings failure with this detail.
inline std::string settings_error(const std::string& detail) {
    return "Preferences file error: " + detail +
           "Processing will be disabled and plugin locked.\nPlease contact technical support";
}

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Another program's hold on the preferences lock: a descriptor of its own on the lock file
// (flock locks of two descriptions exclude each other, also within one process).
class HeldPrefsLock {
  public:
    explicit HeldPrefsLock(const std::string& prefs_file)
        : fd_(::open(platform::prefs_lock_path(prefs_file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldPrefsLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldPrefsLock(const HeldPrefsLock&) = delete;
    HeldPrefsLock& operator=(const HeldPrefsLock&) = delete;
    bool held() const { return held_; }

  private:
    int fd_;
    bool held_ = false;
};

// Counts, for the object's life, the times a preferences write lock starts waiting for another
// program's hold: the waits themselves, never their time.
class PrefsLockWaits {
  public:
    PrefsLockWaits() {
        platform::set_prefs_lock_wait_observer([this] { waits_.fetch_add(1); });
    }
    ~PrefsLockWaits() { platform::set_prefs_lock_wait_observer(nullptr); }
    PrefsLockWaits(const PrefsLockWaits&) = delete;
    PrefsLockWaits& operator=(const PrefsLockWaits&) = delete;

    // The waits since the count began, or since the last call.
    int take() { return waits_.exchange(0); }

  private:
    std::atomic<int> waits_{0};
};

class PrefsHome {
  public:
    PrefsHome() {
        const std::string config = dir_.str() + "/config/";
        const std::string bundle = dir_.str() + "/QuorvellaneVesk.vst/Contents/";
        platform::set_folder_root_override(platform::FolderRoot::Preferences, [config] { return config; });
        platform::set_bundle_path_override([bundle] { return bundle; });
    }
    ~PrefsHome() {
        platform::set_folder_root_override(platform::FolderRoot::Preferences, nullptr);
        platform::set_bundle_path_override(nullptr);
    }
    PrefsHome(const PrefsHome&) = delete;
    PrefsHome& operator=(const PrefsHome&) = delete;

    const TempDir& dir() const { return dir_; }
    std::filesystem::path folder() const { return dir_.path() / "config/Pallisandrex/Quorvellane Vesk"; }
    std::filesystem::path file() const { return folder() / "QuorvellaneVesk.xml"; }
    std::filesystem::path bundle() const { return dir_.path() / "QuorvellaneVesk.vst/Contents"; }

    // Writes the preferences file as it stands on disk.
    void write(const std::string& bytes) {
        std::filesystem::create_directories(folder());
        std::ofstream(file(), std::ios::binary) << bytes;
    }
    std::string read() const { return slurp(file()); }

    // The names of the copies kept of unparsable files ("QuorvellaneVesk.xml.bad",
    // "QuorvellaneVesk.xml.bad.1", ...) in the folder now, sorted.
    std::vector<std::string> kept_copies() const {
        std::vector<std::string> names;
        const std::string prefix = file().filename().string() + ".bad";
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder(), error)) {
            const std::string name = entry.path().filename().string();
            if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Places the project's default preferences file in the bundle.
    std::filesystem::path install_bundle_defaults() {
        const auto target = bundle() / "Resources/QuorvellaneVesk.xml";
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(QV_SOURCE_DIR "/resources/QuorvellaneVesk.xml", target);
        return target;
    }

  private:
    TempDir dir_;
};

} // namespace qvtest
