#pragma once
// Four-lane single-precision maths of the orbital velocity kernels: lane selection, sine and cosine
// by one polynomial, the reciprocal and the reciprocal square root from an 8-bit estimate refined
// twice, the normalisation built on it and the guarded division. Every lane follows one set of
// rules, whatever the host: each add, subtract and multiply rounded once to nearest (no fused
// multiply-add, so these sources build with -ffp-contract=off), denormal operands and results read
// and written as zeros of their sign, and every NaN an operation produces is the default NaN
// 0x7fc00000. The kernels rely on exact values (a zero angle gives a sine of exactly +0 and a cosine
// of exactly 1), so the operation sequences and their grouping are part of the contract.
//
// The four-lane forms are SSE2. The two estimates are computed from the exponent and the top
// fraction bits in integer arithmetic and a table (never the host's own approximate reciprocal
// instructions, whose bits differ between processors), so every x86-64 host gives the same bits.
// Flush to zero relies on the MXCSR flush-to-zero and denormals-are-zero bits: run the four-lane
// forms inside a LaneFlushToZeroScope. NaN results are made the default NaN where a primitive
// returns, since the processor's own NaN differs in its sign bit.
//
// Every primitive has a scalar reference (the *Reference functions) that implements the rules in
// software, lane by lane, independent of MXCSR; the tests hold the four-lane forms to it bit for bit.
//
// Threads: pure functions; the scope changes the calling thread's MXCSR only.

#include <emmintrin.h>

#include <array>
#include <cstdint>

// The primitives are expanded into every kernel instance: a call would pass the lanes through memory.
#define LANE_INLINE inline __attribute__((always_inline))

using FloatLanes = __m128;

// Four words, each all ones (true) or all zeros (false).
struct LaneMask
{
    __m128 bits;
};

// Sets the MXCSR flush-to-zero and denormals-are-zero bits and rounding to nearest for its lifetime;
// the previous MXCSR (exception masks and flags included) comes back at the end.
class LaneFlushToZeroScope
{
public:
    LaneFlushToZeroScope() : m_Saved(_mm_getcsr()) { _mm_setcsr((m_Saved & ~kRoundingBits) | kFlushBits); }
    ~LaneFlushToZeroScope() { _mm_setcsr(m_Saved); }
    LaneFlushToZeroScope(const LaneFlushToZeroScope&) = delete;
    LaneFlushToZeroScope& operator=(const LaneFlushToZeroScope&) = delete;

    static constexpr unsigned kFlushBits = 0x8040u;    // flush to zero (bit 15), denormals are zero (bit 6)
    static constexpr unsigned kRoundingBits = 0x6000u; // rounding control, 0 = to nearest

private:
    unsigned m_Saved;
};

// Bit patterns of the constants.
inline constexpr uint32_t kLaneDefaultNaNBits = 0x7fc00000u;
inline constexpr uint32_t kLaneTurnsPerRadianBits = 0x3e22f983u;   // 0.15915494
inline constexpr uint32_t kLaneRoundingConstantBits = 0x4b000000u; // 2^23
inline constexpr uint32_t kLaneSignMask = 0x80000000u;
inline constexpr uint32_t kLaneCosC1Bits = 0x40c90fdau;              // 6.2831850
inline constexpr uint32_t kLaneCosC3Bits = 0xc2255ddcu;              // -41.341660
inline constexpr uint32_t kLaneCosC5Bits = 0x42a33422u;              // 81.601822
inline constexpr uint32_t kLaneCosC7Bits = 0xc2992322u;              // -76.568619
inline constexpr uint32_t kLaneCosC9Bits = 0x421ea0cdu;              // 39.657032
inline constexpr uint32_t kLaneSquaredLengthGuardBits = 0x0da24260u; // 1.0e-30
inline constexpr uint32_t kLaneDivisorGuardBits = 0x3089705fu;       // 1.0e-9

