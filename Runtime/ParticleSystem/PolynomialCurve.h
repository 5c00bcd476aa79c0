#pragma once
// Polynomial forms of keyframe curves for particle code: the two-segment form (up to three keys
// spanning exactly 0 to 1) that four-lane kernels evaluate without a key search, and the form of up
// to eight segments that integrates any curve over a particle's life in closed form. Both are plain
// values that own nothing; each segment is c0·u³ + c1·u² + c2·u + c3 in the time u since the
// segment's start. Also the value range of a keyframe curve and the closed-form cubic solver the
// integral ranges use.
//
// Threads: everything here reads its inputs and writes caller-owned values only.

#include <cstdint>

#include "Runtime/Math/AnimationCurve.h"

inline constexpr int kMultiSegmentPolyCurveMaxSegments = 8;
// The end of the last segment of a multi-segment form, so that every t in [0, 1] falls inside one.
inline constexpr float kMultiSegmentPolyCurveLastEnd = 1.01f;

struct TwoSegmentPolyCurve
{
    // segments[0] for t <= splitTime (u = t), segments[1] after it (u = t − splitTime).
    alignas(16) float segments[2][4];
    float splitTime;
    // The first integral of segment 0 at splitTime; filled by TwoSegmentPolyCurveDoubleIntegrate.
    float integralAtSplit;
};

struct MultiSegmentPolyCurve
{
    alignas(16) float segments[kMultiSegmentPolyCurveMaxSegments][4];
    float integralAtStart[kMultiSegmentPolyCurveMaxSegments];
    float doubleIntegralAtStart[kMultiSegmentPolyCurveMaxSegments];
    // Segment i spans (segmentEnd[i − 1], segmentEnd[i]]; segment 0 starts at 0.
    float segmentEnd[kMultiSegmentPolyCurveMaxSegments];
    int32_t segmentCount;
};

// Max half first, then min.
struct MinMaxTwoSegmentPolyCurves
{
    TwoSegmentPolyCurve max;
    TwoSegmentPolyCurve min;
};
struct MinMaxMultiSegmentPolyCurves
{
    MultiSegmentPolyCurve max;
    MultiSegmentPolyCurve min;
};

// Why a curve has no exact multi-segment form (MultiSegmentPolyCurveCheck).
enum class MultiSegmentCheck : int32_t
{
    kExact = 0,
    kRepeatsBeforeFirstKey = 1, // first key after 0, pre-infinity loops or ping-pongs
    kRepeatsAfterLastKey = 2,   // last key before 1, post-infinity loops or ping-pongs
    kTooManySegments = 3,       // more than kMultiSegmentPolyCurveMaxSegments needed
};

// The cubic of the segment between keys lhs and rhs in the time since key lhs (the keyframe
// evaluator's own segment solver, steps included): out = (c0, c1, c2, c3).
void PolyCurveSegmentCubic(const AnimationCurve& curve, int lhs, int rhs, float out[4]);

// Up to three unweighted keys, the first at 0 and the last at 1 (each within 1e-4); fewer than two
// keys always fit.
bool TwoSegmentPolyCurveFits(const AnimationCurve& curve);
// False, and poly untouched, when the curve does not fit. All coefficients include scale.
bool TwoSegmentPolyCurveBuild(TwoSegmentPolyCurve& poly, const AnimationCurve& curve, float scale);
float TwoSegmentPolyCurveEvaluate(const TwoSegmentPolyCurve& poly, float t);
// Four times at once in SSE2, without a branch per lane: the same bits as the one-time form.
void TwoSegmentPolyCurveEvaluate4(const TwoSegmentPolyCurve& poly, const float t[4], float out[4]);
// In place: the coefficients become those of the first (second) integral from 0.
void TwoSegmentPolyCurveIntegrate(TwoSegmentPolyCurve& poly);
void TwoSegmentPolyCurveDoubleIntegrate(TwoSegmentPolyCurve& poly);
// Values of an integrated (double-integrated) form.
float TwoSegmentPolyCurveEvaluateIntegrated(const TwoSegmentPolyCurve& poly, float t);
float TwoSegmentPolyCurveEvaluateDoubleIntegrated(const TwoSegmentPolyCurve& poly, float t);

MultiSegmentCheck MultiSegmentPolyCurveCheck(const AnimationCurve& curve);
// False, and poly untouched, when the check answers kTooManySegments (logged); true otherwise.
bool MultiSegmentPolyCurveBuild(MultiSegmentPolyCurve& poly, const AnimationCurve& curve, float scale);
// The segment holding t: the first whose end is not below t, else the last one.
int MultiSegmentPolyCurveFindSegment(const MultiSegmentPolyCurve& poly, float t);
float MultiSegmentPolyCurveSegmentStart(const MultiSegmentPolyCurve& poly, int segment);
float MultiSegmentPolyCurveEvaluate(const MultiSegmentPolyCurve& poly, float t);
void MultiSegmentPolyCurveIntegrate(MultiSegmentPolyCurve& poly);
void MultiSegmentPolyCurveDoubleIntegrate(MultiSegmentPolyCurve& poly);
float MultiSegmentPolyCurveEvaluateIntegrated(const MultiSegmentPolyCurve& poly, float t);
float MultiSegmentPolyCurveEvaluateDoubleIntegrated(const MultiSegmentPolyCurve& poly, float t);

void MinMaxTwoSegmentPolyCurvesIntegrate(MinMaxTwoSegmentPolyCurves& pair);
void MinMaxTwoSegmentPolyCurvesDoubleIntegrate(MinMaxTwoSegmentPolyCurves& pair);
void MinMaxMultiSegmentPolyCurvesIntegrate(MinMaxMultiSegmentPolyCurves& pair);
void MinMaxMultiSegmentPolyCurvesDoubleIntegrate(MinMaxMultiSegmentPolyCurves& pair);

// A closed range of floats.
struct FloatRange
{
    float low;
    float high;
};

inline void FloatRangeWiden(FloatRange& range, float value)
{
    range.low = value < range.low ? value : range.low;
    range.high = value > range.high ? value : range.high;
}

// Widens range by every value the curve takes between its first and last key.
void AnimationCurveValueRange(const AnimationCurve& curve, FloatRange& range);

// The real roots of a·x³ + b·x² + c·x + d = 0 into roots (0 to 3 of them, returned). A double root
// is reported once. Leading coefficients below 1e-4 (cubic) and 1e-5 (quadratic) count as zero.
int PolynomialSolveCubic(float a, float b, float c, float d, float roots[3]);
