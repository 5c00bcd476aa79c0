/*
 * Converts animation curves into piecewise cubics over 0..1 that can be evaluated, integrated once
 * or integrated twice in closed form, and also finds a curve's value range and the real roots of a
 * cubic. A build writes plain coefficients; an integrate call then rescales them in place, and
 * from there only the evaluator of the same integration order gives meaningful results. Each
 * integrate call must therefore run once, on a freshly built curve. Coefficients are stored
 * highest power first, and each segment is evaluated in time measured from its own start.
 */
#include "Runtime/ParticleSystem/PolynomialCurve.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr float kFitTimeTolerance = 1e-4f;
// Integrating a·u³ + b·u² + c·u + d gives u·(a/4·u³ + b/3·u² + c/2·u + d), so scaling the
// coefficients is enough and the evaluator multiplies by the missing u.
constexpr float kIntegrateScale[4] = {1.0f / 4.0f, 1.0f / 3.0f, 1.0f / 2.0f, 1.0f};
// The second integral is u²·(a/20·u³ + b/12·u² + c/6·u + d/2); here the evaluator supplies u².
constexpr float kDoubleIntegrateScale[4] = {1.0f / 20.0f, 1.0f / 12.0f, 1.0f / 6.0f, 1.0f / 2.0f};

inline float Horner(const float c[4], float u)
{
    return ((c[0] * u + c[1]) * u + c[2]) * u + c[3];
}

inline void ScaleCoefficients(float c[4], const float scale[4])
{
    for (int k = 0; k < 4; ++k)
        c[k] *= scale[k];
}

inline void SetConstant(float c[4], float value)
{
    c[0] = c[1] = c[2] = 0.0f;
    c[3] = value;
}

// Whether a wrap mode repeats the curve (everything but clamp evaluates as loop or ping-pong).
inline bool WrapRepeats(int32_t mode)
{
    return mode != kCurveInfinityClamp;
}

// d·P(d) of a segment with the first-integral scaling applied to a copy of its coefficients.
inline float SegmentIntegralOver(const float c[4], float d)
{
    // The copy lets FillIntegralAtStart run while the curve still needs its plain coefficients.
    float scaled[4] = {c[0], c[1], c[2], c[3]};
    ScaleCoefficients(scaled, kIntegrateScale);
    return d * Horner(scaled, d);
}
} // namespace

// The cubic takes time since key lhs, not curve time; callers subtract the segment's start before
// evaluating it.
void PolyCurveSegmentCubic(const AnimationCurve& curve, int lhs, int rhs, float out[4])
{
    AnimationCurveCache cache;
    AnimationCurveFillSegmentCache(curve, cache, lhs, rhs, 0.0f);
    for (int k = 0; k < 4; ++k)
        out[k] = cache.coeff[k];
}

// With no key or one key the curve is constant, so its key time does not matter. Otherwise the
// first key must lie at 0 and the last at 1 within the tolerance, since the segments are evaluated
// as if they started and ended exactly there; a middle key may lie anywhere between.
bool TwoSegmentPolyCurveFits(const AnimationCurve& curve)
{
    const size_t n = curve.GetKeyCount();
    if (n > 3)
        return false;
    // Weighted tangents make a segment something other than a cubic in time, so four coefficients
    // cannot hold it.
    for (size_t i = 0; i < n; ++i)
        if (curve.m_Curve[i].weightedMode != 0)
            return false;
    if (n < 2)
        return true;
    if (std::fabs(curve.m_Curve[0].time) > kFitTimeTolerance)
        return false;
    return std::fabs(curve.m_Curve[n - 1].time - 1.0f) <= kFitTimeTolerance;
}

