// The contact manifolds of every shape pair and their world form.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Modules/Physics2D/Solver/ChainShape.h"
#include "Modules/Physics2D/Solver/CircleShape.h"
#include "Modules/Physics2D/Solver/EdgeShape.h"
#include "Modules/Physics2D/Solver/Manifolds.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"

using namespace Solver2D;

namespace
{
const b2Pose kIdentity{};

b2Pose At(float x, float y, float angle = 0.0f)
{
    return {{x, y}, b2Rotation::FromAngle(angle)};
}

b2PolygonShape Box(float hx, float hy)
{
    b2PolygonShape p;
    const b2Vector2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    p.SetFromPoints(corners, 4);
    return p;
}

b2CircleShape Circle(float radius, b2Vector2 center = {})
{
    b2CircleShape c;
    c.radius = radius;
    c.center = center;
    return c;
}

b2PolygonShape Segment(b2Vector2 a, b2Vector2 b, float radius)
{
    b2PolygonShape p;
    p.SetAsSegment(a, b);
    p.radius = radius;
    return p;
}

struct CircleCase
{
    float distance;
    int points;
};

class Solver2DCirclesManifoldTest : public ::testing::TestWithParam<CircleCase>
{
};

TEST_P(Solver2DCirclesManifoldTest, TouchingAtTheRadiusSumCounts)
{
    b2CircleShape a = Circle(1.0f), b = Circle(1.0f, {0.5f, 0.0f});
    b2ContactManifold manifold;
    manifold.pointCount = 7;
    b2ManifoldCircles(manifold, a, kIdentity, b, At(GetParam().distance - 0.5f, 0.0f));
    ASSERT_EQ(manifold.pointCount, GetParam().points);
    if (manifold.pointCount == 1)
    {
        EXPECT_EQ(manifold.kind, kManifoldCircles);
        EXPECT_EQ(manifold.localPoint, a.center);
        EXPECT_EQ(manifold.points[0].localPoint, b.center);
        EXPECT_EQ(manifold.points[0].key.Value(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Distances, Solver2DCirclesManifoldTest,
                         ::testing::Values(CircleCase{2.0f, 1}, CircleCase{2.0001f, 0}, CircleCase{1.0f, 1},
                                           CircleCase{0.0f, 1}));

TEST(Solver2DManifoldTests, CircleCentreInsidePolygonTakesTheFaceOfLeastPenetration)
{
    b2PolygonShape box = Box(2.0f, 1.0f);
    b2CircleShape circle = Circle(0.25f);
    b2ContactManifold manifold;
    b2ManifoldPolygonCircle(manifold, box, kIdentity, circle, At(0.5f, 0.8f));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.kind, kManifoldFaceA);
    EXPECT_EQ(manifold.localNormal, (b2Vector2{0.0f, 1.0f}));
    EXPECT_EQ(manifold.localPoint, (b2Vector2{0.0f, 1.0f}));

    b2WorldContactManifold world;
    world.Build(manifold, kIdentity, box.radius, At(0.5f, 0.8f), circle.radius);
    EXPECT_NEAR(world.normal.y, 1.0f, 1e-6f);
    EXPECT_NEAR(world.separations[0], -(0.2f + 0.25f + box.radius), 1e-5f);
}

TEST(Solver2DManifoldTests, PolygonCircleRegions)
{
    b2PolygonShape box = Box(1.0f, 1.0f);
    b2CircleShape circle = Circle(0.5f);
    b2ContactManifold manifold;
    // Beyond a corner: the normal points from the corner to the centre.
    b2ManifoldPolygonCircle(manifold, box, kIdentity, circle, At(1.3f, 1.3f));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.localPoint, (b2Vector2{1.0f, 1.0f}));
    EXPECT_NEAR(manifold.localNormal.x, std::sqrt(0.5f), 1e-6f);
    // Too far beyond the corner, though within r of both face lines.
    b2ManifoldPolygonCircle(manifold, box, kIdentity, circle, At(1.4f, 1.4f));
    EXPECT_EQ(manifold.pointCount, 0);
    // Over a face.
    b2ManifoldPolygonCircle(manifold, box, kIdentity, circle, At(0.2f, -1.4f));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.localNormal, (b2Vector2{0.0f, -1.0f}));
    EXPECT_EQ(manifold.localPoint, (b2Vector2{0.0f, -1.0f}));
    b2ManifoldPolygonCircle(manifold, box, kIdentity, circle, At(0.2f, -1.6f));
    EXPECT_EQ(manifold.pointCount, 0);
}

TEST(Solver2DManifoldTests, EdgeCircleRegionsAndTheNeighbourOwnedRegion)
{
    b2EdgeShape edge;
    edge.start = {0.0f, 0.0f};
    edge.end = {1.0f, 0.0f};
    b2CircleShape circle = Circle(0.2f);
    b2ContactManifold manifold;

    // Beside the start, within reach: a vertex contact keyed on vertex 0.
    b2ManifoldEdgeCircle(manifold, edge, kIdentity, circle, At(-0.1f, 0.05f));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.kind, kManifoldCircles);
    EXPECT_EQ(manifold.localPoint, edge.start);
    EXPECT_EQ(manifold.points[0].key.indexOnA, 0);
    EXPECT_EQ(manifold.points[0].key.kindOnA, kFeatureVertex);

