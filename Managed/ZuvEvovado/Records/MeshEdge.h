#pragma once
// MeshEdge: an edge of an editable mesh as an unordered pair of vertex indices, and
// SharedEdgeRecord: the same edge given both in vertex indices and in shared-vertex-group
// indices, so edges of different faces that meet at coincident vertices compare equal.
//
// Equality is unordered ((3, 7) equals (7, 3)) and the hash agrees with it:
// 22707 + 29 * min + max in 32-bit wrapping arithmetic. A record compares and hashes by its shared
// edge only; its vertex edge is payload. A missing shared-index key or a vertex no group holds
// reaches the caller as the managed exception the lookup raises.
//
// Text forms: "[first, second]" for an edge (the triangle list of a face uses the same three texts),
// "[shared first, shared second]" for a record.
//
// Values are copied; any thread may use them. The edge is also the stored value type
// "ZuvEvovado.MeshEdge" (first, second), as a mesh's edge selection stores it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"

namespace scripting
{
struct String;
} // namespace scripting

namespace ZuvEvovado
{
// The opening, separator and closing texts of index pairs and triangle lists.
inline constexpr const char* kIndexListOpen = "[";
inline constexpr const char* kIndexListSeparator = ", ";
inline constexpr const char* kIndexListClose = "]";

struct MeshEdge
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Records/MeshEdge.members.inc"

    static const MeshEdge Empty;

    constexpr MeshEdge() : first(0), second(0) {}
    constexpr MeshEdge(std::int32_t a, std::int32_t b) : first(a), second(b) {}

    bool IsValid() const { return first >= 0 && second >= 0 && first != second; }
    bool Equals(MeshEdge other) const
    {
        return (first == other.first && second == other.second) ||
               (first == other.second && second == other.first);
    }
    bool Equals(std::int32_t x, std::int32_t y) const { return Equals(MeshEdge(x, y)); }
    // Both edges mapped through the shared-index map, compared unordered; KeyNotFoundException for
    // an index the map does not hold.
    bool Equals(MeshEdge other, const SharedIndexMap& lookup) const;
    std::int32_t GetHashCode() const;

    std::vector<std::int32_t> ToArray() const { return {first, second}; }
    bool Contains(std::int32_t index) const { return index == first || index == second; }
    bool Contains(MeshEdge other) const { return Contains(other.first) || Contains(other.second); }
    // The first group holding the index (IndexOutOfRangeException when none does) holds first or
    // second.
    bool Contains(std::int32_t index, const GroupArray& groups) const;

    std::string ToText() const;
    scripting::String* ToString() const;

    friend bool operator==(MeshEdge a, MeshEdge b) { return a.Equals(b); }
    friend bool operator!=(MeshEdge a, MeshEdge b) { return !a.Equals(b); }
    friend MeshEdge operator+(MeshEdge a, MeshEdge b)
    {
        return MeshEdge(a.first + b.first, a.second + b.second);
    }
    friend MeshEdge operator-(MeshEdge a, MeshEdge b)
    {
        return MeshEdge(a.first - b.first, a.second - b.second);
    }
    friend MeshEdge operator+(MeshEdge a, std::int32_t n) { return MeshEdge(a.first + n, a.second + n); }
    friend MeshEdge operator-(MeshEdge a, std::int32_t n) { return MeshEdge(a.first - n, a.second - n); }
};

inline constexpr MeshEdge MeshEdge::Empty{-1, -1};

struct MeshEdgeHash
{
    std::size_t operator()(MeshEdge edge) const
    {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(edge.GetHashCode()));
    }
};

struct SharedEdgeRecord
{
    MeshEdge m_VertexEdge;
    MeshEdge m_SharedEdge;

    SharedEdgeRecord(MeshEdge shared, MeshEdge vertex) : m_VertexEdge(vertex), m_SharedEdge(shared) {}
    SharedEdgeRecord(std::int32_t sharedFirst, std::int32_t sharedSecond, std::int32_t vertexFirst,
                     std::int32_t vertexSecond)
        : m_VertexEdge(vertexFirst, vertexSecond), m_SharedEdge(sharedFirst, sharedSecond)
    {
    }

    bool Equals(const SharedEdgeRecord& other) const { return m_SharedEdge.Equals(other.m_SharedEdge); }
    // A missing other compares as the empty edge.
    bool Equals(const SharedEdgeRecord* other) const
    {
        return m_SharedEdge.Equals(other != nullptr ? other->m_SharedEdge : MeshEdge::Empty);
    }
    std::int32_t GetHashCode() const { return m_SharedEdge.GetHashCode(); }
    std::string ToText() const;

    friend bool operator==(const SharedEdgeRecord& a, const SharedEdgeRecord& b) { return a.Equals(b); }
};

struct SharedEdgeRecordHash
{
    std::size_t operator()(const SharedEdgeRecord& record) const
    {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(record.GetHashCode()));
    }
};

using SharedEdgeRecordSet = std::unordered_set<SharedEdgeRecord, SharedEdgeRecordHash>;

SharedEdgeRecord MakeSharedEdgeRecord(MeshEdge edge, const SharedIndexMap& lookup);

// The records of the edges, in order, each built as the sequence reaches it (so a missing key
// raises then). The edges and the map must outlive the sequence.
class SharedEdgeRecordSequence
{
public:
    SharedEdgeRecordSequence(std::span<const MeshEdge> edges, const SharedIndexMap& lookup)
        : m_Edges(edges), m_Lookup(&lookup)
    {
    }

    class Iterator
    {
    public:
        Iterator(const MeshEdge* at, const SharedIndexMap* lookup) : m_At(at), m_Lookup(lookup) {}
        SharedEdgeRecord operator*() const { return MakeSharedEdgeRecord(*m_At, *m_Lookup); }
        Iterator& operator++()
        {
            ++m_At;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_At != other.m_At; }

    private:
        const MeshEdge* m_At;
        const SharedIndexMap* m_Lookup;
    };

    Iterator begin() const { return Iterator(m_Edges.data(), m_Lookup); }
    Iterator end() const { return Iterator(m_Edges.data() + m_Edges.size(), m_Lookup); }

private:
    std::span<const MeshEdge> m_Edges;
    const SharedIndexMap* m_Lookup;
};

inline SharedEdgeRecordSequence GetSharedEdgeRecords(std::span<const MeshEdge> edges,
                                                     const SharedIndexMap& lookup)
{
    return SharedEdgeRecordSequence(edges, lookup);
}

// The records in a set; of several edges with one shared edge the set keeps the first.
SharedEdgeRecordSet GetSharedEdgeRecordSet(std::span<const MeshEdge> edges, const SharedIndexMap& lookup);
} // namespace ZuvEvovado

SCRIPTING_DECLARE_VALUE_TYPE(ZuvEvovado::MeshEdge)

// An edge list's IndexOf and Contains: unordered, as the edge's own equality.
template <>
struct scripting::collections::EqualityComparer<ZuvEvovado::MeshEdge>
{
    static bool Equals(const ZuvEvovado::MeshEdge& a, const ZuvEvovado::MeshEdge& b) { return a.Equals(b); }
    static std::int32_t Hash(const ZuvEvovado::MeshEdge& value) { return value.GetHashCode(); }
};
