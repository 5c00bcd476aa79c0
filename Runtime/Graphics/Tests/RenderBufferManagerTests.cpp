// The render-buffer manager's lifetime and per-frame collection: the frame count advances on every
// collection, a negative keep count is refused, and a caller without a manager gets a stand-in.
#include "Runtime/Graphics/RenderBufferManager.h"

#include <gtest/gtest.h>

#include "Tests/LogCapture.h"

TEST(RenderBufferManager, CollectionAdvancesTheFrameCount)
{
    LogCapture capture;
    ASSERT_TRUE(InitRenderBufferManager());
    EXPECT_FALSE(InitRenderBufferManager());
    EXPECT_EQ(capture.Count("exists already"), 1u);
    RenderBufferManager& manager = GetRenderBufferManager();
    EXPECT_EQ(&manager, GetRenderBufferManagerPtr());
    EXPECT_EQ(manager.GetFrameCount(), 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(manager.GarbageCollect(kRenderBufferFramesToKeep));
    EXPECT_FALSE(manager.GarbageCollect(-1));
    EXPECT_EQ(capture.Count("is negative"), 1u);
    EXPECT_EQ(manager.GetFrameCount(), 4u);
    EXPECT_EQ(manager.GetPooledTextureCount(), 0u);
    EXPECT_EQ(manager.GetPooledBufferCount(), 0u);
    manager.Cleanup();
    CleanupRenderBufferManager();
    EXPECT_EQ(GetRenderBufferManagerPtr(), nullptr);

    // A new manager starts counting again.
    ASSERT_TRUE(InitRenderBufferManager());
    EXPECT_EQ(GetRenderBufferManager().GetFrameCount(), 0u);
    CleanupRenderBufferManager();
    CleanupRenderBufferManager();
}

TEST(RenderBufferManager, StandInWithoutAManagerLogsOnce)
{
    LogCapture capture;
    ASSERT_EQ(GetRenderBufferManagerPtr(), nullptr);
    GetRenderBufferManager().GarbageCollect(kRenderBufferFramesToKeep);
    GetRenderBufferManager().Cleanup();
    EXPECT_EQ(capture.Count("no render-buffer manager"), 1u);
}