    // The same place with a before point: the neighbouring edge owns the region.
    edge.hasBefore = true;
    edge.before = {-1.0f, 0.0f};
    b2ManifoldEdgeCircle(manifold, edge, kIdentity, circle, At(-0.1f, 0.05f));
    EXPECT_EQ(manifold.pointCount, 0);

    // Beyond the end without an after point: vertex 1.
    b2ManifoldEdgeCircle(manifold, edge, kIdentity, circle, At(1.1f, 0.05f));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.localPoint, edge.end);
    EXPECT_EQ(manifold.points[0].key.indexOnA, 1);
    edge.hasAfter = true;
    edge.after = {2.0f, 0.0f};
    b2ManifoldEdgeCircle(manifold, edge, kIdentity, circle, At(1.1f, 0.05f));
    EXPECT_EQ(manifold.pointCount, 0);

    // Over the face from below: the normal turns to face the centre.
    b2ManifoldEdgeCircle(manifold, edge, kIdentity, circle, At(0.5f, -0.15f));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.kind, kManifoldFaceA);
    EXPECT_NEAR(manifold.localNormal.y, -1.0f, 1e-6f);
    EXPECT_EQ(manifold.points[0].key.kindOnA, kFeatureFace);
    b2ManifoldEdgeCircle(manifold, edge, kIdentity, circle, At(0.5f, -0.25f));
    EXPECT_EQ(manifold.pointCount, 0);
}

TEST(Solver2DManifoldTests, StackedBoxesGiveFaceAWithTwoPoints)
{
    b2PolygonShape a = Box(0.5f, 0.5f), b = Box(0.5f, 0.5f);
    b2ContactManifold manifold;
    b2ManifoldPolygons(manifold, a, kIdentity, b, At(0.0f, 1.0f));
    ASSERT_EQ(manifold.pointCount, 2);
    EXPECT_EQ(manifold.kind, kManifoldFaceA);
    EXPECT_NEAR(manifold.localNormal.y, 1.0f, 1e-6f);
    EXPECT_NE(manifold.points[0].key.Value(), manifold.points[1].key.Value());

    b2WorldContactManifold world;
    world.Build(manifold, kIdentity, a.radius, At(0.0f, 1.0f), b.radius);
    EXPECT_NEAR(world.normal.y, 1.0f, 1e-6f);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(world.separations[i], -(a.radius + b.radius), 1e-6f);
        EXPECT_NEAR(world.points[i].y, 0.5f, 1e-6f);
        EXPECT_NEAR(std::fabs(world.points[i].x), 0.5f, 1e-6f);
    }
    // Apart by more than both skins: nothing.
    b2ManifoldPolygons(manifold, a, kIdentity, b, At(0.0f, 1.0f + a.radius + b.radius + 0.001f));
    EXPECT_EQ(manifold.pointCount, 0);
}

// A box tilted on a wide one touches with its low corner only; the other end of its bottom face is
// about 0.1 above, beyond both skins. Whichever end of the incident edge is the low one (the first or
// the second clip point), the manifold holds that corner alone, keyed by it.
class Solver2DTiltedBoxTest : public ::testing::TestWithParam<float>
{
};

