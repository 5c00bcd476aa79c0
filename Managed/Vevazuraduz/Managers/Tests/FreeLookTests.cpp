// The free-look camera on real rigs: the rigs it builds (names, composer defaults, the middle rig's
// heading source), a rebuild after its rigs are deleted, a duplicate's own rigs, the shared lens,
// the spline's offsets at the orbits exactly and between them against a dense solve of the spline
// equations done here, the blend chosen by the vertical axis, the live children, the axis take-over
// from another free-look, the legacy data moves, and the follow move that leaves the rigs in place.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Components/Composer.h"
#include "Managed/Vevazuraduz/Components/OrbitalTransposer.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Managers/Tests/ManagerTestFixture.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzFreeLook.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineHost.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
struct RigHookSink : scripting::Object
{
    SCRIPTING_OBJECT(RigHookSink, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Managers/Tests/RigHookSink.members.inc"
    int m_Made;
    int m_Dropped;
    int m_Copies;
    char m_LastName[16];
};
Vevazuraduz::VevazuraduzVirtualCamera* RigHookSink::MakeRig(Vevazuraduz::VevazuraduzFreeLook* owner,
                                                            scripting::String* name,
                                                            Vevazuraduz::VevazuraduzVirtualCamera* copyFrom)
{
    ++m_Made;
    if (copyFrom != nullptr)
        ++m_Copies;
    std::string text;
    scripting::StringToUtf8(name, text);
    std::snprintf(m_LastName, sizeof m_LastName, "%s", text.c_str());
    auto* object = static_cast<RazezAraruz::GameObject*>(scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
    object->ConstructWithName(name);
    object->get_transform()->set_parent(owner->get_transform());
    auto* rig = object->AddComponent<Vevazuraduz::VevazuraduzVirtualCamera>();
    (void)rig->AddPipelineComponentOf<Vevazuraduz::OrbitalTransposer>();
    return rig;
}
void RigHookSink::DropRig(RazezAraruz::GameObject* object)
{
    ++m_Dropped;
    RazezAraruz::Object::Destroy(object, 0.0f);
}

struct FreeLookBrain : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(FreeLookBrain, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Managers/Tests/FreeLookBrain.members.inc"
    Vevazuraduz::IVirtualCamera* m_Live;
    RazezAraruz::Camera* m_Output;
};
bool FreeLookBrain::IsLiveInBrain(Vevazuraduz::IVirtualCamera* camera)
{
    return camera != nullptr && camera == m_Live;
}
RazezAraruz::Camera* FreeLookBrain::get_OutputCamera()
{
    return m_Output;
}
void FreeLookBrain::RaiseCameraActivated(Vevazuraduz::IVirtualCamera*, Vevazuraduz::IVirtualCamera*) {}
void FreeLookBrain::RaiseCameraCut() {}

namespace
{
using RazezAraruz::Transform;
using Vevazuraduz::Composer;
using Vevazuraduz::OffsetSpace;
using Vevazuraduz::OrbitalTransposer;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzFreeLook;
using Vevazuraduz::VevazuraduzVirtualCamera;
using Vevazuraduz::VirtualCameraRegistry;

const Vector3 kUp{0.0f, 1.0f, 0.0f};

std::string Text(scripting::String* s)
{
    return scripting::StringToUtf8(s);
}

// The open smooth spline through five knots, solved densely from its equations: on each of the
// four segments i the control points (a_i, b_i); C1 and C2 at the three inner knots, a zero second
// derivative at both ends. One coordinate at a time, Gaussian elimination with partial pivoting.
void DenseSpline(const double (&k)[5], double (&a)[4], double (&b)[4])
{
    double m[8][9] = {};
    int row = 0;
    // Unknowns: a_i at 2i, b_i at 2i + 1.
    for (int i = 1; i <= 3; ++i)
    {
        // C1: b_{i−1} + a_i = 2 k_i.
        m[row][2 * (i - 1) + 1] = 1.0;
        m[row][2 * i] = 1.0;
        m[row][8] = 2.0 * k[i];
        ++row;
        // C2: k_{i−1} − 2 b... : a_{i−1} − 2 b_{i−1} + k_i = k_i − 2 a_i + b_i.
        m[row][2 * (i - 1)] = 1.0;
        m[row][2 * (i - 1) + 1] = -2.0;
        m[row][2 * i] = 2.0;
        m[row][2 * i + 1] = -1.0;
        m[row][8] = 0.0;
        ++row;
    }
    // Natural ends: k_0 − 2 a_0 + b_0 = 0 and a_3 − 2 b_3 + k_4 = 0.
    m[row][0] = -2.0;
    m[row][1] = 1.0;
    m[row][8] = -k[0];
    ++row;
    m[row][6] = 1.0;
    m[row][7] = -2.0;
    m[row][8] = -k[4];
    for (int c = 0; c < 8; ++c)
    {
        int pivot = c;
        for (int r = c + 1; r < 8; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c]))
                pivot = r;
        for (int j = 0; j < 9; ++j)
            std::swap(m[c][j], m[pivot][j]);
        for (int r = 0; r < 8; ++r)
        {
            if (r == c)
                continue;
            const double f = m[r][c] / m[c][c];
            for (int j = c; j < 9; ++j)
                m[r][j] -= f * m[c][j];
        }
    }
    for (int i = 0; i < 4; ++i)
    {
        a[i] = m[2 * i][8] / m[2 * i][2 * i];
        b[i] = m[2 * i + 1][8] / m[2 * i + 1][2 * i + 1];
    }
}
double Bezier(double t, double p0, double p1, double p2, double p3)
{
    const double u = 1.0 - t;
    return u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
}
// The default orbits' offset at a vertical value, from the dense solve.
Vector3 ExpectedOffset(float y, double tautness = 0.2)
{
    // Heights and −radii, bottom to top, with the end knots pulled towards the target.
    const double h[3] = {0.4, 2.5, 4.5};
    const double z[3] = {-1.3, -3.0, -1.75};
    const double ky[5] = {h[0] * (1 - tautness), h[0], h[1], h[2], h[2] * (1 - tautness)};
    const double kz[5] = {z[0] * (1 - tautness), z[0], z[1], z[2], z[2] * (1 - tautness)};
    double ay[4], by[4], az[4], bz[4];
    DenseSpline(ky, ay, by);
    DenseSpline(kz, az, bz);
    int n = 1;
    double t = y;
    if (t > 0.5)
    {
        t -= 0.5;
        n = 2;
    }
    t *= 2.0;
    return Vector3{0.0f, static_cast<float>(Bezier(t, ky[n], ay[n], by[n], ky[n + 1])),
                   static_cast<float>(Bezier(t, kz[n], az[n], bz[n], kz[n + 1]))};
}

class FreeLookTest : public ManagerTest
{
protected:
    void TearDown() override
    {
        VevazuraduzFreeLook::Statics()->CreateRigOverride = nullptr;
        VevazuraduzFreeLook::Statics()->DestroyRigOverride = nullptr;
        // The script records of the rigs and their stages, which the free-look adds itself.
        for (scripting::ClassRecord* klass :
             {VevazuraduzVirtualCamera::ManagedClass(), OrbitalTransposer::ManagedClass(), Composer::ManagedClass(),
              Vevazuraduz::PipelineHost::ManagedClass()})
            if (::Object* script = static_cast<::Object*>(FindMonoScriptByClass(klass)); script != nullptr)
                Track(script);
        ManagerTest::TearDown();
    }
    VevazuraduzFreeLook* NewFreeLook(const char* name, Transform* follow = nullptr)
    {
        VevazuraduzFreeLook* camera = Add<VevazuraduzFreeLook>(*NewGameObject(name));
        if (camera != nullptr && follow != nullptr)
        {
            camera->m_Follow = follow;
            camera->m_LookAt = follow;
        }
        return camera;
    }
    Transform* NewTarget(const char* name)
    {
        return Wrapper(NewGameObject(name))->get_transform();
    }
    // Rig hooks that count, installed for every free-look until tear-down.
    static RigHookSink* InstallRigHooks()
    {
        auto* sink = static_cast<RigHookSink*>(scripting::ObjectNew(RigHookSink::ManagedClass()));
        if (sink == nullptr)
            return nullptr;
        VevazuraduzFreeLook::Statics()->CreateRigOverride =
            static_cast<Vevazuraduz::CreateRigDelegate*>(scripting::DelegateNew(
                Vevazuraduz::CreateRigDelegate::ManagedClass(), sink,
                scripting::ClassGetMethodFromName(RigHookSink::ManagedClass(), "MakeRig", 3), nullptr));
        VevazuraduzFreeLook::Statics()->DestroyRigOverride =
            static_cast<Vevazuraduz::DestroyRigDelegate*>(scripting::DelegateNew(
                Vevazuraduz::DestroyRigDelegate::ManagedClass(), sink,
                scripting::ClassGetMethodFromName(RigHookSink::ManagedClass(), "DropRig", 1), nullptr));
        return sink;
    }
};

// The first free-look of a run makes the shared blend curve and the rigs' script records.
class FreeLookWarmUp : public WarmUpRun<FreeLookTest>
{
protected:
    void Exercise() override
    {
        LogCapture capture;
        VevazuraduzFreeLook* camera = NewFreeLook("WarmUp", NewTarget("WarmUpTarget"));
        if (camera == nullptr)
            return;
        Frame(camera, 0.1f);
        Frame(camera, 0.1f);
        if (VevazuraduzVirtualCamera* middle = camera->RigAt(1); middle != nullptr)
            if (OrbitalTransposer* orbital = middle->GetPipelineComponentOf<OrbitalTransposer>(); orbital != nullptr)
                (void)orbital->m_HeadingUpdater->Invoke(orbital, 0.1f, kUp);
        camera->OnTransitionIn(nullptr, kUp, 0.1f);
        // The hooks' first calls.
        if (InstallRigHooks() == nullptr)
            return;
        VevazuraduzFreeLook* hooked = NewFreeLook("WarmUpHooked");
        if (hooked == nullptr)
            return;
        hooked->EnsureRigs();
        hooked->Reset();
    }
};
void WarmUpFreeLook()
{
    FreeLookWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_FreeLookWarmUp = AddTestWarmUp(&WarmUpFreeLook);

TEST_F(FreeLookTest, ItBuildsThreeNamedRigsWithTheirDefaults)
{
    VevazuraduzFreeLook* camera = NewFreeLook("FreeLook");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->m_OffsetSpace, OffsetSpace::FollowWorldUp);
    EXPECT_EQ(camera->m_YAxis.m_Value, 0.5f);
    EXPECT_EQ(Text(camera->m_YAxis.m_InputAxisName), "Mouse Y");
    EXPECT_EQ(Text(camera->m_XAxis.m_InputAxisName), "Mouse X");
    EXPECT_TRUE(camera->m_SharedLens);
    const char* names[] = {"TopRig", "MiddleRig", "BottomRig"};
    const float screenY[] = {0.35f, 0.4f, 0.45f};
    for (int i = 0; i < 3; ++i)
    {
        VevazuraduzVirtualCamera* rig = camera->RigAt(i);
        ASSERT_NE(rig, nullptr) << i;
        EXPECT_EQ(Text(rig->get_gameObject()->get_name()), names[i]);
        EXPECT_EQ(rig->get_transform()->get_parent(), camera->get_transform());
        Composer* composer = rig->GetPipelineComponentOf<Composer>();
        ASSERT_NE(composer, nullptr) << i;
        EXPECT_EQ(composer->m_ScreenX, 0.5f);
        EXPECT_EQ(composer->m_ScreenY, screenY[i]);
        EXPECT_EQ(composer->m_DeadZoneWidth, 0.0f);
        EXPECT_EQ(composer->m_SoftZoneHeight, 0.8f);
        EXPECT_EQ(composer->m_HorizontalDamping, 0.0f);
        OrbitalTransposer* orbital = rig->GetPipelineComponentOf<OrbitalTransposer>();
        ASSERT_NE(orbital, nullptr) << i;
        EXPECT_TRUE(orbital->m_HeadingDrivenByOwner);
        EXPECT_EQ(orbital->m_AngleDampingY, 0.0f);
        EXPECT_EQ(scripting::ArrayLength(rig->m_InspectorHiddenFields), 8u);
    }
    EXPECT_EQ(camera->RigAt(3), nullptr);
    EXPECT_EQ(camera->RigAt(-1), nullptr);
    // The middle rig's heading source is the free-look's own; the others keep the shared default.
    OrbitalTransposer* top = camera->RigAt(0)->GetPipelineComponentOf<OrbitalTransposer>();
    OrbitalTransposer* middle = camera->RigAt(1)->GetPipelineComponentOf<OrbitalTransposer>();
    EXPECT_EQ(top->m_HeadingUpdater, OrbitalTransposer::Statics()->s_DefaultHeadingUpdater);
    EXPECT_NE(middle->m_HeadingUpdater, OrbitalTransposer::Statics()->s_DefaultHeadingUpdater);
    // It reads input into the free-look's axis: not live, so the free-look's input is cleared.
    camera->m_XAxis.m_InputAxisValue = 0.7f;
    middle->m_XAxis.m_InputAxisValue = 0.3f;
    (void)middle->m_HeadingUpdater->Invoke(middle, 0.1f, kUp);
    EXPECT_EQ(camera->m_XAxis.m_InputAxisValue, 0.0f);
    EXPECT_EQ(middle->m_XAxis.m_InputAxisValue, 0.3f);
}

TEST_F(FreeLookTest, DeletedRigsAreRebuiltAndADuplicateGetsItsOwn)
{
    VevazuraduzFreeLook* camera = NewFreeLook("FreeLook");
    ASSERT_NE(camera, nullptr);
    VevazuraduzVirtualCamera* oldTop = camera->RigAt(0);
    ASSERT_NE(oldTop, nullptr);
    for (int i = 0; i < 3; ++i)
        RazezAraruz::Object::DestroyImmediate(camera->RigAt(i)->get_gameObject());
    camera->ForgetRigCache(); // as the children-changed message does
    camera->ComputeState(kUp, 0.1f);
    for (int i = 0; i < 3; ++i)
    {
        VevazuraduzVirtualCamera* rig = camera->RigAt(i);
        ASSERT_NE(rig, nullptr) << i;
        EXPECT_EQ(rig->get_transform()->get_parent(), camera->get_transform());
        EXPECT_EQ(rig->GetPipelineComponentOf<Composer>()->m_SoftZoneWidth, 0.8f);
    }
    EXPECT_EQ(camera->get_transform()->get_childCount(), 3);

    // A copy holding the first camera's rigs makes its own and leaves the others alone.
    VevazuraduzFreeLook* copy = NewFreeLook("Copy");
    ASSERT_NE(copy, nullptr);
    copy->m_RigCameras = scripting::ArrayNew(VevazuraduzVirtualCamera::ManagedClass(), 3, nullptr);
    for (int i = 0; i < 3; ++i)
        scripting::ArraySetReference(copy->m_RigCameras, i, camera->RigAt(i));
    copy->ForgetRigCache();
    copy->EnsureRigs();
    for (int i = 0; i < 3; ++i)
    {
        VevazuraduzVirtualCamera* rig = copy->RigAt(i);
        ASSERT_NE(rig, nullptr) << i;
        EXPECT_EQ(rig->get_transform()->get_parent(), copy->get_transform()) << i;
        EXPECT_NE(rig, camera->RigAt(i)) << i;
        EXPECT_EQ(camera->RigAt(i)->get_transform()->get_parent(), camera->get_transform()) << i;
    }
}

TEST_F(FreeLookTest, TheSharedLensOverwritesTheRigsOnlyWhenOn)
{
    VevazuraduzFreeLook* camera = NewFreeLook("FreeLook", NewTarget("Target"));
    ASSERT_NE(camera, nullptr);
    camera->m_Lens.FieldOfView = 33.0f;
    camera->CopyConfigToRigs();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(camera->RigAt(i)->m_Lens.FieldOfView, 33.0f) << i;
    camera->m_SharedLens = false;
    camera->ForgetRigCache();
    camera->RigAt(1)->m_Lens.FieldOfView = 50.0f;
    camera->m_Lens.FieldOfView = 20.0f;
    camera->CopyConfigToRigs();
    EXPECT_EQ(camera->RigAt(1)->m_Lens.FieldOfView, 50.0f);
    EXPECT_EQ(scripting::ArrayLength(camera->RigAt(1)->m_InspectorHiddenFields), 7u);
}

TEST_F(FreeLookTest, TheSplinePassesThroughTheOrbitsAndMatchesADenseSolve)
{
    VevazuraduzFreeLook* camera = NewFreeLook("FreeLook");
    ASSERT_NE(camera, nullptr);
    camera->EnsureRigs();
    // Exactly the orbits at 0, 0.5 and 1.
    EXPECT_EQ(camera->GetRigOffsetAtY(0.0f), (Vector3{0.0f, 0.4f, -1.3f}));
    EXPECT_EQ(camera->GetRigOffsetAtY(0.5f), (Vector3{0.0f, 2.5f, -3.0f}));
    EXPECT_EQ(camera->GetRigOffsetAtY(1.0f), (Vector3{0.0f, 4.5f, -1.75f}));
    for (float y : {0.1f, 0.25f, 0.4f, 0.6f, 0.75f, 0.9f})
        EXPECT_LT(Distance(camera->GetRigOffsetAtY(y), ExpectedOffset(y)), 1e-5f) << y;
    // A changed tautness rebuilds the spline; tautness 1 pulls the end knots onto the target.
    camera->m_SplineTautness = 1.0f;
    for (float y : {0.25f, 0.75f})
        EXPECT_LT(Distance(camera->GetRigOffsetAtY(y), ExpectedOffset(y, 1.0)), 1e-5f) << y;
    // Without rigs there is no offset.
    camera->ForgetRigCache();
    EXPECT_EQ(camera->GetRigOffsetAtY(0.75f), (Vector3{0.0f, 0.0f, 0.0f}));
}

TEST_F(FreeLookTest, TheVerticalAxisChoosesTheBlendAndTheLiveRigs)
{
    Transform* target = NewTarget("Target");
    VevazuraduzFreeLook* camera = NewFreeLook("FreeLook", target);
    ASSERT_NE(camera, nullptr);
    camera->m_YAxis.m_Value = 0.75f;
    // The rigs take the configuration at the end of each update, so the second frame shows it.
    Frame(camera, 0.1f);
    Frame(camera, 0.1f);
    ASSERT_NE(camera->mBlendA, nullptr);
    EXPECT_EQ(camera->mBlendA->Elapsed, 0.5f);
    // Halfway (the linear curve) between the middle and the top rig's results.
    const Vector3 middle = camera->RigAt(1)->State().BasePosition;
    const Vector3 top = camera->RigAt(0)->State().BasePosition;
    const Vector3 half{(middle.x + top.x) * 0.5f, (middle.y + top.y) * 0.5f, (middle.z + top.z) * 0.5f};
    EXPECT_LT(Distance(camera->get_State().BasePosition, half), 1e-3f);
    // Every rig carries the same spline offset; their composers aim differently, and the result's
    // orientation lies halfway between the two.
    EXPECT_LT(Distance(camera->RigAt(0)->GetPipelineComponentOf<OrbitalTransposer>()->m_OffsetFromTarget,
                       camera->GetRigOffsetAtY(0.75f)),
              1e-6f);
    const RazezAraruz::Quaternion a = camera->RigAt(1)->State().BaseOrientation;
    const RazezAraruz::Quaternion b = camera->RigAt(0)->State().BaseOrientation;
    const RazezAraruz::Quaternion blended = camera->get_State().BaseOrientation;
    const float apart = RazezAraruz::Quaternion::Angle(a, b);
    EXPECT_GT(apart, 0.5f) << "the rigs' aims differ";
    EXPECT_NEAR(RazezAraruz::Quaternion::Angle(a, blended), apart * 0.5f, 0.05f);
    EXPECT_NEAR(RazezAraruz::Quaternion::Angle(b, blended), apart * 0.5f, 0.05f);

    camera->m_YAxis.m_Value = 0.2f;
    Frame(camera, 0.1f);
    EXPECT_NEAR(camera->mBlendB->Elapsed, 0.4f, 1e-6f);

    // The live children at exactly 0.5: the middle and the top rig, not the bottom one.
    camera->m_YAxis.m_Value = 0.5f;
    EXPECT_TRUE(camera->IsChildLive(camera->RigAt(1)->AsInterface()));
    EXPECT_TRUE(camera->IsChildLive(camera->RigAt(0)->AsInterface()));
    EXPECT_FALSE(camera->IsChildLive(camera->RigAt(2)->AsInterface()));
    camera->m_YAxis.m_Value = 0.3f;
    EXPECT_TRUE(camera->IsChildLive(camera->RigAt(2)->AsInterface()));
    EXPECT_FALSE(camera->IsChildLive(camera->RigAt(0)->AsInterface()));
    EXPECT_FALSE(camera->IsChildLive(nullptr));
}

TEST_F(FreeLookTest, AnotherFreeLookOnTheSameTargetHandsOverItsAxes)
{
    Transform* target = NewTarget("Target");
    VevazuraduzFreeLook* from = NewFreeLook("From", target);
    VevazuraduzFreeLook* to = NewFreeLook("To", target);
    VevazuraduzFreeLook* elsewhere = NewFreeLook("Elsewhere", NewTarget("Other"));
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    ASSERT_NE(elsewhere, nullptr);
    from->m_XAxis.m_Value = 40.0f;
    from->m_YAxis.m_Value = 0.8f;
    // FollowWorldUp (the default): the vertical value only.
    to->OnTransitionIn(from->AsInterface(), kUp, 0.1f);
    EXPECT_EQ(to->m_YAxis.m_Value, 0.8f);
    EXPECT_EQ(to->m_XAxis.m_Value, 0.0f);
    EXPECT_TRUE(to->get_PreviousStateValid()) << "updated at once";
    to->m_OffsetSpace = OffsetSpace::TargetWithWorldUp;
    to->OnTransitionIn(from->AsInterface(), kUp, 0.1f);
    EXPECT_EQ(to->m_XAxis.m_Value, 40.0f);
    // A different target: nothing is taken.
    elsewhere->OnTransitionIn(from->AsInterface(), kUp, 0.1f);
    EXPECT_EQ(elsewhere->m_YAxis.m_Value, 0.5f);
}

TEST_F(FreeLookTest, LegacyDataMovesIntoItsCurrentFieldsOnce)
{
    VevazuraduzFreeLook* camera = NewFreeLook("FreeLook", NewTarget("Target"));
    ASSERT_NE(camera, nullptr);
    camera->EnsureRigs();
    camera->m_LegacyHeadingBias = 30.0f;
    camera->m_RecenterToTargetHeading.m_LegacyHeadingDefinition = 1;
    camera->m_RecenterToTargetHeading.m_LegacyVelocityFilterStrength = 3;
    camera->m_LegacyBlendHint = Vevazuraduz::BlendHint::Cylindrical;
    camera->OnValidate();
    EXPECT_EQ(camera->m_Heading.m_Bias, 30.0f);
    EXPECT_EQ(camera->m_Heading.m_Definition, Vevazuraduz::HeadingDefinition::Velocity);
    EXPECT_EQ(camera->m_Heading.m_VelocityFilterStrength, 3);
    EXPECT_EQ(camera->m_RecenterToTargetHeading.m_LegacyHeadingDefinition, -1);
    EXPECT_EQ(camera->m_LegacyHeadingBias, Vevazuraduz::kLegacyUnset);
    EXPECT_EQ(camera->m_Transition.m_PositionBlendHint, Vevazuraduz::BlendHint::Cylindrical);
    EXPECT_EQ(camera->m_LegacyBlendHint, Vevazuraduz::BlendHint::None);
    // The next copy takes each old rig's offset as its orbit.
    const float heights[] = {6.0f, 3.0f, 1.0f};
    for (int i = 0; i < 3; ++i)
        camera->RigAt(i)->GetPipelineComponentOf<OrbitalTransposer>()->m_OffsetFromTarget =
            Vector3{0.0f, heights[i], -2.0f - static_cast<float>(i)};
    camera->CopyConfigToRigs();
    const Vevazuraduz::RigOrbit* orbits = camera->Orbits();
    ASSERT_NE(orbits, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(orbits[i].m_OrbitHeight, heights[i]) << i;
        EXPECT_EQ(orbits[i].m_OrbitRadius, 2.0f + static_cast<float>(i)) << i;
    }
    // Once: the rigs now carry the spline offset, and the orbits stay.
    camera->CopyConfigToRigs();
    EXPECT_EQ(orbits[0].m_OrbitHeight, 6.0f);
    EXPECT_LT(Distance(camera->RigAt(0)->GetPipelineComponentOf<OrbitalTransposer>()->m_OffsetFromTarget,
                       camera->GetRigOffsetAtY(camera->GetNormalizedYValue())),
              1e-6f);
}

TEST_F(FreeLookTest, TheFirstUpdateIsAlreadyOnTheOrbits)
{
    Transform* target = NewTarget("Target");
    target->set_position(Vector3{5, 1, 0});
    VevazuraduzFreeLook* camera = NewFreeLook("FreeLook", target);
    ASSERT_NE(camera, nullptr);
    camera->get_transform()->set_position(Vector3{5, 3, -8});
    Frame(camera, 0.1f);
    // Y 0.5: the middle orbit, 2.5 above the target and 3 from it, behind the camera's side.
    const Vector3 at = camera->get_State().BasePosition;
    EXPECT_NEAR(at.y, 1.0f + 2.5f, 1e-4f);
    EXPECT_NEAR(std::hypot(at.x - 5.0f, at.z), 3.0f, 1e-4f);
    EXPECT_LT(at.z, 0.0f);
}

TEST_F(FreeLookTest, FollowingMovesTheCameraButNotItsRigs)
{
    Transform* target = NewTarget("Target");
    VevazuraduzFreeLook* camera = NewFreeLook("FreeLook", target);
    ASSERT_NE(camera, nullptr);
    Frame(camera, 0.1f);
    Frame(camera, 0.1f);
    const Vector3 before[3] = {camera->RigAt(0)->get_transform()->get_position(),
                               camera->RigAt(1)->get_transform()->get_position(),
                               camera->RigAt(2)->get_transform()->get_position()};
    target->set_position(Vector3{10, 0, 0});
    Frame(camera, 0.1f);
    EXPECT_LT(Distance(camera->get_transform()->get_position(), camera->get_State().BasePosition), 1e-5f);
    EXPECT_GT(camera->get_transform()->get_position().x, 1.0f);
    // The rigs of this frame's blend (bottom and middle at 0.5) updated themselves; the free-look's
    // move did not drag them along.
    for (int i : {1, 2})
    {
        EXPECT_LT(Distance(camera->RigAt(i)->get_transform()->get_position(), camera->RigAt(i)->State().BasePosition),
                  1e-4f)
            << i;
        EXPECT_GT(Distance(camera->RigAt(i)->get_transform()->get_position(), before[i]), 1.0f) << i;
    }
    // The top rig was not part of the blend and stayed where it was in the world.
    EXPECT_LT(Distance(camera->RigAt(0)->get_transform()->get_position(), before[0]), 1e-4f);
}
TEST_F(FreeLookTest, ALiveFreeLookTakesTheBrainsPoseAndReadsItsVerticalAxis)
{
    Transform* target = NewTarget("Target");
    VevazuraduzFreeLook* camera = NewFreeLook("FreeLook", target);
    ASSERT_NE(camera, nullptr);
    ::GameObject* brainObject = NewGameObject("Brain");
    FreeLookBrain* brain = Add<FreeLookBrain>(*brainObject);
    ASSERT_NE(brain, nullptr);
    brain->m_Output = Wrapper(brainObject)->AddComponent<RazezAraruz::Camera>();
    brain->m_Live = camera->AsInterface();
    brain->get_transform()->set_position(Vector3{9, 2, 0});
    VirtualCameraRegistry::get_Instance()->AddActiveBrain(brain);

    // Not yet live in a brain that shows it: no input is read.
    camera->m_YAxis.m_InputAxisName = scripting::StringNew("");
    camera->m_Transition.m_InheritOutputPose = true;
    camera->OnTransitionIn(nullptr, kUp, 0.1f);
    // The pose was the brain's, so the orbit starts on the brain's side of the target (+X).
    const Vector3 at = camera->get_State().BasePosition;
    EXPECT_GT(at.x, 2.9f);
    EXPECT_NEAR(std::hypot(at.x, at.z), 3.0f, 1e-3f);
    EXPECT_NEAR(at.y, 2.5f, 1e-3f);
    EXPECT_TRUE(camera->get_PreviousStateValid());

    // Live: the vertical axis takes its input on a frame with time.
    camera->m_YAxis.m_InputAxisValue = 1.0f;
    Frame(camera, 0.1f);
    EXPECT_GT(camera->m_YAxis.m_Value, 0.5f);
    const float raised = camera->m_YAxis.m_Value;
    brain->m_Live = nullptr;
    Frame(camera, 0.1f);
    EXPECT_EQ(camera->m_YAxis.m_Value, raised) << "not live: no input";
    VirtualCameraRegistry::get_Instance()->RemoveActiveBrain(brain);
}

TEST_F(FreeLookTest, TheRigHooksBuildAndDestroyTheRigs)
{
    RigHookSink* sink = InstallRigHooks();
    ASSERT_NE(sink, nullptr);
    VevazuraduzFreeLook* camera = NewFreeLook("FreeLook");
    ASSERT_NE(camera, nullptr);
    camera->EnsureRigs();
    EXPECT_EQ(sink->m_Made, 3);
    EXPECT_EQ(sink->m_Copies, 0);
    EXPECT_STREQ(sink->m_LastName, "BottomRig");
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(camera->RigAt(i), nullptr) << i;
        // A rig the hook made keeps what the hook gave it: no composer was added.
        EXPECT_EQ(camera->RigAt(i)->GetPipelineComponentOf<Composer>(), nullptr) << i;
        EXPECT_TRUE(camera->RigAt(i)->GetPipelineComponentOf<OrbitalTransposer>()->m_HeadingDrivenByOwner) << i;
    }
    // "Reset" destroys every rig through the destroy hook.
    camera->Reset();
    EXPECT_EQ(sink->m_Dropped, 3);
    EXPECT_EQ(camera->m_RigCameras, nullptr);
}
} // namespace

#define SCRIPTING_MEMBERS_DEFINE RigHookSink
#include "Managed/Vevazuraduz/Managers/Tests/RigHookSink.members.inc"
#define SCRIPTING_MEMBERS_DEFINE FreeLookBrain
#include "Managed/Vevazuraduz/Managers/Tests/FreeLookBrain.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::RigHookSink, "ExportFixture", "RigHookSink", enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Managers/Tests/RigHookSink.members.inc"
}
SCRIPTING_CLASS(enginetests::FreeLookBrain, "ExportFixture", "FreeLookBrain", enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Managers/Tests/FreeLookBrain.members.inc"
}
