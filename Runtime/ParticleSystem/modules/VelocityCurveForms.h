#pragma once
// The curve forms of the orbital velocity kernels: how one MinMaxCurve (or a triple of them) gives
// four values, one per particle lane, at the lanes' curve times. A kernel is built for one form per
// curve group, so the form is settled for a whole call and no form test runs per particle; the only
// run-time test inside a form is the keyframe form's two-curve test, made once per call.
//
// Forms that blend two values take their factor from a per-lane xorshift128 generator seeded from
// the particle's seed plus a stream offset (ParticleRandom4); each curve group has a stream of its
// own and in a triple x, y and z always take draws 1, 2 and 3.
//
// The arithmetic follows the lane rules of VelocityLaneMath.h (one rounding per operation, no fused
// multiply-add, flush to zero under LaneFlushToZeroScope).
//
// A curve record (maxCurve, minCurve) the form reads but the curve lacks reads as the zero curve:
// a triple's y and z curves are evaluated in the x curve's form whatever their own state, so they
// need not have the records that form reads.
//
// Threads: the keyframe form rewrites the first evaluation cache of the keyframe curves it reads,
// so one MinMaxCurve must not be evaluated in that form on two threads at once; everything else is
// read only.

#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/modules/VelocityLaneMath.h"

enum class CurveForm : uint8_t
{
    Constant = 0,
    TwoConstants = 1,
    TwoPolyCurves = 2,
    PolyCurve = 3,
    KeyframeCurves = 4,
};
inline constexpr int kCurveFormCount = 5;

inline constexpr uint32_t kRandomStreamOrbital = 0xD1293BACu;
inline constexpr uint32_t kRandomStreamOffset = 0x348BBBC3u;
inline constexpr uint32_t kRandomStreamRadial = 0xCAB3921Du;
// The float nearest 1/8388607.
inline constexpr uint32_t kParticleRandomFactorBits = 0x34000001u;
// agePercent × 0.01 (bits 0x3c23d70a) is the curve time.
inline constexpr uint32_t kCurveTimeScaleBits = 0x3c23d70au;

// The form of a single curve: state 3 TwoConstants, state 0 Constant, state 2 with the optimized
// flag TwoPolyCurves, the flag PolyCurve, otherwise KeyframeCurves (states above 3 included).
CurveForm ChooseCurveForm(const MinMaxCurve& curve);
// The form of a triple: the x curve's state with the optimized flags of all three.
CurveForm ChooseCurveTripleForm(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z);

// ---- Random factors -------------------------------------------------------------------------------

namespace curve_form_detail
{
// Lane-wise 32-bit product modulo 2^32 (SSE2 has no 32-bit low multiply).
LANE_INLINE __m128i MulLow32(__m128i a, __m128i b)
{
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}
} // namespace curve_form_detail

// The first `count` (1 to 3) factors r in [0, 1] of each lane's generator, seeded afresh from
// seeds[k] + stream: x = seed + stream, then y, z, w each the previous word × 1812433253 + 1; one draw
// is q = x ^ (x << 11), then x, y, z = y, z, w and w = w ^ (w >> 19) ^ q ^ (q >> 8); r = (w & 0x7FFFFF)
// times the float nearest 1/8388607.
template <int kCount>
LANE_INLINE void ParticleRandom4(const uint32_t* seeds, uint32_t stream, FloatLanes factors[kCount])
{
    static_assert(kCount >= 1 && kCount <= 3, "one to three draws");
    using curve_form_detail::MulLow32;
    const __m128i multiplier = _mm_set1_epi32(int32_t(0x6C078965u));
    const __m128i one = _mm_set1_epi32(1);
    __m128i x = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(seeds)),
                              _mm_set1_epi32(int32_t(stream)));
    __m128i y = _mm_add_epi32(MulLow32(x, multiplier), one);
    __m128i z = _mm_add_epi32(MulLow32(y, multiplier), one);
    __m128i w = _mm_add_epi32(MulLow32(z, multiplier), one);
    const __m128 scale = _mm_castsi128_ps(_mm_set1_epi32(int32_t(kParticleRandomFactorBits)));
    for (int draw = 0; draw < kCount; ++draw)
    {
        const __m128i q = _mm_xor_si128(x, _mm_slli_epi32(x, 11));
        x = y;
        y = z;
        z = w;
        w = _mm_xor_si128(_mm_xor_si128(w, _mm_srli_epi32(w, 19)), _mm_xor_si128(q, _mm_srli_epi32(q, 8)));
        const __m128 low = _mm_cvtepi32_ps(_mm_and_si128(w, _mm_set1_epi32(0x7FFFFF)));
        factors[draw] = _mm_mul_ps(low, scale);
    }
}

