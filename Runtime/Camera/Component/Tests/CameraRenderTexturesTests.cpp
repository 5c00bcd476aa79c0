/*
 * Checks three camera helpers: which extra depth passes a camera needs, what size and layout its
 * texture gets, and whether a texture is accepted as a cubemap target. The first two are called
 * with plain values and compared against expected results. The third needs real engine objects, so
 * its tests run on a fixture that creates textures, records them and destroys them after each
 * test. Two of the tests loop over case tables and print the case's description when an
 * expectation fails.
 */
#include "Runtime/Camera/Component/CameraRenderTextures.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/TextureDimensions.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// Sets only the mode and the path, so every other field keeps its default. Cases that expect a
// pass therefore depend on the defaults for a valid camera and a supported depth format.
CameraTextureNeedsInput Forward(uint32_t mode)
{
    CameraTextureNeedsInput input;
    input.depthTextureMode = mode;
    input.renderingPath = 1;
    return input;
}

// Works on a copy and raises all four shadow conditions together, so a caller can then clear one
// and show that it alone blocks the depth pass.
CameraTextureNeedsInput ScreenSpaceShadows(CameraTextureNeedsInput input)
{
    input.tierScreenSpaceShadows = input.screenSpaceShadowShaderSet = input.mainLightCastsShadows =
        input.shadowsEnabled = true;
    return input;
}

TEST(CameraRenderTextures, TheModePathAndShadowsDecideTheExtraPasses)
{
    struct Case
    {
        const char* what;
        CameraTextureNeedsInput input;
        // Compared as a whole value, so an unexpected extra bit fails the case just as a missing
        // one does.
        uint32_t passes;
        bool softParticles;
    };
    CameraTextureNeedsInput deferredNormals = Forward(kCameraDepthTextureDepthNormals);
    deferredNormals.renderingPath = 3;
    deferredNormals.deferredProvidesDepth = true;
    // Mode 0 requests nothing, yet one pass is expected because this path is not marked as
    // providing depth.
    CameraTextureNeedsInput deferredOwnDepth = Forward(0);
    deferredOwnDepth.renderingPath = 2;
    // Copied after the path and depth flag are set, so it differs from deferredNormals only in
    // soft particles: still 0 passes, but the keyword is on.
    CameraTextureNeedsInput deferredSoft = deferredNormals;
    deferredSoft.qualitySoftParticles = true;
    CameraTextureNeedsInput shadowsOff = ScreenSpaceShadows(Forward(0));
    shadowsOff.shadowsEnabled = false;
    CameraTextureNeedsInput excluded = ScreenSpaceShadows(Forward(0));
    excluded.replacementExcludesShadows = true;
    CameraTextureNeedsInput unsupported = Forward(kCameraDepthTextureDepth);
    unsupported.depthFormatSupported = false;
    CameraTextureNeedsInput invalid = Forward(kCameraDepthTextureDepth);
    invalid.validToRender = false;
    CameraTextureNeedsInput orthoSoft = Forward(kCameraDepthTextureDepth);
    orthoSoft.qualitySoftParticles = true;
    orthoSoft.perspective = false;
    // Differs from orthoSoft only in projection. Both expect pass 1, so the keyword result depends
    // on perspective alone.
    CameraTextureNeedsInput perspectiveSoft = orthoSoft;
    perspectiveSoft.perspective = true;
    // For forward cameras the mode bits carry over to the passes, 3 to 3 and 5 to 5, but motion
    // vectors without the depth bit give 0.
    const Case cases[] = {
        {"nothing asked", Forward(0), 0, false},
        {"forward depth and normals", Forward(3), 3, false},
        {"motion vectors need the depth bit", Forward(kCameraDepthTextureMotionVectors), 0, false},
        {"motion vectors with depth", Forward(5), 5, false},
        {"forward screen-space shadows add depth", ScreenSpaceShadows(Forward(0)), 1, false},
        {"not without shadows", shadowsOff, 0, false},
        {"not under an excluding replacement", excluded, 0, false},
        {"deferred drops depth-normals", deferredNormals, 0, false},
        {"deferred without its own depth renders one", deferredOwnDepth, 1, false},
        {"deferred soft particles keep the keyword", deferredSoft, 0, true},
        {"no depth format", unsupported, 0, false},
        {"not valid to render", invalid, 0, false},
        {"soft particles need a perspective camera", orthoSoft, 1, false},
        {"soft particles with a depth pass", perspectiveSoft, 1, true},
    };
    for (const Case& c : cases)
    {
        const CameraTextureNeeds needs = ComputeCameraTextureNeeds(c.input);
        EXPECT_EQ(needs.passes, c.passes) << c.what;
        EXPECT_EQ(needs.softParticlesKeyword, c.softParticles) << c.what;
    }
}

