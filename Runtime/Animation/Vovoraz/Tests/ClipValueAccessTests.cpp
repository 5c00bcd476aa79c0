/*
 * Checks how a clip's flat value array, and the start and stop deltas in its constant, become
 * root, motion, goal and full-body poses, and how looping, root offsets and constant creation
 * behave. Most tests build an empty constant, map the curves they need in its index array to value
 * positions, then call the reader and compare fields. The later tests cover the time and cycle
 * arithmetic whose counts feed the power and loop functions, where a bound on the count keeps
 * results finite. The last two use a recording allocator to follow allocation order and refusals.
 */
#include "Runtime/Animation/Vovoraz/ClipValueAccess.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"
#include "Tests/LogCapture.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
constexpr float kHalfPi = 1.57079632679f;

// A constant with no curves (every index -1); the test maps the curves it needs.
std::unique_ptr<ClipMuscleConstant> EmptyConstant()
{
    auto constant = std::make_unique<ClipMuscleConstant>();
    ClipMuscleConstantInit(constant.get());
    return constant;
}

// The naive power: x composed onto itself n times.
xform LinearPower(const xform& x, int n)
{
    // The default xform is the identity, so n of zero or less returns the identity. The
    // translation must be updated before the rotation, because each step's offset is turned by the
    // rotation gathered so far. The scale of x is left out, so the result keeps unit scale.
    xform out;
    for (int i = 0; i < n; ++i)
    {
        out.t = out.t + QuatRotate(out.q, x.t);
        out.q = QuatMul(out.q, x.q);
    }
    return out;
}
} // namespace

TEST(VovorazClipValues, GroupsWithoutCurvesAreTheIdentity)
{
    auto constant = EmptyConstant();
    const float values[1] = {5.0f};
    // Starts away from the identity in translation, rotation and scale, so the comparison fails if
    // the call leaves the old contents in place.
    xform x = MakeX({1, 2, 3, 0}, {1, 0, 0, 0}, {2, 2, 2, 0});
    XformFromClipValues(x, *constant, values, kRootGroup);
    EXPECT_TRUE(NearX(x, xform{}, 0.0f));
    // The call above left x at the identity. It is disturbed again before each further call, since
    // otherwise a reader that wrote nothing would still pass.
    x.t.x = 4.0f;
    XformFromDeltaStart(x, *constant, kMotionGroup);
    EXPECT_TRUE(NearX(x, xform{}, 0.0f));
    x.t.x = 4.0f;
    XformFromDeltaStop(x, *constant, kGoalGroup);
    EXPECT_TRUE(NearX(x, xform{}, 0.0f));

    // Two kinds of field are disturbed here. Those that curves can drive, the DoF and the goal
    // rotation, must fall back to zero and the identity when unmapped. The goal scale, the weights
    // and the grab have no curve in the value layout and must keep what the caller put there.
    HumanPose pose;
    pose.m_DoFArray[30] = 3.0f;
    pose.m_GoalArray[1].m_X.q = float4{0, 1, 0, 0};
    pose.m_GoalArray[1].m_X.s = float3{2, 2, 2, 0};
    pose.m_GoalArray[1].m_WeightT = 0.5f;
    pose.m_LookAtWeight.x = 0.25f;
    pose.m_LeftHandPose.m_Grab = 0.75f;
    HumanPoseFromClipValues(*constant, values, pose);
    EXPECT_EQ(pose.m_DoFArray[30], 0.0f);
    EXPECT_TRUE(Near4(pose.m_GoalArray[1].m_X.q, {0, 0, 0, 1}, 0.0f));
    EXPECT_TRUE(Near4(pose.m_RootX.q, {0, 0, 0, 1}, 0.0f));
    // what the values do not carry stays
    EXPECT_TRUE(Near3(pose.m_GoalArray[1].m_X.s, {2, 2, 2, 0}, 0.0f));
    EXPECT_EQ(pose.m_GoalArray[1].m_WeightT, 0.5f);
    EXPECT_EQ(pose.m_LookAtWeight.x, 0.25f);
    EXPECT_EQ(pose.m_LeftHandPose.m_Grab, 0.75f);
}

TEST(VovorazClipValues, QyAloneIsNormalisedWithTheDefaultW)
{
    auto constant = EmptyConstant();
    // A group is seven consecutive curves, translation x, y, z and then rotation x, y, z, w, so
    // offset 4 is the rotation's y. The unmapped w counts as 1, giving (0, 1, 0, 1), which divided
    // by its length of 1.414 is 0.7071 in y and w.
    constant->m_IndexArray[kRootGroup + 4] = 0; // RootQ.y
    const float values[1] = {1.0f};
    xform x;
    XformFromClipValues(x, *constant, values, kRootGroup);
    EXPECT_TRUE(Near4(x.q, {0, 0.70710678f, 0, 0.70710678f}));
    EXPECT_TRUE(Near3(x.t, float3{}, 0.0f));
}

