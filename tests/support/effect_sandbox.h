// A sandbox for effects made by tests and benchmarks: preferences, library and bundle folders
// below one root, the folder overrides pointing there for the sandbox's life, and the
// preferences file written from settings (the shipped defaults unless changed). One sandbox
// at a time: the overrides are the process's.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace qvtest {

class EffectSandbox {
  public:
    // Creates the folders below `root` (which the caller owns) and points the overrides there.
    explicit EffectSandbox(std::filesystem::path root);
    // Restores the default folders; the files stay for the owner of `root` to remove.
    ~EffectSandbox();
    EffectSandbox(const EffectSandbox&) = delete;
    EffectSandbox& operator=(const EffectSandbox&) = delete;

    void set(const std::string& name, const std::string& value) { settings_[name] = value; }
    void remove(const std::string& name) { settings_.erase(name); }
    // Writes the preferences file from the settings; an effect made afterwards reads it.
    void write_preferences() const;
    std::string preferences_file() const;
    const std::filesystem::path& root() const { return root_; }

  private:
    std::filesystem::path root_;
    std::map<std::string, std::string> settings_;
};

} // namespace qvtest
