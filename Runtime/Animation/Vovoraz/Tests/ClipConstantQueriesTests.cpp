/*
 * Checks the queries that read a clip constant's index table and curve stores, and the functions
 * that derive start, stop and average-speed values from sampled curves. The query tests set slots
 * of an initialised constant by hand. The derived-value tests go through SampledClip, which
 * samples a function of time into dense curves and wires stores, index table and delta array into
 * one constant; MovingRoot builds on it for roots of known velocity and turn rate. Results land in
 * the constant itself, so a second call on the same clip starts from what the first one left.
 */
#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animation/Vovoraz/ClipValueAccess.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"
#include "Tests/LogCapture.h"

using namespace vovoraz;

// The slots sit on both sides of each border: 6 is the last motion slot and 7 the first root slot,
// 13 the last root slot and 14 the first human one.
TEST(VovorazClipQueries, CurveKindsFollowTheIndexTable)
{
    struct Case
    {
        int32_t slot; // -1: no curve mapped
        bool motion, root, human;
    };
    const Case cases[] = {{-1, false, false, false}, {0, true, false, false},  {6, true, false, false},
                          {7, false, true, false},   {10, false, true, false}, {13, false, true, false},
                          {14, false, false, true},  {199, false, false, true}};
    for (const Case& c : cases)
    {
        ClipMuscleConstant constant;
        ClipMuscleConstantInit(&constant);
        // After the init no slot is mapped, so this one entry decides the result. The value 0 is a
        // valid curve index; only -1 means that no curve is mapped.
        if (c.slot >= 0)
            constant.m_IndexArray[c.slot] = 0;
        EXPECT_EQ(ClipHasMotionCurves(constant), c.motion) << c.slot;
        EXPECT_EQ(ClipHasRootCurves(constant), c.root) << c.slot;
        EXPECT_EQ(ClipHasHumanCurves(constant), c.human) << c.slot;
    }
}

// Root position and rotation are told apart at slot 10; motion curves are no root curves.
TEST(VovorazClipQueries, RootCurvesSplitPositionRotationAndMuscles)
{
    struct Case
    {
        std::vector<int32_t> slots;
        bool position, rotation, muscles;
    };
    // Slots 7 to 9 count as position, 10 to 13 as rotation and 14 upwards as muscles. The last row
    // maps 8, 12 and 50 together and must raise all three flags at once.
    const Case cases[] = {
        {{}, false, false, false},  {{0, 3, 6}, false, false, false}, {{7}, true, false, false},
        {{9}, true, false, false},  {{10}, false, true, false},       {{13}, false, true, false},
        {{14}, false, false, true}, {{199}, false, false, true},      {{8, 12, 50}, true, true, true}};
    for (const Case& c : cases)
    {
        ClipMuscleConstant constant;
        ClipMuscleConstantInit(&constant);
        for (int32_t slot : c.slots)
            constant.m_IndexArray[slot] = 0;
        const ClipRootCurves curves = ClipConstantHasRootCurves(constant);
        const std::string at = ::testing::PrintToString(c.slots);
        EXPECT_EQ(curves.m_Position, c.position) << at;
        EXPECT_EQ(curves.m_Rotation, c.rotation) << at;
        EXPECT_EQ(curves.m_Muscles, c.muscles) << at;
        // The two queries must agree: a root curve exists exactly when a position or a rotation
        // curve does.
        EXPECT_EQ(curves.m_Position || curves.m_Rotation, ClipHasRootCurves(constant)) << at;
    }
}