// On false poly is left as it was. An empty curve gives zero everywhere, and a single key gives
// its scaled value in both segments.
bool TwoSegmentPolyCurveBuild(TwoSegmentPolyCurve& poly, const AnimationCurve& curve, float scale)
{
    if (!TwoSegmentPolyCurveFits(curve))
        return false;
    poly.splitTime = 1.0f;
    std::memset(poly.segments, 0, sizeof(poly.segments));
    const size_t n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        poly.segments[0][3] = poly.segments[1][3] = curve.m_Curve[0].value * scale;
        return true;
    }
    PolyCurveSegmentCubic(curve, 0, 1, poly.segments[0]);
    if (n == 3)
    {
        PolyCurveSegmentCubic(curve, 1, 2, poly.segments[1]);
        // Segment 1 is measured from the middle key, so the split must be that key's exact time.
        poly.splitTime = curve.m_Curve[1].time;
    }
    else
        std::memcpy(poly.segments[1], poly.segments[0], sizeof(poly.segments[0]));
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 4; ++k)
            poly.segments[s][k] *= scale;
    return true;
}

// A time equal to splitTime belongs to the first segment; the four-lane version uses the same
// strict comparison, so both agree at the split.
float TwoSegmentPolyCurveEvaluate(const TwoSegmentPolyCurve& poly, float t)
{
    if (t > poly.splitTime)
        return Horner(poly.segments[1], t - poly.splitTime);
    return Horner(poly.segments[0], t);
}

void TwoSegmentPolyCurveEvaluate4(const TwoSegmentPolyCurve& poly, const float t[4], float out[4])
{
    const __m128 time = _mm_loadu_ps(t);
    const __m128 second = _mm_cmpgt_ps(time, _mm_set1_ps(poly.splitTime));
    // u = t − splitTime in the second segment, t itself in the first (t − 0 is exact).
    const __m128 u = _mm_sub_ps(time, _mm_and_ps(second, _mm_set1_ps(poly.splitTime)));
    // Chooses each lane's coefficient by mask, so lanes on different sides of the split share one
    // Horner pass without branching.
    auto coefficient = [&](int k)
    {
        return _mm_or_ps(_mm_and_ps(second, _mm_set1_ps(poly.segments[1][k])),
                         _mm_andnot_ps(second, _mm_set1_ps(poly.segments[0][k])));
    };
    __m128 v = _mm_add_ps(_mm_mul_ps(coefficient(0), u), coefficient(1));
    v = _mm_add_ps(_mm_mul_ps(v, u), coefficient(2));
    v = _mm_add_ps(_mm_mul_ps(v, u), coefficient(3));
    _mm_storeu_ps(out, v);
}

// No constant is stored for the split: the evaluator obtains the first segment's share by
// evaluating it at splitTime.
void TwoSegmentPolyCurveIntegrate(TwoSegmentPolyCurve& poly)
{
    ScaleCoefficients(poly.segments[0], kIntegrateScale);
    ScaleCoefficients(poly.segments[1], kIntegrateScale);
}

void TwoSegmentPolyCurveDoubleIntegrate(TwoSegmentPolyCurve& poly)
{
    const float* c = poly.segments[0];
    const float T = poly.splitTime;
    // Must come before the scaling, as it needs the plain coefficients. It is the first integral
    // over 0..splitTime, the slope with which the double integral enters the second segment.
    poly.integralAtSplit = T * (c[3] + T * (c[2] / 2.0f + T * (c[1] / 3.0f + T * c[0] / 4.0f)));
    ScaleCoefficients(poly.segments[0], kDoubleIntegrateScale);
    ScaleCoefficients(poly.segments[1], kDoubleIntegrateScale);
}

float TwoSegmentPolyCurveEvaluateIntegrated(const TwoSegmentPolyCurve& poly, float t)
{
    // Splits t into the time spent in each segment: with a split at 0.4, t = 0.7 gives u0 = 0.4
    // and u1 = 0.3. Before the split u1 is 0 and the second term vanishes.
    const float u0 = std::min(t, poly.splitTime);
    const float u1 = std::max(0.0f, t - poly.splitTime);
    return u0 * Horner(poly.segments[0], u0) + u1 * Horner(poly.segments[1], u1);
}

float TwoSegmentPolyCurveEvaluateDoubleIntegrated(const TwoSegmentPolyCurve& poly, float t)
{
    const float u0 = std::min(t, poly.splitTime);
    const float u1 = std::max(0.0f, t - poly.splitTime);
    // The middle term carries the first segment's accumulated integral across the time u1; without
    // it the second segment would start as if nothing had come before.
    return u0 * u0 * Horner(poly.segments[0], u0) + poly.integralAtSplit * u1 +
           u1 * u1 * Horner(poly.segments[1], u1);
}

