// The render manager without cameras: every step runs over the empty camera list, renders nothing and
// is counted; bad display indices are refused. The intermediate renderer list releases to empty.
#include "Runtime/Camera/RenderManager.h"

#include <gtest/gtest.h>

#include "Runtime/Camera/IntermediateRenderers.h"
#include "Tests/LogCapture.h"

TEST(RenderManager, FrameStepsOverAnEmptyCameraList)
{
    LogCapture capture;
    RenderManager& manager = GetRenderManager();
    EXPECT_EQ(&manager, &GetRenderManager());
    manager.ResetCounters();
    EXPECT_EQ(manager.GetCameraCount(), 0u);
    EXPECT_FALSE(manager.HasCameraRequestingStatistics());

    manager.PrepareFrame();
    manager.PrepareDisplay(0);
    EXPECT_EQ(manager.RenderCameras(0), 0u);
    manager.UpdateBatchMode();
    manager.PrepareDisplay(-1);
    EXPECT_EQ(manager.RenderCameras(-2), 0u);

    const RenderManagerCounters& counters = manager.GetCounters();
    EXPECT_EQ(counters.framesPrepared, 1u);
    EXPECT_EQ(counters.displaysPrepared, 1u);
    EXPECT_EQ(counters.cameraPasses, 1u);
    EXPECT_EQ(counters.camerasRendered, 0u);
    EXPECT_EQ(counters.batchModeUpdates, 1u);
    EXPECT_EQ(capture.Count("does not exist"), 2u);
    manager.ResetCounters();
    EXPECT_EQ(manager.GetCounters().framesPrepared, 0u);

    IntermediateRendererList& renderers = GetIntermediateRenderers();
    renderers.Clear();
    EXPECT_TRUE(renderers.empty());
    EXPECT_EQ(renderers.size(), 0u);
}
