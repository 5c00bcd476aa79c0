// The camera paths on real components: the distance cache of a straight path, position and distance
// wraps, the normalised ends and a zero-length path, the closest-point search's window and passes,
// the Bezier path's waypoints, tangents, loop seam and rolls, the smooth path's short forms, loop
// and roll, and the independent checks: both control-point solvers against a dense solve of the
// continuity equations, the path length against Gauss–Legendre integration of the derivative and
// the closest point against a dense scan.

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Paths/VevazuraduzPath.h"
#include "Managed/Vevazuraduz/Paths/VevazuraduzSmoothPath.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Quaternion;
using RazezAraruz::Transform;
using RazezAraruz::Vector4;
using Vevazuraduz::PathBase;
using Vevazuraduz::PathWaypoint;
using Vevazuraduz::PositionUnits;
using Vevazuraduz::SmoothWaypoint;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzPath;
using Vevazuraduz::VevazuraduzSmoothPath;

float Length(Vector3 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
float Dist(Vector3 a, Vector3 b)
{
    return Length(a - b);
}
float Dot(Vector3 a, Vector3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The roll of an orientation about the forward of the unrolled look rotation, in degrees −180..180.
float RollOf(Quaternion orientation, Vector3 forward, Vector3 up)
{
    // This is the same view direction with no roll, so what remains in rel is a turn about the
    // local z axis alone. That holds as long as the orientation really looks along the given
    // forward.
    const Quaternion base = RazezAraruz::math::LookRotation(forward, up);
    const Quaternion rel = RazezAraruz::math::Inverse(base) * orientation;
    // For a pure roll r, rel is (0, 0, sin r/2, cos r/2). The result can lie anywhere from −360 to
    // 360, because rel may come with its sign flipped: a roll of 10 then gives −350, which the
    // loops below bring back to 10.
    float degrees = 2.0f * std::atan2(rel.z, rel.w) * 57.29578f;
    while (degrees > 180.0f)
        degrees -= 360.0f;
    while (degrees < -180.0f)
        degrees += 360.0f;
    return degrees;
}

// The builders return null when the component could not be added, and the callers check for that
// before using the path. They write the waypoint array straight into the field and then drop the
// distance tables, in that order, so no table describes the old points.
class PathTest : public ScriptedEngineTest
{
protected:
    template <class T>
    T* Add(const char* name)
    {
        ::GameObject* object = NewGameObject(name);
        ::MonoBehaviour* behaviour = AddScript(*object, T::ManagedClass());
        if (behaviour == nullptr)
            return nullptr;
        Track(static_cast<::Object*>(FindMonoScriptByClass(T::ManagedClass())));
        return static_cast<T*>(behaviour->GetInstance());
    }
    VevazuraduzPath* BezierPath(std::initializer_list<PathWaypoint> points, bool looped)
    {
        VevazuraduzPath* path = Add<VevazuraduzPath>("BezierPath");
        if (path == nullptr)
            return nullptr;
        path->m_ClosedLoop = looped;
        path->m_Waypoints = scripting::ArrayNew(scripting::ManagedClassOf<PathWaypoint>::Get(),
                                                static_cast<std::intptr_t>(points.size()), nullptr);
        // The new array has exactly as many elements as the list, so the bare pointer below stays
        // within it. An empty list writes nothing.
        PathWaypoint* out = scripting::ArrayData<PathWaypoint>(path->m_Waypoints);
        for (const PathWaypoint& point : points)
            *out++ = point;
        path->InvalidateDistanceCache();
        return path;
    }
    VevazuraduzSmoothPath* SmoothPath(const std::vector<SmoothWaypoint>& points, bool looped)
    {
        VevazuraduzSmoothPath* path = Add<VevazuraduzSmoothPath>("SmoothPath");
        if (path == nullptr)
            return nullptr;
        path->m_ClosedLoop = looped;
        SetSmoothWaypoints(path, points);
        return path;
    }
    // Replaces the whole array instead of editing it. The loop flag is left as it is, so
    // SmoothPath sets that first.
    static void SetSmoothWaypoints(VevazuraduzSmoothPath* path, const std::vector<SmoothWaypoint>& points)
    {
        path->m_Waypoints = scripting::ArrayNew(scripting::ManagedClassOf<SmoothWaypoint>::Get(),
                                                static_cast<std::intptr_t>(points.size()), nullptr);
        SmoothWaypoint* out = scripting::ArrayData<SmoothWaypoint>(path->m_Waypoints);
        for (const SmoothWaypoint& point : points)
            *out++ = point;
        path->InvalidateDistanceCache();
    }
    // A straight waypoint chain along x with handles at a third of the spacing, so path units are
    // proportional to distance.
    VevazuraduzPath* StraightChain(int count, float spacing, bool looped = false)
    {
        VevazuraduzPath* path = Add<VevazuraduzPath>("Chain");
        if (path == nullptr)
            return nullptr;
        // A looped chain closes by running back from its last waypoint to the first, with handles
        // that still point along +x. That segment overshoots both ends and is not proportional to
        // distance, so tests on a looped chain work with multiples of its measured length.
        path->m_ClosedLoop = looped;
        path->m_Waypoints =
            scripting::ArrayNew(scripting::ManagedClassOf<PathWaypoint>::Get(), count, nullptr);
        PathWaypoint* out = scripting::ArrayData<PathWaypoint>(path->m_Waypoints);
        // For a spacing of 10 the controls of the first segment are 0, 3.33, 6.67 and 10, so
        // position 0.25 is exactly x = 2.5.
        for (int i = 0; i < count; ++i)
            out[i] = PathWaypoint{Vector3{spacing * static_cast<float>(i), 0, 0},
                                  Vector3{spacing / 3.0f, 0, 0}, 0};
        path->InvalidateDistanceCache();
        return path;
    }
};

// A wavy smooth path the independent checks share.
std::vector<SmoothWaypoint> WavyPoints()
{
    // The points bend in all three axes and the rolls take both signs, so no component of the
    // solve is trivially zero. Six points give a largest position of 5 when open and 6 when
    // looped.
    return {SmoothWaypoint{Vector3{0, 0, 0}, 0},    SmoothWaypoint{Vector3{3, 1, 2}, 10},
            SmoothWaypoint{Vector3{6, -1, 1}, 30},  SmoothWaypoint{Vector3{8, 2, -2}, 0},
            SmoothWaypoint{Vector3{11, 0, 0}, -20}, SmoothWaypoint{Vector3{13, 3, 4}, 5}};
}

class PathWarmUp : public WarmUpRun<PathTest>
{
protected:
    // Goes once through the evaluation, conversion, resampling and search calls of both path
    // kinds, with looped paths throughout. It asserts nothing and returns quietly when a path
    // cannot be made.
    void Exercise() override
    {
        LogCapture capture;
        VevazuraduzSmoothPath* path = SmoothPath(WavyPoints(), true);
        if (path == nullptr)
            return;
        (void)path->get_PathLength();
        (void)path->FindClosestPoint(Vector3{1, 1, 1}, 0, -1, 4);
        (void)path->OrientationAt(0.5f);
        (void)path->ToPathUnits(1.0f, PositionUnits::Normalized);
        VevazuraduzPath* chain = StraightChain(3, 1.0f, true);
        if (chain == nullptr)
            return;
        (void)chain->ToPathUnits(1.0f, PositionUnits::Distance);
        (void)chain->FromPathUnits(1.0f, PositionUnits::Normalized);
        (void)chain->OrientationAt(0.5f);
        // 5000 is above the largest resolution, so this takes the branch that holds it to 100 and
        // logs a message; the capture opened at the top is already in place for it.
        chain->ResamplePath(5000);
        (void)chain->FindClosestPoint(Vector3{1, 1, 1}, 0, -1, 4);
    }
};
void WarmUpPaths()
{
    PathWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_PathWarmUp = AddTestWarmUp(&WarmUpPaths);

TEST_F(PathTest, StraightPathOfLengthTenConvertsDistanceAndBack)
{
    VevazuraduzPath* path = StraightChain(2, 10.0f);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->m_Resolution, 20);
    EXPECT_NEAR(path->get_PathLength(), 10.0f, 1e-4f);
    EXPECT_TRUE(path->DistanceCacheIsValid());
    // One segment at the default resolution of 20 has 20 steps, and the starting point adds one
    // more entry.
    EXPECT_EQ(path->DistanceTableSize(), 21);
    EXPECT_NEAR(path->ToPathUnits(2.5f, PositionUnits::Distance), 0.25f, 1e-5f);
    EXPECT_NEAR(path->FromPathUnits(0.25f, PositionUnits::Distance), 2.5f, 1e-4f);
    EXPECT_NEAR(path->ToPathUnits(1.0f, PositionUnits::Normalized), 1.0f, 1e-6f);
    EXPECT_NEAR(path->ToPathUnits(0.5f, PositionUnits::Normalized), 0.5f, 1e-5f);
    EXPECT_NEAR(path->FromPathUnits(0.75f, PositionUnits::Normalized), 0.75f, 1e-5f);
    // Path units pass through unconverted, so this is compared exactly, while the conversions by
    // way of the tables get a tolerance.
    EXPECT_EQ(path->ToPathUnits(0.7f, PositionUnits::PathUnits), 0.7f);
    EXPECT_EQ(path->MaxUnit(PositionUnits::Normalized), 1.0f);
    EXPECT_NEAR(path->MaxUnit(PositionUnits::Distance), 10.0f, 1e-4f);
    EXPECT_EQ(path->MaxUnit(PositionUnits::PathUnits), 1.0f);
    EXPECT_EQ(path->MinUnit(PositionUnits::Distance), 0.0f);
    const Vector3 at = path->PositionAtUnit(2.5f, PositionUnits::Distance);
    EXPECT_NEAR(at.x, 2.5f, 1e-4f);

    // A new resolution rebuilds the tables; an invalidation drops them.
    path->m_Resolution = 4;
    // The field is set without any call to the path, so the validity check itself has to notice
    // that the tables were built at another resolution. The next request for the length rebuilds
    // them, with 4 + 1 = 5 entries.
    EXPECT_FALSE(path->DistanceCacheIsValid());
    EXPECT_NEAR(path->get_PathLength(), 10.0f, 1e-4f);
    EXPECT_EQ(path->DistanceTableSize(), 5);
    path->InvalidateDistanceCache();
    EXPECT_FALSE(path->DistanceCacheIsValid());
    // Invalidation empties the tables at once; they are not merely marked as stale.
    EXPECT_EQ(path->DistanceTableSize(), 0);
}

TEST_F(PathTest, ResolutionOutsideItsRangeIsHeldToIt)
{
    // Three waypoints 2 apart give two segments and a length of 4.
    VevazuraduzPath* path = StraightChain(3, 2.0f);
    ASSERT_NE(path, nullptr);
    struct Case
    {
        std::int32_t resolution;
        std::int32_t tableSize;
    };
    // 0 and −7 are held to 1, which gives 2 × 1 + 1 = 3 entries. 100 and 100000 both give 2 × 100
    // + 1 = 201.
    for (const Case& c : {Case{0, 3}, Case{-7, 3}, Case{100, 201}, Case{100000, 201}})
    {
        path->m_Resolution = c.resolution;
        path->InvalidateDistanceCache();
        EXPECT_NEAR(path->get_PathLength(), 4.0f, 1e-3f) << c.resolution;
        EXPECT_EQ(path->DistanceTableSize(), c.tableSize) << c.resolution;
    }
    // Asked directly for too many samples, the cache is built at the largest and says so.
    LogCapture capture;
    path->ResamplePath(5000);
    EXPECT_TRUE(capture.Contains("held to 100"));
    EXPECT_EQ(path->DistanceTableSize(), 201);
}

TEST_F(PathTest, PositionsAndDistancesWrapOrClamp)
{
    // A loop of four waypoints and an open chain of five both end at position 4, so the same
    // inputs show wrapping next to clamping.
    VevazuraduzPath* looped = StraightChain(4, 1.0f, true);
    VevazuraduzPath* open = StraightChain(5, 1.0f, false);
    ASSERT_NE(looped, nullptr);
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(looped->MaxPosition(), 4.0f);
    ASSERT_EQ(open->MaxPosition(), 4.0f);
    struct Case
    {
        PathBase* path;
        float in;
        float out;
    };
    // On the loop 9.25 loses two rounds of 4 and becomes 1.25, and 4.0 itself becomes 0, so a
    // wrapped position stays below the largest one. The open path holds values to 0..4 with both
    // ends included. NaN becomes 0 on both, which keeps it out of later index arithmetic.
    for (const Case& c : {Case{looped, -0.5f, 3.5f}, Case{looped, 9.25f, 1.25f}, Case{looped, 4.0f, 0.0f},
                          Case{open, -0.5f, 0.0f}, Case{open, 5.0f, 4.0f}, Case{open, 2.5f, 2.5f},
                          Case{looped, std::nanf(""), 0.0f}, Case{open, std::nanf(""), 0.0f}})
        EXPECT_FLOAT_EQ(c.path->WrapPosition(c.in), c.out) << c.in;
    EXPECT_FLOAT_EQ(looped->WrapUnit(-0.5f, PositionUnits::PathUnits), 3.5f);

    const float length = looped->get_PathLength();
    // The distance cases below are multiples of this length and their tolerance scales with it, so
    // a length near 0 would make them meaningless.
    ASSERT_GT(length, 1.0f);
    struct DistanceCase
    {
        PathBase* path;
        float in;
        float out;
    };
    const float openLength = open->get_PathLength();
    // Two and a half rounds leave half a round, and −0.2 of a round becomes 0.8. The open path
    // clamps instead, at 0 and at its full length.
    for (const DistanceCase& c :
         {DistanceCase{looped, 2.5f * length, 0.5f * length},
          DistanceCase{looped, -0.2f * length, 0.8f * length}, DistanceCase{open, -1.0f, 0.0f},
          DistanceCase{open, 2.0f * openLength, openLength}})
        EXPECT_NEAR(c.path->WrapDistance(c.in), c.out, 1e-4f * length) << c.in;
    EXPECT_NEAR(looped->WrapUnit(1.25f, PositionUnits::Normalized), 0.25f, 1e-5f);
    EXPECT_NEAR(looped->WrapUnit(-0.25f, PositionUnits::Normalized), 0.75f, 1e-5f);
}

TEST_F(PathTest, ZeroLengthPathMapsEveryUnitToItsStart)
{
    const Vector3 p{1, 2, 3};
    // Both waypoints share one place and have no handles, so there is an ordinary segment with
    // nothing to measure along it.
    VevazuraduzPath* path =
        BezierPath({PathWaypoint{p, Vector3{0, 0, 0}, 0}, PathWaypoint{p, Vector3{0, 0, 0}, 0}}, false);
    ASSERT_NE(path, nullptr);
    EXPECT_LT(path->get_PathLength(), 0.0001f);
    // Converting a normalised position would divide by the length. The exact comparisons with 0
    // would also fail on NaN, so they show that no such division reaches the result.
    EXPECT_EQ(path->ToPathUnits(0.5f, PositionUnits::Normalized), 0.0f);
    EXPECT_EQ(path->ToPathUnits(3.0f, PositionUnits::Distance), 0.0f);
    EXPECT_EQ(path->FromPathUnits(0.5f, PositionUnits::Normalized), 0.0f);
    EXPECT_EQ(path->WrapUnit(0.5f, PositionUnits::Normalized), 0.0f);
    EXPECT_EQ(path->WrapDistance(4.0f), 0.0f);
    // One waypoint: the smallest and largest positions agree and the cache counts as valid.
    VevazuraduzPath* single = BezierPath({PathWaypoint{p, Vector3{1, 0, 0}, 0}}, false);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->MaxPosition(), 0.0f);
    EXPECT_TRUE(single->DistanceCacheIsValid());
    // With a single waypoint there is no segment to evaluate, so positions below, at and above 0
    // all give that waypoint.
    for (float position : {-3.0f, 0.0f, 0.4f, 7.0f})
        EXPECT_EQ(single->PositionAt(position), p) << position;
}

TEST_F(PathTest, ClosestPointSearchesItsWindowOrTheWholePath)
{
    VevazuraduzPath* path = StraightChain(7, 1.0f);
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->MaxPosition(), 6.0f);
    struct Case
    {
        Vector3 point;
        std::int32_t start;
        std::int32_t radius;
        float expected;
    };
    // The window holds the start's own segment and the radius on either side: start 2 with radius
    // 1 covers 1 to 4, so a point at x = 5.5 gives 4 and one at 0.25 gives 1. Radius −1 searches
    // the whole path. Radius 0 from 5 covers just 5 to 6, and a point beyond the end gives 6.
    for (const Case& c : {Case{Vector3{5.5f, 1, 0}, 2, 1, 4.0f}, Case{Vector3{0.25f, 1, 0}, 2, 1, 1.0f},
                          Case{Vector3{5.5f, 1, 0}, 2, -1, 5.5f}, Case{Vector3{0.25f, -1, 0}, 2, -1, 0.25f},
                          Case{Vector3{2.5f, 0, 3}, 2, 1, 2.5f}, Case{Vector3{9.0f, 0, 0}, 5, 0, 6.0f}})
    {
        // One step: a single pass over the window's whole segments.
        EXPECT_NEAR(path->FindClosestPoint(c.point, c.start, c.radius, 1), c.expected, 1e-5f)
            << c.point.x << " from " << c.start << " radius " << c.radius;
        // Refining passes look a step beyond the best sample, so they may leave the window by that.
        const float refined = path->FindClosestPoint(c.point, c.start, c.radius, 4);
        // The allowance is a quarter of a segment, one step at four steps a segment, plus a
        // quarter of that again.
        EXPECT_NEAR(refined, c.expected, 0.25f + 0.0625f) << c.point.x;
        // A whole-path search has its window ends at the path's ends, so refining has nowhere
        // further to go and the answer must be close.
        if (c.radius < 0)
        {
            EXPECT_NEAR(refined, c.expected, 1e-3f) << c.point.x;
        }
    }
}

