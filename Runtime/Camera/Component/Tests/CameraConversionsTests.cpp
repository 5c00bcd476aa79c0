// A camera's conversions between world, screen and viewport: the projection's round trip at the
// viewing distance for both projections, the point in the camera's plane, the rays of perspective and
// orthographic cameras and the fallback of an empty rectangle, the frustum corners against the
// viewport conversion, and the raycast helpers' refusals and mask.
#include "Runtime/Camera/Component/CameraConversions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/Tests/CameraTestObjects.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// Compares the components one by one, so a failure shows which axis is off. A tolerance of 0
// demands equal values. A mismatch marks the test as failed but lets it run on.
void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Counts the queries and answers with a fixed object.
class CountingRaycast : public IRaycast
{
public:
    // Keeps the arguments of the latest query for the test to inspect, and reports a hit only when
    // answer is set.
    bool Raycast(const Ray& ray, float distance, uint32_t layerMask, int32_t triggerInteraction,
                 RaycastHit& hit) override
    {
        ++calls;
        lastRay = ray;
        lastDistance = distance;
        lastMask = layerMask;
        lastTriggerInteraction = triggerInteraction;
        // An arbitrary marker. GetHitGameObject copies it into resolvedCollider, so a 77 there
        // proves that the hit filled in here is the one that was passed on.
        hit.collider = 77;
        return answer != nullptr;
    }
    GameObject* GetHitGameObject(const RaycastHit& hit) override
    {
        resolvedCollider = hit.collider;
        return answer;
    }
    int calls = 0;
    // Starts at a value no test expects, so reading 0 later shows that a query really wrote it.
    int32_t lastTriggerInteraction = -1;
    int32_t resolvedCollider = 0;
    Ray lastRay;
    float lastDistance = 0.0f;
    uint32_t lastMask = 0;
    GameObject* answer = nullptr;
};

class CameraConversionsTest : public enginetests::EngineTest
{
protected:
    void TearDown() override
    {
        // The raycast module a test registers is a local of its body and is already gone here, so
        // the global pointer is cleared before the base class tears down. This also leaves the
        // next test without a module.
        SetIRaycast(nullptr);
        enginetests::EngineTest::TearDown();
    }
    // A camera over a 200 x 100 target at (1, 2, -10), turned 30 degrees about y.
    Camera* NewCamera(bool orthographic)
    {
        GameObject* gameObject = NewGameObject(orthographic ? "Ortho" : "Perspective");
        Camera* camera = cameratests::AddTestCamera(gameObject);
        if (camera == nullptr)
            return nullptr;
        auto* transform =
            static_cast<Transform*>(GameObjectQueryComponent(*gameObject, Transform::GetClassRuntimeType()));
        transform->SetPosition(Vector3f(1, 2, -10));
        Quaternionf turn;
        QuaternionFromEuler(turn, Vector3f(0, 30.0f * 3.14159265f / 180.0f, 0), 0);
        transform->SetRotation(turn);
        // The surface gives the camera its pixel size: the centre is pixel (100, 50), and viewport
        // x is pixel x divided by 200.
        m_Surface.width = 200;
        m_Surface.height = 100;
        m_Surface.isColor = 1;
        RenderSurfaceBase* colors[1] = {&m_Surface};
        RenderTexture* textures[1] = {nullptr};
        CameraSetTargetBuffers(*camera, nullptr, 1, colors, nullptr, textures);
        camera->SetOrthographicForData(orthographic);
        return camera;
    }
    // A member rather than a local of NewCamera, because its address is handed to
    // CameraSetTargetBuffers and the surface has to stay alive while the test uses the camera.
    RenderSurfaceBase m_Surface;
};

TEST_F(CameraConversionsTest, APointInFrontRoundTripsAtItsDistanceForBothProjections)
{
    for (bool orthographic : {false, true})
    {
        Camera* camera = NewCamera(orthographic);
        ASSERT_NE(camera, nullptr);
        const Matrix4x4f cameraToWorld = camera->GetCameraToWorldMatrix();
        // The z axis of the camera-to-world matrix points backwards, so the view direction is its
        // negative. With the turn of 30 degrees about y it is about (0.5, 0, 0.866).
        const Vector3f forward = Vector3f(0, 0, 0) - cameraToWorld.GetAxisZ();
        // Ten units ahead and half a unit to the right: (1, 2, -10) + (5, 0, 8.66) + (0.433, 0,
        // -0.25) gives about (6.433, 2, -1.59).
        const Vector3f point = camera->GetPosition() + forward * 10.0f + cameraToWorld.GetAxisX() * 0.5f;
        const Vector3f screen = CameraWorldToScreenPoint(*camera, point);
        EXPECT_NEAR(screen.z, 10.0f, 1e-4f) << "the distance in front of the camera";
        // Only the side is checked, since the exact pixel differs between the two projections. The
        // point has no vertical offset, so y must be half of the height, 50.
        EXPECT_GT(screen.x, 100.0f) << "right of the centre";
        EXPECT_NEAR(screen.y, 50.0f, 1e-3f);
        ExpectNear(CameraScreenToWorldPoint(*camera, screen), point, 2e-3f, "back to the point");
        const Vector3f viewport = CameraWorldToViewportPoint(*camera, point);
        EXPECT_NEAR(viewport.x, screen.x / 200.0f, 1e-5f);
        EXPECT_NEAR(viewport.y, 0.5f, 1e-5f);
        // This compares z as well: the distance of 10 has to pass from screen to viewport
        // unscaled, while x and y are divided by the target's size.
        ExpectNear(CameraScreenToViewportPoint(*camera, screen), viewport, 1e-5f, "screen to viewport");
        ExpectNear(CameraViewportToWorldPoint(*camera, viewport), point, 2e-3f, "viewport to world");
    }
}

