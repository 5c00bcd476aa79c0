#include "Runtime/Animation/Vovoraz/MuscleSpace.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Vovoraz/Tests/HumanoidTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"
#include "Runtime/Math/Quaternion.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
constexpr float kDegree = 0.0174532925f;

// One node with a joint frame (or none), and its local pose.
struct Joint
{
    SkeletonNode node{-1, 0};
    Axes axes;
    Skeleton skeleton;
    xform x;
    SkeletonPose pose;

    explicit Joint(int32_t type, bool withAxes = true)
    {
        node.m_AxesIndex = withAxes ? 0 : -1;
        axes.m_Type = type;
        axes.m_LimitMin = float4{-1.0f, -1.0f, -1.0f, 0.0f};
        axes.m_LimitMax = float4{1.0f, 1.0f, 1.0f, 0.0f};
        skeleton.m_NodeCount = 1;
        skeleton.m_Nodes.Set(&node);
        skeleton.m_AxesCount = 1;
        skeleton.m_AxesList.Set(&axes);
        pose.m_Count = 1;
        pose.m_Poses.Set(&x);
    }
    float4 ToMuscles() const { return SkeletonNodeToMuscles(skeleton, pose, 0); }
    float4 FromMuscles(const float4& m)
    {
        SkeletonNodeFromMuscles(skeleton, pose, m, 0);
        return x.q;
    }
};

float3 XAxis(const float4& q)
{
    return QuatRotate(q, float3{1.0f, 0.0f, 0.0f, 0.0f});
}
} // namespace

TEST(VovorazMuscleSpace, TheIdentityIsZeroAndZeroIsPreTimesTheConjugateOfPost)
{
    for (int32_t type : {0, 1, 2, 3})
    {
        Joint joint(type);
        EXPECT_TRUE(Near4(joint.ToMuscles(), float4{})) << type;
        joint.axes.m_PreRotation = AxisAngle(0.3f, 1.0f, -0.2f, 0.7f);
        joint.axes.m_PostRotation = AxisAngle(-1.0f, 0.5f, 0.4f, 1.1f);
        const float4 expected = QuatMul(joint.axes.m_PreRotation, QuatConj(joint.axes.m_PostRotation));
        EXPECT_TRUE(SameRotationAs(joint.FromMuscles(float4{}), expected)) << type;
        EXPECT_TRUE(Near4(joint.ToMuscles(), float4{}, 1e-5f)) << type;
    }
}

