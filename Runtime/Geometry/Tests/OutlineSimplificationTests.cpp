/*
 * Exercises contour simplification on small hand-built polygons and one traced blob.
 * SimplifyContour is run in split mode (0), which must return a subset of the traced points, and
 * in decimation mode, which must drop points while still enclosing the original shape. WithImage
 * and Circle prepare contours with image bounds and traced points, while InsideOrOn and
 * ExpectSamePoints judge the results. The collinear, crossing, clipping and index checks call the
 * lower-level functions directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Geometry/OutlineSimplification.h"
#include "Runtime/Geometry/OutlineTracing.h"
#include "Runtime/Geometry/Tests/OutlineTestImages.h"
#include "Tests/LogCapture.h"

namespace
{
// Works on its own copy of the contour. The current points are also stored as the traced ones,
// because the split test looks up each simplified point among them.
OutlineContour WithImage(OutlineContour contour, int width, int height)
{
    OutlineContourSetImageSize(contour, width, height);
    contour.tracedPoints = contour.points;
    return contour;
}

// Points run in order of rising angle and the first is not repeated at the end. The image is a
// square of side 2 * center: Circle(32, 10, 20) spans 10 to 30 in a 40 x 40 image.
OutlineContour Circle(int count, float radius, float center)
{
    OutlineContour contour;
    for (int i = 0; i < count; ++i)
    {
        const float angle = 6.2831855f * static_cast<float>(i) / static_cast<float>(count);
        OutlinePoint p;
        p.x = center + radius * std::cos(angle);
        p.y = center + radius * std::sin(angle);
        contour.points.push_back(p);
    }
    return WithImage(contour, static_cast<int>(2 * center), static_cast<int>(2 * center));
}

// Point-in-polygon (even-odd), with points on the boundary counted inside.
bool InsideOrOn(const OutlinePointArray& polygon, float x, float y)
{
    bool inside = false;
    // j trails i and starts at the last point, so the closing edge is covered. For an empty
    // polygon j wraps to a huge value, but the body does not run and the result is false.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    {
        const OutlinePoint& a = polygon[i];
        const OutlinePoint& b = polygon[j];
        OutlinePoint p;
        p.x = x;
        p.y = y;
        // Boundary points are settled first, because the crossing count below could go either way
        // for them.
        if (PointOnSegment(p, a, b))
            return true;
        // An edge counts if exactly one end is above y, so a horizontal edge is skipped before the
        // division by b.y - a.y. For point (5, 5), the edge from (10, 0) to (10, 10) gives 5 < 10
        // and flips the result.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// The rotation is the index in expected where actual starts. A size mismatch returns from this
// helper at once, which keeps the indexing below in range.
void ExpectSamePoints(const OutlinePointArray& actual, const OutlinePointArray& expected, size_t rotation)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_FLOAT_EQ(actual[i].x, expected[(i + rotation) % expected.size()].x) << i;
        EXPECT_FLOAT_EQ(actual[i].y, expected[(i + rotation) % expected.size()].y) << i;
    }
}
} // namespace

TEST(OutlineSimplification, FourPointContourIsKeptByEitherMode)
{
    const OutlineContour square = WithImage(MakeContour({{1, 1}, {9, 1}, {9, 9}, {1, 9}}), 10, 10);
    for (int mode : {0, kOutlineSimplifyDecimate})
    {
        OutlineContour contour = square;
        SimplifyContour(contour, 1.0f, mode);
        ExpectSamePoints(contour.points, square.points, 0);
    }
}

TEST(OutlineSimplification, DecimationRemovesOnePointEvenWithoutReductionAndKeepsTheSolid)
{
    // A square with a dent at the top: the dent's point is the cheap one to remove.
    const OutlineContour dented =
        WithImage(MakeContour({{0, 0}, {10, 0}, {10, 10}, {5, 8}, {0, 10}}), 100, 100);
    // With the dent gone, the top edge runs from (10, 10) to (0, 10) and encloses (5, 8). Dropping
    // a corner instead would leave that corner outside and fail the check below.
    for (float reduction : {0.0f, -1.0f})
    {
        OutlineContour contour = dented;
        SimplifyContour(contour, reduction, kOutlineSimplifyDecimate);
        ASSERT_EQ(contour.points.size(), 4u) << reduction;
        for (const OutlinePoint& p : dented.points)
            EXPECT_TRUE(InsideOrOn(contour.points, p.x, p.y)) << p.x << "," << p.y;
    }
}

TEST(OutlineSimplification, DecimationOfTracedBlobKeepsEveryOpaquePixel)
{
    const TestImage image = MakeTestImage(
        {"..####....", ".######...", "########..", "#########.", ".########.", "..######..", "...###...."});
    OutlineTracer tracer;
    ASSERT_TRUE(OutlineTracerGenerate(tracer, image.rgba.data(), image.width, image.height, 0.8f, 0, false, 0,
                                      1.0f, kOutlineSimplifyDecimate));
    ASSERT_EQ(tracer.contours.size(), 1u);
    const OutlineContour& contour = tracer.contours[0];
    EXPECT_LT(contour.points.size(), contour.tracedPoints.size());
    for (int y = 0; y < image.height; ++y)
    {
        for (int x = 0; x < image.width; ++x)
        {
            // Pixels are stored row by row in four bytes with alpha last, so pixel (2, 0) has its
            // alpha at byte 2 * 4 + 3 = 11.
            if (image.rgba[static_cast<size_t>(y * image.width + x) * 4 + 3] != 0)
            {
                EXPECT_TRUE(InsideOrOn(contour.points, x + 0.5f, y + 0.5f)) << x << "," << y;
            }
        }
    }
}

TEST(OutlineSimplification, SplitModeKeepsAtMostTargetTracedPointsInOrder)
{
    struct Case
    {
        float reduction;
        size_t maxPoints;
    };
    // The limits are for 32 points: a reduction of 0.75 leaves 32 * 0.25 = 8, and full reduction
    // is allowed 4 points, not 0.
    for (const Case& c : {Case{1.0f, 4}, Case{0.75f, 8}, Case{0.0f, 32}})
    {
        OutlineContour contour = Circle(32, 10.0f, 20.0f);
        SimplifyContour(contour, c.reduction, 0);
        EXPECT_LE(contour.points.size(), c.maxPoints);
        EXPECT_GE(contour.points.size(), 3u);
        // Every kept point is a traced point, in traced order.
        size_t next = 0;
        for (const OutlinePoint& p : contour.points)
        {
            // next only moves forward, so a point that was not traced, or is out of order, runs it
            // off the end and fails the assertion below.
            while (next < contour.tracedPoints.size() &&
                   (contour.tracedPoints[next].x != p.x || contour.tracedPoints[next].y != p.y))
                ++next;
            ASSERT_LT(next, contour.tracedPoints.size());
            // Step past the match so that one traced point cannot serve twice.
            ++next;
        }
    }
}

TEST(OutlineSimplification, RemoveCollinearPointsKeepsRectangleCorners)
{
    // Of twelve points the four where the outline turns remain. The return value is the number
    // left, not the number removed.
    OutlineContour rect = MakeContour(
        {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {6, 1}, {6, 2}, {6, 3}, {4, 3}, {2, 3}, {0, 3}, {0, 2}, {0, 1}});
    EXPECT_EQ(RemoveCollinearPoints(rect.points), 4u);
    const OutlineContour corners = MakeContour({{0, 0}, {6, 0}, {6, 3}, {0, 3}});
    ExpectSamePoints(rect.points, corners.points, 0);

    // A flat line and a pair of equal points both end with two points, not fewer.
    OutlineContour line = MakeContour({{0, 0}, {5, 0}, {10, 0}});
    EXPECT_EQ(RemoveCollinearPoints(line.points), 2u);
    OutlineContour pair = MakeContour({{0, 0}, {0, 0}});
    EXPECT_EQ(RemoveCollinearPoints(pair.points), 2u);
}

TEST(OutlineSimplification, RemovalThatWouldCrossTheContourIsRefused)
{
    // Point 5 is a reflex corner whose chord 4-6 (y = 5) is crossed by the edges 0-1 and 1-2.
    for (bool crossing : {true, false})
    {
        // With y = 6 the edges 0-1 and 1-2 pass y = 5 near x = 4.2 and 5.8, between the chord's
        // ends at 2 and 8. With y = 2 they stay below it.
        OutlineContour contour = MakeContour(
            {{0, 0}, {5, crossing ? 6.0f : 2.0f}, {10, 0}, {10, 10}, {8, 5}, {5, 9}, {2, 5}, {0, 10}});
        // Locking the other points makes point 5 the only candidate, so the crossing check alone
        // decides the outcome.
        for (OutlinePoint& p : contour.points)
            p.removalCost = kOutlineNotRemovable;
        contour.points[5].removalCost = 10.0f;
        contour.points[5].convexity = 1.0f;
        EXPECT_EQ(RemoveCheapestPoint(contour), !crossing);
        if (crossing)
        {
            EXPECT_EQ(contour.points.size(), 8u);
            // A refused point is locked, so the next call does not pick it again.
            EXPECT_EQ(contour.points[5].removalCost, kOutlineNotRemovable);
        }
        else
        {
            ASSERT_EQ(contour.points.size(), 7u);
            ASSERT_EQ(contour.dirtyIndices.size(), 2u);
            EXPECT_EQ(contour.dirtyIndices[0], 5);
            EXPECT_EQ(contour.dirtyIndices[1], 5);
            // The removed point's cost of 10 is carried over to the neighbour before it.
            EXPECT_FLOAT_EQ(contour.points[4].accumulatedCost, 10.0f);
        }
    }
}

TEST(OutlineSimplification, SegmentIntersectionSkipsSharedEndpoints)
{
    const OutlineContour square = MakeContour({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    OutlinePoint a, b;
    // Starts outside and crosses the edge x = 0 at y = 5; the next segment stays wholly inside.
    a.x = -5, a.y = 5, b.x = 5, b.y = 5;
    EXPECT_TRUE(SegmentIntersectsContour(square, a, b));
    a.x = 2, a.y = 2, b.x = 8, b.y = 8;
    EXPECT_FALSE(SegmentIntersectsContour(square, a, b));
    // A diagonal between two corners touches only edges that share its end points.
    EXPECT_FALSE(SegmentIntersectsContour(square, square.points[0], square.points[2]));
}

TEST(OutlineSimplification, ClippingRotatesInsideContourAndCutsOutsideOne)
{
    OutlineContour inside = WithImage(MakeContour({{1, 1}, {5, 1}, {8, 2}, {8, 8}, {4, 9}, {1, 6}}), 10, 10);
    const OutlineContour original = inside;
    ClipContourToBounds(inside);
    // Nothing is cut, yet the start moves: the result begins at original point 4, (4, 9). Indices
    // taken before clipping are therefore stale.
    ExpectSamePoints(inside.points, original.points, 4);

    OutlineContour outside = MakeContour({{-2, -2}, {6, -2}, {6, 6}, {-2, 6}});
    // These bounds are smaller than the contour, which spans -2 to 6, so the surviving points must
    // be the corners of the bounds.
    outside.minX = 0, outside.minY = 0, outside.maxX = 4, outside.maxY = 4;
    ClipContourToBounds(outside);
    ASSERT_EQ(outside.points.size(), 4u);
    for (const OutlinePoint& p : outside.points)
    {
        EXPECT_TRUE(p.x == 0.0f || p.x == 4.0f);
        EXPECT_TRUE(p.y == 0.0f || p.y == 4.0f);
    }
}

TEST(OutlineSimplification, DegenerateContoursAreLeftDefined)
{
    const float nan = std::nanf("");
    for (OutlineContour contour :
         {MakeContour({}), MakeContour({{1, 1}}), MakeContour({{1, 1}, {1, 1}, {1, 1}}),
          MakeContour({{nan, 0}, {1, nan}, {2, 2}, {3, 3}, {INFINITY, 1}, {0, 0}})})
    {
        OutlineContourSetImageSize(contour, 4, 4);
        for (int mode : {0, kOutlineSimplifyDecimate})
        {
            // SimplifyContour changes its argument, so each mode gets a fresh copy. No particular
            // shape is expected, just a bounded number of points.
            OutlineContour copy = contour;
            SimplifyContour(copy, 0.5f, mode);
            EXPECT_LE(copy.points.size(), contour.points.size() + 8);
        }
    }
}

TEST(OutlineSimplification, CopyWithoutCollinearPointsChecksTheIndex)
{
    OutlineContourList list;
    list.push_back(MakeContour({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}));
    OutlineContour out;
    ASSERT_TRUE(CopyContourWithoutCollinearPoints(out, list, 0));
    // (1, 0) lies on a straight run and goes, while the traced points keep all five. Index 1 below
    // is one past the end of the list.
    EXPECT_EQ(out.points.size(), 4u);
    EXPECT_EQ(out.tracedPoints.size(), 5u);
    LogCapture capture;
    EXPECT_FALSE(CopyContourWithoutCollinearPoints(out, list, 1));
    EXPECT_TRUE(capture.Contains("out of range"));
}

TEST(OutlineSimplification, FullDecimationStopsAtFivePoints)
{
    // A hole (negative orientation) is not clipped afterwards, so the decimation's own floor shows.
    OutlineContour circle = Circle(32, 10.0f, 20.0f);
    OutlineContour hole;
    hole.sign = kOutlineSignHole;
    // Copying from last to first reverses the orientation to match the hole sign. The test in i--
    // > 0 runs before the decrement, so the indices go from 31 down to 0.
    for (size_t i = circle.points.size(); i-- > 0;)
        hole.points.push_back(circle.points[i]);
    OutlineContourSetImageSize(hole, 40, 40);
    hole.tracedPoints = hole.points;
    SimplifyContour(hole, 1.0f, kOutlineSimplifyDecimate);
    EXPECT_EQ(hole.points.size(), 5u);
}
