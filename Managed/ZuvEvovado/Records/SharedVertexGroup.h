#pragma once
// Shared vertex groups: an editable mesh stores every face with vertices of its own, so one corner
// of the model is usually several vertices at one position. A SharedVertexGroup lists the vertex
// indices of one such corner; the mesh keeps an array of groups that together cover every vertex
// once. This unit holds the group record and the class-wide operations that build, query and edit
// group arrays.
//
// A group holds its index array by shared reference: the wrapping constructor and `Wrap` keep the
// caller's array, the copy (`Copy`) allocates its own. Editing operations replace a group's array
// (or the whole group array) by a new one instead of resizing in place, so an array handed out
// earlier never changes under its holder. An empty group array plays the part of a missing one:
// every operation answers for both alike.
//
// Errors reach the caller as managed exceptions: a position outside an array is
// IndexOutOfRangeException, a group without an array NullReferenceException, a vertex missing
// from a lookup KeyNotFoundException. Edits made before the failure stay.
//
// Threads: the calling thread only; nothing here touches an engine object.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"

namespace ZuvEvovado
{
using IndexList = std::vector<std::int32_t>;
using IndexArray = std::shared_ptr<IndexList>;
// A (vertex index, group index) pair.
using IndexPair = std::pair<std::int32_t, std::int32_t>;

IndexArray MakeIndexArray(std::span<const std::int32_t> indices);

// A map from vertex index to group index that keeps its keys in insertion order.
class SharedIndexMap
{
public:
    std::size_t Count() const { return m_Entries.size(); }
    bool Contains(std::int32_t key) const { return m_Positions.count(key) != 0; }
    bool TryGet(std::int32_t key, std::int32_t& value) const;
    // The value of the key; KeyNotFoundException when absent.
    std::int32_t At(std::int32_t key) const;
    // Adds the key when absent; an existing key keeps its value.
    void Add(std::int32_t key, std::int32_t value);
    // Adds the key or replaces its value in place (its position is kept).
    void Set(std::int32_t key, std::int32_t value);
    const std::vector<IndexPair>& Entries() const { return m_Entries; }

private:
    std::vector<IndexPair> m_Entries;
    std::unordered_map<std::int32_t, std::size_t> m_Positions;
};

class SharedVertexGroup
{
public:
    SharedVertexGroup() = default;
    // Keeps the given array itself.
    explicit SharedVertexGroup(IndexArray indices) : m_Indices(std::move(indices)) {}
    // A group holding a copy of the indices.
    static SharedVertexGroup Copy(const SharedVertexGroup& other);

