/*
 * Computes one float at a time what the lane forms compute four at a time, with the arithmetic
 * steps in the same order because each one rounds. The helpers test and edit bit patterns, so
 * denormals count as zeros whatever the host's floating-point mode. The square root builds on the
 * finite reciprocal root, and the cube root on the floor.
 */
#include "Runtime/ParticleSystem/modules/ShapeLaneMath.h"

#include <bit>
#include <cmath>
#include <limits>

namespace
{
uint32_t BitsOf(float v)
{
    return std::bit_cast<uint32_t>(v);
}

float FromBits(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// A denormal reads as a zero of its sign, as the four-lane forms see their operands.
float Flush(float v)
{
    return (BitsOf(v) & 0x7f800000u) == 0 ? FromBits(BitsOf(v) & 0x80000000u) : v;
}

float Abs(float v)
{
    return FromBits(BitsOf(v) & 0x7fffffffu);
}

// Equal or NaN operands fail the comparison and give b, as _mm_max_ps does, so the order of the
// arguments matters.
float Max(float a, float b)
{
    return Flush(a) > Flush(b) ? Flush(a) : Flush(b);
}

float Min(float a, float b)
{
    return Flush(a) < Flush(b) ? Flush(a) : Flush(b);
}
} // namespace

float LaneReciprocalSqrtFiniteReference(float x)
{
    if (x == std::numeric_limits<float>::infinity())
        return std::numeric_limits<float>::quiet_NaN();
    return LaneReciprocalSqrtReference(x);
}

float LaneSqrtReference(float v)
{
    if ((BitsOf(v) & 0x7f800000u) == 0)
        return 0.0f;
    return LaneMulReference(v, LaneReciprocalSqrtFiniteReference(v));
}

float LaneTruncReference(float v)
{
    // Written as a negated test so that NaN is also returned here and never reaches the integer
    // cast.
    if (!(std::fabs(v) < 8388608.0f))
        return v;
    return float(int32_t(Flush(v)));
}

float LaneFloorReference(float v)
{
    if (!(std::fabs(v) < 8388608.0f))
        return v;
    const float t = float(int32_t(Flush(v)));
    // The cast rounds toward zero, so negative fractions need a step down: −2.5 gives −2, then −3.
    return t > Flush(v) ? t - 1.0f : t;
}

float LaneCbrtReference(float w)
{
    const uint32_t bits = BitsOf(w);
    const int32_t exponent = int32_t((bits >> 23) & 0xff);
    const float g = LaneSubReference(FromBits((bits & 0x7fffffu) | 0x3f800000u), 1.0f);
    const float inner = LaneAddReference(kShapeLog2C2, LaneMulReference(g, kShapeLog2C3));
    const float poly = LaneMulReference(g, LaneAddReference(kShapeLog2C1, LaneMulReference(g, inner)));
    const float log2 = LaneAddReference(float(exponent - 127), poly);
    // The lower bound keeps i + 127 from going negative before the shift below. For w = 8 the
    // exponent field is 130 and g is 0, so log2 = 3, y = 1, p = 1 and scale = 2.
    const float y = Max(LaneMulReference(log2, kShapeOneThird), -127.0f);
    const float i = LaneFloorReference(y);
    const float f = LaneSubReference(y, i);
    const float p = LaneAddReference(
        1.0f, LaneMulReference(f, LaneAddReference(kShapeExp2C1, LaneMulReference(f, kShapeExp2C2))));
    const float scale = FromBits(uint32_t(int32_t(i) + 127) << 23);
    return LaneMulReference(p, scale);
}

float LaneAtan2Reference(float y, float x)
{
    y = Flush(y);
    x = Flush(x);
    const float ay = Abs(y), ax = Abs(x);
    const float big = Max(ay, ax), small = Min(ay, ax);
    const float t = big == 0.0f ? 0.0f : LaneMulReference(small, LaneReciprocalReference(big));
    const float t2 = LaneMulReference(t, t);
    float p = kShapeAtanC[6];
    for (int c = 5; c >= 0; --c)
        p = LaneAddReference(kShapeAtanC[c], LaneMulReference(t2, p));
    float a = LaneMulReference(t, p);
    // The three corrections must run in this order. For y = −2, x = −1: t = 0.5 gives about 0.464,
    // then 1.107, then 2.034, then −2.034.
    if (ay > ax)
        a = LaneSubReference(kShapeHalfPi, a);
    if (x < 0.0f)
        a = LaneSubReference(kShapePi, a);
    if (y < 0.0f)
        a = LaneSubReference(0.0f, a);
    return a;
}