TEST_F(PathTest, OneStepIsASinglePassOverWholeSegmentsAndFourStepsRefine)
{
    // A strongly curved quarter turn per segment.
    VevazuraduzSmoothPath* path =
        SmoothPath({SmoothWaypoint{Vector3{0, 0, 0}, 0}, SmoothWaypoint{Vector3{4, 0, 4}, 0},
                    SmoothWaypoint{Vector3{8, 0, 0}, 0}, SmoothWaypoint{Vector3{12, 0, 4}, 0}},
                   false);
    ASSERT_NE(path, nullptr);
    const Vector3 query{5.0f, 0.0f, 4.5f};
    // The single pass, worked out here over the chords between whole positions.
    float expectedOneStep = 0.0f;
    // The largest float, so the first chord is taken whatever its distance.
    float bestSquared = 3.4028235e38f;
    for (int f = 1; f <= 3; ++f)
    {
        const Vector3 a = path->PositionAt(static_cast<float>(f - 1));
        const Vector3 b = path->PositionAt(static_cast<float>(f));
        const Vector3 s = b - a;
        // Projects the query onto the chord and holds the result to its ends. On the second chord,
        // from (4, 0, 4) to (8, 0, 0), t is 2 / 32 = 0.0625. That chord is the nearest, at a
        // squared distance of 1.125 against 1.25 for the first, so the expected position is
        // 1.0625.
        float t = Dot(query - a, s) / Dot(s, s);
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const Vector3 on = a + s * t;
        const float e = Dot(query - on, query - on);
        if (e < bestSquared)
        {
            bestSquared = e;
            expectedOneStep = static_cast<float>(f) - (1.0f - t);
        }
    }
    EXPECT_NEAR(path->FindClosestPoint(query, 0, -1, 1), expectedOneStep, 1e-5f);

    // The refined answer against a dense scan of the curve itself.
    float scanBest = 0.0f;
    float scanDistance = 1e30f;
    // The samples lie 0.0001 apart in path units, well inside the tolerance of 0.002 used for the
    // refined answer.
    for (int i = 0; i <= 30000; ++i)
    {
        const float u = 3.0f * static_cast<float>(i) / 30000.0f;
        const float d = Dist(path->PositionAt(u), query);
        if (d < scanDistance)
        {
            scanDistance = d;
            scanBest = u;
        }
    }
    const float refined = path->FindClosestPoint(query, 0, -1, 4);
    EXPECT_NEAR(refined, scanBest, 2e-3f);
    // Makes sure that this query can tell the two searches apart. If the chord answer and the
    // curve answer were nearly the same, a search that never refined would pass as well.
    EXPECT_GT(std::fabs(expectedOneStep - scanBest), 5e-3f);
}

