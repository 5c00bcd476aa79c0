/*
 * Checks curve evaluation against values worked out by hand, then the functions that edit, wrap,
 * bake, search and serialize curves. Evaluation keeps the last segment's bounds, index and
 * coefficients in a cache inside the curve, and a later time within those bounds is answered from
 * it without looking at the keys. That shared state is why tests call InvalidateCaches after
 * touching m_Curve directly, and why they look for a cache start of infinity after an edit. Many
 * cases also go through AnimationCurveEvaluateWithoutCache, which must agree with the cached path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Starts from CurveKeyInit so that the weights and weightedMode keep their defaults; only the
// slopes are overridden.
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k = CurveKeyInit(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// Keys are stored in the order given, with no sorting or checking, so callers list them by
// ascending time. This also lets a test build curves with NaN or infinite times, or with two keys
// at one time.
AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys, int pre = kCurveInfinityClamp,
                         int post = kCurveInfinityClamp)
{
    AnimationCurve curve;
    for (const Keyframe& k : keys)
        curve.m_Curve.push_back(k);
    curve.m_PreInfinity = pre;
    curve.m_PostInfinity = post;
    curve.InvalidateCaches();
    return curve;
}

// The straight line v = t between times 0 and 2.
AnimationCurve Line02(int pre, int post)
{
    return MakeCurve({Key(0, 0, 1, 1), Key(2, 2, 1, 1)}, pre, post);
}

template <class T>
dynamic_array<uint8_t> WriteStreamed(T& value)
{
    dynamic_array<uint8_t> bytes;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_TRUE(WriteValueToMemory(value, bytes));
    return bytes;
}

template <class T>
void ReadStreamed(const dynamic_array<uint8_t>& bytes, T& value)
{
    EXPECT_TRUE(ReadValueFromMemory(value, bytes));
}
} // namespace

TEST(AnimationCurve, NewKeysHaveZeroSlopesAndThirdWeights)
{
    const Keyframe k = CurveKeyInit(1.5f, 2.0f);
    uint32_t bits;
    std::memcpy(&bits, &k.inWeight, sizeof(bits));
    // These are the bits of the float nearest to 1/3. Comparing bits rejects a rounded constant
    // such as 0.3333, which a tolerance could let through.
    EXPECT_EQ(bits, 0x3EAAAAABu);
    EXPECT_EQ(k.outWeight, k.inWeight);
    EXPECT_EQ(k.inSlope, 0.0f);
    EXPECT_EQ(k.weightedMode, 0);
    const KeyframeQuaternion q = CurveKeyQuaternionInit(0.0f, Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(q.inSlope, Quaternionf(0, 0, 0, 0));
}

TEST(AnimationCurve, OneKeyGivesItsValueAndLeavesTheCacheInvalid)
{
    // One key spans no time, so repeat and ping-pong have no period to wrap by. The key's value
    // has to come back before any wrapping, for a NaN time too, and with no segment there is
    // nothing to cache.
    AnimationCurve curve = MakeCurve({Key(1, 7)}, kCurveInfinityRepeat, kCurveInfinityPingPong);
    for (float t : {-100.0f, 0.0f, 1.0f, 3.5f, kNaN})
    {
        EXPECT_EQ(AnimationCurveEvaluate(curve, t), 7.0f);
        EXPECT_EQ(AnimationCurveEvaluateClamp(curve, t), 7.0f);
    }
    EXPECT_EQ(curve.segmentCache.time, kInf);
    EXPECT_EQ(curve.clampSegmentCache.time, kInf);
}

TEST(AnimationCurve, SecondEvaluationInTheSegmentIsServedFromTheCache)
{
    AnimationCurve curve = MakeCurve({Key(0, 0, 1, 1), Key(1, 1, 1, 1)});
    EXPECT_FLOAT_EQ(AnimationCurveEvaluate(curve, 0.5f), 0.5f);
    EXPECT_EQ(curve.segmentCache.time, 0.0f);
    EXPECT_EQ(curve.segmentCache.timeEnd, 1.0f);
    EXPECT_EQ(curve.segmentCache.index, 0);
    // Keys changed behind the cache's back: a hit still answers with the old segment.
    curve.m_Curve[1].value = 100.0f;
    EXPECT_FLOAT_EQ(AnimationCurveEvaluate(curve, 0.6f), 0.6f);
    curve.InvalidateCaches();
    // After the reset the segment is rebuilt with an end value of 100: at 0.6 the Hermite weight
    // of the right key is 3 × 0.36 − 2 × 0.216 = 0.648, giving about 64.8. The stale cache would
    // still say 0.6.
    EXPECT_GT(AnimationCurveEvaluate(curve, 0.6f), 10.0f);
    // A caller's own cache leaves the curve's alone.
    AnimationCurveCache own;
    curve.InvalidateCaches();
    AnimationCurveEvaluate(curve, 0.25f, &own);
    EXPECT_EQ(own.index, 0);
    EXPECT_EQ(curve.segmentCache.time, kInf);
}

TEST(AnimationCurve, PlusInfinitySlopeHoldsTheLeftValue)
{
    AnimationCurve curve = MakeCurve({Key(0, 3, 0, kInf), Key(1, 9)});
    for (float t : {0.0f, 0.25f, 0.99f})
    {
        // Without this reset the later times would be answered from the segment cached at time 0,
        // and the step rule would be tested only once.
        curve.InvalidateCaches();
        EXPECT_EQ(AnimationCurveEvaluate(curve, t), 3.0f) << t;
        float uncached;
        AnimationCurveEvaluateWithoutCache(curve, t, uncached);
        EXPECT_EQ(uncached, 3.0f) << t;
    }
    // Minus infinity is not a step.
    AnimationCurve negative = MakeCurve({Key(0, 3, 0, -kInf), Key(1, 9)});
    // An infinite slope need not give a finite result, so the test only asks that the left value
    // is not held. A NaN passes too, as it is unequal to everything.
    EXPECT_NE(AnimationCurveEvaluate(negative, 0.5f), 3.0f);

    // Vector curves step per component, quaternion curves all at once.
    AnimationCurveVector3 v;
    KeyframeVector3 a = CurveKeyVector3Init(0, Vector3f(1, 1, 1));
    // Only x gets the infinite slope, so x holds 1 while y, with zero slopes, reaches the midpoint
    // of 1 and 3. In the quaternion below one infinite component is enough to hold all four, since
    // stepping some components and blending others would not give a meaningful rotation.
    a.outSlope = Vector3f(kInf, 0, 0);
    v.m_Curve.push_back(a);
    v.m_Curve.push_back(CurveKeyVector3Init(1, Vector3f(3, 3, 3)));
    const Vector3f mid =
        AnimationCurveEvaluateT(v, 0.5f, static_cast<AnimationCurveCacheTpl<Vector3f>*>(nullptr));
    EXPECT_EQ(mid.x, 1.0f);
    EXPECT_FLOAT_EQ(mid.y, 2.0f);
    AnimationCurveQuaternion q;
    KeyframeQuaternion qa = CurveKeyQuaternionInit(0, Quaternionf(0, 0, 0, 1));
    qa.outSlope = Quaternionf(0, kInf, 0, 0);
    q.m_Curve.push_back(qa);
    q.m_Curve.push_back(CurveKeyQuaternionInit(1, Quaternionf(1, 1, 1, 0)));
    Quaternionf qm;
    AnimationCurveQuaternionEvaluateClamp(q, 0.5f, nullptr, qm);
    EXPECT_EQ(qm, Quaternionf(0, 0, 0, 1));
}

TEST(AnimationCurve, WrapModesOutsideTheKeys)
{
    struct Case
    {
        int pre, post;
        float time, expected;
    };
    // The line has period 2 and value equal to time, so each expected value is the wrapped time.
    // Repeat takes 5 to 5 − 2 × 2 = 1 and -0.5 to 1.5; ping-pong takes 3 to 2 − 1 = 1 and -0.5 to
    // 0.5. The default mode is expected to act as repeat: at 5 both modes give 1, but at -0.5 only
    // repeat gives 1.5.
    const Case cases[] = {
        {kCurveInfinityClamp, kCurveInfinityClamp, 2.0f, 2.0f},
        {kCurveInfinityClamp, kCurveInfinityClamp, 7.0f, 2.0f},
        {kCurveInfinityClamp, kCurveInfinityRepeat, 5.0f, 1.0f},
        {kCurveInfinityClamp, kCurveInfinityPingPong, 3.0f, 1.0f},
        {kCurveInfinityClamp, kCurveInfinityPingPong, 5.0f, 1.0f},
        {kCurveInfinityClamp, kCurveInfinityDefault, 5.0f, 1.0f},
        {kCurveInfinityClamp, kCurveInfinityClamp, -5.0f, 0.0f},
        {kCurveInfinityRepeat, kCurveInfinityClamp, -3.0f, 1.0f},
        {kCurveInfinityRepeat, kCurveInfinityClamp, -0.5f, 1.5f},
        {kCurveInfinityPingPong, kCurveInfinityClamp, -0.5f, 0.5f},
        {kCurveInfinityPingPong, kCurveInfinityClamp, -3.0f, 1.0f},
        {kCurveInfinityDefault, kCurveInfinityClamp, -0.5f, 1.5f},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = Line02(c.pre, c.post);
        EXPECT_NEAR(AnimationCurveEvaluate(curve, c.time), c.expected, 1e-5f)
            << "pre " << c.pre << " post " << c.post << " t " << c.time;
        float uncached;
        AnimationCurveEvaluateWithoutCache(curve, c.time, uncached);
        EXPECT_NEAR(uncached, c.expected, 1e-5f) << "uncached t " << c.time;
    }
}

TEST(AnimationCurve, ClampedPreSideCacheReachesAThousandUnitsBack)
{
    AnimationCurve curve = Line02(kCurveInfinityClamp, kCurveInfinityClamp);
    EXPECT_EQ(AnimationCurveEvaluate(curve, -5.0f), 0.0f);
    // In front of the first key a clamped curve caches a constant stretch that starts 1000 before
    // the requested time, here -5 − 1000, and ends at the first key. Past the last key the stretch
    // has no end, and a time equal to the last key already counts as past it.
    EXPECT_EQ(curve.segmentCache.time, -1005.0f);
    EXPECT_EQ(curve.segmentCache.timeEnd, 0.0f);
    EXPECT_EQ(AnimationCurveEvaluate(curve, 2.0f), 2.0f);
    EXPECT_EQ(curve.segmentCache.timeEnd, kInf);
    // Clamped evaluation ignores the modes.
    AnimationCurve repeating = Line02(kCurveInfinityRepeat, kCurveInfinityRepeat);
    EXPECT_EQ(AnimationCurveEvaluateClamp(repeating, 5.0f), 2.0f);
    EXPECT_EQ(AnimationCurveEvaluateClamp(repeating, -5.0f), 0.0f);
}

TEST(AnimationCurve, KeysSharingOneTimeRepeatToAFiniteValue)
{
    for (int mode : {kCurveInfinityRepeat, kCurveInfinityPingPong, kCurveInfinityDefault})
    {
        // Both keys lie at time 1, so the period is 0 and a plain wrap would divide by zero. The
        // huge times cover overflow in the same step. Which of the two values comes back is left
        // open; it only has to be finite.
        AnimationCurve curve = MakeCurve({Key(1, 3), Key(1, 5)}, mode, mode);
        for (float t : {4.0f, -4.0f, 1e30f, -1e30f})
        {
            curve.InvalidateCaches();
            EXPECT_TRUE(std::isfinite(AnimationCurveEvaluate(curve, t))) << mode << " t " << t;
            float uncached;
            AnimationCurveEvaluateWithoutCache(curve, t, uncached);
            EXPECT_TRUE(std::isfinite(uncached)) << mode << " t " << t;
        }
    }
}

TEST(AnimationCurve, EmptyAndNonFiniteCurvesEvaluateToZero)
{
    AnimationCurve empty;
    EXPECT_EQ(AnimationCurveEvaluate(empty, 1.0f), 0.0f);
    EXPECT_EQ(AnimationCurveEvaluateClamp(empty, 1.0f), 0.0f);
    // Starts at 5 so that the zero must have been written by the call and not left over.
    float uncached = 5.0f;
    AnimationCurveEvaluateWithoutCache(empty, 1.0f, uncached);
    EXPECT_EQ(uncached, 0.0f);
    AnimationCurveVector3 emptyVector;
    Vector3f v(1, 1, 1);
    AnimationCurveVector3EvaluateClamp(emptyVector, 0.0f, nullptr, v);
    EXPECT_EQ(v, Vector3f::zero());

    // One unusable end time is enough to give 0 for the whole curve, even at 0.5, which lies
    // between the keys.
    AnimationCurve infinite = MakeCurve({Key(0, 1), Key(kInf, 2)});
    EXPECT_EQ(AnimationCurveEvaluate(infinite, 0.5f), 0.0f);
    AnimationCurve nanEnd = MakeCurve({Key(kNaN, 1), Key(1, 2)});
    EXPECT_EQ(AnimationCurveEvaluate(nanEnd, 0.5f), 0.0f);
    float first, last;
    AnimationCurveGetRange(empty, first, last);
    // The empty range is reversed, from plus to minus infinity, so taking the minimum and maximum
    // with another range yields that other range unchanged.
    EXPECT_EQ(first, kInf);
    EXPECT_EQ(last, -kInf);
}

TEST(AnimationCurve, NaNTimeNeverHitsTheCache)
{
    AnimationCurve curve = Line02(kCurveInfinityClamp, kCurveInfinityClamp);
    AnimationCurveEvaluate(curve, 1.0f);
    // The bounds are opened to cover every number. Comparisons with NaN are false, so a hit test
    // of the form start <= t && t < end still misses; one written as the negation of "outside"
    // would hit.
    curve.segmentCache.time = -kInf;
    curve.segmentCache.timeEnd = kInf;
    curve.segmentCache.coeff[3] = 42.0f;
    EXPECT_NE(AnimationCurveEvaluate(curve, kNaN), 42.0f);
}

TEST(AnimationCurve, AddKeyRefusesEqualAndNaNTimes)
{
    AnimationCurve curve = MakeCurve({Key(0, 0), Key(2, 2)});
    // Fills both caches first, so the infinities below show that even a refused key drops them.
    AnimationCurveEvaluate(curve, 1.0f);
    AnimationCurveEvaluateClamp(curve, 1.0f);
    EXPECT_EQ(AnimationCurveAddKey(curve, Key(2, 9)), -1);
    EXPECT_EQ(curve.m_Curve.size(), 2u);
    EXPECT_EQ(curve.m_Curve[1].value, 2.0f);
    EXPECT_EQ(curve.segmentCache.time, kInf);
    EXPECT_EQ(curve.clampSegmentCache.time, kInf);
    EXPECT_EQ(AnimationCurveAddKey(curve, Key(kNaN, 9)), -1);
    EXPECT_EQ(curve.m_Curve.size(), 2u);
    // The result is the new key's index after insertion: 1 goes between 0 and 2, -1 then goes in
    // front, and 3 lands behind the four keys -1, 0, 1, 2 at index 4.
    EXPECT_EQ(AnimationCurveAddKey(curve, Key(1, 5)), 1);
    EXPECT_EQ(AnimationCurveAddKey(curve, Key(-1, 5)), 0);
    EXPECT_EQ(AnimationCurveAddKey(curve, Key(3, 5)), 4);
    for (size_t i = 1; i < curve.m_Curve.size(); ++i)
        EXPECT_LT(curve.m_Curve[i - 1].time, curve.m_Curve[i].time);

    AnimationCurve empty;
    // An empty curve has no key to compare with, so here even a NaN time is accepted. A curve can
    // therefore hold a NaN time, and evaluation has to cope with it.
    EXPECT_EQ(AnimationCurveAddKey(empty, Key(kNaN, 4)), 0);
    EXPECT_EQ(empty.m_Curve.size(), 1u);
}

TEST(AnimationCurve, WeightedThirdsMatchHermite)
{
    // With control points at 1/3 and 2/3 the Bezier time polynomial reduces to the parameter
    // itself, so solving for 0.3 must return 0.3.
    EXPECT_FLOAT_EQ(WeightedSegmentSolveT(0.3f, 1.0f / 3.0f, 2.0f / 3.0f), 0.3f);
    AnimationCurve hermite = MakeCurve({Key(0, 1, 0, 2), Key(2, 4, -1, 0)});
    AnimationCurve weighted = hermite;
    // Only the mode flags change; the weights are already thirds, so the weighted path should
    // reproduce the Hermite curve.
    weighted.m_Curve[0].weightedMode = kKeyframeWeightedOut;
    weighted.m_Curve[1].weightedMode = kKeyframeWeightedIn;
    // 0.125 is exact in binary, so the loop meets the end time 2 exactly instead of drifting past
    // it.
    for (float t = 0.0f; t <= 2.0f; t += 0.125f)
    {
        float a, b;
        AnimationCurveEvaluateWithoutCache(hermite, t, a);
        AnimationCurveEvaluateWithoutCache(weighted, t, b);
        EXPECT_NEAR(a, b, 1e-4f) << t;
        EXPECT_NEAR(AnimationCurveEvaluate(weighted, t), a, 1e-4f) << t;
    }
    // Weighted segments are never cached.
    weighted.InvalidateCaches();
    AnimationCurveEvaluate(weighted, 1.0f);
    EXPECT_EQ(weighted.segmentCache.time, kInf);
    EXPECT_TRUE(AnimationCurveHasWeightedKeys(weighted));
    EXPECT_FALSE(AnimationCurveHasWeightedKeys(hermite));
}

TEST(AnimationCurve, HeavyWeightsBendTheSegment)
{
    // Outgoing weight near 1 keeps the value near the start for longer than Hermite does.
    AnimationCurve curve = MakeCurve({Key(0, 0, 0, 0), Key(1, 1, 0, 0)});
    curve.m_Curve[0].weightedMode = kKeyframeWeightedOut;
    // Hermite with zero slopes gives 3 × 0.09 − 2 × 0.027 = 0.216 at 0.3. With the first control
    // point moved to time 0.9 the Bezier parameter there is only about 0.13, and the value about
    // 0.05.
    curve.m_Curve[0].outWeight = 0.9f;
    float weighted, hermite;
    AnimationCurveEvaluateWithoutCache(curve, 0.3f, weighted);
    curve.m_Curve[0].weightedMode = 0;
    AnimationCurveEvaluateWithoutCache(curve, 0.3f, hermite);
    EXPECT_LT(weighted, hermite);
    EXPECT_GE(weighted, 0.0f);
}

TEST(AnimationCurve, ManagedWrapModeReadBack)
{
    struct Case
    {
        int in, stored, out;
    };
    // The round trip loses information: 1 is stored as 2 and read back as 8, while 0, 2 and 4
    // survive. Modes the setter does not know, here 3, 5 and -1, are treated like 1.
    const Case cases[] = {{0, 3, 0}, {1, 2, 8}, {2, 1, 2}, {3, 2, 8}, {4, 0, 4}, {5, 2, 8}, {-1, 2, 8}};
    for (const Case& c : cases)
    {
        AnimationCurve curve = Line02(kCurveInfinityClamp, kCurveInfinityClamp);
        AnimationCurveEvaluate(curve, 1.0f);
        AnimationCurveSetPreWrapMode(curve, c.in);
        AnimationCurveSetPostWrapMode(curve, c.in);
        EXPECT_EQ(curve.m_PreInfinity, c.stored) << c.in;
        EXPECT_EQ(curve.m_PostInfinity, c.stored) << c.in;
        EXPECT_EQ(AnimationCurveGetPreWrapMode(curve), c.out) << c.in;
        EXPECT_EQ(AnimationCurveGetPostWrapMode(curve), c.out) << c.in;
        EXPECT_EQ(curve.segmentCache.time, kInf);
    }
    AnimationCurve odd;
    // A stored number outside the known modes, as damaged data might hold, also reads back as 8.
    odd.m_PostInfinity = 77;
    EXPECT_EQ(AnimationCurveGetPostWrapMode(odd), 8);
}

TEST(AnimationCurve, StaleHintAfterRemovingKeysStaysInBounds)
{
    // The last two keys have finite times but a NaN and an infinite value, so removal must look at
    // values as well as times. Three keys remain.
    AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 1), Key(2, 2), Key(3, kNaN), Key(4, kInf)});
    AnimationCurveEvaluate(curve, 2.5f);
    EXPECT_EQ(curve.segmentCache.index, 2);
    AnimationCurveRemoveInvalidKeys(curve);
    ASSERT_EQ(curve.m_Curve.size(), 3u);
    curve.segmentCache.index = 40; // a hint from a longer key array
    // Results that no search can return, so a call that leaves them unset is noticed.
    int lhs = -5, rhs = -5;
    AnimationCurveFindIndex(curve, curve.segmentCache, 1.5f, lhs, rhs);
    EXPECT_EQ(lhs, 1);
    EXPECT_EQ(rhs, 2);
    // At the last key there is no right neighbour, so rhs stays on the last index instead of going
    // one past the end.
    AnimationCurveFindIndex(curve, curve.segmentCache, 2.0f, lhs, rhs);
    EXPECT_EQ(lhs, 2);
    EXPECT_EQ(rhs, 2);
}

TEST(AnimationCurve, SetKeysSortsAndPutsNaNTimesLast)
{
    // NaN compares false both ways, which breaks the ordering std::sort requires, so a plain
    // comparison of times would be undefined behaviour. Sending NaN times to the back restores a
    // valid order; which of the two NaN keys comes first is not checked.
    const Keyframe keys[] = {Key(3, 3), Key(kNaN, 9), Key(1, 1), Key(2, 2), Key(kNaN, 8), Key(0, 0)};
    AnimationCurve curve;
    ASSERT_TRUE(AnimationCurveSetKeys(curve, keys, std::size(keys)));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(curve.m_Curve[i].time, float(i));
    EXPECT_TRUE(std::isnan(curve.m_Curve[4].time));
    EXPECT_TRUE(std::isnan(curve.m_Curve[5].time));
    // A null pointer is refused when the count is not zero.
    EXPECT_FALSE(AnimationCurveSetKeys(curve, static_cast<const Keyframe*>(nullptr), 3));
}

TEST(AnimationCurve, TangentHelpers)
{
    AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 2), Key(3, 2)});
    AnimationCurveEvaluate(curve, 0.5f);
    AnimationCurveSmoothTangent(curve, 1, 0.0f);
    EXPECT_FLOAT_EQ(curve.m_Curve[1].inSlope, 1.0f); // mean of 2 and 0
    EXPECT_EQ(curve.segmentCache.time, kInf);
    AnimationCurveSmoothTangent(curve, 1, 1.0f);
    // The neighbouring slopes are (2 − 0) / 1 = 2 on the left and (2 − 2) / 2 = 0 on the right.
    // Weight 0 averages them to 1, and weight 1 takes the left one alone.
    EXPECT_FLOAT_EQ(curve.m_Curve[1].outSlope, 2.0f);
    AnimationCurveSmoothTangent(curve, 7, 0.0f); // refused
    AnimationCurveMakeLinear(curve);
    EXPECT_FLOAT_EQ(curve.m_Curve[0].outSlope, 2.0f);
    EXPECT_FLOAT_EQ(curve.m_Curve[1].inSlope, 2.0f);
    EXPECT_FLOAT_EQ(curve.m_Curve[1].outSlope, 0.0f);
    AnimationCurveScaleTime(curve, 2.0f);
    EXPECT_EQ(curve.m_Curve[2].time, 6.0f);
    // Stretching time by 2 must halve the slopes, 2 to 1, or the curve would change shape between
    // its keys.
    EXPECT_FLOAT_EQ(curve.m_Curve[0].outSlope, 1.0f);
}

TEST(AnimationCurve, BakeWeightedSegmentsIntoLinearRuns)
{
    AnimationCurve source = MakeCurve({Key(0, 0, 0, 0), Key(1, 1, 0, 0), Key(2, 5)});
    source.m_Curve[0].weightedMode = kKeyframeWeightedOut;
    source.m_Curve[0].outWeight = 0.8f;
    AnimationCurve destination;
    // The rate is in samples per unit of time: 4 puts keys 0.25 apart in the weighted segment from
    // 0 to 1, while the plain segment from 1 to 2 is copied without being sampled.
    ASSERT_TRUE(AnimationCurveBakeWeightedSegments(source, destination, 4.0f));
    // Keys 0, 0.25, 0.5, 0.75, 1, then the unweighted segment's right key.
    ASSERT_EQ(destination.m_Curve.size(), 6u);
    for (size_t i = 1; i < 4; ++i)
    {
        float expected;
        AnimationCurveEvaluateWithoutCache(source, destination.m_Curve[i].time, expected);
        EXPECT_FLOAT_EQ(destination.m_Curve[i].value, expected);
        EXPECT_EQ(destination.m_Curve[i].weightedMode, 0);
    }
    EXPECT_FALSE(AnimationCurveHasWeightedKeys(destination));
    EXPECT_EQ(destination.m_Curve[5].time, 2.0f);

    AnimationCurve plain = MakeCurve({Key(0, 0), Key(1, 1)});
    AnimationCurve untouched;
    // With nothing weighted the function returns false and leaves the destination alone, so a
    // caller has to go on using the source.
    EXPECT_FALSE(AnimationCurveBakeWeightedSegments(plain, untouched, 30.0f));
    EXPECT_TRUE(untouched.m_Curve.empty());
    // An infinite rate would ask for endless samples and is refused.
    EXPECT_FALSE(AnimationCurveBakeWeightedSegments(source, destination, kInf));
}

TEST(AnimationCurve, StreamedFormRoundTripsAndResetsCaches)
{
    AnimationCurve curve =
        MakeCurve({Key(0, 1, 2, 3), Key(1, 4, 5, 6)}, kCurveInfinityRepeat, kCurveInfinityPingPong);
    curve.m_Curve[1].weightedMode = 3;
    curve.m_RotationOrder = 1;
    dynamic_array<uint8_t> bytes = WriteStreamed(curve);
    // A 4-byte key count, then seven 4-byte fields for each key, then the two wrap modes and the
    // rotation order.
    ASSERT_EQ(bytes.size(), 4u + 2 * 28u + 12u);
    int32_t count;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(count, 2);

    AnimationCurve read;
    AnimationCurveEvaluate(read, 0.0f);
    // Forces a cache that looks filled, so the infinity expected after the read proves that
    // reading resets it.
    read.segmentCache.time = -kInf;
    ReadStreamed(bytes, read);
    ASSERT_EQ(read.m_Curve.size(), 2u);
    EXPECT_EQ(read.m_Curve[1].outSlope, 6.0f);
    EXPECT_EQ(read.m_Curve[1].weightedMode, 3);
    EXPECT_EQ(read.m_PreInfinity, kCurveInfinityRepeat);
    EXPECT_EQ(read.m_PostInfinity, kCurveInfinityPingPong);
    EXPECT_EQ(read.m_RotationOrder, 1);
    EXPECT_EQ(read.segmentCache.time, kInf);

    AnimationCurveQuaternion q;
    q.m_Curve.push_back(CurveKeyQuaternionInit(0, Quaternionf(0, 0, 0, 1)));
    EXPECT_EQ(WriteStreamed(q).size(), 4u + 22 * 4u + 12u);
}

TEST(AnimationCurve, TypeTreeLayout)
{
    AnimationCurve curve;
    TypeTree tree;
    BuildTypeTreeOf(curve, "Base", tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "AnimationCurve");
    EXPECT_EQ(root.GetNode().m_Version, 2);
    TypeTreeIterator keys = root.FindChild("m_Curve");
    ASSERT_FALSE(keys.IsNull());
    EXPECT_STREQ(keys.Type(), "vector");
    EXPECT_EQ(keys.GetNode().m_MetaFlag & 0x1u, 0x1u);
    TypeTreeIterator array = keys.FindChild("Array");
    ASSERT_FALSE(array.IsNull());
    EXPECT_NE(array.GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    TypeTreeIterator element = array.FindChild("data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "Keyframe");
    EXPECT_EQ(element.GetNode().m_Version, 3);
    std::string names;
    for (TypeTreeIterator it = element.FirstChild(); !it.IsNull(); it = it.Next())
        names += std::string(it.Name()) + ":" + it.Type() + " ";
    // Names, types and order describe the stored form of a key. Reordering or renaming a field
    // changes that form, which data already written depends on.
    EXPECT_EQ(names, "time:float value:float inSlope:float outSlope:float weightedMode:int inWeight:float "
                     "outWeight:float ");
    for (const char* name : {"m_PreInfinity", "m_PostInfinity", "m_RotationOrder"})
    {
        TypeTreeIterator it = root.FindChild(name);
        ASSERT_FALSE(it.IsNull()) << name;
        EXPECT_STREQ(it.Type(), "int");
        EXPECT_EQ(it.GetNode().m_MetaFlag & 0x1u, 0x1u);
    }
}

namespace
{
// A key as stored before tangent weights existed.
struct KeyframeWithoutWeights
{
    float time = 0.0f, value = 0.0f, inSlope = 0.0f, outSlope = 0.0f;
    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // One below the version 3 that the current key reports, which marks the layout without
        // weights.
        transfer.SetVersion(2);
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

// Mirrors the curve around those keys. It also lacks m_RotationOrder, and its two wrap modes
// differ from each other so that a swap while reading would show.
struct CurveWithoutWeights
{
    dynamic_array<KeyframeWithoutWeights> m_Curve;
    int32_t m_PreInfinity = kCurveInfinityRepeat;
    int32_t m_PostInfinity = kCurveInfinityPingPong;
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve");
        transfer.Align();
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};
} // namespace

TEST(AnimationCurve, CheckedReadOfKeysWithoutWeights)
{
    CurveWithoutWeights stored;
    stored.m_Curve.resize(2);
    stored.m_Curve[0] = {0.0f, 1.0f, 0.5f, 0.5f};
    stored.m_Curve[1] = {2.0f, 3.0f, 0.25f, 0.25f};
    // Bytes and tree come from the same object, because the reader relies on the tree to find the
    // fields in the bytes.
    dynamic_array<uint8_t> bytes = WriteStreamed(stored);
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);

    AnimationCurve curve;
    // Set before the read to a value that the stored data cannot supply, so the check at the end
    // can tell a kept field from a reset one.
    curve.m_RotationOrder = 1;
    AnimationCurveEvaluate(curve, 0.0f);
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, static_cast<int64_t>(bytes.size()), 0, kMemTempAlloc);
    reader.Transfer(curve, "Base");
    ASSERT_EQ(curve.m_Curve.size(), 2u);
    EXPECT_EQ(curve.m_Curve[1].value, 3.0f);
    EXPECT_EQ(curve.m_Curve[1].inSlope, 0.25f);
    EXPECT_EQ(curve.m_Curve[1].inWeight, kCurveDefaultWeight);
    EXPECT_EQ(curve.m_Curve[1].weightedMode, 0);
    EXPECT_EQ(curve.m_PreInfinity, kCurveInfinityRepeat);
    EXPECT_EQ(curve.m_PostInfinity, kCurveInfinityPingPong);
    EXPECT_EQ(curve.m_RotationOrder, 1) << "a field that is not stored keeps its value";
    EXPECT_EQ(curve.segmentCache.time, kInf);
}

TEST(AnimationCurve, SearchWithoutHintFindsTheUpperBound)
{
    AnimationCurve curve =
        MakeCurve({Key(0, 0), Key(1, 0), Key(1, 0), Key(2, 0), Key(5, 0), Key(5, 0), Key(9, 0)});
    AnimationCurveCache noHint;
    // A negative index means there is no hint, so the whole key array is searched.
    noHint.index = -1;
    for (float t = 0.0f; t <= 9.0f; t += 0.25f)
    {
        int p = 0;
        // A plain linear count of keys at or before t serves as the reference. At t = 1 it gives p
        // = 3, so lhs is 2, the later of the two equal keys, and rhs is 3. At t = 9 p is 7, and
        // rhs is held at the last index, 6.
        while (p < 7 && curve.m_Curve[p].time <= t)
            ++p;
        int lhs, rhs;
        AnimationCurveFindIndex(curve, noHint, t, lhs, rhs);
        EXPECT_EQ(lhs, p - 1) << t;
        EXPECT_EQ(rhs, std::min(p, 6)) << t;
    }
}
