/*
 * Tests the root motion record: clearing it, copying, accumulating and blending it under a
 * selection, and turning velocities into the transform of a step and back. Copy, accumulate and
 * blend take the same selection arguments, which split the fields into root, left foot, right foot
 * and planar weight. Weighted mixing takes several calls: each source is accumulated with its
 * weight, then one end call gets the total weight and normalises the rotations. The velocity
 * conversions depend on the delta time in the record, so the tests set it first or check what
 * happens at zero.
 */
#include "Runtime/Animation/Vovoraz/RootMotionResult.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
// A record with a distinct value in every field; seed varies them.
RootMotionResult RichResult(float seed)
{
    RootMotionResult r;
    float next = seed;
    auto take = [&next]
    {
        next += 0.41f;
        // Steps of 0.41 folded into the range from -1 to 1 meet the same value again only after
        // 200 steps, since 200 * 0.41 = 82 is the first multiple of 2. One record takes 62 values.
        // With seed 1 the first is 1.41 - 1 = 0.41.
        return std::fmod(next, 2.0f) - 1.0f;
    };
    auto transform = [&]
    {
        return MakeX({take(), take(), take(), 0.0f}, QuatNormalize({take(), take(), take(), 2.0f}),
                     {1.0f + take(), 1.5f, 2.0f, 0.0f});
    };
    r.m_DeltaTime = 0.5f + take();
    r.m_Velocity = float3{take(), take(), take(), 0.0f};
    r.m_AngularVelocity = float3{take(), take(), take(), 0.0f};
    r.m_BodyX = transform();
    r.m_MotionX = transform();
    r.m_LeftFootX = transform();
    r.m_RightFootX = transform();
    r.m_LeftFootDeltaX = transform();
    r.m_RightFootDeltaX = transform();
    r.m_LeftFootSpeedT = take() + 1.0f;
    r.m_LeftFootSpeedQ = take() + 1.0f;
    r.m_RightFootSpeedT = take() + 1.0f;
    r.m_RightFootSpeedQ = take() + 1.0f;
    r.m_GravityWeight = take();
    r.m_PlanarWeight = take();
    r.m_SampledMotionX = transform();
    return r;
}

// Which groups of fields two records share.
struct Groups
{
    bool root, left, right, planar;
};

// Compares with tolerance 0, group by group. One differing field makes its group false, so true
// means the whole group matches. The delta time belongs to no group, because no selection copies
// it.
Groups Same(const RootMotionResult& a, const RootMotionResult& b)
{
    Groups g;
    g.root = NearX(a.m_BodyX, b.m_BodyX, 0.0f) && NearX(a.m_MotionX, b.m_MotionX, 0.0f) &&
             NearX(a.m_SampledMotionX, b.m_SampledMotionX, 0.0f) && Near3(a.m_Velocity, b.m_Velocity, 0.0f) &&
             Near3(a.m_AngularVelocity, b.m_AngularVelocity, 0.0f) && a.m_GravityWeight == b.m_GravityWeight;
    g.left = NearX(a.m_LeftFootX, b.m_LeftFootX, 0.0f) &&
             NearX(a.m_LeftFootDeltaX, b.m_LeftFootDeltaX, 0.0f) &&
             a.m_LeftFootSpeedT == b.m_LeftFootSpeedT && a.m_LeftFootSpeedQ == b.m_LeftFootSpeedQ;
    g.right = NearX(a.m_RightFootX, b.m_RightFootX, 0.0f) &&
              NearX(a.m_RightFootDeltaX, b.m_RightFootDeltaX, 0.0f) &&
              a.m_RightFootSpeedT == b.m_RightFootSpeedT && a.m_RightFootSpeedQ == b.m_RightFootSpeedQ;
    g.planar = a.m_PlanarWeight == b.m_PlanarWeight;
    return g;
}
} // namespace

