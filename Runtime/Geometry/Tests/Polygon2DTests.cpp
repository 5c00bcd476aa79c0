/*
 * Checks the operations on a polygon made of several point paths: setting and resizing paths,
 * building primitives, cleaning bad points and taking over the shape of a sprite. A fake sprite
 * stands in for the shape source and records how it was asked. Capacities are checked as well as
 * contents, so the growth policy of the arrays is part of what is fixed here. Several calls pass a
 * polygon's own path back to it, to cover a source that overlaps the target.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Geometry/Polygon2D.h"
#include "Runtime/Geometry/SpriteShapeSource.h"
#include "Tests/LogCapture.h"

namespace
{
Polygon2DPath MakePath(std::initializer_list<Vector2f> points)
{
    Polygon2DPath path;
    for (const Vector2f& p : points)
        path.push_back(p);
    return path;
}

void ExpectPoint(const Vector2f& p, float x, float y)
{
    EXPECT_NEAR(p.x, x, 1e-6f);
    EXPECT_NEAR(p.y, y, 1e-6f);
}

// Returns canned paths, counts the outline requests and keeps the last parameters. The recording
// fields are mutable because the interface method is const.
class FakeSprite : public SpriteShapeSource
{
public:
    SpritePathList physicsShape;
    SpritePathList outline;
    mutable int outlineCalls = 0;
    mutable SpriteOutlineParameters seen;

    const SpritePathList& GetPhysicsShape() const override { return physicsShape; }
    void SpriteGenerateOutline(const SpriteOutlineParameters& parameters,
                               SpritePathList& paths) const override
    {
        ++outlineCalls;
        seen = parameters;
        paths = outline;
    }
};
} // namespace

TEST(Polygon2D, SetPathCreatesFirstPathAndRejectsOutOfBoundsIndices)
{
    const Polygon2DPath triangle = MakePath({{0, 0}, {1, 0}, {0, 1}});
    Polygon2D polygon(kMemGeometry);
    {
        LogCapture capture;
        // On a polygon without paths, index 0 creates the first path, while 1 and -1 are refused
        // with one message each and leave the polygon empty.
        EXPECT_FALSE(Polygon2DSetPath(polygon, 1, triangle));
        EXPECT_FALSE(Polygon2DSetPath(polygon, -1, triangle));
        EXPECT_EQ(capture.Count("Failed setting path. Index is out of bounds."), 2u);
        ASSERT_FALSE(capture.entries().empty());
        // The line value of the log entry is pinned too, so a change to what the log call reports
        // breaks this check.
        EXPECT_EQ(capture.entries()[0].line, 27);
        EXPECT_EQ(polygon.GetPathCount(), 0u);
    }
    ASSERT_TRUE(Polygon2DSetPath(polygon, 0, triangle));
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    ASSERT_EQ(polygon.GetPath(0).size(), 3u);
    ExpectPoint(polygon.GetPath(0)[2], 0, 1);
    // The stored path carries the polygon's memory label, although the triangle was built without
    // naming one.
    EXPECT_EQ(polygon.GetPath(0).get_memory_label().identifier, kMemGeometry.identifier);

    // A path set from itself is unchanged.
    ASSERT_TRUE(Polygon2DSetPath(polygon, 0, polygon.GetPath(0)));
    // Clearing the target before copying would have destroyed the source as well, leaving a size
    // of 0.
    ASSERT_EQ(polygon.GetPath(0).size(), 3u);
    ExpectPoint(polygon.GetPath(0)[1], 1, 0);
}

TEST(Polygon2D, PathCountAndResizeGrowth)
{
    Polygon2D polygon;
    ASSERT_TRUE(Polygon2DSetPathCount(polygon, 3));
    // Setting the count reserves exactly that many.
    EXPECT_EQ(polygon.GetPaths().capacity(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(polygon.GetPath(i).empty());
    const Polygon2DPath square = MakePath({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    ASSERT_TRUE(Polygon2DResizePaths(polygon, 4, square, false));
    // Going from 3 to 4 paths doubles the capacity to 6. The jump to 20 below is more than double,
    // so it gets exactly 20.
    EXPECT_EQ(polygon.GetPaths().capacity(), 6u);
    EXPECT_EQ(polygon.GetPath(3).size(), 4u);
    EXPECT_TRUE(polygon.GetPath(2).empty());
    // The fill path lives in the very array that has to be reallocated, so its points must survive
    // until the new paths are filled.
    ASSERT_TRUE(Polygon2DResizePaths(polygon, 20, polygon.GetPath(3), false));
    EXPECT_EQ(polygon.GetPaths().capacity(), 20u);
    EXPECT_EQ(polygon.GetPath(19).size(), 4u);
    ASSERT_TRUE(Polygon2DSetPathCount(polygon, 1));
    EXPECT_EQ(polygon.GetPathCount(), 1u);
}

TEST(Polygon2D, PrimitiveBoxAndPoints)
{
    Polygon2D polygon;
    // Corners start at the top and step by 360 / 4 = 90 degrees counterclockwise, with y pointing
    // up.
    Polygon2DCreatePrimitive(polygon, 4, Vector2f(1, 1), Vector2f(0, 0));
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    ASSERT_EQ(polygon.GetPath(0).size(), 4u);
    ExpectPoint(polygon.GetPath(0)[0], 0, 1);
    ExpectPoint(polygon.GetPath(0)[1], -1, 0);
    ExpectPoint(polygon.GetPath(0)[2], 0, -1);
    ExpectPoint(polygon.GetPath(0)[3], 1, 0);

    // The first unit corner (0, 1) is scaled by (2, 3) and moved by (10, 20), giving (10, 23).
    Polygon2DCreatePrimitive(polygon, 3, Vector2f(2, 3), Vector2f(10, 20));
    ExpectPoint(polygon.GetPath(0)[0], 10, 23);
    LogCapture tooMany;
    // Unusable side counts still leave one path, but an empty one, so the old triangle does not
    // linger. Of the three calls only one reports the limit.
    for (int sides : {0, -5, kPolygon2DMaxPrimitiveSides + 1})
    {
        Polygon2DCreatePrimitive(polygon, sides, Vector2f(1, 1), Vector2f(0, 0));
        ASSERT_EQ(polygon.GetPathCount(), 1u);
        EXPECT_TRUE(polygon.GetPath(0).empty());
    }
    EXPECT_EQ(tooMany.Count("exceeds the limit"), 1u);

    Polygon2DSetDefaultBox(polygon);
    ASSERT_EQ(polygon.GetPath(0).size(), 4u);
    ExpectPoint(polygon.GetPath(0)[1], 1, -1);
    ExpectPoint(polygon.GetPath(0)[3], -1, 1);

    // Starting from three paths shows that setting points collapses the polygon to a single path.
    ASSERT_TRUE(Polygon2DSetPathCount(polygon, 3));
    const Vector2f points[2] = {{5, 6}, {7, 8}};
    ASSERT_TRUE(Polygon2DSetPoints(polygon, points, 2));
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    ExpectPoint(polygon.GetPath(0)[1], 7, 8);
    LogCapture capture;
    // A null pointer with a count of 2 is refused, and the two points set before remain.
    EXPECT_FALSE(Polygon2DSetPoints(polygon, nullptr, 2));
    EXPECT_EQ(polygon.GetPath(0).size(), 2u);
}

TEST(Polygon2D, SanitizeZeroesNonFinitePoints)
{
    Polygon2D polygon;
    // One bad coordinate zeroes the whole point: (NaN, 2) becomes (0, 0), not (0, 2). Points are
    // never removed, so indices into the path stay valid.
    ASSERT_TRUE(
        Polygon2DSetPath(polygon, 0, MakePath({{std::nanf(""), 2}, {3, INFINITY}, {3, 2}, {-INFINITY, 1}})));
    Polygon2DSanitize(polygon);
    const Polygon2DPath& path = polygon.GetPath(0);
    ExpectPoint(path[0], 0, 0);
    ExpectPoint(path[1], 0, 0);
    ExpectPoint(path[2], 3, 2);
    ExpectPoint(path[3], 0, 0);
}

TEST(Polygon2D, SetFromSpritePrefersPhysicsShapeAndAddsOffset)
{
    FakeSprite sprite;
    sprite.physicsShape.push_back(MakePath({{0.1f, 0.2f}, {1, 0}, {0, 1}}));
    sprite.physicsShape.push_back(MakePath({{5, 5}}));
    sprite.outline.push_back(MakePath({{9, 9}, {8, 8}, {7, 7}}));
    SpriteOutlineParameters parameters;
    parameters.detail = 0.25f;
    parameters.alphaTolerance = 7;
    Polygon2D polygon;
    // Five paths exist beforehand, so a count of 2 afterwards means the old ones were dropped and
    // not just overwritten.
    ASSERT_TRUE(Polygon2DSetPathCount(polygon, 5));

    Polygon2DSetFromSprite(polygon, sprite, Vector2f(0, 0), parameters);
    ASSERT_EQ(polygon.GetPathCount(), 2u);
    // Exact equality, because a zero offset must not alter the coordinates.
    EXPECT_EQ(polygon.GetPath(0)[0].x, 0.1f);
    EXPECT_EQ(polygon.GetPath(0)[0].y, 0.2f);
    EXPECT_EQ(sprite.outlineCalls, 0);

    Polygon2DSetFromSprite(polygon, sprite, Vector2f(1, -1), parameters);
    // (5, 5) plus (1, -1) is (6, 4). The single-point path is taken over like any other.
    ExpectPoint(polygon.GetPath(1)[0], 6, 4);

    // Without a physics shape the polygon falls back to the generated outline, and the caller's
    // parameters must reach the generator unchanged.
    sprite.physicsShape.clear();
    Polygon2DSetFromSprite(polygon, sprite, Vector2f(0, 0), parameters);
    EXPECT_EQ(sprite.outlineCalls, 1);
    EXPECT_EQ(sprite.seen.alphaTolerance, 7);
    EXPECT_EQ(sprite.seen.detail, 0.25f);
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    ExpectPoint(polygon.GetPath(0)[2], 7, 7);
}

TEST(Polygon2D, PathHelpers)
{
    Polygon2DPath path;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(DynamicArrayPushBackPoint(path, Vector2f(static_cast<float>(i), 0)));
    // Five pushes end at 8, as expected when the capacity doubles.
    EXPECT_EQ(path.capacity(), 8u);
    Polygon2DPath copy;
    ASSERT_TRUE(DynamicArrayAssign8(copy, path));
    ASSERT_TRUE(DynamicArrayAssign8(copy, copy));
    ASSERT_EQ(copy.size(), 5u);
    EXPECT_EQ(copy[4].x, 4.0f);
    // Clearing also gives the storage back, unlike clear() on a std::vector, which keeps its
    // capacity.
    DynamicArrayClear(copy);
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_EQ(copy.capacity(), 0u);
    EXPECT_EQ(copy.data(), nullptr);

    dynamic_array<Polygon2DPath> list;
    list.push_back(path);
    // The list owns a path with storage of its own; after the call the outer array must be
    // released too.
    NestedDynamicArrayFree(list);
    EXPECT_EQ(list.capacity(), 0u);
    EXPECT_EQ(list.data(), nullptr);
}
