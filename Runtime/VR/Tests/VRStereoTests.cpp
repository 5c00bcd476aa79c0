// The VR device's stereo camera operations: the frustum scale, eye viewports (double-wide halves,
// the viewport scale, the plug-in's eye rectangle), the first eye of a frame and the end of an eye,
// eye views placed at each eye, eye projections converging at the camera's convergence distance,
// the combined culling frustum holding both eyes, and the tracked-transform map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VR/Tests/VRDeviceTestPlugin.h"
#include "Runtime/VR/VRDevice.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
using vrtests::Plugin;
using vrtests::TakeCalls;
using Calls = std::vector<std::string>;

constexpr float kPi = 3.14159265358979323846f;

struct Clip
{
    float x, y, z, w;
};

Clip Project(const Matrix4x4f& m, Vector3f p)
{
    return {m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
            m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
            m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3),
            m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3)};
}

Vector3f Apply(const Matrix4x4f& m, Vector3f p)
{
    const Clip c = Project(m, p);
    return Vector3f(c.x, c.y, c.z);
}

Matrix4x4f SymmetricFrustum(float halfAngleDegrees, float n, float f)
{
    const float t = n * std::tan(halfAngleDegrees * kPi / 180.0f);
    Matrix4x4f m;
    std::memset(&m, 0, sizeof(m));
    m.Get(0, 0) = n / t;
    m.Get(1, 1) = n / t;
    m.Get(2, 2) = -(f + n) / (f - n);
    m.Get(2, 3) = -2.0f * f * n / (f - n);
    m.Get(3, 2) = -1.0f;
    return m;
}

void ExpectSameMatrix(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << what << " element " << i;
}

void ExpectRect(const Rectf& r, float x, float y, float w, float h, const std::string& what)
{
    EXPECT_NEAR(r.x, x, 1e-6f) << what;
    EXPECT_NEAR(r.y, y, 1e-6f) << what;
    EXPECT_NEAR(r.width, w, 1e-6f) << what;
    EXPECT_NEAR(r.height, h, 1e-6f) << what;
}

float g_EyeRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};

class VRStereoTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        vrtests::ResetPlugin();
        definition = vrtests::MakeRecordingDefinition("stereo");
    }
    void TearDown() override
    {
        SetCurrentVRDevice(nullptr);
        if (GetGfxDevicePtr() == &gfx)
            SetGfxDevice(previousGfx);
        vrtests::ResetPlugin();
        EngineTest::TearDown();
    }
    Camera* NewCamera(Vector3f position, float yawDegrees)
    {
        GameObject* object = NewGameObject("eye camera");
        core::string error;
        auto* camera = static_cast<Camera*>(AddComponent(*object, Camera::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(camera, nullptr) << error.c_str();
        Transform* transform = static_cast<Transform*>(GameObjectQueryComponent(*object, Transform::GetClassRuntimeType()));
        transform->SetPosition(position);
        const float half = yawDegrees * kPi / 360.0f;
        transform->SetRotation(Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
        return camera;
    }
    void UseGraphics()
    {
        previousGfx = GetGfxDevicePtr();
        SetGfxDevice(&gfx);
    }

    VRDeviceDefinition definition{};
    GfxDeviceNull gfx;
    GfxDevice* previousGfx = nullptr;
};

TEST(VRStereoMath, FrustumScaleDividesEveryEdgeAngle)
{
    const Matrix4x4f ninety = SymmetricFrustum(45.0f, 0.3f, 100.0f);
    ExpectSameMatrix(VRApplyFrustumScale(ninety, 1.0000005f), ninety, 0.0f, "within 1e-6 of one");
    ExpectSameMatrix(VRApplyFrustumScale(ninety, 2.0f), SymmetricFrustum(22.5f, 0.3f, 100.0f), 1e-4f, "halved");
    // An off-centre frustum keeps its near and far planes and each edge's own angle.
    Matrix4x4f skewed = ninety;
    skewed.Get(0, 2) = 0.2f; // edges at atan(0.8) and atan(1.2) to the axis
    const Matrix4x4f scaled = VRApplyFrustumScale(skewed, 3.0f);
    const float right = std::tan(std::atan(1.2f) / 3.0f);
    const float left = -std::tan(std::atan(0.8f) / 3.0f);
    EXPECT_NEAR(scaled.Get(0, 0), 2.0f / (right - left), 1e-4f);
    EXPECT_NEAR(scaled.Get(0, 2), (right + left) / (right - left), 1e-4f);
    EXPECT_NEAR(scaled.Get(2, 2), ninety.Get(2, 2), 1e-4f);
    EXPECT_NEAR(scaled.Get(2, 3), ninety.Get(2, 3), 1e-4f);
    // An orthographic matrix is no frustum: unchanged.
    Matrix4x4f ortho;
    Matrix4x4fSetIdentity(ortho);
    ExpectSameMatrix(VRApplyFrustumScale(ortho, 2.0f), ortho, 0.0f, "orthographic");
}

TEST(VRStereoMath, DoubleWideRectTakesTheEyesHalf)
{
    Rectf out(9, 9, 9, 9);
    EXPECT_FALSE(VRDevice::ToDoubleWideRect(1, false, Rectf(0, 0, 1, 1), out));
    ExpectRect(out, 9, 9, 9, 9, "untouched");
    EXPECT_TRUE(VRDevice::ToDoubleWideRect(1, true, Rectf(0.2f, 0.1f, 0.5f, 0.8f), out));
    ExpectRect(out, 0.6f, 0.1f, 0.25f, 0.8f, "right half");
    EXPECT_TRUE(VRDevice::ToDoubleWideRect(0, true, Rectf(0, 0, 1, 1), out));
    ExpectRect(out, 0.0f, 0.0f, 0.5f, 1.0f, "left half");
}

TEST_F(VRStereoTest, EyeViewportsHalveForDoubleWideAndScreenEyes)
{
    Plugin().textureCount = 2;
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    const struct
    {
        Rectf in;
        int32_t eye;
        bool full;
        int32_t kind;
        float viewportScale;
        Rectf out;
    } cases[] = {
        {Rectf(0, 0, 1, 1), 0, false, 1, 1.0f, Rectf(0, 0, 1, 1)},
        {Rectf(0, 0, 1, 1), 1, false, 2, 1.0f, Rectf(0.5f, 0, 0.5f, 1)},
        {Rectf(0, 0, 1, 1), 1, true, 2, 1.0f, Rectf(0, 0, 1, 1)},
        {Rectf(0.25f, 0.25f, 0.5f, 0.5f), 0, false, 2, 1.0f, Rectf(0.125f, 0.25f, 0.25f, 0.5f)},
        {Rectf(0, 0, 1, 1), 1, false, 1, 0.5f, Rectf(0, 0, 0.5f, 0.5f)},
        {Rectf(0, 0, 1, 1), 1, false, 2, 0.5f, Rectf(0.5f, 0, 0.25f, 0.5f)},
    };
    for (const auto& c : cases)
    {
        device.SetViewportScale(c.viewportScale);
        const std::string what = "eye " + std::to_string(c.eye) + " kind " + std::to_string(c.kind);
        ExpectRect(device.BuildEyeViewport(c.in, c.eye, c.full, c.kind), c.out.x, c.out.y, c.out.width, c.out.height,
                   what);
    }
    device.Shutdown();

    // No texture sets and no stereo-target flag: the eyes share the screen, half each.
    Plugin().textureCount = 0;
    VRDevice screen(&definition);
    ASSERT_TRUE(screen.Initialize(true));
    ExpectRect(screen.BuildEyeViewport(Rectf(0, 0, 1, 1), 1, false, 0), 0.5f, 0, 0.5f, 1, "screen right eye");
    screen.Shutdown();
}

TEST_F(VRStereoTest, EyeViewportComesFromThePlugInsRectangleWhenItHasOne)
{
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    device.SetViewportScale(0.5f);
    ExpectRect(device.GetEyeViewport(false), 0, 0, 0.5f, 0.5f, "scaled");
    EXPECT_TRUE(device.IsFullEyeViewport());
    EXPECT_EQ(device.GetEffectiveViewportScale(), 0.5f);
    device.GetBlock().eyeRect = [](float* rect) { std::memcpy(rect, g_EyeRect, sizeof(g_EyeRect)); };
    const float given[4] = {0.1f, 0.2f, 0.7f, 0.8f};
    std::memcpy(g_EyeRect, given, sizeof(given));
    ExpectRect(device.GetEyeViewport(false), 0.1f, 0.2f, 0.7f, 0.8f, "the plug-in's");
    ExpectRect(device.GetEyeViewport(true), 0, 0, 0.7f, 0.8f, "full: origin dropped");
    EXPECT_NEAR(device.GetEffectiveViewportScale(), 0.7f, 1e-6f);
    EXPECT_FALSE(device.IsFullEyeViewport()); // 0.8 high, not 0.7
    const float square[4] = {0.3f, 0.3f, 0.6f, 0.6f};
    std::memcpy(g_EyeRect, square, sizeof(square));
    EXPECT_TRUE(device.IsFullEyeViewport());
    device.Shutdown();
}

TEST_F(VRStereoTest, TheFirstEyeOfAFrameSendsTheFrameEventsOnce)
{
    UseGraphics();
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    device.GetBlock().frameIndex = 4;
    TakeCalls();
    vrtests::TakeRenderThreadCalls();
    device.BeginEyeRender(nullptr, 0, false);
    EXPECT_EQ(device.GetCurrentStereoTarget(), 0);
    EXPECT_EQ(device.GetActiveEye(), 0);
    device.EndEyeRender(0);
    EXPECT_EQ(device.GetCurrentStereoTarget(), -1);
    EXPECT_EQ(device.GetActiveEye(), 2);
    device.BeginEyeRender(nullptr, 1, false);
    device.EndEyeRender(1);
    const std::string scaleBits = std::to_string(0x3F800000); // 1.0f
    EXPECT_EQ(TakeCalls("event"), (Calls{"event 4 " + scaleBits, "event 5 4"}));
    EXPECT_EQ(TakeCalls("gfx"), (Calls{"gfx 7 " + scaleBits, "gfx 8 4", "gfx 1 0", "gfx 1 1"}));
    // Before present makes the next frame's first eye pending again.
    device.BeforePresent();
    TakeCalls();
    device.BeginEyeRender(nullptr, 0, false);
    EXPECT_EQ(TakeCalls("event"), (Calls{"event 4 " + scaleBits, "event 5 4"}));
    // Not active: nothing.
    device.SetEnabled(false);
    TakeCalls();
    device.BeginEyeRender(nullptr, 0, false);
    device.EndEyeRender(0);
    EXPECT_TRUE(TakeCalls().empty());
    device.Shutdown();
}

TEST_F(VRStereoTest, EyeViewsSitHalfTheSeparationEitherSideOfTheCamera)
{
    Camera* camera = NewCamera(Vector3f(1.0f, 2.0f, 3.0f), 30.0f);
    ASSERT_NE(camera, nullptr);
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    SetCurrentVRDevice(&device);
    float separation = 0.0f;
    ASSERT_TRUE(device.GetStereoSeparation(separation));
    EXPECT_EQ(camera->GetActiveStereoSeparation(), separation);
    // The camera's right axis in the world: yaw 30 degrees about y turns +x towards -z.
    const float yaw = 30.0f * kPi / 180.0f;
    const Vector3f right(std::cos(yaw), 0.0f, -std::sin(yaw));
    const Vector3f forward(std::sin(yaw), 0.0f, std::cos(yaw));
    const Vector3f centre(1.0f, 2.0f, 3.0f);
    for (uint8_t flip : {uint8_t(0), uint8_t(1)})
    {
        device.GetBlock().flipEyeOffset = flip;
        for (int32_t eye = 0; eye < 3; ++eye)
        {
            const float side = eye == 2 ? 0.0f : (eye == 0 ? -0.5f : 0.5f) * (flip ? -1.0f : 1.0f);
            const Vector3f eyePosition = centre + right * (side * separation);
            const Matrix4x4f view = device.GetEyeToHeadMatrix(*camera, eye);
            const Vector3f atEye = Apply(view, eyePosition);
            EXPECT_NEAR(atEye.x, 0.0f, 1e-5f) << "eye " << eye << " flip " << int(flip);
            EXPECT_NEAR(atEye.y, 0.0f, 1e-5f) << "eye " << eye;
            EXPECT_NEAR(atEye.z, 0.0f, 1e-5f) << "eye " << eye;
            // The camera looks down its forward axis: a point ahead lies at negative view z.
            EXPECT_NEAR(Apply(view, eyePosition + forward).z, -1.0f, 1e-5f) << "eye " << eye;
        }
    }
    device.Shutdown();
}

TEST_F(VRStereoTest, EyeProjectionsConvergeAtTheConvergenceDistance)
{
    Camera* camera = NewCamera(Vector3f(0, 0, 0), 0.0f);
    ASSERT_NE(camera, nullptr);
    camera->SetFov(60.0f);
    camera->SetNear(0.5f);
    camera->SetFar(50.0f);
    camera->SetStereoConvergence(4.0f);
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    SetCurrentVRDevice(&device);
    const float separation = camera->GetActiveStereoSeparation();
    const float aspect = 500.0f / 400.0f; // the eye texture's
    EXPECT_NEAR(device.GetEyeAspect(Rectf(0, 0, 1, 1), 0, 1), aspect, 1e-6f);
    const float tanHalf = std::tan(30.0f * kPi / 180.0f);
    for (int32_t eye = 0; eye < 3; ++eye)
    {
        const Matrix4x4f projection = device.GetEyeProjection(*camera, eye);
        // The point straight ahead of the camera at the convergence distance, in the eye's space.
        const float centreX = eye == 2 ? 0.0f : (eye == 0 ? 0.5f : -0.5f) * separation;
        const Clip ahead = Project(projection, Vector3f(centreX, 0.0f, -4.0f));
        EXPECT_NEAR(ahead.x / ahead.w, 0.0f, 1e-5f) << "eye " << eye;
        // The top edge at the camera's field of view, and the side edge at the aspect.
        const Clip top = Project(projection, Vector3f(centreX, 4.0f * tanHalf, -4.0f));
        EXPECT_NEAR(top.y / top.w, 1.0f, 1e-5f) << "eye " << eye;
        const Clip side = Project(projection, Vector3f(centreX + 4.0f * tanHalf * aspect, 0.0f, -4.0f));
        EXPECT_NEAR(side.x / side.w, 1.0f, 1e-4f) << "eye " << eye;
        // Near and far planes.
        const Clip nearPoint = Project(projection, Vector3f(0.0f, 0.0f, -0.5f));
        const Clip farPoint = Project(projection, Vector3f(0.0f, 0.0f, -50.0f));
        EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-4f);
        EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-4f);
    }
    // The device's field of view when it dictates it (capability D).
    device.GetBlock().capabilityD = 1;
    device.GetBlock().fieldOfView = 90.0f;
    const Clip edge = Project(device.GetEyeProjection(*camera, 2), Vector3f(0.0f, 4.0f, -4.0f));
    EXPECT_NEAR(edge.y / edge.w, 1.0f, 1e-5f);
    // The plug-in's own projection is taken unchanged, before the frustum scale.
    device.GetBlock().eyeProjection = [](int32_t, float nearPlane, float farPlane, float* out) {
        const Matrix4x4f m = SymmetricFrustum(45.0f, nearPlane, farPlane);
        std::memcpy(out, m.m_Data, sizeof(m.m_Data));
        return int32_t(1);
    };
    ExpectSameMatrix(device.GetEyeProjection(*camera, 1), SymmetricFrustum(45.0f, 0.5f, 50.0f), 1e-6f, "supplied");
    device.SetFrustumScale(2.0f);
    ExpectSameMatrix(device.GetEyeProjection(*camera, 1), SymmetricFrustum(22.5f, 0.5f, 50.0f), 1e-4f, "scaled");
    device.Shutdown();
}

