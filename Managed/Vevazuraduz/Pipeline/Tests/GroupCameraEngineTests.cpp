// Framing through a whole standard camera: a camera with a screen-framing body computes its state
// as the registry would each frame; with zero zones and damping the follow target sits at the
// screen point at the camera distance every frame, and a group of two point members at one depth
// settles to span 0.8 of the screen in each adjustment. Expected values come from the camera's
// final state, worked out here.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Managed/Vevazuraduz/Body/FramingBody.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineHost.h"
#include "Managed/Vevazuraduz/Pipeline/Tests/PipelineTestFixture.h"
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroup.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Quaternion;
using RazezAraruz::Transform;
using RazezAraruz::Vector2;
using Vevazuraduz::AdjustmentMode;
using Vevazuraduz::CameraState;
using Vevazuraduz::FramingBody;
using Vevazuraduz::FramingMode;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzTargetGroup;
using Vevazuraduz::VevazuraduzVirtualCamera;

constexpr double kPi = 3.14159265358979323846;
const Vector3 kUp{0.0f, 1.0f, 0.0f};

// Maps a world point to screen fractions and hands back its depth along the view. The field of
// view is vertical and in degrees, so times pi/360 gives half the angle in radians. A point on the
// view axis lands at 0.5, 0.5; x grows to the right and y grows downward, hence the minus on y.
// The point must lie in front of the camera, because depth is the divisor.
Vector2 ScreenOf(const CameraState& state, Vector3 world, float& depth)
{
    const Vector3 p =
        Quaternion::Inverse(state.get_OutputOrientation()) * (world - state.get_OutputPosition());
    depth = p.z;
    const double half = std::tan(state.Lens.FieldOfView * kPi / 360.0) * p.z;
    return Vector2{static_cast<float>(0.5 + p.x / (2.0 * half * state.Lens.get_Aspect())),
                   static_cast<float>(0.5 - p.y / (2.0 * half))};
}

class GroupCameraEngineTest : public PipelineTest
{
protected:
    void TearDown() override
    {
        // The script records of what the camera adds itself.
        for (scripting::ClassRecord* klass :
             {Vevazuraduz::PipelineHost::ManagedClass(), FramingBody::ManagedClass()})
            Track(static_cast<::Object*>(FindMonoScriptByClass(klass)));
        PipelineTest::TearDown();
    }
    // Returns the camera and passes its framing body out through the reference. If the camera
    // cannot be added, body is left untouched, so callers start it at null and check both.
    VevazuraduzVirtualCamera* NewFramingCamera(Transform* follow, FramingBody*& body)
    {
        VevazuraduzVirtualCamera* camera = Add<VevazuraduzVirtualCamera>(*NewGameObject("Framer"));
        if (camera == nullptr)
            return nullptr;
        camera->m_Lens.SensorSize = Vector2{16.0f, 9.0f};
        // The view is tilted and turned so that the camera's axes differ from the world's. The
        // two-member test builds its positions from these same angles, so change both together.
        camera->get_transform()->set_rotation(Quaternion::Euler(15.0f, -20.0f, 0.0f));
        camera->set_Follow(follow);
        body = camera->AddPipelineComponentOf<FramingBody>();
        return camera;
    }
};

// Drives a framing camera through two damped frames with the same helper the tests use.
class GroupCameraEngineWarmUp : public WarmUpRun<GroupCameraEngineTest>
{
protected:
    void Exercise() override
    {
        LogCapture capture;
        FramingBody* body = nullptr;
        VevazuraduzVirtualCamera* camera = NewFramingCamera(NewTransform("warm target"), body);
        if (camera == nullptr)
            return;
        camera->ComputeState(kUp, 0.1f);
        camera->ComputeState(kUp, 0.1f);
    }
};
void WarmUpGroupCameraEngine()
{
    GroupCameraEngineWarmUp warm;
    warm.Run();
}
// The initialiser does the registering while namespace-scope objects are set up. Nothing reads the
// flag itself, hence the attribute.
[[maybe_unused]] const bool g_GroupCameraEngineWarmUp = AddTestWarmUp(&WarmUpGroupCameraEngine);

