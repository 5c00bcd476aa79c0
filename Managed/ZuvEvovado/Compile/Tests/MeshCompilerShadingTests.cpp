// The mesh compiler's shading routines: face normals (first triangle or best-fit plane), per-vertex
// normals and their smoothing against plain double-precision sums, tangents against an independent
// per-triangle accumulation in double, degenerate UV triangles adding nothing, and bad indexes
// refused before anything is written.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/ZuvEvovado/Compile/MeshCompiler.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Vertices/Tests/MeshArraysTestSupport.h"
#include "Runtime/Logging/LogTypes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Mesh;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;
using ZuvEvovado::GroupArray;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshCompiler;
using ZuvEvovado::MeshFace;
using ZuvEvovado::SharedVertexGroup;
using zuvevovadotests::ArrayOf;
using zuvevovadotests::RaisedClass;
using zuvevovadotests::VectorOf;

using MeshCompilerShadingTest = EngineTest;

struct D3
{
    double x = 0, y = 0, z = 0;
};
D3 Of(Vector3 v)
{
    return {v.x, v.y, v.z};
}
D3 Sub(D3 a, D3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 Add(D3 a, D3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
D3 Scale(D3 a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(D3 a, D3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 Cross(D3 a, D3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
D3 Unit(D3 a)
{
    const double length = std::sqrt(Dot(a, a));
    return length > 1e-12 ? Scale(a, 1 / length) : D3{};
}

::testing::AssertionResult Near(Vector3 actual, D3 expected, double tolerance)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
           << expected.y << ", " << expected.z << ")";
}

MeshFace FaceOf(IndexList indexes, std::int32_t smoothGroup = 0)
{
    MeshFace face(std::make_shared<IndexList>(std::move(indexes)));
    face.SetSmoothGroup(smoothGroup);
    return face;
}

Mesh* NewMesh()
{
    auto* mesh = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
    mesh->Construct();
    return mesh;
}

TEST_F(MeshCompilerShadingTest, FaceNormalIsTheFirstTriangleBelowEightIndexesElseTheAgreeingBestPlane)
{
    // A bent quad (its second triangle leaves the plane), then faces of 9 and 12 indexes over a
    // hexagon in a tilted plane.
    const std::vector<Vector3> p = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 3}};
    MeshFace quad = FaceOf({0, 1, 2, 0, 2, 3});
    EXPECT_TRUE(Near(MeshCompiler::FaceNormal(p, quad), D3{0, 0, 1}, 1e-6));

    const D3 axisU = Unit(D3{1, 0, 1});
    const D3 axisV = D3{0, 1, 0};
    std::vector<Vector3> hexagon;
    for (int k = 0; k < 6; ++k)
    {
        const double a = k * 3.14159265358979 / 3;
        const D3 q = Add(Scale(axisU, 2 * std::cos(a)), Scale(axisV, 2 * std::sin(a)));
        hexagon.push_back({static_cast<float>(q.x + 5), static_cast<float>(q.y), static_cast<float>(q.z)});
    }
    const D3 planeNormal = Unit(Cross(axisU, axisV)); // (-1, 0, 1) / sqrt 2
    const struct
    {
        IndexList indexes;
        double sign;
    } cases[] = {
        {{0, 1, 2, 0, 2, 3, 0, 3, 4}, 1},          // 9 indexes, counter-clockwise
        {{0, 2, 1, 0, 3, 2, 0, 4, 3}, -1},         // the same, wound the other way
        {{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}, 1}, // 12 indexes over all six corners
    };
    for (const auto& c : cases)
    {
        MeshFace face = FaceOf(c.indexes);
        const Vector3 n = MeshCompiler::FaceNormal(hexagon, face);
        EXPECT_TRUE(Near(n, Scale(planeNormal, c.sign), 1e-4)) << c.indexes.size() << " indexes";
    }

    // A non-planar 9-index face: the least-squares normal differs from the first triangle's, and it
    // is turned to agree with it.
    const std::vector<Vector3> bumpy = {{0, 0, 0}, {4, 0, 0.5f}, {4, 4, -0.5f}, {0, 4, 0.5f}, {2, 2, 0}};
    MeshFace bent = FaceOf({4, 0, 1, 4, 1, 2, 4, 2, 3});
    const Vector3 first = Vector3::Normalize(Vector3::Cross(bumpy[0] - bumpy[4], bumpy[1] - bumpy[4]));
    const Vector3 best = MeshCompiler::FaceNormal(bumpy, bent);
    EXPECT_GT(Vector3::Dot(best, first), 0.0f);
    EXPECT_GT(std::fabs(Vector3::Dot(best, first) - 1.0f), 1e-3f) << "not the first triangle's normal";
    EXPECT_NEAR(best.get_magnitude(), 1.0f, 1e-5f);

    MeshFace shortFace = FaceOf({0, 1});
    MeshFace outside = FaceOf({0, 1, 7});
    MeshFace negative = FaceOf({0, -1, 2});
    EXPECT_EQ(RaisedClass([&] { (void)MeshCompiler::FaceNormal(p, shortFace); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { (void)MeshCompiler::FaceNormal(p, outside); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { (void)MeshCompiler::FaceNormal(p, negative); }), "IndexOutOfRangeException");
}

TEST_F(MeshCompilerShadingTest, VertexNormalsAreUnitSumsOfTheirTrianglesNormals)
{
    // Edge cases: two coplanar triangles of one face share vertices 0 and 2 (unit, not length 4), a
    // vertex of one triangle, an unused vertex (zero), a vertex where opposite faces cancel (zero).
    {
        const std::vector<Vector3> p = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {9, 9, 9}};
        const std::vector<MeshFace> faces = {FaceOf({0, 1, 2, 0, 2, 3})};
        const std::vector<Vector3> n = MeshCompiler::CalculateNormals(p, faces);
        ASSERT_EQ(n.size(), 5u);
        for (int v : {0, 1, 2, 3})
            EXPECT_TRUE(Near(n[static_cast<std::size_t>(v)], D3{0, 0, 1}, 1e-6)) << v;
        EXPECT_TRUE(Near(n[4], D3{}, 0));
    }
    {
        const std::vector<Vector3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const std::vector<MeshFace> faces = {FaceOf({0, 1, 2}), FaceOf({0, 2, 1})};
        for (const Vector3& n : MeshCompiler::CalculateNormals(p, faces))
            EXPECT_TRUE(Near(n, D3{}, 0)) << "opposite triangles cancel";
    }

    // Random faces over shared vertices against a double-precision sum.
    std::mt19937 random(185);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
    std::uniform_int_distribution<int> vertex(0, 39);
    std::vector<Vector3> p(40);
    for (Vector3& v : p)
        v = {coordinate(random), coordinate(random), coordinate(random)};
    std::vector<MeshFace> faces;
    for (int f = 0; f < 30; ++f)
    {
        IndexList indexes;
        const int triangles = 1 + f % 3;
        for (int i = 0; i < 3 * triangles; ++i)
            indexes.push_back(vertex(random));
        faces.push_back(FaceOf(indexes));
    }
    faces.push_back(FaceOf({1, 2, 3, 4})); // the partial last triangle is not a triangle
    std::vector<D3> sums(p.size());
    for (const MeshFace& face : faces)
    {
        const IndexList& idx = *face.Indexes();
        for (std::size_t i = 0; i + 2 < idx.size(); i += 3)
        {
            const D3 a = Of(p[static_cast<std::size_t>(idx[i])]);
            const D3 b = Of(p[static_cast<std::size_t>(idx[i + 1])]);
            const D3 c = Of(p[static_cast<std::size_t>(idx[i + 2])]);
            const D3 tn = Unit(Cross(Sub(b, a), Sub(c, a)));
            for (std::size_t k = i; k < i + 3; ++k)
                sums[static_cast<std::size_t>(idx[k])] = Add(sums[static_cast<std::size_t>(idx[k])], tn);
        }
    }
    const std::vector<Vector3> n = MeshCompiler::CalculateNormals(p, faces);
    ASSERT_EQ(n.size(), p.size());
    for (std::size_t v = 0; v < p.size(); ++v)
        EXPECT_TRUE(Near(n[v], Unit(sums[v]), 1e-4)) << "vertex " << v;

    const std::vector<MeshFace> bad = {FaceOf({0, 1, 2}), FaceOf({0, 1, 40})};
    EXPECT_EQ(RaisedClass([&] { (void)MeshCompiler::CalculateNormals(p, bad); }), "IndexOutOfRangeException");
}

TEST_F(MeshCompilerShadingTest, SmoothingAveragesCoincidentVerticesOfOneGroupOnly)
{
    // Two faces meeting at a right angle along x: vertices 1 and 4 sit at one point, 2 and 5 at
    // another. Their normals start as the faces' own (+z and +y).
    const std::vector<Vector3> p = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, -1}};
    const struct
    {
        std::int32_t first, second;
        bool averaged;
    } cases[] = {
        {1, 1, true},
        {30, 30, false},
        {0, 0, false},
        {25, 25, false},
        {41, 41, false},
        {24, 24, true},
        {42, 42, true},
        {100, 100, true},
        {1, 2, false},
        {-3, -3, false},
        {2147483647, 2147483647, true},
        {1, 0, false},
    };
    for (const auto& c : cases)
    {
        std::vector<MeshFace> faces = {FaceOf({0, 1, 2}, c.first), FaceOf({3, 4, 5}, c.second)};
        GroupArray groups;
        for (const IndexList& g : std::vector<IndexList>{{0, 3}, {1, 4}, {2}, {5}})
            groups.emplace_back(std::make_shared<IndexList>(g));
        std::vector<Vector3> normals = MeshCompiler::CalculateNormals(p, faces);
        const std::vector<Vector3> before = normals;
        ASSERT_TRUE(Near(before[0], D3{0, 0, 1}, 1e-6));
        ASSERT_TRUE(Near(before[3], D3{0, 1, 0}, 1e-6));
        MeshCompiler::SmoothNormals(static_cast<std::int32_t>(p.size()), faces, groups, normals);
        for (const auto& pair : std::vector<std::array<std::size_t, 2>>{{0, 3}, {1, 4}})
        {
            const D3 mean = Unit(Add(Of(before[pair[0]]), Of(before[pair[1]])));
            for (const std::size_t v : pair)
            {
                if (c.averaged)
                    EXPECT_TRUE(Near(normals[v], mean, 1e-6))
                        << c.first << "/" << c.second << " vertex " << v;
                else
                    EXPECT_EQ(normals[v], before[v]) << c.first << "/" << c.second << " vertex " << v;
            }
        }
        EXPECT_EQ(normals[2], before[2]) << "a vertex alone in its shared group";
        EXPECT_EQ(normals[5], before[5]);
    }

    // A later face overwrites an earlier face's group on a vertex they share.
    {
        std::vector<MeshFace> faces = {FaceOf({0, 1, 2}, 1), FaceOf({3, 4, 5}, 1), FaceOf({0, 1, 2}, 0)};
        GroupArray groups;
        for (const IndexList& g : std::vector<IndexList>{{0, 3}, {1, 4}, {2}, {5}})
            groups.emplace_back(std::make_shared<IndexList>(g));
        std::vector<Vector3> normals = MeshCompiler::CalculateNormals(p, faces);
        const std::vector<Vector3> before = normals;
        MeshCompiler::SmoothNormals(static_cast<std::int32_t>(p.size()), faces, groups, normals);
        EXPECT_EQ(normals, before) << "vertex 0 is in group 0 now, so vertex 3 has no partner";
    }

    // A shared group naming a vertex outside the mesh is refused before any normal is rewritten.
    {
        std::vector<MeshFace> faces = {FaceOf({0, 1, 2}, 1), FaceOf({3, 4, 5}, 1)};
        GroupArray groups;
        for (const IndexList& g : std::vector<IndexList>{{0, 3}, {1, 4}, {2, 6}})
            groups.emplace_back(std::make_shared<IndexList>(g));
        std::vector<Vector3> normals = MeshCompiler::CalculateNormals(p, faces);
        const std::vector<Vector3> before = normals;
        EXPECT_EQ(RaisedClass(
                      [&] {
                          MeshCompiler::SmoothNormals(static_cast<std::int32_t>(p.size()), faces, groups,
                                                      normals);
                      }),
                  "IndexOutOfRangeException");
        EXPECT_EQ(normals, before);
        std::vector<Vector3> shortNormals(before.begin(), before.begin() + 4);
        groups.pop_back();
        EXPECT_EQ(RaisedClass(
                      [&] {
                          MeshCompiler::SmoothNormals(static_cast<std::int32_t>(p.size()), faces, groups,
                                                      shortNormals);
                      }),
                  "IndexOutOfRangeException");
        std::vector<MeshFace> outside = {FaceOf({0, 1, 9}, 1)};
        EXPECT_EQ(RaisedClass(
                      [&] {
                          MeshCompiler::SmoothNormals(static_cast<std::int32_t>(p.size()), outside, groups,
                                                      normals);
                      }),
                  "IndexOutOfRangeException");
    }
}

// Tangents by an independent accumulation in double: per triangle the U and V directions, summed
// per vertex, the U sum made perpendicular to the normal, the sign from the V sum.
std::vector<std::array<double, 4>> ReferenceTangents(const std::vector<std::int32_t>& triangles,
                                                     const std::vector<Vector3>& v,
                                                     const std::vector<Vector2>& w,
                                                     const std::vector<Vector3>& normals)
{
    std::vector<D3> tan1(v.size()), tan2(v.size());
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
    {
        const auto a = static_cast<std::size_t>(triangles[i]);
        const auto b = static_cast<std::size_t>(triangles[i + 1]);
        const auto c = static_cast<std::size_t>(triangles[i + 2]);
        const D3 e1 = Sub(Of(v[b]), Of(v[a]));
        const D3 e2 = Sub(Of(v[c]), Of(v[a]));
        const double s1 = double(w[b].x) - w[a].x, s2 = double(w[c].x) - w[a].x;
        const double t1 = double(w[b].y) - w[a].y, t2 = double(w[c].y) - w[a].y;
        const double det = s1 * t2 - s2 * t1;
        if (det == 0)
            continue;
        const D3 sdir = Scale(Sub(Scale(e1, t2), Scale(e2, t1)), 1 / det);
        const D3 tdir = Scale(Sub(Scale(e2, s1), Scale(e1, s2)), 1 / det);
        for (const std::size_t k : {a, b, c})
        {
            tan1[k] = Add(tan1[k], sdir);
            tan2[k] = Add(tan2[k], tdir);
        }
    }
    std::vector<std::array<double, 4>> result;
    for (std::size_t k = 0; k < v.size(); ++k)
    {
        const D3 n = Unit(Of(normals[k]));
        const D3 t = Unit(Sub(tan1[k], Scale(n, Dot(n, tan1[k]))));
        const double sign = Dot(Cross(n, t), tan2[k]) < 0 ? -1 : 1;
        // A vertex whose triangles all lack UV area has no U direction: marked by w = 0.
        result.push_back({t.x, t.y, t.z, Dot(t, t) > 0 ? sign : 0});
    }
    return result;
}

TEST_F(MeshCompilerShadingTest, TangentsFollowUAndAgreeWithADoubleAccumulation)
{
    // A planar mapping of a quad in z = 0: U along +x gives tangents +x with w = 1; U along -x (a
    // mirrored mapping) gives -x with w = -1.
    const std::vector<Vector3> quad = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
    const std::vector<Vector3> up(4, Vector3{0, 0, 1});
    const std::vector<std::int32_t> tris = {0, 1, 2, 0, 2, 3};
    const struct
    {
        float uSign;
        Vector4 tangent;
    } mappings[] = {{1, {1, 0, 0, 1}}, {-1, {-1, 0, 0, -1}}};
    for (const auto& m : mappings)
    {
        std::vector<Vector2> uv;
        for (const Vector3& q : quad)
            uv.push_back({m.uSign * q.x * 0.5f, q.y});
        for (const Vector4& t : MeshCompiler::TangentsOf(tris, quad, uv, up))
        {
            EXPECT_NEAR(t.x, m.tangent.x, 1e-6f);
            EXPECT_NEAR(t.y, m.tangent.y, 1e-6f);
            EXPECT_NEAR(t.z, m.tangent.z, 1e-6f);
            EXPECT_EQ(t.w, m.tangent.w);
        }
    }

    // A random mesh against the double accumulation.
    std::mt19937 random(4185);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> vertex(0, 59);
    std::vector<Vector3> v(60), normals(60);
    std::vector<Vector2> w(60);
    for (std::size_t k = 0; k < v.size(); ++k)
    {
        v[k] = {3 * unit(random), 3 * unit(random), 3 * unit(random)};
        normals[k] = Vector3::Normalize(Vector3{unit(random), unit(random), unit(random)});
        w[k] = {unit(random), unit(random)};
    }
    std::vector<std::int32_t> triangles;
    for (int i = 0; i < 3 * 40; ++i)
        triangles.push_back(vertex(random));
    const std::vector<Vector4> tangents = MeshCompiler::TangentsOf(triangles, v, w, normals);
    const auto reference = ReferenceTangents(triangles, v, w, normals);
    ASSERT_EQ(tangents.size(), v.size());
    for (std::size_t k = 0; k < v.size(); ++k)
    {
        if (reference[k][3] == 0)
        {
            // No U direction (unused, or only in triangles without UV area): a unit vector
            // perpendicular to the normal stands in.
            const Vector3 t{tangents[k].x, tangents[k].y, tangents[k].z};
            EXPECT_NEAR(t.get_magnitude(), 1.0f, 1e-5f) << k;
            EXPECT_NEAR(Vector3::Dot(t, normals[k]), 0.0f, 1e-5f) << k;
            continue;
        }
        EXPECT_NEAR(tangents[k].x, reference[k][0], 1e-4) << k;
        EXPECT_NEAR(tangents[k].y, reference[k][1], 1e-4) << k;
        EXPECT_NEAR(tangents[k].z, reference[k][2], 1e-4) << k;
        EXPECT_EQ(tangents[k].w, static_cast<float>(reference[k][3])) << k;
    }
}

TEST_F(MeshCompilerShadingTest, ATriangleWithoutUvAreaAddsNothingToATangent)
{
    // Vertex 0 is shared by a mapped triangle and one whose UVs are all one point (and, in the
    // second case, collinear): its tangent is the mapped triangle's alone, and nothing is NaN.
    const std::vector<Vector3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}};
    const std::vector<Vector3> normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, -1, 0}, {0, -1, 0}};
    const std::vector<std::vector<Vector2>> uvSets = {
        {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {0, 0}},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 2}},
    };
    for (const auto& uv : uvSets)
    {
        const std::vector<Vector4> alone =
            MeshCompiler::TangentsOf(std::vector<std::int32_t>{0, 1, 2}, v, uv, normals);
        const std::vector<Vector4> both =
            MeshCompiler::TangentsOf(std::vector<std::int32_t>{0, 1, 2, 0, 3, 4}, v, uv, normals);
        EXPECT_EQ(both[0], alone[0]);
        EXPECT_NEAR(both[0].x, 1.0f, 1e-6f);
        for (const Vector4& t : both)
        {
            EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z)) << t.x << " " << t.y;
            EXPECT_TRUE(t.w == 1.0f || t.w == -1.0f);
        }
        for (std::size_t k : {3u, 4u})
        {
            const Vector3 t{both[k].x, both[k].y, both[k].z};
            EXPECT_NEAR(t.get_magnitude(), 1.0f, 1e-5f) << "a perpendicular unit vector stands in";
            EXPECT_NEAR(Vector3::Dot(t, normals[k]), 0.0f, 1e-5f);
        }
    }

    // The face frame alike: zero UV area gives a finite frame around the face normal.
    MeshFace face = FaceOf({0, 1, 2});
    const std::vector<Vector2> flat(5, Vector2{0.5f, 0.5f});
    Vector3 n{}, t{}, b{};
    MeshCompiler::FaceTangentFrame(v, flat, face, n, t, b);
    EXPECT_TRUE(Near(n, D3{0, 0, 1}, 1e-6));
    EXPECT_NEAR(t.get_magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(t, n), 0.0f, 1e-5f);
    EXPECT_TRUE(std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.z));
}

