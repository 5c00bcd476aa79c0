/*
 * Evaluates, edits and bakes keyframe curves of floats, vectors and quaternions, handling a value
 * as a row of floats. Evaluation first tries a cached cubic; on a miss it brings the time into the
 * key range, finds the segment and refills the cache, or computes directly if the segment is
 * weighted. The searches need keys sorted by time. A cache does not notice edits, so changed keys
 * call for InvalidateCaches before the next evaluation. Evaluating writes to the cache in use;
 * with a cache passed by the caller the curve itself is just read.
 */
#include "Runtime/Math/AnimationCurve.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Shortest segment the cache polynomial divides by.
constexpr float kMinSegmentDuration = 0.0001f;
// How far before the first key a clamped pre-side cache reaches.
constexpr float kClampPreCacheSpan = 1000.0f;
// Neighbouring segments tried from the hint before the binary search.
constexpr int kHintSearchSteps = 3;
// A leading coefficient no larger than this counts as zero in the weighted solver, which then
// solves an equation of lower degree.
constexpr float kSolveEpsilon = 0.001f;
// Gaps between keys no longer than this add a slope of 0 when tangents are smoothed, which avoids
// dividing by almost nothing.
constexpr float kSmoothSegmentEpsilon = 0.00001f;

// Views a value as an array of floats. T has to consist of kCurveComponentCount<T> floats in a
// row, with nothing before or between them.
template <class T>
float* Comp(T& v)
{
    return reinterpret_cast<float*>(&v);
}
template <class T>
const float* Comp(const T& v)
{
    return reinterpret_cast<const float*>(&v);
}

// A quaternion is held as a whole when one component steps: mixing held and interpolated
// components would give a rotation that belongs to neither key.
template <class T>
inline constexpr bool kStepsAllComponents = std::is_same_v<T, Quaternionf>;

bool IsFiniteTime(float t)
{
    return std::isfinite(t);
}

// Evaluates the cubic by Horner's rule with d measured from cache.time, not from zero. At d = 0
// the result is coeff[3], the value at the start of the segment.
template <class T>
T CachePolynomial(const AnimationCurveCacheTpl<T>& cache, float t)
{
    const float d = t - cache.time;
    T out;
    for (int i = 0; i < kCurveComponentCount<T>; ++i)
        Comp(out)[i] =
            ((Comp(cache.coeff[0])[i] * d + Comp(cache.coeff[1])[i]) * d + Comp(cache.coeff[2])[i]) * d +
            Comp(cache.coeff[3])[i];
    return out;
}

// Looks at the two sides that face the segment: the out side of the left key and the in side of
// the right one. The other flags of these keys belong to the neighbouring segments.
template <class T>
bool IsWeightedSegment(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    return (lhs.weightedMode & kKeyframeWeightedOut) != 0 || (rhs.weightedMode & kKeyframeWeightedIn) != 0;
}

// The stepped rule: a +inf slope leaving lhs or arriving at rhs holds lhs's value.
template <class T>
void ApplyStep(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& value)
{
    // Plus infinity alone marks a step. A slope of minus infinity passes through the normal
    // arithmetic.
    constexpr float inf = __builtin_inff();
    if constexpr (kStepsAllComponents<T>)
    {
        for (int i = 0; i < kCurveComponentCount<T>; ++i)
            if (Comp(lhs.outSlope)[i] == inf || Comp(rhs.inSlope)[i] == inf)
            {
                value = lhs.value;
                return;
            }
    }
    else
    {
        for (int i = 0; i < kCurveComponentCount<T>; ++i)
            if (Comp(lhs.outSlope)[i] == inf || Comp(rhs.inSlope)[i] == inf)
                Comp(value)[i] = Comp(lhs.value)[i];
    }
}

// Makes the cache answer one value over [begin, end) through the normal polynomial path. The index
// is left as it was, so the next segment search still has its hint.
template <class T>
void SetConstantCache(AnimationCurveCacheTpl<T>& cache, float begin, float end, const T& value)
{
    cache.time = begin;
    cache.timeEnd = end;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = CurveSplat<T>(0.0f);
    cache.coeff[3] = value;
}

// b + (t − b) − r·floor((t − b)/r). A zero, negative or non-finite range (keys sharing one time)
// would divide by zero: such a curve repeats its first key.
float RepeatTime(float t, float begin, float range)
{
    // Written with a negation so that a NaN range is caught too.
    if (!(range > 0.0f) || !std::isfinite(range))
        return begin;
    // With begin 1 and range 2, t = 6.5 gives x = 5.5, floor(2.75) = 2 and a result of 1 + 5.5 - 4
    // = 2.5. Since floor rounds down, times before the first key work as well: t = 0.5 gives x =
    // -0.5, floor -1 and again 2.5.
    const float x = t - begin;
    const float w = begin + (x - range * std::floor(x / range));
    // An infinite or NaN t ends up as NaN here and falls back to the first key's time.
    return std::isfinite(w) ? w : begin;
}

