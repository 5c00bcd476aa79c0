// The depth kind of XR subsystem: point clouds fetched on a job and published by the frame's
// update (replaced, kept on a refused frame, an empty cloud still reported), oversized counts, the
// descriptor's flag, and the lifecycle around a pending job.
#include <gtest/gtest.h>

#include <vector>

#include "Modules/XR/Tests/XRSubsystemTestSupport.h"
#include "Modules/XR/XRDepthSubsystem.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/LogCapture.h"

namespace
{
// Writes `count` points (i, 2i, 3i) with confidence i / count, or answers false.
class ScriptedDepth final : public IDurezXRDepthProvider
{
public:
    // The size is set before either buffer is asked for. The return value does not depend on the
    // count, so an oversized request still answers true and the refusal has to come from the
    // subsystem.
    bool GetPointCloud(IDurezXRDepthDataAllocator* allocator) override
    {
        allocator->SetNumberOfPoints(count);
        Vector3f* points = allocator->GetPointsBuffer();
        float* confidences = allocator->GetConfidenceBuffer();
        // Above the limit the fill is skipped, so nothing is written through the buffer pointers.
        if (count <= kXRMaxTrackablesPerFrame)
            for (uint32_t i = 0; i < count; ++i)
            {
                // Checked before the write and latched, so one stale value in any frame leaves it
                // false for the rest of the test. Point 0 is written as zero anyway, so leftovers
                // would show from index 1 on.
                zeroed = zeroed && points[i].x == 0.0f && confidences[i] == 0.0f;
                const float f = static_cast<float>(i);
                points[i] = Vector3f(f, 2 * f, 3 * f);
                confidences[i] = f / static_cast<float>(count);
            }
        return result;
    }
    uint32_t count = 0;
    bool result = true;
    bool zeroed = true;
};

// An entry of 0 means an empty cloud was published, while no entry means nothing was published at
// all.
void CountCloud(void* clouds, const std::vector<Vector3f>& points, const std::vector<float>&)
{
    static_cast<std::vector<size_t>*>(clouds)->push_back(points.size());
}

class XRDepthTest : public XRSubsystemFixture
{
protected:
    void SetUp() override
    {
        XRSubsystemFixture::SetUp();
        JobSystemCreateWithWorkers(2);
        WriteManifest("p", R"({"name":"P","libraryName":"L","depths":[{"id":"d","supportsFeaturePoints":true},{"id":"e"}]})");
        Scan();
        XRSubsystemManager& manager = XRSubsystemManager::Get();
        ASSERT_TRUE(manager.RegisterLifecycleProvider("P", "d", &lifecycle));
        depth = static_cast<XRDepthSubsystem*>(manager.CreateSubsystem(manager.GetDescriptors()[0]));
        ASSERT_NE(depth, nullptr);
        static_cast<IDurezXRDepthSubsystem*>(depth)->RegisterProvider(&provider);
        // The listener holds the address of the member vector, so tests empty it with clear()
        // between frames.
        depth->SetPointCloudListener(&CountCloud, &clouds);
        ASSERT_EQ(depth->Initialize(), 0);
        ASSERT_EQ(depth->Start(), 0);
    }
    // Instances go first, while the job workers still exist, because a running subsystem may have
    // a fetch pending.
    void TearDown() override
    {
        XRSubsystemManager::Get().DestroyAllInstances();
        JobSystemDestroy();
        XRSubsystemFixture::TearDown();
    }
    // EarlyUpdate starts the fetch and Update publishes its result, so one call covers a whole
    // frame.
    void RunFrame()
    {
        XRFrameCallbacks::EarlyUpdate();
        XRFrameCallbacks::Update();
    }
    RecordingLifecycle lifecycle;
    ScriptedDepth provider;
    XRDepthSubsystem* depth = nullptr;
    std::vector<size_t> clouds;
};

// The steps share one running subsystem, so each stored size depends on the steps before it: the
// refused step stores 64 because the first one did.
TEST_F(XRDepthTest, CloudsAreReplacedKeptOrEmptied)
{
    const auto& descriptors = XRSubsystemManager::Get().GetDescriptors();
    EXPECT_TRUE(static_cast<XRDepthSubsystemDescriptor*>(descriptors[0])->supportsFeaturePoints);
    EXPECT_FALSE(static_cast<XRDepthSubsystemDescriptor*>(descriptors[1])->supportsFeaturePoints);

    struct Step
    {
        const char* what;
        uint32_t count;
        bool result;
        std::vector<size_t> clouds; // sizes reported this frame
        size_t stored;
    };
    const Step steps[] = {
        {"a ring of 64 points", 64, true, {64}, 64},
        {"a refused frame keeps the last cloud", 3, false, {}, 64},
        {"a smaller cloud replaces it", 5, true, {5}, 5},
        {"zero points are still reported", 0, true, {0}, 0},
        {"and a cloud again", 2, true, {2}, 2},
    };
    for (const Step& step : steps)
    {
        clouds.clear();
        provider.count = step.count;
        provider.result = step.result;
        RunFrame();
        EXPECT_EQ(clouds, step.clouds) << step.what;
        ASSERT_EQ(depth->GetPoints().size(), step.stored) << step.what;
        ASSERT_EQ(depth->GetConfidences().size(), step.stored) << step.what;
    }
    // The last step has 2 points, so point 1 is (1, 2, 3) with confidence 1 / 2. The size
    // assertions in the loop make index 1 valid here.
    EXPECT_EQ(depth->GetPoints()[1].z, 3.0f);
    EXPECT_EQ(depth->GetConfidences()[1], 0.5f);
    EXPECT_TRUE(provider.zeroed) << "the buffers start zeroed";
}

TEST_F(XRDepthTest, OversizedCloudsAndTheLifecycle)
{
    provider.count = 4;
    RunFrame();
    ASSERT_EQ(depth->GetPoints().size(), 4u);
    LogCapture capture;
    // One past the limit, 16777217, asked for in two frames: the message appears once, and the 4
    // points from before stay.
    provider.count = kXRMaxTrackablesPerFrame + 1;
    clouds.clear();
    RunFrame();
    RunFrame();
    EXPECT_EQ(capture.Count("asked for more than 16777216 points"), 1u);
    EXPECT_TRUE(clouds.empty());
    EXPECT_EQ(depth->GetPoints().size(), 4u);

    // Stop with a job pending waits and drops it; Shutdown frees the cloud.
    provider.count = 9;
    // The frame is run by hand so that Stop falls between starting the job and publishing it. The
    // 9 points must not turn up in the later Update.
    XRFrameCallbacks::EarlyUpdate();
    depth->Stop();
    XRFrameCallbacks::Update();
    EXPECT_EQ(depth->GetPoints().size(), 4u);
    depth->Shutdown();
    EXPECT_TRUE(depth->GetPoints().empty());
    // One letter for each lifecycle call in order: initialize, start, stop, shutdown.
    EXPECT_EQ(lifecycle.calls, "ISTD");

    // The default provider answers false: nothing is published.
    ASSERT_EQ(depth->Start(), 0);
    // Null brings the default provider back. The scripted one would still answer true with 9
    // points, so the empty list shows it is no longer asked.
    static_cast<IDurezXRDepthSubsystem*>(depth)->RegisterProvider(nullptr);
    EXPECT_TRUE(depth->HasDefaultProvider());
    clouds.clear();
    RunFrame();
    EXPECT_TRUE(clouds.empty());
}
} // namespace
