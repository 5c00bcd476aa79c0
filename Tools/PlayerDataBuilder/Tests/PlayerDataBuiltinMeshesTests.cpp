/*
 * Checks the meshes that BuildBuiltinMesh makes by name, through their geometry and not against
 * stored vertex lists. Each test builds into a DescribedMesh and measures the result: the light
 * volumes, the pyramid and the cube pass a shared check for a closed surface, and their face
 * planes are then compared with the shape they have to hold. The quad is an open sheet, so it is
 * tested vertex by vertex instead. The triangles are read from submesh 0, three indices at a time.
 */
#include "Tools/PlayerDataBuilder/PlayerDataBuiltinMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace
{
using Point = std::array<float, 3>;

Point Sub(const Point& a, const Point& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Point Cross(const Point& a, const Point& b)
{
    // For a triangle a, b, c the product of b - a and c - a is perpendicular to it, twice its area
    // long, and zero when the corners lie on one line. Swapping two corners flips its sign, which
    // is how the tests see the winding.
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const Point& a, const Point& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Closed and consistently wound: every directed edge once, and its reverse once.
void ExpectClosed(const DescribedMesh& mesh, const char* name)
{
    ASSERT_EQ(mesh.subMeshes.size(), 1u) << name;
    const std::vector<uint32_t>& indices = mesh.subMeshes[0].indices;
    ASSERT_EQ(indices.size() % 3, 0u) << name;
    // Positions, not indices: the cube's faces have vertices of their own.
    std::map<std::pair<Point, Point>, int> edges;
    for (size_t t = 0; t < indices.size(); t += 3)
        for (int k = 0; k < 3; ++k)
        {
            ASSERT_LT(indices[t + k], mesh.vertices.size()) << name;
            // Each triangle adds its edges 0-1, 1-2 and 2-0. Neighbours wound alike walk their
            // shared edge in opposite directions, so a flipped triangle shows up as a count of 2
            // and a hole as a missing reverse.
            ++edges[{mesh.vertices[indices[t + k]], mesh.vertices[indices[t + (k + 1) % 3]]}];
        }
    for (const auto& [edge, count] : edges)
    {
        EXPECT_EQ(count, 1) << name << ": an edge used twice in one direction";
        const auto reverse = edges.find({edge.second, edge.first});
        EXPECT_TRUE(reverse != edges.end() && reverse->second == 1) << name << ": an open edge";
    }
}

// Every face's plane at least `distance` from `inside`, its normal pointing away from it.
void ExpectFacesOutside(const DescribedMesh& mesh, const Point& inside, float distance, const char* name)
{
    const std::vector<uint32_t>& indices = mesh.subMeshes[0].indices;
    for (size_t t = 0; t < indices.size(); t += 3)
    {
        const Point& a = mesh.vertices[indices[t]];
        Point n = Cross(Sub(mesh.vertices[indices[t + 1]], a), Sub(mesh.vertices[indices[t + 2]], a));
        const float length = std::sqrt(Dot(n, n));
        ASSERT_GT(length, 0.0f) << name << ": a degenerate triangle";
        n = {n[0] / length, n[1] / length, n[2] / length};
        // This is the signed distance from the point to the triangle's plane, which is why n is
        // brought to length 1 first. A triangle facing inwards gives a negative value and fails as
        // well.
        EXPECT_GE(Dot(n, Sub(a, inside)), distance) << name << " triangle " << t / 3;
    }
}

TEST(PlayerDataBuiltinMeshes, PointLightVolumesAreClosedAndHoldTheUnitSphere)
{
    struct Case
    {
        const char* name;
        size_t triangles;
    };
    const Case cases[] = {{"icosahedron.fbx", 20}, {"icosphere.fbx", 320}};
    for (const Case& c : cases)
    {
        DescribedMesh mesh;
        ASSERT_TRUE(BuildBuiltinMesh(c.name, mesh)) << c.name;
        EXPECT_EQ(mesh.subMeshes[0].indices.size(), c.triangles * 3) << c.name;
        ExpectClosed(mesh, c.name);
        ExpectFacesOutside(mesh, {0, 0, 0}, 1.0f, c.name);
        // Not much larger than it needs to be: the vertices stay within a few percent past 1 of the
        // inscribed sphere's circumscribed shell.
        float farthest = 0.0f;
        for (const Point& p : mesh.vertices)
            farthest = std::max(farthest, std::sqrt(Dot(p, p)));
        // An icosahedron around a unit sphere has its corners about 1.258 from the centre, just
        // under 1.26. With 320 faces the surface follows the sphere more closely, hence the
        // tighter 1.03.
        EXPECT_LT(farthest, c.triangles == 20 ? 1.26f : 1.03f) << c.name;
        EXPECT_EQ(mesh.normals.size(), mesh.vertices.size()) << c.name;
    }
}

TEST(PlayerDataBuiltinMeshes, ThePyramidHoldsTheSpotCone)
{
    DescribedMesh mesh;
    ASSERT_TRUE(BuildBuiltinMesh("pyramid.fbx", mesh));
    ExpectClosed(mesh, "pyramid");
    // The cone of cotangent 1 to z = 1: its rim, the circle of radius 1 at z = 1, lies inside.
    const std::vector<uint32_t>& indices = mesh.subMeshes[0].indices;
    for (int step = 0; step < 16; ++step)
    {
        const float angle = float(step) * 3.14159265f / 8.0f;
        // The 0.999 keeps the points just off a face that touches the rim, so rounding can't push
        // them out. Sixteen steps of pi/8 go once round; step 4 gives about (0, 0.999, 0.999).
        const Point rim = {0.999f * std::cos(angle), 0.999f * std::sin(angle), 0.999f};
        for (size_t t = 0; t < indices.size(); t += 3)
        {
            const Point& a = mesh.vertices[indices[t]];
            const Point n =
                Cross(Sub(mesh.vertices[indices[t + 1]], a), Sub(mesh.vertices[indices[t + 2]], a));
            EXPECT_LE(Dot(n, Sub(rim, a)), 0.0f) << "rim point " << step << " outside triangle " << t / 3;
        }
    }
}

TEST(PlayerDataBuiltinMeshes, TheCubeIsTheUnitCubeWithFaceNormals)
{
    DescribedMesh mesh;
    ASSERT_TRUE(BuildBuiltinMesh("Cube.fbx", mesh));
    ExpectClosed(mesh, "Cube");
    // The 1e-6 leaves room for rounding in the plane distance, which is exactly 0.5 on paper.
    ExpectFacesOutside(mesh, {0, 0, 0}, 0.5f - 1e-6f, "Cube");
    EXPECT_EQ(mesh.vertices.size(), 24u);
    ASSERT_EQ(mesh.normals.size(), 24u);
    ASSERT_EQ(mesh.uv[0].size(), 24u);
    for (size_t i = 0; i < mesh.vertices.size(); ++i)
    {
        for (float coordinate : mesh.vertices[i])
            EXPECT_EQ(std::fabs(coordinate), 0.5f) << i;
        // The normal is the axis the vertex's face lies on.
        EXPECT_FLOAT_EQ(Dot(mesh.normals[i], mesh.vertices[i]), 0.5f) << i;
    }
}

TEST(PlayerDataBuiltinMeshes, TheQuadIsTheUnitSquareFacingMinusZ)
{
    DescribedMesh mesh;
    ASSERT_TRUE(BuildBuiltinMesh("Quad.fbx", mesh));
    ASSERT_EQ(mesh.vertices.size(), 4u);
    ASSERT_EQ(mesh.subMeshes[0].indices.size(), 6u);
    ASSERT_EQ(mesh.uv[0].size(), 4u);
    ASSERT_EQ(mesh.normals.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(std::fabs(mesh.vertices[i][0]), 0.5f) << i;
        EXPECT_EQ(std::fabs(mesh.vertices[i][1]), 0.5f) << i;
        EXPECT_EQ(mesh.vertices[i][2], 0.0f) << i;
        // The texture runs from 0 at -0.5 to 1 at +0.5 on both axes.
        EXPECT_EQ(mesh.uv[0][i][0], mesh.vertices[i][0] + 0.5f) << i;
        EXPECT_EQ(mesh.uv[0][i][1], mesh.vertices[i][1] + 0.5f) << i;
        EXPECT_EQ(mesh.normals[i][2], -1.0f) << i;
    }
    // Both triangles face -z and together cover the square once.
    const std::vector<uint32_t>& indices = mesh.subMeshes[0].indices;
    for (size_t t = 0; t < 6; t += 3)
    {
        const Point& a = mesh.vertices[indices[t]];
        const Point& b = mesh.vertices[indices[t + 1]];
        const Point& c = mesh.vertices[indices[t + 2]];
        const Point n = Cross(Sub(b, a), Sub(c, a));
        // Half a unit square has area 0.5, so its product has length 1. Two such triangles add up
        // to the full square.
        EXPECT_FLOAT_EQ(n[2], -1.0f) << "triangle " << t / 3;
    }
}

TEST(PlayerDataBuiltinMeshes, OnlyTheListedNamesAreBuiltIn)
{
    DescribedMesh mesh;
    EXPECT_FALSE(BuildBuiltinMesh("Sphere.fbx", mesh));
    EXPECT_FALSE(BuildBuiltinMesh("", mesh));
    // Walks the table itself, so a name listed there without a mesh behind it fails here.
    for (const PlayerDataBuiltinMesh& builtin : kPlayerDataBuiltinMeshes)
        EXPECT_TRUE(BuildBuiltinMesh(builtin.resourceName, mesh)) << builtin.resourceName;
}
} // namespace