TEST(CameraRenderTextures, StereoCamerasTakeTheEyeTextureScaledByTheViewport)
{
    // Without stereo, both sizes come back as -1 and the layout as 1, whatever eye size and scale
    // are passed.
    const CameraTextureSize mono = ComputeCameraTextureSize(false, 1000, 800, 5, 0.5f, 0.5f);
    EXPECT_EQ(mono.width, -1);
    EXPECT_EQ(mono.height, -1);
    EXPECT_EQ(mono.layout, 1);
    const CameraTextureSize array = ComputeCameraTextureSize(true, 1001, 800, 5, 0.5f, 0.25f);
    EXPECT_EQ(array.width, 501); // 500.5 rounds up
    EXPECT_EQ(array.height, 200);
    EXPECT_EQ(array.layout, 2);
    // Same stereo path as above, but with 2 instead of 5 as the fourth argument, which changes the
    // layout from 2 to 1.
    EXPECT_EQ(ComputeCameraTextureSize(true, 1000, 800, 2, 1.0f, 1.0f).layout, 1);
}

class CubemapTargetTest : public enginetests::EngineTest
{
protected:
    // Objects are deleted before the base teardown runs, while the engine environment is still up.
    void TearDown() override
    {
        for (Object* object : made)
            DeleteObjectInternal(object);
        made.clear();
        EngineTest::TearDown();
    }
    template <class T>
    T* Make()
    {
        // The type comes from T's runtime type, which is what makes the downcast on return valid.
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        // Recording the object here hands its lifetime to the fixture, so tests must not delete
        // what Make returns.
        made.push_back(object);
        return static_cast<T*>(object);
    }
    Cubemap* MakeCubemap(TextureFormat format, bool readable)
    {
        Cubemap* cubemap = Make<Cubemap>();
        // A failed expectation does not stop the function, so the cubemap is returned even if
        // initialisation failed.
        EXPECT_TRUE(cubemap->InitTexture(4, 4, format, 0, 6, 1));
        cubemap->SetIsReadable(readable);
        return cubemap;
    }
    std::vector<Object*> made;
};

TEST_F(CubemapTargetTest, OnlyAReadableCubemapOfAReadBackFormatOrACubeRenderTextureIsTaken)
{
    RenderTexture* cube = Make<RenderTexture>();
    cube->SetDimension(kTexDimCube);
    RenderTexture* flat = Make<RenderTexture>();
    Texture2D* plain = Make<Texture2D>();
    struct Case
    {
        const char* what;
        const Texture* texture;
        bool taken;
        // Null means the target is accepted and no error may be logged.
        const char* error;
    };
    const Case cases[] = {
        {"readable RGBA32 cubemap", MakeCubemap(kTexFormatRGBA32, true), true, nullptr},
        {"readable RGB24 cubemap", MakeCubemap(kTexFormatRGB24, true), true, nullptr},
        {"unreadable cubemap", MakeCubemap(kTexFormatRGBA32, false), false,
         "Unable to render to cubemap for camera with name 'Eye'. Make sure it's marked as 'Readable'."},
        {"RGB565 cubemap", MakeCubemap(kTexFormatRGB565, true), false,
         "Unsupported texture format while rendering to cubemap for camera with name 'Eye'. Needs to be RGBA32, "
         "ARGB32, RGB24, RGBAFloat or RGBAHalf."},
        {"cube render texture", cube, true, nullptr},
        {"flat render texture", flat, false, "Render texture must be a cubemap for camera with name 'Eye'"},
        {"a 2D texture", plain, false,
         "A valid cubemap texture or render texture must be provided for camera with name 'Eye'."},
        {"nothing", nullptr, false,
         "A valid cubemap texture or render texture must be provided for camera with name 'Eye'."},
    };
    for (const Case& c : cases)
    {
        // Declared inside the loop so that messages from one case are not counted in the next.
        LogCapture capture;
        EXPECT_EQ(CheckCubemapRenderTarget(c.texture, "Eye"), c.taken) << c.what;
        // A rejected target must log its exact message once. For accepted ones the check uses a
        // fragment shared by all the listed errors, so any of them would fail the case.
        if (c.error != nullptr)
            EXPECT_EQ(capture.Count(c.error), 1u) << c.what;
        else
            EXPECT_EQ(capture.Count("camera with name"), 0u) << c.what;
    }
}
} // namespace