TEST(VovorazRootMotion, ResetsAndFrameClear)
{
    RootMotionResult r = RichResult(1.0f);
    const RootMotionResult rich = r;
    // What describes a single step goes, such as time, velocity, foot delta, foot speed and
    // sampled motion, while the body and motion transforms and the two weights stay.
    RootMotionResultClearFrame(r);
    EXPECT_EQ(r.m_DeltaTime, 0.0f);
    EXPECT_TRUE(Near3(r.m_Velocity, float3{}, 0.0f));
    EXPECT_TRUE(NearX(r.m_RightFootDeltaX, xform{}, 0.0f));
    EXPECT_TRUE(NearX(r.m_SampledMotionX, xform{}, 0.0f));
    EXPECT_EQ(r.m_LeftFootSpeedQ, 0.0f);
    EXPECT_TRUE(NearX(r.m_BodyX, rich.m_BodyX, 0.0f));
    EXPECT_TRUE(NearX(r.m_MotionX, rich.m_MotionX, 0.0f));
    EXPECT_EQ(r.m_GravityWeight, rich.m_GravityWeight);
    EXPECT_EQ(r.m_PlanarWeight, rich.m_PlanarWeight);

    r = rich;
    RootMotionResultResetKeepTime(r);
    EXPECT_EQ(r.m_DeltaTime, rich.m_DeltaTime);
    EXPECT_TRUE(NearX(r.m_MotionX, xform{}, 0.0f));
    EXPECT_EQ(r.m_PlanarWeight, 0.0f);
    RootMotionResultReset(r);
    EXPECT_EQ(r.m_DeltaTime, 0.0f);
}

TEST(VovorazRootMotion, CopySelectsByAllHumanoidAndMask)
{
    struct Case
    {
        bool all, humanoid;
        HumanPoseMask mask;
        Groups copied;
    };
    // The flag all picks the root but not the feet. The root also comes with humanoid and mask
    // entry 0, the feet need humanoid and entries 56 and 57, and the planar weight follows
    // humanoid whatever the mask holds, as the last row shows.
    const Case cases[] = {
        {false, false, FullMask(), {false, false, false, false}},
        {true, false, FullMask(), {true, false, false, false}}, // never the feet without humanoid
        {true, false, HumanPoseMask{}, {true, false, false, false}},
        {false, true, MaskOf({0}), {true, false, false, true}},
        {false, true, MaskOf({57}), {false, false, true, true}},
        {false, true, MaskOf({56, 57}), {false, true, true, true}},
        {true, true, HumanPoseMask{}, {true, false, false, true}},
    };
    const RootMotionResult source = RichResult(2.0f);
    for (const Case& c : cases)
    {
        RootMotionResult d = RichResult(5.0f);
        RootMotionResultCopy(d, source, c.all, c.humanoid, c.mask);
        const Groups g = Same(d, source);
        EXPECT_EQ(g.root, c.copied.root) << c.all << c.humanoid;
        EXPECT_EQ(g.left, c.copied.left) << c.all << c.humanoid;
        EXPECT_EQ(g.right, c.copied.right) << c.all << c.humanoid;
        EXPECT_EQ(g.planar, c.copied.planar) << c.all << c.humanoid;
        EXPECT_NE(d.m_DeltaTime, source.m_DeltaTime); // never copied

        // Accumulating must select as copying does: groups that a copy leaves alone have to keep
        // their values, and the selected ones have to change.
        RootMotionResult a = RichResult(5.0f);
        const RootMotionResult before = a;
        RootMotionResultAccumulate(a, source, 0.5f, c.all, c.humanoid, c.mask);
        const Groups kept = Same(a, before);
        EXPECT_EQ(kept.root, !c.copied.root);
        EXPECT_EQ(kept.left, !c.copied.left);
        EXPECT_EQ(kept.right, !c.copied.right);
        EXPECT_EQ(kept.planar, !c.copied.planar);
    }
}

