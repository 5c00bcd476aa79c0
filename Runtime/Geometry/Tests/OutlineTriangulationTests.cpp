/*
 * Exercises the conversion of closed outline contours into a triangle list with 16-bit indices,
 * using contours written by hand and contours traced from small text images. Results are judged by
 * properties that do not depend on how the polygon is cut up: index validity, vertex and index
 * counts, and total area. Several tests put junk into the output arrays first, which separates
 * outputs that were replaced, cleared or left alone. A last test runs the same input on several
 * threads and compares the bytes with a result made beforehand on one thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Geometry/OutlineTracing.h"
#include "Runtime/Geometry/OutlineTriangulation.h"
#include "Runtime/Geometry/Tests/OutlineTestImages.h"
#include "Tests/LogCapture.h"

namespace
{
// A 10 by 10 square around a 4 by 4 hole: eight corners and an area of 100 - 16 = 84. The ring,
// vertex limit and threading tests rely on these numbers.
OutlineContourList SquareWithHole()
{
    OutlineContourList contours;
    contours.push_back(MakeContour({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    // Holes run the other way round.
    contours.push_back(MakeContour({{3, 3}, {3, 7}, {7, 7}, {7, 3}}, kOutlineSignHole));
    return contours;
}

// The two output arrays of one call. Each run of three indices is one triangle.
struct Mesh
{
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
};

// Half the length of the cross product of two edges. The absolute value discards the winding, so
// no check built on this notices a flipped triangle.
double TriangleArea(const Mesh& mesh, size_t t)
{
    const Vector2f& a = mesh.vertices[mesh.indices[t * 3]];
    const Vector2f& b = mesh.vertices[mesh.indices[t * 3 + 1]];
    const Vector2f& c = mesh.vertices[mesh.indices[t * 3 + 2]];
    return 0.5 * std::fabs(static_cast<double>(b.x - a.x) * (c.y - a.y) -
                           static_cast<double>(c.x - a.x) * (b.y - a.y));
}

// Areas are added unsigned, so overlapping triangles make the sum too large instead of cancelling
// out.
double MeshArea(const Mesh& mesh)
{
    double area = 0.0;
    for (size_t t = 0; t < mesh.indices.size() / 3; ++t)
        area += TriangleArea(mesh, t);
    return area;
}

// Called before the area is measured where possible, because TriangleArea indexes the vertices
// without a bounds check. EXPECT only records a failure and lets the test go on.
void ExpectValidIndices(const Mesh& mesh)
{
    EXPECT_EQ(mesh.indices.size() % 3, 0u);
    for (uint16_t i : mesh.indices)
        EXPECT_LT(i, mesh.vertices.size());
}

// Leaves one vertex and an index, 7, that does not refer to it. If a call appended to its outputs
// instead of replacing them, the sizes and ExpectValidIndices would show it.
void Prefill(Mesh& mesh)
{
    mesh.vertices.push_back(Vector2f(42.0f, 43.0f));
    mesh.indices.push_back(7);
}
} // namespace

TEST(OutlineTriangulation, EmptyContourListLeavesOutputsUntouched)
{
    Mesh mesh;
    Prefill(mesh);
    // No contours counts as success, and the outputs keep their old contents; failed calls, by
    // contrast, empty them.
    EXPECT_TRUE(TriangulateOutline(OutlineContourList(), mesh.vertices, mesh.indices, false));
    ASSERT_EQ(mesh.vertices.size(), 1u);
    EXPECT_EQ(mesh.vertices[0].x, 42.0f);
    ASSERT_EQ(mesh.indices.size(), 1u);
    EXPECT_EQ(mesh.indices[0], 7);
}

TEST(OutlineTriangulation, SquareGivesTwoTriangles)
{
    OutlineContourList contours;
    // The collinear mid-edge point is dropped before tessellation.
    contours.push_back(MakeContour({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}));
    Mesh mesh;
    Prefill(mesh);
    ASSERT_TRUE(TriangulateOutline(contours, mesh.vertices, mesh.indices, false));
    // Five points went in and one vertex was already there, so 4 shows both that (5, 0) was
    // dropped and that the prefilled vertex was replaced.
    EXPECT_EQ(mesh.vertices.size(), 4u);
    EXPECT_EQ(mesh.indices.size(), 6u);
    ExpectValidIndices(mesh);
    EXPECT_NEAR(MeshArea(mesh), 100.0, 1e-4);
}

TEST(OutlineTriangulation, SquareWithHoleGivesRingWithoutTrianglesInTheHole)
{
    Mesh mesh;
    ASSERT_TRUE(TriangulateOutline(SquareWithHole(), mesh.vertices, mesh.indices, false));
    EXPECT_EQ(mesh.vertices.size(), 8u);
    // A polygon with n corners and h holes splits into n + 2h - 2 triangles, here 8 + 2 - 2 = 8.
    EXPECT_EQ(mesh.indices.size(), 8u * 3u);
    ExpectValidIndices(mesh);
    EXPECT_NEAR(MeshArea(mesh), 100.0 - 16.0, 1e-4);
    for (size_t t = 0; t < mesh.indices.size() / 3; ++t)
    {
        // Slivers of zero area would not disturb the total area, so each triangle is checked by
        // itself.
        EXPECT_GT(TriangleArea(mesh, t), 0.0);
        // The centroid lies strictly inside its triangle, so a triangle that fills part of the
        // hole has its centroid within 3 to 7 on both axes.
        float cx = 0, cy = 0;
        for (int k = 0; k < 3; ++k)
        {
            cx += mesh.vertices[mesh.indices[t * 3 + k]].x / 3.0f;
            cy += mesh.vertices[mesh.indices[t * 3 + k]].y / 3.0f;
        }
        EXPECT_FALSE(cx > 3 && cx < 7 && cy > 3 && cy < 7) << "triangle " << t << " lies in the hole";
    }
}

TEST(OutlineTriangulation, NearbyVerticesAreMerged)
{
    // Two squares sharing an edge, the second's copy of it 5e-6 to the right.
    OutlineContourList contours;
    contours.push_back(MakeContour({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    const float x = 10.000005f;
    // Floats near 10 are about 1e-6 apart, so x is a distinct value. If it rounded to 10 the test
    // would only cover exact duplicates.
    ASSERT_NE(x, 10.0f);
    contours.push_back(MakeContour({{x, 0}, {20, 0}, {20, 10}, {x, 10}}));
    Mesh mesh;
    ASSERT_TRUE(TriangulateOutline(contours, mesh.vertices, mesh.indices, false));
    // Two squares have eight corners, and the two pairs on the shared edge collapse: 8 - 2 = 6.
    EXPECT_EQ(mesh.vertices.size(), 6u);
    ExpectValidIndices(mesh);
    // Merging may shift an edge of length 10 by 5e-6, which changes the area by about 5e-5, hence
    // a wider tolerance than in the other tests.
    EXPECT_NEAR(MeshArea(mesh), 200.0, 1e-3);
}

TEST(OutlineTriangulation, RoundedVerticesAreWholeNumbers)
{
    OutlineContourList contours;
    contours.push_back(MakeContour({{0.4f, 0.3f}, {9.6f, 0.2f}, {9.7f, 9.8f}, {0.2f, 10.4f}}));
    Mesh mesh;
    ASSERT_TRUE(TriangulateOutline(contours, mesh.vertices, mesh.indices, true));
    ASSERT_EQ(mesh.vertices.size(), 4u);
    for (const Vector2f& v : mesh.vertices)
    {
        // Exact comparison is intended: with rounding on, 0.4 becomes 0 and both 9.6 and 10.4
        // become 10, with no residue.
        EXPECT_TRUE(v.x == 0.0f || v.x == 10.0f) << v.x;
        EXPECT_TRUE(v.y == 0.0f || v.y == 10.0f) << v.y;
    }
}

TEST(OutlineTriangulation, MeshOverTheVertexLimitFailsWithEmptyOutputs)
{
    // The mesh needs eight vertices. A limit of 4 has room for the outer square alone, and 7 is
    // one short; the call after the loop shows that a limit of exactly 8 is enough.
    for (size_t limit : {size_t(4), size_t(7)})
    {
        LogCapture capture;
        Mesh mesh;
        Prefill(mesh);
        EXPECT_FALSE(
            TriangulateOutlineWithVertexLimit(SquareWithHole(), mesh.vertices, mesh.indices, false, limit));
        // A failed call must not leave the prefilled data or a partial mesh behind.
        EXPECT_TRUE(mesh.vertices.empty());
        EXPECT_TRUE(mesh.indices.empty());
        EXPECT_TRUE(capture.Contains("16-bit"));
    }
    Mesh mesh;
    EXPECT_TRUE(TriangulateOutlineWithVertexLimit(SquareWithHole(), mesh.vertices, mesh.indices, false, 8));
    EXPECT_EQ(mesh.vertices.size(), 8u);
}

TEST(OutlineTriangulation, NonFiniteAndHugeCoordinatesAreRefused)
{
    // The last two values are finite but too large. Together with the 1e6 square accepted below,
    // they place the bound somewhere between 1e6 and 1e20.
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY, 1e30f, -1e20f};
    for (float v : bad)
    {
        OutlineContourList contours;
        contours.push_back(MakeContour({{0, 0}, {10, 0}, {v, 10}, {0, 10}}));
        LogCapture capture;
        Mesh mesh;
        Prefill(mesh);
        EXPECT_FALSE(TriangulateOutline(contours, mesh.vertices, mesh.indices, false)) << v;
        EXPECT_TRUE(mesh.vertices.empty());
        EXPECT_TRUE(mesh.indices.empty());
        EXPECT_TRUE(capture.Contains("not finite or exceeds"));
    }
    OutlineContourList large;
    large.push_back(MakeContour({{0, 0}, {1e6f, 0}, {1e6f, 1e6f}, {0, 1e6f}}));
    Mesh mesh;
    EXPECT_TRUE(TriangulateOutline(large, mesh.vertices, mesh.indices, false));
    EXPECT_EQ(mesh.indices.size(), 6u);
}

TEST(OutlineTriangulation, DegenerateContoursGiveNoTriangles)
{
    // No points, one point, three points on a line and four equal points: none encloses an area.
    // They are skipped without an error, so the call still succeeds.
    OutlineContourList contours;
    contours.push_back(MakeContour({}));
    contours.push_back(MakeContour({{1, 1}}));
    contours.push_back(MakeContour({{0, 0}, {5, 0}, {10, 0}}));
    contours.push_back(MakeContour({{2, 2}, {2, 2}, {2, 2}, {2, 2}}));
    Mesh mesh;
    EXPECT_TRUE(TriangulateOutline(contours, mesh.vertices, mesh.indices, false));
    EXPECT_TRUE(mesh.indices.empty());
    EXPECT_TRUE(mesh.vertices.empty());
}

TEST(OutlineTriangulation, TracedRingTriangulatesToItsArea)
{
    const TestImage image = MakeTestImage(
        {"########", "########", "##....##", "##....##", "##....##", "##....##", "########", "########"});
    OutlineTracer tracer;
    ASSERT_TRUE(OutlineTracerGenerate(tracer, image.rgba.data(), image.width, image.height, 0.0f, 0, true, 0,
                                      0.0f, 0));
    // The outer border and the hole must arrive as separate contours, otherwise nothing would be
    // subtracted from the 64 below.
    ASSERT_EQ(tracer.contours.size(), 2u);
    Mesh mesh;
    ASSERT_TRUE(TriangulateOutline(tracer.contours, mesh.vertices, mesh.indices, true));
    ExpectValidIndices(mesh);
    EXPECT_NEAR(MeshArea(mesh), 64.0 - 4.0, 1e-4);
}

TEST(OutlineTriangulation, DecimatedSpriteOutlineCoversEveryOpaquePixel)
{
    const TestImage image = MakeTestImage({"..####......", ".######.....", "########....", "#########...",
                                           ".##########.", "..######..##", "...###....##"});
    OutlineTracer tracer;
    ASSERT_TRUE(OutlineTracerGenerate(tracer, image.rgba.data(), image.width, image.height, -1.0f, 0, true, 1,
                                      1.0f, 1));
    ASSERT_FALSE(tracer.contours.empty());
    Mesh mesh;
    ASSERT_TRUE(TriangulateOutline(tracer.contours, mesh.vertices, mesh.indices, true));
    ExpectValidIndices(mesh);
    // Counts pixels whose alpha, the fourth byte of each, is not zero. A pixel is one unit of
    // area, so a mesh covering all of them cannot have a smaller area than this count, nor should
    // it exceed the image rectangle.
    int opaque = 0;
    for (size_t i = 3; i < image.rgba.size(); i += 4)
        opaque += image.rgba[i] != 0;
    EXPECT_GE(MeshArea(mesh), opaque);
    EXPECT_LE(MeshArea(mesh), static_cast<double>(image.width * image.height));
}

TEST(OutlineTriangulation, ConcurrentCallsGiveIdenticalMeshes)
{
    Mesh reference;
    ASSERT_TRUE(TriangulateOutline(SquareWithHole(), reference.vertices, reference.indices, false));
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    // Worker threads only count mismatches; the one assertion on the total runs on the main thread
    // after the joins.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&]
            {
                // Each thread has its own contours and meshes. The reference is shared but only
                // read, so any difference would have to come from state inside the triangulation.
                const OutlineContourList contours = SquareWithHole();
                for (int r = 0; r < kRounds; ++r)
                {
                    Mesh mesh;
                    // The index counts are compared first, so the memcmp of the indices stays
                    // within both arrays. The factors 2 and 8 are the byte sizes of a uint16_t and
                    // of a Vector2f with two floats.
                    if (!TriangulateOutline(contours, mesh.vertices, mesh.indices, false) ||
                        mesh.indices.size() != reference.indices.size() ||
                        std::memcmp(mesh.indices.data(), reference.indices.data(), mesh.indices.size() * 2) !=
                            0 ||
                        std::memcmp(mesh.vertices.data(), reference.vertices.data(),
                                    mesh.vertices.size() * 8) != 0)
                        mismatches.fetch_add(1);
                }
            });
    }
    // The lambdas hold references to locals of this test, so every thread has to finish before
    // those go out of scope.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
}
