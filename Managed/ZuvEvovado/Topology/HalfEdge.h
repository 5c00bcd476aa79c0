#pragma once
// HalfEdge: the transient adjacency of an editable mesh's faces. Each face contributes a closed ring
// of half-edges, one per perimeter edge (chained so each edge starts where the previous one ended),
// and half-edges of different faces on one shared edge (the same pair of shared-vertex groups,
// either order) are linked as twins. The structure is built on demand and never stored.
//
// A half-edge's `edgeIndices` holds the edge twice: as vertex indexes (the local edge) and as
// shared-vertex-group indexes (the common edge). Equality and hash follow the local edge, unordered.
// Twins: the first half-edge seen on a common edge keeps pointing at the latest one to arrive, so on
// a non-manifold edge (three faces or more) only the first and the last are mutual twins.
//
// A HalfEdgeList owns every half-edge it built (also those only reachable along the rings); the
// pointers it hands out live as long as it does, and the faces must outlive it.
//
// Errors reach the caller as managed exceptions: a vertex the lookup does not hold is
// KeyNotFoundException; a missing face, a half-edge without its record, face or ring neighbours
// where an operation reads them, NullReferenceException. A ring that loops without coming back to
// its start (only hand-made rings can) raises IndexOutOfRangeException instead of walking forever.
//
// Threads: the calling thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Managed/ZuvEvovado/Records/MeshEdge.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"

namespace ZuvEvovado
{
struct EditableMesh;

// The text a half-edge without a twin shows in the twin's place.
inline constexpr const char* kNoTwinText = "(no twin)";
inline constexpr const char* kBrokenRingMessage = "The half-edge ring does not return to its start.";

struct HalfEdge;

// Walks one ring: the first step lands on the start, each later one on the next half-edge, and the
// walk ends on reaching the start again or a missing link.
class HalfEdgeRingIterator
{
public:
    explicit HalfEdgeRingIterator(HalfEdge* start) : m_Start(start) {}
    bool MoveNext();
    HalfEdge* Current() const { return m_Current; }
    void Reset() { m_Current = nullptr; }

    // Range-for support over the same protocol.
    class Position
    {
    public:
        explicit Position(HalfEdgeRingIterator* walk) : m_Walk(walk) { Step(); }
        HalfEdge* operator*() const { return m_Walk->Current(); }
        Position& operator++()
        {
            Step();
            return *this;
        }
        bool operator!=(std::nullptr_t) const { return m_Walk != nullptr; }

    private:
        void Step()
        {
            if (m_Walk != nullptr && !m_Walk->MoveNext())
                m_Walk = nullptr;
        }
        HalfEdgeRingIterator* m_Walk;
    };
    Position begin()
    {
        Reset();
        return Position(this);
    }
    std::nullptr_t end() const { return nullptr; }

private:
    HalfEdge* m_Start;
    HalfEdge* m_Current = nullptr;
};

struct HalfEdge
{
    std::optional<SharedEdgeRecord> edgeIndices;
    MeshFace* ownerFace = nullptr;
    HalfEdge* nextInRing = nullptr;
    HalfEdge* previousInRing = nullptr;
    HalfEdge* twin = nullptr;

    // False for none; else whether the local edges are equal, unordered.
    bool Equals(const HalfEdge* other) const;
    // Whether the local edge equals the edge, unordered.
    bool Equals(MeshEdge edge) const;
    // The local edge's hash.
    std::int32_t GetHashCode() const;
    HalfEdgeRingIterator GetEnumerator() { return HalfEdgeRingIterator(this); }
    // Steps along nextInRing until the start comes back or a link is missing.
    static std::int32_t RingLength(const HalfEdge* start);
    // "<common edge> <local edge> <twin's common edge or (no twin)> <face>".
    std::string ToText() const;

    const SharedEdgeRecord& Record() const;
    MeshEdge Local() const { return Record().m_VertexEdge; }
    MeshEdge Common() const { return Record().m_SharedEdge; }
};

// The half-edges one build made; `Listed` is what the build returns (every half-edge, or each face's
// first one).
class HalfEdgeList
{
public:
    HalfEdge* Make();
    void Reserve(std::size_t listed) { m_Listed.reserve(listed); }
    void List(HalfEdge* edge) { m_Listed.push_back(edge); }
    std::span<HalfEdge* const> Listed() const { return m_Listed; }
    std::size_t Count() const { return m_Listed.size(); }
    HalfEdge* operator[](std::size_t i) const { return m_Listed[i]; }
    auto begin() const { return m_Listed.begin(); }
    auto end() const { return m_Listed.end(); }

private:
    // Blocks keep every half-edge where it was made as more are added. A block stays below the
    // allocator's large-block size, so repeated builds reuse heap memory instead of fresh pages.
    static constexpr std::size_t kBlockEdges = 1024;
    std::vector<std::unique_ptr<HalfEdge[]>> m_Blocks;
    std::size_t m_UsedInLast = 0;
    std::vector<HalfEdge*> m_Listed;
};

using HalfEdgesByCommonIndex = std::unordered_map<std::int32_t, std::vector<HalfEdge*>>;

struct HalfEdges
{
    // The quad two triangles sharing exactly one common edge make, starting with the first border
    // edge of `left`; none when either ring is not three long, they share no edge or more than one,
    // or the border does not close.
    static std::optional<QuadCorners> QuadFromTrianglePair(const HalfEdge* left, const HalfEdge* right);
    // The ring neighbour (next first, then previous) whose common edge holds the index, or none.
    static HalfEdge* NeighbourSharingIndex(const HalfEdge* edge, std::int32_t commonIndex);
    // Reorders in place so each edge follows one touching the previous edge's second index (edges
    // are never flipped), and returns the list.
    static std::vector<MeshEdge>& ChainEdges(std::vector<MeshEdge>& edges);
    // The face's perimeter edges, chained.
    static std::vector<MeshEdge> ChainEdges(MeshFace& face);
    // Each half-edge under its common first and then its common second index.
    static HalfEdgesByCommonIndex EdgesByCommonIndex(std::span<HalfEdge* const> edges);
    // The first common index of each edge whose ends are both in the set, chained; none when those
    // edges are not as many as the set's indexes.
    static std::optional<std::vector<std::int32_t>>
    OrderCommonIndicesAlongEdges(std::span<HalfEdge* const> edges,
                                 const std::unordered_set<std::int32_t>& commonIndices);
    // The rings of the faces (each distinct face once, in order of first appearance; faces without
    // perimeter edges skipped), twins linked. `lookup` maps vertex to shared group; without one it is
    // built from the groups.
    static HalfEdgeList BuildHalfEdges(const GroupArray& groups, std::span<MeshFace* const> faces,
                                       bool onePerFace, const SharedIndexMap* lookup = nullptr);
    static HalfEdgeList BuildHalfEdges(EditableMesh& mesh, std::span<MeshFace* const> faces, bool onePerFace,
                                       const SharedIndexMap* lookup = nullptr);
    // Over all of the mesh's faces.
    static HalfEdgeList BuildHalfEdges(EditableMesh& mesh, bool onePerFace);
};
} // namespace ZuvEvovado
