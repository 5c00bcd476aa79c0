// The path dolly on a standard camera: the reset frame's whole-path search and snap, the search
// window of later frames and the whole path for a range below 1, the loop seam damped the short way,
// exact offsets without cross damping, the up modes (reference up untouched and undamped, path up
// with its roll), no path, and the former field names of the stored options and the cart.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Paths/DollyCart.h"
#include "Managed/Vevazuraduz/Paths/PathDolly.h"
#include "Managed/Vevazuraduz/Paths/VevazuraduzPath.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineHost.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Quaternion;
using RazezAraruz::Transform;
using Vevazuraduz::CameraState;
using Vevazuraduz::PathDolly;
using Vevazuraduz::PathDollyUpMode;
using Vevazuraduz::PathWaypoint;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::PositionUnits;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzPath;
using Vevazuraduz::VevazuraduzVirtualCamera;

float Gap(Vector3 a, Vector3 b)
{
    const Vector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
// The absolute value makes q and −q, which are the same rotation, give 0. For unit quaternions the
// dot product is the cosine of half the angle between them, so the limit of 1e-5 used below stands
// for about half a degree.
float RotationGap(Quaternion a, Quaternion b)
{
    return 1.0f - std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
}

class PathDollyTest : public ScriptedEngineTest
{
protected:
    // NewRig stops early with a null dolly when the camera could not be made, so a test's one
    // check of the dolly covers both. The path is null when the test asked for none.
    struct Rig
    {
        VevazuraduzVirtualCamera* camera = nullptr;
        PathDolly* dolly = nullptr;
        VevazuraduzPath* path = nullptr;
        Transform* target = nullptr;
    };
    template <class T>
    T* Add(const char* name)
    {
        ::GameObject* object = NewGameObject(name);
        ::MonoBehaviour* behaviour = AddScript(*object, T::ManagedClass());
        if (behaviour == nullptr)
            return nullptr;
        // Looked up after AddScript, because a class's script may not exist before its first use.
        Track(static_cast<::Object*>(FindMonoScriptByClass(T::ManagedClass())));
        return static_cast<T*>(behaviour->GetInstance());
    }
    // A straight open chain along x (waypoint i at x = i), or a looped ring of `count` waypoints.
    VevazuraduzPath* NewPath(int count, bool ring, float roll = 0.0f)
    {
        VevazuraduzPath* path = Add<VevazuraduzPath>("Path");
        if (path == nullptr)
            return nullptr;
        path->m_ClosedLoop = ring;
        path->m_Waypoints =
            scripting::ArrayNew(scripting::ManagedClassOf<PathWaypoint>::Get(), count, nullptr);
        PathWaypoint* out = scripting::ArrayData<PathWaypoint>(path->m_Waypoints);
        for (int i = 0; i < count; ++i)
        {
            if (ring)
            {
                const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
                // The factors of 2π and 4 cancel out and leave 5.523 / count, so 0.552 for ten
                // waypoints. The tests compare positions with the path's own PositionAt and not
                // with an ideal circle.
                const float handle =
                    10.0f * 0.5523f * 6.2831853f / static_cast<float>(4 * count) * 4.0f / 6.2831853f;
                // The handle stands at right angles to the radius and points towards the rising
                // angle, so path positions grow the same way round as i.
                out[i] = PathWaypoint{Vector3{10.0f * std::cos(a), 0, 10.0f * std::sin(a)},
                                      Vector3{-handle * std::sin(a), 0, handle * std::cos(a)}, roll};
            }
            else
            {
                // Handles of a third of the unit spacing put the controls at 0, 1/3, 2/3 and 1,
                // which makes the Bezier linear in its parameter. Path position 8.3 is therefore x
                // = 8.3, and the tests can use the two as one number.
                out[i] = PathWaypoint{Vector3{static_cast<float>(i), 0, 0}, Vector3{1.0f / 3.0f, 0, 0}, roll};
            }
        }
        // The waypoints went straight into the field, so distance tables built from earlier ones
        // have to be dropped here.
        path->InvalidateDistanceCache();
        return path;
    }
    // The order matters: the dolly is added to an existing camera, and the two scripts are looked
    // up only after that addition has made them. The path goes in last and may be null.
    Rig NewRig(VevazuraduzPath* path)
    {
        Rig rig;
        rig.path = path;
        rig.camera = Add<VevazuraduzVirtualCamera>("Camera");
        if (rig.camera == nullptr)
            return rig;
        rig.target = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(NewGameObject("Target")))
                         ->get_transform();
        rig.camera->set_Follow(rig.target);
        rig.dolly = rig.camera->AddPipelineComponentOf<PathDolly>();
        // The scripts the hidden pipeline object made on first use.
        Track(static_cast<::Object*>(FindMonoScriptByClass(Vevazuraduz::PipelineHost::ManagedClass())));
        Track(static_cast<::Object*>(FindMonoScriptByClass(PathDolly::ManagedClass())));
        if (rig.dolly != nullptr)
            rig.dolly->m_Path = path;
        return rig;
    }
    // Runs the dolly's stage by itself on a fresh default state, so whatever carries over from one
    // frame to the next is held by the dolly. The tests pass a negative deltaTime for a reset
    // frame and a positive one for a later, damped frame.
    static CameraState Step(PathDolly* dolly, float deltaTime, Vector3 up = Vector3{0, 1, 0})
    {
        CameraState state = CameraState::get_Default();
        state.UpVector = up;
        dolly->RunApplyStage(state, deltaTime);
        return state;
    }
};