TEST(VovorazClipValues, ValuesLandInTheirPoseFields)
{
    auto constant = EmptyConstant();
    // Value v of the clip is curve index[v].
    const int32_t curves[] = {kRootGroup + 0,
                              kRootGroup + 6,
                              kGoalGroup + 7 * 2 + 1,
                              kGoalGroup + 7 * 2 + 5,
                              kMuscleCurveMuscleStart + 16,
                              kMuscleCurveLeftFingerStart + 19,
                              kMuscleCurveRightFingerStart,
                              kMuscleCurveTranslationDoFStart + 3 * 20 + 2,
                              kMuscleCurveTranslationDoFStart + 4};
    // The index array goes from curve to value position, the reverse of the table above. Goal 2
    // starts at 7 * 2, so its offsets 1 and 5 are translation y and rotation z. Translation DoFs
    // take three curves each, so 3 * 20 + 2 is element 20's z, and 4 is element 1's y.
    for (int32_t v = 0; v < static_cast<int32_t>(std::size(curves)); ++v)
        constant->m_IndexArray[curves[v]] = v;
    const float values[] = {1.5f, 2.0f, -0.5f, 3.0f, 0.25f, 0.125f, -1.0f, 7.0f, 8.0f};
    HumanPose pose;
    HumanPoseFromClipValues(*constant, values, pose);
    EXPECT_TRUE(Near3(pose.m_RootX.t, {1.5f, 0, 0, 0}, 0.0f));
    EXPECT_TRUE(Near4(pose.m_RootX.q, {0, 0, 0, 1}, 0.0f)); // w = 2 normalised
    EXPECT_TRUE(Near3(pose.m_GoalArray[2].m_X.t, {0, -0.5f, 0, 0}, 0.0f));
    EXPECT_TRUE(Near4(pose.m_GoalArray[2].m_X.q, QuatNormalize({0, 0, 3, 1})));
    EXPECT_EQ(pose.m_DoFArray[16], 0.25f);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[19], 0.125f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[0], -1.0f);
    EXPECT_EQ(pose.m_TDoFArray[20].z, 7.0f);
    EXPECT_EQ(pose.m_TDoFArray[1].y, 8.0f);

    // The same through the start and stop of each value.
    ValueDelta deltas[std::size(curves)];
    // Each stop is the negated start, so a reader that picks the wrong end of the delta gives a
    // wrong sign instead of passing.
    for (size_t v = 0; v < std::size(curves); ++v)
        deltas[v] = ValueDelta{values[v], -values[v]};
    constant->m_ValueArrayCount = static_cast<uint32_t>(std::size(curves));
    constant->m_ValueArrayDelta.Set(deltas);
    HumanPose start;
    HumanPoseFromDeltaStart(*constant, deltas, start);
    EXPECT_EQ(start.m_TDoFArray[20].z, 7.0f);
    EXPECT_TRUE(Near4(start.m_GoalArray[2].m_X.q, QuatNormalize({0, 0, 3, 1})));
    xform stop;
    XformFromDeltaStop(stop, *constant, kGoalGroup + 14);
    EXPECT_TRUE(Near3(stop.t, {0, 0.5f, 0, 0}, 0.0f));
    EXPECT_TRUE(Near4(stop.q, QuatNormalize({0, 0, -3, 1})));
    xform root;
    XformFromDeltaStart(root, *constant, kRootGroup);
    EXPECT_TRUE(Near3(root.t, {1.5f, 0, 0, 0}, 0.0f));
    // The delta array is a local declared after the constant and so is destroyed first. Clearing
    // the pointer keeps the constant from referring to dead storage during its own destruction.
    constant->m_ValueArrayDelta.Set(nullptr);
}

TEST(VovorazClipValues, ConstantWithoutDeltasReadsItsGroupsAsAbsent)
{
    // A checked constant may map curves yet carry no start and stop values.
    auto constant = EmptyConstant();
    // The curve is mapped to value 3 while the delta count and pointer are still empty. The reader
    // has to check for the deltas before it follows the index, or it would read through null.
    constant->m_IndexArray[kMotionGroup] = 3;
    xform x = MakeX({4, 4, 4, 0}, {1, 0, 0, 0});
    XformFromDeltaStart(x, *constant, kMotionGroup);
    EXPECT_TRUE(NearX(x, xform{}, 0.0f));
    HumanPose pose;
    HumanPoseFromDeltaStart(*constant, nullptr, pose);
    EXPECT_TRUE(NearX(pose.m_RootX, xform{}, 0.0f));
}