// ---- One curve, prepared once per kernel call -----------------------------------------------------

// A two-segment polynomial with every coefficient in all four lanes.
struct LanePolyCurve
{
    FloatLanes segment1[4];
    FloatLanes segment2[4];
    FloatLanes split;
};

// What a form reads of one MinMaxCurve, looked up once per call: missing records become the zero
// curve (zero polynomials, no keyframe curve).
struct LaneCurve
{
    FloatLanes scalar;
    FloatLanes minScalar;
    // scalar − minScalar, the TwoConstants difference.
    FloatLanes constantSpan;
    LanePolyCurve maxPoly;
    LanePolyCurve minPoly;
    AnimationCurve* maxKeys;
    AnimationCurve* minKeys;
    // minMaxState is 2: the keyframe form blends two curves.
    bool twoCurves;
};

void PrepareLaneCurve(LaneCurve& prepared, const MinMaxCurve& curve);

// ((a × t + b) × t + c) × t + d for t ≤ split, the second segment at u = t − split above it; both are
// computed for every lane and the comparison picks one.
LANE_INLINE FloatLanes EvaluateLanePoly(const LanePolyCurve& poly, FloatLanes t)
{
    const FloatLanes* a = poly.segment1;
    FloatLanes first = _mm_add_ps(_mm_mul_ps(a[0], t), a[1]);
    first = _mm_add_ps(_mm_mul_ps(first, t), a[2]);
    first = _mm_add_ps(_mm_mul_ps(first, t), a[3]);
    const FloatLanes u = _mm_sub_ps(t, poly.split);
    const FloatLanes* b = poly.segment2;
    FloatLanes second = _mm_add_ps(_mm_mul_ps(b[0], u), b[1]);
    second = _mm_add_ps(_mm_mul_ps(second, u), b[2]);
    second = _mm_add_ps(_mm_mul_ps(second, u), b[3]);
    return LaneSelect(LaneGreater(t, poly.split), second, first);
}

// lo + r × (hi − lo).
LANE_INLINE FloatLanes LaneBlend(FloatLanes lo, FloatLanes hi, FloatLanes r)
{
    return _mm_add_ps(lo, _mm_mul_ps(r, _mm_sub_ps(hi, lo)));
}

// The keyframe curve at the four times, each lane one call of the evaluator with the curve's own
// cache, lanes in order; a missing curve gives 0.
LANE_INLINE FloatLanes EvaluateLaneKeys(AnimationCurve* keys, FloatLanes t)
{
    if (keys == nullptr)
        return _mm_setzero_ps();
    alignas(16) float times[4];
    alignas(16) float values[4];
    _mm_store_ps(times, t);
    for (int k = 0; k < 4; ++k)
        values[k] = AnimationCurveEvaluate(*keys, times[k], nullptr);
    return _mm_load_ps(values);
}