TEST_F(MeshCompilerShadingTest, FaceTangentFrameFromTheFirstTriangle)
{
    // Positions in z = 0 seen from +z; U along +y and V along -x: tangent +y, bitangent n x t = -x.
    const std::vector<Vector3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Vector2> uv = {{0, 0}, {0, -1}, {1, 0}};
    MeshFace face = FaceOf({0, 1, 2});
    Vector3 n{}, t{}, b{};
    MeshCompiler::FaceTangentFrame(v, uv, face, n, t, b);
    EXPECT_TRUE(Near(n, D3{0, 0, 1}, 1e-6));
    EXPECT_TRUE(Near(t, D3{0, 1, 0}, 1e-6));
    EXPECT_TRUE(Near(b, D3{-1, 0, 0}, 1e-6));

    // A mirrored mapping (U along -y, V along -x) flips the tangent: w = -1 makes t = +y again.
    const std::vector<Vector2> mirrored = {{0, 0}, {0, -1}, {-1, 0}};
    MeshCompiler::FaceTangentFrame(v, mirrored, face, n, t, b);
    EXPECT_TRUE(Near(t, D3{0, 1, 0}, 1e-6));

    // Fewer than three indexes: a warning and a zero frame.
    MeshFace shortFace = FaceOf({0, 1});
    n = t = b = Vector3{1, 1, 1};
    {
        LogCapture capture;
        MeshCompiler::FaceTangentFrame(v, uv, shortFace, n, t, b);
        ASSERT_EQ(capture.entries().size(), 1u);
        EXPECT_NE(capture.entries()[0].message.find(ZuvEvovado::kShortFaceTangentWarning), std::string::npos);
        EXPECT_EQ(capture.entries()[0].type, kLogTypeWarning);
    }
    EXPECT_EQ(n, (Vector3{0, 0, 0}));
    EXPECT_EQ(t, (Vector3{0, 0, 0}));
    EXPECT_EQ(b, (Vector3{0, 0, 0}));

    const std::vector<Vector2> shortUv = {{0, 0}, {1, 0}};
    EXPECT_EQ(RaisedClass([&] { MeshCompiler::FaceTangentFrame(v, shortUv, face, n, t, b); }),
              "IndexOutOfRangeException");
}