TEST(VovorazClipValues, ClipTimeFromNormalized)
{
    struct Case
    {
        float t, start, stop, offset;
        bool loop;
        float speed;
        bool negative;
        float time, normalized, cycles;
    };
    // In the first row 2.25 splits into 2 whole cycles and 0.25, and 1 + 0.25 * 2 gives 1.5. A
    // negative speed mirrors the fraction to 0.75, hence 2.5. Without looping the value is clamped
    // to 1 and no cycles are counted. In the sixth row the offset is added first: 0.5 + 1.25 is
    // 1.75, so one cycle and 0.75. The negative flag is what wraps -0.25 up to 0.75; without it
    // the last row stays at -0.25.
    const Case cases[] = {
        {2.25f, 1, 3, 0, true, 1, false, 1.5f, 0.25f, 2},
        {2.25f, 1, 3, 0, true, -1, false, 2.5f, 0.75f, 2},
        {2.25f, 1, 3, 0, false, 1, false, 3.0f, 1.0f, 0},
        {2.25f, 1, 3, 0, false, -0.0f, false, 1.0f, 0.0f, 0}, // -0 plays backwards
        {-0.25f, 0, 1, 0, true, 1, true, 0.75f, 0.75f, 0},
        {0.5f, 0, 2, 1.25f, true, 1, false, 1.5f, 0.75f, 1},
        {0.25f, 0, 1, -0.5f, true, 1, false, -0.25f, -0.25f, 0}, // a negative offset, time not negative
    };
    for (const Case& c : cases)
    {
        // Both outputs start at a value that no row expects, so an output left unwritten is
        // noticed.
        float normalized = -9.0f, cycles = -9.0f;
        const float time = ClipTimeFromNormalized(c.t, c.start, c.stop, c.offset, c.loop, c.speed,
                                                  &normalized, &cycles, c.negative);
        EXPECT_NEAR(time, c.time, 1e-6f) << c.t << " " << c.loop << " " << c.speed;
        EXPECT_NEAR(normalized, c.normalized, 1e-6f) << c.t;
        EXPECT_EQ(cycles, c.cycles) << c.t;
    }
    float normalized, cycles;
    ClipTimeFromNormalized(-0.25f, 0, 1, 0, true, 1, &normalized, &cycles, true);
    // The equality check in the loop above cannot see this, because -0 and 0 compare equal. The
    // sign bit has to be tested directly.
    EXPECT_TRUE(std::signbit(cycles)); // the whole part of -0.25 is -0
}

