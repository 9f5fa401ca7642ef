#include "editor/banks/bank_export.h"

#include "plugin/chunk_codec.h"
#include "plugin/fxb_bank.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace editor::banks {
namespace {

constexpr const char* kExtension = ".fxb";
constexpr std::size_t kExtensionLength = 4;
constexpr mode_t kFileMode = 0644; // as an ordinary new file, not mkstemp's 0600

// Owns the temporary file until it is renamed: closes it and removes it on every failure.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& target) : name_(target + ".XXXXXX") {
        fd_ = mkstemp(name_.data());
        if (fd_ < 0) fail("cannot create a file in its folder");
        ::fchmod(fd_, kFileMode);
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void write_all(const unsigned char* bytes, std::size_t size) {
        while (size > 0) {
            const ssize_t written = ::write(fd_, bytes, size);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) fail("writing failed");
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
    }
    void commit(const std::string& target) {
        if (::fsync(fd_) != 0) fail("writing failed");
        const int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0) fail("writing failed");
        if (std::rename(name_.c_str(), target.c_str()) != 0) fail("cannot replace the file");
        renamed_ = true;
    }

  private:
    [[noreturn]] void fail(const char* what) {
        const int error = errno;
        throw std::runtime_error(std::string("Cannot write bank file: ") + what +
                                 (error ? std::string(" (") + std::strerror(error) + ")" : ""));
    }
    std::string name_;
    int fd_ = -1;
    bool renamed_ = false;
};

} // namespace

std::string export_path(const std::string& chosen) {
    if (chosen.empty()) return chosen;
    if (chosen.size() >= kExtensionLength &&
        to_lower_ascii(chosen.substr(chosen.size() - kExtensionLength)) == kExtension)
        return chosen;
    return chosen + kExtension;
}

void write_bank_replacing(const std::string& path, std::span<const VST_Plugin_Program> programs,
                          std::int32_t current_program) {
    using namespace plugin::bank;
    if (programs.size() != static_cast<std::size_t>(kPrograms))
        throw std::runtime_error("A bank holds 48 programs.");
    std::vector<unsigned char> bytes(kFileSize);
    const auto header = bank_header(current_program);
    std::memcpy(bytes.data(), header.data(), header.size());
    for (std::size_t p = 0; p < programs.size(); ++p)
        plugin::chunk::load_record_bytes(programs[p], bytes.data() + kHeaderSize + p * kRecordSize);
    TemporaryFile file(path);
    file.write_all(bytes.data(), bytes.size());
    file.commit(path);
}

} // namespace editor::banks
