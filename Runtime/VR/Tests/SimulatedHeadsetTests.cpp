// The simulated headset as a device plug-in: registered through the plug-in registry only when the
// build enables "simulated", its block values, its projection checked against the frustum's own
// definition, its recorded events over two frames, and the settings scripts read from it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "Managed/RazezAraruz.VRModule/VRModule.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "PlatformDependent/Linux/VR/SimulatedHeadset/SimulatedHeadset.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VREyeTextures.h"
#include "Runtime/VR/VRDeviceDefinitions.h"
#include "Runtime/VR/VRDeviceManager.h"
#include "Runtime/VR/VRInputSubsystem.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
using Events = std::vector<SimulatedHeadsetEvent>;
} // namespace

void PrintTo(const SimulatedHeadsetEvent& e, std::ostream* os)
{
    *os << "(" << e.event << ", " << e.data << ")";
}

namespace
{

class VRDeviceSimulated : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        settings = NewManagerObject<BuildSettings>();
        SetManagerInContext(kManagerBuildSettings, settings);
        ClearDeviceDefinitions();
        PublishVRDeviceDefinitionInterface();
        ResetSimulatedHeadset();
    }
    void TearDown() override
    {
        DestroyVRDeviceManager();
        ClearDeviceDefinitions();
        ResetSimulatedHeadset();
        TakeSimulatedHeadsetEvents();
        SetManagerInContext(kManagerBuildSettings, nullptr);
        EngineTest::TearDown();
    }
    BuildSettings* settings = nullptr;
};

TEST_F(VRDeviceSimulated, ItIsKeptOnlyWhenTheBuildEnablesIt)
{
    ASSERT_TRUE(RegisterSimulatedHeadset());
    EXPECT_EQ(FindDeviceDefinition(core::string("simulated")), nullptr);
    settings->enabledVRDevices.push_back(core::string("Simulated"));
    ASSERT_TRUE(RegisterSimulatedHeadset());
    EXPECT_NE(FindDeviceDefinition(core::string("simulated")), nullptr);
}

TEST_F(VRDeviceSimulated, LoadedItRunsWithItsEyesAndRecordsEachFrame)
{
    settings->enabledVRDevices.push_back(core::string("simulated"));
    ASSERT_TRUE(RegisterSimulatedHeadset());
    CreateVRDeviceManager();
    GetVRDeviceManager()->Load({core::string("simulated")}, true);
    VRDevice* device = GetCurrentVRDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->IsActive());
    const VRDeviceBlock& block = device->GetBlock();
    EXPECT_EQ(block.eyeTextures.layouts, 7);
    EXPECT_EQ(block.eyeTextures.textureCount, 2);
    EXPECT_EQ(block.presentMode, 2);
    EXPECT_EQ(device->GetMirrorMode(), 3);
    EXPECT_EQ(block.followsTrackedHead, 1);
    EXPECT_EQ(device->GetRefreshRate(), 60.0f);
    EXPECT_EQ(device->GetEyeTextureWidth(), 640);
    EXPECT_EQ(device->GetEyeTextureHeight(), 720);
    EXPECT_EQ(device->GetDeviceModel(), core::string("Simulated Headset"));
    // Activation, then the eye textures' presentation-handle refresh.
    EXPECT_EQ(TakeSimulatedHeadsetEvents(), (Events{{10, 0}, {2, 0}, {11, 0}, {2, 0}}));
    // Two separate pairs, one per texture set, named after their set and eye.
    ASSERT_NE(device->GetEyeTextureSet(), nullptr);
    ASSERT_EQ(device->GetEyeTextureSet()->entries.size(), 2u);
    EXPECT_EQ(device->GetEyeTextureSet()->entries[1].kind, 1);
    ASSERT_NE(device->GetEyeTexture(1), nullptr);
    EXPECT_EQ(device->GetEyeTexture(1)->GetDescriptor().width, 640);

    XRFrameCallbacks::Update();
    XRFrameCallbacks::FixedUpdate();
    XRFrameCallbacks::BeforeRender();
    XRFrameCallbacks::AfterRender();
    XRFrameCallbacks::AfterPresent();
    // The fixed step reaches the device only while the player loop plays.
    Events expected{{0, 0}, {2, 0}, {3, 0}, {6, 0}, {8, 0}, {9, 0}};
    if (GetPlayerLoopIsPlaying())
        expected.insert(expected.begin() + 1, SimulatedHeadsetEvent{1, 0});
    EXPECT_EQ(TakeSimulatedHeadsetEvents(), expected);
    EXPECT_EQ(block.frameIndex, 1u);

    SetSimulatedHeadsetPresent(false);
    GetVRDeviceManager()->EarlyUpdate();
    EXPECT_FALSE(device->IsActive());
    SetSimulatedHeadsetPresent(true);
    GetVRDeviceManager()->EarlyUpdate(); // asks for the reload
    GetVRDeviceManager()->EarlyUpdate(); // carries it out
    ASSERT_NE(GetCurrentVRDevice(), nullptr);
    EXPECT_TRUE(GetCurrentVRDevice()->IsActive());
}

