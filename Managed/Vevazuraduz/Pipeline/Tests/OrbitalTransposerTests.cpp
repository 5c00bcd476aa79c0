// The orbital transposer on real components: its defaults and former field names, the orbit of the
// offset by the axis and the bias (against the turn worked out with sines), the damping bypass,
// the target heading of each definition, the heading filter's window, half-life and own decay, the
// FollowWorldUp one-frame turn, the legacy upgrade, a warp, input only while live, a replaced heading
// source, the hierarchy path and the target history.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Components/OrbitalTransposer.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Pipeline/Tests/PipelineTestFixture.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace enginetests
{
using RazezAraruz::Quaternion;
using RazezAraruz::Transform;
using Vevazuraduz::CameraState;
using Vevazuraduz::HeadingDefinition;
using Vevazuraduz::HeadingFilter;
using Vevazuraduz::IVirtualCamera;
using Vevazuraduz::OffsetSpace;
using Vevazuraduz::OrbitalTransposer;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::Vector3;
using Vevazuraduz::VirtualCameraRegistry;

// Puts an orbital transposer on a test camera with a follow target, applies its stage with chosen
// steps and compares the state with positions worked out by trigonometry. A negative step is the
// reset frame; it usually comes first because it records the target position from which later
// movement is measured. The heading filter ages on the game clock, so RunFrames and not the step
// handed in makes its history fade. OrbitBrain makes a camera count as live through the shared
// registry and must be removed again, while HeadingSource replaces the delegate that supplies the
// heading.
struct OrbitBrain : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(OrbitBrain, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Pipeline/Tests/OrbitFixtures.members.inc"
    IVirtualCamera* m_Live;
};
// The null check matters while m_Live is itself null: without it, a null camera would compare
// equal and count as live.
bool OrbitBrain::IsLiveInBrain(IVirtualCamera* camera)
{
    return camera != nullptr && camera == m_Live;
}
// The tests need this brain just for its answer about liveness, so it has no output camera and
// both notifications do nothing.
RazezAraruz::Camera* OrbitBrain::get_OutputCamera()
{
    return nullptr;
}
void OrbitBrain::RaiseCameraActivated(IVirtualCamera*, IVirtualCamera*) {}
void OrbitBrain::RaiseCameraCut() {}

// Answers with a fixed heading and records how often it was asked and by which component, so a
// test can tell that the delegate was really used. The step and the vector it is handed are
// ignored.
struct HeadingSource : scripting::Object
{
    SCRIPTING_OBJECT(HeadingSource, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Pipeline/Tests/HeadingSource.members.inc"
    float m_Heading;
    int m_Calls;
    OrbitalTransposer* m_Owner;
};
float HeadingSource::Heading(OrbitalTransposer* owner, float, Vector3)
{
    ++m_Calls;
    m_Owner = owner;
    return m_Heading;
}

namespace
{
// Radians in one degree, π / 180.
constexpr float kDegrees = 0.017453292519943295f;

std::string Text(scripting::String* s)
{
    return scripting::StringToUtf8(s);
}
// Returns a bracketed text instead of failing, so that a failed comparison shows whether the field
// or its attribute was missing. Exactly one former name is expected; two would also read "(none)".
std::string FormerName(scripting::ClassRecord* klass, const char* field)
{
    scripting::FieldRecord* record = scripting::ClassGetFieldFromName(klass, field);
    if (record == nullptr)
        return "(no field)";
    scripting::Array* former =
        scripting::FieldGetCustomAttributes(record, RazezAraruz::FormerlySerializedAsAttribute::ManagedClass());
    if (former == nullptr || scripting::ArrayLength(former) != 1u)
        return "(none)";
    auto* attribute = static_cast<RazezAraruz::FormerlySerializedAsAttribute*>(scripting::ArrayGetReference(former, 0));
    return Text(attribute->get_oldName());
}
// (0, 0, −10) turned by `degrees` about +Y, worked out directly.
Vector3 TurnedBehind(float degrees, float distance = 10.0f)
{
    // At 0 degrees the point is straight behind, on -z. At 30 it is (-5, 0, -8.66) and at 90 it is
    // (-10, 0, 0), the direction in which a positive yaw turns -z.
    const float a = degrees * kDegrees;
    return Vector3{-distance * std::sin(a), 0.0f, -distance * std::cos(a)};
}

class OrbitalTransposerTest : public PipelineTest
{
protected:
    // The members stay null where creation failed. A body is made only after its camera, so a test
    // that has checked the body may use the camera too.
    struct Rig
    {
        StageTestCamera* camera = nullptr;
        OrbitalTransposer* body = nullptr;
        Transform* target = nullptr;
    };
    // Switches off what would hide the orbit: damping, recentering and the named input. What
    // remains is the axis value, the bias and the target, and a test that studies one of the
    // others switches it back on.
    Rig NewRig(HeadingDefinition definition = HeadingDefinition::TargetForward,
               OffsetSpace space = OffsetSpace::TargetWithWorldUp)
    {
        Rig rig;
        rig.camera = Add<StageTestCamera>(*NewGameObject("Camera"));
        if (rig.camera == nullptr)
            return rig;
        // Starts the test camera from the default state, not from zeroed fields.
        rig.camera->m_TestState = CameraState::get_Default();
        rig.body = AddUnder<OrbitalTransposer>(rig.camera, "Pipeline");
        rig.target = NewTransform("Target");
        rig.camera->set_Follow(rig.target);
        if (rig.body != nullptr)
        {
            rig.body->m_OffsetSpace = space;
            rig.body->m_Heading.m_Definition = definition;
            rig.body->m_DampingX = rig.body->m_DampingY = rig.body->m_DampingZ = 0.0f;
            rig.body->m_RecenterToTargetHeading.m_Enabled = false;
            rig.body->m_XAxis.m_InputAxisName = scripting::StringNew(""); // pushed-in input only
        }
        return rig;
    }
    // Starts from a fresh default state on each call, so anything that carries over from one frame
    // to the next is held in the component and not in the state.
    static CameraState Step(OrbitalTransposer* body, float deltaTime)
    {
        CameraState state = CameraState::get_Default();
        body->RunApplyStage(state, deltaTime);
        return state;
    }
    // The brain goes into the registry's shared instance, so the caller has to remove it before
    // the test ends. If the component cannot be created, nothing is registered.
    OrbitBrain* MakeLive(StageTestCamera* camera)
    {
        OrbitBrain* brain = Add<OrbitBrain>(*NewGameObject("Brain"));
        if (brain == nullptr)
            return nullptr;
        // The interface pointer is stored because IsLiveInBrain compares pointers of that type.
        brain->m_Live = camera->AsInterface();
        VirtualCameraRegistry::get_Instance()->AddActiveBrain(brain);
        return brain;
    }
    // ObjectNew creates the object without running a constructor, so Construct is called here. The
    // size is a number of samples, five for each unit of strength: 20 stands for strength 4.
    static HeadingFilter* NewFilter(std::int32_t size)
    {
        auto* filter = static_cast<HeadingFilter*>(scripting::ObjectNew(HeadingFilter::ManagedClass()));
        if (filter != nullptr)
            filter->Construct(size);
        return filter;
    }
};

TEST_F(OrbitalTransposerTest, ANewOrbitalTransposerHasTheDocumentedDefaults)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    // A second component is needed because NewRig has already changed the damping, recentering and
    // input name of the first.
    OrbitalTransposer* fresh = AddUnder<OrbitalTransposer>(rig.camera, "Second");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Stage(), PipelineStage::Body);
    EXPECT_EQ(fresh->m_OffsetSpace, OffsetSpace::TargetWithWorldUp);
    EXPECT_EQ(fresh->m_Heading.m_Definition, HeadingDefinition::TargetForward);
    EXPECT_EQ(fresh->m_Heading.m_VelocityFilterStrength, 4);
    EXPECT_EQ(fresh->m_Heading.m_Bias, 0.0f);
    EXPECT_TRUE(fresh->m_RecenterToTargetHeading.m_Enabled);
    EXPECT_EQ(fresh->m_RecenterToTargetHeading.m_RecenterWaitTime, 1.0f);
    EXPECT_EQ(fresh->m_RecenterToTargetHeading.m_RecenteringTime, 2.0f);
    EXPECT_EQ(fresh->m_XAxis.m_MinValue, -180.0f);
    EXPECT_EQ(fresh->m_XAxis.m_MaxValue, 180.0f);
    EXPECT_TRUE(fresh->m_XAxis.m_Wrap);
    EXPECT_TRUE(fresh->m_XAxis.m_InvertInput);
    EXPECT_EQ(fresh->m_XAxis.m_MaxSpeed, 300.0f);
    EXPECT_EQ(fresh->m_XAxis.m_AccelTime, 2.0f);
    EXPECT_EQ(fresh->m_XAxis.m_DecelTime, 1.0f);
    EXPECT_EQ(Text(fresh->m_XAxis.m_InputAxisName), "Mouse X");
    // kLegacyUnset marks a legacy field that was not filled from stored data; the upgrade in
    // OnValidate depends on it.
    EXPECT_EQ(fresh->m_LegacyRadius, Vevazuraduz::kLegacyUnset);
    EXPECT_EQ(fresh->m_LegacyHeadingBias, Vevazuraduz::kLegacyUnset);
    EXPECT_FALSE(fresh->m_HeadingDrivenByOwner);
    // One shared default updater.
    ASSERT_NE(fresh->m_HeadingUpdater, nullptr);
    // Both components hold the same delegate object, so a different heading source is given by
    // assigning a new delegate to one component, not by altering this one.
    EXPECT_EQ(fresh->m_HeadingUpdater, rig.body->m_HeadingUpdater);

    scripting::ClassRecord* heading = scripting::ManagedClassOf<Vevazuraduz::OrbitalHeading>::Get();
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->m_Name, "OrbitalHeading");
    EXPECT_EQ(heading->m_DeclaringType, OrbitalTransposer::ManagedClass()) << "nested in the body's class";
    EXPECT_EQ(FormerName(heading, "m_Definition"), "m_HeadingDefinition");
    // m_HeadingBias is the former name of two fields, this one and m_LegacyHeadingBias below. They
    // do not clash because they belong to different classes, the nested heading and the component
    // itself.
    EXPECT_EQ(FormerName(heading, "m_Bias"), "m_HeadingBias");
    EXPECT_EQ(FormerName(OrbitalTransposer::ManagedClass(), "m_LegacyRadius"), "m_Radius");
    EXPECT_EQ(FormerName(OrbitalTransposer::ManagedClass(), "m_LegacyHeightOffset"), "m_HeightOffset");
    EXPECT_EQ(FormerName(OrbitalTransposer::ManagedClass(), "m_LegacyHeadingBias"), "m_HeadingBias");
}