TEST_P(Solver2DTiltedBoxTest, OnlyTheLowCornerIsKept)
{
    const b2PolygonShape wide = Box(5.0f, 1.0f), box = Box(0.5f, 0.5f);
    const float r = wide.radius + box.radius;
    const b2Rotation rotation = b2Rotation::FromAngle(GetParam());
    int32_t low = 0;
    for (int32_t i = 1; i < box.pointCount; ++i)
        if (Rotate(rotation, box.points[i]).y < Rotate(rotation, box.points[low]).y)
            low = i;
    const float depth = 0.005f;
    const b2Pose pose{{0.25f, 1.0f - depth - Rotate(rotation, box.points[low]).y}, rotation};
    const b2Vector2 corner = Apply(pose, box.points[low]);

    b2ContactManifold manifold;
    b2ManifoldPolygons(manifold, wide, kIdentity, box, pose);
    ASSERT_EQ(manifold.pointCount, 1);
    ASSERT_EQ(manifold.kind, kManifoldFaceA);
    EXPECT_EQ(manifold.points[0].key.indexOnB, low);
    EXPECT_EQ(manifold.points[0].key.kindOnB, kFeatureVertex);
    EXPECT_NEAR(manifold.points[0].localPoint.x, box.points[low].x, 1e-5f);
    EXPECT_NEAR(manifold.points[0].localPoint.y, box.points[low].y, 1e-5f);

    b2WorldContactManifold world;
    world.Build(manifold, kIdentity, wide.radius, pose, box.radius);
    EXPECT_NEAR(world.separations[0], -depth - r, 1e-5f);
    EXPECT_NEAR(world.points[0].x, corner.x, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(BothWays, Solver2DTiltedBoxTest, ::testing::Values(0.1f, -0.1f, 0.2f, -0.2f));

TEST(Solver2DManifoldTests, DeeperFaceOfBFlipsToFaceBAndKeysReferToA)
{
    // A small box sunk into the top of a large one rotated: B's face separates more.
    b2PolygonShape small = Box(0.2f, 0.2f), large = Box(2.0f, 0.5f);
    b2ContactManifold manifold;
    b2ManifoldPolygons(manifold, small, At(0.0f, 0.65f, 0.3f), large, kIdentity);
    ASSERT_GT(manifold.pointCount, 0);
    EXPECT_EQ(manifold.kind, kManifoldFaceB);
    b2WorldContactManifold world;
    world.Build(manifold, At(0.0f, 0.65f, 0.3f), small.radius, kIdentity, large.radius);
    // From A (the small box above) to B (below).
    EXPECT_NEAR(world.normal.y, -1.0f, 1e-5f);
    for (int i = 0; i < manifold.pointCount; ++i)
    {
        // Vertex of A (index < 4) against the face of B: the A half names the vertex.
        EXPECT_EQ(manifold.points[i].key.kindOnA, kFeatureVertex);
        EXPECT_EQ(manifold.points[i].key.kindOnB, kFeatureFace);
        EXPECT_LT(manifold.points[i].key.indexOnA, 4);
    }
}

TEST(Solver2DManifoldTests, CrossingCapsulesClipToTheFace)
{
    b2PolygonShape a = Segment({-1.0f, 0.0f}, {1.0f, 0.0f}, 0.1f);
    b2PolygonShape b = Segment({0.0f, -1.0f}, {0.0f, 1.0f}, 0.1f);
    b2ContactManifold manifold;
    b2ManifoldRoundedPolygons(manifold, a, kIdentity, b, At(0.0f, 0.0f));
    ASSERT_GE(manifold.pointCount, 1);
    EXPECT_NE(manifold.kind, kManifoldCircles);
    b2WorldContactManifold world;
    world.Build(manifold, kIdentity, a.radius, kIdentity, b.radius);
    for (int i = 0; i < manifold.pointCount; ++i)
        EXPECT_LE(world.separations[i], 0.0f);

    // Lying on top of each other crossways, just touching: two clipped points or one.
    b2ManifoldRoundedPolygons(manifold, a, kIdentity, b, At(0.0f, 1.15f));
    ASSERT_EQ(manifold.pointCount, 1);
}

TEST(Solver2DManifoldTests, CapsuleEndCapsTouchingGiveOneCirclesPoint)
{
    b2PolygonShape a = Segment({0.0f, 0.0f}, {2.0f, 0.0f}, 0.1f);
    b2PolygonShape b = Segment({0.0f, 0.0f}, {1.85f, 0.0f}, 0.1f);
    b2ContactManifold manifold;
    b2ManifoldRoundedPolygons(manifold, a, kIdentity, b, At(2.15f, 0.0f));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.kind, kManifoldCircles);
    EXPECT_NEAR(manifold.localPoint.x, 2.0f, 1e-6f);
    EXPECT_NEAR(manifold.points[0].localPoint.x, 0.0f, 1e-6f);
    b2WorldContactManifold world;
    world.Build(manifold, kIdentity, a.radius, At(2.15f, 0.0f), b.radius);
    EXPECT_NEAR(world.normal.x, 1.0f, 1e-6f);
    EXPECT_NEAR(world.separations[0], 0.15f - 0.2f, 1e-5f);
    // Beyond both radii: nothing.
    b2ManifoldRoundedPolygons(manifold, a, kIdentity, b, At(2.21f, 0.0f));
    EXPECT_EQ(manifold.pointCount, 0);
}

TEST(Solver2DManifoldTests, BoxOverAChainJointTakesAnAdmissibleNormal)
{
    const b2Vector2 ground[3] = {{-2.0f, 0.0f}, {0.0f, 0.0f}, {2.0f, 0.0f}};
    b2ChainShape chain;
    ASSERT_TRUE(chain.MakeOpenChain(ground, 3));
    b2PolygonShape box = Box(0.5f, 0.5f);
    // Slightly tilted (1 degree) and sunk a little across the joint.
    b2Pose pose = At(0.0f, 0.495f, 0.017453292f);
    for (int child = 0; child < 2; ++child)
    {
        b2EdgeShape edge;
        chain.ExtractChildEdge(child, edge);
        b2ContactManifold manifold;
        b2ManifoldEdgePolygon(manifold, edge, kIdentity, box, pose);
        ASSERT_GE(manifold.pointCount, 1) << child;
        b2WorldContactManifold world;
        world.Build(manifold, kIdentity, edge.radius, pose, box.radius);
        // Only the floor's normal or a face within 2 degrees of it: never a side of the box.
        EXPECT_GE(world.normal.y, std::cos(0.034906588f) - 1e-6f) << child;
        if (child == 1)
        {
            // The box's bottom face, tilted by 1 degree, stays admissible and is the primary axis.
            EXPECT_EQ(manifold.kind, kManifoldFaceB);
            EXPECT_NEAR(world.normal.x, -std::sin(0.017453292f), 1e-5f);
        }
    }
}

TEST(Solver2DManifoldTests, BoxBehindAOneSidedChainGetsNothingFromTheBackOfAConvexCorner)
{
    // A box at the end of a lone edge, sunk past its end, gets a side normal from the polygon axis;
    // with an after point continuing the floor the admissible range keeps the floor normal.
    b2EdgeShape edge;
    edge.start = {-2.0f, 0.0f};
    edge.end = {0.0f, 0.0f};
    b2PolygonShape box = Box(0.5f, 0.5f);
    b2Pose pose = At(0.45f, 0.48f);
    b2ContactManifold manifold;
    edge.hasAfter = true;
    edge.after = {2.0f, 0.0f};
    b2ManifoldEdgePolygon(manifold, edge, kIdentity, box, pose);
    ASSERT_GE(manifold.pointCount, 1);
    b2WorldContactManifold world;
    world.Build(manifold, kIdentity, edge.radius, pose, box.radius);
    EXPECT_NEAR(world.normal.y, 1.0f, 1e-5f);
}

TEST(Solver2DManifoldTests, WorldManifoldOfCoincidentCirclesKeepsTheDefaultNormal)
{
    b2CircleShape a = Circle(0.5f), b = Circle(0.25f);
    b2ContactManifold manifold;
    b2ManifoldCircles(manifold, a, At(3.0f, 4.0f), b, At(3.0f, 4.0f));
    ASSERT_EQ(manifold.pointCount, 1);
    b2WorldContactManifold world;
    world.Build(manifold, At(3.0f, 4.0f), a.radius, At(3.0f, 4.0f), b.radius);
    EXPECT_EQ(world.normal, (b2Vector2{1.0f, 0.0f}));
    EXPECT_FLOAT_EQ(world.separations[0], -0.75f);

    // No points: nothing is written.
    b2WorldContactManifold untouched;
    untouched.normal = {7.0f, 7.0f};
    manifold.pointCount = 0;
    untouched.Build(manifold, kIdentity, 0.0f, kIdentity, 0.0f);
    EXPECT_EQ(untouched.normal, (b2Vector2{7.0f, 7.0f}));
}

TEST(Solver2DManifoldTests, ClipToHalfPlaneKeepsAndSplits)
{
    b2ClipPoint in[2] = {{{-1.0f, 0.0f}, {0, 3, kFeatureFace, kFeatureVertex}},
                         {{1.0f, 0.0f}, {0, 4, kFeatureFace, kFeatureVertex}}};
    b2ClipPoint out[2];
    ASSERT_EQ(b2ClipToHalfPlane(out, in, {1.0f, 0.0f}, 0.5f, 6), 2);
    EXPECT_EQ(out[0].point, in[0].point);
    EXPECT_EQ(out[1].point, (b2Vector2{0.5f, 0.0f}));
    EXPECT_EQ(out[1].key.indexOnA, 6);
    EXPECT_EQ(out[1].key.indexOnB, 3);
    EXPECT_EQ(out[1].key.kindOnA, kFeatureVertex);
    EXPECT_EQ(out[1].key.kindOnB, kFeatureFace);
    EXPECT_EQ(b2ClipToHalfPlane(out, in, {1.0f, 0.0f}, -2.0f, 6), 0);
    EXPECT_EQ(b2ClipToHalfPlane(out, in, {1.0f, 0.0f}, 2.0f, 6), 2);
}

// The index of the box face whose local normal is the given axis direction.
int32_t FaceWithNormal(const b2PolygonShape& box, b2Vector2 normal)
{
    for (int32_t i = 0; i < box.pointCount; ++i)
        if (box.normals[i] == normal)
            return i;
    return -1;
}

struct IncidentCase
{
    const char* name;
    b2Rotation rotation2;      // polygon 2's rotation; polygon 1 stays unrotated
    b2Vector2 referenceAxis;   // polygon 1's reference face, by its normal
    b2Vector2 incidentAxes[2]; // polygon 2's faces most against it (two when they tie)
};

class Solver2DIncidentEdgeTest : public ::testing::TestWithParam<IncidentCase>
{
};

// The incident face is the one whose normal has the smallest dot product with the reference normal;
// of two equal ones the later face is taken. The rotation by a quarter turn's half is built from equal
// sine and cosine so that the two candidate faces tie exactly.
TEST_P(Solver2DIncidentEdgeTest, FaceMostAgainstTheReferenceWithTiesToTheLater)
{
    const IncidentCase& c = GetParam();
    const b2PolygonShape box1 = Box(1.0f, 1.0f);
    const b2PolygonShape box2 = Box(0.5f, 0.5f);
    const b2Pose pose1{{0.0f, 0.0f}, {}};
    const b2Pose pose2{{0.25f, 2.0f}, c.rotation2};
    const int32_t face1 = FaceWithNormal(box1, c.referenceAxis);
    ASSERT_GE(face1, 0);
    int32_t expected = -1;
    for (const b2Vector2& axis : c.incidentAxes)
    {
        int32_t index = FaceWithNormal(box2, axis);
        if (index > expected)
            expected = index;
    }
    ASSERT_GE(expected, 0);
    const int32_t next = expected + 1 < box2.pointCount ? expected + 1 : 0;

    b2ClipPoint out[2];
    b2SelectIncidentEdge(out, box1, pose1, face1, box2, pose2);
    EXPECT_EQ(out[0].point, Apply(pose2, box2.points[expected]));
    EXPECT_EQ(out[1].point, Apply(pose2, box2.points[next]));
    const int32_t indices[2] = {expected, next};
    for (int32_t k = 0; k < 2; ++k)
    {
        EXPECT_EQ(out[k].key.indexOnA, face1) << k;
        EXPECT_EQ(out[k].key.indexOnB, indices[k]) << k;
        EXPECT_EQ(out[k].key.kindOnA, kFeatureFace) << k;
        EXPECT_EQ(out[k].key.kindOnB, kFeatureVertex) << k;
    }
}

const float kHalfSqrt2 = std::sqrt(0.5f);

INSTANTIATE_TEST_SUITE_P(
    Cases, Solver2DIncidentEdgeTest,
    ::testing::Values(
        IncidentCase{"Upright", {}, {0.0f, 1.0f}, {{0.0f, -1.0f}, {0.0f, -1.0f}}},
        IncidentCase{"TurnedHalf", {0.0f, -1.0f}, {0.0f, 1.0f}, {{0.0f, 1.0f}, {0.0f, 1.0f}}},
        IncidentCase{
            "EighthTurnTies", {kHalfSqrt2, kHalfSqrt2}, {0.0f, 1.0f}, {{0.0f, -1.0f}, {-1.0f, 0.0f}}},
        IncidentCase{
            "EighthTurnTiesOnTheSide", {kHalfSqrt2, kHalfSqrt2}, {1.0f, 0.0f}, {{-1.0f, 0.0f}, {0.0f, 1.0f}}},
        IncidentCase{
            "BackEighthTurnTies", {-kHalfSqrt2, kHalfSqrt2}, {0.0f, 1.0f}, {{0.0f, -1.0f}, {1.0f, 0.0f}}}),
    [](const ::testing::TestParamInfo<IncidentCase>& info) { return std::string(info.param.name); });

struct SeparationCase
{
    const char* name;
    b2Vector2 position2;
    float separation;
    b2Vector2 faceAxes[2]; // the faces of polygon 1 with that separation; the first in order wins
};

class Solver2DFaceSeparationTest : public ::testing::TestWithParam<SeparationCase>
{
};

// The largest over polygon 1's faces of the least separation of polygon 2's points; a later face
// replaces the best only when strictly greater, so of two equal faces the first is kept.
TEST_P(Solver2DFaceSeparationTest, LargestFaceSeparationWithTiesToTheFirst)
{
    const SeparationCase& c = GetParam();
    const b2PolygonShape box1 = Box(1.0f, 1.0f);
    const b2PolygonShape box2 = Box(0.5f, 0.5f);
    int32_t expected = box1.pointCount;
    for (const b2Vector2& axis : c.faceAxes)
    {
        int32_t index = FaceWithNormal(box1, axis);
        ASSERT_GE(index, 0);
        if (index < expected)
            expected = index;
    }
    int32_t face = -1;
    const float separation = b2MaxFaceSeparation(face, box1, kIdentity, box2, {c.position2, {}});
    EXPECT_EQ(separation, c.separation);
    EXPECT_EQ(face, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Solver2DFaceSeparationTest,
    ::testing::Values(SeparationCase{"Right", {3.0f, 0.0f}, 1.5f, {{1.0f, 0.0f}, {1.0f, 0.0f}}},
                      SeparationCase{"Below", {0.0f, -2.0f}, 0.5f, {{0.0f, -1.0f}, {0.0f, -1.0f}}},
                      SeparationCase{"Overlapping", {0.0f, 1.25f}, -0.25f, {{0.0f, 1.0f}, {0.0f, 1.0f}}},
                      SeparationCase{"CornerTies", {3.0f, 3.0f}, 1.5f, {{1.0f, 0.0f}, {0.0f, 1.0f}}},
                      SeparationCase{
                          "OtherCornerTies", {-2.5f, -2.5f}, 1.0f, {{-1.0f, 0.0f}, {0.0f, -1.0f}}}),
    [](const ::testing::TestParamInfo<SeparationCase>& info) { return std::string(info.param.name); });

TEST(Solver2DManifoldTests, DegenerateInputGivesEmptyManifolds)
{
    const float nan = std::nanf("");
    b2PolygonShape box = Box(0.5f, 0.5f);
    b2CircleShape circle = Circle(0.5f);
    b2PolygonShape empty;
    empty.pointCount = 0;
    b2Pose bad{{nan, 0.0f}, {}};
    b2ContactManifold manifold;
    b2ManifoldPolygons(manifold, box, kIdentity, box, bad);
    EXPECT_EQ(manifold.pointCount, 0);
    b2ManifoldRoundedPolygons(manifold, box, kIdentity, box, bad);
    EXPECT_EQ(manifold.pointCount, 0);
    b2ManifoldPolygonCircle(manifold, box, kIdentity, circle, bad);
    EXPECT_EQ(manifold.pointCount, 0);
    b2ManifoldCircles(manifold, circle, kIdentity, circle, bad);
    EXPECT_EQ(manifold.pointCount, 0);
    b2ManifoldPolygons(manifold, empty, kIdentity, box, kIdentity);
    EXPECT_EQ(manifold.pointCount, 0);
    b2ManifoldPolygonCircle(manifold, empty, kIdentity, circle, kIdentity);
    EXPECT_EQ(manifold.pointCount, 0);
    b2EdgeShape edge;
    edge.end = {1.0f, 0.0f};
    b2ManifoldEdgePolygon(manifold, edge, kIdentity, box, bad);
    EXPECT_EQ(manifold.pointCount, 0);
    b2ManifoldEdgeCircle(manifold, edge, kIdentity, circle, bad);
    EXPECT_EQ(manifold.pointCount, 0);
}

} // namespace
