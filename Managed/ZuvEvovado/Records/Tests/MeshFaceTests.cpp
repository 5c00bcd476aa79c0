// Mesh faces: the distinct-index and perimeter-edge caches, copies, shifts and winding, quads
// (only faces whose perimeter chains around four corners), topologies and submeshes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"

namespace zuvevovadotests
{
namespace
{
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshEdge;
using ZuvEvovado::MeshFace;
using ZuvEvovado::MeshTopology;
using ZuvEvovado::SubmeshRecord;

// Each call allocates a new array, so two faces share indexes only if they are given the same
// pointer. The tests on kept and copied arrays depend on that.
ZuvEvovado::IndexArray Array(IndexList indexes)
{
    return std::make_shared<IndexList>(std::move(indexes));
}

// Copies the edges out of the span into a vector of their own, the form SameDirectedEdges takes.
std::vector<MeshEdge> Edges(std::span<const MeshEdge> edges)
{
    return std::vector<MeshEdge>(edges.begin(), edges.end());
}

// Compares edges with their direction (== ignores it).
::testing::AssertionResult SameDirectedEdges(const std::vector<MeshEdge>& actual,
                                             const std::vector<MeshEdge>& expected)
{
    // The sizes are compared first, because the loop indexes both vectors by the length of the
    // first.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " edges, expected " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (actual[i].first != expected[i].first || actual[i].second != expected[i].second)
            return ::testing::AssertionFailure()
                   << "edge " << i << " is " << actual[i].ToText() << ", expected " << expected[i].ToText();
    return ::testing::AssertionSuccess();
}

TEST(MeshFace, CachesAndQuadsOfTheTableFaces)
{
    // Row one, traced: the triangles give (0,1) (1,2) (2,0) (1,3) (3,2) (2,1). The diagonal
    // between 1 and 2 occurs twice and drops out, leaving four edges in order of appearance.
    // Following them from 0 goes 0, 1, 3, 2 and back to 0, which is the quad. The fan of three
    // keeps five edges, so it cannot be one.
    const struct
    {
        const char* what;
        IndexList indexes;
        IndexList distinct;
        std::vector<MeshEdge> perimeter;
        // Also decides the expected topology below: a row with a quad expects Quads, an empty one
        // expects Triangles.
        IndexList quad; // empty: not a quad
    } cases[] = {
        {"a quad of two triangles",
         {0, 1, 2, 1, 3, 2},
         {0, 1, 2, 3},
         {{0, 1}, {2, 0}, {1, 3}, {3, 2}},
         {0, 1, 3, 2}},
        {"a lone triangle", {4, 5, 6}, {4, 5, 6}, {{4, 5}, {5, 6}, {6, 4}}, {}},
        {"a quad wound the other way",
         {0, 2, 1, 2, 3, 1},
         {0, 2, 1, 3},
         {{0, 2}, {1, 0}, {2, 3}, {3, 1}},
         {0, 2, 3, 1}},
        // Opposite winding: the perimeter does not chain, so it is two triangles, not a quad with a -1.
        {"two triangles wound apart", {0, 1, 2, 0, 1, 3}, {0, 1, 2, 3}, {{1, 2}, {2, 0}, {1, 3}, {3, 0}}, {}},
        // The same triangle twice: no perimeter at all.
        {"a doubled triangle", {0, 1, 2, 0, 1, 2}, {0, 1, 2}, {}, {}},
        {"a triangle fan of three",
         {0, 1, 2, 0, 2, 3, 0, 3, 4},
         {0, 1, 2, 3, 4},
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}},
         {}},
        // Negative indexes are the face's own: -1 here is a corner, not a missing one.
        {"a quad with negative indexes",
         {-3, -1, -2, -1, 5, -2},
         {-3, -1, -2, 5},
         {{-3, -1}, {-2, -3}, {-1, 5}, {5, -2}},
         {-3, -1, 5, -2}},
        {"no indexes", {}, {}, {}, {}},
    };
    for (const auto& c : cases)
    {
        MeshFace face(Array(c.indexes));
        const auto distinct = face.DistinctIndexes();
        EXPECT_EQ(IndexList(distinct.begin(), distinct.end()), c.distinct) << c.what;
        // Direction is compared here because the quad's corner order comes from following each
        // edge's second index to the next edge's first.
        EXPECT_TRUE(SameDirectedEdges(Edges(face.PerimeterEdges()), c.perimeter)) << c.what;
        EXPECT_EQ(face.ToQuad(), c.quad) << c.what;
        IndexList forTopology;
        // Called without a preferred topology, the face yields its quad corners if it has them and
        // otherwise its index list unchanged, so even the row without indexes reports Triangles.
        const MeshTopology topology = face.GetIndexesForTopology(forTopology);
        EXPECT_EQ(topology, c.quad.empty() ? MeshTopology::Triangles : MeshTopology::Quads) << c.what;
        EXPECT_EQ(forTopology, c.quad.empty() ? c.indexes : c.quad) << c.what;
    }
}

