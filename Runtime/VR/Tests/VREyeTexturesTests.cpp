// The VR device's eye textures: the stereo mode and layout choice with its line printed once per
// pair, the depth map, the pairs made per texture set with their names, sizes and kinds, the
// intermediate pair when the device cannot take the requested layout, the render-scale clamps and
// the halving retry with its messages, the frame selection, the descriptor, release at deactivation.
// Headless: without a graphics device the textures are made as objects and not on a GPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/VR/Tests/VRDeviceTestPlugin.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VREyeTextures.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
using vrtests::Plugin;

// Null slots are skipped, so a layout that shares one texture between the eyes gives a list of one
// name. Comparing the whole list therefore checks the number of textures as well as their names
// and their order.
std::vector<std::string> Names(const VREyeTargetPair& pair)
{
    std::vector<std::string> names;
    for (RenderTexture* texture : pair.textures)
        if (texture != nullptr)
            names.push_back(texture->GetName());
    return names;
}

// Each test runs against process-wide state: the plug-in's settings, the graphics device pointer,
// the graphics capabilities, the render-texture capability override and the player settings. SetUp
// keeps the old values and puts its own in place, and TearDown puts the old ones back, so a new
// global changed by a test needs a line in both.
class VREyeTexturesTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        vrtests::ResetPlugin();
        // Two texture sets and the full layout mask (1 + 2 + 4 = 7) are the starting point. Tests
        // change these before Initialize, because that is when the device takes the plug-in's
        // answers.
        Plugin().textureCount = 2;
        Plugin().layouts = 7;
        definition = vrtests::MakeRecordingDefinition("eyes");
        previousGfx = GetGfxDevicePtr();
        SetGfxDevice(nullptr);
        // A copy by value, since GetGraphicsCaps hands out the shared record itself and tests
        // write into it, as with singlePassStereo = 1.
        savedCaps = GetGraphicsCaps();
        savedOverride = RenderTexture::GetCapsOverride();
        // An override must already be installed at this point, because it is dereferenced here.
        // The copy starts from its values, so a test has to set just the capability it is about.
        caps = *savedOverride;
        // The override is a pointer to the fixture's member, so a test can change
        // caps.maxRenderTextureSize or caps.hasMSAA later, even between two frames, without
        // installing it again.
        RenderTexture::SetCapsOverride(&caps);
        player = NewManagerObject<PlayerSettings>();
        SetManagerInContext(kManagerPlayerSettings, player);
    }
    void TearDown() override
    {
        // The current device goes first, while the settings and capabilities the test ran with are
        // still in place.
        SetCurrentVRDevice(nullptr);
        SetManagerInContext(kManagerPlayerSettings, nullptr);
        GetGraphicsCaps() = savedCaps;
        // Must happen before the fixture is destroyed, or the global override would go on pointing
        // at its caps member.
        RenderTexture::SetCapsOverride(savedOverride);
        SetGfxDevice(previousGfx);
        vrtests::ResetPlugin();
        EngineTest::TearDown();
    }
    // The path is read when textures are built, so call this before Initialize, or before
    // RequestTextureRebuild and the FrameEnd that follows it. A failed ASSERT leaves this helper
    // but not the test that called it.
    void SetStereoPath(int32_t path)
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        ASSERT_NE(settings, nullptr);
        settings->m_StereoRenderingPath = path;
    }

    // VRDevice is given the address of this member. The devices are locals of the test bodies, so
    // they are gone before it is.
    VRDeviceDefinition definition{};
    GfxDevice* previousGfx = nullptr;
    GraphicsCaps savedCaps;
    const RenderTextureCaps* savedOverride = nullptr;
    RenderTextureCaps caps;
    PlayerSettings* player = nullptr;
};

