#include "Runtime/Animation/Vovoraz/LimbIK.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kDegree = kPi / 180.0f;

// A root at (0, 1, 0) carrying a limb of two bones of length 1 along their parents' x axes: upper 1,
// middle 2, end 3. The middle joint has a type-0 joint frame with limits of +-pi, so relaxing it only
// scales its bend.
struct LimbSkeleton
{
    std::vector<SkeletonNode> nodes{{-1, -1}, {0, -1}, {1, 0}, {2, -1}};
    std::vector<uint32_t> ids{1, 2, 3, 4};
    std::vector<Axes> axes{1};
    Skeleton skeleton;

    LimbSkeleton()
    {
        axes[0].m_Type = 0;
        axes[0].m_LimitMin = float4{-kPi, -kPi, -kPi, 0.0f};
        axes[0].m_LimitMax = float4{kPi, kPi, kPi, 0.0f};
        skeleton.m_NodeCount = static_cast<uint32_t>(nodes.size());
        skeleton.m_Nodes.Set(nodes.data());
        skeleton.m_NodeIDs.Set(ids.data());
        skeleton.m_AxesCount = 1;
        skeleton.m_AxesList.Set(axes.data());
    }
};

struct Limb : LimbSkeleton
{
    TestPose local{skeleton};
    TestPose global{skeleton};

    explicit Limb(float bend)
    {
        local[0] = MakeX({0, 1, 0, 0}, QuatIdentity());
        local[1] = MakeX({0, 0, 0, 0}, QuatIdentity());
        local[2] = MakeX({1, 0, 0, 0}, AxisAngle(0, 0, 1, bend));
        local[3] = MakeX({1, 0, 0, 0}, QuatIdentity());
        SkeletonPoseComputeGlobal(skeleton, local.Get(), global.Get());
    }

    // The end's position from the local pose alone.
    float3 EndFromLocal()
    {
        TestPose fresh(skeleton);
        SkeletonPoseComputeGlobal(skeleton, local.Get(), fresh.Get());
        return fresh[3].t;
    }
    float3 MiddleFromLocal()
    {
        TestPose fresh(skeleton);
        SkeletonPoseComputeGlobal(skeleton, local.Get(), fresh.Get());
        return fresh[2].t;
    }

    void SolveTwoBone(float3 target, float weight)
    {
        xform goal;
        goal.t = target;
        goal.q = AxisAngle(1, 0, 0, 1.0f); // ignored
        LimbSolveTwoBone(skeleton, 1, 2, 3, &goal, weight, local.Get(), global.Get());
    }
};

const float3 kRoot{0, 1, 0, 0};

// Rotations equal up to the sign of the quaternion.
::testing::AssertionResult SameRotation(const float4& a, const float4& b, float tolerance = 1e-5f)
{
    return Near4(a, QuatAlign(a, b), tolerance);
}

// The signed angle of a rotation about z.
float AngleAboutZ(const float4& q)
{
    return 2.0f * std::atan2(q.z, q.w);
}
} // namespace

TEST(LimbStretch, GrowsTheLimbOnlyNearTheEndOfItsReach)
{
    struct Case
    {
        float ratio;
        float growth;
    } cases[] = {{0.5f, 1.0f}, {0.9f, 1.0f}, {1.0f, 1.025f}, {1.1f, 1.1f}, {1.6f, 1.1f}};
    for (const Case& c : cases)
    {
        Limb limb(0.0f);
        const float3 target = kRoot + float3{2.0f * c.ratio, 0, 0, 0};
        const float4 allowance{0.1f, 0.1f, 0.1f, 0.1f};
        LimbStretch(limb.skeleton, 1, 2, 3, &target, &allowance, limb.local.Get(), limb.global.Get());
        EXPECT_TRUE(Near3(limb.local[2].t, {c.growth, 0, 0, 0})) << "ratio " << c.ratio;
        EXPECT_TRUE(Near3(limb.local[3].t, {c.growth, 0, 0, 0})) << "ratio " << c.ratio;
        EXPECT_TRUE(Near3(limb.local[1].t, {0, 0, 0, 0}));
        // The caller recomputes the chain: the global pose is left as it was.
        EXPECT_TRUE(Near3(limb.global[3].t, kRoot + float3{2, 0, 0, 0}));
    }
}