TEST_F(PathTest, BezierPathOfThreeWaypointsOpenAndLooped)
{
    const PathWaypoint w0{Vector3{0, 0, 0}, Vector3{1, 0, 0}, 0};
    const PathWaypoint w1{Vector3{4, 0, 2}, Vector3{0, 0, 1}, 0};
    const PathWaypoint w2{Vector3{0, 0, 4}, Vector3{-1, 0, 0}, 0};
    VevazuraduzPath* open = BezierPath({w0, w1, w2}, false);
    VevazuraduzPath* looped = BezierPath({w0, w1, w2}, true);
    ASSERT_NE(open, nullptr);
    ASSERT_NE(looped, nullptr);
    EXPECT_EQ(open->MaxPosition(), 2.0f);
    EXPECT_EQ(looped->MaxPosition(), 3.0f);
    // The closing segment runs from waypoint 2 back to waypoint 0.
    const Vector3 expected = Vevazuraduz::CubicBezier(0.5f, w2.position, w2.position + w2.tangent,
                                                      w0.position - w0.tangent, w0.position);
    EXPECT_LT(Dist(looped->PositionAt(2.5f), expected), 1e-5f);
    // −0.5 wraps to 2.5 on the loop, while the open path below clamps 2.5 to its last waypoint.
    EXPECT_LT(Dist(looped->PositionAt(-0.5f), expected), 1e-5f);
    EXPECT_EQ(open->PositionAt(2.5f), w2.position);
    std::int32_t a = -1;
    std::int32_t b = -1;
    // The call returns the wrapped position as well as filling in the indices. The second index
    // wraps from 3 to 0, so the closing segment needs no extra waypoint in the array.
    EXPECT_FLOAT_EQ(looped->GetBoundingIndices(2.25f, a, b), 2.25f);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
    // Within 0.0001 of a whole number: that waypoint exactly; the loop's count is waypoint 0.
    EXPECT_EQ(open->PositionAt(1.00005f), w1.position);
    EXPECT_EQ(open->PositionAt(0.99996f), w1.position);
    EXPECT_EQ(looped->PositionAt(2.99995f), w0.position);
    // 1.001 is ten times the snapping distance away from the waypoint, so it is evaluated on the
    // curve.
    EXPECT_NE(open->PositionAt(1.001f), w1.position);
}

