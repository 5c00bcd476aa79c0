// The depth copies into a VR device's own textures, for a device taking the depth buffer: each eye's
// depth region goes into its part of a double-wide texture or its slice of an array, a multisampled
// eye being resolved into a single-sample depth first; and the device's before-present copy makes
// them. A graphics device that records the resolves and image copies stands in for the GPU (the
// copies themselves are checked on the driver by the OpenGL ES device's surface tests).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/CameraStack.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/VR/Tests/VRDeviceTestPlugin.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VREyeTextures.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// One CopyTextureRegion call as the recording device saw it. The mip arguments are dropped, so a
// test can check textures, elements, offsets and size but not mip levels.
struct RegionCopy
{
    TextureID source;
    int sourceElement, x, y, width, height;
    TextureID destination;
    int destinationElement, destinationX, destinationY;
};

// Each override appends its arguments to a list and does no graphics work; the rest of the
// behaviour comes from GfxDeviceNull. The order of calls is kept within a list but not between
// lists, so a test can tell the first copy from the second, but not whether a resolve came before
// a copy.
class CopyRecordingDevice : public GfxDeviceNull
{
public:
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override
    {
        colorResolves.emplace_back(source, destination);
    }
    // Pairs of source and destination, in call order. These are raw pointers into surfaces owned
    // elsewhere, so they serve for comparing identities and should not be followed once the
    // textures are gone.
    std::vector<std::pair<RenderSurfaceBase*, RenderSurfaceBase*>> colorResolves;
    // The colour surface is ignored, because the tests need just the depth surface that received
    // the resolve.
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

// Installs the recording device and a permissive set of render texture capabilities around each
// test, then puts the earlier ones back. Tests change the members of caps directly to take a
// capability away, which works because the override points at this object.
class VREyeDepthCopyTest : public enginetests::EngineTest
{
protected:
    // The recording device goes in before any texture is made, so that textures and VR devices
    // created by a test use it. The plug-in is reset first, since its settings are shared state
    // that a former test may have changed.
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
        // Starts from the override in force if there is one, and otherwise from what the graphics
        // device reports, so fields not set below keep plausible values.
        caps = savedOverride != nullptr ? *savedOverride : GetRenderTextureCaps(GetGraphicsCaps());
        // The capabilities hold a pointer to the format table, so formats has to live as long as
        // the override. Both are fixture members, and TearDown removes the override before they
        // are destroyed.
        caps.formats = &formats;
        caps.maxRenderTextureSize = 4096;
        caps.npotRT = 2;
        caps.has2DArray = caps.hasMSAA = caps.hasDepthRenderTexture = caps.canSampleDepth = true;
        RenderTexture::SetCapsOverride(&caps);
    }
    // Undoes SetUp with the textures first: they are deleted while the device and capabilities
    // they were created with are still installed. The current VR device is cleared here too, for a
    // test that stopped at a failed assertion before clearing it itself.
    void TearDown() override
    {
        for (RenderTexture* texture : made)
            DeleteObjectInternal(texture);
        SetCurrentVRDevice(nullptr);
        RenderTexture::SetCapsOverride(savedOverride);
        SetGfxDevice(previousGfx);
        // Swapping with an empty temporary frees the vector's memory at once, where clear() would
        // keep the capacity until the fixture is destroyed.
        std::vector<RegionCopy>().swap(gfx.copies);
        std::vector<RenderSurfaceBase*>().swap(gfx.resolvedInto);
        std::vector<std::pair<RenderSurfaceBase*, RenderSurfaceBase*>>().swap(gfx.colorResolves);
        vrtests::ResetPlugin();
        EngineTest::TearDown();
    }
    // Builds and creates a render texture owned by the fixture: it goes into made and TearDown
    // deletes it, so callers must not. An array gets two slices, one for each eye, and other
    // dimensions get a depth of 1. A failed Create is reported without stopping, so the texture is
    // returned and listed for deletion either way.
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

    // The installed device is this member, so previousGfx must be put back before the fixture goes
    // away.
    CopyRecordingDevice gfx;
    GfxDevice* previousGfx = nullptr;
    GraphicsCaps formats;
    RenderTextureCaps caps;
    const RenderTextureCaps* savedOverride = nullptr;
    std::vector<RenderTexture*> made;
};

