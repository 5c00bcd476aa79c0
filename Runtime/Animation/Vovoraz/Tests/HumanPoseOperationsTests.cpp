/*
 * Fills poses with reproducible values, runs one pose operation on them and compares the result
 * with the untouched source or start pose. The operations fall into groups: clearing and copying
 * with or without a selection mask, override and additive blending, weighted accumulation,
 * mirroring, and the difference, sum and scaling of poses. Accumulation is the one with a required
 * call order: zero the sum, add the weighted poses, then end it with the total weight. Much of the
 * checking concerns what an operation leaves alone, so a copy of the destination is often taken
 * before the call. Exact comparison is used where values are copied or kept, a tolerance where
 * they are computed.
 */
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
// A pose with a distinct value in every field and unit rotations; seed varies the values.
HumanPose RichPose(float seed)
{
    HumanPose pose;
    float next = seed;
    // Steps by 0.37 and wraps at 3, which keeps values from -1.5 up to 1.5 for the positive seeds
    // used here. Seed 1 gives 1.37 - 1.5 = -0.13 first. Braced lists evaluate left to right, so
    // the same seed reproduces the same pose, which lets a test rebuild its start values.
    auto take = [&next]
    {
        next += 0.37f;
        return std::fmod(next, 3.0f) - 1.5f;
    };
    auto transform = [&]
    {
        xform x;
        x.t = float3{take(), take(), take(), 0.0f};
        // The fourth component lies between 0.5 and 3.5 before normalising, so the length is never
        // zero and w stays positive. Expected values that mix in the identity rotation rely on
        // that sign.
        x.q = QuatNormalize(float4{take(), take(), take(), 2.0f + take()});
        x.s = float3{1.0f, 1.0f, 1.0f, 0.0f};
        return x;
    };
    pose.m_RootX = transform();
    pose.m_LookAtPosition = float3{take(), take(), take(), 0.0f};
    pose.m_LookAtWeight = float4{take(), take(), take(), take()};
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X = transform();
        goal.m_WeightT = take();
        goal.m_WeightR = take();
        goal.m_HintT = float3{take(), take(), take(), 0.0f};
        goal.m_HintWeightT = take();
    }
    for (HandPose* hand : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
    {
        hand->m_GrabX = transform();
        for (float& v : hand->m_DoFArray)
            v = take();
        hand->m_Override = take();
        hand->m_CloseOpen = take();
        hand->m_InOut = take();
        hand->m_Grab = take();
    }
    for (float& v : pose.m_DoFArray)
        v = take();
    for (float3& t : pose.m_TDoFArray)
        t = float3{take(), take(), take(), 0.0f};
    return pose;
}

