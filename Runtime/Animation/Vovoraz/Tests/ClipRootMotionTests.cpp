/*
 * Checks the root motion evaluator on small hand-built clips whose results can be worked out on
 * paper. TestClip ties a list of muscle curves to value slots and lays out samples in the same
 * slot order, while Step builds the times and the speed. A test sets curve ends and options on the
 * clip constant, then passes that constant, the input and two sample arrays, previous before
 * current, to EvaluateClipRootMotion and compares the RootMotionResult. Samples and times are
 * given separately, so a test has to keep them consistent itself. Some tests change the constant
 * between calls, which makes the order of those steps matter.
 */
#include "Runtime/Animation/Vovoraz/ClipRootMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Animation/Vovoraz/ClipHumanPose.h"
#include "Runtime/Animation/Vovoraz/ClipValueAccess.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
// A clip constant whose value v is muscle curve curves[v], with the start and stop of each value, and
// the values of one sample per time.
class TestClip
{
public:
    explicit TestClip(std::vector<int32_t> curves) : m_Curves(std::move(curves))
    {
        // Init comes first because the loop below overwrites just the index entries of the curves
        // this clip has; the others keep what Init gave them and so count as absent.
        ClipMuscleConstantInit(&m_Constant);
        for (size_t v = 0; v < m_Curves.size(); ++v)
            m_Constant.m_IndexArray[m_Curves[v]] = static_cast<int32_t>(v);
        // Sized before its address is handed to the constant. SetDelta later writes through
        // m_Deltas and the evaluator reads through the constant, so the vector must not reallocate
        // after this.
        m_Deltas.resize(m_Curves.size());
        m_Constant.m_ValueArrayCount = static_cast<uint32_t>(m_Curves.size());
        m_Constant.m_ValueArrayDelta.Set(m_Deltas.data());
    }
    // The constant refers to the storage of m_Deltas, so a copy would still point at the deltas of
    // its source. Deleting the copy also leaves the class without a move, which is why
    // StraightMotion returns a unique_ptr.
    TestClip(const TestClip&) = delete;
    TestClip& operator=(const TestClip&) = delete;

    ClipMuscleConstant& Constant() { return m_Constant; }
    // The start and stop of curve k.
    void SetDelta(int32_t curve, float start, float stop)
    {
        // The curve must be one that was given to the constructor, as its index entry is used
        // directly as a slot.
        m_Deltas[static_cast<size_t>(m_Constant.m_IndexArray[curve])] = ValueDelta{start, stop};
    }
    // A sample: curve k's value in values.
    std::vector<float> Sample(std::initializer_list<std::pair<int32_t, float>> curveValues) const
    {
        // Curves that are not named stay at 0. That includes the w of a rotation, so a test that
        // wants an identity rotation from its curves has to pass w = 1.
        std::vector<float> values(m_Curves.size(), 0.0f);
        for (const auto& [curve, value] : curveValues)
            values[static_cast<size_t>(m_Constant.m_IndexArray[curve])] = value;
        return values;
    }

private:
    // Slot order: position v here is the index of the curve's value in a sample and of its start
    // and stop in m_Deltas.
    std::vector<int32_t> m_Curves;
    std::vector<ValueDelta> m_Deltas;
    ClipMuscleConstant m_Constant;
};

// A group holds T.x, T.y, T.z at offsets 0 to 2 and Q.x, Q.y, Q.z, Q.w at 3 to 6, so Q.y is at 4
// and Q.w at 6. The right foot's goal therefore starts 7 after the left one's.
constexpr int32_t kMotionTX = kMotionGroup, kMotionTY = kMotionGroup + 1, kMotionTZ = kMotionGroup + 2;
constexpr int32_t kMotionQY = kMotionGroup + 4, kMotionQW = kMotionGroup + 6;
constexpr int32_t kRootTX = kRootGroup, kRootTY = kRootGroup + 1, kRootTZ = kRootGroup + 2;
constexpr int32_t kRootQX = kRootGroup + 3, kRootQY = kRootGroup + 4, kRootQW = kRootGroup + 6;
constexpr int32_t kLeftFootTX = kGoalGroup, kRightFootTX = kGoalGroup + 7;

