// What the camera's motion-vector pass reads of the camera: its target's anti-aliasing (which decides
// the texture's own depth), its stored matrices and its non-jittered projection. The drawing itself is
// read back on the OpenGL ES device by the player's motion frames test.
#include "Runtime/Camera/Component/CameraMotionVectors.h"

#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Camera/Component/CameraRenderTextures.h"
#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"

namespace cameratests
{
namespace
{
using CameraMotionVectorsTest = CameraRenderFixture;

TEST_F(CameraMotionVectorsTest, TheFrameReadsTheCameraAndItsCurrentTarget)
{
    Camera* camera = NewCamera("Motion Camera");
    ASSERT_NE(camera, nullptr);
    camera->SetDepthTextureMode(kCameraDepthTextureDepth | kCameraDepthTextureMotionVectors);
    RenderTexture* plain = NewTexture(32, 32, kRTFormatARGB32, 1);
    RenderTexture* multisampled = NewTexture(32, 32, kRTFormatARGB32, 4);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(multisampled, nullptr);
    const struct
    {
        RenderTexture* target;
        bool hasTarget;
        int32_t antiAliasing;
    } cases[] = {{nullptr, false, 1}, {plain, true, 1}, {multisampled, true, 4}};
    for (const auto& c : cases)
    {
        camera->SetCurrentTargetTexture(c.target);
        const MotionVectorFrame frame = GatherCameraMotionVectorFrame(*camera);
        EXPECT_EQ(frame.hasTargetTexture, c.hasTarget) << c.antiAliasing;
        EXPECT_EQ(frame.targetAntiAliasing, c.antiAliasing);
        EXPECT_EQ(frame.depthTextureMode, kCameraDepthTextureDepth | kCameraDepthTextureMotionVectors);
        EXPECT_FALSE(frame.singlePassStereo);
        EXPECT_TRUE(Matrix4x4fCompareApproximately(frame.previousViewProjection[0],
                                                   camera->GetPreviousViewProjectionMatrix(), 0.0f));
    }
    camera->SetCurrentTargetTexture(nullptr);
}

TEST_F(CameraMotionVectorsTest, AnExplicitNonJitteredProjectionIsTheOneUsed)
{
    Camera* camera = NewCamera("Motion Camera");
    ASSERT_NE(camera, nullptr);
    const Matrix4x4f implicit = ComputeNonJitteredViewProjection(*camera, kMotionVectorMonoEye);
    Matrix4x4f squeezed = camera->GetProjectionMatrix();
    squeezed.Get(0, 0) *= 0.5f;
    camera->SetNonJitteredProjectionMatrix(squeezed);
    const Matrix4x4f explicitOne = ComputeNonJitteredViewProjection(*camera, kMotionVectorMonoEye);
    // Only the horizontal scale differs: the first row is halved, the others are the same.
    for (int column = 0; column < 4; ++column)
    {
        EXPECT_FLOAT_EQ(explicitOne.Get(0, column), implicit.Get(0, column) * 0.5f) << column;
        for (int row = 1; row < 4; ++row)
            EXPECT_FLOAT_EQ(explicitOne.Get(row, column), implicit.Get(row, column)) << row << column;
    }
}

} // namespace
} // namespace cameratests

namespace cameratests
{
namespace
{
// Where the pass draws its texture and where it leaves the camera. A camera that ended a stereo render
// holds the back buffer's surfaces as its target buffers; drawing an eye, its current target is that
// eye's texture. The motion texture is then drawn against the eye's own depth and the eye's texture is
// bound whole afterwards: a render texture never shares a target with the back buffer's surfaces.
TEST_F(CameraMotionVectorsTest, ThePassDrawsAgainstTheDepthOfTheTargetTheCameraDrawsInto)
{
    Camera* camera = NewCamera("Motion Camera");
    ASSERT_NE(camera, nullptr);
    RenderTexture* eye = NewTexture(40, 48, kRTFormatARGB32, 1);
    RenderTexture* multisampledEye = NewTexture(40, 48, kRTFormatARGB32, 4);
    RenderTexture* target = NewTexture(32, 32, kRTFormatARGB32, 1);
    ASSERT_NE(eye, nullptr);
    ASSERT_NE(multisampledEye, nullptr);
    ASSERT_NE(target, nullptr);
    for (RenderTexture* texture : {eye, multisampledEye, target})
    {
        ASSERT_TRUE(texture->Create());
        ASSERT_NE(texture->GetColorSurface(), nullptr);
        ASSERT_NE(texture->GetDepthSurface(), nullptr);
    }
    RenderSurfaceBase* backColor = device.GetBackBufferColorSurface();
    RenderSurfaceBase* backDepth = device.GetBackBufferDepthSurface();
    ASSERT_NE(backColor, nullptr);
    ASSERT_NE(backDepth, nullptr);

    // The depth the motion texture is bound with: the texture's own, or that of a given texture.
    enum class Depth
    {
        kOwn,
        kOfCurrent,
    };
    const struct
    {
        const char* name;
        RenderTexture* assigned; // the camera's target texture (null: the back buffer)
        RenderTexture* current;  // what the camera draws into now
        bool ownDepth;
        Depth depth;
    } cases[] = {
        {"an eye after a stereo render", nullptr, eye, false, Depth::kOfCurrent},
        {"an anti-aliased eye after a stereo render", nullptr, multisampledEye, true, Depth::kOwn},
        {"the back buffer", nullptr, nullptr, true, Depth::kOwn},
        {"a target texture", target, target, false, Depth::kOfCurrent},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CameraSetTargetTexture(*camera, c.assigned);
        camera->SetCurrentTargetTexture(c.current);
        std::unique_ptr<MotionVectorHost> host = MakeCameraMotionVectorHost(*camera, device);
        ASSERT_TRUE(host->BindMotionVectorTarget(c.ownDepth));
        RenderTexture* motion = camera->GetMotionVectorsTexture();
        ASSERT_NE(motion, nullptr);
        EXPECT_EQ(device.GetActiveRenderColorSurface(0), motion->GetColorSurface());
        RenderSurfaceBase* const depth =
            c.depth == Depth::kOwn ? motion->GetDepthSurface() : c.current->GetDepthSurface();
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(device.GetActiveRenderDepthSurface(), depth);
        ASSERT_NE(device.GetActiveRenderDepthSurface(), nullptr);
        EXPECT_EQ(device.GetActiveRenderDepthSurface()->isBackBuffer, 0);

        host->RestoreCameraTarget();
        EXPECT_EQ(device.GetActiveRenderColorSurface(0),
                  c.current != nullptr ? c.current->GetColorSurface() : backColor);
        EXPECT_EQ(device.GetActiveRenderDepthSurface(),
                  c.current != nullptr ? c.current->GetDepthSurface() : backDepth);

        GetRenderBufferManager().ReleaseTemporary(motion);
        camera->SetMotionVectorsTexture(nullptr);
    }
    CameraSetTargetTexture(*camera, nullptr);
    camera->SetCurrentTargetTexture(nullptr);
}
} // namespace
} // namespace cameratests