namespace
{
// Segments the build would make for n >= 2 keys.
int MultiSegmentCountFor(const AnimationCurve& curve)
{
    const size_t n = curve.GetKeyCount();
    if (n < 2)
        return 1;
    // A first key away from 0 and a last key away from 1 each cost one constant segment. Keys at
    // 0.25, 0.5 and 0.75 need 2 cubics and 2 constants, 4 in all.
    const size_t extra =
        (curve.m_Curve[0].time != 0.0f ? 1 : 0) + (curve.m_Curve[n - 1].time != 1.0f ? 1 : 0);
    const size_t count = n - 1 + extra;
    // Anything over the limit is reported as limit + 1, which keeps a huge key count from
    // overflowing the int.
    return count > size_t(kMultiSegmentPolyCurveMaxSegments) ? kMultiSegmentPolyCurveMaxSegments + 1
                                                             : int(count);
}
} // namespace

// Reports whether the built polynomial would match the curve on 0..1. The build holds the end
// keys' values constant outside the keys, so a repeating wrap mode matters only on a side where
// the keys leave a gap. The build does not run this check, and of these conditions it refuses only
// too many segments.
MultiSegmentCheck MultiSegmentPolyCurveCheck(const AnimationCurve& curve)
{
    const size_t n = curve.GetKeyCount();
    if (n == 0)
        return MultiSegmentCheck::kExact;
    if (curve.m_Curve[0].time > 0.0f && WrapRepeats(curve.m_PreInfinity))
        return MultiSegmentCheck::kRepeatsBeforeFirstKey;
    if (curve.m_Curve[n - 1].time < 1.0f && WrapRepeats(curve.m_PostInfinity))
        return MultiSegmentCheck::kRepeatsAfterLastKey;
    if (MultiSegmentCountFor(curve) > kMultiSegmentPolyCurveMaxSegments)
        return MultiSegmentCheck::kTooManySegments;
    return MultiSegmentCheck::kExact;
}

bool MultiSegmentPolyCurveBuild(MultiSegmentPolyCurve& poly, const AnimationCurve& curve, float scale)
{
    const size_t n = curve.GetKeyCount();
    // Tested before anything is written, so a refused curve leaves poly unchanged.
    if (MultiSegmentCountFor(curve) > kMultiSegmentPolyCurveMaxSegments)
    {
        ErrorStringMsg("A particle curve of %zu keys needs more than %d polynomial segments", n,
                       kMultiSegmentPolyCurveMaxSegments);
        return false;
    }
    std::memset(&poly, 0, sizeof(poly));
    poly.segmentCount = 1;
    poly.segmentEnd[0] = kMultiSegmentPolyCurveLastEnd;
    if (n == 0)
    {
        // An empty curve counts as the constant 1 times scale, whereas the two-segment build gives
        // 0.
        SetConstant(poly.segments[0], scale);
        return true;
    }
    if (n == 1)
    {
        SetConstant(poly.segments[0], curve.m_Curve[0].value * scale);
        return true;
    }
    // m is the number of leading constant segments, 0 or 1, and shifts the cubics: the one between
    // keys i and i + 1 goes to slot m + i.
    int m = 0;
    if (curve.m_Curve[0].time != 0.0f)
    {
        SetConstant(poly.segments[0], curve.m_Curve[0].value);
        poly.segmentEnd[0] = curve.m_Curve[0].time;
        m = 1;
    }
    for (size_t i = 0; i + 1 < n; ++i)
    {
        PolyCurveSegmentCubic(curve, int(i), int(i + 1), poly.segments[m + i]);
        poly.segmentEnd[m + i] = curve.m_Curve[i + 1].time;
    }
    poly.segmentCount = int32_t(n - 1) + m;
    if (curve.m_Curve[n - 1].time != 1.0f)
    {
        SetConstant(poly.segments[poly.segmentCount], curve.m_Curve[n - 1].value);
        ++poly.segmentCount;
    }
    // Replaces the last key's time as the final end. The integrals are unaffected, because the
    // stored start values use only the ends of earlier segments.
    poly.segmentEnd[poly.segmentCount - 1] = kMultiSegmentPolyCurveLastEnd;
    // Scaling comes last so that the cubics and the constants added at either side, all stored
    // unscaled until now, get it exactly once.
    for (int s = 0; s < poly.segmentCount; ++s)
        for (int k = 0; k < 4; ++k)
            poly.segments[s][k] *= scale;
    return true;
}