// Fills in the times and the speed; the other fields keep their defaults, and tests that need
// another option change the returned input.
ClipRootMotionInput Step(float previous, float time, float speed = 1.0f)
{
    ClipRootMotionInput input;
    input.m_PreviousTime = previous;
    input.m_Time = time;
    input.m_Speed = speed;
    return input;
}

// Motion curves T.x, T.z moving from (0, 0, 0) to (1, 0, 2) over the clip.
std::unique_ptr<TestClip> StraightMotion()
{
    auto clip = std::make_unique<TestClip>(std::vector<int32_t>{kMotionTX, kMotionTZ});
    clip->SetDelta(kMotionTX, 0.0f, 1.0f);
    clip->SetDelta(kMotionTZ, 0.0f, 2.0f);
    return clip;
}
} // namespace

// With a step of 0.25, x moves by 0.25 and z by 0.5, which gives the velocity (1, 0, 2). A planar
// weight of 0 goes with motion that comes from motion curves; the tests that derive it from the
// root expect 1.
TEST(VovorazClipRootMotion, MotionCurvesWithoutLoop)
{
    auto clip = StraightMotion();
    const auto prev = clip->Sample({{kMotionTX, 0.25f}, {kMotionTZ, 0.5f}});
    const auto cur = clip->Sample({{kMotionTX, 0.5f}, {kMotionTZ, 1.0f}});
    RootMotionResult r;
    EvaluateClipRootMotion(clip->Constant(), Step(0.25f, 0.5f), prev.data(), cur.data(), r, false, nullptr);
    EXPECT_NEAR(r.m_DeltaTime, 0.25f, 1e-6f);
    EXPECT_TRUE(Near3(r.m_Velocity, {1, 0, 2, 0}));
    EXPECT_TRUE(Near3(r.m_AngularVelocity, {0, 0, 0, 0}));
    EXPECT_TRUE(Near3(r.m_MotionX.t, {0.5f, 0, 1, 0}));
    EXPECT_TRUE(Near3(r.m_BodyX.t, {-0.5f, 0, -1, 0})); // the root (no curves) in the motion's frame
    EXPECT_EQ(r.m_PlanarWeight, 0.0f);
}

// The samples are the same for both times, so only the number of wraps tells them apart. For x,
// one wrap gives 0.1 + 1 - 0.9 = 0.2 in 0.2 and two wraps give 0.1 + 2 - 0.9 = 1.2 in 1.2:
// velocity 1 in both cases.
TEST(VovorazClipRootMotion, LoopsAcrossOneAndTwoCycles)
{
    auto clip = StraightMotion();
    clip->Constant().m_LoopTime = true;
    const auto prev = clip->Sample({{kMotionTX, 0.9f}, {kMotionTZ, 1.8f}});
    const auto cur = clip->Sample({{kMotionTX, 0.1f}, {kMotionTZ, 0.2f}});
    struct Case
    {
        float time, deltaTime;
    };
    for (const Case& c : {Case{1.1f, 0.2f}, Case{2.1f, 1.2f}})
    {
        RootMotionResult r;
        EvaluateClipRootMotion(clip->Constant(), Step(0.9f, c.time), prev.data(), cur.data(), r, false,
                               nullptr);
        EXPECT_NEAR(r.m_DeltaTime, c.deltaTime, 1e-5f) << c.time;
        EXPECT_TRUE(Near3(r.m_Velocity, {1, 0, 2, 0}, 1e-4f)) << c.time;
    }

    // Backwards from 1.1 to 0.9 over the same samples: the same path the other way.
    RootMotionResult back;
    // The sample arrays swap places with the times: the sample of 1.1 is now the previous one and
    // that of 0.9 the current one. The time step comes out negative.
    EvaluateClipRootMotion(clip->Constant(), Step(1.1f, 0.9f, -1.0f), cur.data(), prev.data(), back, false,
                           nullptr);
    EXPECT_NEAR(back.m_DeltaTime, -0.2f, 1e-5f);
}