TEST(VovorazRootMotion, AccumulationOfOppositeSignsGivesTheSameRotation)
{
    const float4 q = AxisAngle(1, 2, 0, 0.9f);
    RootMotionResult a, b, sum;
    a.m_MotionX.q = q;
    b.m_MotionX.q = -q;
    a.m_MotionX.t = float3{2, 0, 0, 0};
    b.m_MotionX.t = float3{0, 4, 0, 0};
    a.m_GravityWeight = 1.0f;
    b.m_GravityWeight = 0.5f;
    // Accumulating adds to what the rotation already holds, so it starts with zero lanes; anything
    // left in it would be mixed in like a third source.
    sum.m_MotionX.q = float4{};
    RootMotionResultAccumulate(sum, a, 0.5f, true, false, HumanPoseMask{});
    // -q is the same turn as q. The sum holds 0.5q by now and its dot product with -q is negative,
    // so the source is negated and the halves add up to q; unaligned, they would cancel to zero.
    RootMotionResultAccumulate(sum, b, 0.5f, true, false, HumanPoseMask{});
    const float w = 1.0f;
    RootMotionResultAccumulateEnd(sum, true, false, HumanPoseMask{}, &w);
    EXPECT_TRUE(Near4(sum.m_MotionX.q, q));
    EXPECT_TRUE(Near3(sum.m_MotionX.t, {1, 2, 0, 0})); // weighted sum, not divided
    EXPECT_NEAR(sum.m_GravityWeight, 0.75f, 1e-6f);
}

TEST(VovorazRootMotion, AccumulationAlignsOnTheSignBit)
{
    // a dot product of -0 (every product -0) still negates the source
    RootMotionResult d;
    d.m_BodyX.q = float4{-0.0f, -0.0f, -0.0f, -0.0f};
    RootMotionResult s;
    s.m_BodyX.q = float4{0, 0, 0, 1};
    // The sign bit decides, not a comparison, as -0 < 0 is false. The source becomes (0, 0, 0, -1)
    // and w ends at -0 - 1 = -1; without the flip it would be 1.
    RootMotionResultAccumulate(d, s, 1.0f, true, false, HumanPoseMask{});
    EXPECT_EQ(d.m_BodyX.q.w, -1.0f);
}

TEST(VovorazRootMotion, AccumulationRaisesFootSpeedsAndSumsPlanarWeight)
{
    RootMotionResult d;
    RootMotionResultReset(d);
    d.m_LeftFootSpeedT = 0.5f;
    d.m_PlanarWeight = 0.0f;
    RootMotionResult s;
    s.m_LeftFootSpeedT = 0.25f;
    s.m_LeftFootSpeedQ = 2.0f;
    s.m_PlanarWeight = 1.0f;
    // Speeds take the larger value and ignore the weight: T stays at 0.5 over 0.25, and Q becomes
    // 2 although the weight is 0.25. The planar weight adds 0.25 * 1 per call.
    RootMotionResultAccumulate(d, s, 0.25f, false, true, MaskOf({56}));
    RootMotionResultAccumulate(d, s, 0.25f, false, true, MaskOf({56}));
    EXPECT_EQ(d.m_LeftFootSpeedT, 0.5f);
    EXPECT_EQ(d.m_LeftFootSpeedQ, 2.0f);
    EXPECT_NEAR(d.m_PlanarWeight, 0.5f, 1e-6f);
    const float w = 0.5f;
    // The end call divides the planar weight by the total weight of 0.5, so 0.5 becomes 1.
    RootMotionResultAccumulateEnd(d, false, true, MaskOf({56}), &w);
    EXPECT_NEAR(d.m_PlanarWeight, 1.0f, 1e-6f);
}

