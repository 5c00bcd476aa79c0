/*
 * Builds the two estimate tables from integer bounds and computes the lane arithmetic in scalar
 * code, one lane at a time. The basic operations widen flushed operands to double, calculate there
 * and round back to single through one helper. The cosine, reciprocal and normalisation references
 * chain those operations in the same grouping as the four-lane forms, because regrouping could
 * change the last bits. The estimate references work out their fractions instead of reading the
 * tables, so a wrong table entry shows up as a difference between the two forms.
 */
#include "Runtime/ParticleSystem/modules/VelocityLaneMath.h"

#include <array>
#include <cmath>
#include <cstring>

namespace
{
// s = ⌊2^17/(q + 1/2) + 1/2⌋ for q = 256 + index: the largest s with (2s − 1)(2q + 1) ≤ 2^19.
constexpr std::array<uint8_t, 256> MakeReciprocalTable()
{
    std::array<uint8_t, 256> table{};
    for (int index = 0; index < 256; ++index)
    {
        const int64_t q2 = 2 * (256 + index) + 1;
        // The search runs down from 511, the largest s whose s − 256 fits a byte. Index 0 has q2 =
        // 513 and stops at once, as 1021·513 ≤ 2^19, storing 255; index 255 has q2 = 1023 and ends
        // at s = 256, storing 0.
        int64_t s = 511;
        while ((2 * s - 1) * q2 > (int64_t(1) << 19))
            --s;
        table[size_t(index)] = uint8_t(s - 256);
    }
    return table;
}

// s = ⌊256/√x + 1/2⌋ with x = (q + 1/2)/512 (odd exponents, first half) or (q + 1/2)/256 (even
// exponents, second half), q = 128 + the top 7 fraction bits: the largest s with
// (2s − 1)²(2q + 1) ≤ 2^28 (2^27 for the second half).
constexpr std::array<uint8_t, 256> MakeReciprocalSqrtTable()
{
    std::array<uint8_t, 256> table{};
    for (int index = 0; index < 256; ++index)
    {
        const int64_t q2 = 2 * (128 + (index & 127)) + 1;
        // Halving the bound makes the second half continue the first: index 127 ends at s = 362
        // and index 128 at s = 361.
        const int64_t bound = index < 128 ? (int64_t(1) << 28) : (int64_t(1) << 27);
        int64_t s = 511;
        while ((2 * s - 1) * (2 * s - 1) * q2 > bound)
            --s;
        table[size_t(index)] = uint8_t(s - 256);
    }
    return table;
}

uint32_t BitsOf(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
float FromBits(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
// Classifying by integer bits keeps the answer independent of the denormals-are-zero setting,
// which a floating-point comparison would obey.
bool IsZeroOrDenormal(float v)
{
    return (BitsOf(v) & 0x7f800000u) == 0;
}
bool IsInfinite(float v)
{
    return (BitsOf(v) & 0x7fffffffu) == 0x7f800000u;
}
bool IsNaN(float v)
{
    return (BitsOf(v) & 0x7fffffffu) > 0x7f800000u;
}
float DefaultNaN()
{
    return FromBits(kLaneDefaultNaNBits);
}
// A denormal operand reads as a zero of its sign.
double FlushOperand(float v)
{
    return IsZeroOrDenormal(v) ? double(FromBits(BitsOf(v) & kLaneSignMask)) : double(v);
}
// One rounding of an exact (or double-rounded, which gives the same single for +, −, × and ÷) value:
// tininess is judged after rounding with an unbounded exponent, so the least normal is kept when the
// value rounds up to it and everything below becomes a zero of its sign.
float RoundFlush(double d)
{
    if (std::isnan(d))
        return DefaultNaN();
    if (std::fabs(d) < 0x1p-126)
    {
        // Scaling by 2^64 moves the value into the normal range, so it rounds to a full 24 bits.
        // Thus 2^-126·(1 − 2^-26) rounds up and is kept as 2^-126, while 2^-126·(1 − 2^-24) is
        // already a 24-bit value, stays below and becomes zero.
        const float scaled = float(d * 0x1p64);
        if (std::fabs(scaled) < 0x1p-62f)
            return std::signbit(d) ? -0.0f : 0.0f;
        return std::signbit(d) ? -0x1p-126f : 0x1p-126f;
    }
    return float(d);
}
float Abs(float v)
{
    return FromBits(BitsOf(v) & ~kLaneSignMask);
}
bool Greater(float a, float b)
{
    // Operands are flushed as the comparison reads them.
    return FlushOperand(a) > FlushOperand(b);
}
} // namespace

// The declarations in the included header give these const arrays external linkage; without them
// they would be local to this source.
const std::array<uint8_t, 256> kLaneReciprocalEstimateTable = MakeReciprocalTable();
const std::array<uint8_t, 256> kLaneReciprocalSqrtEstimateTable = MakeReciprocalSqrtTable();

float LaneAddReference(float a, float b)
{
    return RoundFlush(FlushOperand(a) + FlushOperand(b));
}
float LaneSubReference(float a, float b)
{
    return RoundFlush(FlushOperand(a) - FlushOperand(b));
}
float LaneMulReference(float a, float b)
{
    return RoundFlush(FlushOperand(a) * FlushOperand(b));
}
float LaneDivReference(float a, float b)
{
    return RoundFlush(FlushOperand(a) / FlushOperand(b));
}

float LaneSelectReference(uint32_t mask, float a, float b)
{
    return FromBits((mask & BitsOf(a)) | (~mask & BitsOf(b)));
}

float LaneCosTurnsReference(float v)
{
    const float c1 = FromBits(kLaneCosC1Bits), c3 = FromBits(kLaneCosC3Bits), c5 = FromBits(kLaneCosC5Bits);
    const float c7 = FromBits(kLaneCosC7Bits), c9 = FromBits(kLaneCosC9Bits);
    // Adding 2^23 with the sign of v pushes the fraction bits out, and subtracting it again leaves
    // the nearest integer, ties to even. For v = 0.75, k = 1, f = −0.25 and z = 0, a cosine of
    // zero. The reduction needs |v| no larger than 2^23.
    const float m = FromBits((BitsOf(v) & kLaneSignMask) | kLaneRoundingConstantBits);
    const float k = LaneSubReference(LaneAddReference(v, m), m);
    const float f = LaneSubReference(v, k);
    // cos(2π·f) equals sin(2π·z) for z = 1/4 − |f|, which is why an odd polynomial in z suffices.
    const float z = LaneSubReference(0.25f, Abs(f));
    const float s = LaneMulReference(z, z);
    const float a = LaneAddReference(LaneMulReference(s, c3), c1);
    const float b = LaneAddReference(LaneMulReference(s, c7), c5);
    const float s2 = LaneMulReference(s, s);
    const float s4 = LaneMulReference(s2, s2);
    const float p = LaneAddReference(LaneMulReference(s4, c9), LaneAddReference(a, LaneMulReference(s2, b)));
    return LaneMulReference(z, p);
}

void LaneSinCosReference(float angle, float& sine, float& cosine)
{
    const float u = LaneMulReference(angle, FromBits(kLaneTurnsPerRadianBits));
    cosine = LaneCosTurnsReference(u);
    // A sine is the cosine a quarter turn earlier. A zero angle reaches z = 0.25 − 0.25 = +0,
    // which gives the exact +0 sine.
    sine = LaneCosTurnsReference(LaneAddReference(u, -0.25f));
}

float LaneReciprocalEstimateReference(float d)
{
    const uint32_t bits = BitsOf(d);
    const uint32_t sign = bits & kLaneSignMask;
    const uint32_t exponent = (bits >> 23) & 0xff;
    if (IsNaN(d))
        return DefaultNaN();
    if (exponent == 0)
        return FromBits(sign | 0x7f800000u);
    // From exponent 253 up, 253 − exponent would be zero or negative and corrupt the packed bits.
    // Infinity also leaves here, so NaN has to be caught earlier.
    if (exponent >= 253)
        return FromBits(sign);
    const uint32_t q = 256 + ((bits & 0x7fffff) >> 15);
    // ⌊2^17/(q + 1/2) + 1/2⌋ = ⌊(2^19 + 2q + 1) / (4q + 2)⌋, computed here by division.
    const uint32_t s = ((1u << 19) + 2 * q + 1) / (4 * q + 2);
    return FromBits(sign | ((253 - exponent) << 23) | ((s - 256) << 15));
}

float LaneReciprocalStepReference(float a, float b)
{
    // ∞·0 would be NaN; a factor of 2 instead leaves an estimate of zero or infinity unchanged
    // through the refinement.
    if ((IsInfinite(a) && IsZeroOrDenormal(b)) || (IsZeroOrDenormal(a) && IsInfinite(b)))
        return 2.0f;
    return LaneSubReference(2.0f, LaneMulReference(a, b));
}

float LaneReciprocalReference(float d)
{
    const float e0 = LaneReciprocalEstimateReference(d);
    // Each step squares the relative error. For d = 1 the estimate is 0.998046875 = 1 − 2^-9, then
    // e1 = 1 − 2^-18, and e2 rounds to 1.
    const float e1 = LaneMulReference(e0, LaneReciprocalStepReference(d, e0));
    const float e2 = LaneMulReference(e1, LaneReciprocalStepReference(d, e1));
    return IsZeroOrDenormal(d) ? e0 : e2;
}

float LaneReciprocalSqrtEstimateReference(float x)
{
    const uint32_t bits = BitsOf(x);
    const uint32_t sign = bits & kLaneSignMask;
    const uint32_t exponent = (bits >> 23) & 0xff;
    if (IsNaN(x))
        return DefaultNaN();
    if (exponent == 0)
        return FromBits(sign | 0x7f800000u);
    // This test must follow the zero-exponent one, or −0 would give NaN instead of −∞, and precede
    // the infinity one, or −∞ would give 0.
    if (sign != 0)
        return DefaultNaN();
    if (exponent == 255)
        return 0.0f;
    const uint32_t q = 128 + ((bits & 0x7fffff) >> 16);
    // r = 1/√((q + 1/2)/512) for odd exponents, 1/√((q + 1/2)/256) for even ones; s = ⌊256·r + 1/2⌋,
    // found here in double precision (no value of q lies near a rounding boundary).
    const double x01 = (double(q) + 0.5) / ((exponent & 1) != 0 ? 512.0 : 256.0);
    const uint32_t s = uint32_t(std::floor(256.0 / std::sqrt(x01) + 0.5));
    return FromBits((((380 - exponent) / 2) << 23) | ((s - 256) << 15));
}

float LaneReciprocalSqrtStepReference(float a, float b)
{
    if ((IsInfinite(a) && IsZeroOrDenormal(b)) || (IsZeroOrDenormal(a) && IsInfinite(b)))
        return 1.5f;
    return LaneMulReference(LaneSubReference(3.0f, LaneMulReference(a, b)), 0.5f);
}

float LaneReciprocalSqrtReference(float x)
{
    const float e0 = LaneReciprocalSqrtEstimateReference(x);
    // The product is taken as (e0·x)·e0 because e0·e0 can underflow: for x near 2^127 it is about
    // 2^-127 and would be flushed to zero.
    const float e1 = LaneMulReference(e0, LaneReciprocalSqrtStepReference(LaneMulReference(e0, x), e0));
    const float e2 = LaneMulReference(e1, LaneReciprocalSqrtStepReference(LaneMulReference(e1, x), e1));
    // With x = 0 the product e0·x is ∞·0, and the resulting NaN would reach e2, so the estimate is
    // returned instead.
    return IsZeroOrDenormal(x) ? e0 : e2;
}

void LaneNormalizeOrZeroReference(float& x, float& y, float& z)
{
    const float length = LaneAddReference(LaneAddReference(LaneMulReference(x, x), LaneMulReference(y, y)),
                                          LaneMulReference(z, z));
    const float r = LaneReciprocalSqrtReference(length);
    // The negated comparison also sends a NaN length here, since a comparison with NaN is false.
    if (!Greater(length, FromBits(kLaneSquaredLengthGuardBits)))
    {
        x = y = z = 0.0f;
        return;
    }
    x = LaneMulReference(x, r);
    y = LaneMulReference(y, r);
    z = LaneMulReference(z, r);
}

float LaneDivideGuardedReference(float v, float s)
{
    // The guard looks at s alone, so a NaN or infinite v still gives +0 when s is tiny or NaN.
    if (!Greater(Abs(s), FromBits(kLaneDivisorGuardBits)))
        return 0.0f;
    return LaneDivReference(v, s);
}