TEST_F(PathTest, BezierTangentIsTheHandleAtAWaypointAndThreeTimesItBeside)
{
    const PathWaypoint w0{Vector3{0, 0, 0}, Vector3{1, 0, 0}, 0};
    const PathWaypoint w1{Vector3{4, 0, 2}, Vector3{0, 0, 2}, 0};
    const PathWaypoint w2{Vector3{0, 0, 4}, Vector3{-1, 0, 0}, 0};
    VevazuraduzPath* path = BezierPath({w0, w1, w2}, false);
    ASSERT_NE(path, nullptr);
    // On a waypoint the stored handle itself comes back. Just beside it the result is the
    // derivative of the cubic, which starts at three times the handle: 6 along z for a handle of
    // 2. Callers that need a speed must therefore not sample exactly on a waypoint.
    EXPECT_EQ(path->TangentAt(1.0f), w1.tangent);
    const Vector3 beside = path->TangentAt(1.001f);
    EXPECT_NEAR(beside.z, 3.0f * w1.tangent.z, 0.05f);
    EXPECT_NEAR(beside.x, 0.0f, 0.05f);
    // Rotating the path object turns the tangent but keeps its length.
    path->get_transform()->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    // A quarter turn about y takes +z to +x, so the handle (0, 0, 2) becomes (2, 0, 0).
    const Vector3 turned = path->TangentAt(1.0f);
    EXPECT_NEAR(turned.x, 2.0f, 1e-5f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-5f);
}