    // Position i of the indices; IndexOutOfRangeException outside them.
    std::int32_t Get(std::int32_t position) const;
    void Set(std::int32_t position, std::int32_t value);
    std::int32_t Count() const;
    IndexList ToList() const;
    bool IsEmpty() const { return m_Indices == nullptr || m_Indices->empty(); }
    // The indices in order (empty for a group without an array).
    std::span<const std::int32_t> Indices() const;
    const IndexArray& GetArray() const { return m_Indices; }
    // Replaces the array (the editing operations' step).
    void ReplaceArray(IndexArray indices) { m_Indices = std::move(indices); }

private:
    IndexArray m_Indices;
};

using GroupArray = std::vector<SharedVertexGroup>;

// A group that keeps the array; the group's own array (no copy).
SharedVertexGroup Wrap(IndexArray indices);
IndexArray GetIndexArray(const SharedVertexGroup& group);
std::vector<IndexArray> ToArrays(const GroupArray& groups);
GroupArray FromArrays(const std::vector<IndexArray>& arrays);
GroupArray FromIndexLists(const std::vector<IndexList>& lists);
// One group per distinct group value in first-met order; a negative group value gives the vertex
// a group of its own.
GroupArray FromLookup(std::span<const IndexPair> pairs);
// Vertex -> first group that lists it.
SharedIndexMap BuildSharedIndexMap(const GroupArray& groups);
// The first group holding the vertex, or -1.
std::int32_t GroupIndexOf(const GroupArray& groups, std::int32_t vertex);
// The distinct group indices of the vertices, in first-insertion order.
IndexList GetGroupIndexes(const SharedIndexMap& lookup, std::span<const std::int32_t> vertices);
IndexList GetGroupIndexes(const GroupArray& groups, std::span<const std::int32_t> vertices);
// Every index of every group the vertices touch, groups in first-met order.
IndexList GetAllIndexesInGroups(const GroupArray& groups, std::span<const std::int32_t> vertices);
IndexList GetAllIndexesInGroups(const GroupArray& groups, const SharedIndexMap& lookup,
                                std::span<const std::int32_t> vertices);
// The first index of each group the vertices touch, in first-met order.
IndexList GetFirstIndexPerGroup(const GroupArray& groups, std::span<const std::int32_t> vertices);
// One group per rounded position, in first-met order; OverflowException for a position that
// cannot be rounded (not finite or too large).
GroupArray GroupByPosition(std::span<const RazezAraruz::Vector3> positions);
// Merges the groups of the indices (and the ungrouped indices) into one group at the end; its
// position, or -1 for fewer than two indices.
std::int32_t MergeIntoGroup(GroupArray& groups, std::span<const std::int32_t> indexes);
// Moves b into a's group (a group of its own at the end when a has none).
void SetCoincident(GroupArray& groups, std::int32_t a, std::int32_t b);
// Appends the vertex to group g, or a new group when g < 0; the group's position.
std::int32_t AddToGroup(GroupArray& groups, std::int32_t group, std::int32_t vertex);
std::int32_t AddRangeToGroup(GroupArray& groups, std::int32_t group, IndexArray indices);
// Removes the first occurrence of each value from every group, then the empty groups.
void RemoveValues(GroupArray& groups, std::span<const std::int32_t> values);
// Removes the vertices and renumbers the rest down past them.
void RemoveAndShift(GroupArray& groups, std::span<const std::int32_t> removed);
void RemoveEmpty(GroupArray& groups);

// groups[i][0]: maps a group index to one representative vertex.
class FirstIndexSelector
{
public:
    explicit FirstIndexSelector(const GroupArray& groups) : m_Groups(&groups) {}
    std::int32_t operator()(std::int32_t group) const;

private:
    const GroupArray* m_Groups;
};

// The pairs whose group equals the value, selected as the sequence is iterated. The pairs must
// outlive the filter.
class GroupFilter
{
public:
    GroupFilter(std::span<const IndexPair> pairs, std::int32_t value) : m_Pairs(pairs), m_Value(value) {}

    class Iterator
    {
    public:
        Iterator(const IndexPair* at, const IndexPair* end, std::int32_t value)
            : m_At(at), m_End(end), m_Value(value)
        {
            Skip();
        }
        const IndexPair& operator*() const { return *m_At; }
        Iterator& operator++()
        {
            ++m_At;
            Skip();
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_At != other.m_At; }

    private:
        void Skip()
        {
            while (m_At != m_End && m_At->second != m_Value)
                ++m_At;
        }
        const IndexPair* m_At;
        const IndexPair* m_End;
        std::int32_t m_Value;
    };

    Iterator begin() const { return Iterator(m_Pairs.data(), m_Pairs.data() + m_Pairs.size(), m_Value); }
    Iterator end() const
    {
        const IndexPair* last = m_Pairs.data() + m_Pairs.size();
        return Iterator(last, last, m_Value);
    }

private:
    std::span<const IndexPair> m_Pairs;
    std::int32_t m_Value;
};

inline GroupFilter FilterByGroup(std::span<const IndexPair> pairs, std::int32_t value)
{
    return GroupFilter(pairs, value);
}
} // namespace ZuvEvovado
