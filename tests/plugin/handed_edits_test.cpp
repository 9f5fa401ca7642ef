// The edits handed to the record lock's holder, and the values read beside a bank store.
#include "plugin/handed_edits.h"
#include "plugin/parameter_snapshot.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Taken = std::vector<std::pair<int, float>>;

Taken take_all(plugin::HandedEdits& edits) {
    Taken taken;
    edits.take([&](int index, float value) { taken.emplace_back(index, value); });
    return taken;
}

} // namespace

// Each index handed over is stored once, with its last value, lowest index first; a value not yet
// stored reads back, and none once it is stored.
TEST(HandedEdits, EachIndexIsTakenOnceWithItsLastValue) {
    plugin::HandedEdits edits;
    EXPECT_FALSE(edits.any());
    edits.push(plugin::kNumParameterIndices - 1, 0.5f);
    edits.push(plugin::kGain, 0.1f);
    edits.push(plugin::kGain, 0.3f);
    edits.push(70, 0.7f);
    EXPECT_TRUE(edits.any());
    EXPECT_EQ(edits.value_of(plugin::kGain), 0.3f);
    EXPECT_EQ(edits.value_of(plugin::kReverbMix1), std::nullopt);
    const Taken expected = {{plugin::kGain, 0.3f}, {70, 0.7f}, {plugin::kNumParameterIndices - 1, 0.5f}};
    EXPECT_EQ(take_all(edits), expected);
    EXPECT_FALSE(edits.any());
    EXPECT_EQ(edits.value_of(plugin::kGain), std::nullopt);
    EXPECT_EQ(take_all(edits), Taken{});
}

// An edit of an index handed over while the holder stores that index's earlier value is not lost:
// it waits for the next take (a value read back meanwhile is the newer one).
TEST(HandedEdits, AnEditHandedOverDuringItsIndexsStoreIsTakenNext) {
    plugin::HandedEdits edits;
    edits.push(plugin::kGain, 0.1f);
    Taken taken;
    edits.take([&](int index, float value) {
        taken.emplace_back(index, value);
        edits.push(plugin::kGain, 0.9f);
    });
    EXPECT_EQ(taken, (Taken{{plugin::kGain, 0.1f}}));
    EXPECT_TRUE(edits.any());
    EXPECT_EQ(edits.value_of(plugin::kGain), 0.9f);
    EXPECT_EQ(take_all(edits), (Taken{{plugin::kGain, 0.9f}}));
}

// While a store is under way the values from before it are read; before and after it, the live ones.
TEST(ParameterSnapshot, ReadsTheValuesFromBeforeAStoreUnderWay) {
    plugin::ParameterSnapshot snapshot;
    float live = 0.25f;
    auto read_live = [&](int index) { return live + static_cast<float>(index); };
    EXPECT_EQ(snapshot.read(3, read_live), 3.25f);
    for (const float next : {0.5f, 0.75f, 0.125f}) {
        const float before = live;
        snapshot.begin_stores(read_live);
        live = next;
        EXPECT_EQ(snapshot.read(3, read_live), before + 3.0f);
        EXPECT_EQ(snapshot.read(plugin::kNumParameterFields - 1, read_live),
                  before + static_cast<float>(plugin::kNumParameterFields - 1));
        snapshot.end_stores();
        EXPECT_EQ(snapshot.read(3, read_live), next + 3.0f);
    }
}

// A copy of other words is whole only when no store began or ended while it was made.
TEST(ParameterSnapshot, ACopyBesideStoresIsKeptOnlyWhenNoStoreCameMeanwhile) {
    plugin::ParameterSnapshot snapshot;
    auto live = [](int) { return 0.0f; };
    int copies = 0;
    EXPECT_TRUE(snapshot.copy_beside_stores([&] { ++copies; }));
    snapshot.begin_stores(live);
    EXPECT_FALSE(snapshot.copy_beside_stores([&] { ++copies; }));
    snapshot.end_stores();
    EXPECT_FALSE(snapshot.copy_beside_stores([&] { snapshot.begin_stores(live); }));
    snapshot.end_stores();
    EXPECT_TRUE(snapshot.copy_beside_stores([&] { ++copies; }));
    EXPECT_EQ(copies, 2);
}