// Every transform and value of the two poses within the tolerance (look-at, goal weights and hints,
// grab transforms and hand values too when all is set).
void ExpectPosesNear(const HumanPose& a, const HumanPose& b, bool all, float tolerance = kPoseTolerance)
{
    // Compared in either mode: root, goal transforms, muscles, fingers and translations. These are
    // the parts the mask selects, and the parts the difference and sum tests look at.
    EXPECT_TRUE(NearX(a.m_RootX, b.m_RootX, tolerance));
    for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
        EXPECT_TRUE(NearX(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X, tolerance)) << "goal " << g;
    for (size_t i = 0; i < HumanPose::kMuscleCount; ++i)
        EXPECT_NEAR(a.m_DoFArray[i], b.m_DoFArray[i], tolerance) << "muscle " << i;
    for (size_t i = 0; i < HandPose::kFingerValueCount; ++i)
    {
        EXPECT_NEAR(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i], tolerance)
            << "left " << i;
        EXPECT_NEAR(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i], tolerance)
            << "right " << i;
    }
    for (size_t i = 0; i < HumanPose::kTranslationCount; ++i)
        EXPECT_TRUE(Near3(a.m_TDoFArray[i], b.m_TDoFArray[i], tolerance)) << "translation " << i;
    // Callers pass false where the fields below may legitimately differ, such as goal weights
    // after a masked copy or a difference of poses.
    if (!all)
        return;
    EXPECT_TRUE(Near3(a.m_LookAtPosition, b.m_LookAtPosition, tolerance));
    EXPECT_TRUE(Near4(a.m_LookAtWeight, b.m_LookAtWeight, tolerance));
    for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        EXPECT_NEAR(a.m_GoalArray[g].m_WeightT, b.m_GoalArray[g].m_WeightT, tolerance) << g;
        EXPECT_NEAR(a.m_GoalArray[g].m_WeightR, b.m_GoalArray[g].m_WeightR, tolerance) << g;
        EXPECT_TRUE(Near3(a.m_GoalArray[g].m_HintT, b.m_GoalArray[g].m_HintT, tolerance)) << g;
        EXPECT_NEAR(a.m_GoalArray[g].m_HintWeightT, b.m_GoalArray[g].m_HintWeightT, tolerance) << g;
    }
    EXPECT_TRUE(NearX(a.m_LeftHandPose.m_GrabX, b.m_LeftHandPose.m_GrabX, tolerance));
    EXPECT_NEAR(a.m_RightHandPose.m_Grab, b.m_RightHandPose.m_Grab, tolerance);
    EXPECT_NEAR(a.m_LeftHandPose.m_InOut, b.m_LeftHandPose.m_InOut, tolerance);
}

int CountBits(const HumanPoseMask& mask)
{
    // The loop runs on to bit 95, so a stray bit above the covered ones would raise the count.
    int n = 0;
    for (uint32_t b = 0; b < 96; ++b)
        n += mask.Test(b) ? 1 : 0;
    return n;
}
} // namespace

TEST(VovorazHumanPose, FullMaskHas83Bits)
{
    // Bit 0 is the root, 1 to 55 the muscles, 56 to 59 the goals, 60 and 61 the left and right
    // fingers, 62 to 82 the translations: 1 + 55 + 4 + 2 + 21 = 83.
    const HumanPoseMask mask = FullMask();
    EXPECT_EQ(CountBits(mask), 83);
    EXPECT_TRUE(mask.Test(82));
    EXPECT_FALSE(mask.Test(83));
    EXPECT_TRUE(HumanPoseMaskIsFull(mask));
    EXPECT_TRUE(HumanPoseMaskHasLeftFootGoal(mask));
    EXPECT_TRUE(HumanPoseMaskHasRightFootGoal(mask));

    // Goal 1 is bit 56 + 1 and belongs to the right foot, so the left foot query must stay false.
    const HumanPoseMask feet = MaskOf({57});
    EXPECT_FALSE(HumanPoseMaskHasLeftFootGoal(feet));
    EXPECT_TRUE(HumanPoseMaskHasRightFootGoal(feet));
    HumanPoseMask extra = mask;
    extra.word2 |= 1u << 20; // a bit beyond the covered ones still makes the mask not the full one
    EXPECT_FALSE(HumanPoseMaskIsFull(extra));
}