// The 8-bit results s − 256 of the two estimates, indexed by the top fraction bits: for the
// reciprocal by F >> 15; for the reciprocal square root by (E odd ? 0 : 128) + (F >> 16).
extern const std::array<uint8_t, 256> kLaneReciprocalEstimateTable;
extern const std::array<uint8_t, 256> kLaneReciprocalSqrtEstimateTable;

// ---- Four-lane forms --------------------------------------------------------------------------------

namespace lane_detail
{
LANE_INLINE __m128 Splat(uint32_t bits)
{
    return _mm_castsi128_ps(_mm_set1_epi32(int32_t(bits)));
}
LANE_INLINE __m128i Bits(__m128 v)
{
    return _mm_castps_si128(v);
}
// Lanes holding a NaN become the default NaN.
LANE_INLINE __m128 CanonicalNaN(__m128 v)
{
    const __m128 nan = _mm_cmpunord_ps(v, v);
    return _mm_or_ps(_mm_and_ps(nan, Splat(kLaneDefaultNaNBits)), _mm_andnot_ps(nan, v));
}
// The NaN results of a primitive: kDefault makes them the default NaN; kAny leaves the processor's
// NaN, for callers that normalise their own final results (a NaN stays a NaN through every later
// operation and no non-NaN result depends on a NaN's sign or payload, so normalising once at the end
// gives the same bits).
enum class LaneNaNs
{
    kDefault,
    kAny,
};
template <LaneNaNs N>
LANE_INLINE __m128 Finish(__m128 v)
{
    if constexpr (N == LaneNaNs::kDefault)
        return CanonicalNaN(v);
    else
        return v;
}
LANE_INLINE __m128 Abs(__m128 v)
{
    return _mm_andnot_ps(Splat(kLaneSignMask), v);
}
// Exponent field zero: ±0 and every denormal.
LANE_INLINE LaneMask IsZeroOrDenormal(__m128 v)
{
    const __m128i exponent = _mm_and_si128(Bits(v), _mm_set1_epi32(0x7f800000));
    return {_mm_castsi128_ps(_mm_cmpeq_epi32(exponent, _mm_setzero_si128()))};
}
LANE_INLINE LaneMask IsInfinite(__m128 v)
{
    const __m128i magnitude = _mm_and_si128(Bits(v), _mm_set1_epi32(0x7fffffff));
    return {_mm_castsi128_ps(_mm_cmpeq_epi32(magnitude, _mm_set1_epi32(0x7f800000)))};
}
// Lane by lane table lookup of 8-bit entries.
LANE_INLINE __m128i Lookup(const uint8_t* table, __m128i index)
{
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), index);
    return _mm_set_epi32(table[lanes[3]], table[lanes[2]], table[lanes[1]], table[lanes[0]]);
}
} // namespace lane_detail

// (m AND a) OR (NOT m AND b), bitwise.
LANE_INLINE FloatLanes LaneSelect(LaneMask m, FloatLanes a, FloatLanes b)
{
    return _mm_or_ps(_mm_and_ps(m.bits, a), _mm_andnot_ps(m.bits, b));
}

// Strict greater-than; false where either side is NaN.
LANE_INLINE LaneMask LaneGreater(FloatLanes a, FloatLanes b)
{
    return {_mm_cmpgt_ps(a, b)};
}