struct OrbitCase
{
    float axis;
    float bias;
};

// The two angles are simply added: 30 + 15 = 45. The last case, 170 + 40 = 210, passes the axis
// range of 180, and the sum must still give the right place on the circle, the same as -150.
TEST_F(OrbitalTransposerTest, TheOffsetTurnsByTheAxisPlusTheBias)
{
    const OrbitCase cases[] = {{0.0f, 0.0f}, {30.0f, 0.0f}, {30.0f, 15.0f}, {-120.0f, 0.0f}, {170.0f, 40.0f}};
    for (const OrbitCase& c : cases)
    {
        Rig rig = NewRig();
        ASSERT_NE(rig.body, nullptr);
        rig.target->set_position(Vector3{1, 2, 3});
        rig.body->m_Heading.m_Bias = c.bias;
        rig.body->m_XAxis.m_Value = c.axis;
        // A reset frame followed by two ordinary ones. With damping 0 the three must land on the
        // same point, so nothing may build up between frames.
        for (float dt : {-1.0f, 0.1f, 0.1f})
        {
            const CameraState state = Step(rig.body, dt);
            const Vector3 expected = Vector3{1, 2, 3} + TurnedBehind(c.axis + c.bias);
            EXPECT_LT(Distance(state.BasePosition, expected), 1e-4f) << c.axis << " " << c.bias << " " << dt;
            EXPECT_LT(Distance(state.UpVector, Vector3{0, 1, 0}), 1e-5f);
        }
        EXPECT_EQ(rig.body->m_XAxis.m_Value, c.axis) << "no input, no recentering";
    }
}