// ChooseVRStereoMode gets everything it looks at as arguments, so this suite needs no fixture and
// touches no global state.
TEST(VREyeTextureChoice, StereoModeAndLayoutFollowThePathAndTheCapabilities)
{
    RenderTextureCaps rt;
    rt.hasMSAA = true;
    // With multisampled arrays unavailable the table can tell two array cases apart: the array
    // picked for instancing keeps multisampleAllowed, while the array picked for multiview by flag
    // 4 loses it.
    rt.hasMSAA2DArray = false;
    const struct
    {
        // 0 asks for multi-pass, 1 for single-pass and 2 for instancing. The row with path 5 shows
        // that an unknown path is treated as multi-pass, even on a device that could do better.
        int32_t path;
        bool instancing;
        bool layerFromVertexStage;
        // For path 1 a value other than 0 comes back as the mode itself: 1 gives 1, 3 gives 3, and
        // the unlisted 9 gives 9 with the frame-buffer layout. For path 0 it is ignored.
        int32_t singlePass;
        // Value 4 matters together with single-pass value 3, where it turns separate textures into
        // an array. With single-pass value 0 it changes nothing.
        int32_t flags;
        int32_t mode;
        int32_t layout;
        bool msaa;
    } cases[] = {
        {0, true, true, 1, 0, 0, kVRLayoutSeparate, true},      {2, true, true, 0, 0, 2, kVRLayoutArray, true},
        {2, false, true, 0, 0, 0, kVRLayoutSeparate, true},     {1, false, false, 1, 0, 1, kVRLayoutDoubleWide, true},
        {1, false, false, 3, 4, 3, kVRLayoutArray, false},      {1, false, false, 3, 0, 3, kVRLayoutSeparate, true},
        {1, false, false, 9, 0, 9, kVRLayoutFrameBuffer, true}, {5, true, true, 1, 0, 0, kVRLayoutSeparate, true},
        // Single pass asked of a device without single-pass stereo (OpenGL ES on Mesa reports 0):
        // separate textures drawn one eye at a time.
        {1, false, false, 0, 0, 0, kVRLayoutSeparate, true},    {1, true, true, 0, 4, 0, kVRLayoutSeparate, true},
        // Instancing without a vertex stage choosing the slice (OpenGL ES on Mesa): no instanced
        // stereo, the eyes are drawn one by one into separate textures.
        {2, true, false, 0, 0, 0, kVRLayoutSeparate, true},
    };
    for (const auto& c : cases)
    {
        // Made anew for each row, so a capability set by one row cannot leak into the next.
        GraphicsCaps gfx;
        gfx.hasInstancing = c.instancing;
        gfx.hasRenderTargetArrayIndexFromAnyShader = c.layerFromVertexStage;
        gfx.singlePassStereo = c.singlePass;
        const VRStereoChoice choice = ChooseVRStereoMode(c.path, gfx, rt, c.flags);
        // The message gives the path and the single-pass value. Two rows share (1, 3) and two
        // share (1, 0), so there the flags have to be told from the expected values.
        EXPECT_EQ(choice.mode, c.mode) << c.path << " " << c.singlePass;
        EXPECT_EQ(choice.layout, c.layout) << c.path << " " << c.singlePass;
        EXPECT_EQ(choice.multisampleAllowed, c.msaa) << c.path << " " << c.singlePass;
    }
    EXPECT_STREQ(VRStereoModeName(0), "multi-pass");
    EXPECT_STREQ(VRStereoModeName(1), "single-pass");
    EXPECT_STREQ(VRStereoModeName(2), "single-pass instancing");
    EXPECT_STREQ(VRStereoModeName(3), "multiview");
    EXPECT_STREQ(VRStereoModeName(4), "unknown");
    EXPECT_STREQ(VRLayoutName(0), "frame buffer");
    EXPECT_STREQ(VRLayoutName(1), "separate");
    EXPECT_STREQ(VRLayoutName(2), "double wide");
    EXPECT_STREQ(VRLayoutName(4), "texture array");
    // Layouts are single bits, so 3 is separate and double wide together and has no name of its
    // own. Modes are plain numbers, and 4 is the first one past the end.
    EXPECT_STREQ(VRLayoutName(3), "unknown");
}