float PingPongTime(float t, float begin, float range)
{
    // Tests the doubled range, because that is the length of a full cycle and could overflow where
    // the range itself does not.
    if (!(range > 0.0f) || !std::isfinite(range * 2.0f))
        return begin;
    // x is the place within one cycle there and back. With begin 1 and range 2, t = 4 gives x = 3
    // and w = 1 + 2 - |3 - 2| = 2: one unit past the end at 3 is one unit back from it.
    const float x = (t - begin) - 2.0f * range * std::floor((t - begin) / (2.0f * range));
    const float w = begin + range - std::fabs(x - range);
    return std::isfinite(w) ? w : begin;
}

// Cubic Hermite interpolation with u running from 0 to 1 over the segment. The slopes are per unit
// of time, so they are multiplied by dx to match u.
float HermiteComponent(float u, float dx, float v0, float m0, float v1, float m1)
{
    float g0 = dx * m0;
    float g1 = dx * m1;
    // An infinite slope times a zero dx would be NaN. With both tangents zero and u = 0 the result
    // is exactly v0.
    if (dx == 0.0f)
        g0 = g1 = 0.0f;
    const float u2 = u * u;
    const float u3 = u2 * u;
    return (2.0f * u3 - 3.0f * u2 + 1.0f) * v0 + (u3 - 2.0f * u2 + u) * g0 + (3.0f * u2 - 2.0f * u3) * v1 +
           (u3 - u2) * g1;
}

// Treats the segment as a cubic Bezier curve whose inner control points lie at the fractions w0
// and 1 - w1 of its time span. It solves the time equation for the curve parameter s, then
// evaluates the value at s. With both weights at one third, s equals u apart from rounding.
float WeightedComponent(float t, float t0, float t1, float v0, float m0, float w0, float v1, float m1,
                        float w1)
{
    const float dx = t1 - t0;
    if (dx == 0.0f)
        return v0;
    const float u = (t - t0) / dx;
    // The inner points lie on the tangents of the two keys. From time 0 to 2, with v0 = 0, slope 1
    // and weight 0.5, the first lies at time 1 with value 0 + 0.5 * 2 * 1 = 1.
    const float y1 = v0 + w0 * dx * m0;
    const float y2 = v1 - w1 * dx * m1;
    const float s = WeightedSegmentSolveT(u, w0, 1.0f - w1);
    const float r = 1.0f - s;
    return r * r * r * v0 + 3.0f * s * r * r * y1 + 3.0f * s * s * r * y2 + s * s * s * v1;
}

template <class T>
void EvaluateSegment(const KeyframeTpl<T>& l, const KeyframeTpl<T>& r, float t, T& out)
{
    const float dx = r.time - l.time;
    if (IsWeightedSegment(l, r))
    {
        const bool outW = (l.weightedMode & kKeyframeWeightedOut) != 0;
        const bool inW = (r.weightedMode & kKeyframeWeightedIn) != 0;
        for (int i = 0; i < kCurveComponentCount<T>; ++i)
        {
            // A side without its flag takes the default weight, whatever weight is stored in the
            // key, so a segment weighted on one side can use the same solver.
            const float w0 = outW ? Comp(l.outWeight)[i] : kCurveDefaultWeight;
            const float w1 = inW ? Comp(r.inWeight)[i] : kCurveDefaultWeight;
            Comp(out)[i] = WeightedComponent(t, l.time, r.time, Comp(l.value)[i], Comp(l.outSlope)[i], w0,
                                             Comp(r.value)[i], Comp(r.inSlope)[i], w1);
        }
    }
    else
    {
        const float u = dx == 0.0f ? 0.0f : (t - l.time) / dx;
        for (int i = 0; i < kCurveComponentCount<T>; ++i)
            Comp(out)[i] = HermiteComponent(u, dx, Comp(l.value)[i], Comp(l.outSlope)[i], Comp(r.value)[i],
                                            Comp(r.inSlope)[i]);
    }
    // Has to come last: an infinite slope leaves infinite or NaN results in the interpolation, and
    // the step replaces them with the left key's value.
    ApplyStep(l, r, out);
}

// Finds the segment of w, fills the cache (or evaluates uncached for a weighted segment) and
// returns the value at t.
template <class T>
T FillAndEvaluate(AnimationCurveTpl<T>& curve, AnimationCurveCacheTpl<T>& cache, float t, float w)
{
    // t is the time asked for, w the same time brought into the key range.
    int lhs, rhs;
    AnimationCurveFindIndex(curve, cache, w, lhs, rhs);
    if (IsWeightedSegment(curve.m_Curve[lhs], curve.m_Curve[rhs]))
    {
        // A weighted segment is not a cubic in time, so it cannot go into the cache, whose old
        // contents stay. The function called here wraps t itself, which is why it gets t and not
        // w.
        T out;
        AnimationCurveEvaluateWithoutCache(curve, t, out);
        return out;
    }
    // The offset places the cached segment in the cycle of t. With keys at 0 and 2 and repeat, t =
    // 5 gives w = 1 and an offset of 4, so the segment is stored as 4 to 6 and the next times in
    // this cycle hit it.
    AnimationCurveFillSegmentCache(curve, cache, lhs, rhs, t - w);
    return CachePolynomial(cache, t);
}

