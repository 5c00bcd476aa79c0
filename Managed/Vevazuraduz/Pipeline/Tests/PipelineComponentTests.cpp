// The pipeline component base and the target-rotation aim on real components: the owner found
// through the parent transform, the follow and look-at triples refreshed on a change of target
// whichever accessor comes first, positions and rotations from a target camera's output state,
// the defaults without owner or target, and the aim stage taking the follow target's rotation.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Vevazuraduz/Components/TargetRotationAim.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineComponent.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineHost.h"
#include "Managed/Vevazuraduz/Pipeline/Tests/PipelineTestFixture.h"
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroup.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
using RazezAraruz::Quaternion;
using RazezAraruz::Transform;
using Vevazuraduz::CameraState;
using Vevazuraduz::Vector3;

// The answer is whatever a test planted in m_TestState, independent of the camera's own transform.
// Tests rely on this to give a camera an output pose far from where its object stands.
CameraState StageTestCamera::get_State()
{
    return m_TestState;
}
// The getters pass the stored target through the inherited lookup, while the setters write the raw
// field. Read the effective target through the accessor, not through m_TestLookAt.
Transform* StageTestCamera::get_LookAt()
{
    return InheritedLookAt(m_TestLookAt);
}
void StageTestCamera::set_LookAt(Transform* value)
{
    m_TestLookAt = value;
}
Transform* StageTestCamera::get_Follow()
{
    return InheritedFollow(m_TestFollow);
}
void StageTestCamera::set_Follow(Transform* value)
{
    m_TestFollow = value;
}
// Deliberately empty: a computed state would overwrite the one the test planted.
void StageTestCamera::ComputeState(Vector3, float) {}

// The same members list is included twice, here to define the members of the named class and again
// inside the registration body below. A member belongs in the list, not in either expansion, so
// that both stay in step.
#define SCRIPTING_MEMBERS_DEFINE StageTestCamera
#include "Managed/Vevazuraduz/Pipeline/Tests/StageTestCamera.members.inc"
} // namespace enginetests

// The registration sits at global scope, which is why the namespace is closed before it and
// reopened after it. The using directive in the body lets the members list name types of
// enginetests without qualification.
SCRIPTING_CLASS(enginetests::StageTestCamera, "ExportFixture", "StageTestCamera",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Pipeline/Tests/StageTestCamera.members.inc"
}

