// The solver's math records: poses, sweeps, bounds tests, the 3 x 3 solves, the normalise rule and
// the settings' values at load.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "Modules/Physics2D/Solver/SolverMath.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"

using namespace Solver2D;

namespace
{
// Checks the solver's math against worked answers and round trips: a pose is applied and undone,
// and a matrix multiplies a known vector that the solve has to recover. Angle wrapping and bounds
// run as parameterised tests fed by the case tables next to them. The tests pass nothing to each
// other, but SettingsAtLoad reads the shared settings, so a test in the same program that changes
// the contact offset has to restore it first.
constexpr float kTwoPi = 6.2831855f;

TEST(Solver2DMathTests, PoseApplyAndInverseRoundTrip)
{
    b2Pose pose{{3.0f, -2.0f}, b2Rotation::FromAngle(0.7f)};
    b2Vector2 p{1.5f, 0.25f};
    b2Vector2 world = Apply(pose, p);
    // x' = cos x - sin y + px, y' = sin x + cos y + py
    EXPECT_FLOAT_EQ(world.x, std::cos(0.7f) * 1.5f - std::sin(0.7f) * 0.25f + 3.0f);
    EXPECT_FLOAT_EQ(world.y, std::sin(0.7f) * 1.5f + std::cos(0.7f) * 0.25f - 2.0f);
    b2Vector2 back = InverseApply(pose, world);
    EXPECT_NEAR(back.x, p.x, 1e-6f);
    EXPECT_NEAR(back.y, p.y, 1e-6f);
}

TEST(Solver2DMathTests, RelativePoseMapsBIntoA)
{
    b2Pose a{{1.0f, 2.0f}, b2Rotation::FromAngle(0.3f)};
    b2Pose b{{-4.0f, 0.5f}, b2Rotation::FromAngle(-1.1f)};
    // The argument order matters: the result takes points local to b into a's frame, and swapping
    // the two would give the inverse mapping. One step through ab has to match the route from b to
    // world to a.
    b2Pose ab = RelativePose(a, b);
    b2Vector2 p{0.75f, -2.0f};
    b2Vector2 viaWorld = InverseApply(a, Apply(b, p));
    b2Vector2 direct = Apply(ab, p);
    EXPECT_NEAR(direct.x, viaWorld.x, 1e-5f);
    EXPECT_NEAR(direct.y, viaWorld.y, 1e-5f);
}

TEST(Solver2DMathTests, NormalizeLeavesShortVectorsAlone)
{
    b2Vector2 tiny{1e-8f, 0.0f};
    // The measured length is returned even when the vector is too short to be scaled, so a caller
    // can still test it. For (3, 4) the return is 5 and the vector becomes (0.6, 0.8).
    EXPECT_FLOAT_EQ(Normalize(tiny), 1e-8f);
    EXPECT_EQ(tiny.x, 1e-8f);
    b2Vector2 v{3.0f, 4.0f};
    EXPECT_FLOAT_EQ(Normalize(v), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    EXPECT_FLOAT_EQ(kSolverEpsilonSquared, kSolverEpsilon * kSolverEpsilon);
}

TEST(Solver2DMathTests, SweepPoseAtAndAdvance)
{
    b2MotionSweep sweep;
    sweep.localCenter = {1.0f, 0.0f};
    sweep.startCenter = {0.0f, 0.0f};
    sweep.endCenter = {4.0f, 2.0f};
    sweep.startAngle = 0.0f;
    sweep.endAngle = 1.0f;
    // Halfway, the centre is at (2, 1) and the angle is 0.5. The pose holds the body's origin, not
    // its centre, so the rotated local centre (cos 0.5, sin 0.5) is taken off.
    b2Pose mid = sweep.PoseAt(0.5f);
    b2Rotation q = b2Rotation::FromAngle(0.5f);
    EXPECT_NEAR(mid.position.x, 2.0f - q.cosine, 1e-6f);
    EXPECT_NEAR(mid.position.y, 1.0f - q.sine, 1e-6f);

    // Moves the start of the sweep up to the given fraction and records it in startFraction, from
    // which the next call measures what is left.
    sweep.AdvanceTo(0.5f);
    EXPECT_FLOAT_EQ(sweep.startCenter.x, 2.0f);
    EXPECT_FLOAT_EQ(sweep.startCenter.y, 1.0f);
    EXPECT_FLOAT_EQ(sweep.startAngle, 0.5f);
    EXPECT_FLOAT_EQ(sweep.startFraction, 0.5f);
    // From 0.5 to 0.75 is half of what remains.
    sweep.AdvanceTo(0.75f);
    // The share is (0.75 - 0.5) / (1 - 0.5) = 0.5, so x goes from 2 halfway to 4, giving 3, and
    // the angle from 0.5 halfway to 1, giving 0.75.
    EXPECT_FLOAT_EQ(sweep.startCenter.x, 3.0f);
    EXPECT_FLOAT_EQ(sweep.startAngle, 0.75f);
}

TEST(Solver2DMathTests, AdvanceOfAFinishedSweepMovesNothing)
{
    b2MotionSweep sweep;
    sweep.endCenter = {1.0f, 0.0f};
    // Nothing remains after fraction 1, so working out the share would divide zero by zero and
    // spread NaN into the centre and angle.
    sweep.startFraction = 1.0f;
    sweep.AdvanceTo(1.0f);
    EXPECT_TRUE(std::isfinite(sweep.startCenter.x));
    EXPECT_EQ(sweep.startCenter.x, 0.0f);
}

struct WrapCase
{
    float start;
    float end;
    float expectedStart;
    float expectedEnd;
};

class Solver2DWrapAnglesTest : public ::testing::TestWithParam<WrapCase>
{
};

TEST_P(Solver2DWrapAnglesTest, ShiftsBothAngles)
{
    const WrapCase& c = GetParam();
    b2MotionSweep sweep;
    sweep.startAngle = c.start;
    sweep.endAngle = c.end;
    // The start angle alone decides the shift, and both angles get it, which keeps their
    // difference and so the turn the sweep describes. From -0.1 and 0.2 both gain one turn, though
    // 0.2 was already in range and ends above a full turn.
    sweep.WrapAngles();
    EXPECT_NEAR(sweep.startAngle, c.expectedStart, 1e-5f);
    EXPECT_NEAR(sweep.endAngle, c.expectedEnd, 1e-5f);
}

// Covers one turn up, no shift, one turn down and several turns at once: -13 needs three turns to
// reach about 5.85.
INSTANTIATE_TEST_SUITE_P(
    Angles, Solver2DWrapAnglesTest,
    ::testing::Values(WrapCase{-0.1f, 0.2f, -0.1f + kTwoPi, 0.2f + kTwoPi}, WrapCase{0.5f, 1.0f, 0.5f, 1.0f},
                      WrapCase{7.0f, 7.5f, 7.0f - kTwoPi, 7.5f - kTwoPi},
                      WrapCase{-13.0f, -12.0f, -13.0f + 3 * kTwoPi, -12.0f + 3 * kTwoPi}));

struct BoundsCase
{
    b2Bounds a;
    b2Bounds b;
    bool overlap;
    // Holds for a containing b only; unlike overlap, it is not checked with the boxes swapped.
    bool aContainsB;
};

class Solver2DBoundsTest : public ::testing::TestWithParam<BoundsCase>
{
};

TEST_P(Solver2DBoundsTest, OverlapAndContainment)
{
    const BoundsCase& c = GetParam();
    EXPECT_EQ(Overlaps(c.a, c.b), c.overlap);
    EXPECT_EQ(Overlaps(c.b, c.a), c.overlap);
    EXPECT_EQ(Contains(c.a, c.b), c.aContainsB);
}

// Edges count as inside for both tests: boxes that share just a side overlap, and equal boxes
// contain each other. In the last case b reaches x = 4.5, past a's 4, so it overlaps without being
// contained.
INSTANTIATE_TEST_SUITE_P(
    Boxes, Solver2DBoundsTest,
    ::testing::Values(BoundsCase{{{0, 0}, {1, 1}}, {{1, 0}, {2, 1}}, true, false},        // touching in x
                      BoundsCase{{{0, 0}, {1, 1}}, {{0, 1}, {1, 2}}, true, false},        // touching in y
                      BoundsCase{{{0, 0}, {1, 1}}, {{1.0001f, 0}, {2, 1}}, false, false}, // apart in x
                      BoundsCase{{{0, 0}, {1, 1}}, {{0, -2}, {1, -0.5f}}, false, false},  // apart in y
                      BoundsCase{{{0, 0}, {4, 4}}, {{1, 1}, {2, 2}}, true, true},
                      BoundsCase{{{0, 0}, {4, 4}}, {{0, 0}, {4, 4}}, true, true}, // equal boxes contain
                      BoundsCase{{{0, 0}, {4, 4}}, {{1, 1}, {4.5f, 2}}, true, false}));

b2Matrix33 RandomMatrix(std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    // Braced lists are evaluated left to right, so each draw lands in a fixed entry; function call
    // arguments would give no such order.
    return {{d(rng), d(rng), d(rng)}, {d(rng), d(rng), d(rng)}, {d(rng), d(rng), d(rng)}};
}

// Treats ex, ey and ez as columns. It is written out here so the solves are checked against
// arithmetic of their own.
b2Vector3 Multiply(const b2Matrix33& m, const b2Vector3& v)
{
    return {m.ex.x * v.x + m.ey.x * v.y + m.ez.x * v.z, m.ex.y * v.x + m.ey.y * v.y + m.ez.y * v.z,
            m.ex.z * v.x + m.ey.z * v.y + m.ez.z * v.z};
}

TEST(Solver2DMathTests, MinAndMaxLetNaNGiveWayAndKeepTheFirstOfAnEqualPair)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float a, b, min, max;
    };
    // A NaN yields the other operand, even an infinity. For zeros of opposite sign both results
    // are the first operand, so swapping the arguments changes the sign of the answer.
    const Case cases[] = {
        {1.0f, 2.0f, 1.0f, 2.0f}, {2.0f, 1.0f, 1.0f, 2.0f},    {-3.0f, 3.0f, -3.0f, 3.0f},
        {nan, 3.0f, 3.0f, 3.0f},  {3.0f, nan, 3.0f, 3.0f},     {-inf, 0.0f, -inf, 0.0f},
        {inf, nan, inf, inf},     {-0.0f, 0.0f, -0.0f, -0.0f}, {0.0f, -0.0f, 0.0f, 0.0f},
        {5.0f, 5.0f, 5.0f, 5.0f},
    };
    // Compares bits, because == calls -0.0 and 0.0 equal and would hide which operand was
    // returned.
    auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof(float)) == 0; };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(same(MinOf(c.a, c.b), c.min)) << c.a << " " << c.b;
        EXPECT_TRUE(same(MaxOf(c.a, c.b), c.max)) << c.a << " " << c.b;
        // Away from equal pairs the library's answer is the same.
        if (!(c.a == c.b))
        {
            // Equal pairs are left out because fmin and fmax may return either zero when the signs
            // differ.
            EXPECT_TRUE(same(MinOf(c.a, c.b), std::fmin(c.a, c.b))) << c.a << " " << c.b;
            EXPECT_TRUE(same(MaxOf(c.a, c.b), std::fmax(c.a, c.b))) << c.a << " " << c.b;
        }
        // The second component swaps the operands, so one call checks both argument orders.
        const b2Vector2 lower = Min({c.a, c.b}, {c.b, c.a});
        EXPECT_TRUE(same(lower.x, MinOf(c.a, c.b)) && same(lower.y, MinOf(c.b, c.a)));
        const b2Vector2 upper = Max({c.a, c.b}, {c.b, c.a});
        EXPECT_TRUE(same(upper.x, MaxOf(c.a, c.b)) && same(upper.y, MaxOf(c.b, c.a)));
    }
    EXPECT_TRUE(std::isnan(MinOf(nan, nan)));
    EXPECT_TRUE(std::isnan(MaxOf(nan, nan)));
}