TEST(VREyeTextureChoice, DepthMapAndLayoutWithinTheSupportedMask)
{
    // Device values 0 and 1 both give 2, and the rest of the scale runs downwards: 2 gives 1 and 3
    // gives 0. Values outside 0 to 3, negative ones included, give -1, which stands apart from the
    // valid answer 0.
    const int32_t depth[][2] = {{0, 2}, {1, 2}, {2, 1}, {3, 0}, {4, -1}, {7, -1}, {-1, -1}};
    for (const auto& d : depth)
        EXPECT_EQ(VRDepthFormatFromDevice(d[0]), d[1]) << d[0];
    // The columns are the wanted layout, the supported mask and the answer. A wanted layout in the
    // mask is kept (2 within 7). Otherwise separate is taken if it is there (4 within 3 gives 1).
    // Failing that the mask itself comes back, so 1 within 6 gives 6, which is two bits and not
    // one layout, and an empty mask gives 0.
    const int32_t layouts[][3] = {{2, 7, 2}, {2, 1, 1}, {4, 3, 1}, {4, 2, 2}, {1, 6, 6}, {1, 0, 0}};
    for (const auto& l : layouts)
        EXPECT_EQ(VRChooseLayout(l[0], l[1]), l[2]) << l[0] << " within " << l[1];
}

TEST_F(VREyeTexturesTest, ActivationMakesOneSeparatePairPerTextureSetAndSelectsByFrame)
{
    // The capture has to exist before Initialize, which is where the textures are built and the
    // layout is printed.
    LogCapture log;
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    ASSERT_TRUE(device.IsActive());
    EXPECT_EQ(log.Count("Created eye textures with a \"separate\" layout.  The \"multi-pass\" stereo mode will be "
                        "used."),
              1u);
    const VREyeTextureSet* set = device.GetEyeTextureSet();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->entries.size(), 2u);
    EXPECT_FALSE(set->intermediateInUse);
    EXPECT_EQ(Names(set->entries[0]), (std::vector<std::string>{"RTDeviceEyeTextureLeft0", "RTDeviceEyeTextureRight0"}));
    EXPECT_EQ(Names(set->entries[1]), (std::vector<std::string>{"RTDeviceEyeTextureLeft1", "RTDeviceEyeTextureRight1"}));
    for (const VREyeTargetPair& pair : set->entries)
    {
        // The eye size is 500 by 400 and the scale is 1 here, so each separate texture has the
        // plain eye size. A vrUsage of 1 marks a texture for one eye; the double-wide test expects
        // 2.
        EXPECT_EQ(pair.kind, kVRLayoutSeparate);
        for (RenderTexture* texture : pair.textures)
        {
            const RenderTextureDescriptor& d = texture->GetDescriptor();
            EXPECT_EQ(d.width, 500);
            EXPECT_EQ(d.height, 400);
            EXPECT_EQ(d.vrUsage, 1);
            EXPECT_EQ(d.depthFormat, kDepthFormat24);
            EXPECT_NE(d.flags & kRTFlagEyeTexture, 0u);
            EXPECT_EQ(texture->GetHideFlags(), 61u);
        }
    }
    // Frame 0 draws into set 0; the frame end of frame 1 selects set 1, the next frame set 0 again.
    EXPECT_EQ(device.GetEyeTexture(0), set->entries[0].textures[0]);
    EXPECT_EQ(device.GetEyeTexture(1), set->entries[0].textures[1]);
    // The frame index belongs to the block shared with the plug-in, and the test plays the
    // plug-in's part by writing it. FrameEnd picks the set by remainder: 1 % 2 = 1, then 2 % 2 =
    // 0.
    device.GetBlock().frameIndex = 1;
    device.FrameEnd();
    EXPECT_EQ(device.GetEyeTexture(1), set->entries[1].textures[1]);
    device.GetBlock().frameIndex = 2;
    device.FrameEnd();
    EXPECT_EQ(device.GetEyeTexture(0), set->entries[0].textures[0]);
    EXPECT_FALSE(device.UsesSharedEyeTexture());
    EXPECT_EQ(device.GetTextureDimension(), 2);

    // A rebuild request keeps the pair of names and prints no second layout line.
    device.RequestTextureRebuild();
    // RequestTextureRebuild just marks the wish and FrameEnd carries it out. The set is fetched
    // again afterwards, because the pointer taken before the rebuild must not be relied on.
    device.FrameEnd();
    EXPECT_EQ(log.Count("Created eye textures"), 1u);
    ASSERT_NE(device.GetEyeTextureSet(), nullptr);
    EXPECT_EQ(device.GetEyeTextureSet()->entries.size(), 2u);

    // Deactivation releases and deletes the set.
    device.SetEnabled(false);
    EXPECT_EQ(device.GetEyeTextureSet(), nullptr);
    EXPECT_EQ(device.GetEyeTexture(0), nullptr);
    device.Shutdown();
}