// The four values of one prepared curve in form F; r is the curve's random factor (read only by the
// forms that blend).
template <CurveForm F>
LANE_INLINE FloatLanes EvaluatePreparedCurve4(const LaneCurve& curve, FloatLanes t, FloatLanes r)
{
    if constexpr (F == CurveForm::Constant)
        return curve.scalar;
    else if constexpr (F == CurveForm::TwoConstants)
        return _mm_add_ps(curve.minScalar, _mm_mul_ps(r, curve.constantSpan));
    else if constexpr (F == CurveForm::PolyCurve)
        return EvaluateLanePoly(curve.maxPoly, t);
    else if constexpr (F == CurveForm::TwoPolyCurves)
        return LaneBlend(EvaluateLanePoly(curve.minPoly, t), EvaluateLanePoly(curve.maxPoly, t), r);
    else
    {
        const FloatLanes hi = _mm_mul_ps(EvaluateLaneKeys(curve.maxKeys, t), curve.scalar);
        if (!curve.twoCurves)
            return hi;
        const FloatLanes lo = _mm_mul_ps(EvaluateLaneKeys(curve.minKeys, t), curve.scalar);
        return LaneBlend(lo, hi, r);
    }
}

// Whether form F reads random factors for this curve.
template <CurveForm F>
LANE_INLINE bool CurveFormDraws(const LaneCurve& curve)
{
    if constexpr (F == CurveForm::TwoConstants || F == CurveForm::TwoPolyCurves)
        return true;
    else if constexpr (F == CurveForm::KeyframeCurves)
        return curve.twoCurves;
    else
        return false;
}

// A triple prepared once per call, with whether any axis reads its factor.
struct LaneCurveTriple
{
    LaneCurve axis[3];
    bool draws;
};

template <CurveForm F>
LANE_INLINE void PrepareLaneCurveTriple(LaneCurveTriple& prepared, const MinMaxCurve& x, const MinMaxCurve& y,
                                        const MinMaxCurve& z)
{
    PrepareLaneCurve(prepared.axis[0], x);
    PrepareLaneCurve(prepared.axis[1], y);
    PrepareLaneCurve(prepared.axis[2], z);
    prepared.draws = CurveFormDraws<F>(prepared.axis[0]) || CurveFormDraws<F>(prepared.axis[1]) ||
                     CurveFormDraws<F>(prepared.axis[2]);
}

// x, y and z of a prepared triple in form F with draws 1, 2 and 3 of the stream; the seeds are read
// only where an axis blends.
template <CurveForm F>
LANE_INLINE void EvaluatePreparedTriple4(const LaneCurveTriple& triple, FloatLanes t, const uint32_t* seeds,
                                         uint32_t stream, FloatLanes out[3])
{
    FloatLanes factors[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    if constexpr (F != CurveForm::Constant && F != CurveForm::PolyCurve)
        if (triple.draws)
            ParticleRandom4<3>(seeds, stream, factors);
    for (int axis = 0; axis < 3; ++axis)
        out[axis] = EvaluatePreparedCurve4<F>(triple.axis[axis], t, factors[axis]);
}

// The single curve in form F with draw 1 of the stream.
template <CurveForm F>
LANE_INLINE FloatLanes EvaluatePreparedSingle4(const LaneCurve& curve, FloatLanes t, const uint32_t* seeds,
                                               uint32_t stream)
{
    FloatLanes factor = _mm_setzero_ps();
    if constexpr (F != CurveForm::Constant && F != CurveForm::PolyCurve)
        if (CurveFormDraws<F>(curve))
            ParticleRandom4<1>(seeds, stream, &factor);
    return EvaluatePreparedCurve4<F>(curve, t, factor);
}

// One-off forms for callers outside a kernel: the curve (or triple) prepared and evaluated at the
// four times t with the four seeds. Run inside a LaneFlushToZeroScope.
template <CurveForm F>
LANE_INLINE FloatLanes EvaluateCurve4(const MinMaxCurve& curve, FloatLanes t, const uint32_t* seeds,
                                      uint32_t stream)
{
    LaneCurve prepared;
    PrepareLaneCurve(prepared, curve);
    return EvaluatePreparedSingle4<F>(prepared, t, seeds, stream);
}

template <CurveForm F>
LANE_INLINE void EvaluateCurveTriple4(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z,
                                      FloatLanes t, const uint32_t* seeds, uint32_t stream, FloatLanes out[3])
{
    LaneCurveTriple prepared;
    PrepareLaneCurveTriple<F>(prepared, x, y, z);
    EvaluatePreparedTriple4<F>(prepared, t, seeds, stream, out);
}
