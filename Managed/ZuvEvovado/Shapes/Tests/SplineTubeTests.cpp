// The spline tube on the engine: ring orientations and points, the spline's samples against a
// de Casteljau evaluation in double, the tube's counts, faces and winding, twists, and rebuilding
// the same component in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Managed/ZuvEvovado/Model/Tests/ModelTestSupport.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Shapes/SplineTube.h"
#include "Managed/ZuvEvovado/Shapes/Tests/ShapeTestSupport.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/WarmUpRun.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Quaternion;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::SplineControlPoint;
using ZuvEvovado::SplineTube;

// This runs as a namespace-scope initialiser, so the physics module is registered during static
// initialisation, before a test body starts. Nothing reads the flag.
[[maybe_unused]] const bool g_PhysicsLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);

// Adds nothing to ModelFixture; the separate type gives these tests their own suite name.
class SplineTubeTest : public ModelFixture
{
};

class SplineTubeWarmUp : public enginetests::WarmUpRun<SplineTubeTest>
{
protected:
    // Goes once through building a tube, counting live models and raising a managed exception, the
    // last by sampling a null knot list.
    void Exercise() override
    {
        const std::vector<SplineControlPoint> knots = {
            SplineControlPoint({0, 0, 0}, {0, 0, -1}, {0, 0, 1}, Quaternion::get_identity()),
            SplineControlPoint({0, 0, 3}, {0, 0, 2}, {0, 0, 4}, Quaternion::get_identity())};
        (void)Keep(SplineTube::ExtrudeSpline(&knots, 0.5f, 2, 4, false, true));
        (void)LiveModels();
        (void)RaisedClass([] { (void)SplineTube::SampleSpline(nullptr, 1, false, nullptr); });
    }
};
void WarmUpSplineTube()
{
    SplineTubeWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_SplineTubeWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpSplineTube);

// The handles in and out are absolute positions, not offsets from p, and DeCasteljau uses them
// directly as control points. A knot at (0, 0, 3) with handles (0, 0, 2) and (0, 0, 4) therefore
// passes straight along z.
SplineControlPoint Knot(Vector3 p, Vector3 in, Vector3 out, Quaternion r = Quaternion::get_identity())
{
    return SplineControlPoint(p, in, out, r);
}

// The cubic through a's position and out handle, b's in handle and position, by repeated linear
// interpolation in double.
Vec DeCasteljau(const SplineControlPoint& a, const SplineControlPoint& b, double t)
{
    const auto v = [](Vector3 p) { return Vec{p.x, p.y, p.z}; };
    const auto lerp = [t](Vec p, Vec q) { return p + (q - p) * t; };
    Vec p[4] = {v(a.position), v(a.outTangent), v(b.inTangent), v(b.position)};
    // Four points shrink to three, two and one. Working in place is possible because i ascends:
    // p[i + 1] still holds the previous level's value when p[i] is overwritten.
    for (int level = 3; level > 0; --level)
        for (int i = 0; i < level; ++i)
            p[i] = lerp(p[i], p[i + 1]);
    return p[0];
}

// q and -q describe the same rotation, hence the absolute value of the dot product. For unit
// quaternions the dot is the cosine of half the angle between them, so the default tolerance of
// 1e-5 lets through a difference of about half a degree.
bool SameRotation(Quaternion a, Quaternion b, float tolerance = 1e-5f)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    return std::fabs(std::fabs(dot) - 1.0f) < tolerance;
}