TEST(VovorazClipQueries, CurveCountSumsTheStores)
{
    ClipMuscleConstant constant;
    ClipMuscleConstantInit(&constant);
    // Without a clip the count is 0, so the query has to accept a null m_Clip.
    EXPECT_EQ(ClipCurveCount(constant), 0u);
    Clip clip;
    clip.m_StreamedClip.curveCount = 5;
    clip.m_DenseClip.m_CurveCount = 1;
    clip.m_ConstantClip.curveCount = 3;
    constant.m_Clip.Set(&clip);
    EXPECT_EQ(ClipCurveCount(constant), 9u);
    // The sum stops at the largest value: UINT32_MAX + 1 + 3 would wrap round to 3 in 32 bits and
    // look like a tiny clip.
    clip.m_StreamedClip.curveCount = UINT32_MAX;
    EXPECT_EQ(ClipCurveCount(constant), UINT32_MAX);
    constant.m_Clip.Set(nullptr);
}

namespace
{
using namespace vovoraz_test;

// A clip of dense curves sampled from functions of time over [0, length] at rate frames a second, with
// the constant that maps muscle curve slots[k] to curve k.
class SampledClip
{
public:
    // A slot of -1 adds a curve that the index table does not name, which makes it a generic
    // curve. The defaults give 1 s at 200 frames a second.
    SampledClip(std::vector<int32_t> slots, std::function<float(size_t, float)> curve, float length = 1.0f,
                float rate = 200.0f)
    {
        // Both ends are sampled, hence the extra frame: 1 s at 4 frames a second gives 5 frames.
        // Rounding keeps a product just below a whole number from losing the last one.
        const size_t frames = static_cast<size_t>(std::lround(length * rate)) + 1;
        std::vector<float> samples;
        for (size_t f = 0; f < frames; ++f)
        {
            // Samples are stored frame by frame, with the values of all curves at one time side by
            // side.
            for (size_t k = 0; k < slots.size(); ++k)
                samples.push_back(curve(k, static_cast<float>(f) / rate));
        }
        m_Stores.SetDense(static_cast<uint32_t>(slots.size()), rate, 0.0f, std::move(samples));
        ClipMuscleConstantInit(&constant);
        constant.m_Clip.Set(&m_Stores.Finish());
        constant.m_StopTime = length;
        for (size_t k = 0; k < slots.size(); ++k)
        {
            if (slots[k] >= 0)
                constant.m_IndexArray[slots[k]] = static_cast<int32_t>(k);
        }
        // The resize comes before the address is taken, because growing the vector later would
        // leave the constant pointing at freed memory.
        m_Deltas.resize(slots.size());
        constant.m_ValueArrayCount = static_cast<uint32_t>(slots.size());
        constant.m_ValueArrayDelta.Set(m_Deltas.data());
    }
    // The constant points into m_Stores and m_Deltas of this same object, so a copy would still
    // refer to the members of its source.
    SampledClip(const SampledClip&) = delete;
    SampledClip& operator=(const SampledClip&) = delete;

    ClipMuscleConstant constant;

private:
    TestClipStores m_Stores;
    std::vector<ValueDelta> m_Deltas;
};

constexpr int32_t kRootTX = kRootGroup, kRootTZ = kRootGroup + 2;
constexpr int32_t kRootQX = kRootGroup + 3, kRootQY = kRootGroup + 4, kRootQZ = kRootGroup + 5;
constexpr int32_t kRootQW = kRootGroup + 6;

// A root moving at velocity (vx, 0, vz) and turning at rate about y.
std::unique_ptr<SampledClip> MovingRoot(float vx, float vz, float rate, float tilt = 0.0f)
{
    return std::make_unique<SampledClip>(
        std::vector<int32_t>{kRootTX, kRootTZ, kRootQX, kRootQY, kRootQZ, kRootQW},
        [=](size_t k, float t)
        {
            const float4 q = QuatMul(AxisAngle(0, 1, 0, rate * t), AxisAngle(1, 0, 0, tilt));
            // The order must match the slot list above. T.y has no curve, so index 1 is the z
            // position, and the quaternion follows in x, y, z, w order.
            const float values[6] = {vx * t, vz * t, q.x, q.y, q.z, q.w};
            return values[k];
        });
}
} // namespace