// Takes the root of the magnitude through the logarithm and puts the sign back afterwards. Zero is
// handled first because its logarithm is minus infinity.
float CubeRoot(float x)
{
    if (x == 0.0f)
        return 0.0f;
    const double magnitude = std::exp(std::log(static_cast<double>(std::fabs(x))) / 3.0);
    return static_cast<float>(x < 0.0f ? -magnitude : magnitude);
}

// A NaN fails both comparisons, so the solver passes over roots that came out as NaN.
bool InUnitRange(float s)
{
    return s >= 0.0f && s <= 1.0f;
}

// Index of the first key whose time is greater than t (n when none is). Branch-free halving:
// random times would mispredict the branches of a plain binary search. Needs n >= 1; a NaN t
// gives 0.
template <class T>
int UpperBoundByTime(const KeyframeTpl<T>* keys, int n, float t)
{
    const KeyframeTpl<T>* base = keys;
    int length = n;
    // The answer stays between base and base + length. For times 0, 1, 2, 3, 4 and t = 2.5, base
    // moves to key 2 and stays there while length goes 5, 3, 2, 1; key 2 is not after t, so the
    // result is 3.
    while (length > 1)
    {
        const int half = length / 2;
        base = base[half].time <= t ? base + half : base;
        length -= half;
    }
    return static_cast<int>(base - keys) + (base->time <= t ? 1 : 0);
}

// Carries over time and value alone; slopes, weights and weighted mode are what the constructor
// gives them.
template <class T>
KeyframeTpl<T> PlainKey(const KeyframeTpl<T>& key)
{
    return KeyframeTpl<T>(key.time, key.value);
}
} // namespace

Keyframe CurveKeyInit(float time, float value)
{
    return Keyframe(time, value);
}
KeyframeVector3 CurveKeyVector3Init(float time, const Vector3f& value)
{
    return KeyframeVector3(time, value);
}
KeyframeQuaternion CurveKeyQuaternionInit(float time, const Quaternionf& value)
{
    return KeyframeQuaternion(time, value);
}

// Finds the keys on both sides of t, starting from the segment the cache was last filled with,
// since successive times tend to be close. It needs at least one key. lhs and rhs are the same key
// when t lies outside the keys or on the last one.
template <class T>
void AnimationCurveFindIndex(const AnimationCurveTpl<T>& curve, const AnimationCurveCacheTpl<T>& cache,
                             float t, int& lhs, int& rhs)
{
    const auto& keys = curve.m_Curve;
    const int n = static_cast<int>(keys.size());
    const int h = cache.index;
    // A hint from a cache filled for another key array may point anywhere: only use it in range.
    if (h >= 0 && h < n)
    {
        if (keys[h].time < t)
        {
            // Tries segments h, h + 1 and h + 2. Checking the right end is enough: the left key is
            // known to be before t at first, and later because the previous round found it not
            // after t.
            for (int i = 0; i < kHintSearchSteps; ++i)
            {
                const int j = h + i;
                if (j + 1 < n && keys[j + 1].time > t)
                {
                    lhs = j;
                    rhs = std::min(j + 1, n - 1);
                    return;
                }
            }
        }
        else
        {
            // Walks down to the nearest key that is not after t. The keys passed on the way are
            // later than t, so the key after j is the right end.
            for (int i = 0; i < kHintSearchSteps; ++i)
            {
                const int j = h - i;
                if (j >= 0 && keys[j].time <= t)
                {
                    lhs = j;
                    rhs = std::min(j + 1, n - 1);
                    return;
                }
            }
        }
    }
    // p is the first key after t. For p = 0 both results become key 0, for p = n both become the
    // last key, so the indices stay valid outside the key range.
    const int p = UpperBoundByTime(keys.data(), n, t);
    lhs = std::max(p - 1, 0);
    rhs = std::min(p, n - 1);
}