class PathDollyWarmUp : public WarmUpRun<PathDollyTest>
{
protected:
    // Takes the dolly through a reset frame and a later frame with the closest-point search on,
    // over a loop. It asserts nothing: a failed set-up just ends it, and the tests report that
    // themselves.
    void Exercise() override
    {
        Rig rig = NewRig(NewPath(4, true));
        if (rig.dolly == nullptr)
            return;
        rig.dolly->m_AutoDolly.m_Enabled = true;
        (void)Step(rig.dolly, -1.0f);
        (void)Step(rig.dolly, 0.1f);
    }
};
void WarmUpPathDolly()
{
    PathDollyWarmUp warm;
    warm.Run();
}
// Registration is a side effect of initialising this variable, which nothing reads afterwards,
// hence the attribute against the unused warning.
[[maybe_unused]] const bool g_PathDollyWarmUp = AddTestWarmUp(&WarmUpPathDolly);

TEST_F(PathDollyTest, DefaultsAndValidity)
{
    Rig rig = NewRig(nullptr);
    ASSERT_NE(rig.dolly, nullptr);
    EXPECT_EQ(rig.dolly->Stage(), PipelineStage::Body);
    EXPECT_EQ(rig.dolly->m_PositionUnits, PositionUnits::PathUnits);
    EXPECT_EQ(rig.dolly->m_DampingZ, 1.0f);
    EXPECT_EQ(rig.dolly->m_UpMode, PathDollyUpMode::UseReferenceUp);
    EXPECT_FALSE(rig.dolly->m_AutoDolly.m_Enabled);
    EXPECT_EQ(rig.dolly->m_AutoDolly.m_SearchRange, 2);
    EXPECT_EQ(rig.dolly->m_AutoDolly.m_SearchPiecesPerSegment, 5);
    // Without a path: not valid, and the state is left alone.
    EXPECT_FALSE(rig.dolly->IsValid());
    const CameraState state = Step(rig.dolly, 0.1f);
    EXPECT_EQ(state.BasePosition, CameraState::get_Default().BasePosition);
    // Assigning the field is enough to turn IsValid true; the dolly needs no further call to
    // notice the path.
    rig.dolly->m_Path = NewPath(3, false);
    EXPECT_TRUE(rig.dolly->IsValid());
}

