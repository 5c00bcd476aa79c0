// The camera's shadow-culling context: the cull sphere of stable and close fit, the planes and
// matrices it copies or derives, the fade values the render loops read, and refused input.
#include "Runtime/Camera/ShadowCasterCullContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Camera/CullResults.h"
#include "Tests/LogCapture.h"

namespace
{
// A camera at (1, 2, 3) looking down its negative z axis (identity rotation).
ShadowCullCameraValues Camera(float fieldOfView, bool orthographic)
{
    ShadowCullCameraValues camera;
    Matrix4x4fSetIdentity(camera.cameraToWorld);
    camera.cameraToWorld.Get(0, 3) = 1.0f;
    camera.cameraToWorld.Get(1, 3) = 2.0f;
    camera.cameraToWorld.Get(2, 3) = 3.0f;
    camera.position = Vector3f(1, 2, 3);
    Matrix4x4SetPerspective(camera.cullingWorldToClip, 60.0f, 1.5f, 0.3f, 100.0f);
    camera.worldToClip = camera.cullingWorldToClip;
    camera.fieldOfView = fieldOfView;
    camera.orthographic = orthographic;
    camera.projectionFar = 200.0f;
    camera.cameraFar = 150.0f;
    camera.farPlaneBase = -7.0f;
    for (int i = 0; i < kShadowCullFrustumPlaneCount; ++i)
    {
        camera.shadowCullingPlanes[i] = Plane(float(i), 0, 1, float(10 + i));
        camera.cullingPlanes[i] = Plane(0, float(i), 1, float(20 + i));
    }
    camera.stereoWorldToClip[1].m_Data[5] = 9.0f;
    camera.layerCullDistances[31] = 44.0f;
    camera.layerCullSpherical = true;
    return camera;
}

TEST(ShadowCullContext, TheCullSphereFollowsTheFitAndTheFieldOfView)
{
    const struct
    {
        bool stableFit;
        bool orthographic;
        float fieldOfView;
        float share; // the part of the range the sphere's centre lies ahead
    } kCases[] = {
        {true, false, 60.0f, 0.4f * (1.0f - 60.0f / 180.0f)},
        {true, false, 270.0f, 0.0f}, // the share never goes below 0
        {true, true, 60.0f, 0.4f},   // orthographic: a fixed share
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.fieldOfView << (c.orthographic ? " orthographic" : ""));
        CullResults results;
        ASSERT_TRUE(
            BuildShadowCullContext(nullptr, Camera(c.fieldOfView, c.orthographic), {}, results, 50.0f, true));
        const ShadowCullContext& context = *results.m_ShadowCullContext;
        EXPECT_TRUE(context.useCullSphere);
        EXPECT_FLOAT_EQ(context.cullSphereCenter.x, 1.0f);
        EXPECT_FLOAT_EQ(context.cullSphereCenter.z, 3.0f - 50.0f * c.share);
        EXPECT_FLOAT_EQ(context.cullSphereRadius, 50.0f * (1.0f - c.share));
        EXPECT_FLOAT_EQ(context.cullSphereRadiusSquared, context.cullSphereRadius * context.cullSphereRadius);
        Vector4f centerAndType;
        float distance = 0, fadeRadius = 0;
        GetShadowFadeParams(context, centerAndType, distance, fadeRadius);
        EXPECT_FLOAT_EQ(centerAndType.z, context.cullSphereCenter.z);
        EXPECT_EQ(centerAndType.w, 1.0f);
        EXPECT_EQ(distance, 50.0f);
        EXPECT_EQ(fadeRadius, context.cullSphereRadius);
    }

    // Close fit: no sphere; the shadows fade around the camera over the whole range.
    CullResults results;
    ASSERT_TRUE(BuildShadowCullContext(nullptr, Camera(60.0f, false), {}, results, 50.0f, false));
    const ShadowCullContext& context = *results.m_ShadowCullContext;
    EXPECT_FALSE(context.useCullSphere);
    EXPECT_EQ(context.cullSphereRadius, kShadowCullCloseFitRadius);
    EXPECT_EQ(context.cullSphereCenter.z, 0.0f);
    Vector4f centerAndType;
    float distance = 0, fadeRadius = 0;
    GetShadowFadeParams(context, centerAndType, distance, fadeRadius);
    EXPECT_EQ(centerAndType.x, 1.0f);
    EXPECT_EQ(centerAndType.y, 2.0f);
    EXPECT_EQ(centerAndType.z, 3.0f);
    EXPECT_EQ(centerAndType.w, 0.0f);
    EXPECT_EQ(distance, 50.0f);
    EXPECT_EQ(fadeRadius, 50.0f);
}