// Turns the Hermite segment into a cubic in time since the left key. With keys (0, 0) and (2, 4)
// and flat slopes, dx = 2 and dv = 4 give coefficients -1, 3, 0, 0; at d = 2 that is -8 + 12 = 4,
// the right key's value.
template <class T>
void AnimationCurveFillSegmentCache(const AnimationCurveTpl<T>& curve, AnimationCurveCacheTpl<T>& cache,
                                    int lhs, int rhs, float timeOffset)
{
    const KeyframeTpl<T>& l = curve.m_Curve[lhs];
    const KeyframeTpl<T>& r = curve.m_Curve[rhs];
    cache.time = l.time + timeOffset;
    // If lhs and rhs are one key the interval is empty, so no later time can hit this cache, and
    // at d = 0 the polynomial still returns the key's value.
    cache.timeEnd = r.time + timeOffset;
    cache.index = lhs;
    const float dx = std::max(r.time - l.time, kMinSegmentDuration);
    // One division per segment: the cubic coefficient takes the inverse cubed.
    const float inv = 1.0f / dx;
    const float invSq = inv * inv;
    for (int i = 0; i < kCurveComponentCount<T>; ++i)
    {
        const float dv = Comp(r.value)[i] - Comp(l.value)[i];
        const float m1 = Comp(l.outSlope)[i];
        const float m2 = Comp(r.inSlope)[i];
        Comp(cache.coeff[0])[i] = invSq * ((m1 + m2) * dx - 2.0f * dv) * inv;
        Comp(cache.coeff[1])[i] = invSq * (3.0f * dv - 2.0f * m1 * dx - m2 * dx);
        Comp(cache.coeff[2])[i] = m1;
        Comp(cache.coeff[3])[i] = Comp(l.value)[i];
    }
    // Comes after the coefficients are computed, because an infinite slope has just put infinite
    // or NaN values into them.
    constexpr float inf = __builtin_inff();
    bool anyStep = false;
    for (int i = 0; i < kCurveComponentCount<T>; ++i)
    {
        const bool step = Comp(l.outSlope)[i] == inf || Comp(r.inSlope)[i] == inf;
        anyStep = anyStep || step;
        if (step && !kStepsAllComponents<T>)
        {
            // coeff[3] already holds the left key's value, so clearing the other three leaves that
            // component constant.
            Comp(cache.coeff[0])[i] = Comp(cache.coeff[1])[i] = Comp(cache.coeff[2])[i] = 0.0f;
        }
    }
    // Holds the whole quaternion, and passes the cache's own interval back in so that it stays
    // that of the segment.
    if (anyStep && kStepsAllComponents<T>)
        SetConstantCache(cache, cache.time, cache.timeEnd, l.value);
}

// Maps a time into the range of the keys and needs at least one key. Times within the range, both
// ends included, come back unchanged. A NaN fails both comparisons and is treated like a time
// after the last key.
template <class T>
float AnimationCurveWrapTime(const AnimationCurveTpl<T>& curve, float t)
{
    const float b = curve.m_Curve[0].time;
    const float e = curve.m_Curve.back().time;
    int mode;
    if (t < b)
    {
        if (curve.m_PreInfinity == kCurveInfinityClamp)
            return b;
        mode = curve.m_PreInfinity;
    }
    else if (t <= e)
        return t;
    else
    {
        if (curve.m_PostInfinity == kCurveInfinityClamp)
            return e;
        mode = curve.m_PostInfinity;
    }
    if (mode == kCurveInfinityPingPong)
        return PingPongTime(t, b, e - b);
    // Reached with every mode other than clamp and ping-pong, so an unknown stored mode repeats.
    return RepeatTime(t, b, e - b);
}

// Changes nothing in the curve: of segmentCache it reads the index alone, as a starting point for
// the search. An empty curve gives zero in all components.
template <class T>
void AnimationCurveEvaluateWithoutCache(const AnimationCurveTpl<T>& curve, float t, T& out)
{
    const size_t n = curve.m_Curve.size();
    if (n == 0)
    {
        out = CurveSplat<T>(0.0f);
        return;
    }
    if (n == 1)
    {
        out = curve.m_Curve[0].value;
        return;
    }
    const float w = AnimationCurveWrapTime(curve, t);
    int lhs, rhs;
    AnimationCurveFindIndex(curve, curve.segmentCache, w, lhs, rhs);
    EvaluateSegment(curve.m_Curve[lhs], curve.m_Curve[rhs], w, out);
}

