// Several threads and another process writing the preferences file at once: every write
// survives and a reader never finds a present value absent.
#include "platform/settings.h"
#include "settings_fixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kThreads = 3;
constexpr int kWrites = 12;

// A present "Latency" read as absent or garbled.
bool latency_misread() {
    try {
        const int latency = extract_data_from_registry_latency();
        return latency != 0 && latency != 8192;
    } catch (const std::exception&) {
        return true;
    }
}

} // namespace

TEST(SettingsConcurrency, ThreadsAndAProcessWritingAtOnceLoseNothing) {
    qvtest::PrefsHome home;
    set_latency_in_registry(0);

    // The other process starts first, while this one has no threads of its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failures = 0;
        for (int j = 0; j < kWrites; ++j) {
            try {
                set_data_in_registry_string("Child" + std::to_string(j), "c" + std::to_string(j));
            } catch (const std::exception&) {
                ++failures;
            }
            failures += latency_misread() ? 1 : 0;
        }
        ::_exit(failures == 0 ? 0 : 1);
    }

    std::atomic<bool> writing{true};
    std::atomic<int> misreads{0};
    std::atomic<int> write_failures{0};
    {
        std::vector<std::jthread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([t, &write_failures] {
                for (int j = 0; j < kWrites; ++j) {
                    try {
                        set_data_in_registry_string("T" + std::to_string(t) + "_" + std::to_string(j),
                                                    std::string(static_cast<size_t>(j + 1), 'a' + t));
                        // Values of changing length, so that readers meet a value that grew
                        // between their size and data questions.
                        if (t == 0) set_latency_in_registry(j % 2 == 0 ? 8192 : 0);
                    } catch (const std::exception&) {
                        ++write_failures;
                    }
                }
            });
        }
        std::jthread reader([&] {
            while (writing)
                misreads += latency_misread() ? 1 : 0;
        });
        writers.clear(); // joins the writers
        writing = false;
    }

    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process lost a write or a read";
    EXPECT_EQ(misreads.load(), 0);
    EXPECT_EQ(write_failures.load(), 0);

    for (int t = 0; t < kThreads; ++t)
        for (int j = 0; j < kWrites; ++j)
            EXPECT_EQ(extract_data_from_registry_string("T" + std::to_string(t) + "_" + std::to_string(j)),
                      std::string(static_cast<size_t>(j + 1), 'a' + t));
    for (int j = 0; j < kWrites; ++j)
        EXPECT_EQ(extract_data_from_registry_string("Child" + std::to_string(j)), "c" + std::to_string(j));
    EXPECT_FALSE(latency_misread());
}