// Returns the first segment whose end is at or after t, so a join belongs to the earlier segment.
// The clamp keeps the search inside the arrays even when segmentCount is 0, and a time past every
// end falls to the last segment.
int MultiSegmentPolyCurveFindSegment(const MultiSegmentPolyCurve& poly, float t)
{
    const int count = std::clamp(poly.segmentCount, 1, kMultiSegmentPolyCurveMaxSegments);
    for (int i = 0; i < count; ++i)
        if (poly.segmentEnd[i] >= t)
            return i;
    return count - 1;
}

// Only ends are stored: a segment starts where the previous one ends, and the first starts at 0.
float MultiSegmentPolyCurveSegmentStart(const MultiSegmentPolyCurve& poly, int segment)
{
    return segment <= 0 ? 0.0f : poly.segmentEnd[segment - 1];
}

float MultiSegmentPolyCurveEvaluate(const MultiSegmentPolyCurve& poly, float t)
{
    const int i = MultiSegmentPolyCurveFindSegment(poly, t);
    return Horner(poly.segments[i], t - MultiSegmentPolyCurveSegmentStart(poly, i));
}

namespace
{
// integralAtStart from the unintegrated coefficients; durations below 0 count as 0.
void FillIntegralAtStart(MultiSegmentPolyCurve& poly)
{
    const int count = std::clamp(poly.segmentCount, 1, kMultiSegmentPolyCurveMaxSegments);
    poly.integralAtStart[0] = 0.0f;
    for (int i = 1; i < count; ++i)
    {
        const float d =
            std::max(poly.segmentEnd[i - 1] - MultiSegmentPolyCurveSegmentStart(poly, i - 1), 0.0f);
        // Running sum of whole segments: a constant 2 up to 0.5 followed by a constant 4 gives a
        // start value of 1 for the second, and the integral at t = 1 is then 1 + 0.5·4 = 3.
        poly.integralAtStart[i] = poly.integralAtStart[i - 1] + SegmentIntegralOver(poly.segments[i - 1], d);
    }
}
} // namespace

void MultiSegmentPolyCurveIntegrate(MultiSegmentPolyCurve& poly)
{
    // Has to precede the scaling below, since SegmentIntegralOver applies the first-integral
    // factors itself.
    FillIntegralAtStart(poly);
    const int count = std::clamp(poly.segmentCount, 1, kMultiSegmentPolyCurveMaxSegments);
    for (int i = 0; i < count; ++i)
        ScaleCoefficients(poly.segments[i], kIntegrateScale);
}

void MultiSegmentPolyCurveDoubleIntegrate(MultiSegmentPolyCurve& poly)
{
    // Reads plain coefficients, so it comes before the scaling; the loop over
    // doubleIntegralAtStart needs the scaled ones and comes after it.
    FillIntegralAtStart(poly);
    const int count = std::clamp(poly.segmentCount, 1, kMultiSegmentPolyCurveMaxSegments);
    for (int i = 0; i < count; ++i)
        ScaleCoefficients(poly.segments[i], kDoubleIntegrateScale);
    poly.doubleIntegralAtStart[0] = 0.0f;
    for (int i = 1; i < count; ++i)
    {
        const float d =
            std::max(poly.segmentEnd[i - 1] - MultiSegmentPolyCurveSegmentStart(poly, i - 1), 0.0f);
        // Over a segment of duration d the double integral grows by the entering integral times d
        // plus the segment's own double integral. For a constant 2 up to 0.5 followed by a
        // constant 4, the second segment starts at 0.25·1 = 0.25.
        poly.doubleIntegralAtStart[i] = poly.doubleIntegralAtStart[i - 1] + poly.integralAtStart[i - 1] * d +
                                        d * d * Horner(poly.segments[i - 1], d);
    }
}

