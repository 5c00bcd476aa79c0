// The director manager as the player's pause changes reach it: the flag is stored and every
// registered graph hears it; registration refuses duplicates and a full table.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Director/DirectorManager.h"
#include "Tests/LogCapture.h"

namespace
{
// Keeps the flags in the order they arrive, so a test can check both how many calls came and their
// values.
struct GraphRecorder
{
    std::vector<bool> heard;
};

void RecordPause(void* graph, bool paused)
{
    static_cast<GraphRecorder*>(graph)->heard.push_back(paused);
}

TEST(DirectorManager, StoresThePauseFlagAndPassesItToEveryGraph)
{
    // A local manager keeps the global one's table and count out of the test.
    DirectorManager manager;
    GraphRecorder first;
    GraphRecorder second;
    ASSERT_TRUE(manager.RegisterGraph(&first, &RecordPause));
    ASSERT_TRUE(manager.RegisterGraph(&second, &RecordPause));
    DirectorManagerSetPaused(&manager, true);
    EXPECT_TRUE(manager.IsPaused());
    // Removing the first entry moves the second into its place, so the next change also shows that
    // a moved entry is still called.
    ASSERT_TRUE(manager.UnregisterGraph(&first));
    DirectorManagerSetPaused(&manager, false);
    EXPECT_FALSE(manager.IsPaused());
    EXPECT_EQ(manager.GetPauseChangeCount(), 2u);
    EXPECT_EQ(first.heard, (std::vector<bool>{true}));
    EXPECT_EQ(second.heard, (std::vector<bool>{true, false}));
    EXPECT_FALSE(manager.UnregisterGraph(&first));
}

TEST(DirectorManager, RefusesADuplicateAndAFullTable)
{
    DirectorManager manager;
    // One recorder more than the table holds: indices 0 to 63 fit and back(), index 64, is
    // refused. The vector is never resized, so the registered addresses stay valid.
    std::vector<GraphRecorder> graphs(DirectorManager::kMaxGraphs + 1);
    LogCapture capture;
    ASSERT_TRUE(manager.RegisterGraph(&graphs[0], &RecordPause));
    EXPECT_FALSE(manager.RegisterGraph(&graphs[0], &RecordPause));
    EXPECT_TRUE(capture.Contains("registered already"));
    // Starts at 1 because graph 0 already holds a slot; the refused duplicate took none.
    for (size_t i = 1; i < DirectorManager::kMaxGraphs; ++i)
        ASSERT_TRUE(manager.RegisterGraph(&graphs[i], &RecordPause)) << i;
    EXPECT_FALSE(manager.RegisterGraph(&graphs.back(), &RecordPause));
    EXPECT_TRUE(capture.Contains("at most 64 playable graphs"));
    EXPECT_EQ(manager.GetGraphCount(), DirectorManager::kMaxGraphs);
    DirectorManagerSetPaused(&manager, true);
    EXPECT_TRUE(graphs.back().heard.empty());
    EXPECT_EQ(graphs[DirectorManager::kMaxGraphs - 1].heard, (std::vector<bool>{true}));
}

TEST(DirectorManager, TheGlobalManagerExistsAndANullManagerIsIgnored)
{
    ASSERT_NE(GetDirectorManager(), nullptr);
    EXPECT_EQ(GetDirectorManager(), GetDirectorManager());
    // Passes by returning without touching the null pointer.
    DirectorManagerSetPaused(nullptr, true);
}
} // namespace