TEST(VovorazClipRootMotion, HugeLoopCountsStayBounded)
{
    auto clip = StraightMotion();
    clip->Constant().m_LoopTime = true;
    const auto values = clip->Sample({{kMotionTX, 0.5f}, {kMotionTZ, 1.0f}});
    // 3e9 is already beyond the range of a 32-bit integer, so a plain conversion of the cycle
    // count would overflow. For the infinite time and NaN the call merely has to return.
    for (float time : {3e9f, -3e9f, 1e38f, INFINITY, NAN})
    {
        ClipRootMotionInput input = Step(0.0f, time);
        input.m_AccumulateCycles = true;
        RootMotionResult r;
        EvaluateClipRootMotion(clip->Constant(), input, values.data(), values.data(), r, false, nullptr);
        if (std::isfinite(time))
        {
            EXPECT_TRUE(std::isfinite(r.m_MotionX.t.x)) << time;
            // at most 2^24 whole cycles of (1, 0, 2)
            EXPECT_LE(std::fabs(r.m_MotionX.t.z), 2.0f * 16777218.0f) << time;
        }
    }
}

// Without motion curves the motion is derived from the root: it takes the turn about y, and the
// rest of the rotation stays in the body.
TEST(VovorazClipRootMotion, DerivedMotionKeepsOnlyTheHeading)
{
    TestClip clip({kRootQX, kRootQY, kRootQW});
    const float4 tilt = AxisAngle(1, 0, 0, 0.3f);
    // Gives the start and stop rotations a w of 1, so that both ends of the clip have a usable
    // rotation.
    clip.SetDelta(kRootQW, 1.0f, 1.0f);
    const auto values = clip.Sample({{kRootQX, tilt.x}, {kRootQW, tilt.w}});
    RootMotionResult r;
    ClipRootMotionInput input = Step(0.0f, 0.5f);
    // Kept, so that the expected values are the motion itself and not the motion relative to the
    // clip's start.
    input.m_RemoveStartOffset = false;
    EvaluateClipRootMotion(clip.Constant(), input, values.data(), values.data(), r, false, nullptr);
    EXPECT_TRUE(Near4(r.m_MotionX.q, {0, 0, 0, 1}));
    EXPECT_TRUE(Near4(r.m_BodyX.q, tilt));
    EXPECT_EQ(r.m_PlanarWeight, 1.0f);

    // A rotation without y and w has no heading at all.
    const auto flat = clip.Sample({{kRootQX, 1.0f}, {kRootQW, 0.0f}});
    // The heading is taken from y and w, and with both 0 there is no length to normalize by. The
    // identity is expected instead of NaN.
    EvaluateClipRootMotion(clip.Constant(), input, flat.data(), flat.data(), r, false, nullptr);
    EXPECT_TRUE(Near4(r.m_MotionX.q, {0, 0, 0, 1}));

    // The heading of a turn and a tilt is the turn.
    const float4 turn = AxisAngle(0, 1, 0, 0.8f);
    const float4 both = QuatMul(turn, tilt);
    // The product also has a z part that no curve carries. The heading does not need it: y : w is
    // sin 0.4 cos 0.15 : cos 0.4 cos 0.15, so the tilt cancels and the turn of 0.8 is left.
    const auto turned = clip.Sample({{kRootQX, both.x}, {kRootQY, both.y}, {kRootQW, both.w}});
    EvaluateClipRootMotion(clip.Constant(), input, turned.data(), turned.data(), r, false, nullptr);
    EXPECT_TRUE(Near4(r.m_MotionX.q, turn));
}

TEST(VovorazClipRootMotion, OrientationOffsetsTurnWithoutMoving)
{
    TestClip clip({kRootTX, kRootTZ});
    const auto values = clip.Sample({{kRootTX, 1.0f}, {kRootTZ, 2.0f}});
    // Both angles are -90 degrees after whole turns are taken off: 270 - 360 and -450 + 360. They
    // lie outside one half turn on either side, so the wrap is tested in both directions.
    for (float degrees : {270.0f, -450.0f})
    {
        clip.Constant().m_OrientationOffsetY = degrees;
        ClipRootMotionInput input = Step(0.0f, 0.5f);
        input.m_RemoveStartOffset = false;
        RootMotionResult r;
        EvaluateClipRootMotion(clip.Constant(), input, values.data(), values.data(), r, false, nullptr);
        EXPECT_TRUE(Near4(r.m_MotionX.q, AxisAngle(0, 1, 0, -1.5707963f))) << degrees;
        EXPECT_TRUE(Near3(r.m_MotionX.t, {1, 0, 2, 0})) << degrees;
    }
}