// Damping is meant for the target's motion, not for the orbit. The component therefore reports the
// change of the turned offset as DampingBypass and applies it in full, even with a damping of 2.
TEST_F(OrbitalTransposerTest, TheDampingBypassIsTheOrbitsOwnMotion)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    rig.body->m_DampingX = rig.body->m_DampingY = rig.body->m_DampingZ = 2.0f;
    const CameraState reset = Step(rig.body, -1.0f);
    EXPECT_LT(Distance(reset.DampingBypass, Vector3{0, 0, 0}), 1e-7f) << "a reset frame sets none";
    (void)Step(rig.body, 0.1f);
    // The turn from 0 to 30 moves the offset from (0, 0, -10) to (-5, 0, -8.66), a bypass of (-5,
    // 0, 1.34).
    rig.body->m_XAxis.m_Value = 30.0f;
    const CameraState turned = Step(rig.body, 0.1f);
    EXPECT_LT(Distance(turned.DampingBypass, TurnedBehind(30.0f) - TurnedBehind(0.0f)), 1e-4f);
    // The camera sits exactly on the turned offset: the target did not move, so nothing was damped.
    EXPECT_LT(Distance(turned.BasePosition, TurnedBehind(30.0f)), 1e-4f);
    // The axis has not changed again, so the bypass falls back to zero. This needs the previous
    // offset to be stored on each frame; an old one would report the same turn twice.
    const CameraState still = Step(rig.body, 0.1f);
    EXPECT_LT(Distance(still.DampingBypass, Vector3{0, 0, 0}), 1e-5f);
}

// One target set-up and the heading it must give, in degrees about up: +z is 0, +x is 90 and -x is
// -90.
struct HeadingCase
{
    const char* name;
    HeadingDefinition definition;
    OffsetSpace space;
    Vector3 move;     // the target's movement since the last frame
    float targetYaw;  // the target's own yaw
    float current;    // the heading handed in
    float expected;
};

