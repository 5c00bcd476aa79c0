// Camera states and lenses: the defaults, NoPoint, the adjusted and output poses with roll, the
// weighted-object list (inline entries, the shared overflow list, merging), the lens rules (Validate,
// Lerp, FromCamera without a camera) and the state blend: its ends, the flag rules, the field-of-view
// blend with its look-at weight, screen-space aim and the orientation cases.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/Vevazuraduz/Core/CameraState.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Managed/Vevazuraduz/Utilities/VectorHelpers.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace enginetests
{
namespace
{
using Vevazuraduz::BlendHintFlags;
using Vevazuraduz::CameraState;
using Vevazuraduz::LensProperties;
using Vevazuraduz::Quaternion;
using Vevazuraduz::Vector3;
using Vevazuraduz::VectorHelpers;
using Vevazuraduz::WeightedObject;

// Repeated in this file because the anonymous namespace gives each source file its own constant,
// so this registration does not clash with one of the same name elsewhere.
[[maybe_unused]] const bool g_Metadata = AddMetadataWarmUp(Vevazuraduz::kVevazuraduzFileName);

class CameraStateTest : public DomainTest
{
protected:
    // The rest stays at the defaults, including a look-at point of NaN. A state from this helper
    // therefore has no target, which decides how Lerp blends its orientation.
    static CameraState At(Vector3 position, Quaternion orientation)
    {
        CameraState state = CameraState::get_Default();
        state.BasePosition = position;
        state.BaseOrientation = orientation;
        return state;
    }
    // The orientation is derived from the target, so the camera faces it exactly. The target must
    // differ from the position, and the line between them must not run straight up or down, or the
    // look rotation has no clear direction or up.
    static CameraState Looking(Vector3 position, Vector3 target, float fov)
    {
        CameraState state =
            At(position, RazezAraruz::math::LookRotation(target - position, Vector3{0, 1, 0}));
        state.LookAtPoint = target;
        state.Lens.FieldOfView = fov;
        return state;
    }
    // A distinct live engine-object stand-in for the weighted objects (compared by reference): its
    // native pointer is set, so engine-object equality does not take it for a destroyed one.
    static RazezAraruz::Object* NewObject()
    {
        // Static, so the address stays valid after the function returns. The objects share this
        // one address; it only has to be non-null and is not read through.
        static int s_NativeStandIn = 0;
        auto* object =
            static_cast<RazezAraruz::Object*>(scripting::ObjectNew(RazezAraruz::Object::ManagedClass()));
        object->m_CachedPtr = &s_NativeStandIn;
        return object;
    }
};

TEST_F(CameraStateTest, DefaultsAndNoPoint)
{
    const CameraState state = CameraState::get_Default();
    EXPECT_EQ(state.Lens.FieldOfView, 40.0f);
    EXPECT_EQ(state.Lens.OrthographicSize, 10.0f);
    EXPECT_EQ(state.Lens.NearClipPlane, 0.1f);
    EXPECT_EQ(state.Lens.FarClipPlane, 5000.0f);
    EXPECT_TRUE(state.UpVector.Equals(Vector3{0, 1, 0}));
    EXPECT_FALSE(state.get_HasLookAtPoint());
    // A missing point is marked by NaN in each component. It has to be tested with isnan, because
    // NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(state.LookAtPoint.x) && std::isnan(state.LookAtPoint.y) &&
                std::isnan(state.LookAtPoint.z));
    EXPECT_TRUE(state.BaseOrientation.Equals(Quaternion::get_identity()));
    EXPECT_EQ(state.ShotScore, 1.0f);
    EXPECT_EQ(state.CustomCount, 0);
    EXPECT_EQ(static_cast<int>(state.BlendFlags), 0);
    CameraState withPoint = state;
    withPoint.LookAtPoint = Vector3{1, 2, 3};
    EXPECT_TRUE(withPoint.get_HasLookAtPoint());
}

TEST_F(CameraStateTest, AdjustedAndOutputPoseWithRoll)
{
    CameraState state = At(Vector3{1, 2, 3}, Quaternion::Euler(0, 90, 0));
    state.PositionAdjustment = Vector3{0.5f, 0, -1};
    state.OrientationAdjustment = Quaternion::Euler(10, 0, 0);
    // The position adjustment is added along the world axes: (1, 2, 3) plus (0.5, 0, -1) is (1.5,
    // 2, 2), although the camera is turned by 90 degrees.
    EXPECT_TRUE(state.get_AdjustedPosition().Equals(Vector3{1.5f, 2, 2}));
    EXPECT_TRUE(state.get_OutputPosition().Equals(state.get_AdjustedPosition()));
    // The order of the product matters. With the base on the left, the 10 degree pitch turns about
    // the camera's own axis after the yaw; swapped, it would turn about the world's x axis.
    EXPECT_TRUE(state.get_AdjustedOrientation().Equals(state.BaseOrientation * state.OrientationAdjustment));
    // A roll of a ten-thousandth of a degree either way counts as none, so the output is the
    // adjusted orientation itself and not a product with a tiny rotation.
    for (float roll : {0.0f, 0.0001f, -0.0001f})
    {
        state.Lens.RollAngle = roll;
        EXPECT_TRUE(state.get_OutputOrientation().Equals(state.get_AdjustedOrientation())) << roll;
    }
    state.Lens.RollAngle = 30.0f;
    const Quaternion rolled = state.get_OutputOrientation();
    // Only the size of the turn is checked here. The comparison of the forward vectors below then
    // shows that the turn is about the view axis.
    EXPECT_NEAR(Quaternion::Angle(rolled, state.get_AdjustedOrientation()), 30.0f, 0.01f);
    // Roll turns about the view axis: forward is unchanged.
    EXPECT_NEAR(VectorHelpers::AngleBetween(rolled * Vector3{0, 0, 1},
                                            state.get_AdjustedOrientation() * Vector3{0, 0, 1}),
                0.0f, 0.05f);
}

TEST_F(CameraStateTest, WeightedObjectsInlineThenOverflowSharedByCopies)
{
    CameraState state = CameraState::get_Default();
    std::vector<RazezAraruz::Object*> objects;
    for (int i = 0; i < 6; ++i)
        objects.push_back(NewObject());
    // Four entries fit inline, so no overflow list is made yet. The weights run from 0.1 to 0.4,
    // different for each entry, so a mix-up of slots would show.
    for (int i = 0; i < 4; ++i)
        state.AddCustom(WeightedObject{objects[i], 0.1f * static_cast<float>(i + 1)});
    EXPECT_EQ(state.CustomCount, 4);
    EXPECT_EQ(state.m_CustomOverflow, nullptr);
    // Taken before the fifth entry is added. The state is copied by value, so the overflow list
    // that the original gets afterwards must not appear in this copy.
    const CameraState beforeFifth = state;
    state.AddCustom(WeightedObject{objects[4], 0.5f});
    EXPECT_EQ(state.CustomCount, 5);
    ASSERT_NE(state.m_CustomOverflow, nullptr);
    EXPECT_EQ(beforeFifth.m_CustomOverflow, nullptr);
    for (int i = 0; i < 5; ++i)
    {
        // Indices run on from the inline slots into the overflow list: 0 to 3 are inline and 4 is
        // the first overflow entry. FindCustom and GetCustom must agree on this numbering.
        EXPECT_EQ(state.FindCustom(objects[i]), i);
        EXPECT_EQ(state.GetCustom(i).m_Object, objects[i]);
        EXPECT_NEAR(state.GetCustom(i).m_Weight, 0.1f * static_cast<float>(i + 1), 1e-6f);
    }
    EXPECT_EQ(state.FindCustom(objects[5]), -1);
    // Below the range, the first index past the five entries, and further out. The result is an
    // empty entry, not an error, so GetCustom(FindCustom(x)) gives weight 0 when x is not held and
    // FindCustom returns -1.
    for (int index : {-1, 5, 6, 100})
    {
        const WeightedObject empty = state.GetCustom(index);
        EXPECT_EQ(empty.m_Object, nullptr) << index;
        EXPECT_EQ(empty.m_Weight, 0.0f) << index;
    }
    // A copy shares the overflow list.
    const CameraState copy = state;
    EXPECT_EQ(copy.m_CustomOverflow, state.m_CustomOverflow);
    // Adding an object already held sums the weights in place, inline and in the overflow.
    state.AddCustom(WeightedObject{objects[1], 0.25f});
    state.AddCustom(WeightedObject{objects[4], 0.25f});
    EXPECT_EQ(state.CustomCount, 5);
    // Entry 1 held 0.2 and gains 0.25; entry 4 held 0.5 and gains 0.25. The count stays at 5
    // because no new entry is made.
    EXPECT_NEAR(state.GetCustom(1).m_Weight, 0.45f, 1e-6f);
    EXPECT_NEAR(state.GetCustom(4).m_Weight, 0.75f, 1e-6f);
}

TEST_F(CameraStateTest, AnEmptySlotIsNotAMatchForADestroyedObject)
{
    // A destroyed object equals none, and so do the unused inline slots; the entry must still be
    // counted, not written into an unused slot and lost.
    CameraState state = CameraState::get_Default();
    // Unlike NewObject, this leaves the native pointer unset, and engine-object equality takes
    // such an object as destroyed and equal to null.
    auto* destroyed =
        static_cast<RazezAraruz::Object*>(scripting::ObjectNew(RazezAraruz::Object::ManagedClass()));
    // Nothing is held yet, so the search must stop at CustomCount. Comparing the unused slots as
    // well would match the null in slot 0 and return 0.
    EXPECT_EQ(state.FindCustom(destroyed), -1);
    state.AddCustom(WeightedObject{destroyed, 0.5f});
    EXPECT_EQ(state.CustomCount, 1);
    // Once the destroyed object is counted, a search for null finds it, since the two compare
    // equal. Adding null therefore merges into the same entry: 0.5 + 0.25 = 0.75.
    EXPECT_EQ(state.FindCustom(nullptr), 0);
    state.AddCustom(WeightedObject{nullptr, 0.25f});
    EXPECT_EQ(state.CustomCount, 1);
    EXPECT_NEAR(state.GetCustom(0).m_Weight, 0.75f, 1e-6f);
}

TEST_F(CameraStateTest, LensValidateAndLerp)
{
    struct ValidateCase
    {
        float nearPlane, farPlane, fov;
        float nearOut, farOut, fovOut;
    };
    // Each row gives near, far and field of view, then what Validate makes of them. Near is raised
    // to at least 0.01 first, and far then to at least near + 0.01: -5 and -5 become 0.01 and
    // 0.02, and 1 and 0.5 become 1 and 1.01. The field of view is held between 0.1 and 179. Valid
    // values stay as they are.
    const std::vector<ValidateCase> cases = {
        {0.0f, 0.0f, 200.0f, 0.01f, 0.02f, 179.0f},
        {1.0f, 0.5f, 0.0f, 1.0f, 1.01f, 0.1f},
        {0.3f, 1000.0f, 60.0f, 0.3f, 1000.0f, 60.0f},
        {-5.0f, -5.0f, -10.0f, 0.01f, 0.02f, 0.1f},
    };
    for (const ValidateCase& c : cases)
    {
        LensProperties lens = LensProperties::get_Default();
        lens.NearClipPlane = c.nearPlane;
        lens.FarClipPlane = c.farPlane;
        lens.FieldOfView = c.fov;
        lens.Validate();
        EXPECT_NEAR(lens.NearClipPlane, c.nearOut, 1e-6f);
        EXPECT_NEAR(lens.FarClipPlane, c.farOut, 1e-6f);
        EXPECT_NEAR(lens.FieldOfView, c.fovOut, 1e-6f);
    }
    LensProperties a = LensProperties::get_Default();
    LensProperties b{};
    b.Construct(60.0f, 2.0f, 1.0f, 100.0f, 20.0f);
    a.Orthographic = true;
    b.UsePhysicalProperties = true;
    b.SensorSize = RazezAraruz::Vector2{36.0f, 24.0f};
    const LensProperties mid = LensProperties::Lerp(a, b, 0.25f);
    // At a quarter of the way the field of view goes from 40 to 60 and gives 45, the orthographic
    // size from 10 to 2 gives 8, and the roll from 0 to 20 gives 5.
    EXPECT_NEAR(mid.FieldOfView, 45.0f, 1e-5f);
    EXPECT_NEAR(mid.OrthographicSize, 8.0f, 1e-5f);
    EXPECT_NEAR(mid.RollAngle, 5.0f, 1e-5f);
    // The two switches combine differently: the result is orthographic only if both lenses are,
    // while one lens with physical properties is enough to turn them on.
    EXPECT_FALSE(mid.Orthographic);
    EXPECT_TRUE(mid.UsePhysicalProperties);
    EXPECT_NEAR(mid.SensorSize.x, 9.0f, 1e-5f);
    // The weight is clamped to 0 to 1, so 7 gives b's field of view and -7 gives a's, with no
    // extrapolation.
    EXPECT_EQ(LensProperties::Lerp(a, b, 7.0f).FieldOfView, 60.0f);
    EXPECT_EQ(LensProperties::Lerp(a, b, -7.0f).FieldOfView, 40.0f);
    // The aspect is the sensor's width over its height: 36 / 24 = 1.5. Lens a had no sensor size
    // assigned, and its aspect is 1.
    EXPECT_NEAR(b.get_Aspect(), 1.5f, 1e-6f);
    EXPECT_EQ(a.get_Aspect(), 1.0f);
    // A null camera is accepted and gives the default lens values.
    const LensProperties none = LensProperties::FromCamera(nullptr);
    EXPECT_EQ(none.FieldOfView, 40.0f);
    EXPECT_EQ(none.FarClipPlane, 5000.0f);
}

TEST_F(CameraStateTest, LerpEndsGiveEachStateWithoutLookAt)
{
    CameraState a = At(Vector3{0, 1, -10}, Quaternion::Euler(0, 20, 0));
    CameraState b = At(Vector3{5, 2, 3}, Quaternion::Euler(10, -40, 0));
    // The lens and the up vector differ between the two states, so a result taken from the wrong
    // end fails on more than the position.
    b.Lens.FieldOfView = 70.0f;
    b.UpVector = Vector3{0, 0, 1};
    struct Case
    {
        float t;
        const CameraState* expected;
    };
    // Weights outside 0 to 1 must give the same ends as 0 and 1. The cases point at the two states
    // above, which outlive the loop.
    for (const Case& c : {Case{0.0f, &a}, Case{-1.0f, &a}, Case{1.0f, &b}, Case{2.0f, &b}})
    {
        const CameraState r = CameraState::Lerp(a, b, c.t);
        EXPECT_TRUE(r.BasePosition == c.expected->BasePosition) << c.t;
        EXPECT_EQ(r.Lens.FieldOfView, c.expected->Lens.FieldOfView) << c.t;
        EXPECT_TRUE(r.UpVector == c.expected->UpVector) << c.t;
        // Compared by angle, not by component: a quaternion and its negative are the same
        // rotation, and interpolation leaves small rounding differences.
        EXPECT_NEAR(Quaternion::Angle(r.BaseOrientation, c.expected->BaseOrientation), 0.0f, 0.05f) << c.t;
        EXPECT_FALSE(r.get_HasLookAtPoint());
    }
}

TEST_F(CameraStateTest, FlagRules)
{
    const CameraState plainA = At(Vector3{1, 0, 0}, Quaternion::Euler(0, 10, 0));
    const CameraState plainB = At(Vector3{3, 0, 0}, Quaternion::Euler(0, 50, 0));
    struct Case
    {
        BlendHintFlags a, b;
        BlendHintFlags expected;
    };
    // What the result inherits depends on the flag. The flags that ignore position or orientation
    // survive only if both states have them, since otherwise the other state supplies the value. A
    // spherical or cylindrical path needs it on one side only. ScreenSpaceAim is not passed on
    // even when both have it.
    const std::vector<Case> cases = {
        {BlendHintFlags::IgnorePosition, BlendHintFlags::None, BlendHintFlags::None},
        {BlendHintFlags::IgnorePosition, BlendHintFlags::IgnorePosition, BlendHintFlags::IgnorePosition},
        {BlendHintFlags::IgnoreOrientation, BlendHintFlags::IgnoreOrientation,
         BlendHintFlags::IgnoreOrientation},
        {BlendHintFlags::SphericalPosition, BlendHintFlags::None, BlendHintFlags::SphericalPosition},
        {BlendHintFlags::None, BlendHintFlags::CylindricalPosition, BlendHintFlags::CylindricalPosition},
        {BlendHintFlags::ScreenSpaceAim | BlendHintFlags::IgnoreLookAt, BlendHintFlags::ScreenSpaceAim,
         BlendHintFlags::None},
    };
    for (const Case& c : cases)
    {
        CameraState a = plainA;
        CameraState b = plainB;
        a.BlendFlags = c.a;
        b.BlendFlags = c.b;
        EXPECT_EQ(static_cast<int>(CameraState::Lerp(a, b, 0.5f).BlendFlags), static_cast<int>(c.expected))
            << static_cast<int>(c.a) << ", " << static_cast<int>(c.b);
    }
    // One state ignores position: the other's position whatever t; both: zero.
    CameraState a = plainA;
    a.BlendFlags = BlendHintFlags::IgnorePosition;
    // A conspicuous adjustment on the state that ignores position. If any of it leaked into the
    // result, the comparison with b's adjustment would fail, most clearly at t = 0, where a would
    // normally count in full.
    a.PositionAdjustment = Vector3{9, 9, 9};
    CameraState b = plainB;
    b.PositionAdjustment = Vector3{0, 1, 0};
    for (float t : {0.0f, 0.3f, 1.0f})
    {
        const CameraState r = CameraState::Lerp(a, b, t);
        EXPECT_TRUE(r.BasePosition.Equals(b.BasePosition)) << t;
        EXPECT_TRUE(r.PositionAdjustment.Equals(b.PositionAdjustment)) << t;
    }
    b.BlendFlags = BlendHintFlags::IgnorePosition;
    const CameraState both = CameraState::Lerp(a, b, 0.4f);
    // With no position from either side the result is zero, not a mix of the two. The
    // IgnorePosition flag stays set in that case, which tells a caller that this zero is not a
    // real position.
    EXPECT_TRUE(both.BasePosition.Equals(Vector3{0, 0, 0}));
    EXPECT_TRUE(both.PositionAdjustment.Equals(Vector3{0, 0, 0}));
    // Both ignore orientation: the all-zero quaternion, and the flag stays.
    CameraState ra = plainA;
    CameraState rb = plainB;
    ra.BlendFlags = rb.BlendFlags = BlendHintFlags::IgnoreOrientation;
    const CameraState rot = CameraState::Lerp(ra, rb, 0.5f);
    // Four zeros are not a rotation, unlike the identity. Code that reads the result has to look
    // at the flag before it uses this orientation.
    EXPECT_TRUE(rot.BaseOrientation.Equals(Quaternion{0, 0, 0, 0}));
    EXPECT_TRUE(rot.OrientationAdjustment.Equals(Quaternion{0, 0, 0, 0}));
    // Only a ignores orientation: b's orientation whatever t.
    ra.BlendFlags = BlendHintFlags::IgnoreOrientation;
    rb.BlendFlags = BlendHintFlags::None;
    // A weight of 0.1 would normally stay close to a, so getting b's orientation unchanged shows
    // that the weight plays no part when only one side has an orientation.
    EXPECT_TRUE(CameraState::Lerp(ra, rb, 0.1f).BaseOrientation.Equals(rb.BaseOrientation));
}

TEST_F(CameraStateTest, FieldOfViewBlendMovesTheLookAtByItsOwnWeight)
{
    // Camera a is 10 from its target and b is 6 from its own. Distance and field of view both
    // change, so the blend of the visible height differs clearly from a straight mix of the
    // angles.
    const CameraState a = Looking(Vector3{0, 0, -10}, Vector3{0, 0, 0}, 30.0f);
    const CameraState b = Looking(Vector3{0, 0, -2}, Vector3{0, 0, 4}, 80.0f);
    const float t = 0.5f;
    const CameraState r = CameraState::Lerp(a, b, t);
    EXPECT_GT(r.Lens.FieldOfView, 30.0f);
    EXPECT_LT(r.Lens.FieldOfView, 80.0f);
    // The frustum-height blend, recomputed here in double precision.
    const double hA = 2 * 10 * std::tan(30.0 * M_PI / 360.0);
    const double hB = 2 * 6 * std::tan(80.0 * M_PI / 360.0);
    const double fov = 2 * std::atan(((hA + hB) / 2) / (2 * 8.0)) * 180.0 / M_PI;
    EXPECT_NEAR(r.Lens.FieldOfView, fov, 1e-3);
    // The look-at point moves by the share of the field-of-view change already made: about 21.5 of
    // 50 degrees, or 0.43, so z is about 1.72 and not the 2 that t alone would give.
    const double tl = std::fabs((r.Lens.FieldOfView - 30.0) / 50.0);
    // Guards the setup: if the two weights were nearly equal, the check on the look-at point could
    // not tell which one was used.
    EXPECT_GT(std::fabs(tl - t), 0.01);
    EXPECT_NEAR(r.LookAtPoint.z, 4.0 * tl, 1e-4);
    // Equal field-of-view values (within Approximately) or an orthographic blend: tl is t.
    CameraState same = b;
    // With equal angles the share would divide by zero, so the plain weight must be used instead:
    // halfway from 0 to 4 is 2.
    same.Lens.FieldOfView = 30.0f;
    EXPECT_NEAR(CameraState::Lerp(a, same, t).LookAtPoint.z, 2.0f, 1e-5f);
    CameraState orthoA = a;
    CameraState orthoB = b;
    orthoA.Lens.Orthographic = orthoB.Lens.Orthographic = true;
    const CameraState ortho = CameraState::Lerp(orthoA, orthoB, t);
    // An orthographic blend takes the field of view linearly, (30 + 80) / 2 = 55, without the
    // height calculation.
    EXPECT_NEAR(ortho.Lens.FieldOfView, 55.0f, 1e-4f);
    EXPECT_NEAR(ortho.LookAtPoint.z, 2.0f, 1e-5f);
}

TEST_F(CameraStateTest, OneLookAtPointGivesNoneAndUpRespectingOrientation)
{
    const CameraState a = Looking(Vector3{0, 0, -10}, Vector3{0, 0, 0}, 40.0f);
    CameraState b = At(Vector3{4, 0, -10}, Quaternion::Euler(0, -30, 0));
    const CameraState r = CameraState::Lerp(a, b, 0.5f);
    // With a target on one side only there is nothing to blend it with, so the result has none and
    // the orientation falls back to interpolating between the two base orientations.
    EXPECT_FALSE(r.get_HasLookAtPoint());
    // The expected value uses the up vector of the result, not of either input, so the up vector
    // has to be blended before the orientation.
    const Quaternion expected =
        VectorHelpers::UpRespectingSlerp(a.BaseOrientation, b.BaseOrientation, 0.5f, r.UpVector);
    EXPECT_TRUE(r.BaseOrientation.Equals(expected));
}

TEST_F(CameraStateTest, OrientationKeepsEachCamerasOffsetFromItsTarget)
{
    // Two cameras looking exactly at their targets: the blend looks at the blended target.
    const CameraState a = Looking(Vector3{0, 2, -10}, Vector3{0, 0, 0}, 40.0f);
    const CameraState b = Looking(Vector3{10, 2, 0}, Vector3{0, 1, 0}, 40.0f);
    for (float t : {0.25f, 0.5f, 0.75f})
    {
        const CameraState r = CameraState::Lerp(a, b, t);
        // An assertion, because without a look-at point the angle below would be computed from
        // NaN.
        ASSERT_TRUE(r.get_HasLookAtPoint());
        const Vector3 forward = r.BaseOrientation * Vector3{0, 0, 1};
        // At t = 0.5 the camera is at (5, 2, -5) and the target at (0, 0.5, 0), and the forward
        // axis must run along the line between them. Interpolating the two orientations alone
        // would not guarantee that the target stays centred.
        EXPECT_NEAR(VectorHelpers::AngleBetween(forward, r.LookAtPoint - r.get_AdjustedPosition()), 0.0f,
                    0.05f)
            << t;
    }
    // IgnoreLookAt: the up-respecting interpolation instead.
    CameraState ia = a;
    // Setting the flag on one state is enough to give up aiming at the blended target, although
    // both states still have a look-at point.
    ia.BlendFlags = BlendHintFlags::IgnoreLookAt;
    const CameraState r = CameraState::Lerp(ia, b, 0.5f);
    EXPECT_TRUE(r.BaseOrientation.Equals(
        VectorHelpers::UpRespectingSlerp(a.BaseOrientation, b.BaseOrientation, 0.5f, r.UpVector)));
}

TEST_F(CameraStateTest, SphericalAndCylindricalPositionsOrbitTheTargets)
{
    CameraState a = Looking(Vector3{-10, 0, 0}, Vector3{0, 0, 0}, 40.0f);
    CameraState b = Looking(Vector3{0, 4, 10}, Vector3{0, 0, 0}, 40.0f);
    // Only a carries the flag, and that is enough to bend the path for the whole blend.
    a.BlendFlags = BlendHintFlags::SphericalPosition;
    const CameraState s = CameraState::Lerp(a, b, 0.5f);
    // On the sphere: the distance interpolates (10 to about 10.77), not the chord's midpoint.
    const float expected = (10.0f + std::sqrt(116.0f)) * 0.5f;
    // The distances are 10 and sqrt(0 + 16 + 100), about 10.77, so halfway it is about 10.39. The
    // straight midpoint (-5, 2, 5) would be only about 7.35 from the target.
    EXPECT_NEAR(s.BasePosition.get_magnitude(), expected, 1e-3f);
    a.BlendFlags = BlendHintFlags::CylindricalPosition | BlendHintFlags::SphericalPosition;
    const CameraState c = CameraState::Lerp(a, b, 0.5f);
    // Cylindrical wins: the horizontal distance is kept at 10, the height interpolates.
    EXPECT_NEAR(std::sqrt(c.BasePosition.x * c.BasePosition.x + c.BasePosition.z * c.BasePosition.z), 10.0f,
                1e-3f);
    // Both cameras are 10 from the target horizontally, and the height goes from 0 to 4, so
    // halfway is 2. A straight path would cut the horizontal distance to about 7.07.
    EXPECT_NEAR(c.BasePosition.y, 2.0f, 1e-4f);
}

TEST_F(CameraStateTest, ScreenSpaceAimArcsTheLookAtPoint)
{
    // Both cameras stand at the same place and look 45 degrees to the left and right, so only the
    // aim changes. The straight midpoint of the targets, (0, 0, 10), is 10 away, while the arc
    // keeps the full distance of about 14.14.
    CameraState a = Looking(Vector3{0, 0, 0}, Vector3{-10, 0, 10}, 40.0f);
    CameraState b = Looking(Vector3{0, 0, 0}, Vector3{10, 0, 10}, 40.0f);
    a.BlendFlags = BlendHintFlags::ScreenSpaceAim;
    const CameraState r = CameraState::Lerp(a, b, 0.5f);
    // Seen from the camera the point moves on an arc: the halfway point is at the full distance.
    EXPECT_NEAR(r.LookAtPoint.get_magnitude(), std::sqrt(200.0f), 1e-3f);
    // The two targets mirror each other across the forward axis, so the halfway point has to lie
    // on it.
    EXPECT_NEAR(r.LookAtPoint.x, 0.0f, 1e-4f);
}

TEST_F(CameraStateTest, WeightedObjectsMergeAcrossTheBlend)
{
    RazezAraruz::Object* shared = NewObject();
    RazezAraruz::Object* onlyA = NewObject();
    RazezAraruz::Object* onlyB = NewObject();
    CameraState a = CameraState::get_Default();
    CameraState b = CameraState::get_Default();
    a.AddCustom(WeightedObject{shared, 1.0f});
    a.AddCustom(WeightedObject{onlyA, 1.0f});
    b.AddCustom(WeightedObject{shared, 0.5f});
    b.AddCustom(WeightedObject{onlyB, 1.0f});
    const CameraState r = CameraState::Lerp(a, b, 0.25f);
    // The shared object is merged into one entry, which leaves three entries from the four that
    // were added.
    EXPECT_EQ(r.CustomCount, 3);
    // Weights from a are scaled by 1 - t = 0.75 and those from b by t = 0.25. The shared object
    // gets both parts: 1 * 0.75 + 0.5 * 0.25 = 0.875. If an object were missing, its index of -1
    // would read as weight 0 and the check would fail.
    EXPECT_NEAR(r.GetCustom(r.FindCustom(shared)).m_Weight, 0.75f + 0.125f, 1e-6f);
    EXPECT_NEAR(r.GetCustom(r.FindCustom(onlyA)).m_Weight, 0.75f, 1e-6f);
    EXPECT_NEAR(r.GetCustom(r.FindCustom(onlyB)).m_Weight, 0.25f, 1e-6f);
    // At t = 0, b's entries weigh nothing and are dropped.
    EXPECT_EQ(CameraState::Lerp(a, b, 0.0f).FindCustom(onlyB), -1);
    EXPECT_TRUE(CameraState::Lerp(a, b, 0.5f).DampingBypass.Equals(Vector3{0, 0, 0}));
}
} // namespace
} // namespace enginetests