TEST(VovorazClipRootMotion, LevelWithKeptHeight)
{
    TestClip clip({kRootTY});
    clip.SetDelta(kRootTY, 1.2f, 1.4f);
    clip.Constant().m_Level = 0.5f;
    const auto values = clip.Sample({{kRootTY, 1.5f}});
    ClipRootMotionInput input = Step(0.0f, 0.5f);
    input.m_RemoveStartOffset = false;
    xform references[kReferenceCount];
    RootMotionResult r;
    EvaluateClipRootMotion(clip.Constant(), input, values.data(), values.data(), r, false, references);
    // Heights are shifted so that the start lands on the level: 0.5 - 1.2 = -0.7. The stop becomes
    // 1.4 - 0.7 = 0.7 and the current height 1.5 - 0.7 = 0.8.
    EXPECT_NEAR(references[kReferenceStart].t.y, 0.5f, 1e-6f);
    EXPECT_NEAR(references[kReferenceStop].t.y, 0.7f, 1e-6f);
    EXPECT_NEAR(r.m_MotionX.t.y, 0.8f, 1e-6f);
    EXPECT_NEAR(references[kReferenceCurrent].t.y, 0.8f, 1e-6f);
}

TEST(VovorazClipRootMotion, BakedHorizontalPositionPinsTheMotion)
{
    TestClip clip({kRootTX, kRootTZ});
    clip.SetDelta(kRootTX, 0.5f, 1.5f);
    clip.SetDelta(kRootTZ, 0.0f, 4.0f);
    const auto prev = clip.Sample({{kRootTX, 0.75f}, {kRootTZ, 1.0f}});
    const auto cur = clip.Sample({{kRootTX, 1.0f}, {kRootTZ, 2.0f}});
    ClipRootMotionInput input = Step(0.25f, 0.5f);
    input.m_RemoveStartOffset = false;

    RootMotionResult free;
    EvaluateClipRootMotion(clip.Constant(), input, prev.data(), cur.data(), free, false, nullptr);
    // Over 0.25, x moves from 0.75 to 1 and z from 1 to 2, so the velocity is (1, 0, 4).
    EXPECT_TRUE(Near3(free.m_Velocity, {1, 0, 4, 0}));
    EXPECT_EQ(free.m_PlanarWeight, 1.0f);

    // Set after the free evaluation, so the two results differ by this option alone. The motion
    // then stays at the clip's start (0.5, 0, 0), and the body takes the rest: (1 - 0.5, 0, 2 -
    // 0).
    clip.Constant().m_LoopBlendPositionXZ = true;
    RootMotionResult pinned;
    EvaluateClipRootMotion(clip.Constant(), input, prev.data(), cur.data(), pinned, false, nullptr);
    EXPECT_TRUE(Near3(pinned.m_Velocity, {0, 0, 0, 0}));
    EXPECT_TRUE(Near3(pinned.m_MotionX.t, {0.5f, 0, 0, 0}));
    EXPECT_TRUE(Near3(pinned.m_BodyX.t, {0.5f, 0, 2, 0})); // the horizontal motion stays in the body
    EXPECT_EQ(pinned.m_PlanarWeight, 0.0f);
}

TEST(VovorazClipRootMotion, StartOffsetRemovedOrKept)
{
    auto clip = StraightMotion();
    // Replaces the start of 0 from StraightMotion, with which removing the offset would change
    // nothing. A value of 3 now gives 3 with the offset kept and 3 - 1 = 2 with it removed.
    clip->SetDelta(kMotionTX, 1.0f, 2.0f);
    const auto values = clip->Sample({{kMotionTX, 3.0f}});
    ClipRootMotionInput input = Step(0.0f, 0.5f);
    RootMotionResult r;
    input.m_RemoveStartOffset = false;
    EvaluateClipRootMotion(clip->Constant(), input, values.data(), values.data(), r, false, nullptr);
    EXPECT_TRUE(Near3(r.m_MotionX.t, {3, 0, 0, 0}));
    input.m_RemoveStartOffset = true;
    EvaluateClipRootMotion(clip->Constant(), input, values.data(), values.data(), r, false, nullptr);
    EXPECT_TRUE(Near3(r.m_MotionX.t, {2, 0, 0, 0}));
}

