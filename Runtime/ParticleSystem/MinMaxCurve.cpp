/*
 * Creates, edits, copies, compares and evaluates a value that is a constant, a scaled curve or a
 * random blend, and bounds its first and second integrals over [0, 1]. Keys live in up to two
 * blocks made on demand by the MinMaxCurveEdit functions, and each block also caches a polynomial
 * form with scalar already multiplied in. Evaluation and the range functions choose between cached
 * form and keys by the optimized flag, so after a change to keys, mode or scalar
 * MinMaxCurveUpdateOptimized must run before the next read.
 */
#include "Runtime/ParticleSystem/MinMaxCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr float kResetScalarEpsilon = 1e-6f;

// The label is passed twice: once to allocate the block, once to its constructor for the keyframe
// curve inside.
MinMaxCurveBlock* NewBlock(MemLabelId label)
{
    return NEW_WITH_LABEL(MinMaxCurveBlock, label)(label);
}

void SetTwoKeys(AnimationCurve& curve, const Keyframe& first, const Keyframe& second)
{
    const Keyframe keys[2] = {first, second};
    AnimationCurveSetKeys(curve, keys, 2);
}

void SetFlatKeys(AnimationCurve& curve, float value)
{
    SetTwoKeys(curve, CurveKeyInit(0.0f, value), CurveKeyInit(1.0f, value));
}

// Both inner slopes are 1 to match a rise of 1 over a time of 1, which makes the segment a
// straight line.
void SetUnitRamp(AnimationCurve& curve)
{
    Keyframe first = CurveKeyInit(0.0f, 0.0f);
    first.outSlope = 1.0f;
    Keyframe second = CurveKeyInit(1.0f, 1.0f);
    second.inSlope = 1.0f;
    SetTwoKeys(curve, first, second);
}

// Makes destination a deep copy of source. An existing block is filled in place, so references
// handed out by the MinMaxCurveEdit functions stay valid; a null source frees it. The label must
// be the one destination was allocated under.
void CopyBlock(MinMaxCurveBlock*& destination, const MinMaxCurveBlock* source, MemLabelId label)
{
    if (source == nullptr)
    {
        DeleteWithLabel(destination, label);
        destination = nullptr;
        return;
    }
    if (destination == nullptr)
        destination = NewBlock(label);
    destination->curve.segmentCache = source->curve.segmentCache;
    destination->curve.clampSegmentCache = source->curve.clampSegmentCache;
    destination->curve.m_Curve.assign(source->curve.m_Curve.begin(), source->curve.m_Curve.end());
    destination->curve.m_PreInfinity = source->curve.m_PreInfinity;
    destination->curve.m_PostInfinity = source->curve.m_PostInfinity;
    destination->curve.m_RotationOrder = source->curve.m_RotationOrder;
    // The cached form travels with the keys, so the optimized flag copied by operator= holds for
    // the copy without a rebuild.
    destination->polyCurve = source->polyCurve;
}

// Exact comparison: a key with a NaN field is unequal even to itself.
bool KeyframeEquals(const Keyframe& a, const Keyframe& b)
{
    return a.time == b.time && a.value == b.value && a.inSlope == b.inSlope && a.outSlope == b.outSlope &&
           a.weightedMode == b.weightedMode && a.inWeight == b.inWeight && a.outWeight == b.outWeight;
}

bool CurveEquals(const MinMaxCurveBlock* a, const MinMaxCurveBlock* b)
{
    // A missing block equals a block without keys, whatever that block's wrap modes are; two
    // missing blocks are equal.
    if (a == nullptr || b == nullptr)
        return (a == nullptr || a->curve.GetKeyCount() == 0) && (b == nullptr || b->curve.GetKeyCount() == 0);
    if (a->curve.GetKeyCount() != b->curve.GetKeyCount() || a->curve.m_PreInfinity != b->curve.m_PreInfinity ||
        a->curve.m_PostInfinity != b->curve.m_PostInfinity ||
        a->curve.m_RotationOrder != b->curve.m_RotationOrder)
        return false;
    for (size_t i = 0; i < a->curve.GetKeyCount(); ++i)
        if (!KeyframeEquals(a->curve.m_Curve[i], b->curve.m_Curve[i]))
            return false;
    return true;
}