TEST(ShadowCullContext, PlanesMatricesAndValuesComeFromTheCamera)
{
    const ShadowCullCameraValues camera = Camera(60.0f, false);
    int record = 0; // stands for the camera's culling record: kept, never read
    const CameraCullingData* recordPointer = reinterpret_cast<const CameraCullingData*>(&record);
    ReplacementShader replacement;
    replacement.tagKey = ShaderTagID(5);
    CullResults results;
    ASSERT_TRUE(BuildShadowCullContext(recordPointer, camera, replacement, results, 50.0f, false));
    const ShadowCullContext& context = *results.m_ShadowCullContext;
    EXPECT_EQ(context.cullingParameters, recordPointer);
    EXPECT_EQ(context.replacement.tagKey, ShaderTagID(5));
    for (int i = 0; i < kShadowCullFrustumPlaneCount; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(context.frustumPlanesA[i].normal.x, float(i));
        // The far plane of set A ends at the far clip plane from its base value.
        EXPECT_EQ(context.frustumPlanesA[i].distance,
                  i == kShadowCullFarPlane ? -7.0f + 150.0f : float(10 + i));
        EXPECT_EQ(context.camera.cullingPlanes[i].normal.y, float(i));
        EXPECT_EQ(context.camera.cullingPlanes[i].distance, float(20 + i));
    }
    EXPECT_EQ(context.camera.farPlaneBase, -7.0f);
    EXPECT_FLOAT_EQ(context.shadowRangeOverProjectionFar, 50.0f / 200.0f);
    // Culling clip-to-world is the inverse of the culling world-to-clip.
    Matrix4x4f product, identity;
    Matrix4x4fMultiply(context.camera.cullingWorldToClip, context.cullingClipToWorld, product);
    Matrix4x4fSetIdentity(identity);
    EXPECT_TRUE(Matrix4x4fCompareApproximately(product, identity, 1e-4f));
    // Stereo matrices only for stereo culling.
    EXPECT_EQ(context.camera.stereoWorldToClip[1].m_Data[5], 0.0f);
    EXPECT_EQ(context.camera.layerCullDistances[31], 44.0f);
    EXPECT_TRUE(context.camera.layerCullSpherical);
    ShadowCullCameraValues stereo = camera;
    stereo.stereo = true;
    stereo.projectionFar = 0.0f; // no far plane: no ratio, no division
    ASSERT_TRUE(BuildShadowCullContext(nullptr, stereo, {}, results, 50.0f, false));
    EXPECT_EQ(results.m_ShadowCullContext->camera.stereoWorldToClip[1].m_Data[5], 9.0f);
    EXPECT_EQ(results.m_ShadowCullContext->shadowRangeOverProjectionFar, 0.0f);
}

// A range that is no distance and a culling matrix without inverse are refused; the results are
// left without a context (the one they had is gone).
TEST(ShadowCullContext, BadInputIsRefusedWithAnError)
{
    const struct
    {
        float range;
        bool singular;
        const char* error;
    } kCases[] = {
        {-1.0f, false, "not a distance"},
        {std::numeric_limits<float>::quiet_NaN(), false, "not a distance"},
        {std::numeric_limits<float>::infinity(), false, "not a distance"},
        {10.0f, true, "no inverse"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.error);
        CullResults results;
        ASSERT_TRUE(BuildShadowCullContext(nullptr, Camera(60.0f, false), {}, results, 5.0f, true));
        ShadowCullCameraValues camera = Camera(60.0f, false);
        if (c.singular)
            camera.cullingWorldToClip = Matrix4x4f{};
        LogCapture capture;
        EXPECT_FALSE(BuildShadowCullContext(nullptr, camera, {}, results, c.range, true));
        EXPECT_EQ(results.m_ShadowCullContext, nullptr);
        EXPECT_EQ(capture.Count(c.error), 1u);
    }
    // Zero is a range (no shadows reach past the camera).
    CullResults results;
    EXPECT_TRUE(BuildShadowCullContext(nullptr, Camera(60.0f, false), {}, results, 0.0f, true));
    EXPECT_EQ(results.m_ShadowCullContext->cullSphereRadius, 0.0f);
}
} // namespace