TEST(VovorazClipRootMotion, MirroringAppliesToHumanoidsOnly)
{
    TestClip clip({kMotionTX, kMotionTY, kMotionTZ, kMotionQY, kMotionQW, kLeftFootTX, kRightFootTX});
    clip.SetDelta(kMotionQW, 1.0f, 1.0f);
    const float4 q0 = AxisAngle(0, 1, 0, 0.2f);
    const float4 q1 = AxisAngle(0, 1, 0, 0.5f);
    // The feet move by different amounts, 0.05 on the left and 0.1 on the right, so a mirrored
    // result that failed to exchange the sides would not match.
    const auto prev = clip.Sample({{kMotionTX, 0.1f},
                                   {kMotionQY, q0.y},
                                   {kMotionQW, q0.w},
                                   {kLeftFootTX, 0.3f},
                                   {kRightFootTX, -0.2f}});
    const auto cur = clip.Sample({{kMotionTX, 0.4f},
                                  {kMotionTY, 0.1f},
                                  {kMotionTZ, 0.3f},
                                  {kMotionQY, q1.y},
                                  {kMotionQW, q1.w},
                                  {kLeftFootTX, 0.35f},
                                  {kRightFootTX, -0.1f}});
    const ClipRootMotionInput input = Step(0.25f, 0.5f);
    RootMotionResult plain, mirrored, nonHumanoid, plainNonHumanoid, twice;
    // Both unmirrored results must be taken before m_Mirror is set on the shared constant.
    EvaluateClipRootMotion(clip.Constant(), input, prev.data(), cur.data(), plain, true, nullptr);
    EvaluateClipRootMotion(clip.Constant(), input, prev.data(), cur.data(), plainNonHumanoid, false, nullptr);
    clip.Constant().m_Mirror = true;
    EvaluateClipRootMotion(clip.Constant(), input, prev.data(), cur.data(), mirrored, true, nullptr);
    EvaluateClipRootMotion(clip.Constant(), input, prev.data(), cur.data(), nonHumanoid, false, nullptr);
    ClipRootMotionInput mirroredInput = input;
    // The clip's flag and the input's flag cancel each other, so the result has to equal the plain
    // one.
    mirroredInput.m_Mirror = true; // mirrored twice
    EvaluateClipRootMotion(clip.Constant(), mirroredInput, prev.data(), cur.data(), twice, true, nullptr);

    const float3 v = plain.m_Velocity;
    const float3 w = plain.m_AngularVelocity;
    // Guards the sign checks below: a component near 0 would equal its own negative and prove
    // nothing.
    EXPECT_GT(std::fabs(v.x), 0.1f);
    EXPECT_GT(std::fabs(w.y), 0.1f);
    EXPECT_TRUE(Near3(mirrored.m_Velocity, {-v.x, v.y, v.z, 0}));
    // Mirroring flips x of a plain vector, but an angular velocity is an axis of rotation and
    // behaves the other way: x stays while y and z change sign.
    EXPECT_TRUE(Near3(mirrored.m_AngularVelocity, {w.x, -w.y, -w.z, 0}));
    // the feet exchange sides, mirrored and turned half about y
    const xform& right = plain.m_RightFootX;
    EXPECT_TRUE(Near3(mirrored.m_LeftFootX.t, {-right.t.x, right.t.y, right.t.z, 0}));
    EXPECT_TRUE(
        Near4(mirrored.m_LeftFootX.q, QuatMul({right.q.x, -right.q.y, -right.q.z, right.q.w}, {0, 1, 0, 0})));
    EXPECT_NEAR(mirrored.m_LeftFootSpeedT, plain.m_RightFootSpeedT, 1e-5f);

    // A tolerance of 0 asks for equal values, not just close ones, as mirroring must leave no
    // trace in these two cases.
    EXPECT_TRUE(Near3(nonHumanoid.m_Velocity, plainNonHumanoid.m_Velocity, 0.0f));
    EXPECT_TRUE(Near3(twice.m_Velocity, v, 0.0f));
}