// The narrower headsets take one layout each and the depth buffer too: the engine, drawing its eyes
// separately (multi-pass), renders into a separate pair of its own and keeps the headset's
// textures, one texture per set holding both eyes, for the copy before present; those carry depth.
TEST_F(VRDeviceSimulated, TheNarrowerHeadsetsTakeOneLayoutAndTheDepth)
{
    struct Case
    {
        SimulatedHeadsetKind kind;
        const char* name;
        int32_t layouts;
        bool deviceDepth;
        bool intermediate;
        int32_t deviceKind;
        int32_t deviceWidth;
        int32_t deviceDimension;
    };
    const Case cases[] = {
        {SimulatedHeadsetKind::kEveryLayout, "simulated", 7, false, false, kVRLayoutSeparate, 640, kTexDim2D},
        {SimulatedHeadsetKind::kDoubleWideOnly, "simulated-wide", kVRLayoutDoubleWide, true, true, kVRLayoutDoubleWide,
         1280, kTexDim2D},
        {SimulatedHeadsetKind::kArrayOnly, "simulated-array", kVRLayoutArray, true, true, kVRLayoutArray, 640,
         kTexDim2DArray},
    };
    for (const char* name : {"simulated", "simulated-wide", "simulated-array"})
        settings->enabledVRDevices.push_back(core::string(name));
    ASSERT_TRUE(RegisterSimulatedHeadset());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(SimulatedHeadsetName(c.kind), c.name);
        ASSERT_NE(FindDeviceDefinition(core::string(c.name)), nullptr);
        CreateVRDeviceManager();
        GetVRDeviceManager()->Load({core::string(c.name)}, true);
        VRDevice* device = GetCurrentVRDevice();
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->IsActive());
        EXPECT_EQ(device->GetBlock().eyeTextures.layouts, c.layouts);
        EXPECT_EQ(device->UsesDeviceDepth(), c.deviceDepth);
        const VREyeTextureSet* set = device->GetEyeTextureSet();
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->requestedLayout, kVRLayoutSeparate);
        EXPECT_EQ(set->intermediateInUse, c.intermediate);
        ASSERT_EQ(set->entries.size(), 2u);
        for (const VREyeTargetPair& pair : set->entries)
        {
            EXPECT_EQ(pair.kind, c.deviceKind);
            ASSERT_NE(pair.textures[0], nullptr);
            const RenderTextureDescriptor& d = pair.textures[0]->GetDescriptor();
            EXPECT_EQ(d.width, c.deviceWidth);
            EXPECT_EQ(d.height, 720);
            EXPECT_EQ(d.dimension, c.deviceDimension);
            // The headset's depth value 2 is the 16-bit buffer; without the intermediate pair the
            // engine draws into these textures, so they have depth either way.
            EXPECT_EQ(d.depthFormat, kDepthFormat16);
            EXPECT_EQ(pair.textures[1] != nullptr, c.deviceKind == kVRLayoutSeparate);
        }
        if (c.intermediate)
        {
            EXPECT_EQ(set->intermediate.kind, kVRLayoutSeparate);
            ASSERT_NE(set->intermediate.textures[1], nullptr);
            EXPECT_EQ(set->intermediate.textures[1]->GetDescriptor().width, 640);
            EXPECT_EQ(device->GetEyeTexture(1), set->intermediate.textures[1]);
        }
        DestroyVRDeviceManager();
    }
}

TEST_F(VRDeviceSimulated, TheProjectionIsANinetyDegreeFrustum)
{
    float m[16];
    const float nearPlane = 0.3f, farPlane = 1000.0f;
    SimulatedHeadsetProjection(nearPlane, farPlane, m);
    // A point on the frustum's right edge at depth d (x = d tan 45 = d) lands on the clip edge,
    // and the near and far planes land on -1 and 1.
    auto project = [&](float x, float y, float z, float out[3]) {
        const float cx = m[0] * x + m[4] * y + m[8] * z + m[12];
        const float cy = m[1] * x + m[5] * y + m[9] * z + m[13];
        const float cz = m[2] * x + m[6] * y + m[10] * z + m[14];
        const float cw = m[3] * x + m[7] * y + m[11] * z + m[15];
        out[0] = cx / cw;
        out[1] = cy / cw;
        out[2] = cz / cw;
    };
    float ndc[3];
    project(5.0f, -5.0f, -5.0f, ndc);
    EXPECT_NEAR(ndc[0], 1.0f, 1e-5f);
    EXPECT_NEAR(ndc[1], -1.0f, 1e-5f);
    project(0.0f, 0.0f, -nearPlane, ndc);
    EXPECT_NEAR(ndc[2], -1.0f, 1e-4f);
    project(0.0f, 0.0f, -farPlane, ndc);
    EXPECT_NEAR(ndc[2], 1.0f, 1e-4f);
}