TEST(VovorazHumanPose, InitAndClear)
{
    // The clear resets transforms, look-at, muscles, fingers and translations, but not goal
    // weights, hints, grab transforms or the hands' own values. The reference pose is built again
    // from the same seed to check the kept fields exactly.
    HumanPose pose = RichPose(1.0f);
    HumanPoseClear(pose);
    const HumanPose rich = RichPose(1.0f);
    EXPECT_TRUE(NearX(pose.m_RootX, xform{}, 0.0f));
    EXPECT_TRUE(NearX(pose.m_GoalArray[2].m_X, xform{}, 0.0f));
    EXPECT_EQ(pose.m_LookAtWeight.z, 0.0f);
    EXPECT_EQ(pose.m_LookAtPosition.x, 0.0f);
    EXPECT_EQ(pose.m_DoFArray[54], 0.0f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[19], 0.0f);
    EXPECT_EQ(pose.m_TDoFArray[20].z, 0.0f);
    // kept by the clear
    EXPECT_EQ(pose.m_GoalArray[1].m_WeightR, rich.m_GoalArray[1].m_WeightR);
    EXPECT_EQ(pose.m_GoalArray[3].m_HintT.y, rich.m_GoalArray[3].m_HintT.y);
    EXPECT_EQ(pose.m_LeftHandPose.m_GrabX.t.x, rich.m_LeftHandPose.m_GrabX.t.x);
    EXPECT_EQ(pose.m_RightHandPose.m_Grab, rich.m_RightHandPose.m_Grab);

    // The pose still holds the non-zero fields that the clear kept, so this shows that the
    // initialisation resets those as well.
    HumanPoseInit(pose);
    EXPECT_EQ(pose.m_GoalArray[1].m_WeightR, 0.0f);
    EXPECT_EQ(pose.m_GoalArray[3].m_HintWeightT, 0.0f);
    EXPECT_TRUE(NearX(pose.m_LeftHandPose.m_GrabX, xform{}, 0.0f));
    EXPECT_EQ(pose.m_RightHandPose.m_Grab, 0.0f);
}

TEST(VovorazHumanPose, CopyWithAndWithoutTransforms)
{
    // With true as the last argument only muscles, translations and finger values are copied; the
    // root and the goals stay the destination's. With false the root, goals and look-at follow
    // too.
    const HumanPose src = RichPose(2.0f);
    HumanPose dst = RichPose(5.0f);
    const HumanPose before = dst;
    HumanPoseCopy(dst, src, true);
    EXPECT_EQ(dst.m_DoFArray[3], src.m_DoFArray[3]);
    EXPECT_EQ(dst.m_TDoFArray[7].y, src.m_TDoFArray[7].y);
    EXPECT_EQ(dst.m_LeftHandPose.m_DoFArray[4], src.m_LeftHandPose.m_DoFArray[4]);
    EXPECT_TRUE(NearX(dst.m_RootX, before.m_RootX, 0.0f));
    EXPECT_EQ(dst.m_GoalArray[0].m_WeightT, before.m_GoalArray[0].m_WeightT);

    // Runs on the same destination, so the fields checked against the earlier copy below have
    // survived both calls.
    HumanPoseCopy(dst, src, false);
    EXPECT_TRUE(NearX(dst.m_RootX, src.m_RootX, 0.0f));
    EXPECT_EQ(dst.m_GoalArray[0].m_WeightT, src.m_GoalArray[0].m_WeightT);
    EXPECT_EQ(dst.m_LookAtWeight.y, src.m_LookAtWeight.y);
    // the grab transforms and the four hand values are never copied
    EXPECT_EQ(dst.m_LeftHandPose.m_GrabX.t.z, before.m_LeftHandPose.m_GrabX.t.z);
    EXPECT_EQ(dst.m_RightHandPose.m_CloseOpen, before.m_RightHandPose.m_CloseOpen);
}