// Runs the copies for both device layouts, from single-sample and from two-sample eyes. The eyes
// are two separate 500x400 textures in each case, so the source element stays 0 and the
// destination alone depends on the layout.
TEST_F(VREyeDepthCopyTest, EachEyesDepthGoesIntoItsPartOrSlice)
{
    struct Case
    {
        const char* label;
        int32_t deviceKind;
        // Sample count of the eye textures; the device texture has one sample in each case. A
        // count of 2 is what sends the depth through the resolve target.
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
        // The checks below index the lists from 0, so records of the former case have to go first.
        gfx.copies.clear();
        gfx.resolvedInto.clear();
        RenderTexture* eyes[2] = {Make(500, 400, c.samples, kDepthFormat16), Make(500, 400, c.samples, kDepthFormat16)};
        RenderTexture* device = c.deviceKind == kVRLayoutDoubleWide
                                    ? Make(1000, 400, 1, kDepthFormat16)
                                    : Make(500, 400, 1, kDepthFormat16, kTexDim2DArray);
        ASSERT_NE(device->GetDepthTextureID(), kNoTextureID);
        VREyeCopyPlan plans[2];
        VRPlanEyeCopies(kVRLayoutSeparate, c.deviceKind, plans);
        // Passed by reference and kept across both eyes: the first multisampled copy fills it in
        // and the second uses the same texture again. With single-sample eyes it stays null.
        RenderTexture* resolveTarget = nullptr;
        for (int eye = 0; eye < 2; ++eye)
            EXPECT_TRUE(VRCopyEyeDepth(*eyes[plans[eye].sourceTexture], *device, plans[eye], resolveTarget)) << eye;
        // Must stop the test on failure, because the loop below reads entries 0 and 1.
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
            // The same surface is expected twice, since both eyes share one resolve target. The
            // second resolve replaces the first eye's depth, so each eye has to be copied out
            // before the next one is resolved.
            EXPECT_EQ(gfx.resolvedInto,
                      (std::vector<RenderSurfaceBase*>{resolveTarget->GetDepthSurface(), resolveTarget->GetDepthSurface()}));
            // The resolve target is read through its main texture ID, whereas single-sample eyes
            // are read through their depth texture ID, as the other branch checks.
            EXPECT_EQ(gfx.copies[0].source, resolveTarget->GetTextureID());
            // This texture was made by the copy and not by Make, so it is not in the fixture's
            // list and has to be deleted here.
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

// Depth is missing once on the source and once on the destination. Either way the copy answers
// false, records nothing and leaves the resolve target null.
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
    // The graphics capabilities are global and this test does not use StereoSetUp, so it keeps the
    // one value it changes and writes it back after the loop.
    const int savedCopySupport = GetGraphicsCaps().copyTextureSupport;
    struct Case
    {
        const char* label;
        bool takesDepth;
        int copySupport;
        bool copied;
    };
    // The last two cases both end without copies but for different reasons: a device that does not
    // ask for depth stays silent, while one that asks and cannot be served logs a message.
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
        // The plug-in's settings are in place before Initialize, whose eye textures depend on
        // them. They carry over from case to case, so each field that varies is written again on
        // every pass.
        vrtests::Plugin().textureCount = 1;
        vrtests::Plugin().layouts = kVRLayoutDoubleWide;
        vrtests::Plugin().depthFormat = 2;
        vrtests::Plugin().textureFlags = takesDepth ? kVREyeFlagDeviceDepth : 0;
        VRDevice device(&definition);
        ASSERT_TRUE(device.Initialize(true));
        ASSERT_TRUE(device.IsActive());
        const VREyeTextureSet* set = device.GetEyeTextureSet();
        ASSERT_NE(set, nullptr);
        // The depth copied before present goes from the intermediate eyes to the device pair, so
        // the test needs the cameras to be drawing into the intermediate pair.
        ASSERT_TRUE(set->intermediateInUse);
        const VREyeTargetPair* pair = set->CurrentDevicePair();
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(device.UsesDeviceDepth(), takesDepth);
        device.BeforePresent();
        // The second call stands for a second frame. It raises the expected copies to 2 eyes x 2
        // frames = 4, and shows that the message about missing copies is logged once and not per
        // frame.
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

// The stereo path and graphics capabilities of one case, put back at the end of the scope.
class StereoSetUp
{
public:
    // The capabilities are copied in the initializer list, before the body changes them. Both
    // capability bits for instanced stereo are set together, so a case has either the pair or
    // neither.
    StereoSetUp(PlayerSettings* settings, int32_t path, bool instancedStereo)
        : m_SavedCaps(GetGraphicsCaps()), m_Settings(settings)
    {
        m_Settings->m_StereoRenderingPath = path;
        SetManagerInContext(kManagerPlayerSettings, m_Settings);
        GetGraphicsCaps().hasInstancing = instancedStereo;
        GetGraphicsCaps().hasRenderTargetArrayIndexFromAnyShader = instancedStereo;
    }
    // The whole capability struct is put back, so other fields a test changes inside the scope,
    // such as copyTextureSupport or uvStartsAtBottom, are undone as well. The settings manager is
    // set to null and not to an earlier one.
    ~StereoSetUp()
    {
        SetManagerInContext(kManagerPlayerSettings, nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    // A copy would run the destructor a second time and restore the global state too early.
    StereoSetUp(const StereoSetUp&) = delete;
    StereoSetUp& operator=(const StereoSetUp&) = delete;

private:
    GraphicsCaps m_SavedCaps;
    PlayerSettings* m_Settings = nullptr;
};

// A stereo stack covering the full viewport, with multisampling as the one thing the tests vary.
CameraStack StereoStack(bool msaa)
{
    CameraStack stack;
    stack.key.viewport = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    stack.key.stereo = true;
    stack.msaa = msaa;
    return stack;
}

// A multisampled stereo stack draws into the eye textures when the graphics device multisamples
// their kind of texture, and into its own eye textures otherwise; without multisampling, always
// into the eyes.
TEST_F(VREyeDepthCopyTest, AMultisampledStackTakesItsOwnEyesWhereTheEyesCannotBeMultisampled)
{
    struct Case
    {
        const char* label;
        int32_t path;
        int32_t layouts;
        bool msaa, msaaTextures, msaaArrays;
        int32_t dimension;
        CameraStackTargetType expected;
    };
    // The two multisampling capabilities are set to opposite values in the cases that expect an
    // intermediate. With arrays, plain textures can be multisampled and arrays cannot; with
    // separate eyes it is the reverse. A check of the wrong capability would therefore choose the
    // direct target and fail.
    const Case cases[] = {
        {"array, no multisampled arrays", 2, kVRLayoutArray, true, true, false, kTexDim2DArray,
         CameraStackTargetType::kStereoMSAAIntermediate},
        {"array, multisampled arrays", 2, kVRLayoutArray, true, true, true, kTexDim2DArray,
         CameraStackTargetType::kStereoDirect},
        {"array, stack not multisampled", 2, kVRLayoutArray, false, true, false, kTexDim2DArray,
         CameraStackTargetType::kStereoDirect},
        {"separate, multisampled textures", 0, kVRLayoutSeparate, true, true, false, kTexDim2D,
         CameraStackTargetType::kStereoDirect},
        {"separate, no multisampled textures", 0, kVRLayoutSeparate, true, false, true, kTexDim2D,
         CameraStackTargetType::kStereoMSAAIntermediate},
    };
    const VRDeviceDefinition definition = vrtests::MakeRecordingDefinition("stack");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        StereoSetUp stereo(NewManagerObject<PlayerSettings>(), c.path, true);
        // The override points at caps, so these writes take effect at once. They come before
        // Initialize so that the eye textures and the stack see the same capabilities.
        caps.hasMSAA = c.msaaTextures;
        caps.hasMSAA2DArray = c.msaaArrays;
        vrtests::Plugin().textureCount = 1;
        vrtests::Plugin().layouts = c.layouts;
        VRDevice device(&definition);
        ASSERT_TRUE(device.Initialize(true));
        // The device is a local of the loop body, so the global pointer to it is cleared again
        // before Shutdown and before the object goes out of scope.
        SetCurrentVRDevice(&device);
        RenderTextureDescriptor eye;
        ASSERT_TRUE(device.GetEyeTextureDescriptor(eye));
        EXPECT_EQ(eye.dimension, c.dimension);
        CameraStackState state;
        CameraStackStateInit(state);
        // The last argument marks the first stack; the later state below passes false and expects
        // the plain intermediate whatever the case says about multisampling.
        CameraStackStateBegin(state, StereoStack(c.msaa), true);
        EXPECT_EQ(state.targetType, c.expected);
        // A stack after the first keeps what the first drew: always the plain intermediate.
        CameraStackState later;
        CameraStackStateInit(later);
        CameraStackStateBegin(later, StereoStack(c.msaa), false);
        EXPECT_EQ(later.targetType, CameraStackTargetType::kStereoIntermediate);
        SetCurrentVRDevice(nullptr);
        device.Shutdown();
    }
}

// The stack's own eyes are described like the device's eye textures, marked bottom-origin where the
// graphics device or the eye texture is, with the depth bound as a texture for a device taking it.
TEST_F(VREyeDepthCopyTest, TheStacksOwnEyesFollowTheEyeTexturesAndTheDevicesDepth)
{
    struct Case
    {
        const char* label;
        int32_t textureFlags;
        bool uvStartsAtBottom;
        uint32_t flags;
    };
    // The expected flags differ by single bits from the 0x106 of the first case. A bottom origin,
    // from the graphics device or from the eye texture, adds 0x80 and gives 0x186; a device taking
    // depth adds 0x1000 and gives 0x1106.
    const Case cases[] = {
        {"top origin", 2, false, 0x106u},
        {"graphics device bottom origin", 2, true, 0x186u},
        {"eye texture bottom origin", 0, false, 0x186u},
        {"device takes depth", 2 | kVREyeFlagDeviceDepth, false, 0x1106u},
    };
    const VRDeviceDefinition definition = vrtests::MakeRecordingDefinition("stack");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        StereoSetUp stereo(NewManagerObject<PlayerSettings>(), 2, true);
        GetGraphicsCaps().uvStartsAtBottom = c.uvStartsAtBottom;
        // Without multisampled arrays the multisampled stack cannot draw into the eye textures,
        // which is what makes it describe eyes of its own.
        caps.hasMSAA2DArray = false;
        vrtests::Plugin().textureCount = 1;
        vrtests::Plugin().layouts = kVRLayoutArray;
        vrtests::Plugin().depthFormat = 2;
        vrtests::Plugin().textureFlags = c.textureFlags;
        VRDevice device(&definition);
        ASSERT_TRUE(device.Initialize(true));
        SetCurrentVRDevice(&device);
        RenderTextureDescriptor eye;
        ASSERT_TRUE(device.GetEyeTextureDescriptor(eye));
        CameraStackState state;
        CameraStackStateInit(state);
        CameraStackStateBegin(state, StereoStack(true), true);
        ASSERT_EQ(state.targetType, CameraStackTargetType::kStereoMSAAIntermediate);
        const RenderTextureDescriptor own = CameraStackStateStereoIntermediateDescriptor(state);
        EXPECT_EQ(own.flags, c.flags);
        // Size and VR usage are compared with the device's eye descriptor and not with constants,
        // as the two must agree for the result to be copied across afterwards.
        EXPECT_EQ(own.width, eye.width);
        EXPECT_EQ(own.height, eye.height);
        EXPECT_EQ(own.dimension, kTexDim2DArray);
        EXPECT_EQ(own.volumeDepth, 2);
        EXPECT_EQ(own.vrUsage, eye.vrUsage);
        SetCurrentVRDevice(nullptr);
        device.Shutdown();
    }
}

// After the stack: the eyes it drew go into the device's eye textures. An array stack the graphics
// device could not multisample has one sample and is copied slice by slice, its depth too for a
// device taking it; multisampled separate eyes are resolved, their depth resolved and copied.
TEST_F(VREyeDepthCopyTest, TheStacksOwnEyesGoIntoTheEyeTexturesAfterTheStack)
{
    const VRDeviceDefinition definition = vrtests::MakeRecordingDefinition("stack");
    {
        SCOPED_TRACE("array, one sample, through the stack's end");
        StereoSetUp stereo(NewManagerObject<PlayerSettings>(), 2, true);
        GetGraphicsCaps().copyTextureSupport = 31;
        // The manager is started before the stack begins and cleaned up after the state has
        // released its targets, so the stack's own eyes are gone by then.
        ASSERT_TRUE(InitRenderBufferManager());
        caps.hasMSAA2DArray = false;
        vrtests::Plugin().textureCount = 1;
        vrtests::Plugin().layouts = kVRLayoutArray;
        vrtests::Plugin().depthFormat = 2;
        vrtests::Plugin().textureFlags = kVREyeFlagDeviceDepth;
        VRDevice device(&definition);
        ASSERT_TRUE(device.Initialize(true));
        SetCurrentVRDevice(&device);
        RenderTexture* const eyeTexture = device.GetEyeTexture(0);
        ASSERT_NE(eyeTexture, nullptr);
        CameraStackState state;
        CameraStackStateInit(state);
        CameraStackStateBegin(state, StereoStack(true), true);
        ASSERT_EQ(state.targetType, CameraStackTargetType::kStereoMSAAIntermediate);
        RenderTexture* own = CameraStackStateGetCurrentTarget(state);
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, eyeTexture);
        EXPECT_EQ(own->GetDescriptor().dimension, kTexDim2DArray);
        ASSERT_NE(own->GetDepthSurface(), nullptr);
        EXPECT_EQ(own->GetDepthSurface()->samples, 1);
        EXPECT_EQ(CameraStackStateGetFinalTarget(state), own);
        // The final target is what the stack drew into, and the final destination is the device's
        // eye texture. They differ here because the stack has its own eyes, and ending the stack
        // bridges the two.
        EXPECT_EQ(CameraStackStateGetFinalDestination(state), eyeTexture);
        // Drops whatever was recorded during set-up, so the two copies counted next come from
        // ending the stack.
        gfx.copies.clear();
        CameraStackStateEndForVR(state);
        // Both recorded region copies are depth, slice 0 to slice 0 and slice 1 to slice 1. Colour
        // does not show up in this list, and the empty list of colour resolves confirms that
        // nothing was resolved.
        ASSERT_EQ(gfx.copies.size(), 2u);
        for (int slice = 0; slice < 2; ++slice)
        {
            const RegionCopy& copy = gfx.copies[size_t(slice)];
            EXPECT_EQ(copy.source, own->GetDepthTextureID());
            EXPECT_EQ(copy.sourceElement, slice);
            EXPECT_EQ(copy.destination, eyeTexture->GetDepthTextureID());
            EXPECT_EQ(copy.destinationElement, slice);
            EXPECT_EQ(copy.width, eyeTexture->GetDescriptor().width);
        }
        EXPECT_TRUE(gfx.colorResolves.empty());
        CameraStackStateReleaseBuiltins(state);
        CleanupRenderBufferManager();
        SetCurrentVRDevice(nullptr);
        device.Shutdown();
    }
    {
        SCOPED_TRACE("separate, two samples");
        StereoSetUp stereo(NewManagerObject<PlayerSettings>(), 0, false);
        // Has to be set again, because the StereoSetUp of the block above restored the
        // capabilities when its scope ended.
        GetGraphicsCaps().copyTextureSupport = 31;
        vrtests::Plugin().textureCount = 1;
        vrtests::Plugin().layouts = kVRLayoutSeparate;
        vrtests::Plugin().depthFormat = 2;
        vrtests::Plugin().textureFlags = kVREyeFlagDeviceDepth;
        VRDevice device(&definition);
        ASSERT_TRUE(device.Initialize(true));
        RenderTexture* const targets[2] = {device.GetEyeTexture(0), device.GetEyeTexture(1)};
        ASSERT_NE(targets[0], nullptr);
        ASSERT_NE(targets[1], nullptr);
        ASSERT_NE(targets[0], targets[1]);
        const int width = targets[0]->GetDescriptor().width;
        const int height = targets[0]->GetDescriptor().height;
        RenderTexture* const eyes[2] = {Make(width, height, 2, kDepthFormat24), Make(width, height, 2, kDepthFormat24)};
        // The resolve path depends on the eyes really having two samples, so this is checked
        // before relying on it.
        ASSERT_EQ(eyes[0]->GetColorSurface()->samples, 2);
        gfx.copies.clear();
        gfx.resolvedInto.clear();
        gfx.colorResolves.clear();
        // The answer combines one flag for the colour resolves and one for the depth copies; both
        // are expected because the device takes depth and image copies are available.
        EXPECT_EQ(device.ResolveStackEyesInto(eyes), kVRStackEyesResolved | kVRStackEyesDepthCopied);
        // The first two are the eyes' resolves; switching targets for the depth resolves may add
        // the render-target switch's own.
        ASSERT_GE(gfx.colorResolves.size(), 2u);
        for (int e = 0; e < 2; ++e)
        {
            EXPECT_EQ(gfx.colorResolves[size_t(e)].first, eyes[e]->GetColorSurface()) << e;
            // An eye texture with a separate resolved surface receives the resolve there;
            // otherwise its colour surface is the destination.
            RenderSurfaceBase* into = targets[e]->GetResolvedColorSurface() != nullptr
                                          ? targets[e]->GetResolvedColorSurface()
                                          : targets[e]->GetColorSurface();
            EXPECT_EQ(gfx.colorResolves[size_t(e)].second, into) << e;
        }
        ASSERT_EQ(gfx.resolvedInto.size(), 2u);
        ASSERT_EQ(gfx.copies.size(), 2u);
        EXPECT_EQ(gfx.copies[0].destination, targets[0]->GetDepthTextureID());
        EXPECT_EQ(gfx.copies[1].destination, targets[1]->GetDepthTextureID());
        EXPECT_EQ(gfx.copies[1].destinationElement, 0);
        device.Shutdown();
    }
    {
        SCOPED_TRACE("no device textures: nothing");
        // This device is never initialized, so it has no eye textures to copy into. The answer is
        // 0 even though the second eye is null.
        VRDevice device(&definition);
        RenderTexture* const eyes[2] = {Make(64, 64, 1, kDepthFormat24), nullptr};
        gfx.copies.clear();
        EXPECT_EQ(device.ResolveStackEyesInto(eyes), 0);
        EXPECT_TRUE(gfx.copies.empty());
    }
}
} // namespace