TEST_F(PathTest, BezierRollsOnTheClosingSegment)
{
    struct Case
    {
        float lastRoll;
        float firstRoll;
        float expectedAtHalf;
    };
    // 350 → 10 sweeps back through 180; 370 → 0 runs from 10 to 0.
    for (const Case& c : {Case{350.0f, 10.0f, 180.0f}, Case{370.0f, 0.0f, 5.0f}, Case{30.0f, 10.0f, 20.0f}})
    {
        const PathWaypoint w0{Vector3{0, 0, 0}, Vector3{1, 0, 0}, c.firstRoll};
        // The middle waypoint's roll of 0 plays no part, since position 2.5 lies between the last
        // waypoint and the first.
        const PathWaypoint w1{Vector3{4, 0, 2}, Vector3{0, 0, 1}, 0};
        const PathWaypoint w2{Vector3{0, 0, 4}, Vector3{-1, 0, 0}, c.lastRoll};
        VevazuraduzPath* path = BezierPath({w0, w1, w2}, true);
        ASSERT_NE(path, nullptr);
        const float position = 2.5f;
        // The path lies in the xz plane, so its direction is never parallel to this up vector and
        // the unrolled look rotation is well defined.
        const float roll = RollOf(path->OrientationAt(position), path->TangentAt(position), Vector3{0, 1, 0});
        float expected = c.expectedAtHalf > 180.0f ? c.expectedAtHalf - 360.0f : c.expectedAtHalf;
        // A roll of 180 may also be read as −180, so the size is compared first. The sign is
        // checked separately for the cases where it has a meaning.
        EXPECT_NEAR(std::fabs(roll), std::fabs(expected), 0.05f) << c.lastRoll << " to " << c.firstRoll;
        if (std::fabs(expected) < 179.0f)
        {
            EXPECT_NEAR(roll, expected, 0.05f);
        }
    }
}

TEST_F(PathTest, ZeroTangentKeepsTheTransformRotation)
{
    const Vector3 p{1, 1, 1};
    // Coinciding waypoints without handles leave no direction to look along. The orientation then
    // has to be the transform's own, and the roll of 40 is not added to it either.
    VevazuraduzPath* path =
        BezierPath({PathWaypoint{p, Vector3{0, 0, 0}, 40}, PathWaypoint{p, Vector3{0, 0, 0}, 40}}, false);
    ASSERT_NE(path, nullptr);
    const Quaternion turn = Quaternion::Euler(10.0f, 70.0f, 0.0f);
    path->get_transform()->set_rotation(turn);
    for (float position : {0.0f, 0.5f, 1.0f})
    {
        const Quaternion q = path->OrientationAt(position);
        // The absolute dot product is 1 for equal rotations, whichever sign the quaternion comes
        // with.
        EXPECT_NEAR(std::fabs(q.x * turn.x + q.y * turn.y + q.z * turn.z + q.w * turn.w), 1.0f, 1e-6f)
            << position;
    }
}

TEST_F(PathTest, PathsWithTooFewWaypointsConvertTheTransformOnce)
{
    VevazuraduzPath* empty = BezierPath({}, false);
    VevazuraduzSmoothPath* emptySmooth = SmoothPath({}, false);
    VevazuraduzSmoothPath* single = SmoothPath({SmoothWaypoint{Vector3{1, 0, 0}, 0}}, false);
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(emptySmooth, nullptr);
    ASSERT_NE(single, nullptr);
    const Vector3 where{3, 4, 5};
    const Quaternion turn = Quaternion::Euler(0.0f, 90.0f, 0.0f);
    // All three have no segment, and so no curve to take a tangent from, which leaves the
    // transform's forward as the answer.
    for (PathBase* path :
         {static_cast<PathBase*>(empty), static_cast<PathBase*>(emptySmooth), static_cast<PathBase*>(single)})
    {
        path->get_transform()->set_position(where);
        path->get_transform()->set_rotation(turn);
        const Vector3 forward = path->TangentAt(0.3f);
        // The transform's forward (+x after the turn), not turned a second time (−z).
        EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
        EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
    }
    EXPECT_LT(Dist(empty->PositionAt(0.7f), where), 1e-5f);
    EXPECT_LT(Dist(emptySmooth->PositionAt(0.7f), where), 1e-5f);
    // One smooth waypoint is the path's only point, in world space.
    EXPECT_LT(Dist(single->PositionAt(0.7f), Vector3{3, 4, 4}), 1e-5f);
    EXPECT_EQ(single->MaxPosition(), 0.0f);
    const Quaternion q = emptySmooth->OrientationAt(0.2f);
    EXPECT_NEAR(std::fabs(q.x * turn.x + q.y * turn.y + q.z * turn.z + q.w * turn.w), 1.0f, 1e-6f);
}