// The heading is measured inside the offset frame, so a target yawed by 90 reads 90 in the world
// frame but 0 in its own. Velocity without a rigid body falls back on the change of position.
// Where the movement has no part across the up axis, no direction can be found and the heading
// handed in, 17, comes back.
TEST_F(OrbitalTransposerTest, TheTargetHeadingFollowsTheDefinition)
{
    const HeadingCase cases[] = {
        {"world forward", HeadingDefinition::WorldForward, OffsetSpace::World, {3, 0, 0}, 90.0f, 17.0f, 0.0f},
        {"target forward", HeadingDefinition::TargetForward, OffsetSpace::World, {0, 0, 0}, 90.0f, 17.0f, 90.0f},
        {"forward in its own frame", HeadingDefinition::TargetForward, OffsetSpace::TargetWithWorldUp, {0, 0, 0},
         90.0f, 17.0f, 0.0f},
        {"movement", HeadingDefinition::PositionDelta, OffsetSpace::World, {0, 0, -2}, 0.0f, 17.0f, 180.0f},
        {"movement left", HeadingDefinition::PositionDelta, OffsetSpace::World, {-1, 0, 1}, 0.0f, 17.0f, -45.0f},
        {"velocity without a body", HeadingDefinition::Velocity, OffsetSpace::World, {2, 0, 0}, 0.0f, 17.0f, 90.0f},
        {"movement along up only", HeadingDefinition::PositionDelta, OffsetSpace::World, {0, 4, 0}, 0.0f, 17.0f,
         17.0f},
        {"no movement at all", HeadingDefinition::PositionDelta, OffsetSpace::World, {0, 0, 0}, 0.0f, 17.0f, 17.0f},
    };
    for (const HeadingCase& c : cases)
    {
        Rig rig = NewRig(c.definition, c.space);
        ASSERT_NE(rig.body, nullptr);
        rig.target->set_position(Vector3{5, 1, 5});
        rig.target->set_rotation(Quaternion::Euler(0.0f, c.targetYaw, 0.0f));
        (void)Step(rig.body, -1.0f); // records the target's position
        // Moved after the reset frame, so the difference from the recorded position is exactly
        // c.move. One movement is enough, because the filter reports its first sample at once.
        rig.target->set_position(Vector3{5, 1, 5} + c.move);
        const Quaternion frame = rig.body->GetOffsetFrameRotation(Vector3{0, 1, 0});
        EXPECT_NEAR(rig.body->GetTargetHeading(c.current, frame), c.expected, 1e-3f) << c.name;
    }
    // FollowWorldUp has no target heading; no follow target keeps the current one.
    Rig worldUp = NewRig(HeadingDefinition::TargetForward, OffsetSpace::FollowWorldUp);
    ASSERT_NE(worldUp.body, nullptr);
    worldUp.target->set_rotation(Quaternion::Euler(0.0f, 60.0f, 0.0f));
    // The target's yaw of 60 and the current heading of 25 are both ignored in this space.
    EXPECT_EQ(worldUp.body->GetTargetHeading(25.0f, Quaternion::get_identity()), 0.0f);
    worldUp.camera->set_Follow(nullptr);
    // The space has to change as well: under FollowWorldUp the answer would be 0 with or without a
    // target, and the test could not show that 25 is kept.
    worldUp.body->m_OffsetSpace = OffsetSpace::World;
    EXPECT_EQ(worldUp.body->GetTargetHeading(25.0f, Quaternion::get_identity()), 25.0f);
}

TEST_F(OrbitalTransposerTest, AStillTargetKeepsItsLastHeading)
{
    Rig rig = NewRig(HeadingDefinition::PositionDelta, OffsetSpace::World);
    ASSERT_NE(rig.body, nullptr);
    (void)Step(rig.body, -1.0f);
    const Quaternion frame = Quaternion::get_identity();
    EXPECT_EQ(rig.body->GetTargetHeading(12.0f, frame), 12.0f) << "never moved: the current heading";
    // The move is taken in by the Step that follows. From then on the target stands still, so in
    // the loop the 90 can come only from the heading the filter holds and not from the 12 handed
    // in.
    rig.target->set_position(Vector3{2, 0, 0});
    (void)Step(rig.body, 0.1f);
    ASSERT_NE(rig.body->mHeadingTracker, nullptr);
    // Moved along +X since the reset frame: heading 90; standing still afterwards keeps it.
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_NEAR(rig.body->GetTargetHeading(12.0f, Quaternion::get_identity()), 90.0f, 1e-3f) << frame;
        (void)Step(rig.body, 0.1f);
    }
}

// The first sample is reported at once and then held while samples 2 to 19 arrive, although these
// point another way. This keeps the heading steady until there is enough history for a mean.
TEST_F(OrbitalTransposerTest, TheFilterHoldsItsFirstHeadingUntilTheWindowIsFull)
{
    HeadingFilter* filter = NewFilter(20);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->get_FilterSize(), 20);
    filter->Add(Vector3{1, 0, 0});
    EXPECT_LT(Distance(filter->get_StableHeading(), Vector3{1, 0, 0}), 1e-6f) << "the first sample at once";
    for (int i = 1; i < 19; ++i)
    {
        filter->Add(Vector3{0, 0, 1});
        EXPECT_LT(Distance(filter->get_StableHeading(), Vector3{1, 0, 0}), 1e-6f) << i;
    }
    // The 20th sample fills the window: the weighted mean of one +X and nineteen +Z (same game time,
    // so no decay), normalised.
    filter->Add(Vector3{0, 0, 1});
    // The sum is (1, 0, 19) with length √362, about 19.03, so the heading is about (0.053, 0,
    // 0.999).
    const float length = std::sqrt(1.0f + 19.0f * 19.0f);
    EXPECT_LT(Distance(filter->get_StableHeading(), Vector3{1.0f / length, 0, 19.0f / length}), 1e-5f);
    // A 21st pushes the +X sample out.
    filter->Add(Vector3{0, 0, 1});
    // The window holds 20 samples, so it now contains nothing but +Z. The subtraction of the old
    // sample can leave a small rounding error, hence the wider tolerance.
    EXPECT_LT(Distance(filter->get_StableHeading(), Vector3{0, 0, 1}), 1e-4f);
    // Tiny samples carry no weight.
    filter->ClearHistory();
    // This length, 0.00005, is below the filter's floor. The sample is dropped and not counted, so
    // a target that barely trembles cannot set a heading.
    filter->Add(Vector3{0.00005f, 0, 0});
    EXPECT_EQ(filter->mCount, 0);
}