// The engine wants one double-wide texture but the device accepts separate ones alone. The engine
// then draws into one intermediate texture, while the device still gets its three separate pairs.
TEST_F(VREyeTexturesTest, DoubleWideOnASeparateDeviceRendersIntoAnIntermediatePair)
{
    SetStereoPath(1);
    GetGraphicsCaps().singlePassStereo = 1;
    // The wanted layout 2 is not in the mask 1, so the device pairs become separate (1) and the
    // intermediate pair is needed.
    Plugin().layouts = kVRLayoutSeparate;
    Plugin().textureCount = 3;
    LogCapture log;
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    EXPECT_EQ(log.Count("Created eye textures with a \"double wide\" layout.  The \"single-pass\" stereo mode will be "
                        "used."),
              1u);
    const VREyeTextureSet* set = device.GetEyeTextureSet();
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->intermediateInUse);
    // This field keeps what the stereo mode asked for, not what the device pairs became. The kind
    // of each entry tells the latter.
    EXPECT_EQ(set->requestedLayout, kVRLayoutDoubleWide);
    ASSERT_EQ(set->entries.size(), 3u);
    EXPECT_EQ(set->entries[2].kind, kVRLayoutSeparate);
    EXPECT_EQ(Names(set->entries[2]), (std::vector<std::string>{"RTDeviceEyeTextureLeft2", "RTDeviceEyeTextureRight2"}));
    EXPECT_EQ(set->intermediate.kind, kVRLayoutDoubleWide);
    // One intermediate serves the three device sets, so its name ends in 0 and there is no second
    // one.
    EXPECT_EQ(Names(set->intermediate), (std::vector<std::string>{"RTDurezEyeTextureDoubleWide0"}));
    // Both eyes side by side: 2 * 500 = 1000 pixels.
    EXPECT_EQ(set->intermediate.textures[0]->GetDescriptor().width, 1000);
    EXPECT_EQ(set->intermediate.textures[0]->GetDescriptor().vrUsage, 2);
    // The device's own textures take no depth: the engine renders depth in the intermediate pair.
    EXPECT_EQ(set->entries[0].textures[0]->GetDescriptor().depthFormat, kDepthFormatNone);
    EXPECT_EQ(set->intermediate.textures[0]->GetDescriptor().depthFormat, kDepthFormat24);
    // Both eyes draw into the one double-wide texture; the device pair follows the frame.
    EXPECT_EQ(device.GetEyeTexture(0), set->intermediate.textures[0]);
    EXPECT_EQ(device.GetEyeTexture(1), set->intermediate.textures[0]);
    EXPECT_TRUE(device.UsesSharedEyeTexture());
    EXPECT_EQ(device.GetCurrentTargetKind(), kVRLayoutDoubleWide);
    // 5 % 3 = 2, so the device pair moves to the last set while the drawing target stays the
    // intermediate one. This frame end rebuilds nothing, so the set pointer from above is still
    // good.
    device.GetBlock().frameIndex = 5;
    device.FrameEnd();
    EXPECT_EQ(set->currentDevice, 2);
    EXPECT_EQ(set->currentTarget, VREyeTextureSet::kIntermediate);
    RenderTextureDescriptor d;
    // The descriptor describes the texture the engine draws into, hence the double width and not
    // the 500 of the device's own textures.
    ASSERT_TRUE(device.GetEyeTextureDescriptor(d));
    EXPECT_EQ(d.width, 1000);
    EXPECT_EQ(d.vrUsage, 2);
    EXPECT_EQ(d.flags, kRTFlagEyeTexture | kRTFlagDefault);
    // A new mode prints its own line.
    SetStereoPath(0);
    // Path 0 wants separate textures, which this device takes, so the rebuilt set needs no
    // intermediate pair.
    device.RequestTextureRebuild();
    device.FrameEnd();
    EXPECT_EQ(log.Count("Created eye textures with a \"separate\" layout."), 1u);
    EXPECT_FALSE(device.GetEyeTextureSet()->intermediateInUse);
    device.Shutdown();
}

