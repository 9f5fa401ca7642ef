// The browser's statistics of a listed name while another process swaps what the name is: a
// FIFO put in a WAV file's place between a look at the name and its opening never blocks the
// reader (the host's UI thread, in the editor).
#include "editor/browser/file_browser_model.h"
#include "test_support.h"
#include "tools/irgen/irgen.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(FileStatisticsRace, AFifoSwappedOverAListedFileNeverBlocksTheReader) {
    qvtest::TempDir dir;
    const std::string listed = (dir.path() / "Hall.wav").string();
    const std::string wav = (dir.path() / "kept.wav").string();
    const std::string fifo = (dir.path() / "kept.fifo").string();
    const std::string spare = (dir.path() / "spare").string();
    irgen::write_audio(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, std::vector<float>(2000, 0.25f));
    qvtest::make_fifo(fifo);
    ASSERT_EQ(::link(wav.c_str(), listed.c_str()), 0);

    // The other process: the listed name is the WAV file and the FIFO by turns. Both stay
    // reachable under names of their own, so that a reader blocked on the FIFO can be let go.
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        for (bool to_fifo = true; !stop.load(); to_fifo = !to_fifo) {
            ::unlink(spare.c_str());
            if (::link((to_fifo ? fifo : wav).c_str(), spare.c_str()) == 0)
                std::rename(spare.c_str(), listed.c_str());
        }
    });

    int described = 0;
    const bool returned = qvtest::returns_within(
        [&] {
            const auto end = std::chrono::steady_clock::now() + 1500ms;
            while (std::chrono::steady_clock::now() < end) {
                const browser::FileStatistics stats = browser::read_file_statistics(listed);
                if (stats.rate == "48.0") ++described;
            }
        },
        10s, {fifo});
    stop = true;
    swapper.join();
    EXPECT_TRUE(returned) << "the statistics blocked opening a FIFO";
    EXPECT_GT(described, 0); // the WAV file was described whenever it was the one opened
}

} // namespace
