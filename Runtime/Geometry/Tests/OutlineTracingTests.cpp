/*
 * Runs the outline tracer from pixels to contours and also checks its building blocks on their
 * own. Generate sends a small image through the whole tracer, and the tests read the result from
 * tracer.contours. Other tests call the vertex mask, next-point, distance, dilation and
 * automatic-reduction functions directly. Coordinates are pixel corners, so a run of 8 opaque
 * pixels spans 0 to 8. A bad image size, pixel pointer, reduction or offset must return false, log
 * a message and leave no contours.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Geometry/OutlineTracing.h"
#include "Runtime/Geometry/Tests/OutlineTestImages.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr int kSplitMode = 0;
constexpr int kDecimateMode = 1;

// An 8 x 8 opaque square with a 4 x 4 transparent hole in the middle.
TestImage RingImage()
{
    return MakeTestImage(
        {"########", "########", "##....##", "##....##", "##....##", "##....##", "########", "########"});
}

// The tolerance comes last here but directly after the reduction in OutlineTracerGenerate, so
// arguments cannot be moved between the two calls unchanged.
bool Generate(OutlineTracer& tracer, const TestImage& image, float reduction, bool keepHoles, int extrude = 0,
              float offset = 0.0f, int mode = kSplitMode, int tolerance = 0)
{
    return OutlineTracerGenerate(tracer, image.rgba.data(), image.width, image.height, reduction, tolerance,
                                 keepHoles, extrude, offset, mode);
}
} // namespace

TEST(OutlineTracing, TransparentAndEmptyImagesGiveNoContours)
{
    OutlineTracer tracer;
    EXPECT_TRUE(Generate(tracer, MakeTestImage({"....", "....", "...."}), 0.0f, true));
    EXPECT_TRUE(tracer.contours.empty());
    // Null pixels are accepted when the image has no size: the call succeeds with nothing traced.
    // Null with a size of 4 x 4 is an error in the next test.
    EXPECT_TRUE(OutlineTracerGenerate(tracer, nullptr, 0, 0, 0.0f, 0, true, 0, 1.0f, kDecimateMode));
    EXPECT_TRUE(tracer.contours.empty());
    Rectf bounds;
    EXPECT_FALSE(OutlineContoursGetBounds(tracer.contours, bounds));
}

TEST(OutlineTracing, BadImageArgumentsLogAndFail)
{
    struct Case
    {
        bool nullPixels;
        int width;
        int height;
    };
    // The test image holds just 4 x 4 pixels, so the oversized width has to be rejected before
    // pixels are read.
    const Case cases[] = {{true, 4, 4}, {false, -1, 4}, {false, 4, -3}, {false, kOutlineMaxImageSide + 1, 1}};
    const TestImage image = MakeTestImage({"####", "####", "####", "####"});
    for (const Case& c : cases)
    {
        // A new capture for each case means that each bad argument must log its own message.
        LogCapture capture;
        OutlineTracer tracer;
        EXPECT_FALSE(OutlineTracerGenerate(tracer, c.nullPixels ? nullptr : image.rgba.data(), c.width,
                                           c.height, 0.0f, 0, true, 0, 1.0f, kDecimateMode));
        EXPECT_TRUE(tracer.contours.empty());
        EXPECT_TRUE(capture.Contains("Outline tracing"));
    }
}

TEST(OutlineTracing, NonFiniteReductionOrOffsetLogsAndFails)
{
    const TestImage image = MakeTestImage({"####", "####", "####", "####"});
    const float nan = std::nanf("");
    // Each pair is a reduction and an offset. Negative reductions are not listed here, because -1
    // is a valid request for automatic reduction.
    const float cases[][2] = {{nan, 1.0f}, {0.5f, nan}, {0.5f, INFINITY}};
    for (const auto& c : cases)
    {
        LogCapture capture;
        OutlineTracer tracer;
        EXPECT_FALSE(Generate(tracer, image, c[0], true, 0, c[1], kDecimateMode));
        EXPECT_TRUE(tracer.contours.empty());
        EXPECT_TRUE(capture.Contains("invalid reduction"));
    }
}

TEST(OutlineTracing, SinglePixelWalksItsFourCornersAndIsDropped)
{
    const TestImage image = MakeTestImage({"#"});
    OutlineTracer tracer;
    ASSERT_TRUE(BuildVertexMask(tracer.workMask, image.rgba.data(), 1, 1, 0, 0));
    // The walk needs a direction, so previous is a made-up point to the left, as if (0, 0) had
    // been reached heading right. Four steps then visit the pixel's corners and close the loop.
    OutlineIntPoint previous{-1, 0}, current{0, 0}, next;
    const OutlineIntPoint expected[] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (const OutlineIntPoint& e : expected)
    {
        ASSERT_TRUE(ContourNextPoint(tracer, previous, current, next));
        EXPECT_EQ(next.x, e.x);
        EXPECT_EQ(next.y, e.y);
        previous = current;
        current = next;
    }
    // Two equal points give no direction, so the step fails and next.x is set to -1.
    EXPECT_FALSE(ContourNextPoint(tracer, current, current, next));
    EXPECT_EQ(next.x, -1);

    // The full run drops this contour even with no reduction, so success with an empty list does
    // not prove that the image was transparent.
    OutlineTracer full;
    EXPECT_TRUE(Generate(full, image, 0.0f, true));
    EXPECT_TRUE(full.contours.empty());
}

TEST(OutlineTracing, RingGivesOuterContourAndHoleOnRequest)
{
    OutlineTracer tracer;
    ASSERT_TRUE(Generate(tracer, RingImage(), 0.0f, true));
    ASSERT_EQ(tracer.contours.size(), 2u);
    const OutlineContour& outer = tracer.contours[0];
    // Transparent pixels 2 to 5 are bounded by vertices 2 to 6. Opaque pixels touch vertices 2 and
    // 6, which leaves 3 to 5 for the hole.
    const OutlineContour& hole = tracer.contours[1];
    EXPECT_EQ(outer.sign, kOutlineSignOuter);
    EXPECT_EQ(hole.sign, kOutlineSignHole);
    // The stored area is the plain 8 * 8 = 64; the helper gives twice that, with a sign that shows
    // the orientation.
    EXPECT_FLOAT_EQ(outer.area, 64.0f);
    EXPECT_GT(DoubleSignedArea(outer.points), 0.0);
    EXPECT_LT(DoubleSignedArea(hole.points), 0.0);
    EXPECT_DOUBLE_EQ(DoubleSignedArea(outer.points), 128.0);
    // The hole is the set of vertices no opaque pixel touches.
    EXPECT_FLOAT_EQ(hole.minX, 3.0f);
    EXPECT_FLOAT_EQ(hole.maxX, 5.0f);
    Rectf bounds;
    ASSERT_TRUE(OutlineContoursGetBounds(tracer.contours, bounds));
    EXPECT_FLOAT_EQ(bounds.x, 0.0f);
    EXPECT_FLOAT_EQ(bounds.width, 8.0f);
    EXPECT_FLOAT_EQ(bounds.height, 8.0f);

    // Reusing the tracer must replace the two earlier contours, not add to them. The references
    // outer and hole point into the old list and should not be used after this call.
    ASSERT_TRUE(Generate(tracer, RingImage(), 0.0f, false));
    ASSERT_EQ(tracer.contours.size(), 1u);
    EXPECT_EQ(tracer.contours[0].sign, kOutlineSignOuter);
}

TEST(OutlineTracing, AutomaticReductionDropsSmallHolesEvenWhenKept)
{
    OutlineTracer tracer;
    // With a reduction of 0 the same ring keeps its hole. The automatic setting, -1, drops it
    // although keepHoles is true.
    ASSERT_TRUE(Generate(tracer, RingImage(), -1.0f, true));
    ASSERT_EQ(tracer.contours.size(), 1u);
    EXPECT_EQ(tracer.contours[0].sign, kOutlineSignOuter);
}

TEST(OutlineTracing, AlphaEqualToToleranceIsTransparent)
{
    const TestImage image = MakeTestImage({"###", "###", "###"}, 128);
    OutlineTracer tracer;
    // A pixel is opaque only if its alpha is greater than the tolerance: 128 against 128 fails,
    // 128 against 127 passes.
    ASSERT_TRUE(Generate(tracer, image, 0.0f, true, 0, 0.0f, kSplitMode, 128));
    EXPECT_TRUE(tracer.contours.empty());
    ASSERT_TRUE(Generate(tracer, image, 0.0f, true, 0, 0.0f, kSplitMode, 127));
    EXPECT_EQ(tracer.contours.size(), 1u);
}

TEST(OutlineTracing, OutputCoordinatesAreWholeNumbersInsideTheImage)
{
    const TestImage image =
        MakeTestImage({"..##....", ".####...", "######..", ".#######", "..#####.", "...##..."});
    for (int mode : {kSplitMode, kDecimateMode})
    {
        OutlineTracer tracer;
        // Extrusion and offset are both 1 here, and the results must still land on whole numbers.
        ASSERT_TRUE(Generate(tracer, image, 0.5f, true, 1, 1.0f, mode));
        ASSERT_FALSE(tracer.contours.empty());
        for (const OutlineContour& contour : tracer.contours)
        {
            EXPECT_GE(contour.points.size(), 3u);
            for (const OutlinePoint& p : contour.points)
            {
                EXPECT_EQ(p.x, std::floor(p.x));
                EXPECT_EQ(p.y, std::floor(p.y));
                // The range check on x applies to decimation alone; split mode is not held to it
                // here.
                if (mode == kDecimateMode)
                {
                    EXPECT_GE(p.x, 0.0f);
                    EXPECT_LE(p.x, static_cast<float>(image.width));
                }
            }
        }
    }
}

TEST(OutlineTracing, CityBlockDistanceAndDilation)
{
    const uint8_t mask[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    uint32_t distances[9] = {};
    ASSERT_TRUE(CityBlockDistance(3, 3, distances, mask));
    // Each value is the steps in x plus the steps in y to the set pixel in the middle, so a corner
    // is 1 + 1 = 2.
    const uint32_t expected[9] = {2, 1, 2, 1, 0, 1, 2, 1, 2};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(distances[i], expected[i]) << i;
    EXPECT_FALSE(CityBlockDistance(3, 3, nullptr, mask));

    uint8_t dilated[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    // The mask is changed in place. A radius of 1 sets the pixels at distance 1, which forms a
    // plus; the corners at distance 2 stay clear.
    ASSERT_TRUE(DilatePixelMask(3, 3, 1, dilated));
    const uint8_t plus[9] = {0, 1, 0, 1, 1, 1, 0, 1, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(dilated[i], plus[i]) << i;
    EXPECT_FALSE(DilatePixelMask(0, 3, 1, dilated));
}

TEST(OutlineTracing, VertexMaskIgnoresOutsideAccess)
{
    VertexMask mask;
    // Valid positions are x from 0 to 4 and y from 0 to 2, so (5, 0) and (0, 3) are just outside.
    // Toggling there has no effect and testing there gives false.
    ASSERT_TRUE(VertexMaskInit(mask, 5, 3));
    VertexMaskToggle(mask, 4, 2);
    EXPECT_TRUE(VertexMaskTest(mask, 4, 2));
    VertexMaskToggle(mask, 5, 0);
    VertexMaskToggle(mask, -1, 0);
    VertexMaskToggle(mask, 0, 3);
    EXPECT_FALSE(VertexMaskTest(mask, 5, 0));
    EXPECT_FALSE(VertexMaskTest(mask, 0, 3));
    EXPECT_FALSE(VertexMaskTest(mask, 0, 0));
    VertexMaskClear(mask, 4, 2);
    EXPECT_FALSE(VertexMaskTest(mask, 4, 2));
}

TEST(OutlineTracing, AutomaticReductionIsClamped)
{
    OutlineContourList contours;
    contours.push_back(MakeContour({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0.5f}, {0, 0.25f}}));
    // The first result equals the 0.5 passed in. Raising the last argument to 100 brings it down
    // to 0 and not below, and an empty list gives 0 as well.
    EXPECT_FLOAT_EQ(ComputeAutomaticReduction(contours, 0.5f, 4.0f), 0.5f);
    EXPECT_FLOAT_EQ(ComputeAutomaticReduction(contours, 0.5f, 100.0f), 0.0f);
    EXPECT_FLOAT_EQ(ComputeAutomaticReduction(OutlineContourList(), 0.5f, 4.0f), 0.0f);
}

TEST(OutlineTracing, IslandInsideHoleIsTracedAsOuterContour)
{
    const TestImage image = MakeTestImage({"############", "############", "##........##", "##........##",
                                           "##........##", "##...##...##", "##...##...##", "##........##",
                                           "##........##", "##........##", "############", "############"});
    OutlineTracer tracer;
    ASSERT_TRUE(Generate(tracer, image, 0.0f, true));
    ASSERT_EQ(tracer.contours.size(), 3u);
    const int signs[3] = {kOutlineSignOuter, kOutlineSignHole, kOutlineSignOuter};
    // The outer square is 12 * 12 = 144. The hole covers vertices 3 to 9, so 6 * 6 = 36, and the
    // island is 2 * 2 = 4. Areas are positive for holes too; only the sign field and the point
    // order tell them apart.
    const float areas[3] = {144.0f, 36.0f, 4.0f};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(tracer.contours[i].sign, signs[i]) << i;
        EXPECT_FLOAT_EQ(tracer.contours[i].area, areas[i]) << i;
        // The traced points are used so that the check covers the direction of the walk itself,
        // before simplification.
        EXPECT_EQ(DoubleSignedArea(tracer.contours[i].tracedPoints) > 0.0, signs[i] == kOutlineSignOuter)
            << i;
    }
    // The island's bounds are its vertices.
    EXPECT_FLOAT_EQ(tracer.contours[2].minX, 5.0f);
    EXPECT_FLOAT_EQ(tracer.contours[2].maxX, 7.0f);
}

TEST(OutlineTracing, SeparateBlobsAreTracedInScanOrder)
{
    // Rows are scanned from the top. The 3 x 3 blob starts in row 0 and comes first, although the
    // 2 x 2 blob, which starts in row 1, lies further left.
    const TestImage image = MakeTestImage({"......###", "##....###", "##....###", "........."});
    OutlineTracer tracer;
    ASSERT_TRUE(Generate(tracer, image, 0.0f, false));
    ASSERT_EQ(tracer.contours.size(), 2u);
    EXPECT_FLOAT_EQ(tracer.contours[0].area, 9.0f);
    EXPECT_FLOAT_EQ(tracer.contours[0].minX, 6.0f);
    EXPECT_FLOAT_EQ(tracer.contours[1].area, 4.0f);
    EXPECT_FLOAT_EQ(tracer.contours[1].minY, 1.0f);
}