TEST_F(VREyeTexturesTest, TheMirrorTakesEachEyesHalfOfADoubleWideTexture)
{
    SetStereoPath(1);
    GetGraphicsCaps().singlePassStereo = 1;
    // The device takes double wide itself here, so its own texture is the target, and the
    // rectangles refer to that one shared texture.
    Plugin().layouts = kVRLayoutDoubleWide;
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    ASSERT_EQ(device.GetCurrentTargetKind(), kVRLayoutDoubleWide);
    VRDeviceBlock& block = device.GetBlock();
    // Mode 3 works from the rectangles in the block, and this field says that they have been
    // filled in. Each is x, y, width and height as a fraction of one eye's image.
    block.mirrorRectsGiven = 1;
    const float left[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float right[4] = {0.25f, 0.5f, 0.5f, 0.5f};
    std::copy(left, left + 4, block.mirrorRects[0]);
    std::copy(right, right + 4, block.mirrorRects[1]);
    float rects[2][4];
    // For the right eye x becomes 0.5 + 0.25 / 2 = 0.625 and the width 0.5 / 2 = 0.25. The y and
    // height stay at 0.5, because the eyes lie side by side.
    device.GetMirrorSourceRects(3, rects);
    // x and width halved, the right eye moved into the right half.
    const float want[2][4] = {{0.0f, 0.0f, 0.5f, 1.0f}, {0.5f + 0.125f, 0.5f, 0.25f, 0.5f}};
    for (int eye = 0; eye < 2; ++eye)
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(rects[eye][i], want[eye][i], 1e-6f) << "eye " << eye << " value " << i;
    // Mode 4: the eye viewports, which halve the texture the same way.
    device.GetMirrorSourceRects(4, rects);
    // The block's rectangles play no part in this mode: the right eye starts at 0.5 and not at
    // 0.625, and is 0.5 wide and not 0.25.
    EXPECT_NEAR(rects[0][2], 0.5f, 1e-6f);
    EXPECT_NEAR(rects[1][0], 0.5f, 1e-6f);
    EXPECT_NEAR(rects[1][2], 0.5f, 1e-6f);
    device.Shutdown();
}

TEST_F(VREyeTexturesTest, RenderScalesAreClampedForTheTextures)
{
    // 0.005 is raised to 0.01, which gives 500 * 0.01 = 5 by 400 * 0.01 = 4 pixels. The other two
    // are in range and multiply the eye size as they are.
    const struct
    {
        float scale;
        int32_t width;
        int32_t height;
    } cases[] = {{0.005f, 5, 4}, {0.5f, 250, 200}, {1.5f, 750, 600}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scale);
        // The plug-in gives its scale as a distance from 1, so 0.5 is sent as -0.5. It is taken
        // once per device, which is why each row makes a new one.
        Plugin().renderScaleOffset = c.scale - 1.0f; // the plug-in's scale, taken at initialisation
        VRDevice device(&definition);
        ASSERT_TRUE(device.Initialize(true));
        ASSERT_NE(device.GetEyeTexture(0), nullptr);
        EXPECT_EQ(device.GetEyeTexture(0)->GetDescriptor().width, c.width);
        EXPECT_EQ(device.GetEyeTexture(0)->GetDescriptor().height, c.height);
        device.Shutdown();
    }
}