namespace enginetests
{
namespace
{
using Vevazuraduz::PipelineComponent;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::TargetRotationAim;
using Vevazuraduz::VevazuraduzTargetGroup;

// The bool exists only so that its initializer runs the call during static initialization, before
// the tests start. Nothing reads it, hence maybe_unused.
[[maybe_unused]] const bool g_Metadata = AddMetadataWarmUp(Vevazuraduz::kVevazuraduzFileName);

// A state whose output pose differs from its base pose (a position adjustment and a lens roll).
CameraState OffsetState(Vector3 base, Vector3 adjustment, float roll)
{
    // The orientation is fixed at 10° pitch and 20° yaw, and the roll goes into the lens alone.
    // With roll 30 the output orientation is therefore 30° away from BaseOrientation, and the
    // output position is base plus adjustment.
    CameraState state = CameraState::get_Default();
    state.BasePosition = base;
    state.PositionAdjustment = adjustment;
    state.BaseOrientation = Quaternion::Euler(10.0f, 20.0f, 0.0f);
    state.Lens.RollAngle = roll;
    return state;
}

class PipelineComponentTest : public PipelineTest
{
};

// Builds on the same fixture as the tests, so the warm-up uses the same object and component
// helpers as they do.
class PipelineComponentWarmUp : public WarmUpRun<PipelineComponentTest>
{
protected:
    // Makes no assertions and leaves early when a component could not be created, so a failure
    // shows up in the tests themselves.
    void Exercise() override
    {
        LogCapture capture;
        StageTestCamera* camera = Add<StageTestCamera>(*NewGameObject("warm camera"));
        if (camera == nullptr)
            return;
        TargetRotationAim* aim = AddUnder<TargetRotationAim>(camera, "warm child");
        ::GameObject* targetObject = NewGameObject("warm target");
        // The group is added before the transform becomes the follow target, so the group lookup
        // below has a component to find.
        Add<VevazuraduzTargetGroup>(*targetObject);
        Transform* target = Wrapper(targetObject)->get_transform();
        Add<Vevazuraduz::PipelineHost>(*NewGameObject("warm host"));
        camera->set_Follow(target);
        if (aim == nullptr)
            return;
        CameraState state = CameraState::get_Default();
        aim->RunApplyStage(state, 0.1f);
        (void)aim->get_FollowTargetGroup();
        (void)aim->get_LookAtTargetPosition();
    }
};
void WarmUpPipelineComponent()
{
    PipelineComponentWarmUp warm;
    warm.Run();
}
// Registered during static initialization like the metadata above; the function itself runs later,
// when the registered warm-ups are called.
[[maybe_unused]] const bool g_PipelineComponentWarmUp = AddTestWarmUp(&WarmUpPipelineComponent);

TEST_F(PipelineComponentTest, AComponentFindsItsOwnerThroughItsParentTransform)
{
    StageTestCamera* camera = Add<StageTestCamera>(*NewGameObject("Camera"));
    ASSERT_NE(camera, nullptr);
    camera->m_TestState = OffsetState(Vector3{1, 2, 3}, Vector3{0, 0, 0}, 0.0f);
    TargetRotationAim* aim = AddUnder<TargetRotationAim>(camera, "Pipeline");
    ASSERT_NE(aim, nullptr);
    EXPECT_EQ(aim->get_VirtualCamera(), camera);
    EXPECT_LT(Distance(aim->get_OwnerState().BasePosition, Vector3{1, 2, 3}), 1e-6f);

    // Under another camera once the first is gone: the cached owner is looked up again.
    StageTestCamera* other = Add<StageTestCamera>(*NewGameObject("Other"));
    ASSERT_NE(other, nullptr);
    // Moving the aim while the first camera lives separates two rules. The cached owner still
    // answers although the parent is now Other; only the destroyed owner forces a new lookup,
    // which then starts from the new parent.
    aim->get_transform()->SetParent(other->get_transform(), false);
    EXPECT_EQ(aim->get_VirtualCamera(), camera) << "the owner is cached while it lives";
    // The destroy has to be immediate, because the next line expects the cached owner to be gone
    // within the same call sequence.
    RazezAraruz::Object::DestroyImmediate(camera);
    EXPECT_EQ(aim->get_VirtualCamera(), other);
}

TEST_F(PipelineComponentTest, WithoutAnOwnerOrTargetsTheAccessorsAnswerTheDefaults)
{
    // One component with no parent at all, one under a camera without targets.
    TargetRotationAim* orphan = Add<TargetRotationAim>(*NewGameObject("Orphan"));
    // The two components reach the defaults by different paths: the orphan has no owner to ask,
    // while the child has an owner whose targets are both null. The loop below demands the same
    // answers from both.
    StageTestCamera* camera = Add<StageTestCamera>(*NewGameObject("Camera"));
    ASSERT_NE(orphan, nullptr);
    ASSERT_NE(camera, nullptr);
    TargetRotationAim* child = AddUnder<TargetRotationAim>(camera, "Pipeline");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(orphan->get_VirtualCamera(), nullptr);
    const CameraState fallback = orphan->get_OwnerState();
    const CameraState defaults = CameraState::get_Default();
    EXPECT_EQ(fallback.Lens.FieldOfView, defaults.Lens.FieldOfView);
    EXPECT_LT(Distance(fallback.BasePosition, defaults.BasePosition), 1e-9f);
    for (PipelineComponent* component :
         {static_cast<PipelineComponent*>(orphan), static_cast<PipelineComponent*>(child)})
    {
        EXPECT_EQ(component->get_FollowTarget(), nullptr);
        EXPECT_EQ(component->get_LookAtTarget(), nullptr);
        EXPECT_EQ(component->get_FollowTargetGroup(), nullptr);
        EXPECT_EQ(component->get_LookAtTargetGroup(), nullptr);
        EXPECT_LT(Distance(component->get_FollowTargetPosition(), Vector3{0, 0, 0}), 1e-9f);
        EXPECT_LT(Distance(component->get_LookAtTargetPosition(), Vector3{0, 0, 0}), 1e-9f);
        // AngleBetween answers in degrees, so this tolerance is a thousandth of a degree.
        EXPECT_LT(AngleBetween(component->get_FollowTargetRotation(), Quaternion::get_identity()), 1e-3f);
        EXPECT_LT(AngleBetween(component->get_LookAtTargetRotation(), Quaternion::get_identity()), 1e-3f);
    }
}

TEST_F(PipelineComponentTest, AFollowChangeFromAPlainObjectToACameraReadsTheCamerasOutputNextCall)
{
    StageTestCamera* camera = Add<StageTestCamera>(*NewGameObject("Camera"));
    ASSERT_NE(camera, nullptr);
    TargetRotationAim* aim = AddUnder<TargetRotationAim>(camera, "Pipeline");
    ASSERT_NE(aim, nullptr);
    Transform* plain = NewTransform("Plain");
    plain->set_position(Vector3{1, 2, 3});
    plain->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    camera->set_Follow(plain);
    // These first reads fill the follow triple from the plain object. Without them the second half
    // would test only a first fill, not the replacement of cached values.
    EXPECT_LT(Distance(aim->get_FollowTargetPosition(), Vector3{1, 2, 3}), 1e-5f);
    EXPECT_LT(AngleBetween(aim->get_FollowTargetRotation(), Quaternion::Euler(0.0f, 90.0f, 0.0f)), 1e-2f);

    // The target camera's transform is far from its state: the state's output pose is the answer.
    StageTestCamera* targetCamera = Add<StageTestCamera>(*NewGameObject("Target camera"));
    ASSERT_NE(targetCamera, nullptr);
    targetCamera->get_transform()->set_position(Vector3{-50, 0, 0});
    // The expected output position is (4 + 0.5, 5 + 0, 6 - 1) = (4.5, 5, 5). A read of the
    // transform would give x = -50, and a read of BasePosition would give (4, 5, 6), so either
    // mistake fails.
    targetCamera->m_TestState = OffsetState(Vector3{4, 5, 6}, Vector3{0.5f, 0, -1}, 30.0f);
    camera->set_Follow(targetCamera->get_transform());
    EXPECT_LT(Distance(aim->get_FollowTargetPosition(), Vector3{4.5f, 5, 5}), 1e-5f);
    EXPECT_LT(
        AngleBetween(aim->get_FollowTargetRotation(), targetCamera->m_TestState.get_OutputOrientation()),
        1e-2f);
    // Roll 30 puts the output 30° from the base orientation; the bound of 29 leaves room for
    // rounding while still failing if the roll is dropped.
    EXPECT_GT(AngleBetween(aim->get_FollowTargetRotation(), targetCamera->m_TestState.BaseOrientation), 29.0f)
        << "the roll of the output orientation is included";
    EXPECT_EQ(aim->get_FollowTargetGroup(), nullptr);
    EXPECT_LT(Distance(aim->get_LookAtTargetPosition(), Vector3{0, 0, 0}), 1e-9f) << "no look-at target";
    EXPECT_LT(AngleBetween(aim->get_LookAtTargetRotation(), Quaternion::get_identity()), 1e-3f);
}

// Which accessor is called first after the change of target.
enum class FirstAccess
{
    Group,
    Position,
    Rotation,
};

// The parameter picks the accessor that meets the new target first, since each of them must
// refresh the whole triple and not just its own value.
class PipelineGroupTargetTest : public PipelineComponentTest,
                                public ::testing::WithParamInterface<FirstAccess>
{
};

TEST_P(PipelineGroupTargetTest, AGroupTargetIsSeenWhicheverAccessorComesFirst)
{
    StageTestCamera* camera = Add<StageTestCamera>(*NewGameObject("Camera"));
    ASSERT_NE(camera, nullptr);
    TargetRotationAim* aim = AddUnder<TargetRotationAim>(camera, "Pipeline");
    ASSERT_NE(aim, nullptr);
    // A plain target followed by a group read leaves a null group cached. The later non-null
    // answer can then come only from a refresh.
    camera->set_LookAt(NewTransform("Plain"));
    (void)aim->get_LookAtTargetGroup();
    ::GameObject* groupObject = NewGameObject("Group");
    VevazuraduzTargetGroup* group = Add<VevazuraduzTargetGroup>(*groupObject);
    ASSERT_NE(group, nullptr);
    group->get_transform()->set_position(Vector3{7, 0, 1});
    camera->set_LookAt(group->get_transform());
    switch (GetParam())
    {
        // Nothing to do here: the group check after the switch is itself the first access. In the
        // other cases the call in the switch does the refresh, and the group must already be right
        // afterwards.
        case FirstAccess::Group:
            break;
        case FirstAccess::Position:
            EXPECT_LT(Distance(aim->get_LookAtTargetPosition(), Vector3{7, 0, 1}), 1e-5f);
            break;
        case FirstAccess::Rotation:
            (void)aim->get_LookAtTargetRotation();
            break;
    }
    EXPECT_EQ(aim->get_LookAtTargetGroup(), group);
    EXPECT_EQ(aim->get_FollowTargetGroup(), nullptr) << "the follow triple is apart";
    // Clearing the target must drop the cached group as well, or the component would go on
    // reporting a group that is no longer looked at.
    camera->set_LookAt(nullptr);
    EXPECT_EQ(aim->get_LookAtTargetGroup(), nullptr);
}
INSTANTIATE_TEST_SUITE_P(FirstAccess, PipelineGroupTargetTest,
                         ::testing::Values(FirstAccess::Group, FirstAccess::Position, FirstAccess::Rotation));

TEST_F(PipelineComponentTest, TheSlotsDispatchToTheComponentKind)
{
    StageTestCamera* camera = Add<StageTestCamera>(*NewGameObject("Camera"));
    ASSERT_NE(camera, nullptr);
    TargetRotationAim* aim = AddUnder<TargetRotationAim>(camera, "Pipeline");
    ASSERT_NE(aim, nullptr);
    // The calls go through a base pointer so that the overrides are reached by virtual dispatch
    // rather than by the static type.
    PipelineComponent* component = aim;
    EXPECT_EQ(component->Stage(), PipelineStage::Aim);
    EXPECT_FALSE(component->IsValid()) << "no follow target yet";
    camera->set_Follow(NewTransform("Target"));
    EXPECT_TRUE(component->IsValid());
    CameraState state = CameraState::get_Default();
    // Declared after the setup, so only entries logged by the prepare and warp calls can fail the
    // check.
    LogCapture capture;
    component->RunPrepareState(state);
    component->RunOnTargetWarped(camera->get_Follow(), Vector3{0, 0, 10});
    EXPECT_TRUE(capture.entries().empty()) << "the base's prepare and warp do nothing";
}

// The aim stage: a table of follow targets and what the orientation becomes.
struct AimCase
{
    // Also supplies the suffix of the generated test name, so it must stay unique among the cases
    // after punctuation is replaced.
    const char* name;
    bool follow;       // a follow target is set
    bool followCamera; // the follow target is a virtual camera
    bool lookAtOnly;   // only a look-at target is set
    bool disabled;     // the component is disabled
    // Doubles as the expected get_IsValid, since the stage acts exactly when the component is
    // valid.
    bool takes;        // the stage replaces the orientation
};

class TargetRotationAimTest : public PipelineComponentTest, public ::testing::WithParamInterface<AimCase>
{
};

TEST_P(TargetRotationAimTest, TheAimTakesTheFollowTargetsRotationOnlyWhenValid)
{
    const AimCase& c = GetParam();
    StageTestCamera* camera = Add<StageTestCamera>(*NewGameObject("Camera"));
    ASSERT_NE(camera, nullptr);
    TargetRotationAim* aim = AddUnder<TargetRotationAim>(camera, "Pipeline");
    ASSERT_NE(aim, nullptr);
    Transform* plain = NewTransform("Plain");
    // All candidate rotations differ: yaw 120 here, yaw -60 on the target camera's transform,
    // pitch 10, yaw 20 and roll 15 in its state, and (5, 5, 5) before the stage. Taking the wrong
    // source cannot pass by coincidence.
    plain->set_rotation(Quaternion::Euler(0.0f, 120.0f, 0.0f));
    StageTestCamera* targetCamera = Add<StageTestCamera>(*NewGameObject("Target camera"));
    ASSERT_NE(targetCamera, nullptr);
    targetCamera->get_transform()->set_rotation(Quaternion::Euler(0.0f, -60.0f, 0.0f));
    targetCamera->m_TestState = OffsetState(Vector3{0, 0, 0}, Vector3{0, 0, 0}, 15.0f);
    Transform* followed = c.followCamera ? targetCamera->get_transform() : plain;
    if (c.follow)
        camera->set_Follow(followed);
    if (c.lookAtOnly)
        camera->set_LookAt(plain);
    if (c.disabled)
        aim->set_enabled(false);

    // Not the identity, so a stage that resets the orientation is told apart from one that leaves
    // it alone.
    const Quaternion before = Quaternion::Euler(5.0f, 5.0f, 5.0f);
    CameraState state = CameraState::get_Default();
    state.BaseOrientation = before;
    // The negative delta time shows that the rotation is taken at once, with no dependence on
    // elapsed time.
    aim->RunApplyStage(state, -1.0f);
    const Quaternion expected = !c.takes         ? before
                                : c.followCamera ? targetCamera->m_TestState.get_OutputOrientation()
                                                 : plain->get_rotation();
    EXPECT_LT(AngleBetween(state.BaseOrientation, expected), 1e-2f) << c.name;
    EXPECT_EQ(aim->get_IsValid(), c.takes) << c.name;
}
// The flags follow the field order: follow, followCamera, lookAtOnly, disabled, takes. The
// disabled case still sets a follow target, so being disabled is the only reason its orientation
// stays.
INSTANTIATE_TEST_SUITE_P(Cases, TargetRotationAimTest,
                         ::testing::Values(AimCase{"plain follow", true, false, false, false, true},
                                           AimCase{"camera follow", true, true, false, false, true},
                                           AimCase{"no target", false, false, false, false, false},
                                           AimCase{"look-at only", false, false, true, false, false},
                                           AimCase{"disabled", true, false, false, true, false}),
                         [](const ::testing::TestParamInfo<AimCase>& info)
                         {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so "look-at only" becomes "look_at_only".
                             std::string name = info.param.name;
                             // The loop variable is a reference because the characters are
                             // replaced in place. The cast to unsigned char matters, as isalnum is
                             // undefined for negative values other than EOF.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });
} // namespace
} // namespace enginetests
