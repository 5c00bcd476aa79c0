// The depth copies into a VR device's own textures, for a device taking the depth buffer: each eye's
// depth region goes into its part of a double-wide texture or its slice of an array, a multisampled
// eye being resolved into a single-sample depth first; and the device's before-present copy makes
// them. A graphics device that records the resolves and image copies stands in for the GPU (the
// copies themselves are checked on the driver by the OpenGL ES device's surface tests).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/VR/Tests/VRDeviceTestPlugin.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VREyeTextures.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
struct RegionCopy
{
    TextureID source;
    int sourceElement, x, y, width, height;
    TextureID destination;
    int destinationElement, destinationX, destinationY;
};

class CopyRecordingDevice : public GfxDeviceNull
{
public:
    void ResolveDepthIntoTexture(RenderSurfaceBase* /*color*/, RenderSurfaceBase* depth) override
    {
        resolvedInto.push_back(depth);
    }
    void CopyTextureRegion(TextureID source, int sourceElement, int /*sourceMip*/, int x, int y, int width, int height,
                           TextureID destination, int destinationElement, int /*destinationMip*/, int destinationX,
                           int destinationY) override
    {
        copies.push_back({source, sourceElement, x, y, width, height, destination, destinationElement, destinationX,
                          destinationY});
    }
    std::vector<RenderSurfaceBase*> resolvedInto;
    std::vector<RegionCopy> copies;
};

class VREyeDepthCopyTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        vrtests::ResetPlugin();
        previousGfx = GetGfxDevicePtr();
        SetGfxDevice(&gfx);
        // A device rendering every format, with depth textures, arrays and multisampling.
        for (uint32_t& bits : formats.formatCaps)
            bits = 0xFFFFFFFFu;
        savedOverride = RenderTexture::GetCapsOverride();
        caps = savedOverride != nullptr ? *savedOverride : GetRenderTextureCaps(GetGraphicsCaps());
        caps.formats = &formats;
        caps.maxRenderTextureSize = 4096;
        caps.npotRT = 2;
        caps.has2DArray = caps.hasMSAA = caps.hasDepthRenderTexture = caps.canSampleDepth = true;
        RenderTexture::SetCapsOverride(&caps);
    }
    void TearDown() override
    {
        for (RenderTexture* texture : made)
            DeleteObjectInternal(texture);
        SetCurrentVRDevice(nullptr);
        RenderTexture::SetCapsOverride(savedOverride);
        SetGfxDevice(previousGfx);
        std::vector<RegionCopy>().swap(gfx.copies);
        std::vector<RenderSurfaceBase*>().swap(gfx.resolvedInto);
        vrtests::ResetPlugin();
        EngineTest::TearDown();
    }
    RenderTexture* Make(int width, int height, int samples, int depthFormat, int dimension = kTexDim2D)
    {
        Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemRenderer,
                                               kCreateObjectDefault);
        auto* texture = static_cast<RenderTexture*>(object);
        RenderTextureDescriptor d;
        d.width = width;
        d.height = height;
        d.antiAliasing = samples;
        d.depthFormat = depthFormat;
        d.dimension = dimension;
        d.volumeDepth = dimension == kTexDim2DArray ? 2 : 1;
        texture->Reset();
        texture->SetDescriptor(d);
        texture->AwakeFromLoad(kAwakeAfterAddOrClone);
        EXPECT_TRUE(texture->Create());
        made.push_back(texture);
        return texture;
    }

    CopyRecordingDevice gfx;
    GfxDevice* previousGfx = nullptr;
    GraphicsCaps formats;
    RenderTextureCaps caps;
    const RenderTextureCaps* savedOverride = nullptr;
    std::vector<RenderTexture*> made;
};

