/*
 * Checks the particle curve code against slow double-precision reference math: keyframe curves,
 * the two-segment and multi-segment polynomial forms built from them, integrals, value ranges, the
 * cubic solver, clamps and the stored layout. Most polynomial tests take a shared table of key
 * lists, build a form scaled by the case's multiplier, and compare samples with HermiteReference
 * or with the Simpson sums made from it. Tests that edit a MinMaxCurve's keys call
 * MinMaxCurveUpdateOptimized before they look at the flag, because whether the cached form fits
 * depends on the final keys. The storage tests write a value to bytes, sometimes damage or shorten
 * those bytes, and read them into a fresh value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/Tests/ParticleCheckedRead.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/LogCapture.h"

namespace
{
// The slope pair is split by side: a segment reads outSlope from the key it starts at and inSlope
// from the key it ends at. The first key's inSlope and the last key's outSlope therefore have no
// effect between the keys.
Keyframe Key(float time, float value, float inSlope, float outSlope)
{
    Keyframe k = CurveKeyInit(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

void SetKeys(AnimationCurve& curve, std::initializer_list<Keyframe> keys)
{
    // A fatal assertion returns from this helper alone. The calling test runs on with the failure
    // recorded, so later lines there may see the old keys.
    ASSERT_TRUE(AnimationCurveSetKeys(curve, keys.begin(), keys.size()));
}

// Returns the curve by value, which rules out the ASSERT macros, since these need a void function.
// The result of setting the keys is not looked at here.
AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve(kMemTempAlloc);
    AnimationCurveSetKeys(curve, keys.begin(), keys.size());
    return curve;
}

// The Hermite value of the keys in double precision, clamped outside them: the tests' own
// evaluation, apart from the engine's segment solver.
double HermiteReference(const AnimationCurve& curve, double t)
{
    const auto& k = curve.m_Curve;
    const size_t n = k.size();
    if (n == 0)
        return 0.0;
    if (t <= k[0].time)
        return k[0].value;
    if (t >= k[n - 1].time)
        return k[n - 1].value;
    size_t i = 0;
    // Stops at the last segment, so k[i + 1] stays in range. The comparison is strict: a time
    // equal to an inner key belongs to the segment that ends there, the same side the two-segment
    // form picks at its split.
    while (i + 2 < n && t > k[i + 1].time)
        ++i;
    // A single key has already returned through one of the two clamps, so at least two keys remain
    // here.
    const double dx = double(k[i + 1].time) - k[i].time;
    const double u = (t - k[i].time) / dx;
    const double u2 = u * u, u3 = u2 * u;
    // Slopes are per unit of time, so each is multiplied by dx to fit the 0..1 parameter u. For
    // keys (0, 2, out -3) and (1, -1, in 4) at t = 0.5 the four terms are 1, -0.375, -0.5 and
    // -0.5, which sum to -0.375.
    return (2 * u3 - 3 * u2 + 1) * k[i].value + (u3 - 2 * u2 + u) * dx * k[i].outSlope +
           (3 * u2 - 2 * u3) * k[i + 1].value + (u3 - u2) * dx * k[i + 1].inSlope;
}

// Turns a relative error into an absolute tolerance. The key magnitude is floored at 1 before the
// factor applies, so a curve of tiny values does not demand impossible precision. Keys of 2 and -1
// with factor 2.5 give 5, and a 1e-5 relative error then allows 5e-5.
double CurveScale(const AnimationCurve& curve, double factor)
{
    double scale = 1.0;
    for (const Keyframe& k : curve.m_Curve)
        scale = std::max(scale, std::fabs(double(k.value)));
    return scale * std::fabs(factor);
}

// First and second integrals of the reference from 0 on a fine grid (Simpson on each cell, cells
// aligned with every key so that the cubic pieces integrate exactly).
struct ReferenceIntegrals
{
    // Parallel arrays: first[i] and second[i] are the single and double integral from 0 to
    // times[i]. Entry 0 is the start, where both are 0.
    std::vector<double> times, first, second;
};

// Works on 0..1 whatever the curve's own key times are. Parts before the first key and after the
// last count as constants, because the reference clamps there.
ReferenceIntegrals IntegrateReference(const AnimationCurve& curve, double factor, int cells)
{
    ReferenceIntegrals r;
    std::vector<double> grid;
    for (int i = 0; i <= cells; ++i)
        grid.push_back(double(i) / cells);
    // Without the keys as grid points, a cell could straddle two cubics and Simpson's rule would
    // lose its exactness there. Keys at 0 or 1 are already on the grid.
    for (const Keyframe& k : curve.m_Curve)
        if (k.time > 0.0f && k.time < 1.0f)
            grid.push_back(k.time);
    std::sort(grid.begin(), grid.end());
    auto f = [&](double t) { return factor * HermiteReference(curve, t); };
    double F = 0.0, G = 0.0;
    r.times.push_back(0.0);
    r.first.push_back(0.0);
    r.second.push_back(0.0);
    for (size_t i = 1; i < grid.size(); ++i)
    {
        const double a = grid[i - 1], b = grid[i], h = b - a;
        // A key that falls exactly on a grid point, such as 0.5 with 2000 cells, appears twice
        // after sorting. The empty cell is skipped so that times stays strictly increasing.
        if (h <= 0.0)
            continue;
        const double m = 0.5 * (a + b);
        // F at the midpoint from Simpson on [a, m] with its own midpoint.
        const double Fm = F + (m - a) / 6.0 * (f(a) + 4.0 * f(0.5 * (a + m)) + f(m));
        const double Fb = F + h / 6.0 * (f(a) + 4.0 * f(m) + f(b));
        // F is a quartic inside a cell, so this step is an approximation, unlike the one for F,
        // and the fine grid keeps its error small. It needs F at the cell's start, so it must run
        // before F moves on to Fb.
        G += h / 6.0 * (F + 4.0 * Fm + Fb);
        F = Fb;
        r.times.push_back(b);
        r.first.push_back(F);
        r.second.push_back(G);
    }
    return r;
}

// One row of the shared tables. The scale is the multiplier passed to the builders, and negative
// and fractional ones are included so that sign and size both get exercised.
struct CurveCase
{
    const char* name;
    std::vector<Keyframe> keys;
    float scale;
};

// Cases the two-segment form accepts: at most three keys, the first at 0 and the last at 1.
// Several have different slopes on the two sides of a key or a low point between keys.
std::vector<CurveCase> TwoSegmentCases()
{
    return {
        {"ramp", {Key(0, 0, 0, 1), Key(1, 1, 1, 0)}, 1.0f},
        {"sloped pair", {Key(0, 2, 0, -3), Key(1, -1, 4, 0)}, 2.5f},
        {"three keys", {Key(0, 0.5f, 0, 2), Key(0.3f, 1.5f, -1, -1), Key(1, -0.25f, 0.5f, 0)}, -3.0f},
        {"peak", {Key(0, 0, 0, 8), Key(0.6f, 3, 0, 0), Key(1, 0, -9, 0)}, 0.75f},
    };
}

// Adds cases that only the multi-segment form can hold. Seven inner keys are the fullest one: six
// cubics between the keys plus a constant piece at each end make eight segments, the limit.
std::vector<CurveCase> MultiSegmentCases()
{
    std::vector<CurveCase> cases = TwoSegmentCases();
    cases.push_back({"inner keys", {Key(0.2f, 1, 0, 3), Key(0.8f, -2, 1, 0)}, 1.5f});
    cases.push_back(
        {"five keys",
         {Key(0, 1, 0, 0), Key(0.15f, 3, 2, 2), Key(0.4f, -1, 0, 0), Key(0.7f, 2, -4, 5), Key(1, 0.5f, 1, 1)},
         2.0f});
    cases.push_back({"seven inner keys",
                     {Key(0.05f, 1, 0, 0), Key(0.2f, 2, 1, 1), Key(0.35f, 0, -2, -2), Key(0.5f, 4, 0, 0),
                      Key(0.65f, 1, 3, 3), Key(0.8f, -1, 0, 0), Key(0.9f, 0, 2, 2)},
                     1.0f});
    return cases;
}

AnimationCurve CurveOf(const CurveCase& c)
{
    AnimationCurve curve(kMemTempAlloc);
    AnimationCurveSetKeys(curve, c.keys.data(), c.keys.size());
    return curve;
}
} // namespace

// ---- Construction, modes and the optimized flag ---------------------------------------------------

TEST(MinMaxCurve, InitCurveModeGivesScaledUnitRamp)
{
    MinMaxCurve c;
    // Init alone makes the max curve and sets the flag; no separate update call is needed for a
    // fresh value.
    MinMaxCurveInit(c, kCurveModeCurve, 5.0f);
    ASSERT_NE(c.maxCurve, nullptr);
    EXPECT_EQ(c.minCurve, nullptr);
    const AnimationCurve& ramp = c.maxCurve->curve;
    ASSERT_EQ(ramp.GetKeyCount(), 2u);
    // The slopes facing each other are both 1, which makes the cubic a straight line from 0 to 1.
    // The slopes facing outward are 0. At time 0.5 the ramp gives 0.5, and the multiplier 5 turns
    // that into 2.5.
    EXPECT_EQ(ramp.m_Curve[0].outSlope, 1.0f);
    EXPECT_EQ(ramp.m_Curve[0].inSlope, 0.0f);
    EXPECT_EQ(ramp.m_Curve[1].inSlope, 1.0f);
    EXPECT_EQ(ramp.m_Curve[1].outSlope, 0.0f);
    EXPECT_EQ(ramp.m_Curve[1].value, 1.0f);
    EXPECT_TRUE(c.IsOptimized());
    EXPECT_FLOAT_EQ(MinMaxCurveEvaluate(c, 0.5f, 0.0f), 2.5f);
}

TEST(MinMaxCurve, ConstantModesCostNoCurveMemory)
{
    // Compared as a difference from this baseline, so blocks that live elsewhere under the same
    // label do not matter. The inner scope ends before the last check, so the destructors have run
    // by then.
    const int64_t before = GetMemoryManager().GetLiveAllocationCount(kMemParticles);
    {
        MinMaxCurve constant;
        MinMaxCurveInit(constant, kCurveModeConstant, 3.0f);
        MinMaxCurve two;
        MinMaxCurveInit(two, kCurveModeRandomConstants, 2.0f);
        EXPECT_EQ(constant.maxCurve, nullptr);
        EXPECT_EQ(two.minCurve, nullptr);
        EXPECT_FALSE(constant.IsOptimized());
        // Has to come before the random-curves value is made, since that one does allocate under
        // the same label.
        EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemParticles), before);
        MinMaxCurve curves;
        MinMaxCurveInit(curves, kCurveModeRandomCurves, 1.0f);
        EXPECT_GT(GetMemoryManager().GetLiveAllocationCount(kMemParticles), before);
    }
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemParticles), before)
        << "blocks freed with the value";
}

TEST(MinMaxCurve, OptimizedFlagFollowsTheFitTest)
{
    struct Case
    {
        const char* name;
        std::vector<Keyframe> keys;
        bool weighted;
        bool fits;
        // The form starts at 0 whatever the first key's time, so a key within the fit tolerance of 0
        // shifts the values slightly.
        float tolerance = 1e-5f;
    };
    // The rows bracket the limits from both sides: a last key at 1.00009 is still accepted and
    // 1.0002 is not, a first key at 0.0001 passes and 0.01 does not. A single key fits at any time
    // because it is a constant, and one weighted key is enough to refuse the form.
    const std::vector<Case> cases = {
        {"four keys",
         {Key(0, 0, 0, 0), Key(0.3f, 1, 0, 0), Key(0.6f, 0, 0, 0), Key(1, 1, 0, 0)},
         false,
         false},
        {"weighted key", {Key(0, 0, 0, 0), Key(1, 1, 0, 0)}, true, false},
        {"first key at 0.01", {Key(0.01f, 0, 0, 0), Key(1, 1, 0, 0)}, false, false},
        {"first key at 0.0001", {Key(0.0001f, 0, 0, 0), Key(1, 1, 0, 0)}, false, true, 5e-4f},
        {"last key at 0.99", {Key(0, 0, 0, 0), Key(0.99f, 1, 0, 0)}, false, false},
        {"last key at 1.00009", {Key(0, 0, 0, 0), Key(1.00009f, 1, 0, 0)}, false, true, 5e-4f},
        {"last key at 1.0002", {Key(0, 0, 0, 0), Key(1.0002f, 1, 0, 0)}, false, false},
        {"one key", {Key(0.5f, 2, 0, 0)}, false, true},
        {"three keys", {Key(0, 0, 0, 0), Key(0.3f, 1, 0, 0), Key(1, 1, 0, 0)}, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MinMaxCurve curve;
        MinMaxCurveInit(curve, kCurveModeCurve, 2.0f);
        AnimationCurve& keys = MinMaxCurveEditMaxCurve(curve);
        AnimationCurveSetKeys(keys, c.keys.data(), c.keys.size());
        // The weight is set on the stored key after the keys are copied in, and before the update,
        // so that the fit test sees it. The index relies on weighted rows having at least two
        // keys.
        if (c.weighted)
            keys.m_Curve[1].weightedMode = kKeyframeWeightedIn;
        MinMaxCurveUpdateOptimized(curve);
        EXPECT_EQ(curve.IsOptimized(), c.fits);
        // Either way the value is the keyframe curve's, times the multiplier.
        float expected = 0.0f;
        // This evaluates the bare keys, without the multiplier, hence the factor 2 in the
        // comparison. The one-key row gives 2 here and 4 from the MinMaxCurve.
        AnimationCurveEvaluateWithoutCache(keys, 0.45f, expected);
        EXPECT_NEAR(MinMaxCurveEvaluate(curve, 0.45f, 0.0f), 2.0f * expected, c.tolerance);
    }
}

TEST(MinMaxCurve, RandomCurvesNeedBothCurvesToFit)
{
    MinMaxCurve curve;
    MinMaxCurveInit(curve, kCurveModeRandomCurves, 1.0f);
    EXPECT_TRUE(curve.IsOptimized());
    // Five keys mean four cubics, too many for two segments. The max curve is still the default
    // ramp and fits, so the min curve alone decides the result.
    SetKeys(MinMaxCurveEditMinCurve(curve),
            {Key(0, 0, 0, 0), Key(0.2f, 1, 0, 0), Key(0.4f, 0, 0, 0), Key(0.6f, 1, 0, 0), Key(1, 0, 0, 0)});
    MinMaxCurveUpdateOptimized(curve);
    EXPECT_FALSE(curve.IsOptimized());
    // A failing max curve leaves the min curve's cached form untouched.
    MinMaxCurve other;
    MinMaxCurveInit(other, kCurveModeRandomCurves, 1.0f);
    // A marker value. Rebuilding the form from the two-key ramp would set the split to 1, so
    // finding 0.125 afterwards shows that the min form was not written.
    other.minCurve->polyCurve.splitTime = 0.125f;
    SetKeys(MinMaxCurveEditMaxCurve(other), {Key(0.5f, 0, 0, 0), Key(1, 1, 0, 0)});
    MinMaxCurveUpdateOptimized(other);
    EXPECT_FALSE(other.IsOptimized());
    EXPECT_EQ(other.minCurve->polyCurve.splitTime, 0.125f);
}

TEST(MinMaxCurve, ModesAboveThreeBecomeRandomConstants)
{
    MinMaxCurve curve;
    // The mode is clamped both when set on a default value and when passed to Init, and the
    // clamped mode decides about allocation: 0xFFFF ends as a constant mode and gets no curve.
    MinMaxCurveSetMode(curve, 7);
    EXPECT_EQ(curve.minMaxState, kCurveModeRandomConstants);
    MinMaxCurveInit(curve, 0xFFFF, 4.0f);
    EXPECT_EQ(curve.minMaxState, kCurveModeRandomConstants);
    EXPECT_EQ(curve.maxCurve, nullptr);
}

TEST(MinMaxCurve, ResetUsesTheScalarsMagnitude)
{
    // The scalar's magnitude picks a flat curve of 0 or 1, with the switch somewhere between 1e-7
    // and 2e-6. The sign is not carried into the keys: -3 gives a curve of 1, so curve times
    // scalar still yields -3.
    const struct
    {
        float scalar;
        float expected;
    } cases[] = {{1e-7f, 0.0f}, {-1e-7f, 0.0f}, {2e-6f, 1.0f}, {-3.0f, 1.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        MinMaxCurve curve;
        curve.scalar = c.scalar;
        // Both scalars get the same value, so one expected number serves for the max and the min
        // curve.
        curve.minScalar = c.scalar;
        MinMaxCurveResetMaxCurve(curve);
        MinMaxCurveResetMinCurve(curve);
        for (const MinMaxCurveBlock* block : {curve.maxCurve, curve.minCurve})
        {
            ASSERT_EQ(block->curve.GetKeyCount(), 2u);
            EXPECT_EQ(block->curve.m_Curve[0].time, 0.0f);
            EXPECT_EQ(block->curve.m_Curve[1].time, 1.0f);
            EXPECT_EQ(block->curve.m_Curve[0].value, c.expected) << c.scalar;
            EXPECT_EQ(block->curve.m_Curve[1].value, c.expected) << c.scalar;
            EXPECT_EQ(block->curve.m_Curve[0].outSlope, 0.0f);
        }
    }
}

TEST(MinMaxCurve, EvaluationFollowsTheModeTable)
{
    MinMaxCurve c;
    MinMaxCurveInit(c, kCurveModeConstant, 3.0f);
    // A constant ignores both the time and the random number.
    EXPECT_EQ(MinMaxCurveEvaluate(c, 0.7f, 0.9f), 3.0f);
    MinMaxCurveInit(c, kCurveModeRandomConstants, 0.0f);
    c.minScalar = 2.0f;
    c.scalar = 6.0f;
    // The random number interpolates from minScalar to scalar: 2 + (6 - 2) * 0.25 = 3. The time
    // plays no part.
    EXPECT_EQ(MinMaxCurveEvaluate(c, 0.7f, 0.25f), 3.0f);
    MinMaxCurveInit(c, kCurveModeRandomCurves, 2.0f);
    SetKeys(MinMaxCurveEditMinCurve(c), {Key(0, 1, 0, 0), Key(1, 1, 0, 0)});
    SetKeys(MinMaxCurveEditMaxCurve(c), {Key(0, 3, 0, 0), Key(1, 3, 0, 0)});
    // Needed after editing the keys. The cached forms still describe the default ramps until this
    // call, and the flag is what the next assertion relies on.
    MinMaxCurveUpdateOptimized(c);
    ASSERT_TRUE(c.IsOptimized());
    // lerp(1·2, 3·2, 0.25): minScalar scales nothing.
    c.minScalar = 100.0f;
    EXPECT_FLOAT_EQ(MinMaxCurveEvaluate(c, 0.3f, 0.25f), 3.0f);
}

// ---- The polynomial forms --------------------------------------------------------------------------

TEST(PolyCurve, TwoSegmentSplitAndCopies)
{
    TwoSegmentPolyCurve poly;
    // Two keys make a single cubic, stored in both slots with the split at 1, so whichever segment
    // a lookup picks, the polynomial is the same.
    AnimationCurve two = MakeCurve({Key(0, 1, 0, 2), Key(1, 0, -1, 0)});
    ASSERT_TRUE(TwoSegmentPolyCurveBuild(poly, two, 1.0f));
    EXPECT_EQ(poly.splitTime, 1.0f);
    EXPECT_EQ(std::memcmp(poly.segments[0], poly.segments[1], sizeof(poly.segments[0])), 0);

    AnimationCurve three = MakeCurve({Key(0, 0, 0, 0), Key(0.3f, 1, 0, 0), Key(1, 5, 0, 0)});
    ASSERT_TRUE(TwoSegmentPolyCurveBuild(poly, three, 1.0f));
    EXPECT_EQ(poly.splitTime, 0.3f);
    // t = 0.3 belongs to segment 0: its end value, not segment 1's start computed at u = 0.
    EXPECT_NEAR(TwoSegmentPolyCurveEvaluate(poly, 0.3f), 1.0f, 1e-5f);
    // Compares for exact equality, so the expression copies the Horner order. Coefficients run
    // from the cubic term down to the constant, and segment 0 takes the curve time directly
    // because it starts at 0.
    EXPECT_EQ(TwoSegmentPolyCurveEvaluate(poly, 0.3f),
              ((poly.segments[0][0] * 0.3f + poly.segments[0][1]) * 0.3f + poly.segments[0][2]) * 0.3f +
                  poly.segments[0][3]);

    // A curve that does not fit leaves the form as it was.
    TwoSegmentPolyCurve before = poly;
    // The first key at 0.5 makes the build fail. The byte comparison then covers the split and
    // both segments at once.
    AnimationCurve late = MakeCurve({Key(0.5f, 0, 0, 0), Key(1, 1, 0, 0)});
    EXPECT_FALSE(TwoSegmentPolyCurveBuild(poly, late, 1.0f));
    EXPECT_EQ(std::memcmp(&before, &poly, sizeof(poly)), 0);
}

TEST(PolyCurve, EmptyAndSingleKeyForms)
{
    AnimationCurve empty(kMemTempAlloc);
    TwoSegmentPolyCurve two;
    // The two forms differ for a curve without keys: the two-segment form evaluates to 0, while
    // the multi-segment form evaluates to the multiplier. Code that moves from one to the other
    // must expect this.
    ASSERT_TRUE(TwoSegmentPolyCurveBuild(two, empty, 4.0f));
    EXPECT_EQ(TwoSegmentPolyCurveEvaluate(two, 0.5f), 0.0f);
    MultiSegmentPolyCurve multi;
    ASSERT_TRUE(MultiSegmentPolyCurveBuild(multi, empty, 4.0f));
    EXPECT_EQ(MultiSegmentPolyCurveEvaluate(multi, 0.5f), 4.0f) << "the multiplier itself";
    EXPECT_EQ(MultiSegmentPolyCurveCheck(empty), MultiSegmentCheck::kExact);

    // The key's time does not matter. The constant is 3 * 2 = 6, and the samples at 0.9 and 0.1
    // lie on either side of the key at 0.4.
    AnimationCurve one = MakeCurve({Key(0.4f, 3, 0, 0)});
    ASSERT_TRUE(TwoSegmentPolyCurveBuild(two, one, 2.0f));
    EXPECT_EQ(TwoSegmentPolyCurveEvaluate(two, 0.9f), 6.0f);
    ASSERT_TRUE(MultiSegmentPolyCurveBuild(multi, one, 2.0f));
    EXPECT_EQ(MultiSegmentPolyCurveEvaluate(multi, 0.1f), 6.0f);
}

TEST(PolyCurve, MultiSegmentBuildAddsConstantEnds)
{
    // Two keys away from the ends need three segments: constant 1 * 2 = 2 up to 0.2, the cubic up
    // to 0.8, then constant 3 * 2 = 6.
    AnimationCurve inner = MakeCurve({Key(0.2f, 1, 0, 0), Key(0.8f, 3, 0, 0)});
    MultiSegmentPolyCurve multi;
    ASSERT_TRUE(MultiSegmentPolyCurveBuild(multi, inner, 2.0f));
    ASSERT_EQ(multi.segmentCount, 3);
    EXPECT_EQ(multi.segmentEnd[0], 0.2f);
    EXPECT_EQ(multi.segmentEnd[1], 0.8f);
    EXPECT_EQ(multi.segmentEnd[2], kMultiSegmentPolyCurveLastEnd);
    // A constant piece has zeros for the cubic, quadratic and linear terms and its value in the
    // last slot.
    const float constant0[4] = {0, 0, 0, 2};
    const float constant2[4] = {0, 0, 0, 6};
    EXPECT_EQ(std::memcmp(multi.segments[0], constant0, sizeof(constant0)), 0);
    EXPECT_EQ(std::memcmp(multi.segments[2], constant2, sizeof(constant2)), 0);
    EXPECT_EQ(MultiSegmentPolyCurveEvaluate(multi, 1.0f), 6.0f);
    // A time slightly past 1 must still land in the last piece.
    EXPECT_EQ(MultiSegmentPolyCurveEvaluate(multi, 1.005f), 6.0f);
}

TEST(PolyCurve, MultiSegmentCheckReasons)
{
    struct Case
    {
        const char* name;
        std::vector<Keyframe> keys;
        int32_t pre, post;
        MultiSegmentCheck expected;
    };
    // Nine keys at multiples of 1/8 cover 0..1 exactly, so there are eight cubics and no constant
    // ends, just within the limit.
    std::vector<Keyframe> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back(Key(float(i) / 8.0f, float(i % 2), 0, 0));
    // Eight keys from 0.1 to 0.8 give seven cubics plus two constant ends, nine segments in all,
    // one too many. Dropping the last key below brings that down to eight.
    std::vector<Keyframe> eightInner;
    for (int i = 0; i < 8; ++i)
        eightInner.push_back(Key(0.1f + 0.1f * float(i), float(i % 3), 0, 0));
    std::vector<Keyframe> sevenInner(eightInner.begin(), eightInner.begin() + 7);
    // A repeating mode matters only on a side where the keys leave part of 0..1 uncovered. The
    // clamped row with a repeating end is exact because its last key is at 1, and the same keys
    // with a repeating start are not.
    const std::vector<Case> cases = {
        {"late first key, looping",
         {Key(0.2f, 0, 0, 0), Key(1, 1, 0, 0)},
         kCurveInfinityRepeat,
         kCurveInfinityClamp,
         MultiSegmentCheck::kRepeatsBeforeFirstKey},
        {"late first key, ping-pong",
         {Key(0.2f, 0, 0, 0), Key(1, 1, 0, 0)},
         kCurveInfinityPingPong,
         kCurveInfinityClamp,
         MultiSegmentCheck::kRepeatsBeforeFirstKey},
        {"late first key, clamped",
         {Key(0.2f, 0, 0, 0), Key(1, 1, 0, 0)},
         kCurveInfinityClamp,
         kCurveInfinityRepeat,
         MultiSegmentCheck::kExact},
        {"early last key, looping",
         {Key(0, 0, 0, 0), Key(0.7f, 1, 0, 0)},
         kCurveInfinityClamp,
         kCurveInfinityRepeat,
         MultiSegmentCheck::kRepeatsAfterLastKey},
        {"nine keys on 0..1", nine, kCurveInfinityClamp, kCurveInfinityClamp, MultiSegmentCheck::kExact},
        {"seven inner keys", sevenInner, kCurveInfinityClamp, kCurveInfinityClamp, MultiSegmentCheck::kExact},
        {"eight inner keys", eightInner, kCurveInfinityClamp, kCurveInfinityClamp,
         MultiSegmentCheck::kTooManySegments},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationCurve curve(kMemTempAlloc);
        AnimationCurveSetKeys(curve, c.keys.data(), c.keys.size());
        curve.m_PreInfinity = c.pre;
        curve.m_PostInfinity = c.post;
        EXPECT_EQ(MultiSegmentPolyCurveCheck(curve), c.expected);
        MultiSegmentPolyCurve multi;
        // Fills the form with a known pattern, so a refused build can be shown to have left the
        // bytes as they were.
        std::memset(&multi, 0x5A, sizeof(multi));
        const MultiSegmentPolyCurve before = multi;
        // Too many segments is the one reason that stops the build. The repeat reasons are
        // reported by the check, yet the build succeeds for them, with constant ends in place of
        // the repeats.
        if (c.expected == MultiSegmentCheck::kTooManySegments)
        {
            // Captures the message this refusal logs and lives only for this branch, so the text
            // found must come from this build.
            LogCapture log;
            EXPECT_FALSE(MultiSegmentPolyCurveBuild(multi, curve, 1.0f));
            EXPECT_EQ(std::memcmp(&before, &multi, sizeof(multi)), 0) << "nothing built";
            EXPECT_TRUE(log.Contains("more than 8 polynomial segments"));
        }
        else
        {
            EXPECT_TRUE(MultiSegmentPolyCurveBuild(multi, curve, 1.0f));
            EXPECT_LE(multi.segmentCount, kMultiSegmentPolyCurveMaxSegments);
        }
    }
}

TEST(PolyCurve, FormsMatchHermiteEvaluation)
{
    for (const CurveCase& c : MultiSegmentCases())
    {
        SCOPED_TRACE(c.name);
        const AnimationCurve curve = CurveOf(c);
        const double tolerance = 1e-5 * CurveScale(curve, c.scale);
        MultiSegmentPolyCurve multi;
        ASSERT_TRUE(MultiSegmentPolyCurveBuild(multi, curve, c.scale));
        TwoSegmentPolyCurve two;
        const bool fits = TwoSegmentPolyCurveBuild(two, curve, c.scale);
        // Within these cases key count and first time decide the fit. The two inner keys fail it
        // although there are few of them, because the first sits at 0.2.
        EXPECT_EQ(fits, c.keys.size() <= 3 && c.keys.front().time == 0.0f);
        for (int i = 0; i < 1000; ++i)
        {
            // The divisor 999 makes the last sample exactly 1, so both ends are checked. The
            // reference gets the same rounded float, which keeps time rounding out of the
            // comparison.
            const float t = float(i) / 999.0f;
            const double expected = c.scale * HermiteReference(curve, t);
            ASSERT_NEAR(MultiSegmentPolyCurveEvaluate(multi, t), expected, tolerance) << "t = " << t;
            if (fits)
            {
                ASSERT_NEAR(TwoSegmentPolyCurveEvaluate(two, t), expected, tolerance) << "t = " << t;
            }
        }
    }
}

TEST(PolyCurve, FourLaneFormGivesTheOneTimeBits)
{
    // Counts the cases that were really compared. Without the final check the test would pass if
    // no case fitted the two-segment form.
    size_t fitting = 0;
    for (const CurveCase& c : MultiSegmentCases())
    {
        SCOPED_TRACE(c.name);
        TwoSegmentPolyCurve two;
        if (!TwoSegmentPolyCurveBuild(two, CurveOf(c), c.scale))
            continue;
        ++fitting;
        // Lanes of both segments side by side, the split itself, and times outside [0, 1].
        for (int i = 0; i < 1000; i += 4)
        {
            // Each group mixes a rising time, a falling time, the split itself and a time running
            // from -0.25 to about 1.25. Lanes in different segments are thus evaluated in one
            // call, and a choice made for the whole group would show up.
            float t[4] = {float(i) / 999.0f, float(999 - i) / 999.0f, two.splitTime,
                          -0.25f + 1.5f * float(i) / 999.0f};
            // In every second group the split time moves from lane 2 to lane 0, so the boundary
            // case is not tied to one lane.
            if (i % 8 == 4)
                std::swap(t[0], t[2]);
            float out[4];
            TwoSegmentPolyCurveEvaluate4(two, t, out);
            for (int lane = 0; lane < 4; ++lane)
            {
                const float one = TwoSegmentPolyCurveEvaluate(two, t[lane]);
                // Bytes are compared instead of values because equality would let 0 and -0 pass as
                // the same. The lanes must reproduce the scalar result to the last bit.
                ASSERT_EQ(std::memcmp(&out[lane], &one, sizeof(float)), 0) << "t = " << t[lane];
            }
        }
    }
    EXPECT_GT(fitting, 0u);
}

TEST(PolyCurve, IntegralsMatchSimpsonIntegration)
{
    for (const CurveCase& c : MultiSegmentCases())
    {
        SCOPED_TRACE(c.name);
        const AnimationCurve curve = CurveOf(c);
        const ReferenceIntegrals ref = IntegrateReference(curve, c.scale, 2000);
        // Ten times looser than the tolerance for plain values.
        const double tolerance = 1e-4 * CurveScale(curve, c.scale);
        MultiSegmentPolyCurve once, twice;
        ASSERT_TRUE(MultiSegmentPolyCurveBuild(once, curve, c.scale));
        // Integration rewrites the form's coefficients in place, so the copy for the double
        // integral has to be taken before the first Integrate call. The two-segment pair below
        // follows the same order.
        twice = once;
        MultiSegmentPolyCurveIntegrate(once);
        MultiSegmentPolyCurveDoubleIntegrate(twice);
        TwoSegmentPolyCurve twoOnce, twoTwice;
        const bool fits = TwoSegmentPolyCurveBuild(twoOnce, curve, c.scale);
        twoTwice = twoOnce;
        TwoSegmentPolyCurveIntegrate(twoOnce);
        TwoSegmentPolyCurveDoubleIntegrate(twoTwice);
        // Every seventh grid time is enough: with about 2000 cells this still leaves near 290
        // samples, spread over the segments.
        for (size_t i = 0; i < ref.times.size(); i += 7)
        {
            const float t = float(ref.times[i]);
            ASSERT_NEAR(MultiSegmentPolyCurveEvaluateIntegrated(once, t), ref.first[i], tolerance) << t;
            ASSERT_NEAR(MultiSegmentPolyCurveEvaluateDoubleIntegrated(twice, t), ref.second[i], tolerance)
                << t;
            if (fits)
            {
                ASSERT_NEAR(TwoSegmentPolyCurveEvaluateIntegrated(twoOnce, t), ref.first[i], tolerance) << t;
                ASSERT_NEAR(TwoSegmentPolyCurveEvaluateDoubleIntegrated(twoTwice, t), ref.second[i],
                            tolerance)
                    << t;
            }
        }
    }
}

// ---- Ranges ----------------------------------------------------------------------------------------

TEST(PolyCurve, ValueRangeHoldsEverySampledValue)
{
    for (const CurveCase& c : MultiSegmentCases())
    {
        SCOPED_TRACE(c.name);
        AnimationCurve curve = CurveOf(c);
        // Starts inverted, with low at infinity and high at minus infinity, because the function
        // only widens what it is given. The first value found then sets both ends.
        FloatRange range{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
        AnimationCurveValueRange(curve, range);
        const double first = curve.m_Curve[0].time, last = curve.m_Curve[curve.GetKeyCount() - 1].time;
        double low = 1e30, high = -1e30;
        for (int i = 0; i < 10000; ++i)
        {
            // Samples run from the first key to the last. Outside them the curve is constant at a
            // key's value, which adds nothing to the range.
            const double t = first + (last - first) * i / 9999.0;
            const double v = HermiteReference(curve, t);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        const double slack = 1e-5 * CurveScale(curve, 1.0);
        // Key values alone would not pass. The sloped pair has keys 2 and -1 but dips to about
        // -1.31 near t = 0.84, so the range has to include turning points inside a segment.
        EXPECT_LE(range.low, low + slack);
        EXPECT_GE(range.high, high - slack);
        // Not wider than the curve reaches.
        EXPECT_GE(range.low, low - 1e-3);
        EXPECT_LE(range.high, high + 1e-3);
    }
    // Widening only: an empty curve leaves the range as given.
    AnimationCurve empty(kMemTempAlloc);
    FloatRange given{-1.0f, 2.0f};
    AnimationCurveValueRange(empty, given);
    EXPECT_EQ(given.low, -1.0f);
    EXPECT_EQ(given.high, 2.0f);
}

TEST(MinMaxCurve, IntegralRangesOfConstants)
{
    // A constant c integrates to c * t and then to c * t * t / 2, so the ends at time 1 are c and
    // c / 2: -2 gives -2..0 and -1..0. For two constants the expected range spans just their two
    // end values, in sorted order: 3 and -1 give -1..3, and 1 and 3 give 1..3 without the 0 at the
    // start.
    const struct
    {
        uint32_t mode;
        float minScalar, scalar;
        FloatRange once, twice;
    } cases[] = {
        {kCurveModeConstant, 0.0f, -2.0f, {-2.0f, 0.0f}, {-1.0f, 0.0f}},
        {kCurveModeConstant, 0.0f, 4.0f, {0.0f, 4.0f}, {0.0f, 2.0f}},
        {kCurveModeRandomConstants, 1.0f, 3.0f, {1.0f, 3.0f}, {0.5f, 1.5f}},
        {kCurveModeRandomConstants, 3.0f, -1.0f, {-1.0f, 3.0f}, {-0.5f, 1.5f}},
    };
    for (const auto& c : cases)
    {
        MinMaxCurve curve;
        // The scalars are written directly afterwards; constant modes hold no cached form that
        // would have to be rebuilt.
        MinMaxCurveInit(curve, c.mode, 0.0f);
        curve.minScalar = c.minScalar;
        curve.scalar = c.scalar;
        const FloatRange once = MinMaxCurveIntegralRange(curve);
        const FloatRange twice = MinMaxCurveDoubleIntegralRange(curve);
        EXPECT_EQ(once.low, c.once.low);
        EXPECT_EQ(once.high, c.once.high);
        EXPECT_EQ(twice.low, c.twice.low);
        EXPECT_EQ(twice.high, c.twice.high);
    }
}

TEST(MinMaxCurve, IntegralRangeHoldsEverySampledIntegral)
{
    // Each case in both paths: with the cached two-segment forms (when they fit) and through the
    // multi-segment form (the flag cleared by hand, as for a curve that does not fit).
    const std::vector<CurveCase> cases = MultiSegmentCases();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const CurveCase& maxCase = cases[i];
        // Pairs each case with the one three places on. With seven cases the two are never the
        // same, so mixing up the min and max curves changes the result.
        const CurveCase& minCase = cases[(i + 3) % cases.size()];
        for (int mode : {int(kCurveModeCurve), int(kCurveModeRandomCurves)})
        {
            SCOPED_TRACE(std::string(maxCase.name) + " / " + minCase.name + " mode " + std::to_string(mode));
            MinMaxCurve curve;
            MinMaxCurveInit(curve, uint32_t(mode), maxCase.scale);
            AnimationCurveSetKeys(MinMaxCurveEditMaxCurve(curve), maxCase.keys.data(), maxCase.keys.size());
            // Filled in single-curve mode too, because the slack below reads minCurve in both
            // modes. The mode still decides whether the range has to take it into account.
            AnimationCurveSetKeys(MinMaxCurveEditMinCurve(curve), minCase.keys.data(), minCase.keys.size());
            MinMaxCurveUpdateOptimized(curve);
            std::vector<ReferenceIntegrals> refs = {
                IntegrateReference(curve.maxCurve->curve, maxCase.scale, 10000)};
            // The min curve is integrated with the max case's scale, since the one scalar
            // multiplies both curves. In single-curve mode its integral is left out of the
            // references.
            if (mode == kCurveModeRandomCurves)
                refs.push_back(IntegrateReference(curve.minCurve->curve, maxCase.scale, 10000));
            for (bool optimized : {true, false})
            {
                // Forcing the flag on for curves that do not fit would make the range read forms
                // that were never built for these keys, so that pass is skipped.
                if (optimized && !curve.IsOptimized())
                    continue;
                curve.SetOptimized(optimized);
                const FloatRange range = MinMaxCurveIntegralRange(curve);
                const FloatRange doubleRange = MinMaxCurveDoubleIntegralRange(curve);
                // Each unscaled magnitude is at least 1, so the product is no smaller than the
                // scaled size of either curve and one slack serves both.
                const double slack = 1e-4 * CurveScale(curve.maxCurve->curve, maxCase.scale) *
                                     CurveScale(curve.minCurve->curve, 1.0);
                for (const ReferenceIntegrals& ref : refs)
                    for (size_t k = 0; k < ref.times.size(); ++k)
                    {
                        ASSERT_GE(ref.first[k], range.low - slack) << ref.times[k];
                        ASSERT_LE(ref.first[k], range.high + slack) << ref.times[k];
                    }
                // The double-integral range samples 20 times: it holds the integral's values there.
                for (const ReferenceIntegrals& ref : refs)
                    for (size_t k = 0; k < ref.times.size(); ++k)
                        if (std::fabs(ref.times[k] * 20.0 - std::round(ref.times[k] * 20.0)) < 1e-9)
                        {
                            ASSERT_GE(ref.second[k], doubleRange.low - slack) << ref.times[k];
                            ASSERT_LE(ref.second[k], doubleRange.high + slack) << ref.times[k];
                        }
                // An integral that starts at time 0 is 0 there, so for these curve modes the range
                // must include 0 even when the curve never changes sign.
                EXPECT_LE(range.low, 0.0f);
                EXPECT_GE(range.high, 0.0f);
            }
        }
    }
}

// ---- The cubic solver ------------------------------------------------------------------------------

namespace
{
// The real roots of the polynomial with exactly these float coefficients, in long double: sign
// changes on a fine grid over the Cauchy bound, refined by bisection.
std::vector<long double> ReferenceRoots(float a, float b, float c, float d)
{
    // The coefficients are widened before any arithmetic, so this is the polynomial the solver was
    // given and not a rounded neighbour of it.
    auto p = [&](long double x) { return ((static_cast<long double>(a) * x + b) * x + c) * x + d; };
    // Every real root lies within 1 plus the largest ratio of a lower coefficient to a, so the
    // scan misses none outside. This needs a nonzero a; the random test keeps it at 0.05 or more,
    // which bounds the interval by about 61 on each side.
    const long double bound = 1.0L + std::max({std::fabs(b / (long double)a), std::fabs(c / (long double)a),
                                               std::fabs(d / (long double)a)});
    std::vector<long double> roots;
    const int steps = 200000;
    long double x0 = -bound, p0 = p(x0);
    for (int i = 1; i <= steps; ++i)
    {
        const long double x1 = -bound + 2.0L * bound * i / steps, p1 = p(x1);
        // A root exactly on a grid point is counted once. The cell that ends there skips it
        // through the p1 test, and the next cell takes it as its starting point.
        if (p0 == 0.0L)
            roots.push_back(x0);
        else if ((p0 < 0.0L) != (p1 < 0.0L) && p1 != 0.0L)
        {
            long double lo = x0, hi = x1;
            // Far more halvings than long double can resolve; the bracket stops shrinking well
            // before the end.
            for (int k = 0; k < 200; ++k)
            {
                const long double mid = 0.5L * (lo + hi);
                if ((p(mid) < 0.0L) == (p(lo) < 0.0L))
                    lo = mid;
                else
                    hi = mid;
            }
            roots.push_back(0.5L * (lo + hi));
        }
        x0 = x1;
        p0 = p1;
    }
    // Roots come out in ascending order because the scan moves upward, which is what lets callers
    // compare them by position.
    return roots;
}

std::vector<float> Solve(float a, float b, float c, float d)
{
    // Slots start as NaN, so a root that is counted but not written cannot match an expected
    // value.
    float roots[3] = {std::nanf(""), std::nanf(""), std::nanf("")};
    const int n = PolynomialSolveCubic(a, b, c, d, roots);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 3);
    // The count checks above do not stop the function, so the clamp keeps the copy inside the
    // three slots even when a check has failed.
    std::vector<float> out(roots, roots + std::clamp(n, 0, 3));
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

TEST(PolynomialSolver, CubicRootsMatchLongDoubleRoots)
{
    XorshiftRandom random;
    // A fixed seed repeats the same sequence on each run, so a failing set of coefficients can be
    // reproduced.
    RandomSeed(random, 20261231);
    int threeRootCases = 0, oneRootCases = 0;
    for (int i = 0; i < 400; ++i)
    {
        // The sign is random but the magnitude stays between 0.05 and 3.05, well away from the
        // tiny leading coefficients that the solver treats as a quadratic.
        const float a =
            (RandomFloat01(random) < 0.5f ? -1.0f : 1.0f) * (0.05f + 3.0f * RandomFloat01(random));
        const float b = 6.0f * RandomFloat01(random) - 3.0f;
        const float c = 6.0f * RandomFloat01(random) - 3.0f;
        const float d = 6.0f * RandomFloat01(random) - 3.0f;
        const std::vector<long double> expected = ReferenceRoots(a, b, c, d);
        const std::vector<float> found = Solve(a, b, c, d);
        // Comparing counts first keeps the loop below inside both lists.
        ASSERT_EQ(found.size(), expected.size()) << a << " " << b << " " << c << " " << d;
        for (size_t k = 0; k < found.size(); ++k)
            ASSERT_NEAR(found[k], double(expected[k]), 2e-4 * std::max(1.0, std::fabs(double(expected[k]))))
                << a << " " << b << " " << c << " " << d;
        (expected.size() == 3 ? threeRootCases : oneRootCases) += 1;
    }
    // Both kinds of result must turn up often enough among the 400 cubics, otherwise one of the
    // solver's paths would go almost unchecked.
    EXPECT_GT(threeRootCases, 20);
    EXPECT_GT(oneRootCases, 20);
}

TEST(PolynomialSolver, DegenerateForms)
{
    // The double-root cubic is (x - 0.5)^2 (x - 2), and its root 0.5 is expected once. Leading
    // coefficients near zero drop the degree: 5e-5 still solves as the quadratic with roots 0.5
    // and 1, and 1e-6 * x + 3 counts as a constant with no roots instead of giving one near -3
    // million.
    const struct
    {
        const char* name;
        float a, b, c, d;
        std::vector<float> roots;
    } cases[] = {
        {"double root reported once", 1, -3, 2.25f, -0.5f, {0.5f, 2.0f}},
        {"double root, scaled", 4, -12, 9, -2, {0.5f, 2.0f}},
        {"triple root", 1, -3, 3, -1, {1.0f}},
        {"one real root", 2, -2, 2, -2, {1.0f}},
        {"quadratic", 0, 2, -3, 1, {0.5f, 1.0f}},
        {"quadratic below the cubic threshold", 5e-5f, 2, -3, 1, {0.5f, 1.0f}},
        {"quadratic without roots", 0, 1, 0, 1, {}},
        {"linear", 0, 0, 2, -1, {0.5f}},
        {"constant", 0, 0, 1e-6f, 3, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<float> found = Solve(c.a, c.b, c.c, c.d);
        ASSERT_EQ(found.size(), c.roots.size());
        for (size_t k = 0; k < found.size(); ++k)
            EXPECT_NEAR(found[k], c.roots[k], 1e-5f);
    }
}

// ---- Clamps ----------------------------------------------------------------------------------------

TEST(MinMaxCurve, ScalarClampHelpers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each helper clamps both scalars, so every row sets the two to different values. NaN becomes
    // the lower limit 0 in the rows that try it, and would otherwise spread into each later
    // evaluation.
    const struct
    {
        void (*clamp)(MinMaxCurve&);
        float scalar, minScalar;
        float expectedScalar, expectedMin;
    } cases[] = {
        {MinMaxCurveSetScalarClampedSigned, 2e5f, -2e5f, 100000.0f, -100000.0f},
        {MinMaxCurveSetScalarClampedPositive, -1.0f, 5.0f, 0.0f, 5.0f},
        {MinMaxCurveSetScalarClampedRotation, 5000.0f, -5000.0f, 1745.3292f, -1745.3292f},
        {MinMaxCurveSetScalarClampedBounce, 2.5f, nan, 2.0f, 0.0f},
        {MinMaxCurveSetScalarClampedUnit, nan, 0.5f, 0.0f, 0.5f},
        {UVModuleClampFrameCurve, 1.0f, -0.5f, 0.9999f, 0.0f},
    };
    for (const auto& c : cases)
    {
        MinMaxCurve curve;
        // The default ramp ends at 1, so evaluating at time 1 returns the scalar itself. A cached
        // form still holding the old multiplier would show there.
        MinMaxCurveInit(curve, kCurveModeCurve, 1.0f);
        curve.scalar = c.scalar;
        curve.minScalar = c.minScalar;
        c.clamp(curve);
        EXPECT_EQ(curve.scalar, c.expectedScalar);
        EXPECT_EQ(curve.minScalar, c.expectedMin);
        EXPECT_TRUE(curve.IsOptimized()) << "the flag is rebuilt with the clamped scalar";
        EXPECT_FLOAT_EQ(MinMaxCurveEvaluate(curve, 1.0f, 0.0f), c.expectedScalar);
    }
    uint32_t bits;
    // Compares bit patterns, so a limit that is off by a single float step fails, where a decimal
    // comparison could hide it.
    std::memcpy(&bits, &kParticleCurveRotationLimit, 4);
    EXPECT_EQ(bits, 0x44DA2A89u);
    std::memcpy(&bits, &kParticleFrameCurveLimit, 4);
    EXPECT_EQ(bits, 0x3F7FF972u);
    EXPECT_EQ(ClampParticleInt(7, 0, 3), 3);
    EXPECT_EQ(ClampParticleInt(-7, 0, 3), 0);
    // NaN falls to the minimum here as well, so the result is a usable number for any input.
    EXPECT_EQ(ClampParticleFloatMin(nan, 0.0001f), 0.0001f);
}

// ---- Stored form -----------------------------------------------------------------------------------

namespace
{
// The version-1 layout of a MinMaxCurve as old data stored it.
struct MinMaxCurveVersion1
{
    // Has the same fields in the same order as the current layout, which is why the current type
    // can read it. What differs is the version number, and that selects the conversion of the
    // constants.
    uint16_t minMaxState = 0;
    float scalar = 0.0f;
    float minScalar = 0.0f;
    AnimationCurve maxCurve{kMemTempAlloc};
    AnimationCurve minCurve{kMemTempAlloc};
    // Must match the type name of the current MinMaxCurve, since this layout stands in for it when
    // stored.
    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(minMaxState, "minMaxState");
        // The mode takes two bytes, so two bytes of padding follow and the floats start at offset
        // 4.
        transfer.Align();
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(minScalar, "minScalar");
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
    }
};

} // namespace

TEST(MinMaxCurve, TypeTreeLayout)
{
    MinMaxCurve curve;
    MinMaxCurveInit(curve, kCurveModeConstant, 1.0f);
    TypeTree tree;
    BuildTypeTreeOf(curve, "Base", tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "MinMaxCurve");
    // The version old data is compared with: values stored as version 1 have their random
    // constants converted on reading.
    EXPECT_EQ(root.GetNode().m_Version, 2);
    const char* names[] = {"minMaxState", "scalar", "minScalar", "maxCurve", "minCurve"};
    const char* types[] = {"UInt16", "float", "float", "AnimationCurve", "AnimationCurve"};
    TypeTreeIterator child = root.FirstChild();
    for (int i = 0; i < 5; ++i, child = child.Next())
    {
        ASSERT_FALSE(child.IsNull());
        EXPECT_STREQ(child.Name(), names[i]);
        EXPECT_STREQ(child.Type(), types[i]);
    }
    // After five steps the iterator must be exhausted, so an added field fails the test even if
    // the first five still match.
    EXPECT_TRUE(child.IsNull());
    EXPECT_NE(root.FindChild("minMaxState").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    EXPECT_EQ(curve.maxCurve, nullptr) << "a constant's tree makes no curve";
    MinMaxCurve curves;
    MinMaxCurveInit(curves, kCurveModeRandomCurves, 1.0f);
    // Destroying the value and then writing the mode by hand gives a curve mode without curve
    // blocks. The tree pass has to visit both curves and so must create them first.
    MinMaxCurveDestroy(curves);
    curves.minMaxState = kCurveModeRandomCurves;
    BuildTypeTreeOf(curves, "Base", tree, 0);
    EXPECT_NE(curves.maxCurve, nullptr) << "the tree pass creates the curves of the mode";
    EXPECT_NE(curves.minCurve, nullptr);
}

TEST(MinMaxCurve, StreamedRoundTripInEveryMode)
{
    for (uint32_t mode = 0; mode <= 3; ++mode)
    {
        SCOPED_TRACE(mode);
        MinMaxCurve written;
        MinMaxCurveInit(written, mode, 2.5f);
        written.minScalar = -1.25f;
        // Edits both curves in every mode, so constant modes also hold curves in memory that must
        // not reach the stored form.
        SetKeys(MinMaxCurveEditMaxCurve(written), {Key(0, 1, 0, 2), Key(0.4f, 3, 1, 1), Key(1, 0, 0, 0)});
        SetKeys(MinMaxCurveEditMinCurve(written), {Key(0, -1, 0, 0), Key(1, 2, 3, 0)});
        // The last key is at 1, so the repeat mode changes nothing within 0..1. It checks that the
        // setting is stored without affecting the fit.
        MinMaxCurveEditMaxCurve(written).m_PostInfinity = kCurveInfinityPingPong;
        MinMaxCurveUpdateOptimized(written);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteValueToMemory(written, bytes));
        MinMaxCurve streamed;
        ASSERT_TRUE(ReadValueFromMemory(streamed, bytes));
        // In constant modes the written value holds curves and the one read back has none, yet
        // they must compare equal. Equality therefore has to leave out curves the mode does not
        // use.
        EXPECT_TRUE(MinMaxCurveEquals(written, streamed));
        EXPECT_EQ(streamed.IsOptimized(), written.IsOptimized());
        MinMaxCurve checked;
        CheckedRead(written, checked);
        EXPECT_TRUE(MinMaxCurveEquals(written, checked));
        // Modes 1 and 2 are the ones with curves, and both key lists fit the two-segment form. The
        // flag is rebuilt from the keys on reading.
        EXPECT_EQ(checked.IsOptimized(), mode == 1 || mode == 2);
        // Constant modes store key-less curves and read back without curve blocks.
        if (mode == kCurveModeConstant || mode == kCurveModeRandomConstants)
        {
            EXPECT_EQ(streamed.maxCurve, nullptr);
            EXPECT_EQ(streamed.minCurve, nullptr);
            EXPECT_EQ(checked.maxCurve, nullptr);
        }
        if (mode == kCurveModeCurve)
        {
            EXPECT_EQ(streamed.minCurve, nullptr);
        }
    }
}

TEST(MinMaxCurve, ConstantWritesDefaultCurves)
{
    MinMaxCurve written;
    MinMaxCurveInit(written, kCurveModeRandomCurves, 1.0f);
    // Changing the mode keeps the existing curve blocks, which sets up the case under test: curves
    // in memory that the mode does not use.
    MinMaxCurveSetMode(written, kCurveModeConstant);
    ASSERT_NE(written.maxCurve, nullptr);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    // minMaxState + padding, two floats, then two key-less curves (count, pre, post, rotation order).
    ASSERT_EQ(bytes.size(), 4u + 8u + 2u * 16u);
    int32_t words[4];
    // The first curve starts after 4 bytes of mode and padding and 8 bytes of floats. Its key
    // count of 0 shows that the ramp held in memory was replaced by a default curve for the write.
    std::memcpy(words, bytes.data() + 12, 16);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], kCurveInfinityClamp);
    EXPECT_EQ(words[2], kCurveInfinityClamp);
    EXPECT_EQ(words[3], kCurveDefaultRotationOrder);
    EXPECT_NE(written.maxCurve, nullptr) << "the in-memory curves survive";
}

TEST(MinMaxCurve, StoredModeAboveThreeReadsAsRandomConstants)
{
    MinMaxCurveVersion1 stored;
    MinMaxCurve written;
    MinMaxCurveInit(written, kCurveModeRandomConstants, 2.0f);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    const uint16_t bad = 9;
    // The mode is the first field in the stream, so overwriting two bytes changes nothing else.
    // The scalar read afterwards shows that the rest stayed in step.
    std::memcpy(bytes.data(), &bad, 2);
    MinMaxCurve read;
    ASSERT_TRUE(ReadValueFromMemory(read, bytes));
    EXPECT_EQ(read.minMaxState, kCurveModeRandomConstants);
    EXPECT_EQ(read.scalar, 2.0f);
}

TEST(MinMaxCurve, VersionOneConstantsComeFromTheFirstKeys)
{
    // In version 1 the random constants are the scalar times the first key of each curve: 3 * 2 =
    // 6 and 3 * 0.5 = 1.5. The stored minScalar of 7 is replaced, and a curve without keys gives
    // 0. A plain constant keeps 3 and 7 as stored.
    const struct
    {
        const char* name;
        uint16_t mode;
        std::vector<Keyframe> maxKeys, minKeys;
        float expectedScalar, expectedMin;
    } cases[] = {
        {"both keyed", kCurveModeRandomConstants, {Key(0, 2.0f, 0, 0)}, {Key(0, 0.5f, 0, 0)}, 6.0f, 1.5f},
        {"min without keys", kCurveModeRandomConstants, {Key(0, 2.0f, 0, 0)}, {}, 6.0f, 0.0f},
        {"constant mode untouched",
         kCurveModeConstant,
         {Key(0, 2.0f, 0, 0)},
         {Key(0, 0.5f, 0, 0)},
         3.0f,
         7.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MinMaxCurveVersion1 stored;
        stored.minMaxState = c.mode;
        stored.scalar = 3.0f;
        stored.minScalar = 7.0f;
        AnimationCurveSetKeys(stored.maxCurve, c.maxKeys.data(), c.maxKeys.size());
        AnimationCurveSetKeys(stored.minCurve, c.minKeys.data(), c.minKeys.size());
        MinMaxCurve read;
        CheckedRead(stored, read);
        EXPECT_EQ(read.minMaxState, c.mode);
        EXPECT_EQ(read.scalar, c.expectedScalar);
        EXPECT_EQ(read.minScalar, c.expectedMin);
        // Once the constants are taken from the keys the curves are no longer needed, so no block
        // stays behind.
        EXPECT_EQ(read.maxCurve, nullptr);
    }
}

TEST(MinMaxCurve, TruncatedStreamKeepsTheValueSound)
{
    MinMaxCurve written;
    MinMaxCurveInit(written, kCurveModeCurve, 2.0f);
    SetKeys(MinMaxCurveEditMaxCurve(written), {Key(0, 1, 0, 0), Key(0.5f, 2, 0, 0), Key(1, 1, 0, 0)});
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    // Steps of 3 bytes place the cuts inside fields as well as between them, from an empty stream
    // up to just short of the full one.
    for (size_t size = 0; size < bytes.size(); size += 3)
    {
        dynamic_array<uint8_t> cut(kMemTempAlloc);
        cut.assign(bytes.begin(), bytes.begin() + size);
        MinMaxCurve read;
        LogCapture log;
        // The return value is left aside on purpose of the loop: what counts is the state the
        // value is left in, whether or not the read reports success.
        ReadValueFromMemory(read, cut);
        EXPECT_LE(read.minMaxState, kCurveModeRandomConstants);
        if (read.maxCurve != nullptr)
        {
            // The stream holds three keys, so a larger count would mean the cut data had been
            // taken for a key count.
            EXPECT_LE(read.maxCurve->curve.GetKeyCount(), 3u);
        }
        // The result is not compared. The call shows that a partly read value can still be
        // evaluated, whichever of its curves exist.
        MinMaxCurveEvaluate(read, 0.5f, 0.5f);
    }
}