TEST(VovorazClipDerivedValues, GenericCurvesOnly)
{
    // Two unmapped curves over 5 frames: the first runs from 3 to 4, the second from 0 to -2.
    SampledClip clip(
        {-1, -1}, [](size_t k, float t) { return k == 0 ? 3.0f + t : -2.0f * t; }, 1.0f, 4.0f);
    EXPECT_FALSE(ClipHasMotionCurves(clip.constant));
    EXPECT_FALSE(ClipHasRootCurves(clip.constant));
    EXPECT_FALSE(ClipHasHumanCurves(clip.constant));
    EXPECT_EQ(ClipCurveCount(clip.constant), 2u);
    // A stale value, so that the exact comparison with a default xform below shows that the start
    // transform is reset even when no root curve exists.
    clip.constant.m_StartX.t.x = 5.0f;
    ClipComputeStartStopValues(clip.constant, false);
    const ValueDelta* deltas = clip.constant.m_ValueArrayDelta.Get();
    EXPECT_NEAR(deltas[0].m_Start, 3.0f, 1e-6f);
    EXPECT_NEAR(deltas[0].m_Stop, 4.0f, 1e-6f);
    EXPECT_NEAR(deltas[1].m_Stop, -2.0f, 1e-6f);
    EXPECT_TRUE(NearX(clip.constant.m_StartX, xform{}, 0.0f));
    EXPECT_TRUE(NearX(clip.constant.m_StopX, xform{}, 0.0f));
    ClipComputeAverageSpeed(clip.constant, 20);
    EXPECT_TRUE(Near3(clip.constant.m_AverageSpeed, float3{}, 0.0f));
    EXPECT_EQ(clip.constant.m_AverageAngularSpeed, 0.0f);
}

TEST(VovorazClipDerivedValues, IdenticalEndPosesGiveNoDelta)
{
    const int32_t muscle = kMuscleCurveMuscleStart + 3;
    const int32_t footX = kGoalGroup, footQY = kGoalGroup + 4;
    SampledClip clip(
        {muscle, footX, footQY, kRootTX},
        [](size_t k, float t)
        {
            const float values[4] = {0.4f, 0.25f, 0.3f, t}; // all but the root stay as they start
            return values[k];
        });
    ClipComputeStartStopValues(clip.constant, true);
    // The delta leads from the stop pose back to the start pose: the root goes from x = 0 to x =
    // 1, which gives -1. The goals stay at identity although the root moved.
    const HumanPose& delta = clip.constant.m_DeltaPose;
    EXPECT_NEAR(delta.m_DoFArray[3], 0.0f, 1e-6f);
    for (const HumanGoal& goal : delta.m_GoalArray)
        EXPECT_TRUE(NearX(goal.m_X, MakeX({0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 0})));
    EXPECT_TRUE(Near3(clip.constant.m_LeftFootStartX.t, {0.25f, 0, 0, 0}));
    // Only the y component has a curve. The others take 0, 0 and 1 for w, and the result is
    // normalised: (0, 0.3, 0, 1) becomes about (0, 0.287, 0, 0.958).
    EXPECT_TRUE(Near4(clip.constant.m_LeftFootStartX.q, QuatNormalize({0, 0.3f, 0, 1})));
    EXPECT_TRUE(Near3(clip.constant.m_StopX.t, {1, 0, 0, 0}));
    // the root moved, so the root's delta is not the identity
    EXPECT_TRUE(Near3(delta.m_RootX.t, {-1, 0, 0, 0}));
}