TEST(LimbStretch, IgnoresANonFiniteTargetAndAZeroLengthLimb)
{
    Limb limb(0.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float3 target{nan, 0, 0, 0};
    const float4 allowance{0.1f, 0.1f, 0.1f, 0.1f};
    LimbStretch(limb.skeleton, 1, 2, 3, &target, &allowance, limb.local.Get(), limb.global.Get());
    EXPECT_TRUE(Near3(limb.local[2].t, {1, 0, 0, 0}));

    limb.global[2].t = limb.global[1].t;
    limb.global[3].t = limb.global[1].t;
    const float3 far = kRoot + float3{5, 0, 0, 0};
    LimbStretch(limb.skeleton, 1, 2, 3, &far, &allowance, limb.local.Get(), limb.global.Get());
    EXPECT_TRUE(Near3(limb.local[3].t, {1, 0, 0, 0}));
}

TEST(LimbSolveTwoBone, BendsAndAimsTheLimbOntoAReachableTarget)
{
    Limb limb(60.0f * kDegree);
    const float3 target = kRoot + float3{1.2f, 0.8f, 0, 0};
    limb.SolveTwoBone(target, 1.0f);

    const float bend = kPi - std::acos((2.0f - (1.2f * 1.2f + 0.8f * 0.8f)) / 2.0f);
    const float upper = std::atan2(0.8f, 1.2f) - 0.5f * bend;
    EXPECT_NEAR(AngleAboutZ(limb.local[2].q), bend, 1e-4f);
    EXPECT_NEAR(AngleAboutZ(limb.local[2].q) / kDegree, 87.7f, 0.01f);
    EXPECT_NEAR(AngleAboutZ(limb.local[1].q), upper, 1e-4f);
    EXPECT_NEAR(AngleAboutZ(limb.local[1].q) / kDegree, -10.16f, 0.01f);
    EXPECT_TRUE(Near4(limb.local[2].q, AxisAngle(0, 0, 1, bend), 1e-4f));
    EXPECT_TRUE(Near3(limb.EndFromLocal(), target, 1e-5f));
    // The middle translation is never touched.
    EXPECT_TRUE(Near3(limb.local[2].t, {1, 0, 0, 0}));
}

TEST(LimbSolveTwoBone, WeightZeroReturnsBothRotationsToTheirValuesOnEntry)
{
    Limb limb(60.0f * kDegree);
    limb.local[1].q = AxisAngle(0, 1, 1, 0.3f);
    SkeletonPoseComputeGlobal(limb.skeleton, limb.local.Get(), limb.global.Get());
    const float4 upper = limb.local[1].q, middle = limb.local[2].q;
    limb.SolveTwoBone(kRoot + float3{1.2f, 0.8f, 0, 0}, 0.0f);
    EXPECT_TRUE(SameRotation(limb.local[1].q, upper));
    EXPECT_TRUE(SameRotation(limb.local[2].q, middle));
}

TEST(LimbSolveTwoBone, ATargetOutOfReachStraightensTheLimbTowardIt)
{
    Limb limb(60.0f * kDegree);
    limb.SolveTwoBone(kRoot + float3{3, 0, 0, 0}, 1.0f);
    EXPECT_TRUE(SameRotation(limb.local[2].q, QuatIdentity(), 1e-4f));
    EXPECT_TRUE(Near3(limb.EndFromLocal(), kRoot + float3{2, 0, 0, 0}, 1e-4f));
}

TEST(LimbSolveTwoBone, AStraightLimbSkipsTheBendAndStillAims)
{
    Limb limb(0.0f);
    const float3 target = kRoot + float3{1.2f, 0.8f, 0, 0};
    limb.SolveTwoBone(target, 1.0f);
    const float3 end = limb.EndFromLocal();
    const float3 expected = kRoot + 2.0f * Normalize(float3{1.2f, 0.8f, 0, 0});
    EXPECT_TRUE(Near3(end, expected, 1e-5f));
    EXPECT_TRUE(SameRotation(limb.local[2].q, QuatIdentity()));
}

TEST(LimbSolveTwoBone, ANonFiniteGoalLeavesFiniteRotations)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float3 target : {float3{nan, 0, 0, 0}, float3{inf, -inf, 0, 0}, float3{1e30f, 1e30f, 0, 0}})
    {
        Limb limb(60.0f * kDegree);
        limb.SolveTwoBone(target, 1.0f);
        for (uint32_t i = 1; i < 4; ++i)
        {
            const float4 q = limb.local[i].q;
            EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
        }
    }
}