float MultiSegmentPolyCurveEvaluateIntegrated(const MultiSegmentPolyCurve& poly, float t)
{
    const int i = MultiSegmentPolyCurveFindSegment(poly, t);
    const float u = t - MultiSegmentPolyCurveSegmentStart(poly, i);
    return poly.integralAtStart[i] + u * Horner(poly.segments[i], u);
}

float MultiSegmentPolyCurveEvaluateDoubleIntegrated(const MultiSegmentPolyCurve& poly, float t)
{
    const int i = MultiSegmentPolyCurveFindSegment(poly, t);
    const float u = t - MultiSegmentPolyCurveSegmentStart(poly, i);
    // With the same two constants (2 up to 0.5, then 4), t = 1 gives 0.25 + 1·0.5 + 0.25·2 = 1.25.
    return poly.doubleIntegralAtStart[i] + poly.integralAtStart[i] * u + u * u * Horner(poly.segments[i], u);
}

void MinMaxTwoSegmentPolyCurvesIntegrate(MinMaxTwoSegmentPolyCurves& pair)
{
    TwoSegmentPolyCurveIntegrate(pair.max);
    TwoSegmentPolyCurveIntegrate(pair.min);
}

void MinMaxTwoSegmentPolyCurvesDoubleIntegrate(MinMaxTwoSegmentPolyCurves& pair)
{
    TwoSegmentPolyCurveDoubleIntegrate(pair.max);
    TwoSegmentPolyCurveDoubleIntegrate(pair.min);
}

void MinMaxMultiSegmentPolyCurvesIntegrate(MinMaxMultiSegmentPolyCurves& pair)
{
    MultiSegmentPolyCurveIntegrate(pair.max);
    MultiSegmentPolyCurveIntegrate(pair.min);
}

void MinMaxMultiSegmentPolyCurvesDoubleIntegrate(MinMaxMultiSegmentPolyCurves& pair)
{
    MultiSegmentPolyCurveDoubleIntegrate(pair.max);
    MultiSegmentPolyCurveDoubleIntegrate(pair.min);
}

// Widens range rather than resetting it, so the caller chooses the starting range and can gather
// several curves; an empty curve leaves it alone. The keys alone are not enough, because a cubic
// can overshoot between them, so the interior stationary points are tested too.
void AnimationCurveValueRange(const AnimationCurve& curve, FloatRange& range)
{
    const size_t n = curve.GetKeyCount();
    if (n == 0)
        return;
    FloatRangeWiden(range, curve.m_Curve[0].value);
    for (size_t i = 0; i + 1 < n; ++i)
    {
        float c[4];
        PolyCurveSegmentCubic(curve, int(i), int(i + 1), c);
        const float span = curve.m_Curve[i + 1].time - curve.m_Curve[i].time;
        // The derivative is a3·u² + b2·u + c[2]; its roots are the candidates for an extreme.
        const float a3 = 3.0f * c[0];
        const float b2 = 2.0f * c[1];
        float stationary[2];
        int count = 0;
        if (std::fabs(a3) < 1e-5f)
        {
            // With almost no cubic term the derivative is linear. For 4u − 4u², b2 is -8 and the
            // root is -4 / -8 = 0.5, where the value 1 lies above both end keys at 0. If b2
            // vanishes too, the segment is a straight line and its keys bound it.
            if (std::fabs(b2) > 1e-5f)
                stationary[count++] = -c[2] / b2;
        }
        else
        {
            const float discriminant = b2 * b2 - 4.0f * a3 * c[2];
            if (discriminant >= 0.0f)
            {
                const float root = std::sqrt(discriminant);
                stationary[count++] = (-b2 + root) / (2.0f * a3);
                stationary[count++] = (-b2 - root) / (2.0f * a3);
            }
        }
        // Roots outside the segment belong to the cubic's extension and would widen the range
        // wrongly. The end itself can be left out because its key value is added below.
        for (int k = 0; k < count; ++k)
            if (stationary[k] >= 0.0f && stationary[k] < span)
                FloatRangeWiden(range, Horner(c, stationary[k]));
        FloatRangeWiden(range, curve.m_Curve[i + 1].value);
    }
}

