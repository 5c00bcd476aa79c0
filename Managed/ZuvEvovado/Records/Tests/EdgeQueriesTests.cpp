// Edge queries: flattening, shared-index edges, searches through the map, the perimeter of many
// faces, the face-local edge of a shared edge, and keyed edge groups.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Managed/ZuvEvovado/Records/EdgeQueries.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"

namespace zuvevovadotests
{
namespace
{
using ZuvEvovado::EdgeQueries;
using ZuvEvovado::FaceAndEdge;
using ZuvEvovado::GroupArray;
using ZuvEvovado::IndexList;
using ZuvEvovado::KeyedEdgeGroup;
using ZuvEvovado::MeshEdge;
using ZuvEvovado::MeshFace;

// Each list is copied into a shared list of its own, and its position becomes the group number: in
// {{0, 3}, {1, 4}}, vertex 4 belongs to group 1.
GroupArray Groups(const std::vector<IndexList>& lists)
{
    GroupArray groups;
    for (const IndexList& list : lists)
        groups.emplace_back(std::make_shared<IndexList>(list));
    return groups;
}

TEST(EdgeQueries, FlatteningKeepsTheOrder)
{
    // An edge with an end of -1 is flattened like the others; no entry is dropped or checked.
    const struct
    {
        std::vector<MeshEdge> edges;
        std::vector<std::int32_t> flat;
    } cases[] = {
        {{MeshEdge(0, 1), MeshEdge(1, 2)}, {0, 1, 1, 2}},
        {{}, {}},
        {{MeshEdge(5, -1)}, {5, -1}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(EdgeQueries::FlattenEdges(c.edges), c.flat);
        EXPECT_EQ(EdgeQueries::ToIndexArray(c.edges), c.flat);
    }
    // Only the addresses of these two integers serve as keys. Both hold 0, so a comparison by
    // value could not tell the groups apart.
    int keyA = 0, keyB = 0;
    const std::vector<KeyedEdgeGroup> groups = {
        KeyedEdgeGroup(&keyA, "a", {MeshEdge(0, 1), MeshEdge(2, 3)}),
        KeyedEdgeGroup(&keyB, "b", {MeshEdge(4, 5)}),
    };
    EXPECT_EQ(EdgeQueries::FlattenEdgeGroups(groups), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(groups[0].HasMultipleEdges());
    EXPECT_FALSE(groups[1].HasMultipleEdges());
    EXPECT_FALSE(groups[0].Equals(groups[1]));
    // Equality goes by the key alone: another text and an empty edge list still make an equal
    // group.
    EXPECT_TRUE(groups[0].Equals(KeyedEdgeGroup(&keyA, "other text", {})));
    EXPECT_EQ(KeyedEdgeGroup::KeyOf(groups[1]), &keyB);
    EXPECT_EQ(groups[0].ToText(), "a: " + MeshEdge(0, 1).ToText() + ", " + MeshEdge(2, 3).ToText());
}

TEST(EdgeQueries, SharedEdgesAndSearchesGoThroughTheMap)
{
    // Vertices 0 and 3 coincide; 1 and 4; 2 alone. Vertex 4 is also listed later: the earlier group wins.
    const GroupArray groups = Groups({{0, 3}, {1, 4}, {2}, {4}});
    const std::vector<MeshEdge> edges = {MeshEdge(3, 4), MeshEdge(2, 0)};
    // Vertex 3 is in group 0 and vertex 4 in group 1, so edge 3-4 becomes 0-1. If the later {4}
    // won, it would become 0-3.
    EXPECT_EQ(EdgeQueries::ToSharedIndexEdges(edges, groups),
              (std::vector<MeshEdge>{MeshEdge(0, 1), MeshEdge(2, 0)}));
    // Vertex 9 is in no group, so its lookup fails instead of giving a placeholder edge.
    const std::vector<MeshEdge> missing = {MeshEdge(0, 9)};
    EXPECT_EQ(RaisedClass([&] { (void)EdgeQueries::ToSharedIndexEdges(missing, groups); }),
              "KeyNotFoundException");
    EXPECT_EQ(EdgeQueries::EdgeFromGroups(groups, 1, 0), MeshEdge(1, 0));
    // These arguments are group numbers, not vertices: 4 is a listed vertex, but the four groups
    // are numbered 0 to 3.
    EXPECT_EQ(RaisedClass([&] { (void)EdgeQueries::EdgeFromGroups(groups, 0, 4); }),
              "IndexOutOfRangeException");

    // Vertex 4 now has group 3 to itself, so the map gives 0 and 3 group 0, 1 group 1, 2 group 2
    // and 4 group 3.
    const ZuvEvovado::SharedIndexMap map = ZuvEvovado::BuildSharedIndexMap(Groups({{0, 3}, {1}, {2}, {4}}));
    const std::vector<MeshEdge> list = {MeshEdge(0, 1), MeshEdge(4, 0)};
    // Edge 3-4 becomes groups 0-3 and the listed edge 4-0 becomes 3-0, which matches at position 1
    // with the ends swapped.
    EXPECT_EQ(EdgeQueries::IndexOfEdge(list, MeshEdge(3, 4), map), 1) << "3 and 0 share a group, unordered";
    EXPECT_EQ(EdgeQueries::IndexOfEdge(list, MeshEdge(1, 3), map), 0);
    // Edge 2-4 becomes groups 2-3, which neither listed edge has, and -1 reports that.
    EXPECT_EQ(EdgeQueries::IndexOfEdge(list, MeshEdge(2, 4), map), -1);

    EXPECT_TRUE(EdgeQueries::ContainsEdge(list, 0, 4));
    EXPECT_TRUE(EdgeQueries::ContainsEdge(list, MeshEdge(1, 0)));
    EXPECT_FALSE(EdgeQueries::ContainsEdge(list, 3, 4)) << "without a map, indexes as they are";
}

TEST(EdgeQueries, TheFaceLocalEdgeOfASharedEdge)
{
    // Face 0 over 0-2, face 1 over 3-5; 3 coincides with 0 and 4 with 1.
    std::vector<MeshFace> faces;
    faces.emplace_back(std::make_shared<IndexList>(IndexList{0, 1, 2}));
    faces.emplace_back(std::make_shared<IndexList>(IndexList{3, 4, 5}));
    const GroupArray groups = Groups({{0, 3}, {1, 4}, {2}, {5}});
    FaceAndEdge result;
    ASSERT_TRUE(EdgeQueries::TryGetFaceAndLocalEdge(faces, groups, MeshEdge(3, 4), result));
    // Both faces have an edge on groups 0 and 1, and the earlier face is the one returned. The
    // edge comes back in that face's own vertices, 0 and 1, not the 3 and 4 asked for. The pointer
    // leads into the caller's vector, so adding faces can invalidate it.
    EXPECT_EQ(result.item1, &faces[0]);
    EXPECT_EQ(result.item2.first, 0);
    EXPECT_EQ(result.item2.second, 1);
    ASSERT_TRUE(EdgeQueries::TryGetFaceAndLocalEdge(faces, groups, MeshEdge(5, 4), result));
    // Only face 1 touches vertex 5's group. The ends are compared one by one because the result
    // follows the order asked for, 5 then 4.
    EXPECT_EQ(result.item1, &faces[1]);
    EXPECT_EQ(result.item2.first, 5);
    EXPECT_EQ(result.item2.second, 4);
    // Each end is in a group, but no face has both. The face pointer left by the previous call
    // must be cleared.
    EXPECT_FALSE(EdgeQueries::TryGetFaceAndLocalEdge(faces, groups, MeshEdge(2, 5), result));
    EXPECT_EQ(result.item1, nullptr);
    EXPECT_EQ(RaisedClass(
                  [&] { (void)EdgeQueries::TryGetFaceAndLocalEdge(faces, groups, MeshEdge(0, 9), result); }),
              "IndexOutOfRangeException")
        << "an endpoint no group holds";

    // The perimeters of both faces, in face order.
    std::vector<MeshEdge> expected;
    // The expected list is built face by face, so the comparison below also fixes the order of the
    // faces and the direction of each edge.
    for (MeshFace& face : faces)
        for (const MeshEdge& e : ZuvEvovado::PerimeterEdgesOf(*face.Indexes()))
            expected.push_back(e);
    const std::vector<MeshEdge> perimeter = EdgeQueries::GatherPerimeterEdges(faces);
    ASSERT_EQ(perimeter.size(), 6u);
    for (std::size_t i = 0; i < perimeter.size(); ++i)
    {
        EXPECT_EQ(perimeter[i].first, expected[i].first) << i;
        EXPECT_EQ(perimeter[i].second, expected[i].second) << i;
    }
    // A face made without an index list raises an error instead of being skipped.
    faces.emplace_back();
    EXPECT_EQ(RaisedClass([&] { (void)EdgeQueries::GatherPerimeterEdges(faces); }), "NullReferenceException");
}
} // namespace
} // namespace zuvevovadotests