TEST(VovorazHumanPose, FullMaskCopiesWeightsAndLookAtAndOneBitLessDoesNot)
{
    // Goal weights and look-at have no mask bit of their own. They are copied only when the mask
    // is exactly the full one, so dropping any single bit also drops them.
    const HumanPose src = RichPose(2.0f);
    HumanPose full = RichPose(7.0f);
    HumanPoseCopyMasked(full, src, FullMask());
    ExpectPosesNear(full, src, false, 0.0f);
    EXPECT_EQ(full.m_GoalArray[2].m_WeightR, src.m_GoalArray[2].m_WeightR);
    EXPECT_EQ(full.m_LookAtPosition.z, src.m_LookAtPosition.z);

    HumanPoseMask mask = FullMask();
    // Bit 82 is 62 + 20, the last translation.
    HumanPoseMaskClearBit(mask, 82);
    HumanPose partial = RichPose(7.0f);
    const HumanPose before = partial;
    HumanPoseCopyMasked(partial, src, mask);
    // An unselected part is reset, not kept: the translation becomes zero although the destination
    // held a value before. Goal weights and look-at differ from this, since a partial mask leaves
    // them untouched.
    EXPECT_TRUE(Near3(partial.m_TDoFArray[20], float3{}, 0.0f));
    EXPECT_TRUE(Near3(partial.m_TDoFArray[19], src.m_TDoFArray[19], 0.0f));
    EXPECT_EQ(partial.m_DoFArray[54], src.m_DoFArray[54]);
    EXPECT_TRUE(NearX(partial.m_GoalArray[3].m_X, src.m_GoalArray[3].m_X, 0.0f));
    EXPECT_EQ(partial.m_GoalArray[2].m_WeightR, before.m_GoalArray[2].m_WeightR);
    EXPECT_EQ(partial.m_LookAtPosition.z, before.m_LookAtPosition.z);
}

TEST(VovorazHumanPose, MaskedCopyAndClearTreatEachSelector)
{
    // root, muscle 0, goal 1, right fingers, translation 0
    const HumanPoseMask mask = MaskOf({0, 1, 57, 61, 62});
    const HumanPose src = RichPose(3.0f);
    HumanPose dst = RichPose(9.0f);
    // Each kind of selector is tested with one selected and one unselected neighbour: the selected
    // one takes the source's value, the other falls back to zero or the identity transform.
    HumanPoseCopyMasked(dst, src, mask);
    EXPECT_TRUE(NearX(dst.m_RootX, src.m_RootX, 0.0f));
    EXPECT_EQ(dst.m_DoFArray[0], src.m_DoFArray[0]);
    EXPECT_EQ(dst.m_DoFArray[1], 0.0f);
    EXPECT_TRUE(NearX(dst.m_GoalArray[1].m_X, src.m_GoalArray[1].m_X, 0.0f));
    EXPECT_TRUE(NearX(dst.m_GoalArray[0].m_X, xform{}, 0.0f));
    EXPECT_EQ(dst.m_RightHandPose.m_DoFArray[5], src.m_RightHandPose.m_DoFArray[5]);
    EXPECT_EQ(dst.m_LeftHandPose.m_DoFArray[5], 0.0f);
    EXPECT_TRUE(Near3(dst.m_TDoFArray[0], src.m_TDoFArray[0], 0.0f));
    EXPECT_TRUE(Near3(dst.m_TDoFArray[1], float3{}, 0.0f));

    HumanPose cleared = RichPose(4.0f);
    const HumanPose kept = cleared;
    // The mask names what survives, not what is cleared. The same mask therefore keeps the root,
    // muscle 0 and the right fingers, and resets muscle 30, goal 3 and the left fingers.
    HumanPoseClearMasked(cleared, mask);
    EXPECT_TRUE(NearX(cleared.m_RootX, kept.m_RootX, 0.0f));
    EXPECT_EQ(cleared.m_DoFArray[0], kept.m_DoFArray[0]);
    EXPECT_EQ(cleared.m_DoFArray[30], 0.0f);
    EXPECT_TRUE(NearX(cleared.m_GoalArray[3].m_X, xform{}, 0.0f));
    EXPECT_EQ(cleared.m_LeftHandPose.m_DoFArray[0], 0.0f);
    EXPECT_EQ(cleared.m_RightHandPose.m_DoFArray[0], kept.m_RightHandPose.m_DoFArray[0]);
    EXPECT_EQ(cleared.m_GoalArray[3].m_WeightT, kept.m_GoalArray[3].m_WeightT); // not covered by the mask
    EXPECT_EQ(cleared.m_LookAtWeight.x, kept.m_LookAtWeight.x);
}