TEST_F(VREyeTexturesTest, TooLargeTexturesHalveTheScaleUntilTheyFit)
{
    // Scale 20 is taken as 10 (5000 pixels, past 4096), then halved to 10 and to 5.
    LogCapture log;
    // 1 + 19 = 20. The messages print both eyes side by side at the unclamped scale: 2 * 500 * 20
    // = 20000 by 400 * 20 = 8000. The limit is held against a single texture, so scale 5 passes
    // with 2500 pixels although both eyes together make 5000.
    Plugin().renderScaleOffset = 19.0f;
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    EXPECT_TRUE(device.IsActive());
    // The device keeps the reduced scale, so later size queries agree with the textures that were
    // made. Halving 20 twice is exact in floating point, so plain equality will do.
    EXPECT_EQ(device.GetRenderScale(), 5.0f);
    EXPECT_EQ(log.Count("Requested VR texture of dimensions (20000,8000) at render scale 20.00 exceeds max texture "
                        "size 4096 on one or both dimensions. Reducing render scale to 10.00 and retrying..."),
              1u);
    EXPECT_EQ(log.Count("Requested VR texture of dimensions (10000,4000) at render scale 10.00 exceeds max texture "
                        "size 4096 on one or both dimensions. Reducing render scale to 5.00 and retrying..."),
              1u);
    ASSERT_NE(device.GetEyeTexture(1), nullptr);
    EXPECT_EQ(device.GetEyeTexture(1)->GetDescriptor().width, 2500);
    EXPECT_EQ(log.Count("Failure creating VR textures"), 0u);
    device.Shutdown();
}

TEST_F(VREyeTexturesTest, ARetryThatStillFailsReportsTheHalvedSizesAndDeactivates)
{
    caps.maxRenderTextureSize = 300; // 750 at 1.5 and 375 at 0.75 both too large
    LogCapture log;
    Plugin().renderScaleOffset = 0.5f;
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    // The halving goes one step and ends at 0.75. It does not go on to 0.375, although about 187
    // by 150 pixels would have fitted under 300.
    EXPECT_EQ(log.Count("Reducing render scale to 0.75 and retrying..."), 1u);
    // Both eyes side by side again: 2 * 500 * 0.75 = 750 by 400 * 0.75 = 300.
    EXPECT_EQ(log.Count("Failure creating VR textures of size (750, 300) for requested render scale 0.75."), 1u);
    // Initialize still answered true, so its result does not tell whether the device is active.
    // Code that needs textures has to ask IsActive.
    EXPECT_FALSE(device.IsActive());
    // Deactivation released what was made; no texture is left to draw into.
    ASSERT_NE(device.GetEyeTextureSet(), nullptr);
    // The set object survives here but is empty, whereas SetEnabled(false) leaves a null set. Code
    // that walks the set has to cope with both.
    EXPECT_TRUE(device.GetEyeTextureSet()->AllTextures().empty());
    EXPECT_EQ(device.GetEyeTexture(0), nullptr);

    device.Shutdown();
}

