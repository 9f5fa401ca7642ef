// Counts the times a file is replaced, by its name in its folder: each rename onto the name
// (the settings store writes the preferences file only so, through a temporary file beside
// it). The kernel reports them (inotify), so the code under test runs unchanged; a test's
// own writes in place are not counted.
#pragma once

#include <filesystem>
#include <string>

namespace qvtest {

class FileReplacements {
  public:
    // Watches `file`'s folder, which must exist, from now on.
    explicit FileReplacements(const std::filesystem::path& file);
    ~FileReplacements();
    FileReplacements(const FileReplacements&) = delete;
    FileReplacements& operator=(const FileReplacements&) = delete;

    // The replacements since the watch began (or since the last call), read from the events
    // queued so far: the kernel queues them before the renaming call returns. Fails the test
    // when events were lost.
    int take();

  private:
    std::string name_;
    int fd_ = -1;
};

} // namespace qvtest