TEST(MeshFace, AQuadNeverHoldsAMissingCorner)
{
    // Every 6-index face over four vertices: a reported quad has four distinct real corners.
    std::vector<std::int32_t> indexes(6, 0);
    int quads = 0;
    // 4096 is 4 to the power 6, one code for each way to fill six places with the vertices 0 to 3.
    for (int code = 0; code < 4096; ++code)
    {
        // Reads the code as base-4 digits, lowest first: 228 = 0 + 1*4 + 2*16 + 3*64 gives the
        // indexes 0, 1, 2, 3, 0, 0.
        for (int i = 0, v = code; i < 6; ++i, v /= 4)
            indexes[static_cast<std::size_t>(i)] = v % 4;
        // The face receives a copy of the vector, which the next code overwrites.
        MeshFace face(Array(indexes));
        ZuvEvovado::QuadCorners quad{};
        // The corners are examined only when the call returns true; faces that are not quads are
        // simply passed over.
        if (!face.TryGetQuad(quad))
            continue;
        ++quads;
        for (std::size_t i = 0; i < 4; ++i)
        {
            // All the input indexes are 0 to 3 here, so a negative corner could not have come from
            // the face and would mean that a corner was not found.
            EXPECT_GE(quad[i], 0) << face.ToText();
            for (std::size_t j = i + 1; j < 4; ++j)
                EXPECT_NE(quad[i], quad[j]) << face.ToText();
        }
    }
    // Without this count the test would also pass if no face were ever reported as a quad, since
    // the checks above would not run.
    EXPECT_GT(quads, 0) << "some faces are quads";
}

TEST(MeshFace, TheIndexesArrayIsKeptAndReplacingItRebuildsTheCaches)
{
    const ZuvEvovado::IndexArray indexes = Array({4, 5, 6});
    MeshFace face(indexes);
    // This compares the shared pointers, not the contents, so the caller and the face go on
    // holding the same array.
    EXPECT_EQ(face.Indexes(), indexes) << "kept, not copied";
    // The texture group starts at -1 while the element and smoothing groups start at 0. The
    // CopyFrom test uses that -1 to see that the value was left alone.
    EXPECT_EQ(face.m_TextureGroupId, -1);
    EXPECT_EQ(face.m_ElementGroupId, 0);
    EXPECT_EQ(face.SmoothGroup(), 0);
    EXPECT_FALSE(face.m_UvIsManual);
    EXPECT_FALSE(face.UvSettings().useWorldSpace);
    // The distinct indexes and perimeter edges are derived from the array, so a new array must
    // refresh both. The third edge closes the triangle from 9 back to 7.
    face.SetIndexes(Array({7, 8, 9}));
    EXPECT_EQ(face.DistinctIndexes()[0], 7);
    EXPECT_EQ(face.PerimeterEdges()[2], MeshEdge(9, 7));
    EXPECT_EQ(face.IndexAt(1), 8);
    // Index 3 is one past the end of the three-index array, and the access is checked.
    EXPECT_EQ(RaisedClass([&] { (void)face.IndexAt(3); }), "IndexOutOfRangeException");
}