TEST_F(PathTest, SmoothPathOfTwoWaypointsIsStraightAndCollinearControlsStayOnTheLine)
{
    VevazuraduzSmoothPath* two =
        SmoothPath({SmoothWaypoint{Vector3{0, 0, 0}, 0}, SmoothWaypoint{Vector3{0, 0, 9}, 0}}, false);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->MaxPosition(), 1.0f);
    // With the controls at the thirds the curve is linear in its parameter, so a quarter of the
    // way is z = 2.25.
    for (float position : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        const Vector3 p = two->PositionAt(position);
        EXPECT_NEAR(p.z, 9.0f * position, 1e-4f) << position;
        EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    }
    // The control points are read after PositionAt has run, because evaluating the path is what
    // solves them. The same holds for the three-point line below, which is evaluated once for that
    // purpose.
    ASSERT_NE(two->ControlPoints1(), nullptr);
    EXPECT_NEAR(two->ControlPoints1()[0].position.z, 3.0f, 1e-5f);
    EXPECT_NEAR(two->ControlPoints2()[0].position.z, 6.0f, 1e-5f);

    VevazuraduzSmoothPath* line =
        SmoothPath({SmoothWaypoint{Vector3{0, 0, 0}, 0}, SmoothWaypoint{Vector3{2, 1, 0}, 0},
                    SmoothWaypoint{Vector3{4, 2, 0}, 0}},
                   false);
    ASSERT_NE(line, nullptr);
    (void)line->PositionAt(0.5f);
    for (int i = 0; i < 2; ++i)
        for (const SmoothWaypoint* ctrl : {line->ControlPoints1(), line->ControlPoints2()})
        {
            ASSERT_NE(ctrl, nullptr);
            // The three waypoints lie on y = x / 2, and the controls of both segments have to stay
            // on that line, or the path would bulge between collinear points.
            EXPECT_NEAR(ctrl[i].position.y, 0.5f * ctrl[i].position.x, 1e-5f) << i;
            EXPECT_NEAR(ctrl[i].position.z, 0.0f, 1e-6f);
        }
}

TEST_F(PathTest, SmoothLoopClosesSmoothlyAndRecomputesWhenTheFlagTurns)
{
    std::vector<SmoothWaypoint> points = WavyPoints();
    VevazuraduzSmoothPath* path = SmoothPath(points, false);
    ASSERT_NE(path, nullptr);
    const float n = static_cast<float>(points.size());
    EXPECT_EQ(path->MaxPosition(), n - 1.0f);
    const Vector3 openMiddle = path->PositionAt(1.5f);
    // The flag is set directly on the field and no invalidation follows, so the path has to notice
    // the change by itself.
    path->m_ClosedLoop = true;
    EXPECT_EQ(path->MaxPosition(), n);
    // Turning the loop on solves the control points again on the next evaluation.
    EXPECT_GT(Dist(path->PositionAt(1.5f), openMiddle), 1e-4f);
    EXPECT_LT(Dist(path->PositionAt(n), path->PositionAt(0.0f)), 1e-6f);
    // With n = 6, both 5.5 and the wrapped −0.5 are the middle of the closing segment.
    EXPECT_LT(Dist(path->PositionAt(n - 0.5f), path->PositionAt(-0.5f)), 1e-5f);
    // Across the seam the direction barely turns, as across any waypoint.
    const Vector3 before = path->TangentAt(n - 1e-3f);
    const Vector3 after = path->TangentAt(1e-3f);
    // 0.999 allows a turn of about 2.6 degrees, against 0.8 at the inner waypoint below. The
    // looped controls come from a natural spline over padded knots, so the two sides of the seam
    // agree closely but not exactly.
    EXPECT_GT(Dot(before, after) / (Length(before) * Length(after)), 0.999f);
    const Vector3 inner0 = path->TangentAt(2.0f - 1e-3f);
    const Vector3 inner1 = path->TangentAt(2.0f + 1e-3f);
    EXPECT_GT(Dot(inner0, inner1) / (Length(inner0) * Length(inner1)), 0.9999f);
    // The roll passes through each waypoint's roll, and across the seam without a jump.
    const float rollAt1 = RollOf(path->OrientationAt(1.0f), path->TangentAt(1.0f), Vector3{0, 1, 0});
    // The waypoint's roll is 10. It is solved as a fourth component next to the position, so it
    // passes through the knots as the position does.
    EXPECT_NEAR(rollAt1, points[1].roll, 0.05f);
    const float rollBefore = RollOf(path->OrientationAt(n - 1e-3f), before, Vector3{0, 1, 0});
    const float rollAfter = RollOf(path->OrientationAt(1e-3f), after, Vector3{0, 1, 0});
    EXPECT_NEAR(rollBefore, rollAfter, 0.2f);
    EXPECT_NEAR(rollAfter, points[0].roll, 0.2f);
}

// The natural cubic spline through the knots, solved densely in double precision: for each
// segment s the inner controls c1[s], c2[s]; zero second derivative at both ends; first and second
// derivatives continuous at every inner knot.
void DenseNaturalControls(const std::vector<double>& k, std::vector<double>& c1, std::vector<double>& c2)
{
    const int n = static_cast<int>(k.size());
    const int segments = n - 1;
    // Each segment has two unknown controls. The two end conditions and the two equations at each
    // of the n − 2 inner knots make 2(n − 1) rows, so the system is square. At least two knots are
    // needed; for 0 and 9 the solution is 3 and 6.
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(2 * segments, 2 * segments);
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(2 * segments);
    // The unknowns alternate, c1[0], c2[0], c1[1], c2[1] and so on, and the same two helpers build
    // the rows and read the solution back.
    const auto C1 = [](int s) { return 2 * s; };
    const auto C2 = [](int s) { return 2 * s + 1; };
    int row = 0;
    // Start: k0 − 2 c1[0] + c2[0] = 0.
    m(row, C1(0)) = -2;
    m(row, C2(0)) = 1;
    rhs(row++) = -k[0];
    for (int i = 1; i < n - 1; ++i)
    {
        // First derivative: c1[i] + c2[i − 1] = 2 k[i].
        m(row, C1(i)) = 1;
        m(row, C2(i - 1)) = 1;
        rhs(row++) = 2 * k[static_cast<std::size_t>(i)];
        // Second derivative: c1[i − 1] − 2 c2[i − 1] = c2[i] − 2 c1[i].
        m(row, C1(i - 1)) = 1;
        m(row, C2(i - 1)) = -2;
        m(row, C2(i)) = -1;
        m(row, C1(i)) = 2;
        rhs(row++) = 0;
    }
    // End: c1[last] − 2 c2[last] + k[n − 1] = 0.
    m(row, C1(segments - 1)) = 1;
    m(row, C2(segments - 1)) = -2;
    rhs(row++) = -k[static_cast<std::size_t>(n - 1)];
    // A general dense solve with full pivoting makes no use of the banded shape of the equations,
    // so it shares no shortcut with the solvers under test.
    const Eigen::VectorXd x = m.fullPivLu().solve(rhs);
    c1.assign(static_cast<std::size_t>(segments), 0.0);
    c2.assign(static_cast<std::size_t>(segments), 0.0);
    for (int s = 0; s < segments; ++s)
    {
        c1[static_cast<std::size_t>(s)] = x(C1(s));
        c2[static_cast<std::size_t>(s)] = x(C2(s));
    }
}
float ComponentOf(const Vector4& v, int c)
{
    return c == 0 ? v.x : (c == 1 ? v.y : (c == 2 ? v.z : v.w));
}