// Strength is the size divided by five, 20 / 5 = 4, and the decay exponent is -ln 2 / 4, about
// -0.173. A sample weighs as much as its length: (2, 0, 0) adds 2 to the weight sum, while the
// heading read back has length 1.
TEST_F(OrbitalTransposerTest, AWeightHalvesEveryStrengthSecondsOfGameTime)
{
    HeadingFilter* filter = NewFilter(20); // strength 4
    ASSERT_NE(filter, nullptr);
    EXPECT_NEAR(filter->get_DecayExponent(), -std::log(2.0f) / 4.0f, 1e-6f);
    filter->Add(Vector3{2, 0, 0});
    EXPECT_LT(Distance(filter->get_StableHeading(), Vector3{1, 0, 0}), 1e-6f);
    const float start = RazezAraruz::Time::get_time();
    // 200 frames of 0.02 s make about 4 s, one half-life, so both sums fall from 2 to about 1. The
    // expected values use the measured time, since the clock need not land exactly on 4.
    RunFrames(200, 0.02);
    const float elapsed = RazezAraruz::Time::get_time() - start;
    ASSERT_NEAR(elapsed, 4.0f, 0.05f);
    filter->FadeHistory();
    EXPECT_NEAR(filter->mWeightSum, 2.0f * std::pow(0.5f, elapsed / 4.0f), 1e-4f);
    EXPECT_NEAR(filter->mHeadingSum.x, 2.0f * std::pow(0.5f, elapsed / 4.0f), 1e-4f);
    // Faded below the floor: the history clears, and the last heading is held.
    // (Frames are held to the engine's longest step, so run on until a minute of game time has gone.)
    for (int guard = 0; guard < 2000 && RazezAraruz::Time::get_time() < start + 60.0f; ++guard)
        RunFrames(1, 0.25);
    // The loop above also stops after 2000 rounds, so a clock that does not advance fails here and
    // cannot hang the test. After 60 s, fifteen half-lives, about 2 / 32768 = 0.00006 of the
    // weight would be left.
    ASSERT_GE(RazezAraruz::Time::get_time(), start + 60.0f);
    filter->FadeHistory();
    EXPECT_EQ(filter->mCount, 0);
    EXPECT_EQ(filter->mWeightSum, 0.0f);
    // Clearing the sums must not clear the heading: a camera behind a target that has long stood
    // still keeps its direction.
    EXPECT_LT(Distance(filter->get_StableHeading(), Vector3{1, 0, 0}), 1e-6f);
}

// Size 50 means strength 10. The decay rate must belong to the filter object, because cameras with
// different strengths exist side by side and a shared rate would be overwritten by the one made
// last.
TEST_F(OrbitalTransposerTest, EachFilterKeepsItsOwnDecayRate)
{
    HeadingFilter* slow = NewFilter(50);
    ASSERT_NE(slow, nullptr);
    slow->Add(Vector3{0, 0, 3});
    // A filter of strength 0 made afterwards: no history, the latest velocity is the heading.
    HeadingFilter* none = NewFilter(0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->get_FilterSize(), 0);
    none->Add(Vector3{0, 0, -0.5f});
    // Without a history the sample is returned as it came, with length 0.5 and not normalised. Its
    // weight sum stays 0, and FadeHistory must cope with that.
    EXPECT_LT(Distance(none->get_StableHeading(), Vector3{0, 0, -0.5f}), 1e-7f);
    none->FadeHistory();
    EXPECT_EQ(none->mWeightSum, 0.0f);

    // The first filter's half-life is still its own 10 s, and its sums stay finite.
    EXPECT_NEAR(slow->get_DecayExponent(), -std::log(2.0f) / 10.0f, 1e-6f);
    const float start = RazezAraruz::Time::get_time();
    RunFrames(50, 0.02);
    const float elapsed = RazezAraruz::Time::get_time() - start;
    slow->FadeHistory();
    // About one second has passed, a tenth of the half-life, so the weight falls from 3 to about
    // 2.8.
    EXPECT_NEAR(slow->mWeightSum, 3.0f * std::pow(0.5f, elapsed / 10.0f), 1e-4f);
    slow->Add(Vector3{3, 0, 0});
    EXPECT_TRUE(std::isfinite(slow->mHeadingSum.x) && std::isfinite(slow->mHeadingSum.z));

    // Through the component: a strength-0 camera made after a strength-4 one leaves its heading alone.
    Rig first = NewRig(HeadingDefinition::PositionDelta, OffsetSpace::World);
    ASSERT_NE(first.body, nullptr);
    (void)Step(first.body, -1.0f);
    first.target->set_position(Vector3{0, 0, 1});
    EXPECT_NEAR(first.body->GetTargetHeading(0.0f, Quaternion::get_identity()), 0.0f, 1e-3f);
    Rig second = NewRig(HeadingDefinition::PositionDelta, OffsetSpace::World);
    ASSERT_NE(second.body, nullptr);
    // Set before the Step that builds the filter, so that it is built with size 0.
    second.body->m_Heading.m_VelocityFilterStrength = 0;
    (void)Step(second.body, -1.0f);
    second.target->set_position(Vector3{-1, 0, 0});
    EXPECT_NEAR(second.body->GetTargetHeading(0.0f, Quaternion::get_identity()), -90.0f, 1e-3f);
    (void)Step(first.body, 0.1f);
    RunFrames(5, 0.02);
    first.target->set_position(Vector3{0, 0, 2});
    // The 33 handed in differs from the expected 0, so the answer must come from the movement
    // along +Z and not from the fallback.
    const float heading = first.body->GetTargetHeading(33.0f, Quaternion::get_identity());
    EXPECT_NEAR(heading, 0.0f, 1e-3f);
    // One movement of length 1 weighs 1. More than that shows that the earlier movement still
    // counts beside the newest, so the history outlived the other camera's filter.
    EXPECT_GT(first.body->mHeadingTracker->mWeightSum, 1.0f);
}

