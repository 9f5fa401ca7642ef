// Unloading the bundle: while its FFT planner measures (the last effect's close stops the
// planner between two measurements and joins it, so no thread is left in the unloaded library),
// and after its editor drew text (the editor's fonts go with the library). A host that exits
// with an effect still open ends cleanly too.
#include "platform/process.h"
#include "test_support.h"
#include "tests/support/xvfb.h"
#include "tools/irgen/irgen.h"
#include "tools/qvhost/editor_window.h"
#include "tools/qvhost/hosted_plugin.h"
#include "vecops/real_fft.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <string>

namespace {

const std::string kBundle = QV_BUNDLE_DIR;
const std::string kLibrary = kBundle + "/Contents/x86_64-linux/QuorvellaneVesk.so";
const char* const kPlannerThread = "FFT planner";

TEST(BundleUnload, UnloadingWhileThePlannerMeasuresJoinsIt) {
    qvtest::TempDir cache;
    const qvtest::ScopedEnvironment cache_home("XDG_CACHE_HOME", cache.str().c_str());
    const qvtest::ScopedEnvironment measured("QV_FFT_PLANS", nullptr);
    const std::string wisdom = vecops::MeasuredPlanner::default_wisdom_file();
    ASSERT_EQ(wisdom.rfind(cache.str(), 0), 0u);
    {
        qvhost::HostedPlugin plugin(kBundle);
        EXPECT_TRUE(qvtest::thread_named(kPlannerThread)); // no wisdom yet: it measures
    }
    void* still_there = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still_there, nullptr);
    if (still_there) dlclose(still_there);
    EXPECT_FALSE(qvtest::thread_named(kPlannerThread));
}

// A host that exits without closing its effect (some do on quitting): the process's exit runs
// the module's static destructors while the host's audio thread plays an IR through the
// effect and the IR thread prepares the next. Nothing may crash on the way out; a sanitizer
// build reports anything the destructors free under those threads.
TEST(BundleUnload, ExitingWithAnEffectOpenAndPlayingEndsCleanly) {
    qvtest::TempDir dir;
    irgen::NoiseIr spec;
    spec.seconds = 10.0; // partitions on the engine's worker, and a preparation that lasts
    const std::string ir = dir.str() + "/ir.wav";
    irgen::write_audio(ir, SF_FORMAT_WAV | SF_FORMAT_FLOAT, spec.sample_rate, spec.channels,
                       irgen::decaying_noise_ir(spec));
    const platform::ProgramResult result = platform::run_program({QV_EXITING_HOST, kBundle, ir});
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

// Mappings of the editor's font files in this process.
int font_file_mappings() {
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);)
        if (line.find("/fonts/") != std::string::npos) ++count;
    return count;
}

// A host that loads the plug-in, opens its editor and unloads it again, over and over (as hosts
// scan and reload plug-ins), keeps nothing of the editor's fonts: no font file stays mapped.
TEST(BundleUnload, TheEditorsFontsGoWithTheLibrary) {
    qvtest::XvfbServer server;
    if (!server.ready()) GTEST_SKIP() << "no X server could be started";
    const int before = font_file_mappings();
    for (int cycle = 0; cycle < 3; ++cycle) {
        qvhost::HostedPlugin plugin(kBundle);
        qvhost::EditorWindow window(plugin); // draws every label of the editor's first pages
        window.idle(3);
    }
    EXPECT_EQ(font_file_mappings(), before);
}

} // namespace