TEST(PathSolvers, OpenSolverMatchesTheDenseSolve)
{
    // Three knots are the fewest with an inner knot, where the continuity equations come into
    // play. One and two knots have a test of their own.
    for (std::size_t n : {3u, 4u, 7u, 12u})
    {
        std::vector<Vector4> knots;
        for (std::size_t i = 0; i < n; ++i)
        {
            const float f = static_cast<float>(i);
            // The fourth component takes the place of the roll. It climbs by 37 and drops back
            // every third knot, reaching about 100, so it strains the solver more than the three
            // smooth components do.
            knots.push_back(Vector4{std::sin(f * 1.3f) * 3.0f, f * 0.5f - 1.0f, std::cos(f * 0.7f) * 2.0f,
                                    (f * 37.0f) - 100.0f * std::floor(f / 3.0f)});
        }
        std::vector<Vector4> c1;
        std::vector<Vector4> c2;
        Vevazuraduz::SolveOpenControlPoints(knots, c1, c2);
        // The solver returns one entry per knot although an open path has one segment fewer, so
        // the comparison below leaves the last entry out.
        ASSERT_EQ(c1.size(), n);
        ASSERT_EQ(c2.size(), n);
        for (int c = 0; c < 4; ++c)
        {
            std::vector<double> k;
            for (const Vector4& v : knots)
                k.push_back(ComponentOf(v, c));
            std::vector<double> d1;
            std::vector<double> d2;
            DenseNaturalControls(k, d1, d2);
            for (std::size_t s = 0; s + 1 < n; ++s)
            {
                // The error is relative for controls larger than 1 and absolute for smaller ones.
                // A control near 100 may be off by about 0.001, and one near 0 does not lead to a
                // division by almost nothing.
                const double scale = std::fmax(1.0, std::fabs(d1[s]));
                EXPECT_NEAR(ComponentOf(c1[s], c) / scale, d1[s] / scale, 1e-5) << n << " " << c << " " << s;
                const double scale2 = std::fmax(1.0, std::fabs(d2[s]));
                EXPECT_NEAR(ComponentOf(c2[s], c) / scale2, d2[s] / scale2, 1e-5)
                    << n << " " << c << " " << s;
            }
        }
    }
}

TEST(PathSolvers, LoopedSolverMatchesTheDenseSolveOfItsPaddedKnots)
{
    for (std::size_t n : {2u, 3u, 5u, 9u})
    {
        std::vector<Vector4> knots;
        for (std::size_t i = 0; i < n; ++i)
        {
            const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            // The roll rises by 10 at each knot and falls back all at once at the seam, so the
            // closing segment gets a real jump to solve and not just a smooth ellipse.
            knots.push_back(Vector4{3.0f * std::cos(angle), 0.3f * static_cast<float>(i % 2),
                                    2.0f * std::sin(angle), 10.0f * static_cast<float>(i)});
        }
        std::vector<Vector4> c1;
        std::vector<Vector4> c2;
        Vevazuraduz::SolveLoopedControlPoints(knots, c1, c2);
        ASSERT_EQ(c1.size(), n);
        // Up to four knots are repeated on either side, but never more than n − 1: two knots are
        // padded by 1, three by 2, five and nine by 4. The effect of a natural end fades by nearly
        // a factor of four per knot, so it is small by the time it reaches the loop.
        const std::size_t margin = n - 1 < 4 ? n - 1 : 4;
        for (int c = 0; c < 4; ++c)
        {
            std::vector<double> k;
            // For five knots the margin is 4 and the padded order is 1 2 3 4, 0 1 2 3 4, 0 1 2 3.
            // Adding n before subtracting the margin keeps the unsigned index from going below
            // zero.
            for (std::size_t i = 0; i < n + 2 * margin; ++i)
                k.push_back(ComponentOf(knots[(i + n - margin) % n], c));
            std::vector<double> d1;
            std::vector<double> d2;
            DenseNaturalControls(k, d1, d2);
            for (std::size_t j = 0; j < n; ++j)
            {
                // Segment j of the loop sits behind the front padding. The last one, from knot n −
                // 1 to the first padded knot, is the closing segment, so here all n entries are
                // compared.
                const double e1 = d1[margin + j];
                const double e2 = d2[margin + j];
                EXPECT_NEAR(ComponentOf(c1[j], c) / std::fmax(1.0, std::fabs(e1)),
                            e1 / std::fmax(1.0, std::fabs(e1)), 1e-5)
                    << n << " " << c << " " << j;
                EXPECT_NEAR(ComponentOf(c2[j], c) / std::fmax(1.0, std::fabs(e2)),
                            e2 / std::fmax(1.0, std::fabs(e2)), 1e-5)
                    << n << " " << c << " " << j;
            }
        }
    }
}