TEST(Solver2DMathTests, Matrix33SolvesInvertWhatTheyMultiply)
{
    std::mt19937 rng(5100);
    for (int i = 0; i < 200; ++i)
    {
        b2Matrix33 m = RandomMatrix(rng);
        // The determinant as a triple product of the columns. Matrices near zero are skipped,
        // since rounding error there could exceed the tolerance.
        float det = Dot(m.ex, Cross(m.ey, m.ez));
        if (std::fabs(det) < 0.05f)
            continue;
        b2Vector3 x{0.5f, -1.25f, 2.0f};
        b2Vector3 b = Multiply(m, x);
        b2Vector3 solved = m.SolveFull(b);
        EXPECT_NEAR(solved.x, x.x, 2e-3f);
        EXPECT_NEAR(solved.y, x.y, 2e-3f);
        EXPECT_NEAR(solved.z, x.z, 2e-3f);

        // The upper-left 2 x 2 block can be nearly singular even when the whole matrix is not, so
        // it needs its own test.
        float det2 = m.ex.x * m.ey.y - m.ey.x * m.ex.y;
        if (std::fabs(det2) < 0.05f)
            continue;
        b2Vector2 x2{1.5f, -0.75f};
        b2Vector2 b2v{m.ex.x * x2.x + m.ey.x * x2.y, m.ex.y * x2.x + m.ey.y * x2.y};
        b2Vector2 s2 = m.SolvePlanar(b2v);
        EXPECT_NEAR(s2.x, x2.x, 2e-3f);
        EXPECT_NEAR(s2.y, x2.y, 2e-3f);

        b2Matrix33 inv;
        m.InvertPlanar(inv);
        b2Vector2 viaInverse{inv.ex.x * b2v.x + inv.ey.x * b2v.y, inv.ex.y * b2v.x + inv.ey.y * b2v.y};
        EXPECT_NEAR(viaInverse.x, x2.x, 2e-3f);
        EXPECT_NEAR(viaInverse.y, x2.y, 2e-3f);
        EXPECT_EQ(inv.ez.z, 0.0f);
        EXPECT_EQ(inv.ex.z, 0.0f);
    }
}