// The polynomial steps of LaneCosTurns without the NaN normalisation of the result.
LANE_INLINE FloatLanes LaneCosTurnsRaw(FloatLanes v)
{
    using namespace lane_detail;
    const __m128 m = _mm_or_ps(_mm_and_ps(v, Splat(kLaneSignMask)), Splat(kLaneRoundingConstantBits));
    const __m128 k = _mm_sub_ps(_mm_add_ps(v, m), m);
    const __m128 f = _mm_sub_ps(v, k);
    const __m128 z = _mm_sub_ps(_mm_set1_ps(0.25f), Abs(f));
    const __m128 s = _mm_mul_ps(z, z);
    const __m128 a = _mm_add_ps(_mm_mul_ps(s, Splat(kLaneCosC3Bits)), Splat(kLaneCosC1Bits));
    const __m128 b = _mm_add_ps(_mm_mul_ps(s, Splat(kLaneCosC7Bits)), Splat(kLaneCosC5Bits));
    const __m128 s2 = _mm_mul_ps(s, s);
    const __m128 s4 = _mm_mul_ps(s2, s2);
    const __m128 p = _mm_add_ps(_mm_mul_ps(s4, Splat(kLaneCosC9Bits)), _mm_add_ps(a, _mm_mul_ps(s2, b)));
    return _mm_mul_ps(z, p);
}

// cos(2π·v) by an odd polynomial of degree 9 after reduction to a quarter turn; not clamped.
LANE_INLINE FloatLanes LaneCosTurns(FloatLanes v)
{
    return lane_detail::CanonicalNaN(LaneCosTurnsRaw(v));
}

// Sine and cosine of an angle in radians: one phase in turns serves both outputs.
template <lane_detail::LaneNaNs N = lane_detail::LaneNaNs::kDefault>
LANE_INLINE void LaneSinCos(FloatLanes angle, FloatLanes& sine, FloatLanes& cosine)
{
    using namespace lane_detail;
    const __m128 u = _mm_mul_ps(angle, Splat(kLaneTurnsPerRadianBits));
    cosine = Finish<N>(LaneCosTurnsRaw(u));
    sine = Finish<N>(LaneCosTurnsRaw(_mm_add_ps(u, _mm_set1_ps(-0.25f))));
}

// 1/d to 8 fraction bits: the sign of d, biased exponent 253 − E, the table's fraction. NaN gives
// the default NaN, ±∞ and |d| ≥ 2^126 give ±0, ±0 and denormals give ±∞.
LANE_INLINE FloatLanes LaneReciprocalEstimate(FloatLanes d)
{
    using namespace lane_detail;
    const __m128i bits = Bits(d);
    const __m128i sign = _mm_and_si128(bits, _mm_set1_epi32(int32_t(kLaneSignMask)));
    const __m128i exponent = _mm_srli_epi32(_mm_and_si128(bits, _mm_set1_epi32(0x7f800000)), 23);
    const __m128i index = _mm_and_si128(_mm_srli_epi32(bits, 15), _mm_set1_epi32(0xff));
    const __m128i fraction = _mm_slli_epi32(Lookup(kLaneReciprocalEstimateTable.data(), index), 15);
    const __m128i resultExponent = _mm_slli_epi32(_mm_sub_epi32(_mm_set1_epi32(253), exponent), 23);
    __m128 result = _mm_castsi128_ps(_mm_or_si128(sign, _mm_or_si128(resultExponent, fraction)));
    // Exponents 253 and up (|d| ≥ 2^126, ±∞, NaN) give ±0, exponent 0 gives ±∞, NaN the default NaN.
    const __m128 large = _mm_castsi128_ps(_mm_cmpgt_epi32(exponent, _mm_set1_epi32(252)));
    result = LaneSelect({large}, _mm_castsi128_ps(sign), result);
    result = LaneSelect(IsZeroOrDenormal(d), _mm_castsi128_ps(_mm_or_si128(sign, _mm_set1_epi32(0x7f800000))),
                        result);
    const __m128 nan = _mm_cmpunord_ps(d, d);
    return LaneSelect({nan}, Splat(kLaneDefaultNaNBits), result);
}

// 2 − a·b; exactly 2 where one operand is ±∞ and the other ±0 (or denormal).
template <lane_detail::LaneNaNs N = lane_detail::LaneNaNs::kDefault>
LANE_INLINE FloatLanes LaneReciprocalStep(FloatLanes a, FloatLanes b)
{
    using namespace lane_detail;
    const __m128 special = _mm_or_ps(_mm_and_ps(IsInfinite(a).bits, IsZeroOrDenormal(b).bits),
                                     _mm_and_ps(IsZeroOrDenormal(a).bits, IsInfinite(b).bits));
    const __m128 r = _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(a, b));
    return LaneSelect({special}, _mm_set1_ps(2.0f), Finish<N>(r));
}

