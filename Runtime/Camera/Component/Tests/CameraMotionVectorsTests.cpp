// What the camera's motion-vector pass reads of the camera: its target's anti-aliasing (which decides
// the texture's own depth), its stored matrices and its non-jittered projection. The drawing itself is
// read back on the OpenGL ES device by the player's motion frames test.
#include "Runtime/Camera/Component/CameraMotionVectors.h"

#include <gtest/gtest.h>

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