TEST_F(VREyeTexturesTest, AnInvalidDepthFormatFallsBackTo24Bits)
{
    // 7 is outside the device's values 0 to 3, so the conversion gives -1 and the fallback is
    // used.
    Plugin().depthFormat = 7;
    LogCapture log;
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    EXPECT_EQ(log.Count("The assigned VR depth buffer format is invalid.  Defaulting to a 24 bit depth buffer."), 1u);
    ASSERT_NE(device.GetEyeTexture(0), nullptr);
    EXPECT_EQ(device.GetEyeTexture(0)->GetDescriptor().depthFormat, kDepthFormat24);
    // The device reports the format in use after the fallback, not the value the plug-in asked
    // for.
    EXPECT_EQ(device.GetDepthFormat(), kDepthFormat24);
    device.Shutdown();
    // Device value 2 is 16 bits, 3 none.
    for (const auto& [value, format] : {std::pair{2, kDepthFormat16}, std::pair{3, kDepthFormatNone}})
    {
        Plugin().depthFormat = value;
        // The format is taken at initialisation, so each value needs a device of its own.
        VRDevice other(&definition);
        ASSERT_TRUE(other.Initialize(true));
        EXPECT_EQ(other.GetDepthFormat(), format) << value;
        EXPECT_EQ(other.GetEyeTexture(0)->GetDescriptor().depthFormat, format) << value;
        other.Shutdown();
    }
}

TEST_F(VREyeTexturesTest, WithoutTextureSetsNoTexturesAreMadeAndSizesFallBackOnlyForZero)
{
    // A count of zero is a valid answer: the device is active with a null set, unlike a failed
    // build, which deactivates it.
    Plugin().textureCount = 0;
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    EXPECT_TRUE(device.IsActive());
    EXPECT_EQ(device.GetEyeTextureSet(), nullptr);
    EXPECT_EQ(device.GetEyeTextureWidth(), 500); // the block's eye width, not the screen
    RenderTextureDescriptor d;
    // The query succeeds without a texture to copy from. It starts from the default descriptor and
    // fills in the eye size, so the eye-texture flag is not set.
    ASSERT_TRUE(device.GetEyeTextureDescriptor(d));
    EXPECT_EQ(d.width, 500);
    EXPECT_EQ(d.height, 400);
    EXPECT_EQ(d.flags, kRTFlagAutoGenerateMips | kRTFlagDefault); // the defaults
    device.Shutdown();
}

TEST_F(VREyeTexturesTest, APlugInAskingForThousandsOfSetsGetsTheMost)
{
    // The count comes from the plug-in, so it is cut to the limit before textures are made. The
    // device stays usable with eight sets, and the warning is printed once and not per set.
    Plugin().textureCount = 100000;
    LogCapture log;
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    EXPECT_EQ(log.Count("VR device asks for 100000 eye texture sets; at most 8 are made."), 1u);
    ASSERT_NE(device.GetEyeTextureSet(), nullptr);
    EXPECT_EQ(device.GetEyeTextureSet()->entries.size(), static_cast<size_t>(kVRMaxEyeTextureSets));
    device.Shutdown();
}