TEST(VovorazClipRootMotion, EqualTimesMakeNoStep)
{
    TestClip clip({kMotionTX, kLeftFootTX});
    const auto prev = clip.Sample({{kMotionTX, 0.1f}, {kLeftFootTX, 0.3f}});
    const auto cur = clip.Sample({{kMotionTX, 0.4f}, {kLeftFootTX, 0.7f}});
    RootMotionResult r;
    // The samples differ although no time passes, so dividing their difference by the step would
    // give infinity. Velocities and foot speeds must be exactly 0 and the foot delta the identity.
    EvaluateClipRootMotion(clip.Constant(), Step(0.5f, 0.5f), prev.data(), cur.data(), r, true, nullptr);
    EXPECT_EQ(r.m_DeltaTime, 0.0f);
    EXPECT_TRUE(Near3(r.m_Velocity, float3{}, 0.0f));
    EXPECT_TRUE(Near3(r.m_AngularVelocity, float3{}, 0.0f));
    EXPECT_TRUE(NearX(r.m_LeftFootDeltaX, xform{}, 0.0f));
    EXPECT_EQ(r.m_LeftFootSpeedT, 0.0f);

    // A zero speed makes no step either.
    EvaluateClipRootMotion(clip.Constant(), Step(0.25f, 0.5f, 0.0f), prev.data(), cur.data(), r, true,
                           nullptr);
    EXPECT_EQ(r.m_DeltaTime, 0.0f);
    EXPECT_TRUE(Near3(r.m_Velocity, float3{}, 0.0f));
}

TEST(VovorazClipRootMotion, FeetMoveInTheirOwnPreviousFrame)
{
    TestClip clip({kLeftFootTX, kRightFootTX});
    const auto prev = clip.Sample({{kLeftFootTX, 0.25f}, {kRightFootTX, -0.5f}});
    const auto cur = clip.Sample({{kLeftFootTX, 0.75f}, {kRightFootTX, -0.5f}});
    RootMotionResult r;
    // The left foot covers 0.5 in 0.5, a speed of 1. The right foot has equal samples and must
    // stay at 0, which shows that the feet are measured separately.
    EvaluateClipRootMotion(clip.Constant(), Step(0.0f, 0.5f), prev.data(), cur.data(), r, true, nullptr);
    EXPECT_TRUE(Near3(r.m_LeftFootDeltaX.t, {0.5f, 0, 0, 0}));
    EXPECT_NEAR(r.m_LeftFootSpeedT, 1.0f, 1e-5f);
    EXPECT_NEAR(r.m_RightFootSpeedT, 0.0f, 1e-6f);
    EXPECT_TRUE(Near3(r.m_LeftFootX.t, {0.75f, 0, 0, 0}));
}

TEST(VovorazClipRootMotion, LoopBlendSpreadsTheMismatchAndANegativeTimeWraps)
{
    auto clip = StraightMotion();
    ClipMuscleConstant& constant = clip->Constant();
    constant.m_LoopTime = true;
    constant.m_LoopBlend = true;
    // The body's end is one unit along x from its start, relative to the motion at both ends.
    constant.m_StartX = xform{};
    // The motion ends at (1, 0, 2), so the body ends at (2, 0, 2) - (1, 0, 2) = (1, 0, 0) relative
    // to it, against 0 at the start. That difference is the mismatch to spread.
    constant.m_StopX = MakeX({2, 0, 2, 0}, {0, 0, 0, 1});
    const auto values = clip->Sample({});
    struct Case
    {
        float time, u;
    };
    // u is the time wrapped into the cycle: -0.25 becomes 0.75 and 1.5 becomes 0.5. The samples
    // are all 0, so the body shows nothing but the correction, -u times the mismatch.
    for (const Case& c : {Case{0.25f, 0.25f}, Case{-0.25f, 0.75f}, Case{1.5f, 0.5f}})
    {
        RootMotionResult r;
        EvaluateClipRootMotion(constant, Step(0.0f, c.time), values.data(), values.data(), r, false, nullptr);
        EXPECT_TRUE(Near3(r.m_BodyX.t, {-c.u, 0, 0, 0})) << c.time;
    }
}

TEST(VovorazClipRootMotion, TanInterpOfAHalfTurnIsFinite)
{
    // A half turn has w = 0, where the tangent of the half angle is infinite. The translation is
    // still scaled linearly, from 2 to 1.
    const xform m = MakeX({2, 0, 0, 0}, {0, 1, 0, 0});
    const xform half = TanInterp(m, 0.5f);
    EXPECT_TRUE(Near3(half.t, {1, 0, 0, 0}));
    EXPECT_TRUE(std::isfinite(half.q.y) && std::isfinite(half.q.w));
    const xform quarter = TanInterp(MakeX({0, 0, 0, 0}, AxisAngle(0, 0, 1, 1.0f)), 0.5f);
    // The tangent of the half angle is scaled, not the angle: 0.5 * tan(0.5) is about 0.273, a
    // turn of about 0.533 rad where a slerp would give 0.5.
    EXPECT_TRUE(Near4(quarter.q, QuatNormalize({0, 0, 0.5f * std::tan(0.5f), 1})));
}

