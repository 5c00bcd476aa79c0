#pragma once
// Four-lane maths of the emitter shapes beside the orbital kernels' primitives (VelocityLaneMath.h):
// the square root from the refined reciprocal square root, the floor and truncation of small values,
// the cube root by a base-2 logarithm and power polynomial, and the arc tangent of two values by an
// odd polynomial on [0, 1]. The same rules hold as there: SSE2, no fused multiply-add, run inside a
// LaneFlushToZeroScope, and each form has a scalar reference that the tests hold it to bit for bit.
//
// Threads: pure functions.

#include "Runtime/ParticleSystem/modules/VelocityLaneMath.h"

inline constexpr float kShapeTwoPi = 6.28318548f;
inline constexpr float kShapeHalfPi = 1.57079637f;
inline constexpr float kShapePi = 3.14159274f;
inline constexpr float kShapeOneThird = 0.333333343f;

// Coefficients of the base-2 logarithm on the mantissa, the power of two on the fraction and the arc
// tangent on [0, 1].
inline constexpr float kShapeLog2C1 = 1.4379071f;
inline constexpr float kShapeLog2C2 = -0.63228822f;
inline constexpr float kShapeLog2C3 = 0.19438113f;
inline constexpr float kShapeExp2C1 = 0.68227011f;
inline constexpr float kShapeExp2C2 = 0.31772992f;
inline constexpr float kShapeAtanC[7] = {0.99999946f,  -0.33326459f,  0.19881524f,  -0.13487266f,
                                         0.083871357f, -0.037013143f, 0.0078625083f};

// LaneReciprocalSqrt for finite x, without its steps' handling of infinite operands (+∞ gives a NaN
// here): the same bits for every finite x, in about half the operations.
LANE_INLINE FloatLanes LaneReciprocalSqrtFinite(FloatLanes x)
{
    const FloatLanes half = _mm_set1_ps(0.5f), three = _mm_set1_ps(3.0f);
    const FloatLanes e0 = LaneReciprocalSqrtEstimate(x);
    const FloatLanes e1 =
        _mm_mul_ps(e0, _mm_mul_ps(_mm_sub_ps(three, _mm_mul_ps(_mm_mul_ps(e0, x), e0)), half));
    const FloatLanes e2 =
        _mm_mul_ps(e1, _mm_mul_ps(_mm_sub_ps(three, _mm_mul_ps(_mm_mul_ps(e1, x), e1)), half));
    return LaneSelect(lane_detail::IsZeroOrDenormal(x), e0, e2);
}

// √v as v times the refined reciprocal square root; 0 where v is zero (or a denormal). For finite v.
LANE_INLINE FloatLanes LaneSqrt(FloatLanes v)
{
    using namespace lane_detail;
    const FloatLanes s = CanonicalNaN(_mm_mul_ps(v, LaneReciprocalSqrtFinite(v)));
    return LaneSelect(IsZeroOrDenormal(v), _mm_setzero_ps(), s);
}

// Lanes whose magnitude is at least 2^23 (already whole, or infinite or NaN).
LANE_INLINE LaneMask LaneIsWholeByMagnitude(FloatLanes v)
{
    return {_mm_cmpnlt_ps(lane_detail::Abs(v), _mm_set1_ps(8388608.0f))};
}

// Truncation toward zero, as a float; a value of magnitude 2^23 or more (NaN included) is kept.
LANE_INLINE FloatLanes LaneTrunc(FloatLanes v)
{
    return LaneSelect(LaneIsWholeByMagnitude(v), v, _mm_cvtepi32_ps(_mm_cvttps_epi32(v)));
}

// The largest whole number not above v; a value of magnitude 2^23 or more (NaN included) is kept.
LANE_INLINE FloatLanes LaneFloor(FloatLanes v)
{
    const FloatLanes t = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    const FloatLanes f = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, v), _mm_set1_ps(1.0f)));
    return LaneSelect(LaneIsWholeByMagnitude(v), v, f);
}