TEST_F(VREyeTexturesTest, DescriptorFlagsFollowTheDescriptionAndTheColourSpace)
{
    Plugin().textureFlags = 2; // no default flag
    // 1 - 0.5 = 0.5, so the eye of 500 by 400 becomes 250 by 200.
    Plugin().renderScaleOffset = -0.5f;
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    RenderTextureDescriptor d;
    ASSERT_TRUE(device.GetEyeTextureDescriptor(d));
    EXPECT_EQ(d.width, 250);
    EXPECT_EQ(d.height, 200);
    EXPECT_EQ(d.vrUsage, 1);
    // The whole flag word is compared and not a single bit, so an extra flag fails the test too.
    EXPECT_EQ(d.flags, kRTFlagEyeTexture);
    EXPECT_EQ(d.dimension, 2);
    EXPECT_EQ(d.depthFormat, kDepthFormat24);
    device.Shutdown();
}
TEST_F(VREyeTexturesTest, AStereoCameraAsksForARebuildWhenTheQualityLevelsSamplesChange)
{
    auto* quality = NewManagerObject<QualitySettings>();
    ASSERT_NE(quality, nullptr);
    quality->Reset();
    // The fixture does not handle the quality settings, so this test installs them and empties the
    // slot again at its end.
    SetManagerInContext(kManagerQualitySettings, quality);
    // Writes the same count into every quality level, so the result does not depend on which level
    // is current.
    auto setSamples = [&](int32_t samples) {
        for (QualitySetting& level : quality->m_QualitySettings)
            level.antiAliasing = samples;
    };
    GameObject* object = NewGameObject("stereo camera");
    core::string error;
    auto* camera = static_cast<Camera*>(AddComponent(*object, Camera::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(camera, nullptr) << error.c_str();

    // Set before Initialize, so the first set is really made with two samples and the steps start
    // from there.
    caps.hasMSAA = true;
    setSamples(2);
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    ASSERT_NE(device.GetEyeTextureSet(), nullptr);
    EXPECT_EQ(device.GetEyeTextureSet()->multisampleCount, 2);
    EXPECT_EQ(device.GetEyeTexture(0)->GetDescriptor().antiAliasing, 2);

    // The steps run on one device and each starts from the set the one before it left, so their
    // order matters. The mono step asks for 4 and leaves the set at 2, which is why the next step
    // still finds a difference.
    struct Step
    {
        const char* what;
        bool msaa;
        int32_t qualitySamples;
        bool stereo;
        // Whether a request is pending after the camera's check and before the frame end, which
        // clears it.
        bool rebuilds;
        int32_t samplesAfter; // the set's count after the frame's end
    };
    const Step steps[] = {
        {"unchanged samples", true, 2, true, false, 2},
        {"a mono camera does not check", true, 4, false, false, 2},
        {"more samples", true, 4, true, true, 4},
        {"below one counts as one", true, -3, true, true, 1},
        {"back to two", true, 2, true, true, 2},
        // Without multisampled render textures a rebuild makes single-sampled eyes; once it has,
        // the level asking for four is no reason to rebuild again every frame.
        {"multisampling lost", false, 4, true, true, 1},
        {"still without multisampling", false, 4, true, false, 1},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        caps.hasMSAA = step.msaa;
        setSamples(step.qualitySamples);
        camera->SetIsRenderingStereo(step.stereo);
        // The device checks as a camera starts its stereo render.
        static_cast<IVRDevice&>(device).BeginStereoRender(*camera, false);
        // The check itself only marks the request. The textures are replaced at FrameEnd, so the
        // camera draws this frame into the old ones.
        EXPECT_EQ(device.IsTextureRebuildRequested(), step.rebuilds);
        camera->SetIsRenderingStereo(false);
        device.FrameEnd();
        EXPECT_FALSE(device.IsTextureRebuildRequested());
        ASSERT_TRUE(device.IsActive());
        ASSERT_NE(device.GetEyeTextureSet(), nullptr);
        EXPECT_EQ(device.GetEyeTextureSet()->multisampleCount, step.samplesAfter);
        EXPECT_EQ(device.GetEyeTexture(0)->GetDescriptor().antiAliasing, step.samplesAfter);
    }

    // An inactive device never asks.
    setSamples(8);
    // With multisampling back and eight samples wanted against the set's one, an active device
    // would have reason to ask. The refusal can then come only from its being inactive.
    caps.hasMSAA = true;
    device.SetEnabled(false);
    camera->SetIsRenderingStereo(true);
    EXPECT_FALSE(device.CheckAntiAliasingChange(*camera));
    EXPECT_FALSE(device.IsTextureRebuildRequested());
    camera->SetIsRenderingStereo(false);
    device.Shutdown();
    SetManagerInContext(kManagerQualitySettings, nullptr);
}
} // namespace