// The estimate refined by two steps; a zero or denormal d keeps the raw estimate, ±∞.
template <lane_detail::LaneNaNs N = lane_detail::LaneNaNs::kDefault>
LANE_INLINE FloatLanes LaneReciprocal(FloatLanes d)
{
    const FloatLanes e0 = LaneReciprocalEstimate(d);
    const FloatLanes e1 = _mm_mul_ps(e0, LaneReciprocalStep<N>(d, e0));
    const FloatLanes e2 = _mm_mul_ps(e1, LaneReciprocalStep<N>(d, e1));
    return LaneSelect(lane_detail::IsZeroOrDenormal(d), e0, lane_detail::Finish<N>(e2));
}

// 1/√x to 8 fraction bits: sign 0, biased exponent ⌊(380 − E)/2⌋, the table's fraction. NaN and
// x < 0 give the default NaN, ±0 and denormals ±∞, +∞ gives +0.
LANE_INLINE FloatLanes LaneReciprocalSqrtEstimate(FloatLanes x)
{
    using namespace lane_detail;
    const __m128i bits = Bits(x);
    const __m128i sign = _mm_and_si128(bits, _mm_set1_epi32(int32_t(kLaneSignMask)));
    const __m128i exponent = _mm_srli_epi32(_mm_and_si128(bits, _mm_set1_epi32(0x7f800000)), 23);
    // Even exponents take the second half of the table.
    const __m128i even = _mm_slli_epi32(_mm_andnot_si128(exponent, _mm_set1_epi32(1)), 7);
    const __m128i index = _mm_or_si128(even, _mm_and_si128(_mm_srli_epi32(bits, 16), _mm_set1_epi32(0x7f)));
    const __m128i fraction = _mm_slli_epi32(Lookup(kLaneReciprocalSqrtEstimateTable.data(), index), 15);
    const __m128i resultExponent =
        _mm_slli_epi32(_mm_srli_epi32(_mm_sub_epi32(_mm_set1_epi32(380), exponent), 1), 23);
    __m128 result = _mm_castsi128_ps(_mm_or_si128(resultExponent, fraction));
    const __m128 negative = _mm_castsi128_ps(_mm_cmpeq_epi32(sign, _mm_set1_epi32(int32_t(kLaneSignMask))));
    const __m128 infinite = IsInfinite(x).bits;
    result = LaneSelect({_mm_andnot_ps(negative, infinite)}, _mm_setzero_ps(), result);
    result = LaneSelect({_mm_or_ps(negative, _mm_cmpunord_ps(x, x))}, Splat(kLaneDefaultNaNBits), result);
    return LaneSelect(IsZeroOrDenormal(x), _mm_castsi128_ps(_mm_or_si128(sign, _mm_set1_epi32(0x7f800000))),
                      result);
}

// (3 − a·b)/2; exactly 1.5 where one operand is ±∞ and the other ±0 (or denormal).
template <lane_detail::LaneNaNs N = lane_detail::LaneNaNs::kDefault>
LANE_INLINE FloatLanes LaneReciprocalSqrtStep(FloatLanes a, FloatLanes b)
{
    using namespace lane_detail;
    const __m128 special = _mm_or_ps(_mm_and_ps(IsInfinite(a).bits, IsZeroOrDenormal(b).bits),
                                     _mm_and_ps(IsZeroOrDenormal(a).bits, IsInfinite(b).bits));
    // Halving is exact here: 3 − p is never tiny, since p is a float near 3 or far from it.
    const __m128 r = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(a, b)), _mm_set1_ps(0.5f));
    return LaneSelect({special}, _mm_set1_ps(1.5f), Finish<N>(r));
}

