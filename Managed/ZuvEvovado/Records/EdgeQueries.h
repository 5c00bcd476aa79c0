#pragma once
// EdgeQueries: edges of an editable mesh between vertex indexes and shared-vertex-group indexes,
// edge lists flattened into index lists, the perimeter edges of many faces, searches of edge
// arrays, and the face holding a shared edge (answered in that face's own vertex indexes, whatever
// coincident vertices the edge named).
//
// KeyedEdgeGroup pairs a key with a list of edges; groups are equal when their keys are the same
// object. The key is held by identity, with the text its text form starts with.
//
// Errors reach the caller as managed exceptions: a vertex the shared-index map does not hold is
// KeyNotFoundException, a group position outside the groups IndexOutOfRangeException (an edge
// endpoint no group holds, in TryGetFaceAndLocalEdge, or a group without vertices).
//
// Threads: the calling thread only.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Managed/ZuvEvovado/Records/MeshEdge.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"
#include "Managed/ZuvEvovado/Records/ValueTuples.h"

namespace ZuvEvovado
{
struct EditableMesh;

inline constexpr const char* kKeyedEdgeGroupSeparator = ": ";

class KeyedEdgeGroup
{
public:
    KeyedEdgeGroup(const void* key, std::string keyText, std::vector<MeshEdge> edges)
        : m_Key(key), m_KeyText(std::move(keyText)), m_Edges(std::move(edges))
    {
    }
    const void* Key() const { return m_Key; }
    static const void* KeyOf(const KeyedEdgeGroup& group) { return group.m_Key; }
    const std::vector<MeshEdge>& Edges() const { return m_Edges; }
    bool HasMultipleEdges() const { return m_Edges.size() > 1; }
    bool Equals(const KeyedEdgeGroup& other) const { return m_Key == other.m_Key; }
    // "<key>: [a, b], [c, d]".
    std::string ToText() const;

private:
    const void* m_Key;
    std::string m_KeyText;
    std::vector<MeshEdge> m_Edges;
};

using FaceAndEdge = ValuePair<MeshFace*, MeshEdge>;

struct EdgeQueries
{
    static std::vector<MeshEdge> ToSharedIndexEdges(std::span<const MeshEdge> edges,
                                                    const SharedIndexMap& lookup);
    static std::vector<MeshEdge> ToSharedIndexEdges(std::span<const MeshEdge> edges,
                                                    const GroupArray& groups);
    // (first vertex of group g1, first vertex of group g2).
    static MeshEdge EdgeFromGroups(const GroupArray& groups, std::int32_t g1, std::int32_t g2);
    // The first face (in order) with a vertex coincident with each end, and the edge between those
    // vertices of the face.
    static bool TryGetFaceAndLocalEdge(EditableMesh& mesh, MeshEdge edge, FaceAndEdge& result);
    static bool TryGetFaceAndLocalEdge(std::span<MeshFace> faces, const GroupArray& groups, MeshEdge edge,
                                       FaceAndEdge& result);
    static std::vector<std::int32_t> FlattenEdges(std::span<const MeshEdge> edges);
    static std::vector<std::int32_t> FlattenEdgeGroups(std::span<const KeyedEdgeGroup> groups);
    static std::vector<std::int32_t> ToIndexArray(std::span<const MeshEdge> edges)
    {
        return FlattenEdges(edges);
    }
    static std::vector<MeshEdge> GatherPerimeterEdges(std::span<MeshFace> faces);
    static bool ContainsEdge(std::span<const MeshEdge> edges, std::int32_t x, std::int32_t y);
    static bool ContainsEdge(std::span<const MeshEdge> edges, MeshEdge edge)
    {
        return ContainsEdge(edges, edge.first, edge.second);
    }
    // The first position whose edge equals this one through the map; -1 for none.
    static std::int32_t IndexOfEdge(std::span<const MeshEdge> edges, MeshEdge edge,
                                    const SharedIndexMap& lookup);
};
} // namespace ZuvEvovado