// The stored strength and the number of samples it must give, five for each unit within 0 to 10.
struct StrengthCase
{
    std::int32_t stored;
    std::int32_t size;
};

// The strength is limited before it is multiplied. 11 becomes 10 and then 50, and -3 becomes 0.
// For 1000000000 the order is essential: five times that does not fit in 32 bits, so limiting the
// product would come too late.
TEST_F(OrbitalTransposerTest, AStoredStrengthIsHeldToItsRangeBeforeTheFilterIsSized)
{
    const StrengthCase cases[] = {{4, 20}, {0, 0}, {10, 50}, {11, 50}, {1000000000, 50}, {-3, 0}};
    for (const StrengthCase& c : cases)
    {
        Rig rig = NewRig(HeadingDefinition::PositionDelta, OffsetSpace::World);
        ASSERT_NE(rig.body, nullptr);
        rig.body->m_Heading.m_VelocityFilterStrength = c.stored;
        (void)Step(rig.body, -1.0f);
        ASSERT_NE(rig.body->mHeadingTracker, nullptr) << c.stored;
        EXPECT_EQ(rig.body->mHeadingTracker->get_FilterSize(), c.size) << c.stored;
    }
}

// In this space the axis value is a turn for this frame and not a lasting angle. It is applied
// once and set back to 0, as otherwise the camera would turn by 30 again on each later frame. The
// runs differ only in the bias, 0 and 60, and must end at the same position.
TEST_F(OrbitalTransposerTest, FollowWorldUpTurnsByTheAxisOnceAndIgnoresTheBias)
{
    Vector3 positions[2];
    for (int run = 0; run < 2; ++run)
    {
        Rig rig = NewRig(HeadingDefinition::TargetForward, OffsetSpace::FollowWorldUp);
        ASSERT_NE(rig.body, nullptr);
        rig.body->m_Heading.m_Bias = run == 0 ? 0.0f : 60.0f;
        (void)Step(rig.body, -1.0f);
        // Set after the reset frame, so that the turn is used up by the ordinary frame being
        // measured.
        rig.body->m_XAxis.m_Value = 30.0f;
        const CameraState state = Step(rig.body, 0.1f);
        EXPECT_EQ(rig.body->m_XAxis.m_Value, 0.0f) << "consumed";
        positions[run] = state.BasePosition;
        // The chord between 0 and 30 degrees on a circle of radius 10 is 2 × 10 × sin 15°, about
        // 5.18. The previous offset is taken before the turn, so the whole turn shows in the
        // bypass.
        EXPECT_NEAR(state.DampingBypass.get_magnitude(), 0.0f + Distance(TurnedBehind(30.0f), TurnedBehind(0.0f)),
                    1e-3f)
            << "measured against an unturned previous offset";
    }
    EXPECT_LT(Distance(positions[0], positions[1]), 1e-5f);
}

// Radius 5 and height 2 become the offset (0, 2, -5), and the old bias moves into the heading. The
// axis values are divided by ten: speed 300 to 30, times 2 and 1 to 0.2 and 0.1.
TEST_F(OrbitalTransposerTest, ALegacyObjectIsUpgradedOnlyWhenAllThreeValuesAreSet)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    OrbitalTransposer* body = rig.body;
    body->m_LegacyRadius = 5.0f;
    body->m_LegacyHeightOffset = 2.0f;
    body->m_LegacyHeadingBias = 30.0f;
    // 0 is a real stored definition here, since an empty slot holds -1. It maps to PositionDelta.
    body->m_RecenterToTargetHeading.m_LegacyHeadingDefinition = 0;
    body->m_RecenterToTargetHeading.m_LegacyVelocityFilterStrength = 2;
    body->OnValidate();
    EXPECT_LT(Distance(body->m_OffsetFromTarget, Vector3{0, 2, -5}), 1e-7f);
    EXPECT_EQ(body->m_Heading.m_Bias, 30.0f);
    // Putting the three fields back to unset is what makes the upgrade happen once. If they stayed
    // set, the second OnValidate below would divide the speed again, from 30 to 3.
    EXPECT_EQ(body->m_LegacyRadius, Vevazuraduz::kLegacyUnset);
    EXPECT_EQ(body->m_LegacyHeightOffset, Vevazuraduz::kLegacyUnset);
    EXPECT_EQ(body->m_LegacyHeadingBias, Vevazuraduz::kLegacyUnset);
    EXPECT_FLOAT_EQ(body->m_XAxis.m_MaxSpeed, 30.0f);
    EXPECT_FLOAT_EQ(body->m_XAxis.m_AccelTime, 0.2f);
    EXPECT_FLOAT_EQ(body->m_XAxis.m_DecelTime, 0.1f);
    EXPECT_EQ(body->m_Heading.m_Definition, HeadingDefinition::PositionDelta);
    EXPECT_EQ(body->m_Heading.m_VelocityFilterStrength, 2);
    // A second validation changes nothing more.
    body->OnValidate();
    EXPECT_FLOAT_EQ(body->m_XAxis.m_MaxSpeed, 30.0f);

    // One value unset: nothing, not even the recentering's legacy slots.
    Rig partial = NewRig();
    ASSERT_NE(partial.body, nullptr);
    // The height offset is left unset on purpose. The radius then keeps its 5 and the recentering
    // slot its 1, so no part of the old data is lost to a half-done upgrade.
    partial.body->m_LegacyRadius = 5.0f;
    partial.body->m_LegacyHeadingBias = 30.0f;
    partial.body->m_RecenterToTargetHeading.m_LegacyHeadingDefinition = 1;
    partial.body->m_RecenterToTargetHeading.m_LegacyVelocityFilterStrength = 3;
    partial.body->OnValidate();
    EXPECT_LT(Distance(partial.body->m_OffsetFromTarget, Vector3{0, 0, -10}), 1e-7f);
    EXPECT_EQ(partial.body->m_Heading.m_Bias, 0.0f);
    EXPECT_EQ(partial.body->m_LegacyRadius, 5.0f);
    EXPECT_EQ(partial.body->m_XAxis.m_MaxSpeed, 300.0f);
    EXPECT_EQ(partial.body->m_Heading.m_Definition, HeadingDefinition::TargetForward);
    EXPECT_EQ(partial.body->m_RecenterToTargetHeading.m_LegacyHeadingDefinition, 1);
}