TEST(LimbSolveHint, TurnsTheLimbAboutItsAxisFadingInBetweenOnceAndTwiceTheRatio)
{
    // Limb length 2, ratio 0.05: no turn while the middle joint is within 0.1 of the axis, a partial turn
    // up to 0.2, the full weight beyond. The hint lies a quarter turn away about the axis.
    struct Case
    {
        float offset; // of the middle joint from the axis
        float fade;
    } cases[] = {{0.08f, 0.0f}, {0.15f, 0.5f}, {0.18f, 0.8f}, {0.5f, 1.0f}};
    for (const Case& c : cases)
    {
        Limb limb(2.0f * std::asin(c.offset));
        const float3 a = limb.global[1].t, b0 = limb.global[2].t, end0 = limb.global[3].t;
        const float3 axis = Normalize(end0 - a);
        const float3 k0 = (b0 - a) - Dot(b0 - a, axis) * axis;
        ASSERT_NEAR(Length(k0), c.offset, 1e-5f);
        const float3 hint = a + 0.5f * (end0 - a) + float3{0, 0, 3, 0};
        LimbSolveHint(limb.skeleton, 1, 2, 3, &hint, 1.0f, limb.local.Get(), limb.global.Get(), 0.05f);

        const float3 b1 = limb.MiddleFromLocal();
        const float3 k1 = (b1 - a) - Dot(b1 - a, axis) * axis;
        const float turned = std::atan2(Dot(Cross(k0, k1), axis), Dot(k0, k1));
        // The quaternion's vector part is scaled by the fade: the turn is 2·atan(fade·tan(45°)), toward the
        // hint (the middle joint starts on the -y side; -y to +z about +x is a negative turn).
        EXPECT_NEAR(turned, -2.0f * std::atan(c.fade), 1e-4f) << "offset " << c.offset;
        if (c.fade == 1.0f)
        {
            EXPECT_GT(Dot(Normalize(k1), float3{0, 0, 1, 0}), 0.9999f);
        }
        // The end stays where it was.
        EXPECT_TRUE(Near3(limb.EndFromLocal(), end0, 1e-5f)) << "offset " << c.offset;
    }
}

TEST(LimbSolveHint, ChangesNothingForAHintOnTheAxisOrNotFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (bool finite : {true, false})
    {
        Limb limb(60.0f * kDegree);
        const float3 a = limb.global[1].t, end = limb.global[3].t;
        const float3 hint = finite ? a + 0.7f * (end - a) : float3{nan, 0, 0, 0};
        const float4 before = limb.local[1].q;
        LimbSolveHint(limb.skeleton, 1, 2, 3, &hint, 1.0f, limb.local.Get(), limb.global.Get(), 0.05f);
        EXPECT_TRUE(Near4(limb.local[1].q, before)) << (finite ? "on the axis" : "NaN");
    }
}

TEST(LimbSolveTwoBone, ReachesTheTargetWhateverTheMiddleJointFrame)
{
    // The relaxation reads and writes the middle joint through its frame; the end must still land on the
    // target for every decomposition type, with a joint frame turned off the bone axes, and without one.
    for (int32_t type : {-1, 0, 1, 2, 3})
    {
        Limb limb(50.0f * kDegree);
        if (type < 0)
            limb.nodes[2].m_AxesIndex = -1;
        else
        {
            limb.axes[0].m_Type = type;
            limb.axes[0].m_PreRotation = AxisAngle(1, 2, 0, 0.4f);
            limb.axes[0].m_PostRotation = AxisAngle(0, 1, 3, -0.3f);
            limb.axes[0].m_LimitMin = float4{-1.2f, -0.7f, -1.5f, 0.0f};
            limb.axes[0].m_LimitMax = float4{0.9f, 0.7f, 1.5f, 0.0f};
        }
        limb.local[2].q = QuatNormalize(QuatMul(AxisAngle(1, 0, 0, 0.2f), AxisAngle(0, 0.3f, 1, 0.9f)));
        SkeletonPoseComputeGlobal(limb.skeleton, limb.local.Get(), limb.global.Get());
        const float3 target = kRoot + float3{0.6f, 1.1f, -0.4f, 0};
        limb.SolveTwoBone(target, 1.0f);
        EXPECT_TRUE(Near3(limb.EndFromLocal(), target, 2e-5f)) << "type " << type;
    }
}

TEST(LimbSolveTwoBone, FoldsTheLimbForTargetsNearItsRoot)
{
    // From a bent limb to a target 0.2 away, and onto the root itself (fully folded). A straight limb has
    // no bend axis and only aims (see above).
    for (float bend : {1.0f * kDegree, 60.0f * kDegree, 170.0f * kDegree})
    {
        for (float distance : {0.2f, 0.0f})
        {
            Limb limb(bend);
            const float3 target = kRoot + distance * Normalize(float3{1, 1, 0, 0});
            limb.SolveTwoBone(target, 1.0f);
            EXPECT_TRUE(Near3(limb.EndFromLocal(), target, 1e-4f))
                << "bend " << bend << ", distance " << distance;
        }
    }
}

TEST(LimbSolveTwoBone, TheRelaxationRemovesTheSidewaysSwing)
{
    // A middle joint swung about y only is straightened by the relaxation, which leaves no bend axis:
    // the limb aims straight at the target instead of bending to reach it.
    Limb limb(0.0f);
    limb.local[2].q = AxisAngle(0, 1, 0, 0.7f);
    SkeletonPoseComputeGlobal(limb.skeleton, limb.local.Get(), limb.global.Get());
    const float3 target = kRoot + float3{1.2f, 0.8f, 0, 0};
    limb.SolveTwoBone(target, 1.0f);
    EXPECT_TRUE(SameRotation(limb.local[2].q, QuatIdentity(), 1e-5f));
    EXPECT_TRUE(Near3(limb.EndFromLocal(), kRoot + 2.0f * Normalize(float3{1.2f, 0.8f, 0, 0}), 1e-5f));
}