TEST_F(SplineTubeTest, RingOrientationsAndScales)
{
    // Every call below writes its result here, so each scale check has to follow its own call.
    float scale = 0.0f;
    const std::vector<Vector3> straight = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}};
    for (std::int32_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(SameRotation(SplineTube::RingOrientationAt(straight, i, false, scale),
                                 Quaternion::get_identity()))
            << i;
        EXPECT_FLOAT_EQ(scale, 1.0f);
    }
    const std::vector<Vector3> bend = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    // The path arrives along +z and leaves along +x, so the ring faces halfway between them, at
    // (0.7071, 0, 0.7071). Its scale is 1 / cos(45 degrees) = 1.41421, the mitre factor that keeps
    // the tube's width through the corner.
    const Quaternion atBend = SplineTube::RingOrientationAt(bend, 1, false, scale);
    EXPECT_NEAR(scale, 1.41421f, 1e-4f);
    const Vector3 forward = atBend * Vector3{0, 0, 1};
    EXPECT_NEAR(forward.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(forward.z, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(forward.y, 0.0f, 1e-5f);

    // For a path straight up the y axis the expected ring stays unturned instead of facing along
    // the path. Two coinciding points, which have no direction at all, expect the same.
    const std::vector<Vector3> up = {{0, 0, 0}, {0, 1, 0}};
    EXPECT_TRUE(SameRotation(SplineTube::RingOrientationAt(up, 0, false, scale), Quaternion::get_identity()));
    EXPECT_TRUE(SameRotation(SplineTube::RingOrientationAt(up, 1, false, scale), Quaternion::get_identity()));
    const std::vector<Vector3> still = {{1, 1, 1}, {1, 1, 1}};
    EXPECT_TRUE(
        SameRotation(SplineTube::RingOrientationAt(still, 0, false, scale), Quaternion::get_identity()));

    // A closed square: point 0's previous is the last point, so it bends by 90 degrees.
    const std::vector<Vector3> square = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    (void)SplineTube::RingOrientationAt(square, 0, true, scale);
    EXPECT_NEAR(scale, 1.41421f, 1e-4f);
    (void)SplineTube::RingOrientationAt(square, 0, false, scale);
    // Left open, point 0 has only the neighbour after it and so no bend. The value must drop from
    // 1.41421 to 1, which also shows that the scale is written on straight ends.
    EXPECT_FLOAT_EQ(scale, 1.0f);

    const std::vector<Vector3> one = {{0, 0, 0}};
    EXPECT_EQ(RaisedClass([&] { (void)SplineTube::RingOrientationAt(one, 0, false, scale); }),
              "IndexOutOfRangeException");
}

TEST_F(SplineTubeTest, RingSegmentPointPairs)
{
    // Five ring points lie 360 / (5 - 1) = 90 degrees apart, so the fifth falls on the first. Each
    // point is paired with the next, which gives ten entries, and the last pair has no length:
    // both its ends are (1, 0).
    const std::vector<Vector3> ring =
        SplineTube::RingSegmentPoints(Quaternion::get_identity(), Vector3{0, 0, 0}, 1.0f, 5);
    ASSERT_EQ(ring.size(), 10u);
    const float expected[10][2] = {{1, 0},  {0, 1},  {0, 1}, {-1, 0}, {-1, 0},
                                   {0, -1}, {0, -1}, {1, 0}, {1, 0},  {1, 0}};
    for (std::size_t i = 0; i < 10; ++i)
    {
        EXPECT_NEAR(ring[i].x, expected[i][0], 1e-5f) << i;
        EXPECT_NEAR(ring[i].y, expected[i][1], 1e-5f) << i;
        EXPECT_EQ(ring[i].z, 0.0f) << i;
    }
    // With one point there is no angle step to divide the circle by. The pair is the same point
    // twice, the centre moved by the radius along x: 2 + 0.5 = 2.5.
    const std::vector<Vector3> single =
        SplineTube::RingSegmentPoints(Quaternion::get_identity(), Vector3{2, 3, 4}, 0.5f, 1);
    ASSERT_EQ(single.size(), 2u);
    for (const Vector3 p : single)
    {
        EXPECT_FLOAT_EQ(p.x, 2.5f);
        EXPECT_FLOAT_EQ(p.y, 3.0f);
        EXPECT_FLOAT_EQ(p.z, 4.0f);
    }
    EXPECT_TRUE(SplineTube::RingSegmentPoints(Quaternion::get_identity(), Vector3{0, 0, 0}, 1.0f, 0).empty());
}

TEST_F(SplineTubeTest, SamplesFollowTheCurve)
{
    const std::vector<SplineControlPoint> knots = {Knot({0, 0, 0}, {-1, 0, 0}, {1, 2, 0}),
                                                   Knot({3, 1, 2}, {2, -1, 3}, {4, 3, 1}),
                                                   Knot({1, -2, 5}, {0, 0, 6}, {2, -4, 4})};
    for (const bool closed : {false, true})
    {
        SCOPED_TRACE(closed);
        // The list starts with a length that fits neither case, so the size check below shows that
        // sampling resizes it to one twist per sample.
        std::vector<Quaternion> twists(3);
        const std::vector<Vector3> samples = SplineTube::SampleSpline(&knots, 5, closed, &twists);
        // Open, three knots make two curves of five samples plus the end point, 11 in all. Closed,
        // a third curve returns to knot 0 and needs no extra end point, giving 15.
        ASSERT_EQ(samples.size(), closed ? 15u : 11u);
        ASSERT_EQ(twists.size(), samples.size());
        for (std::size_t k = 0; k < samples.size(); ++k)
        {
            // The clamp matters for the last open sample: k = 10 would give curve 2, but it
            // belongs to curve 1 at t = (10 - 5) / 5 = 1. In the closed case k = 14 is curve 2 at
            // t = 0.8, running from knot 2 to knot 0.
            const std::size_t curve = std::min<std::size_t>(k / 5, closed ? 2 : 1);
            const double t = static_cast<double>(k - 5 * curve) / 5.0;
            const Vec expected = DeCasteljau(knots[curve], knots[(curve + 1) % 3], t);
            EXPECT_NEAR(samples[k].x, expected.x, 1e-6) << k;
            EXPECT_NEAR(samples[k].y, expected.y, 1e-6) << k;
            EXPECT_NEAR(samples[k].z, expected.z, 1e-6) << k;
        }
        if (!closed)
        {
            // Exact comparison: the open end must be the last knot's own position, not merely a
            // value within the 1e-6 allowed above.
            EXPECT_EQ(samples.back().x, 1.0f);
            EXPECT_EQ(samples.back().y, -2.0f);
            EXPECT_EQ(samples.back().z, 5.0f);
        }
    }
    // Twists run from each knot's rotation to the next's, the last open curve reaching its end.
    const Quaternion quarter = Quaternion::Euler(0.0f, 0.0f, 90.0f);
    const std::vector<SplineControlPoint> twisted = {Knot({0, 0, 0}, {0, 0, 0}, {0, 0, 1}),
                                                     Knot({0, 0, 3}, {0, 0, 2}, {0, 0, 3}, quarter)};
    std::vector<Quaternion> twists;
    (void)SplineTube::SampleSpline(&twisted, 4, false, &twists);
    ASSERT_EQ(twists.size(), 5u);
    EXPECT_TRUE(SameRotation(twists[0], Quaternion::get_identity()));
    // Sample 2 of 4 is halfway between no turn and 90 degrees.
    EXPECT_TRUE(SameRotation(twists[2], Quaternion::Euler(0.0f, 0.0f, 45.0f)));
    EXPECT_TRUE(SameRotation(twists[4], quarter));
    // One sample a curve: the start knot's rotation.
    (void)SplineTube::SampleSpline(&twisted, 1, true, &twists);
    // The list still holds five twists from the call before and must shrink to two: two knots,
    // closed, make two curves of one sample each.
    ASSERT_EQ(twists.size(), 2u);
    EXPECT_TRUE(SameRotation(twists[0], Quaternion::get_identity()));
    EXPECT_TRUE(SameRotation(twists[1], quarter));

    EXPECT_EQ(RaisedClass([] { (void)SplineTube::SampleSpline(nullptr, 4, false, nullptr); }),
              "NullReferenceException");
}

TEST_F(SplineTubeTest, TubeCountsFacesAndSegments)
{
    const std::vector<SplineControlPoint> line = {Knot({0, 0, 0}, {0, 0, -1}, {0, 0, 1}),
                                                  Knot({1, 0, 4}, {1, 0, 3}, {1, 0, 5})};
    EditableMesh* tube = Keep(SplineTube::ExtrudeSpline(&line, 0.5f, 8, 6, false, true));
    ASSERT_NE(tube, nullptr);
    // One curve of 8 samples plus its end gives 9 rings and 8 segments. With 6 sides that is 8 * 6
    // = 48 quads, and 48 * 4 = 192 positions because quads share none.
    EXPECT_EQ(tube->Data().positions.size(), 192u);
    ASSERT_EQ(tube->Data().faces.size(), 48u);
    for (const auto& face : tube->Data().faces)
        EXPECT_EQ(face.SmoothGroup(), 2);
    // The last ring is centred on the second knot.
    Vec centre;
    // A segment stores its start ring and then its end ring, each as 6 point pairs. The final 12
    // positions are thus the end ring, and as every corner occurs twice their mean is its centre.
    for (std::size_t i = 192 - 12; i < 192; ++i)
    {
        const Vector3 p = tube->Data().positions[i];
        centre = centre + Vec{p.x, p.y, p.z} * (1.0 / 12.0);
    }
    EXPECT_NEAR(centre.x, 1.0, 1e-5);
    EXPECT_NEAR(centre.z, 4.0, 1e-5);

    // Fewer than three sides are raised to three, so each of the two segments has 3 faces and 12
    // positions.
    for (const std::int32_t sides : {0, 1, 2})
    {
        EditableMesh* thin = Keep(SplineTube::ExtrudeSpline(&line, 0.5f, 2, sides, false, false));
        ASSERT_NE(thin, nullptr);
        EXPECT_EQ(thin->Data().faces.size(), 3u * 2u) << sides;
        EXPECT_EQ(thin->Data().positions.size(), 12u * 2u) << sides;
        EXPECT_EQ(thin->Data().faces[0].SmoothGroup(), 0);
    }

    // Three closed knots, 4 samples a curve: 12 segments, the last joining sample 11 to sample 0.
    const std::vector<SplineControlPoint> loop = {Knot({2, 0, 0}, {2, 0, -1.5f}, {2, 0, 1.5f}),
                                                  Knot({-1, 0, 1.7f}, {0.3f, 0, 2.5f}, {-2.3f, 0, 0.9f}),
                                                  Knot({-1, 0, -1.7f}, {-2.3f, 0, -0.9f}, {0.3f, 0, -2.5f})};
    const std::vector<Vector3> samples = SplineTube::SampleSpline(&loop, 4, true, nullptr);
    ASSERT_EQ(samples.size(), 12u);
    EditableMesh* ring = Keep(SplineTube::ExtrudeSpline(&loop, 0.2f, 4, 8, true, false));
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->Data().positions.size(), 12u * 32u);
    EXPECT_EQ(ring->Data().faces.size(), 12u * 8u);
    // Averages one ring of a segment: 8 sides with two positions each, 16 in all, half of the
    // segment's 32.
    const auto ringCentre = [&](std::size_t first)
    {
        Vec c;
        for (std::size_t i = first; i < first + 16; ++i)
        {
            const Vector3 p = ring->Data().positions[i];
            c = c + Vec{p.x, p.y, p.z} * (1.0 / 16.0);
        }
        return c;
    };
    // Segment 11 begins at position 352. Its first ring must sit on sample 11 and its second on
    // sample 0, which closes the loop.
    const Vec a = ringCentre(11 * 32);
    const Vec b = ringCentre(11 * 32 + 16);
    EXPECT_NEAR(a.x, samples[11].x, 1e-5);
    EXPECT_NEAR(a.z, samples[11].z, 1e-5);
    EXPECT_NEAR(b.x, samples[0].x, 1e-5);
    EXPECT_NEAR(b.z, samples[0].z, 1e-5);
    // A closed loop's tube is a closed surface facing outward.
    const std::vector<Triangle> triangles = TrianglesOf(*ring);
    // The volume is meaningful only because the surface is closed. Its sign shows a tube turned
    // inside out as a whole, while the ray test finds single triangles that face inward.
    EXPECT_GT(SignedVolume(triangles), 0.0);
    EXPECT_TRUE(InwardTriangles(triangles).empty());

    // Too few samples build nothing and leave the reference alone.
    const std::vector<SplineControlPoint> single = {line[0]};
    EXPECT_EQ(SplineTube::ExtrudeSpline(&single, 0.5f, 8, 6, false, true), nullptr);
    EXPECT_EQ(RaisedClass([&] { (void)SplineTube::SampleSpline(&line, -1, false, nullptr); }),
              "ArgumentException");
}