// Returns the number of real roots of a·x³ + b·x² + c·x + d and writes just that many entries, in
// no sorted order. A leading coefficient under its threshold is dropped, and the equation is
// solved as a quadratic or a linear one.
int PolynomialSolveCubic(float a, float b, float c, float d, float roots[3])
{
    if (std::fabs(a) >= 1e-4f)
    {
        const double B = double(b) / a;
        const double C = double(c) / a;
        const double D = double(d) / a;
        // x = y − B/3 turns x³ + B·x² + C·x + D into y³ + p·y + q.
        const double shift = B / 3.0;
        const double p = C - B * B / 3.0;
        const double q = 2.0 * B * B * B / 27.0 - B * C / 3.0 + D;
        const double halfQ = q / 2.0;
        const double thirdP = p / 3.0;
        const double halfQ2 = halfQ * halfQ;
        const double thirdP3 = thirdP * thirdP * thirdP;
        const double discriminant = halfQ2 + thirdP3;
        // Relative to the size of its terms, so that a double root stays one however the cubic is scaled.
        const double tolerance = 1e-12 * std::max(halfQ2, std::fabs(thirdP3));
        if (std::fabs(discriminant) <= tolerance)
        {
            // With p at zero, or both terms zero, all three roots coincide at y = 0; returning
            // here also avoids the division by p below.
            if (std::fabs(p) <= 1e-300 || tolerance == 0.0)
            {
                roots[0] = float(-shift);
                return 1;
            }
            // A simple root and a double one.
            roots[0] = float(3.0 * q / p - shift);
            // For x³ − 3x + 2, p = -3 and q = 2 give the simple root -2 and the double root 1,
            // which is reported once.
            roots[1] = float(-1.5 * q / p - shift);
            return 2;
        }
        if (discriminant > 0.0)
        {
            const double s = std::sqrt(discriminant);
            const double u = -halfQ + s;
            const double v = -halfQ - s;
            // std::pow gives NaN for a negative base with a fractional exponent, so the sign is
            // taken out first. For x³ − 8, u = 8 and v = 0, so the one real root is 2.
            const double cu = u < 0.0 ? -std::pow(-u, 1.0 / 3.0) : std::pow(u, 1.0 / 3.0);
            const double cv = v < 0.0 ? -std::pow(-v, 1.0 / 3.0) : std::pow(v, 1.0 / 3.0);
            roots[0] = float(cu + cv - shift);
            return 1;
        }
        // A negative discriminant forces p below zero, so the square root is real and r is not
        // zero.
        const double r = std::sqrt(-thirdP);
        // Rounding can push the ratio slightly past ±1, where acos would return NaN.
        const double cosine = std::clamp(-halfQ / (r * r * r), -1.0, 1.0);
        const double phi = std::acos(cosine);
        constexpr double kTwoPi = double(6.2831855f);
        constexpr double kFourPi = double(12.566371f);
        // Three angles a third of a turn apart give the roots. For x³ − 6x² + 11x − 6, shift is -2
        // and phi is a quarter turn, so they come out as 3, 1 and 2.
        roots[0] = float(2.0 * r * std::cos(phi / 3.0) - shift);
        roots[1] = float(2.0 * r * std::cos((phi + kTwoPi) / 3.0) - shift);
        roots[2] = float(2.0 * r * std::cos((phi + kFourPi) / 3.0) - shift);
        return 3;
    }
    if (std::fabs(b) >= 1e-5f)
    {
        // A zero discriminant writes the same root twice and still returns 2, unlike the cubic
        // branch, so callers must accept duplicates.
        const float discriminant = c * c - 4.0f * b * d;
        if (discriminant < 0.0f)
            return 0;
        const float root = std::sqrt(discriminant);
        roots[0] = (-c + root) / (2.0f * b);
        roots[1] = (-c - root) / (2.0f * b);
        return 2;
    }
    // With no usable x term there is nothing to solve; the result is 0 roots even when d is 0 and
    // every x would fit.
    if (std::fabs(c) <= 1e-5f)
        return 0;
    roots[0] = -d / c;
    return 1;
}