TEST_F(PathDollyTest, ResetFrameSearchesTheWholePathAndSnaps)
{
    Rig rig = NewRig(NewPath(11, false));
    ASSERT_NE(rig.dolly, nullptr);
    rig.dolly->m_AutoDolly.m_Enabled = true;
    // With this much damping the camera would lag if the reset frame applied any. Landing on 8.3
    // within 1e-3 shows that it does not.
    rig.dolly->m_DampingX = rig.dolly->m_DampingY = 3.0f;
    rig.target->set_position(Vector3{8.3f, 2.0f, 0.0f});
    const CameraState reset = Step(rig.dolly, -1.0f);
    EXPECT_NEAR(rig.dolly->m_PathPosition, 8.3f, 1e-3f);
    EXPECT_LT(Gap(reset.BasePosition, Vector3{8.3f, 0, 0}), 1e-3f);
    // Later frames search two segments either side of the previous position's segment (6..10 here,
    // and the refinement), so a target at x = 1 is out of reach...
    rig.dolly->m_DampingZ = 0.0f;
    // All three position dampings are now 0, so the checks that follow measure the search alone
    // and not a camera still on its way.
    rig.dolly->m_DampingX = rig.dolly->m_DampingY = 0.0f;
    rig.target->set_position(Vector3{1.0f, 1.0f, 0.0f});
    (void)Step(rig.dolly, 0.1f);
    // The window starts at 6, but refining may step a little below that, so the bound is 5.5 and
    // not 6.
    EXPECT_GT(rig.dolly->m_PathPosition, 5.5f);
    // ...while a range below 1 searches the whole path every frame.
    for (std::int32_t range : {0, -3})
    {
        rig.dolly->m_AutoDolly.m_SearchRange = range;
        // Range 0 puts the target at x = 1 and range −3 puts it at x = 4, so the second pass
        // cannot succeed on the position the first one left behind.
        rig.target->set_position(Vector3{1.0f + static_cast<float>(-range), 1.0f, 0.0f});
        const CameraState state = Step(rig.dolly, 0.1f);
        EXPECT_NEAR(rig.dolly->m_PathPosition, 1.0f - static_cast<float>(range), 1e-3f) << range;
        EXPECT_LT(Gap(state.BasePosition, Vector3{1.0f - static_cast<float>(range), 0, 0}), 1e-3f);
    }
    // The closest-point offset is added in the dolly's units.
    rig.dolly->m_AutoDolly.m_ClosestPointOffset = 0.5f;
    (void)Step(rig.dolly, 0.1f);
    // The target still stands at x = 4 from the loop's last pass, which gives 4 + 0.5.
    EXPECT_NEAR(rig.dolly->m_PathPosition, 4.5f, 1e-3f);
}

TEST_F(PathDollyTest, LoopSeamIsCrossedTheShortWay)
{
    Rig rig = NewRig(NewPath(10, true));
    ASSERT_NE(rig.dolly, nullptr);
    // A loop's largest position equals its waypoint count, since the closing segment from waypoint
    // 9 back to 0 takes up 9 to 10.
    ASSERT_EQ(rig.path->MaxPosition(), 10.0f);
    rig.dolly->m_PathPosition = 9.5f;
    (void)Step(rig.dolly, -1.0f);
    // Going forwards over the seam, 0.5 is 1 unit away from 9.5; going back round the loop it is 9
    // units away.
    rig.dolly->m_PathPosition = 0.5f;
    const CameraState state = Step(rig.dolly, 0.1f);
    // Damped forwards from −0.5 (9.5) towards 0.5, not back through the loop.
    EXPECT_GT(rig.dolly->m_PreviousPathPosition, -0.5f);
    EXPECT_LT(rig.dolly->m_PreviousPathPosition, 0.5f);
    EXPECT_LT(Gap(state.BasePosition, rig.path->PositionAt(rig.dolly->m_PreviousPathPosition)), 1e-3f);
    // The start at 9.5 is about 3.1 from waypoint 0, so the limit of 2 also shows that the camera
    // has moved noticeably towards the seam in one frame.
    EXPECT_LT(Gap(state.BasePosition, rig.path->PositionAt(0.0f)), 2.0f);
    // Without damping along the path the position is reached at once.
    rig.dolly->m_DampingZ = 0.0f;
    rig.dolly->m_PathPosition = 9.75f;
    (void)Step(rig.dolly, 0.1f);
    // The previous position may be held as −0.25, the same place as 9.75, so it is wrapped before
    // the comparison.
    EXPECT_NEAR(rig.path->WrapPosition(rig.dolly->m_PreviousPathPosition), 9.75f, 1e-4f);
}

TEST_F(PathDollyTest, DampingAlongSettlesAndZeroCrossDampingKeepsOffsetsExact)
{
    Rig rig = NewRig(NewPath(11, false));
    ASSERT_NE(rig.dolly, nullptr);
    rig.dolly->m_OffsetFromPath = Vector3{0.0f, 2.0f, 0.0f};
    // The reset frame settles the dolly at 2, so the damped move below starts from a known place.
    rig.dolly->m_PathPosition = 2.0f;
    (void)Step(rig.dolly, -1.0f);
    rig.dolly->m_PathPosition = 6.0f;
    float previous = 2.0f;
    // 100 frames of 0.02 are 2 seconds, twice the default along-path damping of 1. The position
    // may neither turn back nor pass 6 on the way.
    for (int frame = 0; frame < 100; ++frame)
    {
        const CameraState state = Step(rig.dolly, 0.02f);
        const float now = rig.dolly->m_PreviousPathPosition;
        EXPECT_GE(now, previous);
        EXPECT_LE(now, 6.0f + 1e-5f);
        // The up offset is exact with no damping across or up.
        EXPECT_LT(Gap(state.BasePosition, rig.path->PositionAt(now) + Vector3{0, 2, 0}), 1e-4f) << frame;
        previous = now;
        if (frame == 0)
        {
            // Without damping the first frame would already stand at 6, and the settling check
            // after the loop would pass all the same.
            EXPECT_LT(now, 3.0f);
        }
    }
    EXPECT_NEAR(previous, 6.0f, 0.05f);
}

