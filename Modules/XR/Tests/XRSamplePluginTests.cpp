// The sample plug-in library serving every kind it declares, through real frames of the XR frame
// lists: the manifest scan, registration through each kind's table, create, initialise and start
// of every descriptor's subsystem, twelve frames, and the shutdown of a rescan.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Modules/XR/Tests/XRSamplePluginApi.h"
#include "Modules/XR/Tests/XRSubsystemTestSupport.h"
#include "Modules/XR/XRCameraSubsystem.h"
#include "Modules/XR/XRDepthSubsystem.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRInputSubsystem.h"
#include "Modules/XR/XRPlaneSubsystem.h"
#include "Modules/XR/XRReferencePointSubsystem.h"
#include "Modules/XR/XRSessionSubsystem.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
struct Seen
{
    std::vector<std::string> planes;
    int anchorUpdates = 0;
    std::vector<size_t> clouds;
};

void OnPlane(void* seen, XRPlaneEvent event, const XRBoundedPlane& plane)
{
    const char* kinds[] = {"+", "~", "-"};
    static_cast<Seen*>(seen)->planes.push_back(kinds[static_cast<int>(event)] +
                                               std::to_string(plane.id.words[0]));
}

void OnAnchor(void* seen, const XRReferencePoint&, int32_t, const XRPose&)
{
    ++static_cast<Seen*>(seen)->anchorUpdates;
}

void OnCloud(void* seen, const std::vector<Vector3f>& points, const std::vector<float>&)
{
    static_cast<Seen*>(seen)->clouds.push_back(points.size());
}

// The camera's scene: no camera or material; textures counted by the native handle they stand for.
class CountingCameraScene final : public XRCameraScene
{
public:
    bool GetClipPlanes(int32_t, float&, float&) override { return false; }
    void SetProjection(int32_t, const Matrix4x4f&) override {}
    bool MaterialExists(int32_t) override { return false; }
    void SetMaterialMatrix(int32_t, const char*, const Matrix4x4f&) override {}
    void SetMaterialTexture(int32_t, const char*, int32_t) override {}
    void GetScreen(int32_t& width, int32_t& height, int32_t& orientation) override
    {
        width = 800;
        height = 600;
        orientation = 1;
    }
    bool TextureExists(int32_t texture) override { return texture > 0 && texture <= made; }
    int32_t CreateTexture(const XRTextureDescriptor&) override { return ++made; }
    void DestroyTexture(int32_t) override { ++destroyed; }
    void RetargetTexture(int32_t, uint32_t) override { ++retargeted; }
    int32_t made = 0;
    int destroyed = 0;
    int retargeted = 0;
};

class XRSubsystemSamplePlugin : public XRSubsystemFixture
{
protected:
    void SetUp() override
    {
        XRSubsystemFixture::SetUp();
        JobSystemCreateWithWorkers(2);
    }
    void TearDown() override
    {
        XRSubsystemManager::Get().DestroyAllInstances();
        JobSystemDestroy();
        XRSubsystemFixture::TearDown();
    }
};