// Evaluates with the curve's infinity modes, through the caller's cache or, if that is null, the
// curve's own segmentCache.
template <class T>
T AnimationCurveEvaluateT(AnimationCurveTpl<T>& curve, float t, AnimationCurveCacheTpl<T>* cache)
{
    const size_t n = curve.m_Curve.size();
    if (n == 1)
        return curve.m_Curve[0].value;
    AnimationCurveCacheTpl<T>& c = cache != nullptr ? *cache : curve.segmentCache;
    // The interval is half open, so at its end the next segment takes over. At a stepped key this
    // is what makes the new value appear exactly at the key's time.
    if (c.time <= t && t < c.timeEnd)
        return CachePolynomial(c, t);
    // AnimationCurveSetKeys sorts NaN times to the end, so looking at the first and last key is
    // enough to find them.
    if (n == 0 || !IsFiniteTime(curve.m_Curve[0].time) || !IsFiniteTime(curve.m_Curve.back().time))
        return CurveSplat<T>(0.0f);
    const float b = curve.m_Curve[0].time;
    const float e = curve.m_Curve.back().time;
    const float r = e - b;
    if (t >= e)
    {
        // t = e counts as outside here: with keys from 0 to 2, t = 2 repeats to 0 and gives the
        // first key's value. The clamp catches a wrapped time that rounding has pushed just
        // outside the keys.
        if (curve.m_PostInfinity == kCurveInfinityRepeat)
            return FillAndEvaluate(curve, c, t, std::clamp(RepeatTime(t, b, r), b, e));
        if (curve.m_PostInfinity == kCurveInfinityClamp)
        {
            // With an infinite end, every later finite time hits the cache without another search.
            SetConstantCache(c, e, __builtin_inff(), curve.m_Curve.back().value);
            return c.coeff[3];
        }
    }
    else if (t < b)
    {
        if (curve.m_PreInfinity == kCurveInfinityRepeat)
            return FillAndEvaluate(curve, c, t, RepeatTime(t, b, r));
        if (curve.m_PreInfinity == kCurveInfinityClamp)
        {
            // Starts the cache well before t, so that a time running backwards keeps hitting it: t
            // = -5 fills it from -1005 up to the first key.
            SetConstantCache(c, t - kClampPreCacheSpan, b, curve.m_Curve[0].value);
            return c.coeff[3];
        }
    }
    else
        return FillAndEvaluate(curve, c, t, t);
    // Modes without a cached branch come here. Ping-pong runs segments backwards on every second
    // pass, which a cached segment that is merely shifted in time cannot express.
    T out;
    AnimationCurveEvaluateWithoutCache(curve, t, out);
    return out;
}

// Ignores the infinity modes and holds the first and last values outside the keys. It has its own
// cache in the curve because AnimationCurveEvaluateT may give other results for the same outside
// times. For that reason a caller should not hand one cache to both functions.
template <class T>
T AnimationCurveEvaluateClampT(AnimationCurveTpl<T>& curve, float t, AnimationCurveCacheTpl<T>* cache)
{
    const size_t n = curve.m_Curve.size();
    if (n == 0)
        return CurveSplat<T>(0.0f);
    if (n == 1)
        return curve.m_Curve[0].value;
    AnimationCurveCacheTpl<T>& c = cache != nullptr ? *cache : curve.clampSegmentCache;
    if (c.time <= t && t < c.timeEnd)
        return CachePolynomial(c, t);
    const float b = curve.m_Curve[0].time;
    const float e = curve.m_Curve.back().time;
    // t = e is not caught here; it goes to the segment search, which picks the last key for both
    // ends and so returns its value.
    if (t > e)
    {
        SetConstantCache(c, e, __builtin_inff(), curve.m_Curve.back().value);
        return c.coeff[3];
    }
    if (t < b)
    {
        SetConstantCache(c, t - kClampPreCacheSpan, b, curve.m_Curve[0].value);
        return c.coeff[3];
    }
    return FillAndEvaluate(curve, c, t, t);
}

// Finds s in 0 to 1 where a Bezier curve in time with control points 0, x1, x2, 1 reaches u, by
// solving a·s³ + b·s² + c·s = u directly. For x1 = x2 = 0.5 the coefficients are 1, -1.5 and 1.5,
// and u = 0.5 gives s = 0.5.
float WeightedSegmentSolveT(float u, float x1, float x2)
{
    const float a = 1.0f + 3.0f * x1 - 3.0f * x2;
    const float b = 3.0f * x2 - 6.0f * x1;
    const float c = 3.0f * x1;
    if (std::fabs(a) > kSolveEpsilon)
    {
        // Cardano's method: moving the origin to h removes the square term. The sign of d then
        // tells whether there are three real roots or one to compute.
        const float h = -b / (3.0f * a);
        const float q = c / (3.0f * a) - h * h;
        const float r = h * h * h + (c * b + 3.0f * a * u) / (6.0f * a * a);
        const float d = r * r + q * q * q;
        if (d < 0.0f)
        {
            const float theta = std::atan2(std::sqrt(-d), r);
            // d can be negative only if q is, so the square root gets a positive argument. The
            // three roots come from angles a third of a turn apart, and the first one between 0
            // and 1 is taken.
            const float rho = CubeRoot(std::sqrt(-q * q * q));
            const float candidates[3] = {h + 2.0f * rho * std::cos(theta / 3.0f),
                                         h + 2.0f * rho * std::cos(theta / 3.0f + 2.0943952f),
                                         h + 2.0f * rho * std::cos(theta / 3.0f - 2.0943952f)};
            for (float s : candidates)
                if (InUnitRange(s))
                    return s;
        }
        else
        {
            const float s = h + CubeRoot(r + std::sqrt(d)) + CubeRoot(r - std::sqrt(d));
            if (InUnitRange(s))
                return s;
        }
    }
    else if (std::fabs(b) > kSolveEpsilon)
    {
        // The cubic term has vanished, leaving b·s² + c·s - u = 0. A negative disc makes both
        // roots NaN, and the range check then refuses them.
        const float disc = c * c + 4.0f * b * u;
        const float s0 = (-c - std::sqrt(disc)) / (2.0f * b);
        if (InUnitRange(s0))
            return s0;
        const float s1 = (std::sqrt(disc) - c) / (2.0f * b);
        if (InUnitRange(s1))
            return s1;
    }
    else
        return std::fabs(c) > kSolveEpsilon ? u / c : 0.0f;
    // No root fell within 0 to 1, for example through rounding near an end, so the nearer end is
    // returned.
    return u < 0.5f ? 0.0f : 1.0f;
}