TEST_F(CameraConversionsTest, ThePointAtTheCameraProjectsToZeroAndAPointThatCannotUnprojectIsLogged)
{
    Camera* camera = NewCamera(false);
    ASSERT_NE(camera, nullptr);
    // Filled with ones so that the zeros expected below show that the output is written even
    // though the call returns false.
    Vector3f out(1, 1, 1);
    // Needs the perspective camera: there the clip-space w grows with the distance in front of the
    // camera and is 0 at the camera itself, which leaves nothing to divide by.
    EXPECT_FALSE(CameraProjectPoint(camera->GetPosition(), camera->GetCameraToWorldMatrix(),
                                    camera->GetWorldToClipMatrix(), RectInt{0, 0, 200, 100}, out));
    ExpectNear(out, Vector3f(0, 0, 0), 0.0f, "w = 0");
    ExpectNear(CameraWorldToScreenPoint(*camera, camera->GetPosition()), Vector3f(0, 0, 0), 0.0f,
               "the getter");

    // From here on the camera has an empty rectangle, so no conversion that needs its real size
    // may follow in this test.
    camera->SetNormalizedViewportRect(Rectf(0, 0, 0, 0));
    LogCapture log;
    ExpectNear(CameraScreenToWorldPoint(*camera, Vector3f(5, 5, 3)), Vector3f(0, 0, 0), 0.0f, "refused");
    // The text is matched whole: the screen position is printed with six decimals, the rectangle
    // without any, and the message must appear exactly once.
    EXPECT_EQ(log.Count("Screen position out of view frustum (screen pos 5.000000, 5.000000, 3.000000) "
                        "(Camera rect 0 0 0 0)"),
              1u);
}

TEST_F(CameraConversionsTest, RaysStartOnTheNearPlaneAndAnEmptyRectangleFallsBackQuietly)
{
    Camera* perspective = NewCamera(false);
    ASSERT_NE(perspective, nullptr);
    const Vector3f position = perspective->GetPosition();
    const Vector3f forward = Vector3f(0, 0, 0) - perspective->GetCameraToWorldMatrix().GetAxisZ();
    const Ray centre = CameraScreenPointToRay(*perspective, Vector2f(100, 50));
    ExpectNear(centre.direction, forward, 1e-4f, "the centre looks ahead");
    // Projecting the offset onto the view direction measures depth, not length, which is what
    // places the origin on the near plane.
    EXPECT_NEAR(Dot(centre.origin - position, forward), perspective->GetNear(), 1e-4f);
    const Ray corner = CameraScreenPointToRay(*perspective, Vector2f(0, 0));
    EXPECT_NEAR(Magnitude(corner.direction), 1.0f, 1e-5f);
    // Both vectors have unit length, so the dot product is the cosine of the angle between them;
    // below 0.99 means more than about 8 degrees apart.
    EXPECT_LT(Dot(corner.direction, forward), 0.99f) << "a perspective corner ray fans out";

    // This camera has the same pose as the perspective one, so the forward vector taken above also
    // holds for its rays.
    Camera* orthographic = NewCamera(true);
    ASSERT_NE(orthographic, nullptr);
    // Two opposite corners and the centre: the directions must agree while the origins move
    // sideways within the near plane.
    for (const Vector2f& screen : {Vector2f(0, 0), Vector2f(100, 50), Vector2f(200, 100)})
    {
        const Ray ray = CameraScreenPointToRay(*orthographic, screen);
        ExpectNear(ray.direction, forward, 1e-5f, "every orthographic ray looks ahead");
        EXPECT_NEAR(Dot(ray.origin - orthographic->GetPosition(), forward), orthographic->GetNear(), 1e-3f);
    }

    perspective->SetNormalizedViewportRect(Rectf(0, 0, 0, 0));
    LogCapture log;
    // Unlike CameraScreenToWorldPoint, which logs an error for an empty rectangle, this conversion
    // substitutes a ray.
    const Ray fallback = CameraScreenPointToRay(*perspective, Vector2f(3, 4));
    EXPECT_TRUE(log.entries().empty()) << "an empty rectangle at the origin logs nothing";
    ExpectNear(fallback.origin, Vector3f(1, 2, -10), 1e-5f, "from the transform");
    // The fallback takes the position but not the rotation: the camera looks along about (0.5, 0,
    // 0.866), yet the ray points along the world's z axis.
    ExpectNear(fallback.direction, Vector3f(0, 0, 1), 0.0f, "along +z");
}