bool UsesMax(const MinMaxCurve& curve)
{
    return curve.minMaxState == kCurveModeCurve || curve.minMaxState == kCurveModeRandomCurves;
}
} // namespace

MinMaxCurve::MinMaxCurve(MemLabelId inLabel) : label(inLabel) {}

MinMaxCurve::~MinMaxCurve()
{
    MinMaxCurveDestroy(*this);
}

// The member initialisers have already set both block pointers to null, so the assignment
// allocates new blocks instead of reading stray pointers.
MinMaxCurve::MinMaxCurve(const MinMaxCurve& other) : label(other.label)
{
    *this = other;
}

// The label is not assigned: this value's blocks were allocated under its own label and must be
// freed under it.
MinMaxCurve& MinMaxCurve::operator=(const MinMaxCurve& other)
{
    // Without this test CopyBlock would assign a key array from its own range.
    if (this == &other)
        return *this;
    minMaxState = other.minMaxState;
    flags = other.flags;
    minScalar = other.minScalar;
    scalar = other.scalar;
    CopyBlock(minCurve, other.minCurve, label);
    CopyBlock(maxCurve, other.maxCurve, label);
    return *this;
}

// Flat keys of 1 make the curve evaluate to the scalar itself, so a scalar of 5 gives 5 for every
// t in [0, 1]. The flag is not rebuilt here; that is left to the caller.
void MinMaxCurveResetMaxCurve(MinMaxCurve& curve)
{
    SetFlatKeys(MinMaxCurveEditMaxCurve(curve), std::fabs(curve.scalar) > kResetScalarEpsilon ? 1.0f : 0.0f);
}

// Here minScalar only picks keys of 0 or 1; the factor applied to them on evaluation is scalar, as
// for the max curve.
void MinMaxCurveResetMinCurve(MinMaxCurve& curve)
{
    SetFlatKeys(MinMaxCurveEditMinCurve(curve), std::fabs(curve.minScalar) > kResetScalarEpsilon ? 1.0f : 0.0f);
}

AnimationCurve& MinMaxCurveEditMaxCurve(MinMaxCurve& curve)
{
    if (curve.maxCurve == nullptr)
    {
        // The block must be stored before the reset, because MinMaxCurveResetMaxCurve calls back
        // into this function and would recurse without end if the pointer were still null.
        curve.maxCurve = NewBlock(curve.label);
        MinMaxCurveResetMaxCurve(curve);
    }
    return curve.maxCurve->curve;
}

AnimationCurve& MinMaxCurveEditMinCurve(MinMaxCurve& curve)
{
    if (curve.minCurve == nullptr)
    {
        curve.minCurve = NewBlock(curve.label);
        MinMaxCurveResetMinCurve(curve);
    }
    return curve.minCurve->curve;
}

// Nulling the pointers lets the destructor run after an explicit call without freeing twice. Mode,
// scalars and flags stay as they were.
void MinMaxCurveDestroy(MinMaxCurve& curve)
{
    DeleteWithLabel(curve.minCurve, curve.label);
    curve.minCurve = nullptr;
    DeleteWithLabel(curve.maxCurve, curve.label);
    curve.maxCurve = nullptr;
}

void MinMaxCurveInit(MinMaxCurve& curve, uint32_t mode, float value)
{
    curve.minMaxState = MinMaxCurveSanitizeMode(mode);
    // The cached forms go stale as soon as the keys below change; the last line sets the flag
    // again if the new curves fit.
    curve.SetOptimized(false);
    curve.minScalar = value;
    curve.scalar = value;
    // Blocks that exist are reset even when the new mode does not use them, so no old keys
    // reappear on a later mode change.
    if (curve.minCurve != nullptr)
        MinMaxCurveResetMinCurve(curve);
    if (curve.maxCurve != nullptr)
        MinMaxCurveResetMaxCurve(curve);
    // The ramp replaces the flat reset keys, so a curve started with value 4 runs from 0 at t = 0
    // to 4 at t = 1.
    if (UsesMax(curve))
        SetUnitRamp(MinMaxCurveEditMaxCurve(curve));
    if (curve.minMaxState == kCurveModeRandomCurves)
        SetUnitRamp(MinMaxCurveEditMinCurve(curve));
    MinMaxCurveUpdateOptimized(curve);
}