template <class T>
void AnimationCurveGetRangeT(const AnimationCurveTpl<T>& curve, float& first, float& last)
{
    if (curve.m_Curve.empty())
    {
        // An empty curve gives an inverted range. Merged with other ranges by minimum and maximum,
        // it leaves them unchanged.
        first = __builtin_inff();
        last = -__builtin_inff();
        return;
    }
    first = curve.m_Curve[0].time;
    last = curve.m_Curve.back().time;
}

// Inserts a key at its place in time order and returns its index: 1.5 added to keys at 0, 1 and 2
// gives 2. The result is -1 if a key with exactly this time exists, which then stays as it was, or
// if the insertion fails.
template <class T>
int AnimationCurveAddKeyT(AnimationCurveTpl<T>& curve, const KeyframeTpl<T>& key)
{
    curve.InvalidateCaches();
    auto& keys = curve.m_Curve;
    // NaN compares false with everything, so the search below could not place it among other keys.
    if (std::isnan(key.time) && !keys.empty())
        return -1;
    auto* at = std::lower_bound(keys.begin(), keys.end(), key.time,
                                [](const KeyframeTpl<T>& k, float time) { return k.time < time; });
    if (at != keys.end() && at->time == key.time)
        return -1;
    // Taken before the insertion, which may move the array and leave the old pointer invalid.
    const size_t index = static_cast<size_t>(at - keys.begin());
    if (keys.insert(at, key) == nullptr)
        return -1;
    return static_cast<int>(index);
}

// Replaces the keys and sorts them, so the caller may pass them in any order. Keys sharing one
// time are all kept, unlike in AnimationCurveAddKeyT, and std::sort does not promise which of them
// comes first. A null pointer is accepted when the count is 0.
template <class T>
bool AnimationCurveSetKeys(AnimationCurveTpl<T>& curve, const KeyframeTpl<T>* keys, size_t count)
{
    if (keys == nullptr && count != 0)
    {
        ErrorStringMsg("AnimationCurve keys are null but %zu keys were given", count);
        return false;
    }
    if (!curve.m_Curve.assign(keys, keys + count))
        return false;
    // NaN times would break the sort's ordering: they go last.
    std::sort(curve.m_Curve.begin(), curve.m_Curve.end(),
              [](const KeyframeTpl<T>& a, const KeyframeTpl<T>& b)
              {
                  // Two NaN times compare as equal, which std::sort needs for a consistent order.
                  if (std::isnan(a.time) || std::isnan(b.time))
                      return !std::isnan(a.time) && std::isnan(b.time);
                  return a.time < b.time;
              });
    curve.InvalidateCaches();
    return true;
}

// Drops keys whose time or value is not finite, moving the others forward in place and in order;
// kept is at most i, so no unread key is overwritten. Slopes are not tested, because an infinite
// slope is how a step is stored.
template <class T>
void AnimationCurveRemoveInvalidKeys(AnimationCurveTpl<T>& curve)
{
    auto& keys = curve.m_Curve;
    size_t kept = 0;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        bool valid = std::isfinite(keys[i].time);
        for (int c = 0; c < kCurveComponentCount<T>; ++c)
            valid = valid && std::isfinite(Comp(keys[i].value)[c]);
        if (valid)
            keys[kept++] = keys[i];
    }
    keys.resize(kept);
}

// A slope is value per time, so it shrinks as time stretches: between (0, 0) and (1, 4) it is 4,
// and with factor 2 the second key moves to time 2 and the slope becomes 2. The factor must be
// positive, since zero would divide the slopes by zero and a negative one would reverse the key
// order. Infinite slopes stay infinite, so steps survive.
template <class T>
void AnimationCurveScaleTime(AnimationCurveTpl<T>& curve, float factor)
{
    for (auto& key : curve.m_Curve)
    {
        key.time *= factor;
        for (int c = 0; c < kCurveComponentCount<T>; ++c)
        {
            Comp(key.inSlope)[c] /= factor;
            Comp(key.outSlope)[c] /= factor;
        }
    }
    curve.InvalidateCaches();
}

template <class T>
bool AnimationCurveHasWeightedKeys(const AnimationCurveTpl<T>& curve)
{
    // With fewer than two keys there is no segment for a weight to act on.
    if (curve.m_Curve.size() < 2)
        return false;
    // Any flag counts, even one on the outer side of the first or last key, so true does not prove
    // that some segment is evaluated as weighted.
    for (const auto& key : curve.m_Curve)
        if (key.weightedMode != 0)
            return true;
    return false;
}

