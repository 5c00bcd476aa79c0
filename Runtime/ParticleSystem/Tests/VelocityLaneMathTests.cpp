/*
 * Checks the SSE float kernels of VelocityLaneMath.h bit for bit, in three ways. Fixed edge cases
 * tie both the four-lane kernels and their scalar reference functions to literal results, an index
 * sweep covers the estimates, and seeded random inputs then compare kernel against reference. The
 * Run helpers open a LaneFlushToZeroScope, load aligned memory, call the kernel and store the
 * result before the scope closes, while the Reference helpers call the scalar forms with the
 * caller's floating-point mode unchanged. Comparisons go through integer bit patterns, so signed
 * zeros and NaN payloads count as differences.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "Runtime/ParticleSystem/modules/VelocityLaneMath.h"

namespace
{
// Comparing these integers is stricter than comparing floats: +0 and -0 differ, and a NaN can
// equal another NaN when the patterns match. The memcpy reads the representation without breaking
// the aliasing rules.
uint32_t Bits(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
// Inverse of Bits. It is the way to build inputs that a decimal literal cannot name, such as a NaN
// with a chosen payload or an all-ones mask.
float FromBits(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Arithmetic kernels are expected to return this one NaN pattern whatever NaN came in: the sine of
// 0xffc00001 and the reciprocal of 0x7fc12345 must both give it. Select is the exception, since it
// keeps payloads.
constexpr uint32_t kNaN = kLaneDefaultNaNBits;
constexpr uint32_t kPlusInf = 0x7f800000u;
constexpr uint32_t kMinusInf = 0xff800000u;
constexpr uint32_t kMinusZero = 0x80000000u;

// Four lanes in and out through memory, so nothing is folded at compile time and every operation
// runs under the flush-to-zero scope.
struct Lanes
{
    // _mm_load_ps and _mm_store_ps need a 16-byte aligned address and may fault without it, so the
    // alignas must stay.
    alignas(16) float v[4];
};
Lanes Splat(float x)
{
    return Lanes{{x, x, x, x}};
}
FloatLanes Load(const Lanes& lanes)
{
    return _mm_load_ps(lanes.v);
}
Lanes Store(FloatLanes v)
{
    Lanes lanes;
    _mm_store_ps(lanes.v, v);
    return lanes;
}

// The enumerator order is also the index order of the names in UnaryName, and the value is added
// to the seed of the random test. Adding or moving an entry means updating the name table and both
// switches.
enum class Unary
{
    kCosTurns,
    kSin,
    kCos,
    kReciprocalEstimate,
    kReciprocal,
    kReciprocalSqrtEstimate,
    kReciprocalSqrt,
};

// Each result passes through Store while scope is still alive, because the destructor runs only
// after the return value has been built. The kernel therefore runs entirely in flush-to-zero mode,
// and the caller gets plain memory.
__attribute__((noinline)) Lanes RunUnary(Unary op, const Lanes& in)
{
    LaneFlushToZeroScope scope;
    const FloatLanes x = Load(in);
    FloatLanes sine, cosine;
    switch (op)
    {
        case Unary::kCosTurns:
            return Store(LaneCosTurns(x));
        case Unary::kSin:
            // The kernel produces sine and cosine together, so kSin and kCos make the same call
            // and keep one output each. This lets a single-result table check both.
            LaneSinCos(x, sine, cosine);
            return Store(sine);
        case Unary::kCos:
            LaneSinCos(x, sine, cosine);
            return Store(cosine);
        case Unary::kReciprocalEstimate:
            return Store(LaneReciprocalEstimate(x));
        case Unary::kReciprocal:
            return Store(LaneReciprocal(x));
        case Unary::kReciprocalSqrtEstimate:
            return Store(LaneReciprocalSqrtEstimate(x));
        case Unary::kReciprocalSqrt:
            return Store(LaneReciprocalSqrt(x));
    }
    return in;
}

// Scalar counterpart of RunUnary for one lane. No flush scope is opened here, yet the cases expect
// flushed results from it too: the reciprocal square root of the denormal 1e-40 must be +infinity,
// not about 1e20.
float ReferenceUnary(Unary op, float x)
{
    float sine, cosine;
    switch (op)
    {
        case Unary::kCosTurns:
            return LaneCosTurnsReference(x);
        case Unary::kSin:
            LaneSinCosReference(x, sine, cosine);
            return sine;
        case Unary::kCos:
            LaneSinCosReference(x, sine, cosine);
            return cosine;
        case Unary::kReciprocalEstimate:
            return LaneReciprocalEstimateReference(x);
        case Unary::kReciprocal:
            return LaneReciprocalReference(x);
        case Unary::kReciprocalSqrtEstimate:
            return LaneReciprocalSqrtEstimateReference(x);
        case Unary::kReciprocalSqrt:
            return LaneReciprocalSqrtReference(x);
    }
    return x;
}

const char* UnaryName(Unary op)
{
    // Indexed by the numeric value of Unary, so the strings must stay in enumerator order.
    static const char* const names[] = {"CosTurns",   "Sin",           "Cos",  "ReciprocalEstimate",
                                        "Reciprocal", "RsqrtEstimate", "Rsqrt"};
    return names[int(op)];
}

// One row of the table below. The expected bits pin what the kernels return, which is not always
// the correctly rounded value: the reciprocal of 0.016666668 is 59.999992, sin(1) and sin(-1)
// differ in magnitude, and a cosine may be -1.0000001. A change to a kernel's operation order or
// constants can therefore break rows even when accuracy improves.
struct UnaryCase
{
    Unary op;
    uint32_t input;
    uint32_t expected;
};

// Inputs and results as bit patterns; float literals are the nearest singles of the decimal values.
const UnaryCase kUnaryCases[] = {
    {Unary::kSin, 0x00000000u, 0x00000000u},
    {Unary::kCos, 0x00000000u, Bits(1.0f)},
    {Unary::kSin, kMinusZero, 0x00000000u},
    {Unary::kCos, kMinusZero, Bits(1.0f)},
    {Unary::kSin, 0x000116c2u, 0x00000000u}, // the denormal 1e-40
    {Unary::kCos, 0x000116c2u, Bits(1.0f)},
    {Unary::kSin, 0x800116c2u, 0x00000000u},
    {Unary::kCos, 0x800116c2u, Bits(1.0f)},
    {Unary::kSin, 0x3fc90fdbu, Bits(1.0f)}, // 1.5707964
    {Unary::kCos, 0x3fc90fdbu, 0x00000000u},
    {Unary::kSin, 0x40490fdbu, 0x00000000u}, // 3.1415927
    {Unary::kCos, 0x40490fdbu, Bits(-1.0f)},
    {Unary::kSin, 0x40c90fdbu, 0x00000000u}, // 6.2831855
    {Unary::kCos, 0x40c90fdbu, Bits(1.0f)},
    {Unary::kSin, Bits(1.0f), Bits(0.84147090f)},
    {Unary::kCos, Bits(1.0f), Bits(0.54030228f)},
    {Unary::kSin, Bits(-1.0f), Bits(-0.84147102f)},
    {Unary::kCos, Bits(-1.0f), Bits(0.54030228f)},
    {Unary::kSin, Bits(1.0e6f), Bits(-0.38268343f)},
    {Unary::kSin, Bits(1.0e7f), Bits(0.70710677f)},
    {Unary::kCos, Bits(1.0e7f), Bits(-0.70710677f)},
    {Unary::kSin, Bits(5.3e7f), Bits(1.0f)},
    {Unary::kCos, Bits(5.3e7f), Bits(1.0f)},
    {Unary::kSin, Bits(5.2707184e7f), Bits(0.60717165f)},
    {Unary::kCos, Bits(5.2707184e7f), Bits(0.60717165f)},
    {Unary::kCos, Bits(3.1412148f), Bits(-1.0000001f)},
    {Unary::kSin, Bits(-1.5705603f), Bits(-1.0000001f)},
    {Unary::kSin, kPlusInf, kNaN},
    {Unary::kCos, kPlusInf, kNaN},
    {Unary::kSin, kMinusInf, kNaN},
    {Unary::kCos, kMinusInf, kNaN},
    {Unary::kSin, 0xffc00001u, kNaN},
    {Unary::kCos, 0x7f800001u, kNaN},
    {Unary::kCosTurns, Bits(0.5f), Bits(-1.0f)},
    {Unary::kCosTurns, Bits(-0.5f), Bits(-1.0f)},
    {Unary::kCosTurns, Bits(0.125f), Bits(0.70710677f)},
    {Unary::kCosTurns, Bits(0.25f), 0x00000000u},
    {Unary::kCosTurns, Bits(-0.25f), 0x00000000u},
    {Unary::kCosTurns, Bits(0.0f), Bits(1.0f)},
    {Unary::kReciprocalEstimate, Bits(1.0f), Bits(0.998046875f)},
    {Unary::kReciprocalEstimate, Bits(3.0f), Bits(0.3330078125f)},
    {Unary::kReciprocalEstimate, Bits(-3.0f), Bits(-0.3330078125f)},
    {Unary::kReciprocal, 0x00000000u, kPlusInf},
    {Unary::kReciprocal, kMinusZero, kMinusInf},
    {Unary::kReciprocal, Bits(1.0e-40f), kPlusInf},
    {Unary::kReciprocal, Bits(0.1f), Bits(10.0f)},
    {Unary::kReciprocal, Bits(0.02f), Bits(50.0f)},
    {Unary::kReciprocal, Bits(3.0f), Bits(0.33333334f)},
    {Unary::kReciprocal, Bits(0.016666668f), Bits(59.999992f)},
    {Unary::kReciprocal, kPlusInf, 0x00000000u},
    {Unary::kReciprocal, kMinusInf, kMinusZero},
    {Unary::kReciprocal, 0x7e800000u, 0x00000000u}, // 2^126
    {Unary::kReciprocal, 0xff000000u, kMinusZero},  // -2^127
    {Unary::kReciprocal, 0x7fc12345u, kNaN},
    {Unary::kReciprocalSqrtEstimate, Bits(1.0f), Bits(0.998046875f)},
    {Unary::kReciprocalSqrtEstimate, Bits(2.0f), Bits(0.705078125f)},
    {Unary::kReciprocalSqrt, Bits(1.0f), Bits(1.0f)},
    {Unary::kReciprocalSqrt, Bits(4.0f), Bits(0.5f)},
    {Unary::kReciprocalSqrt, Bits(2.0f), Bits(0.70710683f)},
    {Unary::kReciprocalSqrt, 0x00000000u, kPlusInf},
    {Unary::kReciprocalSqrt, kMinusZero, kMinusInf},
    {Unary::kReciprocalSqrt, Bits(1.0e-40f), kPlusInf},
    {Unary::kReciprocalSqrt, Bits(-1.0f), kNaN},
    {Unary::kReciprocalSqrt, kMinusInf, kNaN},
    // The estimate of +∞ is +0 and the first step multiplies it by +∞.
    {Unary::kReciprocalSqrt, kPlusInf, kNaN},
    {Unary::kReciprocalSqrtEstimate, kPlusInf, 0x00000000u},
};

// Every row is splatted over four lanes and also given to the reference, so both are held to the
// same literal. Without that, the random tests could pass with kernel and reference sharing one
// error. A notable row is the reciprocal of 2^126: the exact answer 2^-126 is the smallest normal
// float, but zero is expected.
TEST(VelocityLaneMath, UnaryEdgeCasesGiveTheirBits)
{
    for (const UnaryCase& c : kUnaryCases)
    {
        const Lanes out = RunUnary(c.op, Splat(FromBits(c.input)));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(Bits(out.v[k]), c.expected)
                << UnaryName(c.op) << " of 0x" << std::hex << c.input << " lane " << k;
        EXPECT_EQ(Bits(ReferenceUnary(c.op, FromBits(c.input))), c.expected)
            << "reference " << UnaryName(c.op) << " of 0x" << std::hex << c.input;
    }
}

// Four different cases side by side: no lane influences another.
TEST(VelocityLaneMath, LanesAreIndependent)
{
    // Mixes zero, about pi/2, infinity and an ordinary angle, so that a special case handled for
    // the whole vector instead of by lane would disturb its neighbours.
    const Lanes in{{0.0f, 1.5707964f, FromBits(kPlusInf), -1.0f}};
    const Lanes sine = RunUnary(Unary::kSin, in);
    EXPECT_EQ(Bits(sine.v[0]), 0u);
    EXPECT_EQ(Bits(sine.v[1]), Bits(1.0f));
    EXPECT_EQ(Bits(sine.v[2]), kNaN);
    EXPECT_EQ(Bits(sine.v[3]), Bits(-0.84147102f));
    // The zeros of either sign must give infinities of matching sign while the lanes between them
    // give ordinary reciprocals.
    const Lanes reciprocal = RunUnary(Unary::kReciprocal, Lanes{{0.0f, 0.1f, -0.0f, 3.0f}});
    EXPECT_EQ(Bits(reciprocal.v[0]), kPlusInf);
    EXPECT_EQ(Bits(reciprocal.v[1]), Bits(10.0f));
    EXPECT_EQ(Bits(reciprocal.v[2]), kMinusInf);
    EXPECT_EQ(Bits(reciprocal.v[3]), Bits(0.33333334f));
}

struct Vector
{
    float x, y, z;
};
// Turns four vectors into one register per component, normalizes them, and turns the result back.
// LaneNormalizeOrZero overwrites its three arguments, so the stores must come after the call. Both
// arrays must hold four elements.
__attribute__((noinline)) void RunNormalize(const Vector in[4], Vector out[4])
{
    LaneFlushToZeroScope scope;
    Lanes x, y, z;
    for (int k = 0; k < 4; ++k)
    {
        x.v[k] = in[k].x;
        y.v[k] = in[k].y;
        z.v[k] = in[k].z;
    }
    FloatLanes lx = Load(x), ly = Load(y), lz = Load(z);
    LaneNormalizeOrZero(lx, ly, lz);
    x = Store(lx);
    y = Store(ly);
    z = Store(lz);
    for (int k = 0; k < 4; ++k)
        out[k] = {x.v[k], y.v[k], z.v[k]};
}

// Covers both sides of the length guard, overflow and NaN. A squared length must be strictly above
// the guard to be normalized; otherwise all three components become +0, even for a -0 input.
TEST(VelocityLaneMath, NormalizeOrZeroCases)
{
    const float atGuard = 1.0e-15f;
    {
        LaneFlushToZeroScope scope;
        // Ties the literal 1e-15 to the kernel's constant: its square must be exactly the guard
        // value. If the constant changes, the test stops here, because the first two rows would no
        // longer sit on the boundary.
        ASSERT_EQ(Bits(LaneMulReference(atGuard, atGuard)), kLaneSquaredLengthGuardBits);
    }
    // The next float above the guard length, the smallest step that must switch from a zero result
    // to a unit vector.
    const float aboveGuard = std::nextafter(atGuard, 1.0f);
    const float n = FromBits(kNaN);
    struct Case
    {
        Vector in;
        Vector expected;
    };
    // In the 1e20 row the square overflows to +infinity, whose reciprocal square root is NaN as in
    // the unary table, and NaN times any component is NaN, so even the zero components become NaN.
    // In the last row the NaN is in the input, the squared length fails the guard comparison, and
    // the result is zero.
    const Case cases[] = {
        {{atGuard, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{aboveGuard, 0.0f, 0.0f}, {0.99999994f, 0.0f, 0.0f}},
        {{3.0f, 4.0f, 0.0f}, {0.59999996f, 0.79999995f, 0.0f}},
        {{1.0f, 1.0f, 1.0f}, {0.57735026f, 0.57735026f, 0.57735026f}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{-0.0f, -0.0f, -0.0f}, {0.0f, 0.0f, 0.0f}},
        {{1.0e20f, 0.0f, 0.0f}, {n, n, n}},
        {{n, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        const Vector in[4] = {c.in, c.in, c.in, c.in};
        Vector out[4];
        RunNormalize(in, out);
        Vector reference = c.in;
        LaneNormalizeOrZeroReference(reference.x, reference.y, reference.z);
        // Checks the first and last lanes and the reference against one expected vector; all four
        // lanes had the same input.
        for (const Vector& v : {out[0], out[3], reference})
        {
            EXPECT_EQ(Bits(v.x), Bits(c.expected.x)) << c.in.x << ", " << c.in.y << ", " << c.in.z;
            EXPECT_EQ(Bits(v.y), Bits(c.expected.y)) << c.in.x << ", " << c.in.y << ", " << c.in.z;
            EXPECT_EQ(Bits(v.z), Bits(c.expected.z)) << c.in.x << ", " << c.in.y << ", " << c.in.z;
        }
    }
}

enum class Binary
{
    // Computes 2 - a*b, the correction factor of a Newton step for 1/x: 3 and 0.5 give 0.5.
    // Infinity times zero counts as a product of 0 and gives 2, not NaN.
    kReciprocalStep,
    // Computes (3 - a*b)/2, the matching factor for 1/sqrt(x): 2 and 2 give -0.5. Infinity times
    // zero gives 1.5.
    kReciprocalSqrtStep,
    // Computes a/b when the magnitude of b is above the guard, and +0 otherwise, including when b
    // is NaN.
    kDivideGuarded,
    kSelect,
};

// The mask matters only to kSelect; callers testing the other operations pass zeros. As in
// RunUnary, the result is stored before the flush scope ends.
__attribute__((noinline)) Lanes RunBinary(Binary op, const Lanes& a, const Lanes& b, const Lanes& mask)
{
    LaneFlushToZeroScope scope;
    switch (op)
    {
        case Binary::kReciprocalStep:
            return Store(LaneReciprocalStep(Load(a), Load(b)));
        case Binary::kReciprocalSqrtStep:
            return Store(LaneReciprocalSqrtStep(Load(a), Load(b)));
        case Binary::kDivideGuarded:
            return Store(LaneDivideGuarded(Load(a), Load(b)));
        case Binary::kSelect:
            return Store(LaneSelect({Load(mask)}, Load(a), Load(b)));
    }
    return a;
}

// The mask arrives as a float for symmetry with RunBinary and is turned back into its bits for the
// reference.
float ReferenceBinary(Binary op, float a, float b, float mask)
{
    switch (op)
    {
        case Binary::kReciprocalStep:
            return LaneReciprocalStepReference(a, b);
        case Binary::kReciprocalSqrtStep:
            return LaneReciprocalSqrtStepReference(a, b);
        case Binary::kDivideGuarded:
            return LaneDivideGuardedReference(a, b);
        case Binary::kSelect:
            return LaneSelectReference(Bits(mask), a, b);
    }
    return a;
}

// Divisors exactly at the guard, of either sign, must give 0, and the next float above it must
// give the true quotient. A NaN divisor gives 0 but a NaN dividend gives the default NaN, so the
// guard looks at the divisor alone.
TEST(VelocityLaneMath, BinaryEdgeCasesGiveTheirBits)
{
    const float guard = 9.9999997e-10f;
    ASSERT_EQ(Bits(guard), kLaneDivisorGuardBits);
    // About 1e-9, so the expected quotient near 1e9 is an ordinary float and can be computed here
    // without the flush scope.
    const float aboveGuard = std::nextafter(guard, 1.0f);
    struct Case
    {
        Binary op;
        float a, b;
        uint32_t expected;
    };
    // The step row with infinity and 1e-40 expects 2 because the denormal operand is read as zero
    // first, which makes it the infinity times zero case. With 1.0 instead, the product stays
    // infinite and the result is -infinity.
    const Case cases[] = {
        {Binary::kDivideGuarded, 1.0f, guard, 0u},
        {Binary::kDivideGuarded, 1.0f, -guard, 0u},
        {Binary::kDivideGuarded, 1.0f, aboveGuard, Bits(1.0f / aboveGuard)},
        {Binary::kDivideGuarded, 1.0f, 0.0f, 0u},
        {Binary::kDivideGuarded, -1.0f, -0.0f, 0u},
        {Binary::kDivideGuarded, 1.0f, FromBits(kNaN), 0u},
        {Binary::kDivideGuarded, 3.0f, -0.5f, Bits(-6.0f)},
        {Binary::kDivideGuarded, FromBits(kPlusInf), 2.0f, kPlusInf},
        {Binary::kDivideGuarded, FromBits(0xffc00000u), 2.0f, kNaN},
        {Binary::kReciprocalStep, FromBits(kPlusInf), 0.0f, Bits(2.0f)},
        {Binary::kReciprocalStep, -0.0f, FromBits(kMinusInf), Bits(2.0f)},
        {Binary::kReciprocalStep, FromBits(kPlusInf), 1.0e-40f, Bits(2.0f)},
        {Binary::kReciprocalStep, 3.0f, 0.5f, Bits(0.5f)},
        {Binary::kReciprocalStep, FromBits(kPlusInf), 1.0f, kMinusInf},
        {Binary::kReciprocalStep, FromBits(kPlusInf), FromBits(kMinusInf), kPlusInf},
        {Binary::kReciprocalStep, FromBits(0xffc00000u), 1.0f, kNaN},
        {Binary::kReciprocalSqrtStep, FromBits(kPlusInf), 0.0f, Bits(1.5f)},
        {Binary::kReciprocalSqrtStep, 0.0f, FromBits(kMinusInf), Bits(1.5f)},
        {Binary::kReciprocalSqrtStep, 1.0f, 1.0f, Bits(1.0f)},
        {Binary::kReciprocalSqrtStep, 2.0f, 2.0f, Bits(-0.5f)},
        {Binary::kReciprocalSqrtStep, FromBits(kMinusInf), -1.0f, kMinusInf},
    };
    for (const Case& c : cases)
    {
        const Lanes out = RunBinary(c.op, Splat(c.a), Splat(c.b), Splat(0.0f));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(Bits(out.v[k]), c.expected) << int(c.op) << ": " << c.a << ", " << c.b;
        EXPECT_EQ(Bits(ReferenceBinary(c.op, c.a, c.b, 0.0f)), c.expected)
            << "reference " << int(c.op) << ": " << c.a << ", " << c.b;
    }
}

// Lanes with an all-ones mask take a, and lanes with a zero mask take b. The two NaN inputs must
// come out with their payloads intact, which holds only if select moves bits and does no
// arithmetic on them.
TEST(VelocityLaneMath, SelectTakesBitsPerLane)
{
    const Lanes mask{{FromBits(0xffffffffu), 0.0f, FromBits(0xffffffffu), 0.0f}};
    const Lanes a{{1.0f, 2.0f, FromBits(0xffc00001u), 4.0f}};
    const Lanes b{{-1.0f, -2.0f, -3.0f, FromBits(0x7f800001u)}};
    const Lanes out = RunBinary(Binary::kSelect, a, b, mask);
    EXPECT_EQ(Bits(out.v[0]), Bits(1.0f));
    EXPECT_EQ(Bits(out.v[1]), Bits(-2.0f));
    EXPECT_EQ(Bits(out.v[2]), 0xffc00001u);
    EXPECT_EQ(Bits(out.v[3]), 0x7f800001u);
}

TEST(VelocityLaneMath, FlushScopeSetsAndRestoresControl)
{
    // The whole control and status register is saved for the last check. The arithmetic inside the
    // scope can raise sticky exception flags in that same register, so restoring the mode bits
    // alone might not be enough to match it.
    const unsigned before = _mm_getcsr();
    {
        LaneFlushToZeroScope scope;
        EXPECT_EQ(_mm_getcsr() & LaneFlushToZeroScope::kFlushBits, LaneFlushToZeroScope::kFlushBits);
        // Zero in the rounding field means round to nearest, which the expected bits of every
        // other test rely on.
        EXPECT_EQ(_mm_getcsr() & LaneFlushToZeroScope::kRoundingBits, 0u);
        // A denormal product becomes zero, a denormal operand reads as zero.
        volatile float tiny = 1.0e-20f;
        // volatile forces the operations below to happen at run time. A compiler could otherwise
        // fold them under default rules and give denormals: 1e-20 squared is 1e-40, below the
        // smallest normal float of about 1.18e-38.
        volatile float denormal = 1.0e-40f;
        EXPECT_EQ(Bits(tiny * tiny), 0u);
        EXPECT_EQ(Bits(denormal + 0.0f), 0u);
    }
    EXPECT_EQ(_mm_getcsr(), before);
}

// The estimate tables agree with the rules computed afresh in the references (division and square
// root), over every index.
TEST(VelocityLaneMath, EstimatesAgreeOverEveryFractionIndex)
{
    // Runs 256 indices with 7 exponents, 1792 inputs for each estimate. Odd and even exponents are
    // both present because a square root treats them differently. At 252 the input is still below
    // 2^126, so its exact reciprocal stays above the smallest normal float.
    for (uint32_t index = 0; index < 256; ++index)
        for (uint32_t exponent : {1u, 2u, 126u, 127u, 128u, 200u, 252u})
        {
            // The index fills the top eight of the 23 fraction bits, hence the shift by 15. 0x1234
            // is below 0x8000, so it sets lower bits without disturbing the index.
            const float d = FromBits((exponent << 23) | (index << 15) | 0x1234u);
            const Lanes out = RunUnary(Unary::kReciprocalEstimate, Splat(d));
            ASSERT_EQ(Bits(out.v[0]), Bits(LaneReciprocalEstimateReference(d))) << d;
            const Lanes root = RunUnary(Unary::kReciprocalSqrtEstimate, Splat(d));
            ASSERT_EQ(Bits(root.v[0]), Bits(LaneReciprocalSqrtEstimateReference(d))) << d;
        }
}

// Random patterns: a quarter with any bits, the rest with exponents near 1 (angles of up to a few
// thousand radians, lengths and divisors of ordinary size), so that both the specials and the
// polynomial paths are covered.
class PatternSource
{
public:
    // The output of mt19937 is fixed by the C++ standard, so a given seed yields the same patterns
    // on every run and a reported failure can be repeated.
    explicit PatternSource(uint32_t seed) : m_Engine(seed) {}
    float Next()
    {
        const uint32_t bits = m_Engine();
        // The two lowest bits are both zero in one draw out of four; that branch returns a fresh
        // draw with no restriction, which can be a NaN, an infinity or a denormal. Either branch
        // uses two draws per call.
        if ((bits & 3u) == 0)
            return FromBits(m_Engine());
        // Gives biased exponents 100 to 141, so magnitudes run from 2^-27 to just under 2^15. The
        // sign and fraction are kept from the first draw.
        const uint32_t exponent = 100u + (m_Engine() % 42u);
        return FromBits((bits & 0x807fffffu) | (exponent << 23));
    }

private:
    std::mt19937 m_Engine;
};

// Counts lanes, not calls: the loops advance by 4, making 250000 kernel calls per operation. Keep
// it a multiple of 4 so that the count stays exact.
constexpr int kRandomPatterns = 1000000;

TEST(VelocityLaneMath, UnaryFourLaneFormsEqualTheReferenceOnRandomPatterns)
{
    const Unary ops[] = {Unary::kCosTurns,           Unary::kSin,        Unary::kCos,
                         Unary::kReciprocalEstimate, Unary::kReciprocal, Unary::kReciprocalSqrtEstimate,
                         Unary::kReciprocalSqrt};
    for (Unary op : ops)
    {
        // The operation is part of the seed, so each one has its own sequence, unaffected by which
        // others run before it.
        PatternSource source(0x5eed0000u + uint32_t(op));
        int mismatches = 0;
        for (int i = 0; i < kRandomPatterns; i += 4)
        {
            Lanes in;
            for (float& v : in.v)
                v = source.Next();
            const Lanes out = RunUnary(op, in);
            // The counter grows on each mismatch, but only the first five are printed, so a broken
            // kernel does not flood the log. The check after the loop reports the total.
            for (int k = 0; k < 4; ++k)
                if (Bits(out.v[k]) != Bits(ReferenceUnary(op, in.v[k])) && ++mismatches <= 5)
                    ADD_FAILURE() << UnaryName(op) << " of 0x" << std::hex << Bits(in.v[k]) << " gives 0x"
                                  << Bits(out.v[k]) << ", reference 0x" << Bits(ReferenceUnary(op, in.v[k]));
        }
        EXPECT_EQ(mismatches, 0) << UnaryName(op);
    }
}

TEST(VelocityLaneMath, BinaryFourLaneFormsEqualTheReferenceOnRandomPatterns)
{
    // kSelect is left to its own test, which sets a mask; here the mask is all zeros.
    for (Binary op : {Binary::kReciprocalStep, Binary::kReciprocalSqrtStep, Binary::kDivideGuarded})
    {
        PatternSource source(0x5eed1000u + uint32_t(op));
        int mismatches = 0;
        for (int i = 0; i < kRandomPatterns; i += 4)
        {
            Lanes a, b;
            for (int k = 0; k < 4; ++k)
            {
                // a is drawn before b in every lane. Changing this order changes all the inputs
                // that follow from the same seed.
                a.v[k] = source.Next();
                b.v[k] = source.Next();
            }
            const Lanes out = RunBinary(op, a, b, Splat(0.0f));
            for (int k = 0; k < 4; ++k)
            {
                const float expected = ReferenceBinary(op, a.v[k], b.v[k], 0.0f);
                if (Bits(out.v[k]) != Bits(expected) && ++mismatches <= 5)
                    ADD_FAILURE() << int(op) << " of 0x" << std::hex << Bits(a.v[k]) << ", 0x" << Bits(b.v[k])
                                  << " gives 0x" << Bits(out.v[k]) << ", reference 0x" << Bits(expected);
            }
        }
        EXPECT_EQ(mismatches, 0) << int(op);
    }
}

TEST(VelocityLaneMath, NormalizeEqualsTheReferenceOnRandomPatterns)
{
    PatternSource source(0x5eed2000u);
    int mismatches = 0;
    for (int i = 0; i < kRandomPatterns; i += 4)
    {
        Vector in[4], out[4];
        // A braced list is evaluated left to right, so x, y and z take successive draws in a
        // defined order. Function-call arguments would not guarantee that.
        for (Vector& v : in)
            v = {source.Next(), source.Next(), source.Next()};
        RunNormalize(in, out);
        for (int k = 0; k < 4; ++k)
        {
            // The reference works in place, so it gets a copy and in[k] stays available for the
            // failure message.
            Vector expected = in[k];
            LaneNormalizeOrZeroReference(expected.x, expected.y, expected.z);
            // All three components must match, and a vector counts as one mismatch however many of
            // them differ.
            const bool same = Bits(out[k].x) == Bits(expected.x) && Bits(out[k].y) == Bits(expected.y) &&
                              Bits(out[k].z) == Bits(expected.z);
            if (!same && ++mismatches <= 5)
                ADD_FAILURE() << std::hex << "normalize of 0x" << Bits(in[k].x) << ", 0x" << Bits(in[k].y)
                              << ", 0x" << Bits(in[k].z);
        }
    }
    EXPECT_EQ(mismatches, 0);
}
} // namespace