TEST(VovorazRootMotion, AccumulateEndOfNoWeightGivesIdentityAndKeepsGravity)
{
    RootMotionResult r;
    for (xform* x : {&r.m_BodyX, &r.m_MotionX, &r.m_SampledMotionX, &r.m_LeftFootX, &r.m_LeftFootDeltaX,
                     &r.m_RightFootX, &r.m_RightFootDeltaX})
        x->q = float4{};
    r.m_GravityWeight = 0.7f;
    r.m_PlanarWeight = 0.3f;
    const float none = 0.0f;
    // With a total weight of 0 the planar weight is left undivided at 0.3, and rotations with no
    // length become the identity instead of being divided by zero.
    RootMotionResultAccumulateEnd(r, false, true, MaskOf({0, 56, 57}), &none);
    for (const xform* x : {&r.m_BodyX, &r.m_MotionX, &r.m_SampledMotionX, &r.m_LeftFootX, &r.m_LeftFootDeltaX,
                           &r.m_RightFootX, &r.m_RightFootDeltaX})
        EXPECT_TRUE(Near4(x->q, {0, 0, 0, 1}, 0.0f));
    EXPECT_EQ(r.m_GravityWeight, 0.7f);
    EXPECT_EQ(r.m_PlanarWeight, 0.3f);

    // Unselected feet keep their rotations.
    RootMotionResult feet;
    feet.m_RightFootX.q = float4{};
    RootMotionResultAccumulateEnd(feet, false, true, MaskOf({0, 56}), &none);
    EXPECT_TRUE(Near4(feet.m_RightFootX.q, float4{}, 0.0f));
}

TEST(VovorazRootMotion, BlendAtOneCopiesAndAtZeroOnlyNormalisesAndRaisesSpeeds)
{
    const RootMotionResult source = RichResult(3.0f);
    const HumanPoseMask mask = FullMask();
    // A weight above 1 does not extrapolate: 1.25 gives the same plain copy as 1.
    for (float w : {1.0f, 1.25f})
    {
        RootMotionResult blended = RichResult(7.0f);
        RootMotionResult copied = blended;
        RootMotionResultBlend(blended, source, w, false, true, mask);
        RootMotionResultCopy(copied, source, false, true, mask);
        const Groups g = Same(blended, copied);
        EXPECT_TRUE(g.root && g.left && g.right && g.planar) << w;
    }

    RootMotionResult d = RichResult(7.0f);
    // Doubling changes the length but not the turn, so the result must be the same rotation
    // brought back to length 1, even though the weight is 0.
    d.m_MotionX.q = 2.0f * d.m_MotionX.q;
    d.m_LeftFootSpeedT = 0.0f;
    const RootMotionResult before = d;
    RootMotionResultBlend(d, source, 0.0f, false, true, mask);
    EXPECT_TRUE(Near3(d.m_MotionX.t, before.m_MotionX.t, 0.0f));
    EXPECT_TRUE(Near3(d.m_Velocity, before.m_Velocity, 0.0f));
    EXPECT_TRUE(Near4(d.m_MotionX.q, QuatNormalize(before.m_MotionX.q)));
    EXPECT_NEAR(std::sqrt(Dot(d.m_MotionX.q, d.m_MotionX.q)), 1.0f, 1e-6f);
    EXPECT_EQ(d.m_LeftFootSpeedT, source.m_LeftFootSpeedT);
    EXPECT_EQ(d.m_PlanarWeight, before.m_PlanarWeight);
}

TEST(VovorazRootMotion, BlendHalfWay)
{
    RootMotionResult d, s;
    d.m_Velocity = float3{2, 0, 0, 0};
    s.m_Velocity = float3{0, 0, 4, 0};
    d.m_BodyX.s = float3{1, 1, 1, 0};
    s.m_BodyX.s = float3{3, 1, 1, 0};
    s.m_BodyX.q = -AxisAngle(0, 1, 0, 0.8f); // the opposite sign of the same rotation
    s.m_GravityWeight = 1.0f;
    RootMotionResultBlend(d, s, 0.5f, true, false, HumanPoseMask{});
    EXPECT_TRUE(Near3(d.m_Velocity, {1, 0, 2, 0}));
    EXPECT_TRUE(Near3(d.m_BodyX.s, {2, 1, 1, 0}));
    // The identity and a turn of 0.8 meet at 0.4 only if the source is negated first; the dot
    // product of the two is -cos(0.4).
    EXPECT_TRUE(Near4(d.m_BodyX.q, AxisAngle(0, 1, 0, 0.4f)));
    EXPECT_NEAR(d.m_GravityWeight, 0.5f, 1e-6f);
}