TEST(VovorazClipDerivedValues, AverageSpeeds)
{
    struct Case
    {
        float vx, vz, rate;
        bool mirror, bakeXZ;
        float3 speed;
        float angular;
    };
    // Mirroring negates the x speed and the turn rate, and baking the XZ position into the pose
    // leaves no speed at all. Turn rates are in radians a second, as MovingRoot feeds them to
    // AxisAngle.
    const Case cases[] = {
        {0, 1, 0, false, false, {0, 0, 1, 0}, 0},       {0, 1, 0, false, true, {0, 0, 0, 0}, 0},
        {1, 0, 0, true, false, {-1, 0, 0, 0}, 0},       {0, 0, 0.8f, false, false, {0, 0, 0, 0}, 0.8f},
        {0, 0, 0.8f, true, false, {0, 0, 0, 0}, -0.8f},
    };
    for (const Case& c : cases)
    {
        auto clip = MovingRoot(c.vx, c.vz, c.rate);
        clip->constant.m_Mirror = c.mirror;
        clip->constant.m_LoopBlendPositionXZ = c.bakeXZ;
        ClipComputeAverageSpeed(clip->constant, 20);
        EXPECT_TRUE(Near3(clip->constant.m_AverageSpeed, c.speed, 1e-4f))
            << c.vx << c.vz << c.rate << c.mirror;
        EXPECT_NEAR(clip->constant.m_AverageAngularSpeed, c.angular, 1e-4f) << c.rate << c.mirror;
    }
}

TEST(VovorazClipDerivedValues, OrientationOffsetAndKeptOrientationTurnTheSpeed)
{
    auto clip = MovingRoot(0, 2, 0);
    // This offset is in degrees, while AxisAngle takes radians. A positive offset turns the speed
    // from +z towards -x.
    clip->constant.m_OrientationOffsetY = 90.0f;
    ClipComputeAverageSpeed(clip->constant, 20);
    EXPECT_TRUE(Near3(clip->constant.m_AverageSpeed, {-2, 0, 0, 0}, 1e-4f));

    // The offset is cleared first so that only the kept orientation acts. A start rotation of a
    // quarter turn about y then carries (0, 0, 2) to (2, 0, 0), the opposite way to the offset.
    clip->constant.m_OrientationOffsetY = 0.0f;
    clip->constant.m_KeepOriginalOrientation = true;
    clip->constant.m_StartX.q = AxisAngle(0, 1, 0, 1.5707963f);
    ClipComputeAverageSpeed(clip->constant, 20);
    EXPECT_TRUE(Near3(clip->constant.m_AverageSpeed, {2, 0, 0, 0}, 1e-4f));
}

TEST(VovorazClipDerivedValues, TurnRateIgnoresTiltAndBakedOrientation)
{
    auto clip = MovingRoot(0, 0, 1.2f, 0.5f);
    ClipComputeAverageSpeed(clip->constant, 20);
    EXPECT_NEAR(clip->constant.m_AverageAngularSpeed, 1.2f, 1e-4f);
    // With the orientation baked into the pose the root no longer turns, so the same curves give a
    // rate of 0 instead of 1.2.
    clip->constant.m_LoopBlendOrientation = true;
    ClipComputeAverageSpeed(clip->constant, 20);
    EXPECT_NEAR(clip->constant.m_AverageAngularSpeed, 0.0f, 1e-6f);
}

TEST(VovorazClipDerivedValues, NoIntervalsOrAnUnfitIndexTableComputeNothing)
{
    auto clip = MovingRoot(0, 1, 0);
    // A value no computation here would give, which shows that zero intervals still write a zero
    // speed.
    clip->constant.m_AverageSpeed = float3{9, 9, 9, 0};
    ClipComputeAverageSpeed(clip->constant, 0);
    EXPECT_TRUE(Near3(clip->constant.m_AverageSpeed, float3{}, 0.0f));

    // Valid indices run from 0 to 5, so 6 is the first one out of range.
    clip->constant.m_IndexArray[kMuscleCurveMuscleStart] = 6; // the clip has 6 values
    LogCapture log;
    ClipComputeStartStopValues(clip->constant, true);
    ClipComputeAverageSpeed(clip->constant, 20);
    // One message from each of the two calls.
    EXPECT_EQ(log.Count("index table names values"), 2u);
    // The clip moves at 1 along z, so a speed still at zero shows that the refused call did not
    // store its result.
    EXPECT_TRUE(Near3(clip->constant.m_AverageSpeed, float3{}, 0.0f));
}
