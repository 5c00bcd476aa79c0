// The camera's culling record for the shadow-caster cull: the shadow world-to-clip matrix of regular
// and irregular frusta, the far culling plane at the shadow distance, the basis vectors of looking
// down and of a rolled camera, the raw and the far-plane based layer distances, and refusal of a
// camera that cannot render. Matrices compare within 1e-4 per element.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/CameraCullingData.h"
#include "Runtime/Camera/Component/CameraCulling.h"
#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kTolerance = 1e-4f;

::testing::AssertionResult MatricesNear(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    // The tolerance is absolute for elements of b up to 1 in size and relative above: 0.0001 for
    // 0.5, but 0.1 for 1000. Since b sets the scale, the expected matrix goes second. The negated
    // comparison also makes a NaN fail.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance * std::max(1.0f, std::fabs(b[i]))))
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " against " << b[i];
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult VectorNear(const Vector3f& a, const Vector3f& b)
{
    // Each component must pass its own comparison, so a NaN fails here too.
    if (std::fabs(a.x - b.x) <= kTolerance && std::fabs(a.y - b.y) <= kTolerance &&
        std::fabs(a.z - b.z) <= kTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") against (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    return m;
}

class CameraCullingDataTest : public cameratests::CameraRenderFixture
{
protected:
    // Takes the angles in radians. A zero rotation looks along +z, which the expected planes and
    // directions in these tests rely on.
    Camera* NewPlacedCamera(const Vector3f& position, const Vector3f& euler)
    {
        Camera* camera = NewCamera("Culling");
        if (camera == nullptr)
            return nullptr;
        auto* transform = static_cast<Transform*>(GameObjectGetTransform(*camera->GetGameObjectPtr()));
        Quaternionf rotation;
        QuaternionFromEuler(rotation, euler, 4);
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        return camera;
    }
};

TEST_F(CameraCullingDataTest, ARegularFrustumCullsShadowsWithItsOwnMatrix)
{
    // Unrotated and away from the origin, so the view direction is easy to state while the
    // matrices still contain a translation.
    Camera* camera = NewPlacedCamera(Vector3f(1.0f, 2.0f, 3.0f), Vector3f::zero());
    ASSERT_NE(camera, nullptr);
    camera->SetCullingMask(0x00F0u);
    CameraCullingData data;
    ASSERT_TRUE(PrepareCameraCullingData(*camera, data));
    EXPECT_TRUE(MatricesNear(data.shadowWorldToClip, camera->GetWorldToClipMatrix(), kTolerance));
    Matrix4x4f product;
    // Multiplying a matrix by its claimed inverse checks the pair without computing a second
    // inverse to compare with.
    Matrix4x4fMultiply(data.clipToWorld, data.worldToClip, product);
    EXPECT_TRUE(MatricesNear(product, Identity(), kTolerance)) << "clip-to-world stays the inverse";
    Matrix4x4fMultiply(data.cameraToWorld, data.worldToCamera, product);
    EXPECT_TRUE(MatricesNear(product, Identity(), kTolerance));
    EXPECT_EQ(data.cullFlags, 12u);
    EXPECT_EQ(data.shadowDistance, 1000.0f);
    // The key identifies the camera and what it sees: first its culling mask, then its instance ID
    // reinterpreted as unsigned.
    EXPECT_EQ(data.cameraKey[0], 0x00F0u);
    EXPECT_EQ(data.cameraKey[1], uint32_t(camera->GetInstanceID()));
    EXPECT_EQ(data.cameraKey[2], 0u);
    EXPECT_EQ(data.parameters.scene.cullingMask, 0x00F0u);
    // Without custom culling data the scene mask is the default one; the second half of the test
    // replaces it.
    EXPECT_EQ(data.parameters.scene.sceneCullingMask, kDefaultSceneCullingMask);
    EXPECT_EQ(data.parameters.scene.cullingPlaneCount, 6);
    EXPECT_TRUE(VectorNear(data.viewDirection, Vector3f(0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(VectorNear(data.parameters.scene.viewPosition, Vector3f(1.0f, 2.0f, 3.0f)));
    EXPECT_EQ(data.cameraNear, 0.3f);
    EXPECT_EQ(data.cameraFar, 1000.0f);

    // Custom culling data brings its scene mask.
    CameraCustomCullingData custom;
    custom.sceneCullingMask = 0x5ull;
    camera->SetCustomCullingData(&custom);
    // The record from the first call is reused, so this also shows that a second call overwrites
    // the old scene mask.
    ASSERT_TRUE(PrepareCameraCullingData(*camera, data));
    EXPECT_EQ(data.parameters.scene.sceneCullingMask, 0x5ull);
    // The custom data is a local of this test, so the camera is detached from it before it goes
    // out of scope.
    camera->SetCustomCullingData(nullptr);
}

TEST_F(CameraCullingDataTest, AnOrthographicCameraTakesAPlainPerspectiveForShadows)
{
    Camera* camera = NewPlacedCamera(Vector3f::zero(), Vector3f::zero());
    ASSERT_NE(camera, nullptr);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    camera->SetNear(0.3f);
    camera->SetFar(1000.0f);
    CameraCullingData data;
    ASSERT_TRUE(PrepareCameraCullingData(*camera, data));
    Matrix4x4f perspective, expected;
    // The expected projection uses the camera's field of view and aspect with its near and far
    // planes. The orthographic size of 5 plays no part in it.
    Matrix4x4SetPerspective(perspective, camera->GetFov(), camera->GetAspect(), 0.3f, 1000.0f);
    // The projection goes on the left, so a point is first taken into camera space and then
    // projected.
    Matrix4x4fMultiply(perspective, data.worldToCamera, expected);
    EXPECT_TRUE(MatricesNear(data.shadowWorldToClip, expected, kTolerance));
    // Makes sure the check above means something: if both matrices were equal, using the camera's
    // own would pass unnoticed.
    EXPECT_FALSE(MatricesNear(data.shadowWorldToClip, data.worldToClip, kTolerance));
    Matrix4x4f product;
    // For this camera the inverse belongs to the shadow matrix, so multiplying clipToWorld by
    // worldToClip would not give the identity.
    Matrix4x4fMultiply(data.clipToWorld, data.shadowWorldToClip, product);
    EXPECT_TRUE(MatricesNear(product, Identity(), kTolerance)) << "clip-to-world follows the shadow matrix";
}

TEST_F(CameraCullingDataTest, TheFarCullingPlaneLiesAtTheShadowDistance)
{
    struct Case
    {
        const char* label;
        float shadowDistance;
        bool customPipeline;
        float expectedFar;
    };
    // The expected distance is the smaller of shadow distance and far plane: min(50, 1000) is 50
    // and min(5000, 1000) is 1000. With a custom pipeline set, the shadow distance of 50 is
    // ignored and the far plane of 1000 stays.
    const Case cases[] = {
        {"quality shadow distance", 50.0f, false, 50.0f},
        {"beyond the far plane", 5000.0f, false, 1000.0f},
        {"a custom render pipeline", 50.0f, true, 1000.0f},
    };
    Camera* camera = NewPlacedCamera(Vector3f(0.0f, 0.0f, 10.0f), Vector3f::zero());
    ASSERT_NE(camera, nullptr);
    for (const Case& c : cases)
    {
        quality->SetCurrentShadowDistance(c.shadowDistance);
        // Any nonzero ID marks a pipeline as set here; the camera's own is simply at hand. Each
        // pass sets it again, so no case inherits the previous one's setting.
        graphics->m_CustomRenderPipeline.SetInstanceID(c.customPipeline ? camera->GetInstanceID() : 0);
        CameraCullingData data;
        ASSERT_TRUE(PrepareCameraCullingData(*camera, data)) << c.label;
        // Index 5 is the far plane and index 4 the near plane.
        const Plane& far = data.shadowCullingPlanes[5];
        // The normals point into the frustum, so the far plane of a camera looking along +z faces
        // -z.
        EXPECT_TRUE(VectorNear(far.normal, Vector3f(0.0f, 0.0f, -1.0f))) << c.label;
        // The camera stands at z = 10, so a shadow distance of 50 puts the plane at z = 60, where
        // the signed distance is 0.
        EXPECT_NEAR(far.GetDistanceToPoint(Vector3f(0.0f, 0.0f, 10.0f + c.expectedFar)), 0.0f, 1e-3f)
            << c.label;
        // The camera's position measured along its view direction: (0, 0, 10) dot (0, 0, 1) is 10,
        // whatever the shadow distance.
        EXPECT_NEAR(data.farPlaneBase, 10.0f, 1e-4f) << c.label;
        const Plane& near = data.shadowCullingPlanes[4];
        // The near plane stays at 10 + 0.3 in all the cases; the shadow distance moves only the
        // far one.
        EXPECT_NEAR(near.GetDistanceToPoint(Vector3f(0.0f, 0.0f, 10.3f)), 0.0f, 1e-4f) << c.label;
        // The camera's own planes carry the same distances as the shadow planes, so the shortened
        // far plane shows up in both sets.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(data.cameraCullingPlanes[i].distance, data.shadowCullingPlanes[i].distance) << c.label;
    }
    graphics->m_CustomRenderPipeline.SetInstanceID(0);
}

TEST_F(CameraCullingDataTest, UpAndRightIgnoreRollAndVanishLookingStraightDown)
{
    const float kPi = 3.14159265f;
    struct Case
    {
        const char* label;
        Vector3f euler;
        Vector3f up;
        Vector3f right;
        Vector3f forward;
    };
    // Up and right are built from the world's up axis, not from the camera's. Looking down is
    // parallel to that axis and leaves no sideways direction, so both are zero. A roll of 30
    // degrees leaves up at +y, and looking along +x puts right at -z.
    const Case cases[] = {
        {"straight down", Vector3f(kPi / 2.0f, 0.0f, 0.0f), Vector3f::zero(), Vector3f::zero(),
         Vector3f(0.0f, -1.0f, 0.0f)},
        {"along z, rolled 30 degrees", Vector3f(0.0f, 0.0f, kPi / 6.0f), Vector3f(0.0f, 1.0f, 0.0f),
         Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)},
        {"along x", Vector3f(0.0f, kPi / 2.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f),
         Vector3f(1.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        Camera* camera = NewPlacedCamera(Vector3f::zero(), c.euler);
        ASSERT_NE(camera, nullptr);
        CameraCullingData data;
        ASSERT_TRUE(PrepareCameraCullingData(*camera, data)) << c.label;
        // For the straight-down case this also rules out a NaN from normalizing a vector of length
        // zero.
        EXPECT_TRUE(VectorNear(data.up, c.up)) << c.label;
        EXPECT_TRUE(VectorNear(data.right, c.right)) << c.label;
        EXPECT_TRUE(VectorNear(data.forward, c.forward)) << c.label;
        EXPECT_TRUE(VectorNear(data.viewDirection, c.forward)) << c.label;
    }
}

TEST_F(CameraCullingDataTest, RawLayerDistancesKeepZerosAndAnInvalidCameraWritesNothing)
{
    Camera* camera = NewPlacedCamera(Vector3f(0.0f, 0.0f, 10.0f), Vector3f::zero());
    ASSERT_NE(camera, nullptr);
    float distances[kCameraLayerCount] = {};
    // Only layer 3 gets its own distance; the others stay 0, which layer 0 stands for in the
    // checks below.
    distances[3] = 20.0f;
    camera->SetLayerCullDistances(distances);
    CameraCullingData data;
    ASSERT_TRUE(PrepareCameraCullingData(*camera, data));
    EXPECT_EQ(data.rawLayerCullDistances[0], 0.0f);
    EXPECT_EQ(data.rawLayerCullDistances[3], 20.0f);
    EXPECT_EQ(data.layerCullSpherical, 0);
    EXPECT_EQ(data.parameters.scene.layerCullMode, LayerCullMode::kPlanar);
    // Planar distances are offset by the camera's position along the view direction, here 10:
    // layer 0 becomes 1000 + 10 = 1010 and layer 3 becomes 20 + 10 = 30. The raw array above keeps
    // 0 and 20.
    EXPECT_NEAR(data.parameters.scene.layerCullDistances[0], 1000.0f + 10.0f, 1e-3f) << "0 is the far plane";
    EXPECT_NEAR(data.parameters.scene.layerCullDistances[3], 20.0f + 10.0f, 1e-3f);

    camera->SetLayerCullSpherical(true);
    ASSERT_TRUE(PrepareCameraCullingData(*camera, data));
    EXPECT_EQ(data.layerCullSpherical, 1);
    EXPECT_EQ(data.parameters.scene.layerCullMode, LayerCullMode::kSpherical);
    // In spherical mode neither the far plane nor the offset of 10 is applied, so a layer without
    // a distance keeps its 0.
    EXPECT_EQ(data.parameters.scene.layerCullDistances[0], 0.0f)
        << "spherical distances are copied as they are";

    // An empty viewport rectangle makes the camera unable to render, which is what the refusal
    // below depends on.
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    CameraCullingData untouched;
    // A value no successful call in these tests produces, so finding it afterwards shows that the
    // refused call left the record alone.
    untouched.shadowDistance = -7.0f;
    EXPECT_FALSE(PrepareCameraCullingData(*camera, untouched));
    EXPECT_EQ(untouched.shadowDistance, -7.0f);
    // A successful call sets these flags to 12 in the regular frustum's test, so 0 means that they
    // were not written either.
    EXPECT_EQ(untouched.cullFlags, 0u);
}
} // namespace