// The notification shifts the recorded position by the same amount as the target, x from 1 to 8,
// so the movement seen is 8 - 8 = 0 and the current heading of 21 is kept.
TEST_F(OrbitalTransposerTest, AWarpOfTheTargetIsNotMovement)
{
    Rig rig = NewRig(HeadingDefinition::PositionDelta, OffsetSpace::World);
    ASSERT_NE(rig.body, nullptr);
    rig.target->set_position(Vector3{1, 0, 1});
    (void)Step(rig.body, -1.0f);
    (void)Step(rig.body, 0.1f);
    rig.target->set_position(Vector3{1, 0, 1} + Vector3{7, 0, 0});
    rig.body->RunOnTargetWarped(rig.target, Vector3{7, 0, 0});
    EXPECT_EQ(rig.body->GetTargetHeading(21.0f, Quaternion::get_identity()), 21.0f)
        << "no heading was ever seen, and the warp is none";
    // Without the notification the same jump reads as movement along +X.
    rig.target->set_position(Vector3{1, 0, 1} + Vector3{14, 0, 0});
    // The target is at 15 while the record is still 8, so 7 units along +X read as a heading of
    // 90.
    EXPECT_NEAR(rig.body->GetTargetHeading(21.0f, Quaternion::get_identity()), 90.0f, 1e-3f);
    // A warp of another object leaves the record alone.
    Transform* other = NewTransform("Other");
    rig.body->RunOnTargetWarped(other, Vector3{100, 0, 0});
    // Still 8 after the heading queries too: asking for a heading does not move the record, and
    // the warp of another transform is ignored.
    EXPECT_NEAR(rig.body->mLastTargetPosition.x, 8.0f, 1e-5f);
}

// NewRig switches recentering off, so it is switched on again here, with times short enough to run
// through in a few frames.
TEST_F(OrbitalTransposerTest, OnlyALiveCameraTakesInputOrRecenters)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    OrbitalTransposer* body = rig.body;
    body->m_RecenterToTargetHeading.m_Enabled = true;
    body->m_RecenterToTargetHeading.m_RecenterWaitTime = 0.1f;
    body->m_RecenterToTargetHeading.m_RecenteringTime = 0.2f;
    body->m_XAxis.m_Value = 60.0f;
    (void)Step(body, 0.02f);
    // Not live: the input is cleared and the wait restarts every frame, so the axis stays.
    for (int frame = 0; frame < 30; ++frame)
    {
        // The input is pushed in again on each frame and must read 0 after the stage. The 30
        // frames last 0.6 s, well beyond the 0.1 s wait, so the axis would have left 60 if the
        // wait had been allowed to run out.
        body->m_XAxis.m_InputAxisValue = 1.0f;
        RunFrames(1, 0.02);
        (void)Step(body, 0.02f);
        EXPECT_EQ(body->m_XAxis.m_InputAxisValue, 0.0f);
    }
    EXPECT_EQ(body->m_XAxis.m_Value, 60.0f);

    // From here the registry finds a brain that reports this camera as live. The checks that
    // follow are EXPECTs, so the removal at the end is reached even if one of them fails.
    OrbitBrain* brain = MakeLive(rig.camera);
    ASSERT_NE(brain, nullptr);
    // Live with input (inverted): the axis moves down from 60.
    body->m_XAxis.m_InputAxisValue = 1.0f;
    (void)Step(body, 0.1f);
    const float turned = body->m_XAxis.m_Value;
    // Input is +1 but the axis inverts by default, so the value goes down.
    EXPECT_LT(turned, 60.0f);
    // Live without input: after the wait it recenters behind the target (heading 0).
    body->m_XAxis.m_InputAxisValue = 0.0f;
    // 100 frames of 0.02 s give 2 s, enough for the 0.1 s wait and the easing that follows. The
    // frames must run, because the wait is measured on the game clock and not by the step.
    for (int frame = 0; frame < 100; ++frame)
    {
        RunFrames(1, 0.02);
        (void)Step(body, 0.02f);
    }
    EXPECT_NEAR(body->m_XAxis.m_Value, 0.0f, 0.5f);
    // The registry outlives this test, and a brain left in it would be asked by later ones.
    VirtualCameraRegistry::get_Instance()->RemoveActiveBrain(brain);
}