TEST_F(VREyeDepthCopyTest, EachEyesDepthGoesIntoItsPartOrSlice)
{
    struct Case
    {
        const char* label;
        int32_t deviceKind;
        int samples;
        // Eye 1's destination: element and x.
        int element1, x1;
    };
    const Case cases[] = {
        {"double wide", kVRLayoutDoubleWide, 1, 0, 500},
        {"texture array", kVRLayoutArray, 1, 1, 0},
        {"double wide from multisampled eyes", kVRLayoutDoubleWide, 2, 0, 500},
        {"texture array from multisampled eyes", kVRLayoutArray, 2, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        gfx.copies.clear();
        gfx.resolvedInto.clear();
        RenderTexture* eyes[2] = {Make(500, 400, c.samples, kDepthFormat16), Make(500, 400, c.samples, kDepthFormat16)};
        RenderTexture* device = c.deviceKind == kVRLayoutDoubleWide
                                    ? Make(1000, 400, 1, kDepthFormat16)
                                    : Make(500, 400, 1, kDepthFormat16, kTexDim2DArray);
        ASSERT_NE(device->GetDepthTextureID(), kNoTextureID);
        VREyeCopyPlan plans[2];
        VRPlanEyeCopies(kVRLayoutSeparate, c.deviceKind, plans);
        RenderTexture* resolveTarget = nullptr;
        for (int eye = 0; eye < 2; ++eye)
            EXPECT_TRUE(VRCopyEyeDepth(*eyes[plans[eye].sourceTexture], *device, plans[eye], resolveTarget)) << eye;
        ASSERT_EQ(gfx.copies.size(), 2u);
        for (int eye = 0; eye < 2; ++eye)
        {
            const RegionCopy& copy = gfx.copies[size_t(eye)];
            EXPECT_EQ(copy.destination, device->GetDepthTextureID()) << eye;
            EXPECT_EQ(copy.destinationElement, eye == 1 ? c.element1 : 0) << eye;
            EXPECT_EQ(copy.destinationX, eye == 1 ? c.x1 : 0) << eye;
            EXPECT_EQ(copy.destinationY, 0);
            EXPECT_EQ(copy.x, 0);
            EXPECT_EQ(copy.width, 500);
            EXPECT_EQ(copy.height, 400);
            EXPECT_EQ(copy.sourceElement, 0);
        }
        if (c.samples > 1)
        {
            // Resolved whole into one single-sample depth texture, which each copy reads.
            ASSERT_NE(resolveTarget, nullptr);
            EXPECT_EQ(resolveTarget->GetDescriptor().antiAliasing, 1);
            EXPECT_EQ(resolveTarget->GetDescriptor().width, 500);
            EXPECT_EQ(resolveTarget->GetDescriptor().depthFormat, kDepthFormat16);
            EXPECT_EQ(gfx.resolvedInto,
                      (std::vector<RenderSurfaceBase*>{resolveTarget->GetDepthSurface(), resolveTarget->GetDepthSurface()}));
            EXPECT_EQ(gfx.copies[0].source, resolveTarget->GetTextureID());
            DeleteObjectInternal(resolveTarget);
        }
        else
        {
            EXPECT_EQ(resolveTarget, nullptr);
            EXPECT_TRUE(gfx.resolvedInto.empty());
            EXPECT_EQ(gfx.copies[0].source, eyes[0]->GetDepthTextureID());
            EXPECT_EQ(gfx.copies[1].source, eyes[1]->GetDepthTextureID());
        }
    }
}

TEST_F(VREyeDepthCopyTest, TexturesWithoutDepthCopyNothing)
{
    RenderTexture* withDepth = Make(500, 400, 1, kDepthFormat16);
    RenderTexture* withoutDepth = Make(500, 400, 1, kDepthFormatNone);
    VREyeCopyPlan plans[2];
    VRPlanEyeCopies(kVRLayoutSeparate, kVRLayoutSeparate, plans);
    RenderTexture* resolveTarget = nullptr;
    EXPECT_FALSE(VRCopyEyeDepth(*withoutDepth, *withDepth, plans[0], resolveTarget));
    EXPECT_FALSE(VRCopyEyeDepth(*withDepth, *withoutDepth, plans[0], resolveTarget));
    EXPECT_TRUE(gfx.copies.empty());
    EXPECT_EQ(resolveTarget, nullptr);
}

// The device before present: a headset taking only the double-wide layout and the depth buffer
// gets both eyes' depth next to each other; one that does not take depth gets none; a graphics
// device without image copies copies none and says so once.
TEST_F(VREyeDepthCopyTest, TheDeviceCopiesTheDepthOnlyForAHeadsetTakingIt)
{
    const VRDeviceDefinition definition = vrtests::MakeRecordingDefinition("depth");
    const int savedCopySupport = GetGraphicsCaps().copyTextureSupport;
    struct Case
    {
        const char* label;
        bool takesDepth;
        int copySupport;
        bool copied;
    };
    const Case cases[] = {{"takes depth", true, 31, true},
                          {"no depth", false, 31, false},
                          {"no image copies", true, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const bool takesDepth = c.takesDepth;
        GetGraphicsCaps().copyTextureSupport = c.copySupport;
        gfx.copies.clear();
        LogCapture log;
        vrtests::Plugin().textureCount = 1;
        vrtests::Plugin().layouts = kVRLayoutDoubleWide;
        vrtests::Plugin().depthFormat = 2;
        vrtests::Plugin().textureFlags = takesDepth ? kVREyeFlagDeviceDepth : 0;
        VRDevice device(&definition);
        ASSERT_TRUE(device.Initialize(true));
        ASSERT_TRUE(device.IsActive());
        const VREyeTextureSet* set = device.GetEyeTextureSet();
        ASSERT_NE(set, nullptr);
        ASSERT_TRUE(set->intermediateInUse);
        const VREyeTargetPair* pair = set->CurrentDevicePair();
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(device.UsesDeviceDepth(), takesDepth);
        device.BeforePresent();
        device.BeforePresent();
        EXPECT_EQ(log.Count("cannot copy the eyes' depth"), c.takesDepth && !c.copied ? 1u : 0u);
        if (c.copied)
        {
            ASSERT_EQ(gfx.copies.size(), 4u) << "two eyes in each of two frames";
            EXPECT_EQ(gfx.copies[0].destination, pair->textures[0]->GetDepthTextureID());
            EXPECT_EQ(gfx.copies[0].destinationX, 0);
            EXPECT_EQ(gfx.copies[1].destinationX, 500);
        }
        else
        {
            EXPECT_TRUE(gfx.copies.empty());
        }
        device.Shutdown();
    }
    GetGraphicsCaps().copyTextureSupport = savedCopySupport;
}
} // namespace