TEST(PathSolvers, OneAndTwoKnots)
{
    const Vector4 a{1, 2, 3, 4};
    const Vector4 b{4, 8, 0, 10};
    std::vector<Vector4> c1;
    std::vector<Vector4> c2;
    Vevazuraduz::SolveOpenControlPoints({a}, c1, c2);
    // A single knot has no segment, yet one entry comes back in each list, equal to the knot
    // itself.
    ASSERT_EQ(c1.size(), 1u);
    EXPECT_EQ(c1[0].x, a.x);
    EXPECT_EQ(c2[0].w, a.w);
    Vevazuraduz::SolveOpenControlPoints({a, b}, c1, c2);
    ASSERT_EQ(c1.size(), 2u);
    // Two knots give a straight segment with its controls at the thirds: x is 1 + 3 / 3 = 2, y is
    // 2 + 2 × 6 / 3 = 6 and the roll is 4 + 6 / 3 = 6. The lists still hold the result of the
    // previous call, so the solver has to set their size itself.
    EXPECT_NEAR(c1[0].x, 2.0f, 1e-6f);
    EXPECT_NEAR(c2[0].y, 6.0f, 1e-5f);
    EXPECT_NEAR(c1[0].w, 6.0f, 1e-5f);
    Vevazuraduz::SolveLoopedControlPoints({a}, c1, c2);
    ASSERT_EQ(c1.size(), 1u);
    EXPECT_EQ(c2[0].z, a.z);
    // The roll travels in w, which lets one solver handle position and roll together; the way back
    // has to put it there again.
    const SmoothWaypoint w = SmoothWaypoint::FromVector4(b);
    EXPECT_EQ(w.position.y, 8.0f);
    EXPECT_EQ(w.roll, 10.0f);
    EXPECT_EQ(w.ToVector4().w, 10.0f);
}

// Five-point Gauss–Legendre over [a, b].
template <class F>
double GaussLegendre5(F f, double a, double b)
{
    // The nodes and their weights belong to the interval −1..1 and are paired by index. The
    // weights add up to 2, so scaling by half the width gives b − a for a constant function of 1.
    static const double x[5] = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                                0.9061798459386640};
    static const double w[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                0.2369268850561891, 0.2369268850561891};
    const double half = 0.5 * (b - a);
    const double mid = 0.5 * (a + b);
    double sum = 0.0;
    for (int i = 0; i < 5; ++i)
        sum += w[i] * f(mid + half * x[i]);
    return sum * half;
}

TEST_F(PathTest, PathLengthMatchesIntegratedDerivative)
{
    for (bool looped : {false, true})
    {
        VevazuraduzSmoothPath* path = SmoothPath(WavyPoints(), looped);
        ASSERT_NE(path, nullptr);
        const float maxPosition = path->MaxPosition();
        double integral = 0.0;
        // The speed is a square root and not a polynomial, so the rule is not exact for it. Eight
        // pieces per segment keep its error far below the tolerance of 0.1 percent.
        for (int segment = 0; segment < static_cast<int>(maxPosition); ++segment)
            for (int piece = 0; piece < 8; ++piece)
            {
                // The outermost nodes stay about 0.006 inside each piece, so no sample falls on a
                // whole position.
                const double a = segment + piece / 8.0;
                const double b = segment + (piece + 1) / 8.0;
                // Inside a segment (never at its ends) so the derivative is that segment's.
                integral += GaussLegendre5(
                    [&](double u)
                    { return static_cast<double>(Length(path->TangentAt(static_cast<float>(u)))); },
                    a, b);
            }
        EXPECT_NEAR(path->get_PathLength(), integral, 0.001 * integral) << looped;
        // The full length has to lead back to the last position. On the loop it does not matter
        // whether it is taken as the end or as 0, since both are waypoint 0.
        const Vector3 end = path->PositionAtUnit(path->get_PathLength(), PositionUnits::Distance);
        EXPECT_LT(Dist(end, path->PositionAt(maxPosition)), 1e-3f);
    }
}

TEST_F(PathTest, ClosestPointMatchesADenseScan)
{
    VevazuraduzSmoothPath* path = SmoothPath(WavyPoints(), false);
    ASSERT_NE(path, nullptr);
    const float maxPosition = path->MaxPosition();
    constexpr int kSamples = 100000;
    // The curve is sampled once and the samples are shared by the five queries. They lie 5 /
    // 100000 = 0.00005 apart in path units, well below the tolerance of 0.001.
    std::vector<Vector3> samples(kSamples + 1);
    for (int i = 0; i <= kSamples; ++i)
        samples[static_cast<std::size_t>(i)] =
            path->PositionAt(maxPosition * static_cast<float>(i) / static_cast<float>(kSamples));
    for (const Vector3& query :
         {Vector3{2, 2, 1}, Vector3{7, -2, 0}, Vector3{12, 1, 3}, Vector3{-1, 0, 0}, Vector3{9.5f, 1, -1}})
    {
        int best = 0;
        float bestDistance = 1e30f;
        for (int i = 0; i <= kSamples; ++i)
        {
            const float d = Dist(samples[static_cast<std::size_t>(i)], query);
            // The strict comparison keeps the first of several equally near samples.
            if (d < bestDistance)
            {
                bestDistance = d;
                best = i;
            }
        }
        const float expected = maxPosition * static_cast<float>(best) / static_cast<float>(kSamples);
        EXPECT_NEAR(path->FindClosestPoint(query, 0, -1, 10), expected, 1e-3f) << query.x;
    }
}

TEST_F(PathTest, NonFiniteWaypointsGiveNonFinitePointsWithoutHanging)
{
    const float nan = std::nanf("");
    VevazuraduzSmoothPath* path =
        SmoothPath({SmoothWaypoint{Vector3{0, 0, 0}, 0}, SmoothWaypoint{Vector3{nan, 1, 0}, 0},
                    SmoothWaypoint{Vector3{4, 0, 0}, 0}},
                   true);
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(std::isnan(path->PositionAt(0.5f).x));
    const float length = path->get_PathLength();
    // The length is a sum over all samples, so it cannot stay finite. The two conversions that
    // follow have to cope with such a length and still return.
    EXPECT_FALSE(std::isfinite(length));
    (void)path->ToPathUnits(1.0f, PositionUnits::Distance);
    (void)path->FromPathUnits(1.0f, PositionUnits::Normalized);
    const float found = path->FindClosestPoint(Vector3{1, 1, 1}, 0, -1, 8);
    // Comparisons with NaN are false, so no sample can win by being nearer. The search must still
    // end, and must return a number that can be used as a position.
    EXPECT_FALSE(std::isnan(found));
}
} // namespace
} // namespace enginetests