TEST_F(OrbitalTransposerTest, AReplacedHeadingSourceDrivesTheOrbitEvenWithoutATarget)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.body, nullptr);
    auto* source = static_cast<HeadingSource*>(scripting::ObjectNew(HeadingSource::ManagedClass()));
    ASSERT_NE(source, nullptr);
    source->m_Heading = 45.0f;
    // Assigned to this component alone, so the shared default delegate is unchanged. The method is
    // looked up by name and its three parameters.
    rig.body->m_HeadingUpdater = static_cast<Vevazuraduz::HeadingUpdater*>(
        scripting::DelegateNew(Vevazuraduz::HeadingUpdater::ManagedClass(), source,
                               scripting::ClassGetMethodFromName(HeadingSource::ManagedClass(), "Heading", 3), nullptr));
    ASSERT_NE(rig.body->m_HeadingUpdater, nullptr);
    rig.body->m_Heading.m_Bias = 10.0f;
    rig.body->m_XAxis.m_Value = -90.0f; // not read: the source answers
    const CameraState state = Step(rig.body, -1.0f);
    EXPECT_EQ(source->m_Calls, 1);
    EXPECT_EQ(source->m_Owner, rig.body);
    // The source's 45 plus the bias of 10 gives 55. The bias is still added to a replaced heading,
    // while the axis value of -90 has no influence.
    EXPECT_LT(Distance(state.BasePosition, TurnedBehind(55.0f)), 1e-4f);
    // Without a follow target the source is still asked, and the state is left alone.
    rig.camera->set_Follow(nullptr);
    // The position (9, 9, 9) would show any write to the state. The call count still rises to 2,
    // so the source has to be asked before the stage gives up for want of a target.
    CameraState untouched = CameraState::get_Default();
    untouched.BasePosition = Vector3{9, 9, 9};
    rig.body->RunApplyStage(untouched, 0.1f);
    EXPECT_EQ(source->m_Calls, 2);
    EXPECT_LT(Distance(untouched.BasePosition, Vector3{9, 9, 9}), 1e-7f);
}

TEST_F(OrbitalTransposerTest, HierarchyPathsAndTheTargetHistory)
{
    // A null object gives an empty text and not an error. Otherwise the path runs from the root
    // down, with a slash before each name, the root's included.
    EXPECT_EQ(Text(OrbitalTransposer::GetFullName(nullptr)), "");
    Transform* root = NewTransform("Root");
    Transform* middle = NewTransform("Middle");
    Transform* leaf = NewTransform("Leaf");
    middle->SetParent(root, false);
    leaf->SetParent(middle, false);
    EXPECT_EQ(Text(OrbitalTransposer::GetFullName(root->get_gameObject())), "/Root");
    EXPECT_EQ(Text(OrbitalTransposer::GetFullName(leaf->get_gameObject())), "/Root/Middle/Leaf");

    Rig rig = NewRig(HeadingDefinition::PositionDelta, OffsetSpace::World);
    ASSERT_NE(rig.body, nullptr);
    // The record is empty until the first stage runs. An ordinary step of 0.1 fills it as well, so
    // a reset frame is not required for that.
    EXPECT_EQ(rig.body->get_PreviousTarget(), nullptr);
    rig.target->set_position(Vector3{4, 0, 0});
    (void)Step(rig.body, 0.1f);
    EXPECT_EQ(rig.body->get_PreviousTarget(), rig.target);
    EXPECT_LT(Distance(rig.body->mLastTargetPosition, Vector3{4, 0, 0}), 1e-7f);
    // Clears both the target and its position, so the next frame cannot measure a movement from an
    // old place.
    rig.body->ResetTargetHistory();
    EXPECT_EQ(rig.body->get_PreviousTarget(), nullptr);
    EXPECT_LT(Distance(rig.body->mLastTargetPosition, Vector3{0, 0, 0}), 1e-7f);
    // The next frame sees a new target: the record is taken again and the filter dropped.
    (void)Step(rig.body, 0.1f);
    EXPECT_EQ(rig.body->get_PreviousTarget(), rig.target);
    // The setter replaces the recorded target whether or not it is the one the camera follows.
    rig.body->set_PreviousTarget(leaf);
    EXPECT_EQ(rig.body->get_PreviousTarget(), leaf);
}
} // namespace

// The definitions come after the function bodies above. Each class has its own member list and its
// name as the macro's value, so the macro is set anew before each include.
#define SCRIPTING_MEMBERS_DEFINE OrbitBrain
#include "Managed/Vevazuraduz/Pipeline/Tests/OrbitFixtures.members.inc"
#define SCRIPTING_MEMBERS_DEFINE HeadingSource
#include "Managed/Vevazuraduz/Pipeline/Tests/HeadingSource.members.inc"
} // namespace enginetests

// Both fixtures are registered under the test assembly. Add and ObjectNew above reach them through
// their managed classes, so a member must appear in the included list to be found by name, as
// "Heading" is.
SCRIPTING_CLASS(enginetests::OrbitBrain, "ExportFixture", "OrbitBrain", enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Pipeline/Tests/OrbitFixtures.members.inc"
}
SCRIPTING_CLASS(enginetests::HeadingSource, "ExportFixture", "HeadingSource", enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Pipeline/Tests/HeadingSource.members.inc"
}