TEST(VovorazClipRootMotion, NothingToMoveLeavesTheResultReset)
{
    TestClip clip({kMuscleCurveMuscleStart});
    const auto values = clip.Sample({{kMuscleCurveMuscleStart, 0.5f}});
    RootMotionResult r;
    // Stale values are planted here and in references[1], so the test fails if the evaluator
    // returns early without resetting its outputs.
    r.m_DeltaTime = 3.0f;
    xform references[kReferenceCount];
    references[1].t.x = 9.0f;
    EvaluateClipRootMotion(clip.Constant(), Step(0.0f, 0.5f), values.data(), values.data(), r, false,
                           references);
    EXPECT_EQ(r.m_DeltaTime, 0.0f);
    EXPECT_TRUE(NearX(references[1], xform{}, 0.0f));
}

TEST(VovorazClipRootMotion, HostileTimesSpeedsAndValuesAreSurvived)
{
    // Every option on, a humanoid with motion-less root curves and feet; times, speeds and samples that
    // no clip should produce. Nothing may convert out of range or read out of bounds, and finite inputs
    // give finite outputs.
    TestClip clip({kRootTX, kRootTY, kRootTZ, kRootQX, kRootQY, kRootQW, kLeftFootTX, kRightFootTX});
    ClipMuscleConstant& constant = clip.Constant();
    // Switches on the looping, height, orientation and position options together, so that their
    // steps run on the same extreme values.
    constant.m_LoopTime = true;
    constant.m_LoopBlend = true;
    constant.m_HeightFromFeet = true;
    constant.m_KeepOriginalOrientation = true;
    constant.m_KeepOriginalPositionXZ = true;
    constant.m_OrientationOffsetY = 1e20f;
    constant.m_Mirror = true;
    constant.m_DeltaPose.m_GoalArray[0].m_X.q = float4{0, 1, 0, 0}; // a half turn: w = 0
    const float times[] = {0.0f, -0.0f, 0.5f, -2.5f, 1e30f, -1e30f, INFINITY, -INFINITY, NAN};
    const float speeds[] = {1.0f, -1.0f, 0.0f, -0.0f, 1e-30f, INFINITY, NAN};
    // The named rotation components are 0 and x defaults to 0, so the root rotation has no length
    // at all. A translation of 1e20 is finite, but its square is beyond the float range.
    const std::vector<float> finite = clip.Sample({{kRootTX, 1e20f}, {kRootQY, 0.0f}, {kRootQW, 0.0f}});
    const std::vector<float> hostile =
        clip.Sample({{kRootTX, NAN}, {kRootQX, INFINITY}, {kLeftFootTX, -INFINITY}});
    for (float time : times)
    {
        for (float previous : {0.25f, NAN})
        {
            for (float speed : speeds)
            {
                for (const std::vector<float>* values : {&finite, &hostile})
                {
                    ClipRootMotionInput input = Step(previous, time, speed);
                    input.m_AccumulateCycles = true;
                    input.m_CycleOffset = -1e25f;
                    RootMotionResult r;
                    xform references[kReferenceCount];
                    EvaluateClipRootMotion(constant, input, values->data(), values->data(), r, true,
                                           references);
                    HumanPose pose;
                    // Runs after EvaluateClipRootMotion because it takes that call's result as an
                    // input, so extreme values pass through both stages.
                    ClipEvaluateHumanPose(constant, input, values->data(), r, pose);
                    const bool finiteInputs = values == &finite && std::isfinite(time) &&
                                              std::isfinite(previous) && std::isfinite(speed);
                    // Times from 1e6 up are left out of the value checks, which keeps 0, -0, 0.5
                    // and -2.5. The checks look at rotations, as lengths squared from 1e20 may
                    // overflow.
                    if (finiteInputs && std::fabs(time) < 1e6f)
                    {
                        EXPECT_TRUE(std::isfinite(r.m_MotionX.q.w) && std::isfinite(r.m_BodyX.q.w))
                            << time << " " << speed;
                        EXPECT_TRUE(std::isfinite(pose.m_GoalArray[0].m_X.q.w)) << time << " " << speed;
                    }
                }
            }
        }
    }
}