TEST(Solver2DMathTests, InvertSymmetricGivesTheInverse)
{
    b2Matrix33 m{{4.0f, 1.0f, 0.5f}, {1.0f, 3.0f, -0.25f}, {0.5f, -0.25f, 2.0f}};
    b2Matrix33 inv;
    m.InvertSymmetric(inv);
    // Multiplying the inverse by a unit vector picks out one column, and m times that column has
    // to give the unit vector back.
    for (const b2Vector3& unit : {b2Vector3{1, 0, 0}, b2Vector3{0, 1, 0}, b2Vector3{0, 0, 1}})
    {
        b2Vector3 r = Multiply(m, Multiply(inv, unit));
        EXPECT_NEAR(r.x, unit.x, 1e-5f);
        EXPECT_NEAR(r.y, unit.y, 1e-5f);
        EXPECT_NEAR(r.z, unit.z, 1e-5f);
    }
    // Exact equality: mirrored entries have to hold the same float, not merely close ones.
    EXPECT_EQ(inv.ey.x, inv.ex.y);
    EXPECT_EQ(inv.ez.y, inv.ey.z);
}

TEST(Solver2DMathTests, SingularSolvesGiveZero)
{
    // The second column is twice the first, so both the full and the planar determinant are zero
    // (1 * 4 - 2 * 2). The small whole numbers make that exact in float.
    b2Matrix33 singular{{1, 2, 3}, {2, 4, 6}, {0, 0, 1}};
    b2Vector3 x = singular.SolveFull({1, 1, 1});
    EXPECT_EQ(x.x, 0.0f);
    EXPECT_EQ(x.y, 0.0f);
    EXPECT_EQ(x.z, 0.0f);
    b2Vector2 y = singular.SolvePlanar({1, 1});
    EXPECT_EQ(y.x, 0.0f);
    EXPECT_EQ(y.y, 0.0f);
    b2Matrix33 inv;
    singular.InvertSymmetric(inv);
    EXPECT_EQ(inv.ex.x, 0.0f);
    EXPECT_EQ(inv.ez.z, 0.0f);
}

TEST(Solver2DMathTests, SettingsAtLoad)
{
    b2SolverSettings fresh;
    EXPECT_FLOAT_EQ(fresh.contactOffset, 0.01f);
    EXPECT_FLOAT_EQ(GetSolverSettings().contactOffset, 0.01f);
    // The squares are stored as separate fields, so a changed default speed needs its square
    // changed with it.
    EXPECT_FLOAT_EQ(fresh.maxTranslationSpeedSquared, fresh.maxTranslationSpeed * fresh.maxTranslationSpeed);
    EXPECT_FLOAT_EQ(fresh.maxRotationSpeedSquared, fresh.maxRotationSpeed * fresh.maxRotationSpeed);
}

} // namespace