// The device's eye textures handed to the plug-in: a surface of a device pair is found with its
// swap-chain index and eye, remembered as the eye's colour or depth surface and passed on with its
// kind and the pair's layout; a surface of no eye texture, or a set without the entry, passes
// nothing. A remembered surface goes on again through the stored-surface entry.
TEST_F(VREyeDepthCopyTest, AnEyeTexturesSurfaceIsSubmittedWithItsPairsIndexAndEye)
{
    const VRDeviceDefinition definition = vrtests::MakeRecordingDefinition("submit");
    struct Case
    {
        const char* label;
        int32_t layouts;
        int32_t textureFlags;
        int32_t wantedFlag;
    };
    // The wanted flag is the reverse of bit 0 of the texture flags: clear gives 1, set gives 0.
    const Case cases[] = {
        {"separate", kVRLayoutSeparate, 0, 1},
        {"separate, flipped submits", kVRLayoutSeparate, 1, 0},
        {"texture array", kVRLayoutArray, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        StereoSetUp stereo(NewManagerObject<PlayerSettings>(), c.layouts == kVRLayoutArray ? 2 : 0,
                           c.layouts == kVRLayoutArray);
        caps.hasMSAA2DArray = false;
        // Two entries let the test submit from entry 1, so that a swap-chain index wrongly left at
        // 0 would show.
        vrtests::Plugin().textureCount = 2;
        vrtests::Plugin().layouts = c.layouts;
        vrtests::Plugin().depthFormat = 2;
        vrtests::Plugin().textureFlags = c.textureFlags;
        VRDevice device(&definition);
        ASSERT_TRUE(device.Initialize(true));
        const VREyeTextureSet* set = device.GetEyeTextureSet();
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->entries.size(), 2u);
        // Flag bit 0 also keeps the cameras out of the device's textures: they draw into the
        // intermediate pair, and the device pairs are still what is submitted.
        EXPECT_EQ(set->intermediateInUse, (c.textureFlags & 1) != 0);
        // Empties the record of calls made while initializing, so the later lists hold submissions
        // alone.
        vrtests::TakeCalls();

        const bool array = c.layouts == kVRLayoutArray;
        // An array pair keeps both eyes in texture 0, so its surface counts as eye 0. With
        // separate textures, the second texture gives eye 1.
        RenderTexture* texture = set->entries[1].textures[array ? 0 : 1];
        ASSERT_NE(texture, nullptr);
        RenderSurfaceBase* color = texture->GetColorSurface();
        RenderSurfaceBase* depth = texture->GetDepthSurface();
        ASSERT_NE(color, nullptr);
        ASSERT_NE(depth, nullptr);
        // Starts at a value no case expects, so the check proves that the call wrote it.
        int32_t flag = -1;
        int32_t extra = 0;
        EXPECT_EQ(device.SubmitEyeTexture(9, color, &flag, &extra), 1);
        EXPECT_EQ(flag, c.wantedFlag);
        EXPECT_EQ(extra, 77);
        // Both output pointers may be null.
        EXPECT_EQ(device.SubmitEyeTexture(9, depth, nullptr, nullptr), 1);
        const int32_t eye = array ? 0 : 1;
        // Eye, swap-chain index, the 9 passed in, then the layout. For separate eyes the text
        // begins "1 1 9", and for an array "0 1 9". The kind that follows is 0 for colour and 2
        // for depth with separate eyes, but 1 for both with an array.
        const std::string where = std::to_string(eye) + " 1 9 " + std::to_string(c.layouts);
        const std::string size = "500x400";
        EXPECT_EQ(vrtests::TakeCalls("submit"),
                  (std::vector<std::string>{"submit eye " + where + " kind " + (array ? "1 " : "0 ") + size,
                                            "submit eye " + where + " kind " + (array ? "1 " : "2 ") + size}));
        EXPECT_EQ(set->entries[1].submittedColor[eye], color);
        EXPECT_EQ(set->entries[1].submittedDepth[eye], depth);
        // The other entry must stay untouched, or a stored surface could later be found under the
        // wrong index.
        EXPECT_EQ(set->entries[0].submittedColor[0], nullptr);

        // The stored surfaces go on with their colour flag; the answer is the entry's.
        EXPECT_TRUE(device.SubmitStoredSurface(0, color));
        EXPECT_TRUE(device.SubmitStoredSurface(0, depth));
        // The third call below still reaches the plug-in with the same arguments, and just its
        // answer changes. The answer is set back to 1 afterwards, as the plug-in is not reset
        // between cases.
        vrtests::Plugin().submitAnswer = 0;
        EXPECT_FALSE(device.SubmitStoredSurface(0, color));
        EXPECT_EQ(vrtests::TakeCalls("submit"),
                  (std::vector<std::string>{"submit stored " + std::to_string(eye) + " 1 1",
                                            "submit stored " + std::to_string(eye) + " 1 0",
                                            "submit stored " + std::to_string(eye) + " 1 1"}));
        vrtests::Plugin().submitAnswer = 1;

        // A surface of no eye texture is neither submitted nor stored.
        RenderTexture* other = Make(500, 400, 1, kDepthFormat16);
        flag = -1;
        EXPECT_EQ(device.SubmitEyeTexture(9, other->GetColorSurface(), &flag, nullptr), 0);
        EXPECT_EQ(flag, -1);
        EXPECT_FALSE(device.SubmitStoredSurface(0, other->GetColorSurface()));
        // A surface found without the entry is remembered, answers 0 and calls nothing.
        RenderSurfaceBase* first = set->entries[0].textures[0]->GetColorSurface();
        // Removes the entry from this device's own block. The plug-in's answer is 1 again by now,
        // so the 0 expected next can come from the missing entry alone.
        device.GetBlock().submitEyeTexture = nullptr;
        EXPECT_EQ(device.SubmitEyeTexture(9, first, &flag, nullptr), 0);
        EXPECT_EQ(set->entries[0].submittedColor[0], first);
        EXPECT_TRUE(vrtests::TakeCalls("submit").empty());
        device.Shutdown();
        // After Shutdown the device has no eye textures to search, so a surface it accepted before
        // is refused by both calls.
        EXPECT_EQ(device.SubmitEyeTexture(9, color, nullptr, nullptr), 0);
        EXPECT_FALSE(device.SubmitStoredSurface(0, color));
    }
}