// Existing curves keep their keys, and curves the new mode does not use stay allocated, so
// switching to a constant and back restores them.
void MinMaxCurveSetMode(MinMaxCurve& curve, uint32_t mode)
{
    curve.minMaxState = MinMaxCurveSanitizeMode(mode);
    if (UsesMax(curve))
        MinMaxCurveEditMaxCurve(curve);
    if (curve.minMaxState == kCurveModeRandomCurves)
        MinMaxCurveEditMinCurve(curve);
    MinMaxCurveUpdateOptimized(curve);
}

// Both sides are built with scalar as multiplier; minScalar plays no part. When one side does not
// fit, its partner may already hold a new form while its own is unusable, so the result has to
// reach the flag before anything evaluates the curve.
bool MinMaxCurveBuildOptimizedCurves(MinMaxCurve& curve)
{
    if (!UsesMax(curve))
        return false;
    MinMaxCurveEditMaxCurve(curve);
    if (!TwoSegmentPolyCurveBuild(curve.maxCurve->polyCurve, curve.maxCurve->curve, curve.scalar))
        return false;
    if (curve.minMaxState == kCurveModeCurve)
        return true;
    MinMaxCurveEditMinCurve(curve);
    return TwoSegmentPolyCurveBuild(curve.minCurve->polyCurve, curve.minCurve->curve, curve.scalar);
}

// Only kExact passes for a curve in use. A missing block passes too, since the conversion reads it
// as a curve without keys, and the constant modes need no conversion at all.
bool MinMaxCurveSupportsMultiSegmentForm(const MinMaxCurve& curve)
{
    if (!UsesMax(curve))
        return true;
    if (curve.maxCurve != nullptr && MultiSegmentPolyCurveCheck(curve.maxCurve->curve) != MultiSegmentCheck::kExact)
        return false;
    if (curve.minMaxState == kCurveModeRandomCurves && curve.minCurve != nullptr &&
        MultiSegmentPolyCurveCheck(curve.minCurve->curve) != MultiSegmentCheck::kExact)
        return false;
    return true;
}

namespace
{
float EvaluateSide(const MinMaxCurve& curve, const MinMaxCurveBlock* block, float t)
{
    // This test has to precede the flag test, because MinMaxCurveDestroy can leave the flag set
    // with no block behind it.
    if (block == nullptr)
        return 0.0f;
    // The cached form already contains scalar, so it is returned as it is; only the keyframe
    // result below is multiplied.
    if (curve.IsOptimized())
        return TwoSegmentPolyCurveEvaluate(block->polyCurve, t);
    float value = 0.0f;
    AnimationCurveEvaluateWithoutCache(block->curve, t, value);
    return value * curve.scalar;
}
} // namespace

float MinMaxCurveEvaluate(const MinMaxCurve& curve, float t, float r)
{
    switch (curve.minMaxState)
    {
        case kCurveModeConstant:
            return curve.scalar;
        case kCurveModeCurve:
            return EvaluateSide(curve, curve.maxCurve, t);
        case kCurveModeRandomCurves:
        {
            // Both sides are read at the same t and r blends between them: low 2, high 6 and r
            // 0.25 give 3.
            const float low = EvaluateSide(curve, curve.minCurve, t);
            const float high = EvaluateSide(curve, curve.maxCurve, t);
            return low + (high - low) * r;
        }
        default:
            return curve.minScalar + (curve.scalar - curve.minScalar) * r;
    }
}

// Leaves the pair untouched when there is no max block. Outside random curves mode both halves are
// the max curve, even if an old min block still exists.
void MinMaxTwoSegmentPolyCurvesFromCurve(MinMaxTwoSegmentPolyCurves& pair, const MinMaxCurve& curve)
{
    if (curve.maxCurve == nullptr)
        return;
    pair.max = curve.maxCurve->polyCurve;
    if (curve.minMaxState == kCurveModeRandomCurves && curve.minCurve != nullptr)
        pair.min = curve.minCurve->polyCurve;
    else
        pair.min = pair.max;
}