class XRSettingsOnTheSimulatedHeadset : public enginetests::DomainTest
{
protected:
    void TearDown() override
    {
        if (device)
        {
            device->Shutdown();
            SetCurrentVRDevice(nullptr);
            delete device;
        }
        ResetSimulatedHeadset();
        TakeSimulatedHeadsetEvents();
        DomainTest::TearDown();
    }
    VRDevice* device = nullptr;
    VRDeviceDefinition definition = MakeSimulatedHeadsetDefinition();
};

TEST_F(XRSettingsOnTheSimulatedHeadset, TheFiveReadsAreTheDevicesAnswers)
{
    using RazezAraruz::XR::XRSettings;
    device = new VRDevice(&definition);
    SetCurrentVRDevice(device);
    ASSERT_TRUE(device->Initialize(false));
    EXPECT_FALSE(XRSettings::get_enabled());
    device->SetEnabled(true);
    EXPECT_TRUE(XRSettings::get_enabled());
    device->SetRenderScale(0.5f);
    device->SetViewportScale(0.8f);
    EXPECT_EQ(XRSettings::get_eyeTextureWidth(), 320);
    EXPECT_EQ(XRSettings::get_eyeTextureHeight(), 360);
    EXPECT_EQ(XRSettings::get_renderViewportScale(), 0.8f);
    const RazezAraruz::RenderTextureDescriptor descriptor = XRSettings::get_eyeTextureDesc();
    std::array<int32_t, 11> fields{};
    std::memcpy(fields.data(), &descriptor, sizeof(descriptor));
    EXPECT_EQ(fields[0], 320);
    EXPECT_EQ(fields[1], 360);
    SetCurrentVRDevice(nullptr);
    EXPECT_FALSE(XRSettings::get_enabled());
    EXPECT_EQ(XRSettings::get_eyeTextureWidth(), 0);
    SetCurrentVRDevice(device);
}
} // namespace

namespace
{
// The head's nodes follow the host pose: a head turned 90 degrees about y at (1, 1.6, 0) has its
// right axis along -z, so the left eye sits at z = +0.032 and the right eye at -0.032; the XR input
// subsystem's display device carries the centre eye.
TEST_F(VRDeviceSimulated, TheNodesFollowTheHostPose)
{
    settings->enabledVRDevices.push_back(core::string("simulated"));
    ASSERT_TRUE(RegisterSimulatedHeadset());
    CreateVRDeviceManager();
    GetVRDeviceManager()->Load({core::string("simulated")}, true);
    VRDevice* device = GetCurrentVRDevice();
    ASSERT_NE(device, nullptr);
    const float half = 0.70710678f;
    const float position[3] = {1.0f, 1.6f, 0.0f};
    const float rotation[4] = {0.0f, half, 0.0f, half}; // +x turns to -z
    SetSimulatedHeadsetPose(position, rotation);
    device->FrameBegin();
    const std::vector<VRNodeState>& records = device->GetInput()->GetRecords();
    const struct
    {
        int32_t kind;
        float z;
    } expected[] = {{0, 0.032f}, {1, -0.032f}, {2, 0.0f}, {3, 0.0f}};
    for (const auto& e : expected)
    {
        const VRNodeState& node = records[static_cast<size_t>(e.kind)];
        EXPECT_EQ(node.kind, e.kind);
        EXPECT_EQ(node.uniqueId, kSimulatedHeadId);
        EXPECT_NEAR(node.position[0], 1.0f, 1e-5f) << e.kind;
        EXPECT_NEAR(node.position[1], 1.6f, 1e-5f) << e.kind;
        EXPECT_NEAR(node.position[2], e.z, 1e-5f) << e.kind;
        EXPECT_NEAR(node.rotation[1], half, 1e-6f) << e.kind;
    }
    EXPECT_EQ(records[4].kind, kVRNodeUnused);
    EXPECT_NEAR(device->GetEyeSeparation(), kSimulatedEyeSeparation, 1e-5f);
    // The display device of the input subsystem: the head's id, the centre eye's position.
    VRInputSubsystem& subsystem = VRInputSubsystem::Get();
    XRInputDevice* display = subsystem.GetDeviceByLocalId(static_cast<uint32_t>(kSimulatedHeadId));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetDefinition().deviceName, "HMD");
    Vector3f centre;
    ASSERT_TRUE(display->TryGetAxis3D(static_cast<uint32_t>(subsystem.FindByLocalId(kSimulatedHeadId)->groups[3][0]),
                                      centre));
    EXPECT_NEAR(centre.y, 1.6f, 1e-5f);
}
} // namespace