TEST_F(VRStereoTest, TheCullingFrustumHoldsWhatBothEyesSee)
{
    Camera* camera = NewCamera(Vector3f(0, 1, 0), 45.0f);
    ASSERT_NE(camera, nullptr);
    camera->SetFov(60.0f);
    camera->SetNear(0.3f);
    camera->SetFar(20.0f);
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    SetCurrentVRDevice(&device);
    Matrix4x4f view, projection;
    float separation = 0.0f;
    device.GetCullingMatrices(*camera, view, projection, separation);
    EXPECT_EQ(separation, camera->GetActiveStereoSeparation());
    // Far-plane corners of each eye's frustum (in world space) lie inside the combined frustum.
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Matrix4x4f eyeView = device.GetEyeToHeadMatrix(*camera, eye);
        Matrix4x4f eyeProjection = device.GetEyeProjection(*camera, eye);
        Matrix4x4f viewProjection, inverse;
        Matrix4x4fMultiply(eyeProjection, eyeView, viewProjection);
        ASSERT_TRUE(Matrix4x4Invert(viewProjection, inverse));
        for (float x : {-1.0f, 1.0f})
            for (float y : {-1.0f, 1.0f})
                for (float z : {-0.99f, 0.99f})
                {
                    const Clip world = Project(inverse, Vector3f(x, y, z));
                    const Vector3f p(world.x / world.w, world.y / world.w, world.z / world.w);
                    const Clip combined = Project(projection, Apply(view, p));
                    EXPECT_LE(std::fabs(combined.x / combined.w), 1.0f + 1e-3f) << eye << " " << x << y << z;
                    EXPECT_LE(std::fabs(combined.y / combined.w), 1.0f + 1e-3f) << eye << " " << x << y << z;
                }
    }
    // The combined view sits behind the camera on its view axis.
    const Vector3f cameraInCombined = Apply(view, Vector3f(0, 1, 0));
    EXPECT_NEAR(cameraInCombined.x, 0.0f, 1e-5f);
    EXPECT_LT(cameraInCombined.z, 0.0f);
    device.Shutdown();
}

