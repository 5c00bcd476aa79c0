/*
 * Carries edges between vertex indexes and shared-group indexes, and searches faces and edge
 * lists. The list functions keep input order and duplicates and return new vectors. The face
 * search matches by group membership instead of equal indexes, so it also finds a face built on a
 * coincident vertex; what it hands back points into the caller's own faces. Group positions pass
 * through one checked accessor, which turns a bad position into a managed index error.
 */
#include "Managed/ZuvEvovado/Records/EdgeQueries.h"

#include <algorithm>
#include <cstddef>

#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"

namespace ZuvEvovado
{
namespace
{
constexpr const char* kIndexMessage = "Index was outside the bounds of the array.";

// A vertex that no group holds ends here as an index error. The reference returned points into the
// caller's array.
const SharedVertexGroup& GroupAt(const GroupArray& groups, std::int32_t position)
{
    if (position < 0 || static_cast<std::size_t>(position) >= groups.size())
        RaiseIndexError(kIndexMessage);
    return groups[static_cast<std::size_t>(position)];
}

// The first position of u whose vertex the group holds; -1 for none.
std::int32_t FirstIn(std::span<const std::int32_t> u, std::span<const std::int32_t> group)
{
    // The order of u decides, not that of the group: with u {4, 7, 9} and group {9, 7} the answer
    // is 1, the position of vertex 7.
    for (std::size_t i = 0; i < u.size(); ++i)
        if (std::find(group.begin(), group.end(), u[i]) != group.end())
            return static_cast<std::int32_t>(i);
    return -1;
}
} // namespace

std::string KeyedEdgeGroup::ToText() const
{
    std::string text = m_KeyText + kKeyedEdgeGroupSeparator;
    for (std::size_t i = 0; i < m_Edges.size(); ++i)
    {
        if (i > 0)
            text += kIndexListSeparator;
        text += m_Edges[i].ToText();
    }
    return text;
}

std::vector<MeshEdge> EdgeQueries::ToSharedIndexEdges(std::span<const MeshEdge> edges,
                                                      const SharedIndexMap& lookup)
{
    std::vector<MeshEdge> shared;
    shared.reserve(edges.size());
    // Coincident vertices collapse: if 0 and 3 both map to group 0 and 1 maps to group 1, edges
    // (0, 1) and (3, 1) both become (0, 1).
    for (const MeshEdge& e : edges)
        shared.emplace_back(lookup.At(e.first), lookup.At(e.second));
    return shared;
}

std::vector<MeshEdge> EdgeQueries::ToSharedIndexEdges(std::span<const MeshEdge> edges,
                                                      const GroupArray& groups)
{
    // The map is built anew on each call, so a caller with many lists does better to build it once
    // and use the other overload.
    return ToSharedIndexEdges(edges, BuildSharedIndexMap(groups));
}

MeshEdge EdgeQueries::EdgeFromGroups(const GroupArray& groups, std::int32_t g1, std::int32_t g2)
{
    return MeshEdge(GroupAt(groups, g1).Get(0), GroupAt(groups, g2).Get(0));
}

bool EdgeQueries::TryGetFaceAndLocalEdge(std::span<MeshFace> faces, const GroupArray& groups, MeshEdge edge,
                                         FaceAndEdge& result)
{
    // Both ends are resolved before a face is looked at, so an end without a group raises even
    // when there are no faces.
    const std::span<const std::int32_t> ga = GroupAt(groups, GroupIndexOf(groups, edge.first)).Indices();
    const std::span<const std::int32_t> gb = GroupAt(groups, GroupIndexOf(groups, edge.second)).Indices();
    for (MeshFace& face : faces)
    {
        if (face.Indexes() == nullptr)
            continue;
        const std::span<const std::int32_t> u = face.DistinctIndexes();
        const std::int32_t i = FirstIn(u, ga);
        if (i < 0)
            continue;
        const std::int32_t j = FirstIn(u, gb);
        if (j < 0)
            continue;
        // i and j are positions in u, so they are turned back into vertex indexes. With groups {0,
        // 4} and {1, 5}, edge (0, 1) and a face on {4, 5, 6} give (4, 5).
        result = FaceAndEdge(&face, MeshEdge(u[static_cast<std::size_t>(i)], u[static_cast<std::size_t>(j)]));
        return true;
    }
    // Overwritten on failure too, so a face from an earlier search is not left in the caller's
    // result.
    result = FaceAndEdge();
    return false;
}

bool EdgeQueries::TryGetFaceAndLocalEdge(EditableMesh& mesh, MeshEdge edge, FaceAndEdge& result)
{
    return TryGetFaceAndLocalEdge(mesh.Faces(), mesh.SharedVertices(), edge, result);
}

std::vector<std::int32_t> EdgeQueries::FlattenEdges(std::span<const MeshEdge> edges)
{
    std::vector<std::int32_t> flat;
    flat.reserve(edges.size() * 2);
    for (const MeshEdge& e : edges)
    {
        flat.push_back(e.first);
        flat.push_back(e.second);
    }
    return flat;
}

std::vector<std::int32_t> EdgeQueries::FlattenEdgeGroups(std::span<const KeyedEdgeGroup> groups)
{
    std::vector<MeshEdge> all;
    for (const KeyedEdgeGroup& group : groups)
        all.insert(all.end(), group.Edges().begin(), group.Edges().end());
    return FlattenEdges(all);
}

std::vector<MeshEdge> EdgeQueries::GatherPerimeterEdges(std::span<MeshFace> faces)
{
    std::vector<MeshEdge> edges;
    for (MeshFace& face : faces)
    {
        // Unlike the face search, which skips such a face, a face without indexes stops the whole
        // gathering.
        if (face.Indexes() == nullptr)
            RaiseMissingObject();
        const std::span<const MeshEdge> perimeter = face.PerimeterEdges();
        edges.insert(edges.end(), perimeter.begin(), perimeter.end());
    }
    return edges;
}

bool EdgeQueries::ContainsEdge(std::span<const MeshEdge> edges, std::int32_t x, std::int32_t y)
{
    return std::any_of(edges.begin(), edges.end(), [&](const MeshEdge& e) { return e.Equals(x, y); });
}

std::int32_t EdgeQueries::IndexOfEdge(std::span<const MeshEdge> edges, MeshEdge edge,
                                      const SharedIndexMap& lookup)
{
    for (std::size_t i = 0; i < edges.size(); ++i)
        if (edges[i].Equals(edge, lookup))
            return static_cast<std::int32_t>(i);
    return -1;
}
} // namespace ZuvEvovado
