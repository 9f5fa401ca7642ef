// The recent and user bank lists over a list in memory that can be told to fail.
#include "editor/banks/bank_lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

using editor::banks::kListSize;

// Counts its stores: each write and each write_all stands for one write of the preferences file
// the user asked for, each write_back_all that stores for one the user did not ask for.
struct MemoryList : editor::banks::RecentBankList {
    std::vector<std::string> entries = std::vector<std::string>(kListSize);
    std::set<int> failing_reads, failing_writes;
    bool write_backs_refused = false; // as while another program holds the preferences lock
    int stores = 0, write_backs = 0;
    std::string read(int slot) override {
        if (failing_reads.count(slot)) throw std::runtime_error("Preferences file error: read");
        return entries.at(static_cast<std::size_t>(slot));
    }
    void write(int slot, const std::string& path) override {
        if (failing_writes.count(slot)) throw std::runtime_error("Preferences file error: write");
        ++stores;
        entries.at(static_cast<std::size_t>(slot)) = path;
    }
    // All or nothing, as one save of the file is.
    void write_all(const editor::banks::SlotChanges& changes) override {
        for (const auto& change : changes)
            if (failing_writes.count(change.first)) throw std::runtime_error("Preferences file error: write");
        ++stores;
        for (const auto& [slot, path] : changes)
            entries.at(static_cast<std::size_t>(slot)) = path;
    }
    bool write_back_all(const editor::banks::SlotChanges& changes) override {
        if (write_backs_refused) return false;
        for (const auto& change : changes)
            if (failing_writes.count(change.first)) return false;
        ++write_backs;
        for (const auto& [slot, path] : changes)
            entries.at(static_cast<std::size_t>(slot)) = path;
        return true;
    }
};

MemoryList full_list() {
    MemoryList list;
    for (int n = 0; n < kListSize; ++n)
        list.entries[static_cast<std::size_t>(n)] = "/b/" + std::to_string(n) + ".fxb";
    return list;
}

std::vector<std::string> names(std::initializer_list<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers)
        out.push_back(n < 0 ? "" : "/b/" + std::to_string(n) + ".fxb");
    return out;
}

const editor::banks::FileExists kAllExist = [](const std::string& p) { return !p.empty(); };

// Each row starts from `before` (a full list of /b/0..9 when empty) and stores in one write.
TEST(RecentBanks, MoveToTop) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::string loaded;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"entry 4 moves up, 0..3 move down, 5..9 stay",
         {},
         "/b/4.fxb",
         names({4, 0, 1, 2, 3, 5, 6, 7, 8, 9})},
        {"a new bank pushes entry 9 out",
         {},
         "/b/new.fxb",
         {"/b/new.fxb", "/b/0.fxb", "/b/1.fxb", "/b/2.fxb", "/b/3.fxb", "/b/4.fxb", "/b/5.fxb", "/b/6.fxb",
          "/b/7.fxb", "/b/8.fxb"}},
        {"the top entry stays", {}, "/b/0.fxb", names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
        // An empty entry between two banks is closed up, so no bank is copied past it twice.
        {"a new bank over a gap", names({0, -1, 2, -1, -1, -1, -1, -1, -1, -1}), "/b/3.fxb",
         names({3, 0, 2, -1, -1, -1, -1, -1, -1, -1})},
        {"the bank below the gap", names({0, -1, 2, -1, -1, -1, -1, -1, -1, -1}), "/b/2.fxb",
         names({2, 0, -1, -1, -1, -1, -1, -1, -1, -1})},
        {"the bank above the gap", names({0, 1, -1, 2, -1, -1, -1, -1, -1, -1}), "/b/1.fxb",
         names({1, 0, 2, -1, -1, -1, -1, -1, -1, -1})},
        {"a new bank keeps the tenth entry when a gap makes room", names({0, -1, 2, 3, 4, 5, 6, 7, 8, 9}),
         "/b/1.fxb", names({1, 0, 2, 3, 4, 5, 6, 7, 8, 9})},
        // An older file may list a bank twice: once loaded, it is listed once, at the top.
        {"a bank listed twice is listed once", names({0, 1, 7, 3, 4, 5, 6, 7, 8, 9}), "/b/7.fxb",
         names({7, 0, 1, 3, 4, 5, 6, 8, 9, -1})},
        {"another bank listed twice is listed once", names({0, 1, 0, -1, -1, -1, -1, -1, -1, -1}), "/b/2.fxb",
         names({2, 0, 1, -1, -1, -1, -1, -1, -1, -1})},
    };
    for (const Case& c : cases) {
        MemoryList list = full_list();
        if (!c.before.empty()) list.entries = c.before;
        EXPECT_TRUE(editor::banks::move_to_top(list, c.loaded));
        EXPECT_EQ(list.entries, c.after) << c.what;
        EXPECT_LE(list.stores, 1) << c.what;
    }
    // Two loads in turn over a gap: every bank is listed once.
    MemoryList list;
    list.entries = names({0, -1, 2, -1, -1, -1, -1, -1, -1, -1});
    editor::banks::move_to_top(list, "/b/3.fxb");
    editor::banks::move_to_top(list, "/b/4.fxb");
    EXPECT_EQ(list.entries, names({4, 3, 0, 2, -1, -1, -1, -1, -1, -1}));
}