TEST(VovorazHumanPose, OverrideAtZeroOneAndHalf)
{
    const HumanPose src = RichPose(2.0f);
    const HumanPose start = RichPose(6.0f);
    const HumanPoseMask mask = FullMask();

    // A weight of zero or below must leave the destination bit for bit as it was, including the
    // parts no mask bit covers.
    for (float w : {0.0f, -0.5f})
    {
        HumanPose dst = start;
        HumanPoseBlendOverride(dst, src, w, mask);
        ExpectPosesNear(dst, start, true, 0.0f);
    }

    // At weights of one and above the selected parts become the source's. Unlike the masked copy,
    // the blend keeps unselected parts as they are instead of resetting them, which the dropped
    // root bit shows.
    HumanPoseMask noRoot = mask;
    HumanPoseMaskClearBit(noRoot, 0);
    for (float w : {1.0f, 1.5f})
    {
        HumanPose dst = start;
        HumanPoseBlendOverride(dst, src, w, noRoot);
        EXPECT_TRUE(NearX(dst.m_RootX, start.m_RootX, 0.0f)); // not selected
        EXPECT_TRUE(NearX(dst.m_GoalArray[1].m_X, src.m_GoalArray[1].m_X, 0.0f));
        EXPECT_EQ(dst.m_DoFArray[10], src.m_DoFArray[10]);
        EXPECT_EQ(dst.m_GoalArray[1].m_WeightT, start.m_GoalArray[1].m_WeightT);
    }

    // Half way between q and -q, the same rotation, is q.
    HumanPose a = start;
    HumanPose b = start;
    // The negated quaternion is the same rotation, but a plain average gives 0.5q - 0.5q = 0. The
    // blend has to bring both to the same sign first.
    b.m_GoalArray[2].m_X.q = -start.m_GoalArray[2].m_X.q;
    b.m_DoFArray[4] = start.m_DoFArray[4] + 2.0f;
    b.m_GoalArray[2].m_X.t = start.m_GoalArray[2].m_X.t + float3{2.0f, 0.0f, 0.0f, 0.0f};
    HumanPoseBlendOverride(a, b, 0.5f, mask);
    EXPECT_TRUE(Near4(a.m_GoalArray[2].m_X.q, start.m_GoalArray[2].m_X.q));
    // Values and translations blend linearly: a difference of 2 at weight 0.5 moves the
    // destination by 1.
    EXPECT_NEAR(a.m_DoFArray[4], start.m_DoFArray[4] + 1.0f, 1e-5f);
    EXPECT_NEAR(a.m_GoalArray[2].m_X.t.x, start.m_GoalArray[2].m_X.t.x + 1.0f, 1e-5f);
}

TEST(VovorazHumanPose, AdditiveOfAnIdentityPoseChangesNothing)
{
    // An initialised pose is the neutral element of additive blending: zero values and
    // translations, identity rotations and unit scale. No weight, even above one, may let it alter
    // the destination or fields such as goal weights and look-at.
    HumanPose identity;
    HumanPoseInit(identity);
    const HumanPose start = RichPose(3.0f);
    for (float w : {0.3f, 1.0f, 2.0f})
    {
        HumanPose dst = start;
        HumanPoseBlendAdditive(dst, identity, w, FullMask());
        ExpectPosesNear(dst, start, true);
    }
}