bool MinMaxMultiSegmentPolyCurvesFromCurve(MinMaxMultiSegmentPolyCurves& pair, const MinMaxCurve& curve)
{
    const AnimationCurve empty(kMemTempAlloc);
    const AnimationCurve& maxKeys = curve.maxCurve != nullptr ? curve.maxCurve->curve : empty;
    const AnimationCurve& minKeys = curve.minCurve != nullptr ? curve.minCurve->curve : empty;
    // The min keys are checked before the max curve is built, so that a refusal on their account
    // leaves the pair unchanged.
    if (curve.minMaxState == kCurveModeRandomCurves &&
        MultiSegmentPolyCurveCheck(minKeys) == MultiSegmentCheck::kTooManySegments)
    {
        ErrorString("A particle curve has too many keys for its closed-form integral");
        return false;
    }
    if (!MultiSegmentPolyCurveBuild(pair.max, maxKeys, curve.scalar))
        return false;
    if (curve.minMaxState == kCurveModeRandomCurves)
        MultiSegmentPolyCurveBuild(pair.min, minKeys, curve.scalar);
    else
        pair.min = pair.max;
    return true;
}

namespace
{
// Widens range by the integral at the stationary points of the cubic c (taken at span start + u,
// 0 <= u <= length) and at the end of the span.
template <class Integral>
void WidenOverSpan(FloatRange& range, const float c[4], float start, float length, Integral integral)
{
    // The cubic is the derivative of the integral, so the integral can turn only at its roots. For
    // the value 1 - 2u over [0, 1] the root 0.5 gives 0.25, while the end gives 0; testing the end
    // alone would miss the peak.
    float roots[3];
    const int count = PolynomialSolveCubic(c[0], c[1], c[2], c[3], roots);
    for (int k = 0; k < count; ++k)
        if (roots[k] >= 0.0f && roots[k] <= length)
            FloatRangeWiden(range, integral(start + roots[k]));
    // The span start needs no test: it is the end of the span before, or t = 0, which the initial
    // range {0, 0} covers.
    FloatRangeWiden(range, integral(start + std::max(length, 0.0f)));
}

FloatRange TwoSegmentIntegralRange(const TwoSegmentPolyCurve& poly)
{
    // A copy is integrated because the original coefficients are still needed to find the roots.
    TwoSegmentPolyCurve integrated = poly;
    TwoSegmentPolyCurveIntegrate(integrated);
    auto integral = [&](float t) { return TwoSegmentPolyCurveEvaluateIntegrated(integrated, t); };
    FloatRange range{0.0f, 0.0f};
    // A split beyond 1 is cut to 1, which leaves the second span with length 0.
    const float split = std::min(poly.splitTime, 1.0f);
    WidenOverSpan(range, poly.segments[0], 0.0f, split, integral);
    WidenOverSpan(range, poly.segments[1], split, 1.0f - split, integral);
    return range;
}

FloatRange MultiSegmentIntegralRange(const MultiSegmentPolyCurve& poly)
{
    MultiSegmentPolyCurve integrated = poly;
    MultiSegmentPolyCurveIntegrate(integrated);
    auto integral = [&](float t) { return MultiSegmentPolyCurveEvaluateIntegrated(integrated, t); };
    FloatRange range{0.0f, 0.0f};
    // Keeps the index inside the segment arrays and visits at least one segment.
    const int count = std::clamp(poly.segmentCount, 1, kMultiSegmentPolyCurveMaxSegments);
    for (int i = 0; i < count; ++i)
    {
        const float start = MultiSegmentPolyCurveSegmentStart(poly, i);
        if (start >= 1.0f)
            break;
        // Only [0, 1] counts: a segment from 0.4 to 1.5 is measured over a length of 0.6.
        const float end = std::min(poly.segmentEnd[i], 1.0f);
        WidenOverSpan(range, poly.segments[i], start, end - start, integral);
    }
    return range;
}

FloatRange Combine(const FloatRange& a, const FloatRange& b)
{
    return FloatRange{std::min(a.low, b.low), std::max(a.high, b.high)};
}

// The integral of a constant grows steadily from 0, so its range lies between 0 and the value at t
// = 1. With factor 0.5, for the second integral, -3 gives [-1.5, 0].
FloatRange ConstantRange(float value, float factor)
{
    return value > 0.0f ? FloatRange{0.0f, factor * value} : FloatRange{factor * value, 0.0f};
}
} // namespace