TEST(RecentBanks, ShortListGrowsWithoutCopyingEmptyEntries) {
    MemoryList list;
    list.entries[0] = "/b/0.fxb";
    editor::banks::move_to_top(list, "/b/1.fxb");
    EXPECT_EQ(list.entries, names({1, 0, -1, -1, -1, -1, -1, -1, -1, -1}));
}

TEST(RecentBanks, FailedReadEndsTheMoveQuietly) {
    MemoryList list = full_list();
    list.failing_reads = {6};
    EXPECT_FALSE(editor::banks::move_to_top(list, "/b/new.fxb"));
    EXPECT_EQ(list.entries, names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(RecentBanks, Removal) {
    struct Case {
        int n;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {9, names({0, 1, 2, 3, 4, 5, 6, 7, 8, -1})}, {0, names({1, 2, 3, 4, 5, 6, 7, 8, 9, -1})},
        {4, names({0, 1, 2, 3, 5, 6, 7, 8, 9, -1})}, {-1, names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {10, names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
    };
    for (const Case& c : cases) {
        MemoryList list = full_list();
        editor::banks::remove_entry(list, c.n);
        EXPECT_EQ(list.entries, c.after) << "removing " << c.n;
    }
}

TEST(RecentBanks, PruneRemovesGoneFilesAndLaterEntriesMoveUp) {
    MemoryList list = full_list();
    const std::set<std::string> gone = {"/b/2.fxb", "/b/7.fxb"};
    editor::banks::prune_missing(list, [&](const std::string& p) { return !p.empty() && !gone.count(p); });
    EXPECT_EQ(list.entries, names({0, 1, 3, 4, 5, 6, 8, 9, -1, -1}));
    EXPECT_EQ(editor::banks::recent_menu_texts(list, kAllExist)[9], "Empty");
}

// An empty entry is no entry: pruning leaves it where it is and removes only entries naming a
// file that has gone, storing what changed in one write-back (the user did not ask for it) and
// nothing when nothing changed.
TEST(RecentBanks, PruneLeavesEmptyEntriesAndStoresOnceAtMost) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::set<std::string> gone;
        std::vector<std::string> after;
        int write_backs;
    };
    const Case cases[] = {
        {"every entry empty",
         names({-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}),
         {},
         names({-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}),
         0},
        {"a full list of existing files",
         names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
         {},
         names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
         0},
        {"existing files between empty entries",
         names({0, -1, 2, -1, -1, 5, -1, -1, -1, 9}),
         {},
         names({0, -1, 2, -1, -1, 5, -1, -1, -1, 9}),
         0},
        {"one gone between empty entries",
         names({0, -1, 2, 3, -1, 5, -1, -1, -1, -1}),
         {"/b/2.fxb"},
         names({0, -1, 3, -1, 5, -1, -1, -1, -1, -1}),
         1},
        {"a full list, two gone",
         names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
         {"/b/2.fxb", "/b/7.fxb"},
         names({0, 1, 3, 4, 5, 6, 8, 9, -1, -1}),
         1},
        {"the last entry gone",
         names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
         {"/b/9.fxb"},
         names({0, 1, 2, 3, 4, 5, 6, 7, 8, -1}),
         1},
    };
    for (const Case& c : cases) {
        MemoryList list;
        list.entries = c.before;
        editor::banks::prune_missing(list,
                                     [&](const std::string& p) { return !p.empty() && !c.gone.count(p); });
        EXPECT_EQ(list.entries, c.after) << c.what;
        EXPECT_EQ(list.write_backs, c.write_backs) << c.what;
        EXPECT_EQ(list.stores, 0) << c.what;
    }
}

// A store that fails leaves the whole list as it was (one write of the file is all or nothing).
TEST(RecentBanks, FailedStoreOfAPruneLeavesTheList) {
    MemoryList list = full_list();
    list.failing_writes = {8};
    editor::banks::prune_missing(list, [](const std::string& p) { return !p.empty() && p != "/b/3.fxb"; });
    EXPECT_EQ(list.entries, names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// The editor's list after a prune that could not be stored (another program held the lock): the
// pruned list shows, so no gone bank does; a change the user makes then stores the whole list as
// shown with it, in one write, and a later opening's prune stores it once it can.
TEST(RecentBanks, APruneLeftUnstoredShowsUntilAStoreTakesIt) {
    const auto exists = [](const std::string& p) { return !p.empty() && p != "/b/1.fxb"; };
    struct Case {
        const char* what;
        std::function<void(editor::banks::ShownRecentBanks&, MemoryList&)> then;
        std::vector<std::string> stored, shown;
        int stores, write_backs;
    };
    const Case cases[] = {
        {"nothing more", [](auto&, auto&) {}, names({0, 1, 2, -1, -1, -1, -1, -1, -1, -1}),
         names({0, 2, -1, -1, -1, -1, -1, -1, -1, -1}), 0, 0},
        {"removing the second entry shown", [](auto& shown, auto&) { editor::banks::remove_entry(shown, 1); },
         names({0, -1, -1, -1, -1, -1, -1, -1, -1, -1}), names({0, -1, -1, -1, -1, -1, -1, -1, -1, -1}), 1,
         0},
        {"a loaded bank moved to the top",
         [](auto& shown, auto&) { editor::banks::move_to_top(shown, "/b/5.fxb"); },
         names({5, 0, 2, -1, -1, -1, -1, -1, -1, -1}), names({5, 0, 2, -1, -1, -1, -1, -1, -1, -1}), 1, 0},
        {"the next opening, the store free again",
         [&](auto& shown, auto& stored) {
             stored.write_backs_refused = false;
             shown.show_stored();
             editor::banks::prune_missing(shown, exists);
         },
         names({0, 2, -1, -1, -1, -1, -1, -1, -1, -1}), names({0, 2, -1, -1, -1, -1, -1, -1, -1, -1}), 0, 1},
        {"the next opening, the store still taken",
         [&](auto& shown, auto&) {
             shown.show_stored();
             editor::banks::prune_missing(shown, exists);
         },
         names({0, 1, 2, -1, -1, -1, -1, -1, -1, -1}), names({0, 2, -1, -1, -1, -1, -1, -1, -1, -1}), 0, 0},
    };
    for (const Case& c : cases) {
        MemoryList stored;
        stored.entries = names({0, 1, 2, -1, -1, -1, -1, -1, -1, -1});
        stored.write_backs_refused = true;
        editor::banks::ShownRecentBanks shown(stored);
        editor::banks::prune_missing(shown, exists);
        c.then(shown, stored);
        EXPECT_EQ(stored.entries, c.stored) << c.what;
        std::vector<std::string> seen;
        for (int n = 0; n < kListSize; ++n)
            seen.push_back(shown.read(n));
        EXPECT_EQ(seen, c.shown) << c.what;
        EXPECT_EQ(stored.stores, c.stores) << c.what;
        EXPECT_EQ(stored.write_backs, c.write_backs) << c.what;
    }
}

// Moving a bank to the top and removing an entry each store once, and nothing when the list
// stays as it is.
TEST(RecentBanks, MovesAndRemovalsStoreOnceAtMost) {
    struct Case {
        const char* what;
        std::function<void(MemoryList&)> change;
        int stores;
    };
    const Case cases[] = {
        {"entry 4 to the top", [](MemoryList& l) { editor::banks::move_to_top(l, "/b/4.fxb"); }, 1},
        {"a new bank to the top", [](MemoryList& l) { editor::banks::move_to_top(l, "/b/new.fxb"); }, 1},
        {"the top entry again", [](MemoryList& l) { editor::banks::move_to_top(l, "/b/0.fxb"); }, 0},
        {"removing entry 0", [](MemoryList& l) { editor::banks::remove_entry(l, 0); }, 1},
        {"removing entry 9", [](MemoryList& l) { editor::banks::remove_entry(l, 9); }, 1},
        {"removing entry 10", [](MemoryList& l) { editor::banks::remove_entry(l, 10); }, 0},
    };
    for (const Case& c : cases) {
        MemoryList list = full_list();
        c.change(list);
        EXPECT_EQ(list.stores, c.stores) << c.what;
    }
    MemoryList empty;
    editor::banks::remove_entry(empty, 3);
    EXPECT_EQ(empty.stores, 0) << "removing an empty entry of an empty list";
}

// A failed read of one entry shows "Empty" in its place: menu position n stays entry n, so
// "Clear Recent Item" (position 12) never turns into "Clear List".
TEST(RecentBanks, UnreadableEntryKeepsItsMenuPlace) {
    MemoryList list = full_list();
    list.entries[5] = "";
    list.failing_reads = {3};
    const auto texts = editor::banks::recent_menu_texts(list, kAllExist);
    const editor::banks::MenuTexts expected = {"0.fxb", "1.fxb", "2.fxb", "Empty", "4.fxb",
                                               "Empty", "6.fxb", "7.fxb", "8.fxb", "9.fxb"};
    EXPECT_EQ(texts, expected);
}

TEST(RecentBanks, ClearAllSkipsEntriesThatCannotBeWritten) {
    MemoryList list = full_list();
    list.failing_writes = {4};
    const auto cleared = editor::banks::clear_all(list);
    for (int n = 0; n < kListSize; ++n) {
        EXPECT_EQ(cleared[static_cast<std::size_t>(n)], n != 4);
        EXPECT_EQ(list.entries[static_cast<std::size_t>(n)].empty(), n != 4);
    }
}

TEST(UserBanks, MenuTexts) {
    MemoryList list;
    list.entries[0] = "/u/Halls.fxb";
    list.entries[1] = "/u/gone.fxb";
    list.entries[2] = "/u/Plates.FXB";
    list.entries[3] = "/u/notes.txt";
    list.failing_reads = {4};
    const auto texts =
        editor::banks::user_bank_menu_texts(list, [](const std::string& p) { return p != "/u/gone.fxb"; });
    const editor::banks::MenuTexts expected = {"1: Halls.fxb", "2: Empty", "3: Plates.FXB", "4: Empty",
                                               "5: Empty",     "6: Empty", "7: Empty",      "8: Empty",
                                               "9: Empty",     "10: Empty"};
    EXPECT_EQ(texts, expected);
}

TEST(BankLoad, FailureMessageNamesX64OnlyInTheFileName) {
    const std::string short_text = "Preset bank file could not be loaded.";
    EXPECT_EQ(editor::banks::load_failure_message("/banks/Halls.fxb"), short_text);
    EXPECT_EQ(editor::banks::load_failure_message("/x64/Halls.fxb"), short_text);
    EXPECT_EQ(editor::banks::load_failure_message("/banks/Halls x64.fxb"),
              short_text +
                  " Note that 32-bit (x86) preset files can now be used with Quorvellane 64-bit (x64).");
}

} // namespace