TEST_F(CameraConversionsTest, FrustumCornersLieAtTheDistanceOnTheViewportsCorners)
{
    for (bool orthographic : {false, true})
    {
        Camera* camera = NewCamera(orthographic);
        ASSERT_NE(camera, nullptr);
        Vector3f corners[4];
        // The rectangle is given as x, y, width and height in viewport units, so it spans x from
        // 0.25 to 0.75 and y from 0 to 1.
        CameraCalculateFrustumCorners(*camera, Rectf(0.25f, 0.0f, 0.5f, 1.0f), 7.0f,
                                      CameraConversionEye::kMono, corners);
        // The corners come in a fixed order: bottom left, top left, top right, bottom right. The z
        // of 7 is the distance that the viewport conversion should report for each.
        const Vector3f expected[4] = {Vector3f(0.25f, 0, 7), Vector3f(0.25f, 1, 7), Vector3f(0.75f, 1, 7),
                                      Vector3f(0.75f, 0, 7)};
        const Matrix4x4f cameraToWorld = camera->GetCameraToWorldMatrix();
        for (int i = 0; i < 4; ++i)
        {
            // The corners are returned with a positive z in front of the camera, the opposite sign
            // of camera space, hence the negation before the matrix is applied.
            EXPECT_NEAR(corners[i].z, 7.0f, 1e-4f) << i;
            // Camera space looks along -z: the corner's world point has the viewport position.
            const Vector3f world =
                cameraToWorld.MultiplyPoint3(Vector3f(corners[i].x, corners[i].y, -corners[i].z));
            ExpectNear(CameraWorldToViewportPoint(*camera, world), expected[i], 1e-3f, "corner");
        }
    }
}

TEST_F(CameraConversionsTest, RaycastsNeedTheModuleADistanceAndADirection)
{
    Camera* camera = NewCamera(false);
    ASSERT_NE(camera, nullptr);
    // The direction has length 3 on purpose: the query must receive it normalized.
    const Ray ahead(Vector3f(0, 0, 0), Vector3f(0, 0, 3));
    // These two calls have to come before SetIRaycast below, as they check the result while no
    // module is registered.
    EXPECT_EQ(CameraRaycastTry(*camera, ahead, 10.0f, ~0u), nullptr) << "no physics module";
    EXPECT_EQ(CameraRaycastTry2D(*camera, ahead, 10.0f, ~0u), nullptr);

    CountingRaycast physics;
    physics.answer = camera->GetGameObjectPtr();
    SetIRaycast(&physics);
    // A distance of 0 and, in the next call, a direction of length 0.000001 are each refused. The
    // module would answer with the camera's object, so a null result can't come from a missed hit.
    EXPECT_EQ(CameraRaycastTry(*camera, ahead, 0.0f, ~0u), nullptr);
    EXPECT_EQ(CameraRaycastTry(*camera, Ray(Vector3f(0, 0, 0), Vector3f(0, 1e-6f, 0)), 10.0f, ~0u), nullptr);
    EXPECT_EQ(physics.calls, 0) << "refused before the query";

    camera->SetCullingMask(0xFFFF00FFu);
    EXPECT_EQ(CameraRaycastTry(*camera, ahead, 10.0f, 0x0F0F0F0Fu), camera->GetGameObjectPtr());
    EXPECT_EQ(physics.calls, 1);
    // Worked out: 0xFFFF00FF & 0x0F0F0F0F is 0x0F0F000F, and clearing bit 2 (value 4) leaves
    // 0x0F0F000B. Bit 2 is set in both inputs, so its absence shows that the helper removes it.
    EXPECT_EQ(physics.lastMask, 0xFFFF00FFu & 0x0F0F0F0Fu & ~4u)
        << "the camera's and the event's layers, not 2";
    ExpectNear(physics.lastRay.direction, Vector3f(0, 0, 1), 0.0f, "a unit direction");
    // Normalizing the direction must not rescale the distance: it stays 10, not 30.
    EXPECT_EQ(physics.lastDistance, 10.0f);
    EXPECT_EQ(physics.lastTriggerInteraction, 0) << "triggers as the manager's setting says";
    EXPECT_EQ(physics.resolvedCollider, 77) << "the hit names the game object";
}
} // namespace