TEST_F(MeshCompilerShadingTest, GenerateTangentsWritesTheMeshOrRefusesItUntouched)
{
    Mesh* mesh = NewMesh();
    const std::vector<Vector3> v = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {5, 5, 5}};
    std::vector<Vector2> uv;
    for (const Vector3& q : v)
        uv.push_back({q.x, q.y});
    mesh->set_vertices(ArrayOf(v));
    mesh->set_uv(ArrayOf(uv));
    mesh->set_normals(ArrayOf(std::vector<Vector3>(5, Vector3{0, 0, 1})));
    mesh->set_subMeshCount(2);
    mesh->SetTriangles(ArrayOf(std::vector<std::int32_t>{0, 1, 2}), 0, true, 0);
    mesh->SetTriangles(ArrayOf(std::vector<std::int32_t>{0, 2, 3}), 1, true, 0);
    MeshCompiler::GenerateTangents(mesh);
    const std::vector<Vector4> tangents = VectorOf<Vector4>(mesh->get_tangents());
    ASSERT_EQ(tangents.size(), 5u);
    for (std::size_t k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(tangents[k].x, 1.0f, 1e-6f) << "both submeshes' triangles count, vertex " << k;
        EXPECT_NEAR(tangents[k].y, 0.0f, 1e-6f) << k;
        EXPECT_NEAR(tangents[k].z, 0.0f, 1e-6f) << k;
        EXPECT_EQ(tangents[k].w, 1.0f) << k;
    }
    const Vector3 unused{tangents[4].x, tangents[4].y, tangents[4].z};
    EXPECT_NEAR(unused.get_magnitude(), 1.0f, 1e-5f);

    // UVs shorter than the vertices: refused, the tangents left as they were.
    mesh->set_uv(ArrayOf(std::vector<Vector2>{}));
    EXPECT_EQ(RaisedClass([&] { MeshCompiler::GenerateTangents(mesh); }), "IndexOutOfRangeException");
    EXPECT_EQ(VectorOf<Vector4>(mesh->get_tangents()), tangents);
    mesh->set_uv(ArrayOf(uv));
    EXPECT_EQ(RaisedClass(
                  [&] {
                      (void)MeshCompiler::TangentsOf(std::vector<std::int32_t>{0, 1, 2}, v, uv,
                                                     std::vector<Vector3>(4));
                  }),
              "IndexOutOfRangeException")
        << "normals short of the vertices";
    EXPECT_EQ(RaisedClass([&] { MeshCompiler::GenerateTangents(nullptr); }), "NullReferenceException");
    RazezAraruz::Object::DestroyImmediate(mesh);
}
} // namespace
} // namespace enginetests
