/*
 * Gives every fuzz target one scratch folder per process, made by mkdtemp under /tmp, and a writer
 * that puts each input into a named file there. set_up runs once per process: it installs a sink
 * that drops every notice and answers every question with no, then makes the folder.
 */
#include "fuzz_support.h"

#include "platform/notice_queue.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

namespace qvfuzz {
namespace {

class SilentSink : public platform::MessageSink {
  public:
    void notice(std::string_view, std::string_view) override {}
    bool question(std::string_view, std::string_view) override { return false; }
};

std::string make_scratch() {
    std::string pattern = "/tmp/qvfuzz-XXXXXX";
    // mkdtemp fills in the X's in place, so the pattern string itself becomes the folder's name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
    return pattern + "/";
}

} // namespace

const std::string& scratch() {
    static const std::string folder = make_scratch();
    return folder;
}

void set_up() {
    static const bool done = [] {
        platform::set_message_sink(std::make_shared<SilentSink>());
        scratch();
        return true;
    }();
    (void)done;
}

std::string write_input(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = scratch() + name;
    // Truncating means a shorter input leaves no tail of the previous one behind.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

} // namespace qvfuzz