TEST(VovorazRootMotion, RotationDeltaOfTheStep)
{
    RootMotionResult r;
    r.m_DeltaTime = 0.25f;
    const float4 none = RootMotionRotationDelta(r);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
    EXPECT_EQ(none.w, 1.0f);

    r.m_AngularVelocity = float3{0, 1.6f, 0, 0};
    // The turn is 1.6 * 0.25 = 0.4, and a quaternion stores half of it, 0.2.
    EXPECT_TRUE(Near4(RootMotionRotationDelta(r), {0, std::sin(0.2f), 0, std::cos(0.2f)}));

    r.m_Velocity = float3{4, 0, -2, 0};
    xform delta;
    RootMotionDeltaX(delta, r);
    EXPECT_TRUE(Near3(delta.t, {1, 0, -0.5f, 0}));
    EXPECT_TRUE(Near4(delta.q, {0, std::sin(0.2f), 0, std::cos(0.2f)}));
    EXPECT_TRUE(Near3(delta.s, {1, 1, 1, 0}));
    EXPECT_TRUE(Near4(RootMotionDisplacement(r), {1, 0, -0.5f, 0}));
}

TEST(VovorazRootMotion, VelocitiesFromADelta)
{
    RootMotionResult r;
    r.m_DeltaTime = 0.5f;
    xform delta = MakeX({1, 2, 3, 0}, AxisAngle(0, 0, 1, 0.4f));
    RootMotionSetVelocities(r, delta);
    // Dividing by the delta time of 0.5 doubles the values: 1, 2, 3 become 2, 4, 6, and the turn
    // of 0.4 becomes 0.8.
    EXPECT_TRUE(Near3(r.m_Velocity, {2, 4, 6, 0}));
    EXPECT_TRUE(Near3(r.m_AngularVelocity, {0, 0, 0.8f, 0}));
    // and back
    xform again;
    RootMotionDeltaX(again, r);
    EXPECT_TRUE(NearX(again, MakeX({1, 2, 3, 0}, AxisAngle(0, 0, 1, 0.4f))));

    // A half turn: c reaches 1.
    RootMotionSetAngularVelocity(r, {1, 0, 0, 0});
    EXPECT_TRUE(Near3(r.m_AngularVelocity, {2.0f * 3.14159265f, 0, 0, 0}));
    // The sign of w is not looked at.
    RootMotionSetAngularVelocity(r, {0, -std::sin(0.3f), 0, -std::cos(0.3f)});
    // The half angle 0.3 means a turn of 0.6, which over 0.5 gives 1.2; the direction comes from
    // the y lane, which is negative.
    EXPECT_TRUE(Near3(r.m_AngularVelocity, {0, -1.2f, 0, 0}));
    // No rotation, and a rotation of no length.
    RootMotionSetAngularVelocity(r, {0, 0, 0, 1});
    EXPECT_TRUE(Near3(r.m_AngularVelocity, float3{}, 0.0f));
    RootMotionSetAngularVelocity(r, {0, 0, 0, 0});
    EXPECT_TRUE(Near3(r.m_AngularVelocity, float3{}, 0.0f));
}

TEST(VovorazRootMotion, NoTimeGivesNoVelocity)
{
    RootMotionResult r;
    // Starting at 5 shows that the setters write zero: with a delta time of 0 they must neither
    // divide by it nor keep the old velocity.
    r.m_Velocity = float3{5, 5, 5, 0};
    r.m_AngularVelocity = float3{5, 5, 5, 0};
    RootMotionSetVelocity(r, {1, 2, 3, 0});
    RootMotionSetAngularVelocity(r, AxisAngle(1, 0, 0, 0.5f));
    EXPECT_TRUE(Near3(r.m_Velocity, float3{}, 0.0f));
    EXPECT_TRUE(Near3(r.m_AngularVelocity, float3{}, 0.0f));
}
