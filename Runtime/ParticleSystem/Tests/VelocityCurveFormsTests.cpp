/*
 * Checks the random factors and curve evaluators that handle four particles at once, mostly by
 * comparing their bits with one-particle arithmetic. Small wrappers open a flush-to-zero scope,
 * run an evaluator for a fixed form and store the lanes to memory, and the tests then go through
 * them lane by lane. The expected factor comes from a scalar generator seeded with the particle
 * seed plus a stream constant, so its draws have to be taken in axis order. Curves get their keys
 * first and their polynomials last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Tests/ParticleReference.h"
#include "Runtime/ParticleSystem/modules/VelocityCurveForms.h"

namespace
{
using namespace particle_reference;

// Comparing bits is stricter than comparing floats: 0.0f and -0.0f are equal as floats but differ
// here as 0x00000000 and 0x80000000. memcpy is used because reading a float through an integer
// pointer breaks the aliasing rules.
uint32_t Bits(float v)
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

// _mm_store_ps and _mm_load_ps require a 16-byte aligned address, hence the alignas. Element k
// belongs to particle k of the block.
struct Lanes
{
    alignas(16) float v[4];
};
Lanes Store(FloatLanes v)
{
    Lanes lanes;
    _mm_store_ps(lanes.v, v);
    return lanes;
}

// Fills out[d].v[k] with draw d for seeds[k]. The lane arithmetic runs in a function of its own,
// within the lifetime of scope, and the results are in memory before the scope ends.
__attribute__((noinline)) void Draws(const uint32_t seeds[4], uint32_t stream, Lanes out[3])
{
    LaneFlushToZeroScope scope;
    FloatLanes factors[3];
    ParticleRandom4<3>(seeds, stream, factors);
    for (int d = 0; d < 3; ++d)
        out[d] = Store(factors[d]);
}

// The factor of a draw as the rule states it: the low 23 bits times the float nearest 1/8388607.
float ReferenceFactor(uint32_t w)
{
    // The mask leaves an integer from 0 to 8388607, which a float holds exactly, so the product is
    // the only rounding step. For example 0x400000 is 4194304 and gives about 0.5.
    return float(w & 0x7FFFFFu) * FromBits(kParticleRandomFactorBits);
}

TEST(VelocityCurveForms, ReferenceFactorsOfTheThreeStreams)
{
    // Lane 3 repeats the seed of lane 0, to show that a factor depends on the seed and not on the
    // lane.
    const uint32_t seeds[4] = {0u, 1u, 0xFFFFFFFFu, 0u};
    struct Case
    {
        uint32_t stream;
        double seed0[3];
        double seed1[3];
    };
    const Case cases[] = {
        {kRandomStreamOrbital,
         {0.180889502, 0.477199852, 0.603328407},
         {0.719486296, 0.967128038, 0.168498173}},
        {kRandomStreamOffset,
         {0.167248145, 0.875535965, 0.806459069},
         {0.768372536, 0.587617695, 0.935634136}},
    };
    for (const Case& c : cases)
    {
        Lanes out[3];
        Draws(seeds, c.stream, out);
        for (int d = 0; d < 3; ++d)
        {
            // The tolerance is half a unit of the ninth decimal. Floats between 0.5 and 1 are
            // about 6e-8 apart, so even a neighbouring float fails.
            EXPECT_NEAR(out[d].v[0], c.seed0[d], 5e-10) << std::hex << c.stream << " draw " << d;
            EXPECT_NEAR(out[d].v[1], c.seed1[d], 5e-10) << std::hex << c.stream << " draw " << d;
            EXPECT_EQ(Bits(out[d].v[3]), Bits(out[d].v[0])) << "same seed, same factor";
        }
    }
    Lanes radial[3];
    Draws(seeds, kRandomStreamRadial, radial);
    EXPECT_NEAR(radial[0].v[0], 0.251438767, 5e-10);
    EXPECT_NEAR(radial[0].v[1], 0.998946309, 5e-10);
    EXPECT_NEAR(radial[0].v[2], 0.664854228, 5e-10);
}

TEST(VelocityCurveForms, FactorsEqualAScalarGeneratorPerLane)
{
    // The fixed seed makes the run repeatable. It compares 2000 rounds x 3 streams x 4 lanes x 3
    // draws, or 72000 factors.
    RefRandom source(99u);
    for (int round = 0; round < 2000; ++round)
    {
        uint32_t seeds[4];
        for (uint32_t& s : seeds)
            s = source.Next();
        for (uint32_t stream : {kRandomStreamOrbital, kRandomStreamOffset, kRandomStreamRadial})
        {
            Lanes out[3];
            Draws(seeds, stream, out);
            for (int k = 0; k < 4; ++k)
            {
                // The sum wraps modulo 2^32. One generator serves all three draws of a lane, so
                // out[0], out[1] and out[2] must be its first, second and third outputs.
                RefRandom lane(seeds[k] + stream);
                for (int d = 0; d < 3; ++d)
                    ASSERT_EQ(Bits(out[d].v[k]), Bits(ReferenceFactor(lane.Next()))) << seeds[k];
            }
        }
    }
}

// The seeding chain is linear in the seed, so each stream's four words fold into one multiplier
// and one constant per word; for the radial stream the last word is seed × 0x6AB51B9D + 0x02557608.
// A draw made from the folded words must equal the generator's, for seeds across the whole range.
TEST(VelocityCurveForms, RadialStreamWordsFoldIntoOneMultiplyAndAdd)
{
    // Unsigned products keep the low 32 bits, so the asserts below check the powers of m modulo
    // 2^32. The folded formula rests on them, so the test stops if one is wrong.
    const uint32_t m = 0x6C078965u, m2 = 0x054341D9u, m3 = 0x6AB51B9Du;
    ASSERT_EQ(m * m, m2);
    ASSERT_EQ(m2 * m, m3);
    const uint32_t seeds[4] = {0u, 1u, 0x80000000u, 0xFFFFFFFFu};
    Lanes out[3];
    Draws(seeds, kRandomStreamRadial, out);
    for (int k = 0; k < 4; ++k)
    {
        const uint32_t s = seeds[k];
        // The first output mixes only the first and last state words: x, the seed plus the stream,
        // and w, reached after three multiplications. The two middle words are therefore not
        // needed.
        const uint32_t x = s + kRandomStreamRadial;
        const uint32_t w = s * m3 + 0x02557608u;
        const uint32_t q = x ^ (x << 11);
        const uint32_t drawn = w ^ (w >> 19) ^ q ^ (q >> 8);
        EXPECT_EQ(Bits(out[0].v[k]), Bits(ReferenceFactor(drawn))) << "seed " << s;
    }
    // The factor's ends: all 23 low bits set rounds up to exactly 1, one below it is 0x3F7FFFFE.
    EXPECT_EQ(Bits(ReferenceFactor(0x7FFFFFu)), Bits(1.0f));
    // 8388606 / 8388607 is about 1 - 2^-23, and floats just under 1 are 2^-24 apart, so the result
    // is two steps below 0x3F800000. The input of the next check has no bits inside the mask and
    // gives zero.
    EXPECT_EQ(Bits(ReferenceFactor(0x7FFFFEu)), 0x3F7FFFFEu);
    EXPECT_EQ(Bits(ReferenceFactor(0xFF800000u)), Bits(0.0f));
}

TEST(VelocityCurveForms, FormChoiceFollowsStateAndFlag)
{
    struct Case
    {
        uint16_t state;
        uint8_t flags;
        CurveForm expected;
    };
    // States 0 and 3 ignore the flag. For the others the lowest flag bit picks polynomials over
    // keys, and only state 2 picks a pair of them; an unknown state such as 65535 counts as a
    // single curve.
    const Case cases[] = {
        {0, 0, CurveForm::Constant},
        {0, 1, CurveForm::Constant},
        {1, 0, CurveForm::KeyframeCurves},
        {1, 1, CurveForm::PolyCurve},
        {2, 0, CurveForm::KeyframeCurves},
        {2, 1, CurveForm::TwoPolyCurves},
        {3, 0, CurveForm::TwoConstants},
        {3, 1, CurveForm::TwoConstants},
        {4, 0, CurveForm::KeyframeCurves},
        {4, 1, CurveForm::PolyCurve},
        {65535, 0, CurveForm::KeyframeCurves},
        {65535, 1, CurveForm::PolyCurve},
        // Flag bits other than the optimized bit take no part.
        {1, 0xFE, CurveForm::KeyframeCurves},
        {2, 0xFF, CurveForm::TwoPolyCurves},
    };
    for (const Case& c : cases)
    {
        MinMaxCurve curve(kMemParticles);
        curve.minMaxState = c.state;
        curve.flags = c.flags;
        EXPECT_EQ(ChooseCurveForm(curve), c.expected) << c.state << " " << int(c.flags);
        // With y and z flagged as optimized, the form of the triple has to follow the state and
        // flag of x.
        MinMaxCurve other(kMemParticles);
        other.flags = 1;
        EXPECT_EQ(ChooseCurveTripleForm(curve, other, other), c.expected) << c.state << " " << int(c.flags);
    }
    // A triple takes a polynomial form only when all three curves are optimized.
    MinMaxCurve x(kMemParticles), y(kMemParticles);
    x.minMaxState = 2;
    x.flags = 1;
    EXPECT_EQ(ChooseCurveTripleForm(x, y, x), CurveForm::KeyframeCurves);
    x.minMaxState = 1;
    EXPECT_EQ(ChooseCurveTripleForm(x, x, y), CurveForm::KeyframeCurves);
    EXPECT_EQ(ChooseCurveTripleForm(x, x, x), CurveForm::PolyCurve);
}

// Three linear keys with a kink at 0.5, optimized into two segments split there.
void SetKinkedCurve(MinMaxCurve& curve, uint32_t mode, float scalar, double a, double b, double c)
{
    // Sets the mode and the scalar before any keys are written; the scalar ends up in the
    // polynomial coefficients as well.
    MinMaxCurveInit(curve, mode, scalar);
    const LinearKeys keys{{0.0, 0.5, 1.0}, {a, b, c}};
    // The min keys that follow in two-curve mode are the same values rotated to c, a, b. With
    // three distinct values the bounds differ at every key, so swapping min and max would show.
    SetLinearKeys(MinMaxCurveEditMaxCurve(curve), keys);
    if (mode == kCurveModeRandomCurves)
        SetLinearKeys(MinMaxCurveEditMinCurve(curve), LinearKeys{{0.0, 0.5, 1.0}, {c, a, b}});
    // Has to follow the keys, because the polynomials are built from them.
    MinMaxCurveUpdateOptimized(curve);
}

// The form is a template argument, so a test can also send an optimized curve through the keyframe
// form, which its flag would not choose.
template <CurveForm F>
__attribute__((noinline)) Lanes Single(const MinMaxCurve& curve, const Lanes& t, const uint32_t seeds[4],
                                       uint32_t stream)
{
    LaneFlushToZeroScope scope;
    return Store(EvaluateCurve4<F>(curve, _mm_load_ps(t.v), seeds, stream));
}

// Highest power first, so c[3] is the value at u = 0. Results are compared by bits, so the order
// of operations matters: a rearranged polynomial rounds differently.
float Horner(const float c[4], float u)
{
    return ((c[0] * u + c[1]) * u + c[2]) * u + c[3];
}

TEST(VelocityCurveForms, PolynomialSplitsAtTheSplitTimeAndExtrapolates)
{
    MinMaxCurve curve(kMemParticles);
    SetKinkedCurve(curve, kCurveModeCurve, 2.0f, 0.25, 1.0, -0.5);
    ASSERT_TRUE(curve.IsOptimized());
    const TwoSegmentPolyCurve& poly = curve.maxCurve->polyCurve;
    const float s = poly.splitTime;
    // The split time, the next float above it, and one time beyond each end of the 0 to 1 range.
    // The first two show which segment owns the split: it is the first.
    const Lanes t{{s, std::nextafter(s, 2.0f), 1.5f, -0.5f}};
    const uint32_t seeds[4] = {1, 2, 3, 4};
    const Lanes out = Single<CurveForm::PolyCurve>(curve, t, seeds, kRandomStreamRadial);
    EXPECT_EQ(Bits(out.v[0]), Bits(Horner(poly.segments[0], s)));
    // The second segment counts time from the split, so one float past it u is almost 0 and the
    // value is almost segments[1][3].
    EXPECT_EQ(Bits(out.v[1]), Bits(Horner(poly.segments[1], t.v[1] - s)));
    EXPECT_NEAR(out.v[1], poly.segments[1][3], 1e-5);
    EXPECT_EQ(Bits(out.v[2]), Bits(Horner(poly.segments[1], 1.5f - s)));
    EXPECT_EQ(Bits(out.v[3]), Bits(Horner(poly.segments[0], -0.5f)));
    // The value at the split is the middle key times the scalar; extrapolation leaves the keys' range.
    EXPECT_NEAR(out.v[0], 2.0, 1e-5);
    // From 0.5 to 1 the keys fall from 1 to -0.5, a slope of -3. Carried on to 1.5 that is 1 - 3 =
    // -2, and times the scalar 2 it is -4.
    EXPECT_NEAR(out.v[2], -4.0, 1e-4);
}

// Every form against the rule it states, with the factor of draw 1 of the stream.
TEST(VelocityCurveForms, SingleFormsFollowTheirFormulas)
{
    const uint32_t seeds[4] = {0u, 1u, 77u, 0xFFFFFFFFu};
    const Lanes t{{0.0f, 0.3f, 0.5f, 0.9f}};
    float r[4];
    for (int k = 0; k < 4; ++k)
    {
        RefRandom lane(seeds[k] + kRandomStreamRadial);
        r[k] = ReferenceFactor(lane.Next());
    }

    MinMaxCurve constant(kMemParticles);
    MinMaxCurveInit(constant, kCurveModeConstant, -3.5f);
    MinMaxCurve constants(kMemParticles);
    MinMaxCurveInit(constants, kCurveModeRandomConstants, 6.0f);
    // scalar is the upper bound and minScalar the lower, so a factor of 0.25 gives -2 + 0.25 * 8 =
    // 0.
    constants.minScalar = -2.0f;
    MinMaxCurve one(kMemParticles), two(kMemParticles);
    SetKinkedCurve(one, kCurveModeCurve, 3.0f, 0.25, 1.0, -0.5);
    SetKinkedCurve(two, kCurveModeRandomCurves, 3.0f, 0.25, 1.0, -0.5);
    ASSERT_TRUE(two.IsOptimized());

    const Lanes c = Single<CurveForm::Constant>(constant, t, seeds, kRandomStreamRadial);
    const Lanes tc = Single<CurveForm::TwoConstants>(constants, t, seeds, kRandomStreamRadial);
    const Lanes poly = Single<CurveForm::PolyCurve>(one, t, seeds, kRandomStreamRadial);
    const Lanes polys = Single<CurveForm::TwoPolyCurves>(two, t, seeds, kRandomStreamRadial);
    // The keyframe form serves both curves: it reads one set of keys for the first and blends a
    // pair for the second, so that choice depends on the curve's state.
    const Lanes keys = Single<CurveForm::KeyframeCurves>(one, t, seeds, kRandomStreamRadial);
    const Lanes keyPair = Single<CurveForm::KeyframeCurves>(two, t, seeds, kRandomStreamRadial);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(Bits(c.v[k]), Bits(-3.5f));
        EXPECT_EQ(Bits(tc.v[k]), Bits(-2.0f + r[k] * (6.0f - -2.0f))) << k;
        const float hi = TwoSegmentPolyCurveEvaluate(two.maxCurve->polyCurve, t.v[k]);
        const float lo = TwoSegmentPolyCurveEvaluate(two.minCurve->polyCurve, t.v[k]);
        EXPECT_EQ(Bits(poly.v[k]), Bits(TwoSegmentPolyCurveEvaluate(one.maxCurve->polyCurve, t.v[k]))) << k;
        EXPECT_EQ(Bits(polys.v[k]), Bits(lo + r[k] * (hi - lo))) << k;
        // Keys do not contain the scalar, so it is applied here, before the blend; the polynomials
        // above already include it.
        const float keyHi = AnimationCurveEvaluate(two.maxCurve->curve, t.v[k]) * 3.0f;
        const float keyLo = AnimationCurveEvaluate(two.minCurve->curve, t.v[k]) * 3.0f;
        EXPECT_EQ(Bits(keys.v[k]), Bits(AnimationCurveEvaluate(one.maxCurve->curve, t.v[k]) * 3.0f)) << k;
        EXPECT_EQ(Bits(keyPair.v[k]), Bits(keyLo + r[k] * (keyHi - keyLo))) << k;
    }
    // Equal bounds give exactly the common value for every seed.
    constants.minScalar = constants.scalar;
    // hi - lo is exactly 0, so the factor drops out: 6 + r * 0 is 6 for every r from 0 to 1.
    const Lanes same = Single<CurveForm::TwoConstants>(constants, t, seeds, kRandomStreamRadial);
    for (float v : same.v)
        EXPECT_EQ(Bits(v), Bits(6.0f));
}

// The stream is fixed to the offset one, so a reference generator has to be seeded with that
// constant. out[0], out[1] and out[2] are the x, y and z values.
template <CurveForm F>
__attribute__((noinline)) void Triple(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z,
                                      const Lanes& t, const uint32_t seeds[4], Lanes out[3])
{
    LaneFlushToZeroScope scope;
    FloatLanes values[3];
    EvaluateCurveTriple4<F>(x, y, z, _mm_load_ps(t.v), seeds, kRandomStreamOffset, values);
    for (int a = 0; a < 3; ++a)
        out[a] = Store(values[a]);
}

// Draws are positional: y takes draw 2 and z draw 3 even where x takes none.
TEST(VelocityCurveForms, TripleDrawsArePositional)
{
    const uint32_t seeds[4] = {5u, 6u, 7u, 8u};
    const Lanes t{{0.1f, 0.4f, 0.6f, 1.0f}};
    MinMaxCurve x(kMemParticles), y(kMemParticles), z(kMemParticles);
    SetKinkedCurve(x, kCurveModeCurve, 1.0f, 0.0, 1.0, 0.5);
    SetKinkedCurve(y, kCurveModeRandomCurves, 2.0f, 0.25, 1.0, -0.5);
    SetKinkedCurve(z, kCurveModeRandomCurves, -1.0f, 0.5, 0.0, 1.0);
    Lanes out[3];
    Triple<CurveForm::KeyframeCurves>(x, y, z, t, seeds, out);

    MinMaxCurve constants[3] = {MinMaxCurve(kMemParticles), MinMaxCurve(kMemParticles),
                                MinMaxCurve(kMemParticles)};
    // A plain constant sent through the two-constant form must still come out as exactly 4.
    MinMaxCurveInit(constants[0], kCurveModeConstant, 4.0f);
    for (int a = 1; a < 3; ++a)
    {
        MinMaxCurveInit(constants[a], kCurveModeRandomConstants, 1.0f);
        constants[a].minScalar = 0.0f;
    }
    Lanes factors[3];
    Triple<CurveForm::TwoConstants>(constants[0], constants[1], constants[2], t, seeds, factors);
    for (int k = 0; k < 4; ++k)
    {
        RefRandom lane(seeds[k] + kRandomStreamOffset);
        // A braced list is evaluated from left to right, so the entries are draws 1, 2 and 3. r[0]
        // belongs to x and stays unused, since x has a single curve.
        const float r[3] = {ReferenceFactor(lane.Next()), ReferenceFactor(lane.Next()),
                            ReferenceFactor(lane.Next())};
        EXPECT_EQ(Bits(out[0].v[k]), Bits(AnimationCurveEvaluate(x.maxCurve->curve, t.v[k]) * 1.0f));
        const MinMaxCurve* axes[2] = {&y, &z};
        for (int a = 1; a < 3; ++a)
        {
            const MinMaxCurve& curve = *axes[a - 1];
            const float hi = AnimationCurveEvaluate(curve.maxCurve->curve, t.v[k]) * curve.scalar;
            const float lo = AnimationCurveEvaluate(curve.minCurve->curve, t.v[k]) * curve.scalar;
            EXPECT_EQ(Bits(out[a].v[k]), Bits(lo + r[a] * (hi - lo))) << "axis " << a << " lane " << k;
            // Min 0 and max 1 give the factor itself: draws 2 and 3 with x constant.
            EXPECT_EQ(Bits(factors[a].v[k]), Bits(r[a])) << "axis " << a << " lane " << k;
        }
        EXPECT_EQ(Bits(factors[0].v[k]), Bits(4.0f));
    }
}

// A y or z curve in another state than x lacks the records x's form reads: they read as zero.
TEST(VelocityCurveForms, MissingRecordsOfATripleReadAsZero)
{
    const uint32_t seeds[4] = {5u, 6u, 7u, 8u};
    const Lanes t{{0.1f, 0.4f, 0.6f, 1.0f}};
    MinMaxCurve x(kMemParticles), y(kMemParticles), z(kMemParticles);
    SetKinkedCurve(x, kCurveModeRandomCurves, 1.0f, 0.0, 1.0, 0.5);
    MinMaxCurveInit(y, kCurveModeConstant, 7.0f);
    SetKinkedCurve(z, kCurveModeCurve, 2.0f, 1.0, 1.0, 1.0);
    // The null records are the condition under test, so the test stops if the setup created them.
    ASSERT_EQ(y.maxCurve, nullptr);
    ASSERT_EQ(z.minCurve, nullptr);
    y.flags = 1; // optimized as far as the flag says, with no records at all
    Lanes poly[3], keys[3];
    Triple<CurveForm::TwoPolyCurves>(x, y, z, t, seeds, poly);
    Triple<CurveForm::KeyframeCurves>(x, y, z, t, seeds, keys);
    for (int k = 0; k < 4; ++k)
    {
        // Zero bits mean +0.0f: neither the scalar 7 of y nor a negative zero would pass.
        EXPECT_EQ(Bits(poly[1].v[k]), 0u) << k;
        EXPECT_EQ(Bits(keys[1].v[k]), 0u) << k;
        // z blends its own curve (value 2) with the missing min curve (0).
        RefRandom lane(seeds[k] + kRandomStreamOffset);
        // Skips the draws of x and y, so that the next one is z's. With r = 0.25 the blend from 0
        // to 2 gives 0.5.
        lane.Next();
        lane.Next();
        const float r = ReferenceFactor(lane.Next());
        EXPECT_EQ(Bits(poly[2].v[k]), Bits(0.0f + r * (2.0f - 0.0f))) << k;
        // In the keyframe form z is read by its own state: one curve.
        EXPECT_EQ(Bits(keys[2].v[k]), Bits(2.0f)) << k;
    }
}
} // namespace