TEST(VovorazClipValues, LoopCycleCountIsBounded)
{
    struct Case
    {
        float cycles;
        int32_t count;
    };
    // Counts are held within 2^24 either way, and 16777215, one below the bound, passes unchanged.
    // NaN and infinities need handling before the cast, because converting a float that does not
    // fit an int is undefined behaviour.
    const Case cases[] = {{3.0f, 3},
                          {-2.0f, -2},
                          {NAN, 0},
                          {1e30f, 1 << 24},
                          {-INFINITY, -(1 << 24)},
                          {INFINITY, 1 << 24},
                          {16777215.0f, 16777215},
                          {-0.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ClipLoopCycleCount(c.cycles), c.count) << c.cycles;
}

TEST(VovorazClipValues, XformPowerMatchesRepeatedComposition)
{
    const xform x = MakeX({1, 0.5f, 0, 0}, AxisAngle(0.2f, 1, 0.1f, 0.3f), {3, 3, 3, 0});
    // The counts include powers of two as well as mixed bit patterns, such as 7 (111), 13 (1101)
    // and 40 (101000), so a method that squares and multiplies is exercised on both paths. The
    // scale of 3 in x must not reach the result.
    for (int n : {1, 2, 3, 7, 8, 13, 40})
    {
        xform power;
        XformPower(power, x, n);
        const xform expected = LinearPower(x, n);
        EXPECT_TRUE(Near3(power.t, expected.t, 1e-4f)) << n;
        EXPECT_TRUE(Near4(power.q, expected.q)) << n;
        EXPECT_TRUE(Near3(power.s, {1, 1, 1, 0}, 0.0f)) << n;
    }
    // Counts of zero or less give the identity. INT_MIN is included because negating it overflows.
    // The destination starts as x, so returning early without writing would fail.
    for (int n : {0, -1, INT_MIN})
    {
        xform power = x;
        XformPower(power, x, n);
        EXPECT_TRUE(NearX(power, xform{}, 0.0f)) << n;
    }
}

TEST(VovorazClipValues, XformPowerOfAHugeCountIsHeldAndFinite)
{
    // A translation along a fixed axis: the power is exact, n steps.
    const xform step = MakeX({0.5f, 0, 0, 0}, {0, 0, 0, 1});
    xform power;
    XformPower(power, step, 1 << 24);
    // Half of 2^24 is 8388608, which a float holds exactly, so exact equality is justified here.
    // INT_MAX must give the same result, which shows that the count is held at 2^24.
    EXPECT_EQ(power.t.x, 0.5f * 16777216.0f);
    xform held;
    XformPower(held, step, INT_MAX);
    EXPECT_EQ(held.t.x, power.t.x);
    // A rotation composed 2^24 times stays finite (its rounding is not renormalised away).
    const xform turn = MakeX({1, 0, 0, 0}, AxisAngle(0, 1, 0, 0.01f));
    XformPower(power, turn, 1 << 24);
    EXPECT_TRUE(std::isfinite(power.q.x) && std::isfinite(power.q.w) && std::isfinite(power.t.x));
}

TEST(VovorazClipValues, ApplyLoopCyclesSignsAndScale)
{
    const xform start = MakeX({1, 0, 0, 0}, {0, 0, 0, 1}, {5, 5, 5, 0});
    const xform stop = MakeX({1, 0, 3, 0}, AxisAngle(0, 1, 0, kHalfPi), {7, 7, 7, 0});
    // One forward cycle carries the start onto the stop.
    xform out;
    // With the start itself as x, the cycle's motion from start to stop must land on the stop.
    // Only translation and rotation take part; the differing scales of 5 and 7 show that the
    // result's scale comes from x.
    ApplyLoopCycles(out, start, start, stop, 1, 1.0f);
    EXPECT_TRUE(Near3(out.t, stop.t));
    EXPECT_TRUE(Near4(out.q, stop.q));
    EXPECT_TRUE(Near3(out.s, start.s, 0.0f)); // x's scale, not the stop's

    const xform x = MakeX({0.5f, 2, -1, 0}, AxisAngle(1, 0, 0, 0.4f), {2, 3, 4, 0});
    xform forward, twice;
    ApplyLoopCycles(forward, x, start, stop, 1, 1.0f);
    ApplyLoopCycles(twice, forward, start, stop, 1, 1.0f);

    // n = 1 backwards undoes one forward cycle.
    xform back;
    // The direction is the sign of the count combined with the sign of the speed: 1 at speed -1
    // takes one cycle away, while -2 at speed -1 adds two.
    ApplyLoopCycles(back, forward, start, stop, 1, -1.0f);
    EXPECT_TRUE(NearX(back, x));
    // n = -2 backwards is two forward cycles.
    xform negative;
    ApplyLoopCycles(negative, x, start, stop, -2, -1.0f);
    EXPECT_TRUE(NearX(negative, twice));
    EXPECT_TRUE(Near3(negative.s, {2, 3, 4, 0}, 0.0f));
    // n = 0 is x itself, whatever the speed.
    ApplyLoopCycles(out, x, start, stop, 0, -1.0f);
    EXPECT_TRUE(NearX(out, x, 0.0f));
    // The destination may be x.
    xform same = x;
    // Source and destination are one object, so x has to be read in full before it is overwritten.
    // The zero tolerance demands the same result as the call with separate objects.
    ApplyLoopCycles(same, same, start, stop, 1, 1.0f);
    EXPECT_TRUE(NearX(same, forward, 0.0f));
    // A count beyond the bound either way stays finite.
    ApplyLoopCycles(out, x, start, stop, INT_MIN, 1.0f);
    EXPECT_TRUE(std::isfinite(out.t.x) && std::isfinite(out.q.w));
}

TEST(VovorazClipValues, ApplyRootOffset)
{
    const xform reference = MakeX({10, 20, 30, 0}, AxisAngle(0, 0, 1, 0.5f));
    const float4 dq = AxisAngle(0, 1, 0, kHalfPi);
    xform x = MakeX({1, 2, 3, 0}, {0, 0, 0, 1});
    ApplyRootOffset(x, {1, 0, -1, 0}, dq, reference, false, false, false);
    EXPECT_TRUE(Near3(x.t, {2, 2, 2, 0})); // the offset is not rotated
    EXPECT_TRUE(Near4(x.q, dq));

    x = MakeX({1, 2, 3, 0}, {0, 0, 0, 1});
    // The three flags take the rotation, the height and the horizontal position from the
    // reference, in that order. Here x and z get the offset, 1 + 1 and 3 + 1, while y becomes the
    // reference's 20.
    ApplyRootOffset(x, {1, 1, 1, 0}, dq, reference, true, true, false);
    EXPECT_TRUE(Near3(x.t, {2, 20, 4, 0}));
    EXPECT_TRUE(Near4(x.q, reference.q, 0.0f));
    // Continues from the previous x, so the height of 20 is what that call left, kept by a zero
    // offset. The last flag then brings in 10 and 30 from the reference.
    ApplyRootOffset(x, {0, 0, 0, 0}, {0, 0, 0, 1}, reference, false, false, true);
    EXPECT_TRUE(Near3(x.t, {10, 20, 30, 0}));

    // x as its own reference: the keep flags keep the offset values.
    x = MakeX({1, 2, 3, 0}, {0, 0, 0, 1});
    // The offset is written before the reference is read, and both are the same object, so the
    // flags copy x onto itself. A reference copied beforehand would have given back (1, 3, 3).
    ApplyRootOffset(x, {1, 1, 1, 0}, dq, x, false, true, true);
    EXPECT_TRUE(Near3(x.t, {2, 3, 4, 0}));
}

TEST(VovorazClipValues, CreateClipMuscleConstantForAClip)
{
    Clip clip;
    // The three stores hold 3 + 2 + 4 curves, and the constant gets one start and stop pair for
    // each of the 9.
    clip.m_StreamedClip.curveCount = 3;
    clip.m_DenseClip.m_CurveCount = 2;
    clip.m_ConstantClip.curveCount = 4;
    RecordingAllocator allocator;
    ClipMuscleConstant* constant = CreateClipMuscleConstant(&clip, allocator);
    ASSERT_NE(constant, nullptr);
    // Allocation 0 is the constant and allocation 1 its delta array. The empty clip below adds a
    // single allocation, for three in total, because no array is requested for zero curves.
    EXPECT_EQ(allocator.aligns[0], 16u);
    EXPECT_EQ(constant->m_Clip.Get(), &clip);
    ASSERT_EQ(constant->m_ValueArrayCount, 9u);
    EXPECT_EQ(allocator.sizes[1], 9 * sizeof(ValueDelta));
    EXPECT_EQ(allocator.aligns[1], 4u);
    for (uint32_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ(constant->m_ValueArrayDelta[i].m_Start, 0.0f);
        EXPECT_EQ(constant->m_ValueArrayDelta[i].m_Stop, 0.0f);
    }
    EXPECT_EQ(constant->m_StopTime, 1.0f);
    EXPECT_TRUE(constant->m_KeepOriginalPositionY);
    EXPECT_TRUE(constant->m_StartAtOrigin);
    EXPECT_FALSE(constant->m_LoopTime);
    EXPECT_EQ(constant->m_IndexArray[199], -1);
    EXPECT_EQ(constant->m_ValueArrayReferencePoseCount, 0u);

    Clip empty;
    ClipMuscleConstant* bare = CreateClipMuscleConstant(&empty, allocator);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->m_ValueArrayCount, 0u);
    EXPECT_TRUE(bare->m_ValueArrayDelta.IsNull());
    EXPECT_EQ(allocator.sizes.size(), 3u);
}

TEST(VovorazClipValues, CreateClipMuscleConstantRefusesWhatItCannotHold)
{
    Clip clip;
    // Adding 2 to this count in 32 bits wraps round to 1, which would pass for a small valid
    // count. The sum must be checked before anything is allocated, as the empty size list
    // confirms.
    clip.m_StreamedClip.curveCount = UINT32_MAX;
    clip.m_ConstantClip.curveCount = 2;
    RecordingAllocator allocator;
    {
        LogCapture log;
        EXPECT_EQ(CreateClipMuscleConstant(&clip, allocator), nullptr);
        EXPECT_EQ(log.Count("more than a clip constant can hold"), 1u);
    }
    EXPECT_TRUE(allocator.sizes.empty());

    Clip small;
    small.m_ConstantClip.curveCount = 2;
    // The constant, allocation 0, succeeds and the delta array is refused. The constant must then
    // be given back, which the empty live list checks.
    allocator.refuseFrom = 1; // the deltas
    LogCapture log;
    EXPECT_EQ(CreateClipMuscleConstant(&small, allocator), nullptr);
    EXPECT_EQ(log.Count("no memory"), 1u);
    EXPECT_TRUE(allocator.live.empty());
}