// The cube root of a positive normal w: 2^y with y = max(log2(w) / 3, −127), where log2(w) is the
// unbiased exponent plus a cubic in the mantissa g ∈ [0, 1), and 2^y is 2^⌊y⌋ times a quadratic in
// the fraction. Exact at w = 1; within about 0.6 % elsewhere.
LANE_INLINE FloatLanes LaneCbrt(FloatLanes w)
{
    const __m128i bits = _mm_castps_si128(w);
    const __m128i exponent = _mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xff));
    const __m128 mantissa = _mm_castsi128_ps(
        _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x7fffff)), _mm_set1_epi32(0x3f800000)));
    const __m128 g = _mm_sub_ps(mantissa, _mm_set1_ps(1.0f));
    const __m128 inner = _mm_add_ps(_mm_set1_ps(kShapeLog2C2), _mm_mul_ps(g, _mm_set1_ps(kShapeLog2C3)));
    const __m128 poly = _mm_mul_ps(g, _mm_add_ps(_mm_set1_ps(kShapeLog2C1), _mm_mul_ps(g, inner)));
    const __m128 log2 = _mm_add_ps(_mm_cvtepi32_ps(_mm_sub_epi32(exponent, _mm_set1_epi32(127))), poly);
    const __m128 y = _mm_max_ps(_mm_mul_ps(log2, _mm_set1_ps(kShapeOneThird)), _mm_set1_ps(-127.0f));
    const __m128 i = LaneFloor(y);
    const __m128 f = _mm_sub_ps(y, i);
    const __m128 p = _mm_add_ps(
        _mm_set1_ps(1.0f),
        _mm_mul_ps(f, _mm_add_ps(_mm_set1_ps(kShapeExp2C1), _mm_mul_ps(f, _mm_set1_ps(kShapeExp2C2)))));
    const __m128i scaleBits = _mm_slli_epi32(_mm_add_epi32(_mm_cvtps_epi32(i), _mm_set1_epi32(127)), 23);
    return lane_detail::CanonicalNaN(_mm_mul_ps(p, _mm_castsi128_ps(scaleBits)));
}

// atan2(y, x) in radians: the polynomial arc tangent of min(|x|, |y|) / max(|x|, |y|) (the division by
// the refined reciprocal), turned to π/2 − a when |y| > |x|, to π − a when x < 0 and negated when
// y < 0. Both zero give 0.
LANE_INLINE FloatLanes LaneAtan2(FloatLanes y, FloatLanes x)
{
    using namespace lane_detail;
    const __m128 ay = Abs(y), ax = Abs(x);
    const __m128 big = _mm_max_ps(ay, ax), small = _mm_min_ps(ay, ax);
    const __m128 t =
        LaneSelect(IsZeroOrDenormal(big), _mm_setzero_ps(), _mm_mul_ps(small, LaneReciprocal(big)));
    const __m128 t2 = _mm_mul_ps(t, t);
    __m128 p = _mm_set1_ps(kShapeAtanC[6]);
    for (int c = 5; c >= 0; --c)
        p = _mm_add_ps(_mm_set1_ps(kShapeAtanC[c]), _mm_mul_ps(t2, p));
    __m128 a = _mm_mul_ps(t, p);
    a = LaneSelect({_mm_cmpgt_ps(ay, ax)}, _mm_sub_ps(_mm_set1_ps(kShapeHalfPi), a), a);
    a = LaneSelect({_mm_cmplt_ps(x, _mm_setzero_ps())}, _mm_sub_ps(_mm_set1_ps(kShapePi), a), a);
    a = LaneSelect({_mm_cmplt_ps(y, _mm_setzero_ps())}, _mm_sub_ps(_mm_setzero_ps(), a), a);
    return CanonicalNaN(a);
}

// ---- Scalar references ----------------------------------------------------------------------------

float LaneReciprocalSqrtFiniteReference(float x);
float LaneSqrtReference(float v);
float LaneTruncReference(float v);
float LaneFloorReference(float v);
float LaneCbrtReference(float w);
float LaneAtan2Reference(float y, float x);
