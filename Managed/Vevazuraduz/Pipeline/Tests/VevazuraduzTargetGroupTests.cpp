// The target group on real components: empty groups left alone, the weighted centre and mean
// weight, member spheres drawn in by light weights, the box with weightless members, the sphere
// for out-of-range indices, the average rotation with its identity start, validation, update
// timing, and the view-space box and angular bounds (a member's pitch and yaw to the bit those of
// the general pitch-and-yaw helper for an unturned observer).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/Vevazuraduz/Pipeline/Tests/PipelineTestFixture.h"
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroup.h"
#include "Managed/Vevazuraduz/Utilities/VectorHelpers.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace enginetests
{
namespace
{
using RazezAraruz::BoundingSphere;
using RazezAraruz::Bounds;
using RazezAraruz::Matrix4x4;
using RazezAraruz::Quaternion;
using RazezAraruz::Transform;
using RazezAraruz::Vector2;
using Vevazuraduz::GroupPositionRule;
using Vevazuraduz::GroupRotationRule;
using Vevazuraduz::GroupUpdateTiming;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzTargetGroup;

// One member to make: a target at a position (or none), its weight and radius.
struct MemberRow
{
    // When false, the slot's target stays null and position and yaw are ignored, while weight and
    // radius are still stored. That gives a member that has weight but nothing to follow.
    bool hasTarget;
    Vector3 position;
    float weight;
    float radius;
    // Degrees about y. The default lets rows of four values leave the member unturned; only the
    // rotation test gives a fifth.
    float yaw = 0.0f;
};

// Builds groups from plain rows, so that each test states its members in one line and then calls
// the group directly instead of running frames.
class TargetGroupTest : public PipelineTest
{
protected:
    // Returns null when the component could not be added, so callers must assert on the result
    // before using it. The group's transform is not updated here: a test has to call
    // RefreshGroupTransform, or one of the callbacks, before it reads a position, sphere or box.
    VevazuraduzTargetGroup* NewGroup(const std::vector<MemberRow>& members)
    {
        VevazuraduzTargetGroup* group = Add<VevazuraduzTargetGroup>(*NewGameObject("Group"));
        if (group == nullptr)
            return nullptr;
        // The elements are Target values, not references, so the loop below fills them in place.
        // An empty row list gives an array of length 0, not a null one.
        scripting::Array* array = scripting::ArrayNew(
            scripting::ManagedClassOf<VevazuraduzTargetGroup::Target>::Get(), members.size(), nullptr);
        auto* data = scripting::ArrayData<VevazuraduzTargetGroup::Target>(array);
        for (std::size_t i = 0; i < members.size(); ++i)
        {
            // Stays null for a row without a target, and the slot keeps its place in the array, so
            // member indices match row indices.
            Transform* target = nullptr;
            if (members[i].hasTarget)
            {
                target = NewTransform("Member");
                target->set_position(members[i].position);
                target->set_rotation(Quaternion::Euler(0.0f, members[i].yaw, 0.0f));
            }
            data[i].target = target;
            data[i].weight = members[i].weight;
            data[i].radius = members[i].radius;
        }
        // Set after the elements are filled, and in place of the empty array that a new group
        // starts with.
        group->m_Members = array;
        return group;
    }
};

// The member array of a new group must exist with length 0: the group is asked whether it is empty
// straight away, with no set-up call in between.
TEST_F(TargetGroupTest, ANewGroupHasTheDocumentedDefaults)
{
    VevazuraduzTargetGroup* group = Add<VevazuraduzTargetGroup>(*NewGameObject("Group"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_PositionRule, GroupPositionRule::GroupCenter);
    EXPECT_EQ(group->m_RotationRule, GroupRotationRule::Manual);
    EXPECT_EQ(group->m_UpdateTiming, GroupUpdateTiming::LateUpdate);
    ASSERT_NE(group->m_Members, nullptr);
    EXPECT_EQ(scripting::ArrayLength(group->m_Members), 0u);
    EXPECT_TRUE(group->IsEmptyGroup());
}

struct EmptyCase
{
    // Labels the row for a reader only. The test names are made from the index, because some of
    // these texts contain spaces, which googletest does not accept in a parameter name.
    const char* name;
    std::vector<MemberRow> members;
};

class TargetGroupEmptyTest : public TargetGroupTest, public ::testing::WithParamInterface<EmptyCase>
{
};

// An update of a group without an effective member would have no centre to move to, so the
// transform and the box must both stay as they were.
TEST_P(TargetGroupEmptyTest, AnEmptyGroupIsNotUpdatedAtAll)
{
    VevazuraduzTargetGroup* group = NewGroup(GetParam().members);
    ASSERT_NE(group, nullptr);
    // Away from the rows' member at (1, 0, 0) and from the origin, so a move to either would show.
    group->get_transform()->set_position(Vector3{9, 9, 9});
    // Read before the refresh, to be compared with the box read after it.
    const Bounds before = group->GetBoundingBox();
    EXPECT_TRUE(group->IsEmptyGroup());
    group->RefreshGroupTransform();
    EXPECT_LT(Distance(group->get_transform()->get_position(), Vector3{9, 9, 9}), 1e-6f);
    EXPECT_LT(Distance(group->GetBoundingBox().get_center(), before.get_center()), 1e-9f);
    EXPECT_LT(Distance(group->GetBoundingBox().get_extents(), before.get_extents()), 1e-9f);
    // Exactly 0 for each row, also for the one whose member has a weight of 0.0001: a weight that
    // does not count is left out of the mean as well.
    EXPECT_EQ(group->MeanWeight(), 0.0f);
}
// The threshold row fixes the comparison as strict: a member counts only with a weight above
// 0.0001, so one exactly at it still leaves the group empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, TargetGroupEmptyTest,
    ::testing::Values(EmptyCase{"none", {}}, EmptyCase{"no target", {{false, {1, 0, 0}, 1.0f, 1.0f}}},
                      EmptyCase{"weight at the threshold", {{true, {1, 0, 0}, 0.0001f, 1.0f}}},
                      EmptyCase{"weight 0", {{true, {1, 0, 0}, 0.0f, 1.0f}}}),
    [](const ::testing::TestParamInfo<EmptyCase>& info) { return std::to_string(info.index); });

// A single member is its own mean: weight 2 over mean weight 2 gives a fraction of 1, so its
// sphere is neither moved nor shrunk whatever its weight is.
TEST_F(TargetGroupTest, OneMemberIsTheCentreAtFullSize)
{
    VevazuraduzTargetGroup* group = NewGroup({{true, {4, 1, -2}, 2.0f, 1.5f}});
    ASSERT_NE(group, nullptr);
    group->RefreshGroupTransform();
    EXPECT_LT(Distance(group->WeightedCenter(), Vector3{4, 1, -2}), 1e-5f);
    EXPECT_FLOAT_EQ(group->MeanWeight(), 2.0f);
    const BoundingSphere sphere = group->GetMemberSphere(0);
    EXPECT_LT(Distance(sphere.position, Vector3{4, 1, -2}), 1e-5f);
    EXPECT_FLOAT_EQ(sphere.radius, 1.5f);
    EXPECT_LT(Distance(group->get_transform()->get_position(), Vector3{4, 1, -2}), 1e-5f);
    // Extents are half sizes, so a sphere of radius 1.5 gives 1.5 on each axis and not 3.
    EXPECT_LT(Distance(group->GetBoundingBox().get_extents(), Vector3{1.5f, 1.5f, 1.5f}), 1e-5f);
}

// Weights 1 and 3 at x = 0 and x = 4, radius 2 each: centre x = 3, mean 2; the light member's sphere
// is halfway to the centre (x = 1.5) with radius 1, the heavy one full (x = 4, radius 2), so the
// box runs from x = 0.5 to 6 and ±2 across.
TEST_F(TargetGroupTest, ALightMemberIsDrawnTowardsTheCentreAndShrunk)
{
    // Spheres, box and weighted centre must come out the same under both rules; only the
    // transform's position differs. Each pass makes its own group, so nothing carries over from
    // the first rule.
    for (GroupPositionRule rule : {GroupPositionRule::GroupCenter, GroupPositionRule::GroupAverage})
    {
        VevazuraduzTargetGroup* group =
            NewGroup({{true, {0, 0, 0}, 1.0f, 2.0f}, {true, {4, 0, 0}, 3.0f, 2.0f}});
        ASSERT_NE(group, nullptr);
        group->m_PositionRule = rule;
        group->RefreshGroupTransform();
        // (1 * 0 + 3 * 4) / (1 + 3) = 3.
        EXPECT_LT(Distance(group->WeightedCenter(), Vector3{3, 0, 0}), 1e-5f);
        EXPECT_FLOAT_EQ(group->MeanWeight(), 2.0f);
        const BoundingSphere light = group->GetMemberSphere(0);
        // The fraction is the member's weight over the mean weight, 1 / 2. The position goes from
        // the centre towards the member by it, 3 + (0 - 3) * 0.5 = 1.5, and the radius is scaled
        // by it, 2 * 0.5 = 1.
        EXPECT_LT(Distance(light.position, Vector3{1.5f, 0, 0}), 1e-5f);
        EXPECT_FLOAT_EQ(light.radius, 1.0f);
        const BoundingSphere heavy = group->GetMemberSphere(1);
        // Here weight over mean is 3 / 2, which is limited to 1. Without the limit the sphere
        // would overshoot the member, to x = 4.5, and grow to radius 3.
        EXPECT_LT(Distance(heavy.position, Vector3{4, 0, 0}), 1e-5f);
        EXPECT_FLOAT_EQ(heavy.radius, 2.0f);
        const Bounds box = group->GetBoundingBox();
        // In x the light sphere reaches furthest left, 1.5 - 1 = 0.5, and the heavy one furthest
        // right, 4 + 2 = 6. The heavy one alone sets the ±2 in y and z.
        EXPECT_LT(Distance(box.get_min(), Vector3{0.5f, -2, -2}), 1e-5f);
        EXPECT_LT(Distance(box.get_max(), Vector3{6, 2, 2}), 1e-5f);
        // GroupCenter takes the middle of the box, (0.5 + 6) / 2 = 3.25, and GroupAverage the
        // weighted centre, 3. The members are uneven so that the two answers differ.
        const Vector3 expected =
            rule == GroupPositionRule::GroupCenter ? Vector3{3.25f, 0, 0} : Vector3{3, 0, 0};
        EXPECT_LT(Distance(group->get_transform()->get_position(), expected), 1e-5f);
    }
}

TEST_F(TargetGroupTest, AWeightlessMemberIsAPointAtTheCentreInTheBoxOnly)
{
    // The weightless member is far away and large, so that any share it took in the centre or the
    // box would show clearly.
    VevazuraduzTargetGroup* with = NewGroup({{true, {2, 0, 0}, 1.0f, 1.0f}, {true, {100, 0, 0}, 0.0f, 5.0f}});
    VevazuraduzTargetGroup* without = NewGroup({{true, {2, 0, 0}, 1.0f, 1.0f}});
    ASSERT_NE(with, nullptr);
    ASSERT_NE(without, nullptr);
    with->RefreshGroupTransform();
    without->RefreshGroupTransform();
    EXPECT_LT(Distance(with->WeightedCenter(), Vector3{2, 0, 0}), 1e-5f);
    // The mean is taken over the members that carry weight: 1 / 1, not 1 / 2. Counting the
    // weightless one would also change the fractions of the others.
    EXPECT_FLOAT_EQ(with->MeanWeight(), 1.0f);
    // Weight 0 over mean 1 gives a fraction of 0, so the sphere falls onto the centre with radius
    // 0.
    EXPECT_LT(Distance(with->GetMemberSphere(1).position, Vector3{2, 0, 0}), 1e-5f);
    EXPECT_EQ(with->GetMemberSphere(1).radius, 0.0f);
    // The point at the centre (2, 0, 0) lies inside the first member's sphere, so the box stays
    // (1, -1, -1) to (3, 1, 1) with or without it.
    EXPECT_LT(Distance(with->GetBoundingBox().get_max(), without->GetBoundingBox().get_max()), 1e-5f);
    EXPECT_LT(Distance(with->GetBoundingBox().get_min(), without->GetBoundingBox().get_min()), 1e-5f);
}

TEST_F(TargetGroupTest, AnIndexOutOfRangeAnswersTheBoundingSphere)
{
    VevazuraduzTargetGroup* group = NewGroup({{true, {0, 0, 0}, 1.0f, 1.0f}, {true, {6, 0, 0}, 1.0f, 1.0f}});
    ASSERT_NE(group, nullptr);
    group->RefreshGroupTransform();
    // Box from (-1, -1, -1) to (7, 1, 1): centre (3, 0, 0), half diagonal sqrt(16 + 1 + 1).
    const BoundingSphere sphere = group->GetBoundingSphere();
    EXPECT_LT(Distance(sphere.position, Vector3{3, 0, 0}), 1e-5f);
    EXPECT_NEAR(sphere.radius, std::sqrt(18.0f), 1e-4f);
    // One below the range, the first index past the two members, and one far past it.
    for (std::int32_t index : {-1, 2, 1000})
    {
        const BoundingSphere out = group->GetMemberSphere(index);
        EXPECT_LT(Distance(out.position, sphere.position), 1e-6f) << index;
        EXPECT_EQ(out.radius, sphere.radius) << index;
    }
}

// The average is a normalised sum of quaternions that begins with the identity, so even a lone
// member is not matched exactly: its turn is pulled towards no turn.
TEST_F(TargetGroupTest, TheAverageRotationStartsFromTheIdentity)
{
    // (0, 1, 0, 0) + (0, 0, 0, 1), normalised: a 90° turn about y.
    VevazuraduzTargetGroup* group = NewGroup({{true, {1, 0, 0}, 1.0f, 0.0f, 180.0f}});
    ASSERT_NE(group, nullptr);
    const Quaternion average = group->ComputeAverageRotation();
    // sin 45° and cos 45°, the y and w parts of a 90° turn about y.
    const float half = std::sqrt(0.5f);
    EXPECT_NEAR(average.x, 0.0f, 1e-5f);
    EXPECT_NEAR(average.y, half, 1e-5f);
    EXPECT_NEAR(average.z, 0.0f, 1e-5f);
    EXPECT_NEAR(average.w, half, 1e-5f);
    // Checked more tightly than the parts: the raw sum has length sqrt(2), so a missing
    // normalisation fails here.
    const float length = std::sqrt(average.x * average.x + average.y * average.y + average.z * average.z +
                                   average.w * average.w);
    EXPECT_NEAR(length, 1.0f, 1e-6f);

    // A roll about z, which the member does not have, so a refresh under Manual that wrote the
    // average would be seen.
    group->get_transform()->set_rotation(Quaternion::Euler(0.0f, 0.0f, 30.0f));
    group->RefreshGroupTransform();
    EXPECT_LT(AngleBetween(group->get_transform()->get_rotation(), Quaternion::Euler(0.0f, 0.0f, 30.0f)),
              1e-2f)
        << "Manual keeps the transform's rotation";
    // The member's 180° yaw becomes 90° on the transform, halved by the identity start.
    group->m_RotationRule = GroupRotationRule::GroupAverage;
    group->RefreshGroupTransform();
    EXPECT_LT(AngleBetween(group->get_transform()->get_rotation(), Quaternion::Euler(0.0f, 90.0f, 0.0f)),
              0.1f);
}

// One member with both values negative and one with both positive: the first is raised to 0 and
// the second must come through unchanged.
TEST_F(TargetGroupTest, ValidationClampsNegativeWeightsAndRadii)
{
    VevazuraduzTargetGroup* group =
        NewGroup({{true, {0, 0, 0}, -2.0f, -1.0f}, {true, {0, 0, 0}, 3.0f, 0.5f}});
    ASSERT_NE(group, nullptr);
    group->OnValidate();
    const auto* members = group->Members();
    EXPECT_EQ(members[0].weight, 0.0f);
    EXPECT_EQ(members[0].radius, 0.0f);
    EXPECT_EQ(members[1].weight, 3.0f);
    EXPECT_EQ(members[1].radius, 0.5f);
}

// Which callback runs the update for which timing (the per-frame one also outside play).
TEST_F(TargetGroupTest, EachCallbackUpdatesOnlyForItsTiming)
{
    // Read once, since the expected results below depend on whether the test run counts as play.
    const bool playing = RazezAraruz::Application::get_isPlaying();
    for (GroupUpdateTiming timing :
         {GroupUpdateTiming::Update, GroupUpdateTiming::FixedUpdate, GroupUpdateTiming::LateUpdate})
    {
        // 0 is Update, 1 FixedUpdate and 2 LateUpdate. The numbers are compared with the enum's
        // values below, so this order must follow that of GroupUpdateTiming.
        for (int callback = 0; callback < 3; ++callback)
        {
            // A new group for each of the nine pairs, as one that has already moved to (5, 0, 0)
            // could not show whether the next callback ran an update.
            VevazuraduzTargetGroup* group = NewGroup({{true, {5, 0, 0}, 1.0f, 0.0f}});
            ASSERT_NE(group, nullptr);
            group->m_UpdateTiming = timing;
            if (callback == 0)
                group->Update();
            else if (callback == 1)
                group->FixedUpdate();
            else
                group->LateUpdate();
            // For LateUpdate timing outside play, callbacks 0 and 2 both move the group; in play
            // only callback 2 does.
            const bool expected = static_cast<int>(timing) == callback || (callback == 0 && !playing);
            const bool moved = Distance(group->get_transform()->get_position(), Vector3{5, 0, 0}) < 1e-5f;
            EXPECT_EQ(moved, expected) << "timing " << static_cast<int>(timing) << " callback " << callback;
        }
    }
}

TEST_F(TargetGroupTest, TheViewBoxIsInTheObserversSpace)
{
    VevazuraduzTargetGroup* group = NewGroup({{true, {0, 0, 10}, 1.0f, 1.0f}});
    ASSERT_NE(group, nullptr);
    group->RefreshGroupTransform();
    // The observer's local-to-world matrix. Its 90° yaw makes it look along world +x, which puts
    // world +z on its left; the group has to invert the matrix to get from world to view space.
    const Matrix4x4 observer =
        Matrix4x4::TRS(Vector3{0, 0, -10}, Quaternion::Euler(0.0f, 90.0f, 0.0f), Vector3{1, 1, 1});
    const Bounds box = group->GetViewBoundingBox(observer);
    // The member 20 ahead along world z is 20 to the observer's left (its local -x).
    EXPECT_LT(Distance(box.get_center(), Vector3{-20, 0, 0}), 1e-4f);
    // The box encloses a sphere, so the observer's turn leaves the extents at the radius.
    EXPECT_LT(Distance(box.get_extents(), Vector3{1, 1, 1}), 1e-4f);
}

// In the angular results x is pitch and y is yaw, both in degrees, and depth holds near in x and
// far in y.
TEST_F(TargetGroupTest, AMemberAheadAtItsOwnRadiusSpansFortyFiveDegrees)
{
    VevazuraduzTargetGroup* group = NewGroup({{true, {0, 0, 10}, 1.0f, 10.0f}});
    ASSERT_NE(group, nullptr);
    group->RefreshGroupTransform();
    Vector2 low{}, high{}, depth{};
    group->GetViewAngularBounds(Matrix4x4::get_identity(), low, high, depth);
    // A radius of 10 at a distance of 10 gives atan(10 / 10) = 45° to each side.
    EXPECT_NEAR(low.x, -45.0f, 1e-3f);
    EXPECT_NEAR(low.y, -45.0f, 1e-3f);
    EXPECT_NEAR(high.x, 45.0f, 1e-3f);
    EXPECT_NEAR(high.y, 45.0f, 1e-3f);
    // Near is 10 - 10 = 0 and far is 10 + 10 = 20.
    EXPECT_NEAR(depth.x, 0.0f, 1e-4f);
    EXPECT_NEAR(depth.y, 20.0f, 1e-4f);

    // A second member further right widens only the yaw range and the far depth.
    VevazuraduzTargetGroup* two = NewGroup({{true, {0, 0, 10}, 1.0f, 0.0f}, {true, {10, 0, 10}, 1.0f, 0.0f}});
    ASSERT_NE(two, nullptr);
    two->RefreshGroupTransform();
    two->GetViewAngularBounds(Matrix4x4::get_identity(), low, high, depth);
    EXPECT_NEAR(low.y, 0.0f, 1e-3f);
    // The member at (10, 0, 10) gives atan(10 / 10) = 45° and the one straight ahead gives the 0.
    // With radius 0 neither adds a margin.
    EXPECT_NEAR(high.y, 45.0f, 1e-3f);
    EXPECT_NEAR(low.x, 0.0f, 1e-3f);
    EXPECT_NEAR(high.x, 0.0f, 1e-3f);
    // Depth is measured along the view axis. The second member is about 14.1 away but still has
    // depth 10, the same as the first.
    EXPECT_NEAR(depth.x, 10.0f, 1e-4f);
    EXPECT_NEAR(depth.y, 10.0f, 1e-4f);
}
// Copies the bytes instead of casting the pointer, which keeps to the aliasing rules. Comparing
// the patterns tells +0 from -0, which == on floats would treat as equal.
std::uint32_t Bits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST_F(TargetGroupTest, TheAngularBoundsTakeTheGeneralHelpersPitchAndYaw)
{
    // A member of radius 0 spans no angle: its bounds are its pitch and yaw seen from the observer,
    // which must be the general helper's for an unturned camera under world up, bit for bit, however
    // the observer is placed and turned and wherever the member is (straight above or below it,
    // behind it, on an axis, on a signed zero, at the observer itself).
    VevazuraduzTargetGroup* group = NewGroup({{true, {0, 0, 0}, 1.0f, 0.0f}});
    ASSERT_NE(group, nullptr);
    // The one group is kept and its member moved for each case, so the 1233 cases (411 offsets
    // under 3 observers) do not each build objects.
    Transform* member = scripting::ArrayData<VevazuraduzTargetGroup::Target>(group->m_Members)[0].target;
    ASSERT_NE(member, nullptr);
    // Offsets in the observer's own space; they are turned into world positions for each observer
    // in the loop.
    std::vector<Vector3> offsets = {{0, 0, 5},     {0, 5, 0},   {0, -5, 0},        {0, 0, -5},
                                    {5, 0, 0},     {-5, 0, 0},  {-0.0f, 3, -0.0f}, {0, 0, 0},
                                    {1e-5f, 0, 0}, {3, 4, -12}, {-2, -7, 1e-4f}};
    // A fixed seed makes the same run give the same offsets again, so a failing one can be
    // reproduced.
    std::mt19937 random(184u);
    std::uniform_real_distribution<float> spread(-40.0f, 40.0f);
    for (int i = 0; i < 400; ++i)
        offsets.push_back(Vector3{spread(random), spread(random), spread(random)});
    // No turn, a moderate pitch and yaw, and a steep pitch with some roll, each at its own
    // position. Scale stays 1, so the inverse only turns and moves.
    const Matrix4x4 observers[] = {
        Matrix4x4::get_identity(),
        Matrix4x4::TRS(Vector3{2, 3, -10}, Quaternion::Euler(15.0f, -30.0f, 0.0f), Vector3{1, 1, 1}),
        Matrix4x4::TRS(Vector3{-7, 1, 4}, Quaternion::Euler(-80.0f, 170.0f, 5.0f), Vector3{1, 1, 1})};
    const Vector3 up{0, 1, 0};
    for (const Matrix4x4& observer : observers)
        for (const Vector3& offset : offsets)
        {
            member->set_position(observer.MultiplyPoint3x4(offset));
            group->RefreshGroupTransform();
            // Taken from the group's own sphere through the inverse, not from the offset: the trip
            // to world space and back rounds, so the offset itself could differ in the last bits
            // and fail the exact comparison.
            const Vector3 seen = observer.get_inverse().MultiplyPoint3x4(group->GetMemberSphere(0).position);
            // The point is already in observer space, so the helper gets an identity rotation,
            // with y as up.
            const Vector2 expected =
                Vevazuraduz::VectorHelpers::GetPitchYawToTarget(Quaternion::get_identity(), seen, up);
            Vector2 low{}, high{}, depth{};
            group->GetViewAngularBounds(observer, low, high, depth);
            // The offset is printed because a failure inside the loops would not otherwise tell
            // which case it was.
            EXPECT_EQ(Bits(low.x), Bits(expected.x)) << offset.x << " " << offset.y << " " << offset.z;
            EXPECT_EQ(Bits(low.y), Bits(expected.y)) << offset.x << " " << offset.y << " " << offset.z;
            EXPECT_EQ(Bits(high.x), Bits(expected.x));
            EXPECT_EQ(Bits(high.y), Bits(expected.y));
        }
}
} // namespace
} // namespace enginetests