TEST_F(VRStereoTest, TrackedTransformsAreKeptInTheMap)
{
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    EXPECT_FALSE(device.SetTransformTracked(42, false));
    EXPECT_TRUE(device.SetTransformTracked(42, true));
    EXPECT_TRUE(device.SetTransformTracked(42, false));
    EXPECT_FALSE(device.SetTransformTracked(42, false));
    // Without an eye-offset source the separation is 0; with both eye records their distance.
    EXPECT_EQ(device.GetEyeSeparation(), 0.0f);
    std::vector<VRNodeState>& records = device.GetInput()->GetRecords();
    records[3].kind = 0;
    records[3].position[0] = -0.03f;
    records[7].kind = 1;
    records[7].position[0] = 0.04f;
    EXPECT_NEAR(device.GetEyeSeparation(), 0.07f, 1e-6f);
    EXPECT_NEAR(device.UpdateInputForSeparation(), 0.064f, 1e-7f);
    device.Shutdown();
}
} // namespace

namespace
{
// Cameras following the tracked head: a stereo camera of the render manager's list is tracked and,
// while the player loop plays, driven by the centre eye (its recorded pose, then the centre eye's
// position turned by the recorded rotation and the centre eye's rotation after it); a transform in
// the tracked map is tracked and left where it is.
TEST_F(VRStereoTest, TrackedHeadsDriveTheStereoCameras)
{
    Camera* follower = NewCamera(Vector3f(1.0f, 2.0f, 3.0f), 0.0f);
    Camera* marked = NewCamera(Vector3f(-1.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(follower, nullptr);
    ASSERT_NE(marked, nullptr);
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    SetCurrentVRDevice(&device);
    ASSERT_TRUE(follower->GetStereoEnabled());
    device.GetBlock().followsTrackedHead = 1;
    auto transformOf = [](Camera* camera) {
        return static_cast<Transform*>(
            GameObjectQueryComponent(camera->GetGameObject(), Transform::GetClassRuntimeType()));
    };
    const int32_t markedId = transformOf(marked)->GetInstanceID();
    EXPECT_TRUE(device.SetTransformTracked(markedId, true));
    std::vector<VRNodeState>& records = device.GetInput()->GetRecords();
    const float s = std::sqrt(0.5f);
    records[0].kind = 2;
    records[0].position[1] = 0.1f;
    records[0].position[2] = -0.2f;
    records[0].rotation[1] = s; // 90 degrees about y
    records[0].rotation[3] = s;
    device.UpdateTrackedCameras();

    EXPECT_TRUE(device.GetInput()->IsTracked(markedId));
    const Vector3f markedAt = transformOf(marked)->GetLocalPosition();
    EXPECT_NEAR(markedAt.x, -1.0f, 1e-6f);
    const int32_t followerId = transformOf(follower)->GetInstanceID();
    const Vector3f at = transformOf(follower)->GetLocalPosition();
    const Quaternionf turned = transformOf(follower)->GetLocalRotation();
    if (GetPlayerLoopIsPlaying())
    {
        EXPECT_TRUE(device.GetInput()->IsTracked(followerId));
        EXPECT_NEAR(at.x, 1.0f, 1e-5f);
        EXPECT_NEAR(at.y, 2.1f, 1e-5f);
        EXPECT_NEAR(at.z, 2.8f, 1e-5f);
        EXPECT_NEAR(turned.y, s, 1e-5f);
        EXPECT_NEAR(turned.w, s, 1e-5f);
        // Without positional tracking only the rotation follows.
        device.SetPositionalTracking(false);
        device.UpdateTrackedCameras();
        EXPECT_NEAR(transformOf(follower)->GetLocalPosition().y, 2.0f, 1e-5f);
    }
    else
    {
        // Not playing: the camera is neither tracked nor moved.
        EXPECT_FALSE(device.GetInput()->IsTracked(followerId));
        EXPECT_NEAR(at.y, 2.0f, 1e-6f);
        EXPECT_NEAR(turned.w, 1.0f, 1e-6f);
    }
    // A camera bound to one eye is not driven.
    follower->SetTargetEye(1);
    device.GetInput()->UntrackCamera(followerId);
    transformOf(follower)->SetLocalPosition(Vector3f(5.0f, 5.0f, 5.0f));
    device.UpdateTrackedCameras();
    EXPECT_NEAR(transformOf(follower)->GetLocalPosition().x, 5.0f, 1e-6f);
    device.Shutdown();
}
} // namespace

namespace
{
// A camera drawn through the device takes the eye texture's rectangle as its target (the eye's
// viewport then takes its part); asked without stereo, or for a camera that is not stereo, the
// screen's or its own target's.
TEST_F(VRStereoTest, AStereoCamerasTargetIsTheEyeTexture)
{
    Plugin().textureCount = 2;
    Camera* camera = NewCamera(Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(camera, nullptr);
    const Rectf screen = camera->GetPixelRect(false, false);
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    SetCurrentVRDevice(&device);
    ASSERT_TRUE(camera->GetStereoEnabled());
    RenderTexture* eye = device.GetEyeTexture(0);
    ASSERT_NE(eye, nullptr);
    ASSERT_EQ(eye->GetDescriptor().width, 500);
    ASSERT_EQ(eye->GetDescriptor().height, 400);
    ASSERT_EQ(eye->GetDataWidth(), 500);
    ASSERT_EQ(eye->GetDataHeight(), 400);
    // The device's eye size differs from the screen's, so the rule shows.
    ASSERT_FALSE(screen.width == 500.0f && screen.height == 400.0f);
    ExpectRect(camera->GetPixelRect(true, false), 0, 0, float(eye->GetDataWidth()), float(eye->GetDataHeight()),
               "stereo");
    ExpectRect(camera->GetPixelRect(false, false), screen.x, screen.y, screen.width, screen.height, "mono ask");
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    ExpectRect(camera->GetPixelRect(true, false), float(eye->GetDataWidth()) * 0.5f, 0,
               float(eye->GetDataWidth()) * 0.5f, float(eye->GetDataHeight()), "stereo half");
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    // The render loop's target rectangle (the light scissors scale by it): the eye texture's while an
    // eye is drawn, the screen's otherwise.
    RenderLoopCameraInput input;
    camera->SetIsRenderingStereo(true);
    CameraGetRenderLoopInput(*camera, input);
    EXPECT_EQ(input.targetPixelRect[2], float(eye->GetDataWidth()));
    EXPECT_EQ(input.targetPixelRect[3], float(eye->GetDataHeight()));
    camera->SetIsRenderingStereo(false);
    CameraGetRenderLoopInput(*camera, input);
    EXPECT_EQ(input.targetPixelRect[2], screen.width);
    EXPECT_EQ(input.targetPixelRect[3], screen.height);
    // Bound to no eye, the camera is mono and keeps the screen even when asked for stereo.
    camera->SetTargetEye(0);
    ASSERT_FALSE(camera->GetStereoEnabled());
    ExpectRect(camera->GetPixelRect(true, false), screen.x, screen.y, screen.width, screen.height, "not stereo");
    device.Shutdown();
}
} // namespace

namespace
{
std::vector<int32_t> g_StereoTargetsTold;

TEST(VROcclusionMesh, PointsAreScaledAboutTheCentreOfTheEye)
{
    const struct
    {
        float x, y, scale, outX, outY;
    } cases[] = {
        {0.0f, 0.0f, 1.0f, 0.0f, 0.0f},      {0.3f, 0.9f, 1.0f, 0.3f, 0.9f},   {0.0f, 0.0f, 2.0f, -0.5f, -0.5f},
        {1.0f, 1.0f, 2.0f, 1.5f, 1.5f},      {0.5f, 0.5f, 2.0f, 0.5f, 0.5f},   {0.0f, 1.0f, 0.5f, 0.25f, 0.75f},
        {0.2f, 0.6f, 1.5f, 0.05f, 0.65f},
    };
    for (const auto& c : cases)
    {
        const Vector2f p = VROcclusionMeshPoint(c.x, c.y, c.scale);
        // Computed the long way: the distance from the centre times the scale, back from the centre.
        EXPECT_NEAR(p.x, 0.5f + (c.x - 0.5f) * c.scale, 1e-6f) << c.x << " " << c.scale;
        EXPECT_NEAR(p.y, 0.5f + (c.y - 0.5f) * c.scale, 1e-6f) << c.y << " " << c.scale;
        EXPECT_NEAR(p.x, c.outX, 1e-6f);
        EXPECT_NEAR(p.y, c.outY, 1e-6f);
    }
}

int g_TakenPluginEvent = 0;

TEST_F(VRStereoTest, TheOcclusionMeshIsDrawnOnlyForAFullEyeBeingDrawn)
{
    Camera* camera = NewCamera(Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(camera, nullptr);
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    device.GetBlock().setStereoTarget = [](int32_t eye) { g_StereoTargetsTold.push_back(eye); };
    device.GetBlock().eyeRect = nullptr;
    g_StereoTargetsTold.clear();
    // No eye being drawn: nothing told, nothing drawn.
    EXPECT_EQ(device.DrawOcclusionMesh(), 0);
    EXPECT_TRUE(g_StereoTargetsTold.empty());
    device.BeginEyeRender(camera, 1, false);
    g_StereoTargetsTold.clear();
    EXPECT_EQ(device.DrawOcclusionMesh(), 0); // no graphics device here: told, not drawn
    EXPECT_EQ(g_StereoTargetsTold, (std::vector<int32_t>{1}));
    // Not wanted, or an eye viewport that is not the full one: not even told.
    device.SetUseOcclusionMesh(false);
    EXPECT_EQ(device.DrawOcclusionMesh(), 0);
    device.SetUseOcclusionMesh(true);
    device.GetBlock().eyeRect = [](float* rect)
    {
        const float wide[4] = {0.0f, 0.0f, 1.0f, 0.5f};
        std::memcpy(rect, wide, sizeof(wide));
    };
    ASSERT_FALSE(device.IsFullEyeViewport());
    EXPECT_EQ(device.DrawOcclusionMesh(), 0);
    EXPECT_EQ(g_StereoTargetsTold, (std::vector<int32_t>{1}));
    device.GetBlock().eyeRect = nullptr;
    // A rendering extension taking the occlusion-mesh event masks the eyes itself: not told either;
    // one answering for another event changes nothing.
    for (const int taken : {kVROcclusionMeshEvent, kVRTextureEvent})
    {
        SCOPED_TRACE(taken);
        ClearRenderingExtPlugins();
        g_TakenPluginEvent = taken;
        AddRenderingExtEventEntry(RenderingExtEventEntry{nullptr, nullptr, [](int query) {
                                                             return query == g_TakenPluginEvent;
                                                         }});
        g_StereoTargetsTold.clear();
        EXPECT_EQ(device.DrawOcclusionMesh(), 0);
        EXPECT_EQ(g_StereoTargetsTold.size(), taken == kVROcclusionMeshEvent ? 0u : 1u);
    }
    ClearRenderingExtPlugins();
    g_StereoTargetsTold = {1};
    // The eye's end tells the plug-in there is no target; after it the mesh is not drawn.
    device.EndEyeRender(1);
    g_StereoTargetsTold.clear();
    EXPECT_EQ(device.DrawOcclusionMesh(), 0);
    EXPECT_TRUE(g_StereoTargetsTold.empty());
    // Inactive: nothing.
    device.SetEnabled(false);
    device.BeginEyeRender(camera, 0, false);
    g_StereoTargetsTold.clear();
    EXPECT_EQ(device.DrawOcclusionMesh(), 0);
    EXPECT_TRUE(g_StereoTargetsTold.empty());
    device.GetBlock().setStereoTarget = nullptr;
    device.Shutdown();
    std::vector<int32_t>().swap(g_StereoTargetsTold); // the record's memory goes with the test
}
} // namespace