FloatRange MinMaxCurveIntegralRange(const MinMaxCurve& curve)
{
    switch (curve.minMaxState)
    {
        case kCurveModeRandomConstants:
            return FloatRange{std::min(curve.minScalar, curve.scalar), std::max(curve.minScalar, curve.scalar)};
        case kCurveModeConstant:
            return ConstantRange(curve.scalar, 1.0f);
        default:
            break;
    }
    if (curve.IsOptimized())
    {
        MinMaxTwoSegmentPolyCurves pair;
        MinMaxTwoSegmentPolyCurvesFromCurve(pair, curve);
        // A random blend of the two curves has an integral between theirs for r in [0, 1), so the
        // union of both ranges bounds it.
        return Combine(TwoSegmentIntegralRange(pair.max), TwoSegmentIntegralRange(pair.min));
    }
    MinMaxMultiSegmentPolyCurves pair;
    if (!MinMaxMultiSegmentPolyCurvesFromCurve(pair, curve))
        return FloatRange{0.0f, 0.0f};
    return Combine(MultiSegmentIntegralRange(pair.max), MultiSegmentIntegralRange(pair.min));
}

FloatRange MinMaxCurveDoubleIntegralRange(const MinMaxCurve& curve)
{
    switch (curve.minMaxState)
    {
        case kCurveModeRandomConstants:
            return FloatRange{0.5f * std::min(curve.minScalar, curve.scalar),
                              0.5f * std::max(curve.minScalar, curve.scalar)};
        case kCurveModeConstant:
            return ConstantRange(curve.scalar, 0.5f);
        default:
            break;
    }
    FloatRange maxRange{0.0f, 0.0f};
    FloatRange minRange{0.0f, 0.0f};
    if (curve.IsOptimized())
    {
        MinMaxTwoSegmentPolyCurves pair;
        MinMaxTwoSegmentPolyCurvesFromCurve(pair, curve);
        MinMaxTwoSegmentPolyCurvesDoubleIntegrate(pair);
        // The second integral is sampled in steps of 0.05 up to t = 1 rather than solved for its
        // turning points, so a peak between two samples is caught only approximately. The starting
        // {0, 0} stands for t = 0.
        for (int i = 1; i <= 20; ++i)
        {
            const float t = float(i) * 0.05f;
            FloatRangeWiden(maxRange, TwoSegmentPolyCurveEvaluateDoubleIntegrated(pair.max, t));
            FloatRangeWiden(minRange, TwoSegmentPolyCurveEvaluateDoubleIntegrated(pair.min, t));
        }
    }
    else
    {
        MinMaxMultiSegmentPolyCurves pair;
        if (!MinMaxMultiSegmentPolyCurvesFromCurve(pair, curve))
            return FloatRange{0.0f, 0.0f};
        MinMaxMultiSegmentPolyCurvesDoubleIntegrate(pair);
        for (int i = 1; i <= 20; ++i)
        {
            const float t = float(i) * 0.05f;
            FloatRangeWiden(maxRange, MultiSegmentPolyCurveEvaluateDoubleIntegrated(pair.max, t));
            FloatRangeWiden(minRange, MultiSegmentPolyCurveEvaluateDoubleIntegrated(pair.min, t));
        }
    }
    return Combine(maxRange, minRange);
}

void MinMaxCurveSetScalarClamped(MinMaxCurve& curve, float lo, float hi)
{
    // scalar has to be clamped before the rebuild because it is multiplied into the cached forms.
    // minScalar is not, so clamping it afterwards leaves them valid.
    curve.scalar = ClampParticleFloat(curve.scalar, lo, hi);
    MinMaxCurveUpdateOptimized(curve);
    curve.minScalar = ClampParticleFloat(curve.minScalar, lo, hi);
}

void MinMaxCurveSetScalarAtLeast(MinMaxCurve& curve, float lo)
{
    curve.scalar = ClampParticleFloatMin(curve.scalar, lo);
    MinMaxCurveUpdateOptimized(curve);
    curve.minScalar = ClampParticleFloatMin(curve.minScalar, lo);
}

// Flags, labels and cached forms are ignored. minScalar counts in every mode, so two constants of
// 1 differ if their minScalar differs.
bool MinMaxCurveEquals(const MinMaxCurve& a, const MinMaxCurve& b)
{
    if (a.minMaxState != b.minMaxState || a.scalar != b.scalar || a.minScalar != b.minScalar)
        return false;
    if (UsesMax(a) && !CurveEquals(a.maxCurve, b.maxCurve))
        return false;
    if (a.minMaxState == kCurveModeRandomCurves && !CurveEquals(a.minCurve, b.minCurve))
        return false;
    return true;
}