TEST(VovorazMuscleSpace, LimitsScaleEachSideAndDoNotClamp)
{
    Joint joint(1);
    joint.axes.m_LimitMin = float4{-60.0f * kDegree, -60.0f * kDegree, -60.0f * kDegree, 0.0f};
    joint.axes.m_LimitMax = float4{60.0f * kDegree, 60.0f * kDegree, 60.0f * kDegree, 0.0f};
    joint.x.q = AxisAngle(1, 0, 0, 30.0f * kDegree);
    EXPECT_TRUE(Near4(joint.ToMuscles(), float4{0.5f, 0.0f, 0.0f, 0.0f}));
    // A negative sign lane gives the same rotation the opposite value.
    joint.axes.m_Sign.x = -1.0f;
    EXPECT_TRUE(Near4(joint.ToMuscles(), float4{-0.5f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(SameRotationAs(joint.FromMuscles(float4{-0.5f, 0.0f, 0.0f, 0.0f}),
                               AxisAngle(1, 0, 0, 30.0f * kDegree)));

    struct Case
    {
        float muscle, min, max, angle;
    };
    const Case cases[] = {
        {-1.0f, -0.8f, 1.0f, -0.8f}, // the lower limit
        {1.5f, -1.0f, 1.0f, 1.5f},   // beyond the upper limit, not clamped
        {0.5f, -1.0f, 0.0f, 0.0f},   // a zero limit maps its side to 0
        {-0.5f, 0.3f, 1.0f, -0.5f},  // a positive lower limit passes the value through
    };
    for (const Case& c : cases)
    {
        Joint plain(0);
        plain.axes.m_LimitMin.x = c.min;
        plain.axes.m_LimitMax.x = c.max;
        EXPECT_TRUE(SameRotationAs(plain.FromMuscles(float4{c.muscle, 0.0f, 0.0f, 0.0f}),
                                   AxisAngle(1, 0, 0, c.angle)))
            << c.muscle << " " << c.min << " " << c.max;
        if (c.angle != 0.0f)
        {
            EXPECT_NEAR(plain.ToMuscles().x, c.muscle, 1e-5f) << c.muscle;
        }
    }
}

TEST(VovorazMuscleSpace, AnAngleBeyondAHalfTurnWraps)
{
    Joint joint(0);
    joint.axes.m_LimitMax.x = 1.5f;
    EXPECT_TRUE(Near4(joint.FromMuscles(float4{2.2f, 0.0f, 0.0f, 0.0f}),
                      float4{-0.99686f, 0.0f, 0.0f, 0.07912f}, 2e-5f));
}

TEST(VovorazMuscleSpace, EveryTypeRoundTripsThroughItsLimits)
{
    const float4 values[] = {{0.3f, -0.4f, 0.2f, 0.0f}, {-0.9f, 0.6f, -0.7f, 0.0f}, {1.2f, 0.1f, 0.5f, 0.0f}};
    for (int32_t type : {0, 1, 2, 3})
    {
        Joint joint(type);
        joint.axes.m_PreRotation = AxisAngle(0.2f, -1.0f, 0.5f, 0.6f);
        joint.axes.m_PostRotation = AxisAngle(1.0f, 0.3f, 0.0f, -0.9f);
        joint.axes.m_LimitMin = float4{-0.7f, -1.1f, -0.5f, 0.0f};
        joint.axes.m_LimitMax = float4{0.9f, 0.6f, 1.3f, 0.0f};
        joint.axes.m_Sign = float4{1.0f, -1.0f, 1.0f, 1.0f};
        for (const float4& m : values)
        {
            joint.FromMuscles(m);
            EXPECT_TRUE(Near4(joint.ToMuscles(), m, 2e-5f)) << "type " << type << " muscles " << m.x;
        }
    }
}

TEST(VovorazMuscleSpace, TypesDecomposeTwistAndSwingInTheirOrder)
{
    // Type 1 is swing after twist: q = swing · twist; type 2 is twist after swing: q = twist · swing.
    const float4 twist = AxisAngle(1, 0, 0, 0.6f);
    const float4 swing = AxisAngle(0, 0.6f, 0.8f, 0.5f);
    Joint one(1), two(2);
    one.x.q = QuatMul(swing, twist);
    two.x.q = QuatMul(twist, swing);
    EXPECT_NEAR(one.ToMuscles().x, 0.6f, 1e-5f);
    EXPECT_NEAR(two.ToMuscles().x, 0.6f, 1e-5f);
    // Type 3: Euler angles with x applied first.
    Joint euler(3);
    euler.x.q =
        QuatMul(AxisAngle(0, 0, 1, 0.3f), QuatMul(AxisAngle(0, 1, 0, -0.2f), AxisAngle(1, 0, 0, 0.5f)));
    EXPECT_TRUE(Near4(euler.ToMuscles(), float4{0.5f, -0.2f, 0.3f, 0.0f}, 2e-5f));
}

TEST(VovorazMuscleSpace, ANodeWithoutAxesUsesTheTangentHalfVector)
{
    Joint joint(1, false);
    joint.x.q = float4{0.0f, 0.0f, 0.7071068f, 0.7071068f};
    EXPECT_TRUE(Near4(joint.ToMuscles(), float4{0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(
        Near4(joint.FromMuscles(float4{0.0f, 0.0f, 1.0f, 0.0f}), float4{0.0f, 0.0f, 0.7071068f, 0.7071068f}));
    // A half turn (w 0) divides by 1e-6 and stays finite.
    joint.x.q = float4{1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_NEAR(joint.ToMuscles().x, 1e6f, 1.0f);
}

TEST(VovorazMuscleSpace, AlignBoneAxisPointsTheAxisWhereTheReferenceDoesAndKeepsTheTwist)
{
    Joint joint(1);
    joint.axes.m_PostRotation = AxisAngle(0.0f, 0.0f, 1.0f, 0.4f);
    const float4 post = joint.axes.m_PostRotation;
    const float4 reference = AxisAngle(0.3f, 1.0f, 0.2f, 0.8f);
    const float4 q = QuatMul(AxisAngle(1.0f, -0.4f, 0.1f, 1.3f), AxisAngle(1, 0, 0, 0.5f));
    float4 aligned = q;
    SkeletonAlignBoneAxis(joint.skeleton, reference, aligned, 0);
    EXPECT_TRUE(Near3(XAxis(QuatMul(aligned, post)), XAxis(QuatMul(reference, post))));
    // The turn d is the shortest one: it is perpendicular to both axes, so the aligned frame's y axis
    // keeps its angle to the turn's axis.
    const float3 before = XAxis(QuatMul(q, post)), after = XAxis(QuatMul(aligned, post));
    const float3 axis = Normalize(Cross(before, after));
    const float3 y0 = QuatRotate(QuatMul(q, post), float3{0, 1, 0, 0});
    const float3 y1 = QuatRotate(QuatMul(aligned, post), float3{0, 1, 0, 0});
    EXPECT_NEAR(Dot(y0, axis), Dot(y1, axis), 1e-5f);
    EXPECT_NEAR(Dot(aligned, aligned), 1.0f, 1e-5f);

    // Opposite axes turn by half a turn about a perpendicular axis.
    float4 flipped = AxisAngle(0, 0, 1, 3.14159265f);
    SkeletonAlignBoneAxis(joint.skeleton, QuatIdentity(), flipped, 0);
    EXPECT_TRUE(Near3(XAxis(QuatMul(flipped, post)), XAxis(post), 1e-5f));
    EXPECT_NEAR(Dot(flipped, flipped), 1.0f, 1e-5f);

    // A node without axes is left alone.
    Joint bare(1, false);
    float4 untouched = q;
    SkeletonAlignBoneAxis(bare.skeleton, reference, untouched, 0);
    EXPECT_TRUE(Near4(untouched, q, 0.0f));
}

// Angles built into a rotation of each order come back in their own lanes: the order reaches the
// decomposition and the lanes are not swapped.
TEST(VovorazMuscleSpace, QuatToEulerGivesBackTheAnglesOfEveryOrder)
{
    const Vector3f angleSets[] = {{0.3f, -0.5f, 0.7f}, {-1.1f, 0.2f, 0.05f}, {0.0f, 0.0f, -1.4f}};
    for (int order = 0; order < 6; ++order)
    {
        for (const Vector3f& angles : angleSets)
        {
            Quaternionf rotation;
            QuaternionFromEuler(rotation, angles, order);
            const float4 q{rotation.x, rotation.y, rotation.z, rotation.w};
            const float4 euler = QuatToEuler(&q, order);
            EXPECT_NEAR(euler.x, angles.x, 1e-5f) << "order " << order;
            EXPECT_NEAR(euler.y, angles.y, 1e-5f) << "order " << order;
            EXPECT_NEAR(euler.z, angles.z, 1e-5f) << "order " << order;
            EXPECT_EQ(euler.w, 0.0f);
        }
    }
}
