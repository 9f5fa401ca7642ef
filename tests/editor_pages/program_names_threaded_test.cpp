// Program names change on host threads while the user-interface thread idles: the host threads
// only request a refresh, and only the idle touches the program lines and the swap menu.
#include "editor/pages/builders/page_builders.h"
#include "page_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <thread>

namespace {

using namespace pagetest;
namespace pages = editor::pages;

// Names written by host threads under a lock, as the engine's records are.
class NamedEngine : public FakePageEngine {
  public:
    std::string program_name(int program) override {
        std::lock_guard lock(mutex);
        return FakePageEngine::program_name(program);
    }
    void rename(int program, const std::string& name) {
        std::lock_guard lock(mutex);
        names.at(static_cast<std::size_t>(program)) = name;
    }
    std::mutex mutex;
};

struct MemoryList : editor::banks::BankList {
    std::string read(int) override { return ""; }
    void write(int, const std::string&) override {}
};

TEST(ProgramNamesRefresh, HostThreadsRequestAndTheIdleApplies) {
    BundleImages images;
    qvtest::ScopedScriptedSink sink;
    NamedEngine engine;
    Listener listener;
    pages::BitmapSlots slots;
    pages::PageContext context{&listener, engine, slots};
    Page page(599, 300);
    MemoryList recent, user;
    pages::PresetsSources sources{recent, user, [](const std::string&) { return false; }};
    pages::PresetsControls controls;
    pages::build_presets_page(page.container, context, sources, controls);

    pages::ProgramNamesRefresh refresh;
    constexpr int kHosts = 2, kRenames = 200;
    std::latch start(kHosts + 1);
    std::atomic<int> running{kHosts};
    std::vector<std::thread> hosts;
    for (int t = 0; t < kHosts; ++t)
        hosts.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int n = 0; n < kRenames; ++n) {
                engine.rename(t, "Host " + std::to_string(t) + " " + std::to_string(n));
                refresh.request();
            }
            running.fetch_sub(1);
        });
    start.arrive_and_wait();
    while (running.load() > 0)
        refresh.apply(controls, engine); // the editor's idle
    for (auto& host : hosts)
        host.join();
    refresh.apply(controls, engine);
    EXPECT_FALSE(refresh.apply(controls, engine)) << "nothing requested since";
    EXPECT_EQ(shown_text(controls.lines[0]), "1: Host 0 199");
    EXPECT_EQ(shown_text(controls.lines[1]), "2: Host 1 199");
    EXPECT_EQ(controls.swap_menu->getEntryText(1), std::string("2: Host 1 199"));
}

} // namespace