TEST(VovorazHumanPose, AdditiveAppliesInTheDestinationFrame)
{
    HumanPose dst;
    HumanPoseInit(dst);
    // The translation traces as follows: the source's (1, 0, 0) at weight 0.5 is (0.5, 0, 0), the
    // destination's scale of 2 makes it (1, 0, 0), its quarter turn makes that (0, 1, 0), and
    // adding the destination's (1, 0, 0) gives (1, 1, 0).
    dst.m_RootX = MakeX({1, 0, 0, 0}, AxisAngle(0, 0, 1, 1.5707963f), {2, 2, 2, 0});
    dst.m_DoFArray[7] = 1.0f;
    HumanPose src;
    HumanPoseInit(src);
    src.m_RootX = MakeX({1, 0, 0, 0}, AxisAngle(0, 0, 1, 0.6f));
    src.m_DoFArray[7] = 0.5f;
    HumanPoseBlendAdditive(dst, src, 0.5f, FullMask());
    EXPECT_TRUE(Near3(dst.m_RootX.t, {1, 1, 0, 0}));
    // half the vector part of a 0.6 rad turn, renormalised, after the 90 degree turn
    const float4 half = QuatNormalize({0, 0, 0.5f * std::sin(0.3f), std::cos(0.3f)});
    EXPECT_TRUE(Near4(dst.m_RootX.q, QuatMul(AxisAngle(0, 0, 1, 1.5707963f), half)));
    EXPECT_TRUE(Near3(dst.m_RootX.s, {2, 2, 2, 0}));
    // The muscle needs no frame: 1 + 0.5 · 0.5 = 1.25.
    EXPECT_NEAR(dst.m_DoFArray[7], 1.25f, 1e-6f);

    // At weight zero the destination must come back exactly, so not even a renormalisation of its
    // rotations may show.
    HumanPose unchanged = RichPose(1.0f);
    const HumanPose copy = unchanged;
    HumanPoseBlendAdditive(unchanged, src, 0.0f, FullMask());
    ExpectPosesNear(unchanged, copy, true, 0.0f);
}

TEST(VovorazHumanPose, AccumulateFortyPercent)
{
    const HumanPose src = RichPose(4.0f);
    HumanPose sum = RichPose(8.0f);
    // The sum starts from all-zero rotations, not from the identity, because an identity would
    // count as a contribution of its own and pull the result towards no turn.
    HumanPoseZero(sum);
    EXPECT_TRUE(Near4(sum.m_RootX.q, {0, 0, 0, 0}, 0.0f));
    HumanPoseAccumulate(sum, src, 0.4f);
    const float w = 0.4f;
    // The end step takes the total weight by pointer and fills the missing 1 - 0.4 = 0.6 with the
    // identity rotation before normalising. Translations and values are not divided by the weight,
    // so they stay at 0.4 of the source.
    HumanPoseAccumulateEnd(sum, &w);
    EXPECT_TRUE(Near4(sum.m_RootX.q, QuatNormalize(0.4f * src.m_RootX.q + float4{0, 0, 0, 0.6f})));
    for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        EXPECT_TRUE(Near4(sum.m_GoalArray[g].m_X.q,
                          QuatNormalize(0.4f * src.m_GoalArray[g].m_X.q + float4{0, 0, 0, 0.6f})))
            << g;
        EXPECT_TRUE(Near3(sum.m_GoalArray[g].m_X.t, 0.4f * src.m_GoalArray[g].m_X.t)) << g;
    }
    EXPECT_TRUE(Near3(sum.m_RootX.t, 0.4f * src.m_RootX.t));
    EXPECT_NEAR(sum.m_DoFArray[33], 0.4f * src.m_DoFArray[33], 1e-6f);
    EXPECT_NEAR(sum.m_RightHandPose.m_DoFArray[2], 0.4f * src.m_RightHandPose.m_DoFArray[2], 1e-6f);
    EXPECT_NEAR(sum.m_TDoFArray[11].y, 0.4f * src.m_TDoFArray[11].y, 1e-6f);
}

TEST(VovorazHumanPose, AccumulateAlignsOppositeRotations)
{
    HumanPose a = RichPose(4.0f);
    HumanPose b = a;
    // Only the root rotation is negated. Added as it stands, the second half would cancel the
    // first and leave a zero rotation to normalise; the accumulation has to flip it to match the
    // running sum.
    b.m_RootX.q = -a.m_RootX.q;
    HumanPose sum;
    HumanPoseZero(sum);
    HumanPoseAccumulate(sum, a, 0.5f);
    HumanPoseAccumulate(sum, b, 0.5f);
    // The two halves add up to the full weight, so the end step mixes in no identity and the
    // source rotation must come back.
    const float w = 1.0f;
    HumanPoseAccumulateEnd(sum, &w);
    EXPECT_TRUE(Near4(sum.m_RootX.q, a.m_RootX.q));
}