// Gives both facing slopes the slope of the straight line between the keys, which makes the
// Hermite cubic that line: keys (1, 2) and (3, 6) get 4 / 2 = 2. The outer slopes and the weights
// of both keys stay as they are.
template <class T>
void AnimationCurveMakeSegmentLinear(AnimationCurveTpl<T>& curve, int index)
{
    auto& keys = curve.m_Curve;
    if (keys.size() < 2)
        return;
    // The index names the left key of the segment, so the last valid one is the number of keys
    // minus 2.
    if (index < 0 || static_cast<size_t>(index) + 1 >= keys.size())
    {
        ErrorStringMsg("AnimationCurve segment index %d is out of range (%zu keys)", index, keys.size());
        return;
    }
    KeyframeTpl<T>& l = keys[index];
    KeyframeTpl<T>& r = keys[index + 1];
    const float dt = r.time - l.time;
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
    {
        const float slope = (Comp(r.value)[c] - Comp(l.value)[c]) / dt;
        Comp(l.outSlope)[c] = slope;
        Comp(r.inSlope)[c] = slope;
    }
}

template <class T>
void AnimationCurveMakeLinear(AnimationCurveTpl<T>& curve)
{
    // Written as i + 1 < size because size - 1 would wrap to a huge number for an empty curve.
    for (size_t i = 0; i + 1 < curve.m_Curve.size(); ++i)
        AnimationCurveMakeSegmentLinear(curve, static_cast<int>(i));
}

// Writes the source to the end of the destination, with weighted segments replaced by straight
// pieces between samples. It returns false on errors and also when no segment is weighted; in
// those cases the destination keeps the keys it had, so the caller can go on using the source.
template <class T>
bool AnimationCurveBakeWeightedSegments(AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination,
                                        float sampleRate)
{
    const size_t n = source.m_Curve.size();
    if (n < 2)
        return false;
    // Appending to the curve being read would change its keys during the loop.
    if (&source == &destination)
    {
        ErrorStringMsg("AnimationCurve cannot bake weighted segments into itself");
        return false;
    }
    auto& out = destination.m_Curve;
    const size_t originalSize = out.size();
    bool baked = false;
    for (size_t i = 0; i + 1 < n; ++i)
    {
        const KeyframeTpl<T> l = source.m_Curve[i];
        const KeyframeTpl<T> r = source.m_Curve[i + 1];
        if (!IsWeightedSegment(l, r))
        {
            // The left key is already in the destination, so the right one completes the segment.
            // Before the first weighted segment nothing is copied, which leaves the destination
            // alone if none follows.
            if (baked)
                out.push_back(r);
            continue;
        }
        // At the first weighted segment, catches up on the keys passed so far; the segment's own
        // left key is added next.
        if (!baked)
            for (size_t k = 0; k < i; ++k)
                out.push_back(source.m_Curve[k]);
        out.push_back(PlainKey(l));
        // The frame numbers nearest to the two keys. At rate 30, keys at 0 and 0.1 give frames 0
        // and 3, so samples are taken at frames 1 and 2, strictly between the keys.
        const double f0 = std::floor(static_cast<double>(l.time) * sampleRate + 0.5);
        const double f1 = std::floor(static_cast<double>(r.time) * sampleRate + 0.5);
        // A bad rate or a huge segment would append without bound: refuse it.
        constexpr double kMaxSamplesPerSegment = 1 << 20;
        if (!(sampleRate > 0.0f) || !std::isfinite(f0) || !std::isfinite(f1) ||
            f1 - f0 > kMaxSamplesPerSegment)
        {
            ErrorStringMsg("AnimationCurve bake rate %g gives too many samples",
                           static_cast<double>(sampleRate));
            // Takes back everything this call has appended, earlier segments included, but not the
            // keys that were there before.
            out.resize(originalSize);
            return false;
        }
        for (double f = f0 + 1; f < f1; f += 1.0)
        {
            const float time = static_cast<float>(f / sampleRate);
            T value;
            AnimationCurveEvaluateWithoutCache(source, time, value);
            out.push_back(KeyframeTpl<T>(time, value));
            // Joins the sample to the key before it, which is at size - 2 now that the sample has
            // been added.
            AnimationCurveMakeSegmentLinear(destination, static_cast<int>(out.size()) - 2);
        }
        out.push_back(PlainKey(r));
        AnimationCurveMakeSegmentLinear(destination, static_cast<int>(out.size()) - 2);
        baked = true;
    }
    return baked;
}

// Managed values 1 and 3 both become clamp, and so does any value without a case.
int32_t CurveInfinityFromManagedWrapMode(int32_t managed)
{
    switch (managed)
    {
        case 0:
            return kCurveInfinityDefault;
        case 1:
            return kCurveInfinityClamp;
        case 2:
            return kCurveInfinityRepeat;
        case 3:
            return kCurveInfinityClamp;
        case 4:
            return kCurveInfinityPingPong;
        default:
            return kCurveInfinityClamp;
    }
}