TEST_F(PathDollyTest, ReferenceUpIsUntouchedAndUndampedWhilePathUpCarriesTheRoll)
{
    Rig rig = NewRig(NewPath(5, false, 30.0f));
    ASSERT_NE(rig.dolly, nullptr);
    // Damping this heavy would be plain to see if the reference-up mode applied it, yet
    // get_AngularDamping gives zero there.
    rig.dolly->m_AngleDampingX = rig.dolly->m_AngleDampingY = rig.dolly->m_AngleDampingZ = 5.0f;
    rig.dolly->m_PathPosition = 1.5f;
    (void)Step(rig.dolly, -1.0f);
    // Reference up: the camera looks along its own transform's forward, at once, and keeps the up.
    const Quaternion turn = Quaternion::Euler(0.0f, 40.0f, 0.0f);
    // Turned after the reset, so the next frame has to take up the whole 40 degrees within 0.1
    // seconds.
    rig.dolly->get_transform()->set_rotation(turn);
    const CameraState reference = Step(rig.dolly, 0.1f);
    EXPECT_EQ(reference.UpVector, (Vector3{0, 1, 0}));
    EXPECT_LT(RotationGap(reference.BaseOrientation, turn), 1e-5f);
    EXPECT_EQ(rig.dolly->get_AngularDamping(), (Vector3{0, 0, 0}));
    // Path up: the path's rolled orientation becomes the up vector (after a reset, undamped).
    rig.dolly->m_UpMode = PathDollyUpMode::UsePathUp;
    const CameraState rolled = Step(rig.dolly, -1.0f);
    const Quaternion pathRotation = rig.path->OrientationAt(1.5f);
    EXPECT_LT(RotationGap(rolled.BaseOrientation, pathRotation), 1e-5f);
    const Vector3 up = pathRotation * Vector3{0, 1, 0};
    EXPECT_LT(Gap(rolled.UpVector, up), 1e-5f);
    // A roll of 30 degrees moves the tip of the up vector by 2 sin 15° = 0.52, so 0.4 tells it
    // clearly from an unrolled up.
    EXPECT_GT(Gap(rolled.UpVector, Vector3{0, 1, 0}), 0.4f);
    rig.dolly->m_UpMode = PathDollyUpMode::UsePathNoRoll;
    // With the roll ignored the damping about z drops to 0, while x and y keep their 5.
    EXPECT_EQ(rig.dolly->get_AngularDamping(), (Vector3{5, 5, 0}));
    const CameraState noRoll = Step(rig.dolly, -1.0f);
    // The path runs level along x, so without its roll its up is the world's up.
    EXPECT_LT(Gap(noRoll.UpVector, Vector3{0, 1, 0}), 1e-5f);
}

// Reads the old name from the attribute on the field. The bracketed results cannot be field names,
// so a failed comparison shows whether the field or its attribute is missing. A field with more
// than one former name also gives "(none)".
std::string FormerName(scripting::ClassRecord* klass, const char* field)
{
    scripting::FieldRecord* record = scripting::ClassGetFieldFromName(klass, field);
    if (record == nullptr)
        return "(no field)";
    scripting::Array* former = scripting::FieldGetCustomAttributes(
        record, RazezAraruz::FormerlySerializedAsAttribute::ManagedClass());
    if (former == nullptr || scripting::ArrayLength(former) != 1u)
        return "(none)";
    auto* attribute =
        static_cast<RazezAraruz::FormerlySerializedAsAttribute*>(scripting::ArrayGetReference(former, 0));
    std::string name;
    scripting::StringToUtf8(attribute->get_oldName(), name);
    return name;
}

TEST_F(PathDollyTest, StoredDataLoadsUnderFormerFieldNames)
{
    // Data stored before the rename is matched through this attribute, so each old name has to be
    // kept letter for letter.
    EXPECT_EQ(FormerName(scripting::ManagedClassOf<Vevazuraduz::AutoDollyOptions>::Get(),
                         "m_SearchPiecesPerSegment"),
              "m_StepsPerSegment");
    EXPECT_EQ(FormerName(Vevazuraduz::DollyCart::ManagedClass(), "m_Speed"), "m_Velocity");
    EXPECT_EQ(FormerName(Vevazuraduz::DollyCart::ManagedClass(), "m_Position"), "m_CurrentDistance");
}
} // namespace
} // namespace enginetests