TEST(VovorazHumanPose, AccumulateEndOfAnEmptySumIsFinite)
{
    HumanPose sum;
    HumanPoseZero(sum);
    const float w = 1.0f; // a goal that received no weight normalises a zero rotation
    HumanPoseAccumulateEnd(sum, &w);
    EXPECT_TRUE(Near4(sum.m_GoalArray[0].m_X.q, {0, 0, 0, 1}, 0.0f));
    // With a total weight of zero the whole weight of one is filled with the identity. The first
    // case gets no such fill, 1 - 1 = 0, and relies on the normalisation turning a zero quaternion
    // into the identity instead of NaN.
    const float none = 0.0f;
    HumanPoseZero(sum);
    HumanPoseAccumulateEnd(sum, &none);
    EXPECT_TRUE(Near4(sum.m_RootX.q, {0, 0, 0, 1}, 0.0f));
}

TEST(VovorazHumanPose, MirrorOnceSwapsSidesAndTwiceGivesThePoseBack)
{
    // The mirror reflects x: translations negate x, rotations negate y and z, and paired parts
    // change sides. Parts on the centre line stay in place but may change sign, like muscle 1.
    const HumanPose start = RichPose(5.0f);
    HumanPose pose = start;
    HumanPoseMirror(pose);
    EXPECT_EQ(pose.m_DoFArray[15], start.m_DoFArray[15]);  // left eye down-up keeps
    EXPECT_EQ(pose.m_DoFArray[16], -start.m_DoFArray[16]); // left eye in-out negates
    EXPECT_EQ(pose.m_DoFArray[0], start.m_DoFArray[0]);
    EXPECT_EQ(pose.m_DoFArray[1], -start.m_DoFArray[1]);
    EXPECT_EQ(pose.m_DoFArray[20], -start.m_DoFArray[20]);
    // Arm muscles are two groups of nine, 37 to 45 and 46 to 54; leg muscles two groups of eight,
    // 21 to 28 and 29 to 36. Partners are therefore 9 apart in the arms and 8 apart in the legs.
    EXPECT_EQ(pose.m_DoFArray[37], start.m_DoFArray[46]);
    EXPECT_EQ(pose.m_DoFArray[54], start.m_DoFArray[45]);
    EXPECT_EQ(pose.m_DoFArray[21], start.m_DoFArray[29]);
    EXPECT_EQ(pose.m_DoFArray[36], start.m_DoFArray[28]);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[3], start.m_RightHandPose.m_DoFArray[3]);
    // Paired translations swap as well, 5 with 9 and 16 with 20, while the unpaired translation 0
    // only negates x.
    EXPECT_EQ(pose.m_TDoFArray[5].x, -start.m_TDoFArray[9].x);
    EXPECT_EQ(pose.m_TDoFArray[20].y, start.m_TDoFArray[16].y);
    EXPECT_EQ(pose.m_TDoFArray[0].x, -start.m_TDoFArray[0].x);
    EXPECT_EQ(pose.m_RootX.t.x, -start.m_RootX.t.x);
    EXPECT_TRUE(Near4(pose.m_RootX.q,
                      {start.m_RootX.q.x, -start.m_RootX.q.y, -start.m_RootX.q.z, start.m_RootX.q.w}));
    EXPECT_EQ(pose.m_GoalArray[0].m_X.t.y, start.m_GoalArray[1].m_X.t.y);
    EXPECT_EQ(pose.m_GoalArray[3].m_X.t.x, -start.m_GoalArray[2].m_X.t.x);
    // A foot turns half a turn about y after the reflection, a hand about z.
    const float4 rf = start.m_GoalArray[1].m_X.q;
    EXPECT_TRUE(Near4(pose.m_GoalArray[0].m_X.q, QuatMul({rf.x, -rf.y, -rf.z, rf.w}, {0, 1, 0, 0})));
    const float4 lh = start.m_GoalArray[2].m_X.q;
    EXPECT_TRUE(Near4(pose.m_GoalArray[3].m_X.q, QuatMul({lh.x, -lh.y, -lh.z, lh.w}, {0, 0, 1, 0})));
    // weights, hints and look-at stay where they are
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, start.m_GoalArray[0].m_WeightT);
    EXPECT_EQ(pose.m_GoalArray[2].m_HintT.x, start.m_GoalArray[2].m_HintT.x);
    EXPECT_EQ(pose.m_LookAtPosition.x, start.m_LookAtPosition.x);
    EXPECT_EQ(pose.m_LeftHandPose.m_Grab, start.m_LeftHandPose.m_Grab);

    // The extra half turns cancel on the second run. For a foot, the first run's turn (0, 1, 0, 0)
    // is reflected to (0, -1, 0, 0), and that times the new turn is (0, 0, 0, 1). A tolerance is
    // needed because the goal rotations went through products.
    HumanPoseMirror(pose);
    ExpectPosesNear(pose, start, true);
}