TEST_F(GroupCameraEngineTest, ZeroZonesAndDampingHoldTheFollowTargetAtTheScreenPointEveryFrame)
{
    Transform* target = NewTransform("Runner");
    FramingBody* body = nullptr;
    VevazuraduzVirtualCamera* camera = NewFramingCamera(target, body);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(body, nullptr);
    // With any damping or zone left, the target could drift off the screen point between frames,
    // and the per-frame checks below would not hold.
    body->m_DampingX = body->m_DampingY = body->m_DampingZ = 0.0f;
    body->m_DeadZoneWidth = body->m_DeadZoneHeight = 0.0f;
    body->m_SoftZoneWidth = body->m_SoftZoneHeight = 0.0f;
    // Both values are off centre and unequal, left of the middle and below it, so a swapped axis
    // or a flipped sign shows up in the checks.
    body->m_ScreenX = 0.35f;
    body->m_ScreenY = 0.6f;
    body->m_CameraDistance = 8.0f;
    for (int frame = 0; frame < 30; ++frame)
    {
        // The target moves on all three world axes, swinging four units either way in x while it
        // climbs and recedes. It has to move before ComputeState, since the checks compare this
        // frame's position with this frame's state.
        target->set_position(Vector3{std::sin(frame * 0.2f) * 4.0f, 0.5f + frame * 0.05f, frame * 0.3f});
        camera->ComputeState(kUp, 0.1f);
        float depth = 0.0f;
        const Vector2 screen = ScreenOf(camera->get_State(), target->get_position(), depth);
        EXPECT_NEAR(depth, 8.0f, 1e-4f) << frame;
        EXPECT_NEAR(screen.x, 0.35f, 1e-4f) << frame;
        EXPECT_NEAR(screen.y, 0.6f, 1e-4f) << frame;
    }
}

TEST_F(GroupCameraEngineTest, TwoPointMembersAtOneDepthSettleToEightTenthsInEachAdjustment)
{
    for (const AdjustmentMode adjustment :
         {AdjustmentMode::DollyOnly, AdjustmentMode::ZoomOnly, AdjustmentMode::DollyThenZoom})
    {
        VevazuraduzTargetGroup* group = Add<VevazuraduzTargetGroup>(*NewGameObject("Walkers"));
        ASSERT_NE(group, nullptr);
        // Side by side across the camera's view at one depth along it.
        const Quaternion view = Quaternion::Euler(15.0f, -20.0f, 0.0f);
        // The members sit 2.5 either side of this centre along the camera's own right axis, 5
        // units apart. To fill 0.8 of the screen, the view must be 5 / 0.8 = 6.25 units wide at
        // their depth.
        const Vector3 centre{1.0f, 0.5f, 2.0f};
        const Vector3 a = centre - view * Vector3{2.5f, 0.0f, 0.0f};
        const Vector3 b = centre + view * Vector3{2.5f, 0.0f, 0.0f};
        scripting::Array* members =
            scripting::ArrayNew(scripting::ManagedClassOf<VevazuraduzTargetGroup::Target>::Get(), 2, nullptr);
        auto* data = scripting::ArrayData<VevazuraduzTargetGroup::Target>(members);
        Transform* ta = NewTransform("Walker A");
        Transform* tb = NewTransform("Walker B");
        ta->set_position(a);
        tb->set_position(b);
        // Weight 1 and radius 0 make the members plain points; a radius would widen the group
        // beyond the 5 units between them.
        data[0] = {ta, 1.0f, 0.0f};
        data[1] = {tb, 1.0f, 0.0f};
        group->m_Members = members;
        // The camera follows the group's transform, so it is refreshed once the members are in
        // place and before the first frame.
        group->RefreshGroupTransform();
        FramingBody* body = nullptr;
        VevazuraduzVirtualCamera* camera = NewFramingCamera(group->get_transform(), body);
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(body, nullptr);
        body->m_GroupFramingMode = FramingMode::Horizontal;
        body->m_AdjustmentMode = adjustment;
        // DollyThenZoom gets only 2 units of travel each way, which leaves the zoom to make up
        // whatever the dolly cannot cover. In DollyOnly nothing else can correct the span, so the
        // limit is wide.
        body->m_MaxDollyIn = body->m_MaxDollyOut =
            adjustment == AdjustmentMode::DollyThenZoom ? 2.0f : 5000.0f;
        // 300 frames of 0.1 s give 30 s for the default damping to die down.
        for (int frame = 0; frame < 300; ++frame)
            camera->ComputeState(kUp, 0.1f);
        float depthA = 0.0f;
        float depthB = 0.0f;
        const Vector2 sa = ScreenOf(camera->get_State(), a, depthA);
        const Vector2 sb = ScreenOf(camera->get_State(), b, depthB);
        // Equal depths show that the pair still lies square across the view, which the span
        // comparison relies on.
        EXPECT_NEAR(depthA, depthB, 1e-3f);
        EXPECT_NEAR(std::fabs(sb.x - sa.x), 0.8f, 0.008f) << static_cast<int>(adjustment);
    }
}
} // namespace
} // namespace enginetests