// The estimate refined by two steps; a zero or denormal x keeps the raw estimate, ±∞.
template <lane_detail::LaneNaNs N = lane_detail::LaneNaNs::kDefault>
LANE_INLINE FloatLanes LaneReciprocalSqrt(FloatLanes x)
{
    const FloatLanes e0 = LaneReciprocalSqrtEstimate(x);
    const FloatLanes e1 = _mm_mul_ps(e0, LaneReciprocalSqrtStep<N>(_mm_mul_ps(e0, x), e0));
    const FloatLanes e2 = _mm_mul_ps(e1, LaneReciprocalSqrtStep<N>(_mm_mul_ps(e1, x), e1));
    return LaneSelect(lane_detail::IsZeroOrDenormal(x), e0, lane_detail::Finish<N>(e2));
}

// The unit vector of (x, y, z), or +0 in all three where the squared length ((x·x + y·y) + z·z)
// is not above 1e-30 (a NaN length included).
template <lane_detail::LaneNaNs N = lane_detail::LaneNaNs::kDefault>
LANE_INLINE void LaneNormalizeOrZero(FloatLanes& x, FloatLanes& y, FloatLanes& z)
{
    using namespace lane_detail;
    const __m128 length = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    const __m128 r = LaneReciprocalSqrt<N>(length);
    const LaneMask keep = LaneGreater(length, Splat(kLaneSquaredLengthGuardBits));
    x = LaneSelect(keep, Finish<N>(_mm_mul_ps(x, r)), _mm_setzero_ps());
    y = LaneSelect(keep, Finish<N>(_mm_mul_ps(y, r)), _mm_setzero_ps());
    z = LaneSelect(keep, Finish<N>(_mm_mul_ps(z, r)), _mm_setzero_ps());
}

// The mask of LaneDivideGuarded: |s| above 1e-9.
LANE_INLINE LaneMask LaneDivisorKeep(FloatLanes s)
{
    return LaneGreater(lane_detail::Abs(s), lane_detail::Splat(kLaneDivisorGuardBits));
}
// v / s (one IEEE division per lane) where keep holds, +0 elsewhere.
template <lane_detail::LaneNaNs N = lane_detail::LaneNaNs::kDefault>
LANE_INLINE FloatLanes LaneDivideGuarded(FloatLanes v, FloatLanes s, LaneMask keep)
{
    return LaneSelect(keep, lane_detail::Finish<N>(_mm_div_ps(v, s)), _mm_setzero_ps());
}
template <lane_detail::LaneNaNs N = lane_detail::LaneNaNs::kDefault>
LANE_INLINE FloatLanes LaneDivideGuarded(FloatLanes v, FloatLanes s)
{
    return LaneDivideGuarded<N>(v, s, LaneDivisorKeep(s));
}

// ---- Scalar references ----------------------------------------------------------------------------
// One lane of each primitive by the rules above, in software: the result does not depend on MXCSR.

// The single-precision operations of a lane: operands flushed, one rounding to nearest, a tiny result
// (below 2^-126 after rounding) flushed, the default NaN for every NaN.
float LaneAddReference(float a, float b);
float LaneSubReference(float a, float b);
float LaneMulReference(float a, float b);
// An IEEE division with the same flushing of operands and result.
float LaneDivReference(float a, float b);

float LaneSelectReference(uint32_t mask, float a, float b);
float LaneCosTurnsReference(float v);
void LaneSinCosReference(float angle, float& sine, float& cosine);
float LaneReciprocalEstimateReference(float d);
float LaneReciprocalStepReference(float a, float b);
float LaneReciprocalReference(float d);
float LaneReciprocalSqrtEstimateReference(float x);
float LaneReciprocalSqrtStepReference(float a, float b);
float LaneReciprocalSqrtReference(float x);
void LaneNormalizeOrZeroReference(float& x, float& y, float& z);
float LaneDivideGuardedReference(float v, float s);