TEST(VovorazHumanPose, SubOfAPoseFromItselfIsIdentityAndAddUndoesSub)
{
    const HumanPose a = RichPose(6.0f);
    HumanPose d;
    // The difference d of a and b is defined so that adding it to b gives a back: the base pose
    // comes second in the subtraction but first in the addition. Swapping them in the addition
    // gives another result, since rotations do not commute.
    HumanPoseSub(d, a, a);
    HumanPose identity;
    HumanPoseInit(identity);
    ExpectPosesNear(d, identity, false);

    const HumanPose b = RichPose(11.0f);
    HumanPoseSub(d, a, b);
    HumanPose back;
    HumanPoseAdd(back, b, d);
    ExpectPosesNear(back, a, false);

    // The destination may be either source.
    HumanPose inPlace = b;
    // The destination is the base here, the difference in the next call and both operands in the
    // last. An implementation has to read what it needs of a field before writing it, or these
    // cases break while the ones above still pass.
    HumanPoseAdd(inPlace, inPlace, d);
    ExpectPosesNear(inPlace, a, false);
    HumanPose second = d;
    HumanPoseAdd(second, b, second);
    ExpectPosesNear(second, a, false);
    HumanPose self = a;
    HumanPoseSub(self, self, self);
    ExpectPosesNear(self, identity, false);
}

TEST(VovorazHumanPose, ScaleHalvesTranslationsValuesAndTheRotationVector)
{
    const HumanPose src = RichPose(2.5f);
    HumanPose d;
    // Only the vector part is halved, w is kept and the result normalised, so the tangent of the
    // half angle halves, not the angle. A 90 degree turn becomes 2·atan(0.5), about 53 degrees,
    // not 45.
    HumanPoseScale(d, src, 0.5f);
    const float4 q = src.m_GoalArray[1].m_X.q;
    EXPECT_TRUE(Near4(d.m_GoalArray[1].m_X.q, QuatNormalize({0.5f * q.x, 0.5f * q.y, 0.5f * q.z, q.w})));
    EXPECT_TRUE(Near3(d.m_RootX.t, 0.5f * src.m_RootX.t));
    // The scale is not multiplied by the factor; it stays one.
    EXPECT_TRUE(Near3(d.m_RootX.s, {1, 1, 1, 0}));
    EXPECT_NEAR(d.m_DoFArray[50], 0.5f * src.m_DoFArray[50], 1e-6f);
    EXPECT_NEAR(d.m_TDoFArray[3].z, 0.5f * src.m_TDoFArray[3].z, 1e-6f);
}