TEST_F(XRSubsystemSamplePlugin, ServesEveryKindThroughFrames)
{
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    WriteManifest(XRSamplePluginName(), XRSamplePluginManifest());
    manager.PublishPluginInterfaces();
    Scan();
    XRSamplePluginResetCounts();
    XRSamplePluginSetStartStatus(0);
    XRSamplePluginLoad(GetPluginInterfaces());
    ASSERT_EQ(XRSamplePluginRegisterProviders(), 7);

    Seen seen;
    CountingCameraScene cameraScene;
    int cameraFrames = 0;
    XRCameraSubsystem* camera = nullptr;
    XRInputSubsystem* input = nullptr;
    XRSessionSubsystem* session = nullptr;
    XRPlaneSubsystem* planes = nullptr;
    for (XRSubsystemDescriptor* descriptor : manager.GetDescriptors())
    {
        XRSubsystem* subsystem = manager.CreateSubsystem(descriptor);
        ASSERT_NE(subsystem, nullptr);
        if (auto* p = dynamic_cast<XRPlaneSubsystem*>(subsystem))
            (planes = p)->SetEventListener(&OnPlane, &seen);
        if (auto* r = dynamic_cast<XRReferencePointSubsystem*>(subsystem))
            r->SetUpdateListener(&OnAnchor, &seen);
        if (auto* d = dynamic_cast<XRDepthSubsystem*>(subsystem))
            d->SetPointCloudListener(&OnCloud, &seen);
        if (auto* s = dynamic_cast<XRSessionSubsystem*>(subsystem))
            session = s;
        if (auto* c = dynamic_cast<XRCameraSubsystem*>(subsystem))
        {
            (camera = c)->SetScene(&cameraScene);
            c->SetFrameListener([](void* frames, const XRCameraSubsystem&) { ++*static_cast<int*>(frames); },
                                &cameraFrames);
        }
        if (auto* i = dynamic_cast<XRInputSubsystem*>(subsystem); i != nullptr && input == nullptr)
            input = i;
        EXPECT_EQ(subsystem->Initialize(), 0) << descriptor->GetId().c_str();
        EXPECT_EQ(subsystem->Start(), 0) << descriptor->GetId().c_str();
    }
    ASSERT_NE(input, nullptr);
    ASSERT_NE(session, nullptr);
    ASSERT_NE(planes, nullptr);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(XRTestCountEvents("xrSubsystemStart"), 7u);

    std::vector<int32_t> states;
    for (int frame = 0; frame < 12; ++frame)
    {
        XRFrameCallbacks::EarlyUpdate();
        XRFrameCallbacks::Update();
        XRFrameCallbacks::BeforeRender();
        states.push_back(session->GetLastTrackingState());
    }
    // The floor from the first frame, the wall at frame 3, the floor's updates at frames 4 and 8,
    // the wall gone at frame 10.
    EXPECT_EQ(seen.planes, (std::vector<std::string>{"+1", "+2", "~1", "~1", "-2"}));
    EXPECT_EQ(seen.anchorUpdates, 2 + 11) << "two new anchors, then the drifting one every frame";
    EXPECT_EQ(seen.clouds, std::vector<size_t>(12, 64));
    EXPECT_EQ(states, (std::vector<int32_t>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2}));
    // Camera frames but the eighth; two textures made once, the luminance one re-pointed whenever its
    // handle differs from the last frame taken (frames 1 to 6 and 9 to 11; 6 and 8 share one).
    EXPECT_EQ(cameraFrames, 11);
    EXPECT_EQ(cameraScene.made, 2);
    EXPECT_EQ(cameraScene.retargeted, 9);
    EXPECT_EQ(camera->GetAvailableFlags(), 31u);
    EXPECT_EQ(camera->GetLastParams().screenOrientation, 1);
    ASSERT_EQ(planes->GetPlanes().size(), 1u);
    EXPECT_EQ(planes->GetPlanes().begin()->second.size.x, 5.0f) << "the floor as last updated";
    EXPECT_EQ(planes->GetBoundary(XRTrackableId{{1, 0, 0, 0}})->size(), 4u);

    // The controller arrives from the plug-in's thread: frames until it is there, generously.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (input->GetDevices().empty() && std::chrono::steady_clock::now() < deadline)
    {
        XRFrameCallbacks::Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(input->GetDevices().size(), 1u);

    // A rescan shuts every instance down (the plug-in takes its providers back) and leaves the
    // frame lists.
    Scan();
    EXPECT_TRUE(manager.GetInstances().empty());
    XRSamplePluginCounts counts{};
    XRSamplePluginGetCounts(&counts);
    EXPECT_EQ(counts.initializeCalls, 7);
    EXPECT_EQ(counts.stopCalls, 7);
    EXPECT_EQ(counts.shutdownCalls, 7);
    EXPECT_EQ(XRTestCountEvents("xrSubsystemStop"), 7u);
    EXPECT_EQ(XRFrameCallbacks::Get().onBeforeRenderSync.Count(), 0u);
}
} // namespace