TEST(MeshFace, ShiftsAndWinding)
{
    MeshFace face(Array({10, 11, 12}));
    // Subtracts the smallest index from all of them, so 10, 11, 12 become 0, 1, 2. Unlike
    // ShiftIndexes below, this also brings the caches up to date.
    face.ShiftIndexesToZero();
    EXPECT_EQ(*face.Indexes(), (IndexList{0, 1, 2}));
    EXPECT_TRUE(SameDirectedEdges(Edges(face.PerimeterEdges()), {{0, 1}, {1, 2}, {2, 0}}));
    EXPECT_EQ(face.DistinctIndexes()[2], 2);

    // Only the array moves. Anyone reading the distinct indexes or perimeter after this call sees
    // the values from before the shift until something rebuilds them.
    face.ShiftIndexes(5);
    EXPECT_EQ(*face.Indexes(), (IndexList{5, 6, 7}));
    EXPECT_EQ(face.DistinctIndexes()[0], 0) << "shifting leaves the caches as they were";
    // The answer is 5 while the cached distinct indexes still begin at 0, so the minimum is taken
    // from the array itself.
    EXPECT_EQ(face.SmallestIndex(), 5);

    // Reverses the whole list, which flips each triangle, and rebuilds the caches: the perimeter
    // now runs through 7, 6, 5 and no longer shows the stale values.
    face.ReverseWinding();
    EXPECT_EQ(*face.Indexes(), (IndexList{7, 6, 5}));
    EXPECT_TRUE(SameDirectedEdges(Edges(face.PerimeterEdges()), {{7, 6}, {6, 5}, {5, 7}}));

    // An empty face has no smallest index, so that query raises, and so does the shift to zero
    // that needs it.
    MeshFace empty(Array({}));
    EXPECT_EQ(RaisedClass([&] { (void)empty.SmallestIndex(); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { empty.ShiftIndexesToZero(); }), "IndexOutOfRangeException");
}

TEST(MeshFace, EdgesTrianglesAndText)
{
    MeshFace face(Array({0, 1, 2, 1, 3, 2}));
    EXPECT_TRUE(face.HasTriangles());
    EXPECT_FALSE(MeshFace(Array({0, 1})).HasTriangles());
    // Unlike the perimeter, this list keeps the inner edge, once from each triangle: (1, 2) and
    // (2, 1).
    EXPECT_TRUE(SameDirectedEdges(face.AllTriangleEdges(), {{0, 1}, {1, 2}, {2, 0}, {1, 3}, {3, 2}, {2, 1}}));
    // All three corners of one triangle must be in the list, in any order and with extras allowed.
    // The list 3, 2, 1, 9 covers the triangle 1, 3, 2, whereas 0, 3, 9 covers neither.
    const IndexList second = {3, 2, 1, 9};
    const IndexList neither = {0, 3, 9};
    EXPECT_TRUE(face.ContainsTriangleOf(second));
    EXPECT_FALSE(face.ContainsTriangleOf(neither));
    EXPECT_EQ(face.ToText(), "[0, 1, 2], [1, 3, 2]");
    // Two indexes do not form a triangle, so the text is a fixed message instead of a list.
    EXPECT_EQ(MeshFace(Array({0, 1})).ToText(), ZuvEvovado::kNotTrianglesText);
}

TEST(MeshFace, CopiesKeepTheirOwnArraysAndCopyFromKeepsTheTextureGroup)
{
    ZuvEvovado::FaceUvSettings uv;
    uv.useWorldSpace = true;
    // The source's texture group is 3, unlike the default of -1, so the copies below reveal
    // whether it was carried over.
    MeshFace source(Array({0, 1, 2}), 42, uv, 3, 3, 7, true);
    MeshFace copy = MeshFace::CopyOf(source);
    // Different pointers with equal contents show that CopyOf duplicates the array, where the
    // constructor would keep the one it is given.
    EXPECT_NE(copy.Indexes(), source.Indexes());
    EXPECT_EQ(*copy.Indexes(), *source.Indexes());
    EXPECT_EQ(copy.m_TextureGroupId, 3);
    EXPECT_EQ(copy.FaceMaterial(), 42);
    EXPECT_TRUE(copy.UvSettings().useWorldSpace);

    MeshFace target(Array({5, 6, 7}));
    target.CopyFrom(source);
    EXPECT_EQ(target.m_TextureGroupId, -1) << "the texture group is not copied";
    EXPECT_EQ(target.m_ElementGroupId, 7);
    EXPECT_EQ(target.SmoothGroup(), 3);
    EXPECT_TRUE(target.m_UvIsManual);
    EXPECT_EQ(target.DistinctIndexes()[0], 0) << "caches rebuilt";
    (*source.Indexes())[0] = 99;
    // The source's array has just been changed to start with 99; the target still starts with 0,
    // so CopyFrom made its own array too.
    EXPECT_EQ((*target.Indexes())[0], 0);

    // A default-constructed face has no index array at all, which differs from an empty one, and
    // both ways of copying it raise.
    const MeshFace none;
    EXPECT_EQ(RaisedClass([&] { (void)MeshFace::CopyOf(none); }), "NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { target.CopyFrom(none); }), "NullReferenceException");
    EXPECT_EQ(*target.Indexes(), (IndexList{0, 1, 2})) << "a failed copy changes nothing";
}

TEST(MeshFace, SubmeshesPutQuadsFirstAndGroupByMaterial)
{
    constexpr ZuvEvovado::MaterialId A = 11;
    constexpr ZuvEvovado::MaterialId B = 12;
    constexpr ZuvEvovado::MaterialId Default = 99;
    std::vector<MeshFace> faces;
    faces.emplace_back(Array({0, 1, 2, 1, 3, 2}), A);
    faces.emplace_back(Array({4, 5, 6}), B);
    faces.emplace_back(Array({7, 8, 9, 8, 10, 9}), B);
    faces.emplace_back(Array({}), A);
    faces.emplace_back(Array({20, 21, 22}));
    std::vector<SubmeshRecord> submeshes;
    // Faces one and three are quads, in materials A and B. Face two is a triangle in B, the empty
    // face adds nothing, and the last face has no material and falls to the default: four
    // submeshes.
    ASSERT_EQ(ZuvEvovado::BuildSubmeshes(faces, submeshes, MeshTopology::Quads, Default), 4);
    // The quad submeshes come before the triangle ones, so B appears twice, once for each
    // topology.
    const struct
    {
        ZuvEvovado::MaterialId material;
        MeshTopology topology;
        IndexList indexes;
    } expected[] = {
        {A, MeshTopology::Quads, {0, 1, 3, 2}},
        {B, MeshTopology::Quads, {7, 8, 10, 9}},
        {B, MeshTopology::Triangles, {4, 5, 6}},
        {Default, MeshTopology::Triangles, {20, 21, 22}},
    };
    // The bound of 4 relies on the asserted return value above.
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(submeshes[i].m_Material, expected[i].material) << i;
        EXPECT_EQ(submeshes[i].m_Topology, expected[i].topology) << i;
        EXPECT_EQ(submeshes[i].m_Indexes, expected[i].indexes) << i;
    }

    // The same vector is passed again, and its first entries now hold the new results instead of
    // following the earlier four.
    ASSERT_EQ(ZuvEvovado::BuildSubmeshes(faces, submeshes, MeshTopology::Triangles, Default), 3);
    // With triangles requested, quads stay as their six original indexes, and each material needs
    // just one submesh. B joins its two faces in face order, 4, 5, 6 before 7, 8, 9, 8, 10, 9.
    EXPECT_EQ(submeshes[0].m_Indexes, (IndexList{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(submeshes[1].m_Indexes, (IndexList{4, 5, 6, 7, 8, 9, 8, 10, 9}));

    // A topology value that is not handled raises instead of falling back to triangles.
    EXPECT_EQ(
        RaisedClass([&]
                    { ZuvEvovado::BuildSubmeshes(faces, submeshes, static_cast<MeshTopology>(1), Default); }),
        "NotImplementedException");
    // Simply joins the faces' arrays in face order, without grouping by material or turning quads
    // into corners; the empty face adds nothing.
    EXPECT_EQ(ZuvEvovado::AllIndexes(faces),
              (IndexList{0, 1, 2, 1, 3, 2, 4, 5, 6, 7, 8, 9, 8, 10, 9, 20, 21, 22}));
}

TEST(MeshFace, LargeFacesUseTheHashedCachesWithTheSameResults)
{
    // A strip of 40 quads (240 indexes): past the linear-scan size.
    IndexList indexes;
    for (std::int32_t q = 0; q < 40; ++q)
    {
        // Quad q uses the vertices 2q to 2q + 3, so neighbours share two: quad 0 ends with 2 and
        // 3, where quad 1 begins. Forty quads therefore have 2 * 40 + 2 = 82 distinct vertices.
        const std::int32_t a = 2 * q;
        const IndexList quad = {a, a + 1, a + 2, a + 1, a + 3, a + 2};
        indexes.insert(indexes.end(), quad.begin(), quad.end());
    }
    MeshFace face(Array(indexes));
    EXPECT_EQ(face.DistinctIndexes().size(), 82u);
    // Perimeter: the two long sides (40 each) and the two ends.
    EXPECT_EQ(face.PerimeterEdges().size(), 82u);
    // The long sides join every second vertex; the rungs between quads and the diagonals are
    // interior, so the only other perimeter edges are the two end rungs.
    for (const MeshEdge& edge : face.PerimeterEdges())
        EXPECT_TRUE(std::abs(edge.first - edge.second) == 2 || edge == MeshEdge(0, 1) ||
                    edge == MeshEdge(80, 81))
            << edge.ToText();
}
} // namespace
} // namespace zuvevovadotests
