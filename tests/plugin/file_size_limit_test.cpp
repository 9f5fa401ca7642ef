// Every file the plug-in writes, under a low file-size limit (`ulimit -f 4`, as batch renderers
// and render farms set) with the limit's signal at its default action, which ends the process:
// the write fails as on a full disk, the process lives, the file it replaces is whole and no
// temporary file stays beside it. Each write runs in a child of its own, so that the limit is
// never the test runner's.
#include "platform/xml_io.h"
#include "plugin/fxb_bank.h"
#include "plugin/ir_export.h"
#include "plugin/plugin_programs.h"
#include "test_support.h"
#include "vecops/wisdom_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr rlim_t kLimitBytes = 4 * 1024; // ulimit -f 4
// Bytes any of the writers may replace, a preferences document among them.
constexpr const char* kOldBytes = "<Registry><Kept>the file in use</Kept></Registry>";

// Writes `path` past the limit; true when the write reported its failure.
using Write = std::function<bool(const std::string& path)>;

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool throws(const std::function<void()>& write) {
    try {
        write();
    } catch (const std::runtime_error&) {
        return true;
    }
    return false;
}

[[noreturn]] void write_under_the_limit(const Write& write, const std::string& path) {
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = kLimitBytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const bool failed = write(path);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        ++entries;
    // _exit: no static destructors of the parent's objects run in the child.
    ::_exit(!failed ? 2 : file_bytes(path) != kOldBytes ? 3 : entries != 1 ? 4 : 0);
}

TEST(FileSizeLimitDeathTest, EveryWritePastTheLimitFailsAsOnAFullDisk) {
    struct Row {
        const char* name;
        Write write;
    };
    const Row rows[] = {
        {"FFT wisdom",
         [](const std::string& path) {
             vecops::write_wisdom_file(path, std::string(3 * kLimitBytes, '('));
             return true; // the planner goes on without its file: nothing to report
         }},
        {"preferences",
         [](const std::string& path) {
             CXmlIO prefs(path);
             return !prefs.SetValue("Software", "Big", std::string(3 * kLimitBytes, 'x'));
         }},
        {"bank",
         [](const std::string& path) {
             const std::vector<VST_Plugin_Program> programs(plugin::bank::kPrograms);
             return throws([&] { plugin::bank::write_bank_file(path, programs, 0); });
         }},
        {"exported IR",
         [](const std::string& path) {
             plugin::render::ImpulseRender render({0, 20000}, false);
             render.run([](float** in, float** out, int frames) {
                 for (int c = 0; c < 2; ++c)
                     std::copy(in[c], in[c] + frames, out[c]);
             });
             return throws([&] { plugin::render::write_render(path, render, 48000); });
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qvtest::TempDir dir;
        const std::string path = dir.write("target", kOldBytes).string();
        EXPECT_EXIT(write_under_the_limit(row.write, path), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