TEST_F(SplineTubeTest, RebuildKeepsTheComponentAndTwistsNeedOnePerSample)
{
    const std::vector<SplineControlPoint> line = {Knot({0, 0, 0}, {0, 0, -1}, {0, 0, 1}),
                                                  Knot({0, 0, 4}, {0, 0, 3}, {0, 0, 5})};
    // The reference is both input and output: null asks for a new component, and an existing one
    // is rebuilt in place.
    EditableMesh* mesh = nullptr;
    SplineTube::ExtrudeSpline(&line, 0.5f, 4, 4, false, false, mesh);
    ASSERT_NE(Keep(mesh), nullptr);
    EditableMesh* first = mesh;
    RazezAraruz::GameObject* object = mesh->get_gameObject();
    object->set_name(scripting::StringNew("Tube holder"));
    // Counted after the first build, so equality further down means the rebuild left no additional
    // model behind.
    const std::size_t models = LiveModels();
    SplineTube::ExtrudeSpline(&line, 0.25f, 8, 6, false, true, mesh);
    EXPECT_EQ(mesh, first);
    EXPECT_EQ(mesh->get_gameObject(), object);
    EXPECT_EQ(NameOf(object), "Tube holder");
    EXPECT_EQ(LiveModels(), models);
    // 8 segments of 6 sides, against 4 * 4 = 16 faces before, so the geometry really was replaced.
    EXPECT_EQ(mesh->Data().faces.size(), 48u);

    // A twist per sample turns the rings; a list of another length is ignored.
    const std::vector<Vector3> path = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}};
    EditableMesh* plain = nullptr;
    SplineTube::ExtrudeTube(&path, 1.0f, 4, false, false, plain, nullptr);
    Keep(plain);
    // Two twists for three path points, one too few.
    const std::vector<Quaternion> wrong(2, Quaternion::Euler(0.0f, 0.0f, 45.0f));
    EditableMesh* ignored = nullptr;
    SplineTube::ExtrudeTube(&path, 1.0f, 4, false, false, ignored, &wrong);
    Keep(ignored);
    const std::vector<Quaternion> right(3, Quaternion::Euler(0.0f, 0.0f, 45.0f));
    EditableMesh* turned = nullptr;
    SplineTube::ExtrudeTube(&path, 1.0f, 4, false, false, turned, &right);
    Keep(turned);
    ASSERT_TRUE(plain != nullptr && ignored != nullptr && turned != nullptr);
    const Vector3 p0 = plain->Data().positions[0];
    const Vector3 i0 = ignored->Data().positions[0];
    const Vector3 t0 = turned->Data().positions[0];
    // Compared exactly, since an ignored list must give the same ring as no list.
    EXPECT_EQ(p0.x, i0.x);
    EXPECT_EQ(p0.y, i0.y);
    EXPECT_NEAR(p0.x, 1.0f, 1e-6f);
    // The path runs along z, so the 45 degree twist turns the first ring point from (1, 0) to
    // (0.7071, 0.7071).
    EXPECT_NEAR(t0.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(t0.y, std::sqrt(0.5f), 1e-5f);
}
} // namespace
} // namespace zuvevovadotests