// Clamp is written as 8, which the function above reads as clamp again through its default case. A
// managed 1 or 3 therefore comes back as 8, with the same meaning.
int32_t CurveInfinityToManagedWrapMode(int32_t stored)
{
    switch (stored)
    {
        case kCurveInfinityPingPong:
            return 4;
        case kCurveInfinityRepeat:
            return 2;
        case kCurveInfinityClamp:
            return 8;
        case kCurveInfinityDefault:
            return 0;
        default:
            return 8;
    }
}

// Sets both slopes of one key from its neighbours' times and values. The end keys have one
// neighbour, so they take the slope of their single segment, and just the weight facing it is
// reset. The weighted mode flags are not changed.
void AnimationCurveSmoothTangent(AnimationCurve& curve, int i, float bias)
{
    auto& k = curve.m_Curve;
    const int n = static_cast<int>(k.size());
    if (n < 2)
        return;
    if (i < 0 || i >= n)
    {
        ErrorStringMsg("AnimationCurve key index %d is out of range (%d keys)", i, n);
        return;
    }
    if (i == 0)
    {
        k[0].inSlope = k[0].outSlope = (k[1].value - k[0].value) / (k[1].time - k[0].time);
        k[0].outWeight = kCurveDefaultWeight;
    }
    else if (i == n - 1)
    {
        k[i].inSlope = k[i].outSlope = (k[i].value - k[i - 1].value) / (k[i].time - k[i - 1].time);
        k[i].inWeight = kCurveDefaultWeight;
    }
    else
    {
        const float dt1 = k[i].time - k[i - 1].time;
        const float dt2 = k[i + 1].time - k[i].time;
        const float s1 = std::fabs(dt1) > kSmoothSegmentEpsilon ? (k[i].value - k[i - 1].value) / dt1 : 0.0f;
        const float s2 = std::fabs(dt2) > kSmoothSegmentEpsilon ? (k[i + 1].value - k[i].value) / dt2 : 0.0f;
        // Bias shifts the average between the two sides. With s1 = 2 and s2 = 4, a bias of 0 gives
        // 3, 1 gives s1 alone and -1 gives s2 alone.
        k[i].inSlope = k[i].outSlope = (1.0f + bias) * 0.5f * s1 + (1.0f - bias) * 0.5f * s2;
        k[i].inWeight = k[i].outWeight = kCurveDefaultWeight;
    }
    curve.InvalidateCaches();
}

// The order of the keys does not matter, because the slopes are computed from times and values and
// not from other slopes.
void AnimationCurveSmoothAllTangents(AnimationCurve& curve)
{
    for (size_t i = 0; i < curve.m_Curve.size(); ++i)
        AnimationCurveSmoothTangent(curve, static_cast<int>(i), 0.0f);
}

// The templates are defined in this source file, so other source files can link just to what is
// instantiated here. A new template function that they call needs a line in the macro.
#define INSTANTIATE_CURVE(T)                                                                                 \
    template T AnimationCurveEvaluateT<T>(AnimationCurveTpl<T>&, float, AnimationCurveCacheTpl<T>*);         \
    template T AnimationCurveEvaluateClampT<T>(AnimationCurveTpl<T>&, float, AnimationCurveCacheTpl<T>*);    \
    template void AnimationCurveEvaluateWithoutCache<T>(const AnimationCurveTpl<T>&, float, T&);             \
    template float AnimationCurveWrapTime<T>(const AnimationCurveTpl<T>&, float);                            \
    template void AnimationCurveFindIndex<T>(const AnimationCurveTpl<T>&, const AnimationCurveCacheTpl<T>&,  \
                                             float, int&, int&);                                             \
    template void AnimationCurveFillSegmentCache<T>(const AnimationCurveTpl<T>&, AnimationCurveCacheTpl<T>&, \
                                                    int, int, float);                                        \
    template void AnimationCurveGetRangeT<T>(const AnimationCurveTpl<T>&, float&, float&);                   \
    template int AnimationCurveAddKeyT<T>(AnimationCurveTpl<T>&, const KeyframeTpl<T>&);                     \
    template bool AnimationCurveSetKeys<T>(AnimationCurveTpl<T>&, const KeyframeTpl<T>*, size_t);            \
    template void AnimationCurveRemoveInvalidKeys<T>(AnimationCurveTpl<T>&);                                 \
    template void AnimationCurveScaleTime<T>(AnimationCurveTpl<T>&, float);                                  \
    template bool AnimationCurveHasWeightedKeys<T>(const AnimationCurveTpl<T>&);                             \
    template void AnimationCurveMakeSegmentLinear<T>(AnimationCurveTpl<T>&, int);                            \
    template void AnimationCurveMakeLinear<T>(AnimationCurveTpl<T>&);                                        \
    template bool AnimationCurveBakeWeightedSegments<T>(AnimationCurveTpl<T>&, AnimationCurveTpl<T>&, float);

INSTANTIATE_CURVE(float)
INSTANTIATE_CURVE(Vector3f)
INSTANTIATE_CURVE(Quaternionf)
